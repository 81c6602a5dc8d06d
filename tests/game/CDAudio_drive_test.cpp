// CDAudio against the machine's CD-ROM drive playing disc images made here:
// the table of contents, playing, stopping, the tray, bad images.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "CDAudio.h"
#include "cd_disc_fixture.h"
#include "platform/devices/cdrom.h"
#include "platform/host/audio_out.h"
#include "platform/host/wav_writer.h"
#include "platform/cpu.h"
#include "platform/machine.h"
#include "platform/memory.h"
#include "platform/observe.h"
#include "wav_analysis.h"

namespace fs = std::filesystem;
using cd_fixture::Layout;

namespace {

// Plays disc images through the CDAudio calls and checks the outcome in the globals CD_Init fills,
// in the drive's own state and in the recorded sound. A test writes its image into a folder of its
// own, inserts it, and calls CD_Init to read the table of contents before it plays by track
// number. Time is the machine's: moments noted with now_ns are turned by rec.at into places in the
// recording. The sums rest on 75 sectors a second and 588 samples a sector at 44100 Hz.
constexpr int64_t MS_NS = 1000000;

class CdDriveTest : public ::testing::Test {
protected:
    fs::path dir;
    wav_analysis::Recording rec;

    void SetUp() override {
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // A parameterised test has a name like PlayedTrackSoundsUntilStopped/0. The slash would
        // make a nested folder, and TearDown would then leave the outer one behind.
        for (char& c : name) c = c == '/' ? '_' : c;  // parameterised names
        dir = fs::path(::testing::TempDir()) / ("cddrive_" + name);
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        // The recording ends and the disc is detached before the folder goes, since out.wav and
        // the image lie in it. The reset after the detach leaves a machine without this disc.
        pc::audio_stop_recording();
        pc::cdrom_detach();
        pc::inspect::reset_machine();
        fs::remove_all(dir);
    }
    // Puts the disc in and starts a fresh machine with it.
    void insert(const std::string& cue) {
        std::string why;
        // A failed ASSERT leaves insert but not the test that called it, so the tests ASSERT the
        // answer of CD_Init themselves before going on.
        ASSERT_TRUE(pc::cdrom_attach(cue, why)) << why;
        pc::inspect::reset_machine();
    }
    void record() { ASSERT_TRUE(rec.start((dir / "out.wav").string())); }
};

TEST_F(CdDriveTest, TwelveTrackDiscTableOfContentsEndsAtTheLeadOut) {
    std::vector<double> hz;
    std::vector<int> sectors;
    for (int t = 1; t <= 12; ++t) {
        hz.push_back(200.0 + 50 * t);
        sectors.push_back(20 + 3 * t);
    }
    insert(cd_fixture::make_disc(dir, hz, sectors, Layout::one_bin));
    ASSERT_EQ(CD_Init(), 12);
    EXPECT_EQ(CD_TrackCount, 12);
    EXPECT_EQ(CDDrive, pc::CDROM_DRIVE_NUMBER);
    int32_t start = 150;  // track 1 at 00:02:00
    // CDTracks is indexed from 1, the vectors from 0. Tracks follow on without a gap: track 1
    // starts at 150, track 2 at 150 + 23 = 173, track 3 at 173 + 26 = 199.
    for (int t = 1; t <= 12; ++t) {
        EXPECT_EQ(RedBookSectors(CDTracks[size_t(t)].Start), start) << t;
        EXPECT_EQ(CDTracks[size_t(t)].Sectors, sectors[size_t(t - 1)]) << t;
        start += sectors[size_t(t - 1)];
    }
    const int32_t lead_out = start;
    EXPECT_EQ(RedBookSectors(CDTracks[12].Start) + CDTracks[12].Sectors, lead_out);
    EXPECT_EQ(RedBookSectors(CDTracks[0].Start), 150);
    // Entry 0 is the whole disc, from 150 to the lead-out at 624. Its 474 sectors must also come
    // out of its minutes, seconds and frames: 6 * 75 + 24.
    EXPECT_EQ(CDTracks[0].Sectors, lead_out - 150);
    const CDTrackEntry& whole = CDTracks[0];
    EXPECT_EQ(whole.Minutes * 4500 + whole.Seconds * 75 + whole.Frames, whole.Sectors);
}

class CDDrivePlays : public CdDriveTest, public ::testing::WithParamInterface<Layout> {};

// Track 2 of three plays its own tone from the request on, is busy while it
// plays and silent once stopped.
TEST_P(CDDrivePlays, PlayedTrackSoundsUntilStopped) {
    const std::vector<double> hz = {440, 660, 880};
    insert(cd_fixture::make_disc(dir, hz, {150, 150, 150}, GetParam()));
    ASSERT_EQ(CD_Init(), 3);
    record();
    // A tenth of a second passes before the request, so that the recording has a stretch whose
    // silence can be checked.
    pc::wait_until(pc::now_ns() + 100 * MS_NS);
    const int64_t play_at = pc::now_ns();
    ASSERT_TRUE(CD_PlayTrack(2));
    EXPECT_NE(CD_Busy(), 0);
    pc::wait_until(play_at + 500 * MS_NS);
    const int64_t stop_at = pc::now_ns();
    CD_Stop();
    EXPECT_EQ(CD_Busy(), 0);
    pc::wait_until(stop_at + 200 * MS_NS);
    const std::vector<int16_t> s = rec.finish();

    for (size_t i = 0; i < rec.at(play_at); ++i) ASSERT_EQ(s[i], 0) << i;
    // Leaving out 100 samples, about 2 ms, at both ends keeps the edges of the tone out of the
    // measured pitch and level.
    const size_t from = rec.at(play_at) + 100, to = rec.at(stop_at) - 100;
    EXPECT_NEAR(wav_analysis::measured_hz(s, from, to), 660.0, 1.0);
    EXPECT_NEAR(wav_analysis::amplitude_at(s, from, to, 660.0), 0.5 * pc::CDROM_GAIN, 0.01);
    for (size_t i = rec.at(stop_at) + 1; i < s.size(); ++i) ASSERT_EQ(s[i], 0) << i;
}

INSTANTIATE_TEST_SUITE_P(Layouts, CDDrivePlays,
                         ::testing::Values(Layout::one_bin, Layout::wav_per_track, Layout::flac_per_track));

TEST_F(CdDriveTest, TrackThatPlaysToItsEndIsNoLongerBusyAndTheNextTrackIsNotHeard) {
    insert(cd_fixture::make_disc(dir, {500, 1500}, {30, 75}, Layout::one_bin));  // 0.4 s, then 1 s
    ASSERT_EQ(CD_Init(), 2);
    record();
    const int64_t play_at = pc::now_ns();
    CD_PlayTrack(1);
    pc::wait_until(play_at + 300 * MS_NS);
    EXPECT_NE(CD_Busy(), 0);
    pc::wait_until(play_at + 600 * MS_NS);
    EXPECT_EQ(CD_Busy(), 0);
    const std::vector<int16_t> s = rec.finish();
    // 30 sectors of 588 samples are 17640 samples, 0.4 s. Track 2 lies directly behind them on the
    // disc, so playing past the end would record 1500 Hz where silence is expected.
    const size_t end = rec.at(play_at) + 30 * 588;
    EXPECT_NEAR(wav_analysis::measured_hz(s, rec.at(play_at) + 100, end - 100), 500.0, 1.0);
    for (size_t i = end + 1; i < s.size(); ++i) ASSERT_EQ(s[i], 0) << i;
}

TEST_F(CdDriveTest, StopPausesAndResumeGoesOnWhereItStopped) {
    insert(cd_fixture::make_disc(dir, {440}, {150}, Layout::one_bin));
    ASSERT_EQ(CD_Init(), 1);
    CD_PlayTrack(1);
    pc::wait_until(pc::now_ns() + 500 * MS_NS);
    CD_Stop();
    const pc::CdromState paused = pc::cdrom_state();
    EXPECT_TRUE(paused.paused);
    EXPECT_FALSE(paused.playing);
    // The position counts samples from the start of the image, without the Red Book offset of 150
    // sectors: half a second is 22050.
    EXPECT_NEAR(double(paused.position), 0.5 * 44100, 50);  // track 1 starts at sector 0
    pc::wait_until(pc::now_ns() + 500 * MS_NS);
    EXPECT_EQ(pc::cdrom_state().position, paused.position);
    // RESUME AUDIO (136): the 13-byte header alone.
    pc::Regs r;
    constexpr uint16_t SEG = 0x3000;
    // The request is built in the machine's memory: its length in byte 0, the command in byte 2,
    // the status in the word at 3. Clearing it first means that a status read afterwards was put
    // there by the driver.
    for (uint16_t i = 0; i < 13; ++i) pc::poke8(SEG, i, 0);
    pc::poke8(SEG, 0, 13);
    pc::poke8(SEG, 2, 136);
    r.ax = 0x1510;
    r.cx = pc::CDROM_DRIVE_NUMBER;
    r.es = SEG;
    r.bx = 0;
    pc::intr(0x2F, r);
    EXPECT_EQ(pc::peek16(SEG, 3) & 0x8300, 0x0300);  // done and busy, no error
    pc::wait_until(pc::now_ns() + 200 * MS_NS);
    EXPECT_NEAR(double(pc::cdrom_state().position - paused.position), 0.2 * 44100, 50);
    CD_Stop();
    CD_Stop();  // the second stop forgets the position
    EXPECT_FALSE(pc::cdrom_state().paused);
}

TEST_F(CdDriveTest, EjectOpensTheTrayAndStopsAndCloseTrayReportsTheDiscChanged) {
    insert(cd_fixture::make_disc(dir, {440}, {150}, Layout::one_bin));
    ASSERT_EQ(CD_Init(), 1);
    CD_PlayTrack(1);
    CD_Eject();
    EXPECT_TRUE(pc::cdrom_state().tray_open);
    EXPECT_FALSE(pc::cdrom_state().playing);
    CD_PlayTrack(1);  // the drive is not ready: nothing plays
    EXPECT_FALSE(pc::cdrom_state().playing);
    CD_CloseTray();
    EXPECT_FALSE(pc::cdrom_state().tray_open);
    uint8_t cb[2] = {9, 0};
    // Code 9 asks whether the disc was changed. The first answer after the tray closes is FFh,
    // changed; asking clears that, and the second answer is 1, unchanged.
    CD_IoctlIn(cb, 2);
    EXPECT_EQ(cb[1], 0xFF);
    CD_IoctlIn(cb, 2);
    EXPECT_EQ(cb[1], 1);
    EXPECT_EQ(CD_Busy(), 0);
}

TEST_F(CdDriveTest, UnusableImagesGiveAReasonAndNoDrive) {
    std::ofstream(dir / "GARBAGE.CUE") << "this is not a sheet\n";
    std::ofstream(dir / "NOFILE.CUE") << "FILE \"MISSING.BIN\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n";
    cd_fixture::write_sound((dir / "SLOW.WAV").string(), cd_fixture::tone(440, 10), SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    {
        // Rewrite the rate: a 22050 Hz file.
        SF_INFO info{};
        info.samplerate = 22050;
        info.channels = 2;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        SNDFILE* f = sf_open((dir / "SLOW.WAV").string().c_str(), SFM_WRITE, &info);
        const std::vector<int16_t> t = cd_fixture::tone(440, 10);
        // sf_writef_short counts frames, and a stereo frame takes two of the interleaved values.
        sf_writef_short(f, t.data(), sf_count_t(t.size() / 2));
        sf_close(f);
    }
    std::ofstream(dir / "SLOW.CUE") << "FILE \"SLOW.WAV\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n";
    // The line break in this file name has to be shown as a question mark, or the reason would run
    // over two lines.
    std::ofstream(dir / "LINES.CUE") << "FILE \"A\nB.BIN\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n";
    cd_fixture::write_sound((dir / "GOOD.WAV").string(), cd_fixture::tone(440, 10), SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    std::ofstream(dir / "PAST.CUE") << "FILE \"GOOD.WAV\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 10:00:00\n";
    fs::create_directories(dir / "TRACKS");
    std::ofstream(dir / "FOLDER.CUE")
        << "FILE \"TRACKS\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n";
    std::ofstream(dir / "NOTE.WAV") << "a text, not a sound\n";
    std::ofstream(dir / "TEXT.CUE")
        << "FILE \"NOTE.WAV\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n";
    struct Case {
        std::string cue, reason_has;
    };
    for (const Case& c :
         {Case{"NONE.CUE", "cannot open"}, Case{"GARBAGE.CUE", "not a valid CUE"},
          Case{"NOFILE.CUE", "MISSING.BIN\": no such file"}, Case{"SLOW.CUE", "22050 Hz"},
          Case{"LINES.CUE", "A?B.BIN"}, Case{"PAST.CUE", "starts outside its file"},
          Case{"FOLDER.CUE", "TRACKS\": a folder, not a sound file"},
          Case{"TEXT.CUE", "NOTE.WAV\": "}}) {
        std::string why;
        EXPECT_FALSE(pc::cdrom_attach((dir / c.cue).string(), why)) << c.cue;
        EXPECT_NE(why.find(c.reason_has), std::string::npos) << c.cue << ": " << why;
        EXPECT_EQ(why.find('\n'), std::string::npos);
        // The reason goes on in the caller's sentence: no full stop of its own.
        EXPECT_TRUE(why.empty() || why.back() != '.') << c.cue << ": " << why;
        // Starting the machine after the refusal shows that a refused image leaves no drive,
        // neither in the drive's state nor for CD_Init.
        pc::inspect::reset_machine();
        EXPECT_FALSE(pc::cdrom_state().present);
        EXPECT_EQ(CD_Init(), CD_NO_DRIVE);
    }
}

TEST(CDTrackSteps, WrapBetweenOneAndTheTrackCount) {
    struct Case {
        uint8_t count, track;
        int step;
        uint8_t next;
    };
    // With 12 tracks, 12 steps on to 1 and 1 steps back to 12. With none, the step back from 1
    // wraps to the count itself, 0, while the step forward gives 1.
    for (const Case c : {Case{12, 12, +1, 1}, Case{12, 1, -1, 12}, Case{12, 5, +1, 6}, Case{12, 5, -1, 4},
                         Case{0, 1, -1, 0}, Case{0, 1, +1, 1}, Case{1, 1, +1, 1}, Case{1, 1, -1, 1}}) {
        CD_TrackCount = c.count;
        EXPECT_EQ(CD_StepTrack(c.track, c.step), c.next) << int(c.count) << " " << int(c.track) << " " << c.step;
    }
    CD_TrackCount = 0;
}

// IOCTL input 15 after a stop: the paused bit and where the last play began
// and was to end.
TEST_F(CdDriveTest, AudioStatusTellsThePauseAndWhereTheLastPlayBeganAndEnds) {
    // Track 2 begins at 150 + 75 = 225, which is 00:03:00, and ends at 375, 00:05:00. The stop
    // after 100 ms must not change either bound in the answer.
    insert(cd_fixture::make_disc(dir, {440, 660}, {75, 150}, Layout::one_bin));
    ASSERT_EQ(CD_Init(), 2);
    CD_PlayTrack(2);
    pc::wait_until(pc::now_ns() + 100 * MS_NS);
    CD_Stop();
    uint8_t cb[11] = {15};
    EXPECT_EQ(CD_IoctlIn(cb, 11) & CD_STATUS_ERROR, 0);
    EXPECT_EQ(cb[1] & 1, 1);  // paused
    const RedBookAddr start{cb[3], cb[4], cb[5], 0}, end{cb[7], cb[8], cb[9], 0};
    EXPECT_EQ(RedBookSectors(start), 150 + 75);
    EXPECT_EQ(RedBookSectors(end), 150 + 75 + 150);
}

}  // namespace
