// Invariants: while `playing`, play_from + (k - start_sample) is the disc
// frame position of output sample k, up to play_end; every change of the
// playing state first mixes the output up to now.
#include "platform/devices/cdrom.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/cpu.h"
#include "platform/devices.h"
#include "platform/devices/cd_image.h"
#include "platform/host/audio_out.h"
#include "platform/machine.h"
#include "platform/memory.h"

namespace pc {

namespace {

constexpr uint8_t MULTIPLEX_INT = 0x2F;
constexpr uint16_t FN_DRIVE_CHECK = 0x1500;
constexpr uint16_t FN_DRIVE_TEST = 0x150B;
constexpr uint16_t FN_VERSION = 0x150C;
constexpr uint16_t FN_DRIVE_LIST = 0x150D;
constexpr uint16_t FN_SEND_REQUEST = 0x1510;
constexpr uint16_t DRIVE_TEST_SIGNATURE = 0xADAD;
constexpr uint16_t DRIVER_VERSION = 0x0215;

// Request header and fields.
constexpr uint16_t RQ_COMMAND = 2;
// A 16-bit word that multiplex() fills in once the request has been handled.
constexpr uint16_t RQ_STATUS = 3;
constexpr uint16_t RQ_TRANSFER_ADDR = 14;
constexpr uint16_t RQ_TRANSFER_COUNT = 18;
constexpr uint16_t RQ_ADDR_MODE = 13;
constexpr uint16_t RQ_PLAY_START = 14;
constexpr uint16_t RQ_PLAY_SECTORS = 18;

constexpr uint8_t CMD_IOCTL_INPUT = 3;
constexpr uint8_t CMD_IOCTL_OUTPUT = 12;
constexpr uint8_t CMD_DEVICE_OPEN = 13;
constexpr uint8_t CMD_DEVICE_CLOSE = 14;
constexpr uint8_t CMD_PLAY_AUDIO = 132;
constexpr uint8_t CMD_STOP_AUDIO = 133;
constexpr uint8_t CMD_RESUME_AUDIO = 136;

// Bits of the status word; on an error the low byte holds one of the ERR_ codes.
constexpr uint16_t ST_ERROR = 0x8000;
constexpr uint16_t ST_BUSY = 0x0200;
constexpr uint16_t ST_DONE = 0x0100;
constexpr uint8_t ERR_UNKNOWN_UNIT = 0x01;
constexpr uint8_t ERR_NOT_READY = 0x02;
constexpr uint8_t ERR_UNKNOWN_COMMAND = 0x03;
constexpr uint8_t ERR_SECTOR_NOT_FOUND = 0x08;
constexpr uint8_t ERR_GENERAL_FAILURE = 0x0C;

// IOCTL control codes.
constexpr uint8_t IN_DEVICE_HEADER = 0;
constexpr uint8_t IN_HEAD_LOCATION = 1;
constexpr uint8_t IN_DEVICE_STATUS = 6;
constexpr uint8_t IN_MEDIA_CHANGED = 9;
constexpr uint8_t IN_DISC_INFO = 10;
constexpr uint8_t IN_TRACK_INFO = 11;
constexpr uint8_t IN_AUDIO_STATUS = 15;
constexpr uint8_t OUT_EJECT = 0;
constexpr uint8_t OUT_CLOSE_TRAY = 5;

// Device status bits.
constexpr uint32_t DS_DOOR_OPEN = 0x001;
constexpr uint32_t DS_DOOR_UNLOCKED = 0x002;
constexpr uint32_t DS_PLAYS_AUDIO = 0x010;
constexpr uint32_t DS_RED_BOOK = 0x200;
constexpr uint32_t DS_NO_DISC = 0x800;

constexpr uint8_t MEDIA_NOT_CHANGED = 1;
constexpr uint8_t MEDIA_CHANGED = 0xFF;
constexpr uint8_t ADDR_MODE_LOGICAL = 0;
constexpr uint8_t ADDR_MODE_RED_BOOK = 1;
constexpr uint8_t TRACK_AUDIO = 0x01;  // control and ADR nibbles of a track
constexpr uint8_t TRACK_DATA = 0x41;
constexpr uint16_t AUDIO_PAUSED = 0x0001;

constexpr int32_t FRAMES_PER_SECOND = 75;
constexpr int32_t SECONDS_PER_MINUTE = 60;

// The driver's device header in conventional memory: next-driver link,
// attributes (character device, IOCTL), routine entries, drive letter,
// units and name.
constexpr uint16_t HEADER_PARAGRAPHS = 2;
constexpr uint16_t HEADER_ATTRIBUTES = 0xC800;
constexpr char HEADER_NAME[] = "PCCDROM1";
// The highest offset used is 21, so the header fits the 32 bytes of its two paragraphs.
constexpr uint16_t HEADER_NEXT_OFF = 0, HEADER_ATTR_OFF = 4, HEADER_NAME_OFF = 10, HEADER_UNITS_OFF = 21;
constexpr uint16_t HEADER_LAST_DRIVER = 0xFFFF;
constexpr uint8_t DOS_INT = 0x21;
constexpr uint8_t DOS_ALLOCATE = 0x48;

// Everything a machine reset puts back to its defaults, apart from the disc, which cdrom_install()
// carries over. `playing` and `paused` are never both set once an operation is complete.
struct Drive {
    std::shared_ptr<CdImage> disc;
    bool installed = false;
    bool tray_open = false;
    bool media_changed = true;  // reported once after the disc went in
    bool playing = false;
    bool paused = false;
    int64_t start_sample = 0;
    int64_t play_from = 0;      // frame position at start_sample
    // Exclusive end in disc frames. It outlives a pause, because resume plays on from paused_at to
    // this same end.
    int64_t play_end = 0;
    // Meaningful only while `paused` is set.
    int64_t paused_at = 0;
    // Sectors of the last accepted play request, kept for the audio status answer.
    int32_t last_start_lba = 0, last_end_lba = 0;
    FarPtr header;
    FarPtr chained;
    std::vector<int16_t> buf;
};

Drive& drv() {
    static Drive* d = new Drive;  // never destroyed: the mixer may render at exit
    return *d;
}

// The image named by PLANOR_CDROM, loaded at the first reset of the process.
bool g_env_checked = false;

// Fields are plain binary, not BCD. 0x010203 is minute 1, second 2, frame 3: 62 * 75 + 3 - 150 =
// sector 4503. Addresses below 00:02:00 come out negative, and play() refuses them.
int32_t redbook_to_lba(uint32_t rb) {
    constexpr uint32_t BYTE_MASK = 0xFF;  // frame, second, minute: one byte each from the low end
    const int32_t frame = int32_t(rb & BYTE_MASK), second = int32_t((rb >> 8) & BYTE_MASK),
                  minute = int32_t((rb >> 16) & BYTE_MASK);
    return (minute * SECONDS_PER_MINUTE + second) * FRAMES_PER_SECOND + frame - CD_LEAD_IN_SECTORS;
}

// Inverse of redbook_to_lba(): sector 4503 becomes 4653 with the lead-in, which splits into frame
// 3, second 2, minute 1, packed as 0x010203.
uint32_t lba_to_redbook(int32_t lba) {
    const int32_t s = lba + CD_LEAD_IN_SECTORS;
    const uint32_t frame = uint32_t(s % FRAMES_PER_SECOND);
    const uint32_t second = uint32_t(s / FRAMES_PER_SECOND % SECONDS_PER_MINUTE);
    const uint32_t minute = uint32_t(s / (FRAMES_PER_SECOND * SECONDS_PER_MINUTE));
    return frame | second << 8 | minute << 16;
}

// Low word first; the offset of the high word wraps within the segment.
uint32_t peek32(uint16_t seg, uint16_t off) {
    return uint32_t(peek16(seg, off)) | uint32_t(peek16(seg, uint16_t(off + 2))) << 16;
}

int64_t sample_now() { return audio_sample_at(now_ns()); }

// Disc frame under the head. One output sample corresponds to one disc frame, so the samples
// elapsed since start_sample are added directly to play_from. The cap keeps a finished play that
// is not settled yet from running past its end; an idle drive reports 0.
int64_t position_now() {
    const Drive& d = drv();
    if (!d.playing) return d.paused ? d.paused_at : 0;
    return std::min(d.play_end, d.play_from + (sample_now() - d.start_sample));
}

// A play that reached its end is over.
void settle() {
    Drive& d = drv();
    // No event clears the flag when the last frame has sounded, so code that reports the playing
    // state or decides by it settles first.
    if (d.playing && position_now() >= d.play_end) d.playing = false;
}

// Ends the play, either as a pause that can be resumed or for good.
void stop_playing(bool keep_position) {
    Drive& d = drv();
    // Samples up to this moment must be rendered while the old state still stands; once `playing`
    // is cleared, render() would leave them silent.
    audio_mix_until(now_ns());
    settle();
    d.paused = keep_position && d.playing;
    // Has to come before `playing` is cleared, since position_now() would then return the old
    // paused_at.
    if (d.paused) d.paused_at = position_now();
    d.playing = false;
}

// Plays disc frames [from, end), both for a new play and for a resume. An empty range leaves the
// drive stopped, with any pause forgotten.
void start_playing(int64_t from, int64_t end) {
    Drive& d = drv();
    audio_mix_until(now_ns());
    d.playing = from < end;
    d.paused = false;
    d.start_sample = sample_now();
    d.play_from = from;
    d.play_end = end;
    if (d.playing) audio_wake();
}

// Mixer callback: adds the disc's sound to output samples first .. first + n - 1. With
// start_sample 1000, a play of 588 frames and a block of 256 samples from 900, begin is 1000 and
// end 1156, so 156 frames go in from mix[100].
void render(int64_t first, float* mix, size_t n) {
    Drive& d = drv();
    if (!d.playing || !d.disc) return;
    // Output samples [first, first + n) that fall inside the play.
    const int64_t begin = std::max(first, d.start_sample);
    const int64_t end = std::min(first + int64_t(n), d.start_sample + (d.play_end - d.play_from));
    if (begin >= end) return;
    const size_t count = size_t(end - begin);
    d.buf.resize(count * 2);
    d.disc->read(d.play_from + (begin - d.start_sample), d.buf.data(), count);
    // Dividing the sum by 65536 halves it and scales 16-bit samples to the range -1 to 1: left and
    // right both at 16384 give 0.5 times the gain.
    constexpr float SCALE = CDROM_GAIN / 65536.0f;  // the mean of both channels, at the gain
    float* out = mix + (begin - first);
    for (size_t i = 0; i < count; ++i) out[i] += float(int(d.buf[2 * i]) + int(d.buf[2 * i + 1])) * SCALE;
}

// Writes the answer bytes after the control code, at most count - 1 of them.
void answer(FarPtr cb, uint16_t count, std::initializer_list<uint8_t> bytes) {
    // Byte 0 is the control code the caller wrote, and count includes it.
    uint16_t i = 1;
    for (uint8_t b : bytes) {
        if (i >= count) break;
        poke8(cb.seg, uint16_t(cb.off + i), b);
        ++i;
    }
}

// Stores v low byte first at offset `at` of the control block, dropping the bytes that fall at or
// beyond count. With at = 1, all four bytes need a count of at least 5.
void answer32(FarPtr cb, uint16_t count, uint16_t at, uint32_t v) {
    for (uint16_t i = 0; i < 4; ++i)
        if (at + i < count) poke8(cb.seg, uint16_t(cb.off + at + i), uint8_t(v >> (8 * i)));
}

uint16_t error(uint8_t code) { return uint16_t(ST_ERROR | code); }

// Answers an IOCTL read in place: the control code is byte 0 of the caller's block and the answer
// goes in behind it. The first switch holds the queries that work with the tray open; the second
// holds those that need a disc.
uint16_t ioctl_input(FarPtr cb, uint16_t count) {
    Drive& d = drv();
    const uint8_t code = peek8(cb.seg, cb.off);
    const auto& tracks = d.disc->tracks();
    switch (code) {
    // Far pointer layout: offset in the low word, segment in the high word.
    case IN_DEVICE_HEADER: answer32(cb, count, 1, uint32_t(d.header.off) | uint32_t(d.header.seg) << 16); return 0;
    case IN_DEVICE_STATUS: {
        uint32_t s = DS_DOOR_UNLOCKED | DS_PLAYS_AUDIO | DS_RED_BOOK;
        if (d.tray_open) s |= DS_DOOR_OPEN | DS_NO_DISC;
        answer32(cb, count, 1, s);
        return 0;
    }
    case IN_MEDIA_CHANGED:
        // With the tray open the answer is "changed" each time and the flag stays set. After
        // closing, the first query still says "changed" and clears it, so the next one says "not
        // changed".
        answer(cb, count, {d.tray_open || d.media_changed ? MEDIA_CHANGED : MEDIA_NOT_CHANGED});
        if (!d.tray_open) d.media_changed = false;
        return 0;
    default: break;
    }
    // This precedes the second switch, so with the tray open an unknown code also gets "not ready"
    // rather than "unknown command".
    if (d.tray_open) return error(ERR_NOT_READY);
    switch (code) {
    case IN_HEAD_LOCATION: {
        // Byte 1 is input here: the caller chooses the address form, and the location follows from
        // byte 2.
        const uint8_t mode = peek8(cb.seg, uint16_t(cb.off + 1));
        const int32_t lba = int32_t(position_now() / CD_FRAMES_PER_SECTOR);
        answer32(cb, count, 2, mode == ADDR_MODE_RED_BOOK ? lba_to_redbook(lba) : uint32_t(lba));
        return 0;
    }
    case IN_DISC_INFO:
        answer(cb, count, {uint8_t(tracks.front().number), uint8_t(tracks.back().number)});
        answer32(cb, count, 3, lba_to_redbook(d.disc->lead_out_lba()));
        return 0;
    case IN_TRACK_INFO: {
        const int t = peek8(cb.seg, uint16_t(cb.off + 1));
        if (t < tracks.front().number || t > tracks.back().number) return error(ERR_SECTOR_NOT_FOUND);
        // Track numbers run without gaps, so the distance from the first number is the index:
        // track 3 on a disc starting at 1 is tracks[2].
        const CdTrack& tr = tracks[size_t(t - tracks.front().number)];
        answer32(cb, count, 2, lba_to_redbook(tr.start_lba));
        if (count > 6) poke8(cb.seg, uint16_t(cb.off + 6), tr.audio ? TRACK_AUDIO : TRACK_DATA);
        return 0;
    }
    case IN_AUDIO_STATUS: {
        settle();
        const uint16_t st = d.paused ? AUDIO_PAUSED : 0;
        answer(cb, count, {uint8_t(st), uint8_t(st >> 8)});
        // Only play() sets these two, so pausing and resuming leave the reported range alone.
        answer32(cb, count, 3, lba_to_redbook(d.last_start_lba));
        answer32(cb, count, 7, lba_to_redbook(d.last_end_lba));
        return 0;
    }
    default: return error(ERR_UNKNOWN_COMMAND);
    }
}

uint16_t ioctl_output(FarPtr cb) {
    Drive& d = drv();
    switch (peek8(cb.seg, cb.off)) {
    case OUT_EJECT:
        // The position is dropped, so a resume after the tray closes again fails until something
        // new is played and paused.
        stop_playing(false);
        d.tray_open = true;
        return 0;
    case OUT_CLOSE_TRAY:
        // Only closing a tray that was open counts as a disc change; a close request on a closed
        // tray changes nothing.
        if (d.tray_open) d.media_changed = true;
        d.tray_open = false;
        return 0;
    default: return error(ERR_UNKNOWN_COMMAND);
    }
}

// Starts a play from the request's address and sector count, replacing whatever was playing or
// paused. A refused request leaves the current play running.
uint16_t play(uint16_t seg, uint16_t off) {
    Drive& d = drv();
    if (d.tray_open) return error(ERR_NOT_READY);
    const uint8_t mode = peek8(seg, uint16_t(off + RQ_ADDR_MODE));
    const uint32_t start = peek32(seg, uint16_t(off + RQ_PLAY_START));
    const uint32_t sectors = peek32(seg, uint16_t(off + RQ_PLAY_SECTORS));
    if (mode != ADDR_MODE_LOGICAL && mode != ADDR_MODE_RED_BOOK) return error(ERR_GENERAL_FAILURE);
    // The logical address is widened as unsigned, so a huge value fails the lead-out check instead
    // of turning negative.
    const int64_t lba = mode == ADDR_MODE_RED_BOOK ? redbook_to_lba(start) : int64_t(start);
    const int64_t lead_out = d.disc->lead_out_lba();
    // A start exactly at the lead-out is accepted and gives an empty play.
    if (lba < 0 || lba > lead_out) return error(ERR_SECTOR_NOT_FOUND);
    // A length past the end of the disc is cut, not refused: with the lead-out at 1000, 200
    // sectors from 900 end at 1000. The 64-bit sum cannot overflow.
    const int64_t end = std::min<int64_t>(lead_out, lba + int64_t(sectors));
    d.last_start_lba = int32_t(lba);
    d.last_end_lba = int32_t(end);
    start_playing(lba * CD_FRAMES_PER_SECTOR, end * CD_FRAMES_PER_SECTOR);
    return 0;
}

// Runs one driver request and returns its error bits, or 0; multiplex() adds the done and busy
// bits.
uint16_t handle_request(uint16_t seg, uint16_t off) {
    Drive& d = drv();
    // A play request keeps its start address and sector count at these same offsets, so cb and
    // count mean something only for the two IOCTL commands.
    const FarPtr cb{peek16(seg, uint16_t(off + RQ_TRANSFER_ADDR + 2)), peek16(seg, uint16_t(off + RQ_TRANSFER_ADDR))};
    const uint16_t count = peek16(seg, uint16_t(off + RQ_TRANSFER_COUNT));
    switch (peek8(seg, uint16_t(off + RQ_COMMAND))) {
    // A zero-length block has no room even for the control code.
    case CMD_IOCTL_INPUT: return count == 0 ? error(ERR_GENERAL_FAILURE) : ioctl_input(cb, count);
    case CMD_IOCTL_OUTPUT: return count == 0 ? error(ERR_GENERAL_FAILURE) : ioctl_output(cb);
    case CMD_DEVICE_OPEN:
    case CMD_DEVICE_CLOSE: return 0;
    case CMD_PLAY_AUDIO: return play(seg, off);
    case CMD_STOP_AUDIO:
        if (d.tray_open) return error(ERR_NOT_READY);
        // A play that has just run out must not be treated as one to pause.
        settle();
        if (d.playing)
            stop_playing(true);
        else
            d.paused = false;  // a second stop forgets where it was
        return 0;
    case CMD_RESUME_AUDIO:
        if (d.tray_open) return error(ERR_NOT_READY);
        if (!d.paused) return error(ERR_GENERAL_FAILURE);
        // start_playing() clears `paused`, so a second resume in a row is an error.
        start_playing(d.paused_at, d.play_end);
        return 0;
    default: return error(ERR_UNKNOWN_COMMAND);
    }
}

// Int 2Fh is shared by many services, so the whole of AX selects the function and calls not meant
// for the CD drive go on to the previous handler.
void multiplex(Regs& r) {
    Drive& d = drv();
    switch (r.ax) {
    case FN_DRIVE_CHECK:
        r.bx = 1;
        r.cx = CDROM_DRIVE_NUMBER;
        return;
    case FN_DRIVE_TEST:
        r.ax = r.cx == CDROM_DRIVE_NUMBER ? 1 : 0;
        // Callers recognise the extension by this signature, so it is set whichever drive was
        // asked about.
        r.bx = DRIVE_TEST_SIGNATURE;
        return;
    case FN_VERSION: r.bx = DRIVER_VERSION; return;
    case FN_DRIVE_LIST: poke8(r.es, r.bx, CDROM_DRIVE_NUMBER); return;
    case FN_SEND_REQUEST: {
        uint16_t status = r.cx == CDROM_DRIVE_NUMBER ? handle_request(r.es, r.bx) : error(ERR_UNKNOWN_UNIT);
        // Busy describes the state after the request: a play that starts returns 0x0300, a stop
        // 0x0100. It is added to errors too when a play is running.
        settle();
        if (d.playing) status |= ST_BUSY;
        poke16(r.es, uint16_t(r.bx + RQ_STATUS), uint16_t(status | ST_DONE));
        return;
    }
    default:
        if (!d.chained.is_null()) call_far(d.chained, r);
    }
}

// Conventional memory for the device header, taken from DOS like a resident driver.
FarPtr write_device_header() {
    Regs r;
    r.set_ah(DOS_ALLOCATE);
    r.bx = HEADER_PARAGRAPHS;
    // Int 21h must be installed by now. With an empty vector the call would do nothing, carry
    // would stay clear, and AX, still 0x4800, would be taken for the segment.
    intr(DOS_INT, r);
    // Without memory the drive still works; the device header query then answers 0000:0000.
    if (r.carry()) return {};
    const uint16_t seg = r.ax;
    poke16(seg, HEADER_NEXT_OFF, HEADER_LAST_DRIVER);  // the next-driver link: none
    poke16(seg, HEADER_NEXT_OFF + 2, HEADER_LAST_DRIVER);
    poke16(seg, HEADER_ATTR_OFF, HEADER_ATTRIBUTES);
    // Exactly eight characters, without the terminating zero.
    for (uint16_t i = 0; i < 8; ++i) poke8(seg, uint16_t(HEADER_NAME_OFF + i), uint8_t(HEADER_NAME[i]));
    poke8(seg, HEADER_UNITS_OFF, 1);
    return {seg, 0};
}

void load_environment_disc() {
    if (g_env_checked) return;
    // Set before the attempt, so a sheet that fails to load is reported once and not at each
    // reset.
    g_env_checked = true;
    const char* path = std::getenv("PLANOR_CDROM");
    if (!path || !*path) return;
    std::string why;
    if (!cdrom_attach(path, why)) std::fprintf(stderr, "planor: PLANOR_CDROM: %s; the machine has no CD drive\n", why.c_str());
}

}  // namespace

// Loads into a fresh image and swaps it in only on success; on failure the previous disc is
// dropped as well. Setting the flag makes an explicit choice win over PLANOR_CDROM. A machine
// without the drive gets it when cdrom_install() next runs.
bool cdrom_attach(const std::string& cue_path, std::string& why) {
    g_env_checked = true;
    auto disc = std::make_shared<CdImage>();
    if (!disc->load(cue_path, why)) {
        drv().disc.reset();
        return false;
    }
    drv().disc = std::move(disc);
    return true;
}

void cdrom_detach() {
    // Keeps the next reset from loading the PLANOR_CDROM disc after all.
    g_env_checked = true;
    drv().disc.reset();
}

CdromState cdrom_state() {
    const Drive& d = drv();
    CdromState s;
    s.present = d.installed;
    if (!d.installed) return s;
    // d refers to the same Drive that settle() updates, so the fields copied below are current.
    settle();
    s.tray_open = d.tray_open;
    s.playing = d.playing;
    s.paused = d.paused;
    s.position = position_now();
    return s;
}

// Rebuilds the drive at a machine reset. The disc is set aside, all other state returns to its
// defaults, and the disc is put back. With no disc, int 2Fh is left unhooked and the machine has
// no CD drive.
void cdrom_install() {
    load_environment_disc();
    Drive& d = drv();
    std::shared_ptr<CdImage> disc = d.disc;
    d = Drive{};
    d.disc = std::move(disc);
    if (!d.disc) return;
    d.installed = true;
    d.header = write_device_header();
    // Must be read before the vector is replaced; otherwise multiplex() would chain to itself
    // without end.
    d.chained = get_vector(MULTIPLEX_INT);
    set_vector(MULTIPLEX_INT, register_handler(multiplex));
    audio_add_source(render);
}

}  // namespace pc
