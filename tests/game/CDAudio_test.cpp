// CDAudio without a drive and against drives that refuse: the start-up
// answers, the Red Book conversions, what the operations do without a disc.
#include "CDAudio.h"

#include <gtest/gtest.h>

#include "platform/cpu.h"
#include "platform/memory.h"
#include "platform/observe.h"

namespace {

constexpr uint8_t MULTIPLEX_INT = 0x2F;

class CDAudioNoDrive : public ::testing::Test {
protected:
    void SetUp() override { pc::inspect::reset_machine(); }
};

TEST_F(CDAudioNoDrive, InitAnswersNoDriveAndPlayOfTrackOneFails) {
    EXPECT_EQ(CD_Init(), CD_NO_DRIVE);
    EXPECT_EQ(CD_TrackCount, 0);
    EXPECT_FALSE(CD_PlayTrack(1));
    // Track 0 is the whole-disc entry, empty without a disc: sent and "played".
    EXPECT_TRUE(CD_PlayTrack(0));
    EXPECT_EQ(CDTracks[0].Sectors, 0);
    EXPECT_EQ(CD_Busy(), 0);  // nobody answers: the status stays clear
    CD_Stop();
    CD_Eject();
    CD_CloseTray();
}

TEST(CDAudioRedBook, ConversionsBothWays) {
    struct Case {
        uint8_t minute, second, frame;
        int32_t sectors;
    };
    for (const Case c : {Case{2, 30, 10, 11260}, Case{0, 2, 0, 150}, Case{0, 0, 74, 74}, Case{0, 1, 0, 75},
                         Case{1, 0, 0, 4500}, Case{79, 59, 74, 79 * 4500 + 59 * 75 + 74}}) {
        RedBookAddr a;
        a.Minute = c.minute;
        a.Second = c.second;
        a.Frame = c.frame;
        EXPECT_EQ(RedBookSectors(a), c.sectors);
        const RedBookAddr b = SectorsToRedBook(c.sectors);
        EXPECT_EQ(b.Minute, c.minute);
        EXPECT_EQ(b.Second, c.second);
        EXPECT_EQ(b.Frame, c.frame);
        CDTrackEntry e;
        SetTrackLength(e, c.sectors);
        EXPECT_EQ(e.Sectors, c.sectors);
        EXPECT_EQ(e.Minutes, c.minute);
        EXPECT_EQ(e.Seconds, c.second);
        EXPECT_EQ(e.Frames, c.frame);
    }
}

// A driver of our own that lists one drive and answers IOCTL input with a
// fixed device status and media-changed byte, counting the media queries.
struct RefusingDriver {
    uint8_t device_status = 0;
    uint8_t media_answer = 1;
    int media_queries = 0;

    void install() {
        pc::set_vector(MULTIPLEX_INT, pc::register_handler([this](pc::Regs& r) {
                           if (r.ax == 0x1500) {
                               r.bx = 1;
                               r.cx = 3;
                           } else if (r.ax == 0x150D) {
                               pc::poke8(r.es, r.bx, 3);
                           } else if (r.ax == 0x1510) {
                               answer(r.es, r.bx);
                           }
                       }));
    }
    void answer(uint16_t seg, uint16_t off) {
        constexpr uint16_t DONE = 0x0100;
        const uint16_t cb_off = pc::peek16(seg, uint16_t(off + 14));
        const uint16_t cb_seg = pc::peek16(seg, uint16_t(off + 16));
        const uint8_t code = pc::peek8(cb_seg, cb_off);
        if (pc::peek8(seg, uint16_t(off + 2)) == 3 && code == 6) pc::poke8(cb_seg, uint16_t(cb_off + 1), device_status);
        if (pc::peek8(seg, uint16_t(off + 2)) == 3 && code == 9) {
            ++media_queries;
            pc::poke8(cb_seg, uint16_t(cb_off + 1), media_answer);
        }
        pc::poke16(seg, uint16_t(off + 3), DONE);
    }
};

TEST_F(CDAudioNoDrive, DriveWithoutAudioAnswersMinusTwo) {
    RefusingDriver d;
    d.device_status = 0x01;  // door open, data only
    d.install();
    EXPECT_EQ(CD_Init(), CD_NO_AUDIO_DRIVE);
    EXPECT_EQ(CD_TrackCount, 0);
    EXPECT_EQ(d.media_queries, 0);
}

TEST_F(CDAudioNoDrive, MediaChangeThatNeverClearsAnswersMinusThreeAfterTwentyOneQueries) {
    RefusingDriver d;
    d.device_status = 0x10;
    d.media_answer = 0xFF;
    d.install();
    EXPECT_EQ(CD_Init(), CD_MEDIA_UNSETTLED);
    EXPECT_EQ(d.media_queries, 21);
    EXPECT_EQ(CD_TrackCount, 0);
    EXPECT_EQ(CDDrive, 3);
}

}  // namespace
