// CDAudio: the driver requests, the drive search and the table of contents.
//
// Request blocks are built byte by byte in conventional memory, in the
// layout of the extension interface's device-driver requests (little-endian).
#include "CDAudio.h"

#include <algorithm>

#include "platform/cpu.h"
#include "platform/dos/runtime.h"
#include "platform/memory.h"

// Drives a CD's audio by filling a request block, sending it through the multiplex interrupt and
// reading the status word back out of the same block. Queries pass from Ask through CD_IoctlIn to
// Ioctl, which also copies a small control block down and its answer back up, while play and stop
// requests carry no control block. One request block at LowSeg serves them all, so each request
// must be sent before the next is built. CD_Init comes first: it chooses CDDrive, which Send
// addresses, and fills the track table that CD_PlayTrack reads.
uint16_t CDDrive = 0;
uint8_t CD_TrackCount = 0;
// Indexed by track number, hence one entry more than CDMaxTracks; slot 0 stands for the whole
// disc.
std::array<CDTrackEntry, CDMaxTracks + 1> CDTracks{};

namespace {

constexpr uint8_t MULTIPLEX_INT = 0x2F;
constexpr uint16_t CDEX_DRIVE_CHECK = 0x1500;   // BX: number of CD drives
constexpr uint16_t CDEX_DRIVE_LETTERS = 0x150D; // ES:BX: one byte per drive
constexpr uint16_t CDEX_SEND_REQUEST = 0x1510;  // CX: drive, ES:BX: request

constexpr uint8_t DOS_INT = 0x21;
constexpr uint8_t DOS_ALLOCATE = 0x48;

// Request header.
constexpr uint16_t RQ_LENGTH = 0;
constexpr uint16_t RQ_SUBUNIT = 1;
constexpr uint16_t RQ_COMMAND = 2;
constexpr uint16_t RQ_STATUS = 3;
constexpr uint8_t RQ_HEADER_BYTES = 13;
// IOCTL requests.
constexpr uint8_t CMD_IOCTL_INPUT = 3;
constexpr uint8_t CMD_IOCTL_OUTPUT = 12;
constexpr uint8_t IOCTL_REQUEST_BYTES = 26;
constexpr uint16_t IOCTL_MEDIA = 13;
constexpr uint16_t IOCTL_TRANSFER_ADDR = 14;
constexpr uint16_t IOCTL_TRANSFER_COUNT = 18;
constexpr uint16_t IOCTL_START_SECTOR = 20;
constexpr uint16_t IOCTL_VOLUME_ID = 22;
// Audio requests.
constexpr uint8_t CMD_PLAY_AUDIO = 132;
constexpr uint8_t CMD_STOP_AUDIO = 133;
constexpr uint8_t PLAY_REQUEST_BYTES = 22;
constexpr uint16_t PLAY_ADDR_MODE = 13;
constexpr uint16_t PLAY_START = 14;
constexpr uint16_t PLAY_SECTORS = 18;
constexpr uint8_t ADDR_MODE_RED_BOOK = 1;

// Control codes.
constexpr uint8_t IN_DEVICE_HEADER = 0, IN_DEVICE_HEADER_COUNT = 5;
constexpr uint8_t IN_DEVICE_STATUS = 6, IN_DEVICE_STATUS_COUNT = 3;
constexpr uint8_t IN_MEDIA_CHANGED = 9, IN_MEDIA_CHANGED_COUNT = 2;
constexpr uint8_t IN_DISC_INFO = 10, IN_DISC_INFO_COUNT = 7;
constexpr uint8_t IN_TRACK_INFO = 11, IN_TRACK_INFO_COUNT = 7;
constexpr uint8_t IN_AUDIO_STATUS = 15, IN_AUDIO_STATUS_COUNT = 11;
constexpr uint8_t OUT_EJECT = 0;
constexpr uint8_t OUT_CLOSE_TRAY = 5;
constexpr uint8_t OUT_COUNT = 1;
constexpr uint8_t STATUS_PLAYS_AUDIO = 0x10;  // device status, first byte
constexpr uint8_t MEDIA_SETTLED_BELOW = 0x80; // a media-changed answer below this has settled
constexpr int MEDIA_CHECK_TRIES = 20;

constexpr int32_t FRAMES_PER_SECOND = 75;
constexpr int32_t SECONDS_PER_MINUTE = 60;
constexpr int32_t FRAMES_PER_MINUTE = FRAMES_PER_SECOND * SECONDS_PER_MINUTE;

// Conventional memory of this unit: the request block, the control block
// and the drive list, one after another.
constexpr uint16_t REQUEST_OFF = 0;
constexpr uint16_t CONTROL_OFF = 32;
constexpr uint16_t CONTROL_BYTES = 16;
constexpr uint16_t DRIVES_OFF = CONTROL_OFF + CONTROL_BYTES;
constexpr uint16_t DRIVES_BYTES = 26;
constexpr uint16_t LOW_PARAGRAPHS = 5;  // 80 bytes
static_assert(REQUEST_OFF + IOCTL_REQUEST_BYTES <= CONTROL_OFF);
static_assert(DRIVES_OFF + DRIVES_BYTES <= LOW_PARAGRAPHS * 16);
constexpr int EXIT_NO_MEMORY = 8;
uint16_t g_low_seg = 0;

// Takes the unit's conventional memory from DOS (again after CD_Init, since
// a new machine starts with all its memory free).
uint16_t low(bool fresh = false) {
    if (g_low_seg == 0 || fresh) {
        pc::Regs r;
        r.set_ah(DOS_ALLOCATE);
        r.bx = LOW_PARAGRAPHS;
        pc::intr(DOS_INT, r);
        if (r.carry()) throw pc::RunError("not enough conventional memory for the CD requests", EXIT_NO_MEMORY);
        g_low_seg = r.ax;
    }
    return g_low_seg;
}

void poke32(uint16_t off, uint32_t v) {
    pc::poke16(low(), off, uint16_t(v));
    pc::poke16(low(), uint16_t(off + 2), uint16_t(v >> 16));
}

uint32_t addr_word(const RedBookAddr& a) {
    return uint32_t(a.Frame) | uint32_t(a.Second) << 8 | uint32_t(a.Minute) << 16 |
           uint32_t(a.Reserved) << 24;
}

RedBookAddr addr_from(const uint8_t* p) { return {p[0], p[1], p[2], p[3]}; }

// A request header of `length` bytes for `command`, status cleared.
void header(uint8_t length, uint8_t command) {
    const uint16_t seg = low();
    for (uint16_t i = 0; i < IOCTL_REQUEST_BYTES; ++i) pc::poke8(seg, uint16_t(REQUEST_OFF + i), 0);
    pc::poke8(seg, REQUEST_OFF + RQ_LENGTH, length);
    pc::poke8(seg, REQUEST_OFF + RQ_SUBUNIT, 0);
    pc::poke8(seg, REQUEST_OFF + RQ_COMMAND, command);
}

// Sends the request to CDDrive; answers its status word.
uint16_t send() {
    pc::Regs r;
    r.ax = CDEX_SEND_REQUEST;
    r.cx = CDDrive;
    r.es = low();
    r.bx = REQUEST_OFF;
    pc::intr(MULTIPLEX_INT, r);
    return pc::peek16(low(), REQUEST_OFF + RQ_STATUS);
}

uint16_t ioctl_request(uint8_t command, uint8_t* control, uint16_t count) {
    count = std::min(count, CONTROL_BYTES);
    const uint16_t seg = low();
    for (uint16_t i = 0; i < count; ++i) pc::poke8(seg, uint16_t(CONTROL_OFF + i), control[i]);
    header(IOCTL_REQUEST_BYTES, command);
    pc::poke8(seg, REQUEST_OFF + IOCTL_MEDIA, 0);
    pc::poke16(seg, REQUEST_OFF + IOCTL_TRANSFER_ADDR, CONTROL_OFF);
    pc::poke16(seg, REQUEST_OFF + IOCTL_TRANSFER_ADDR + 2, seg);
    pc::poke16(seg, REQUEST_OFF + IOCTL_TRANSFER_COUNT, count);
    pc::poke16(seg, REQUEST_OFF + IOCTL_START_SECTOR, 0);
    poke32(REQUEST_OFF + IOCTL_VOLUME_ID, 0);
    const uint16_t status = send();
    for (uint16_t i = 0; i < count; ++i) control[i] = pc::peek8(seg, uint16_t(CONTROL_OFF + i));
    return status;
}

// One control code in, its answer in `cb`.
uint16_t ask(uint8_t code, uint16_t count, uint8_t* cb) {
    cb[0] = code;
    return CD_IoctlIn(cb, count);
}

bool failed(uint16_t status) { return status & CD_STATUS_ERROR; }

// The first listed drive that answers its status and plays audio.
bool choose_audio_drive(uint16_t drives) {
    pc::Regs r;
    r.ax = CDEX_DRIVE_LETTERS;
    r.es = low();
    r.bx = DRIVES_OFF;
    pc::intr(MULTIPLEX_INT, r);
    for (uint16_t i = 0; i < std::min(drives, DRIVES_BYTES); ++i) {
        CDDrive = pc::peek8(low(), uint16_t(DRIVES_OFF + i));
        uint8_t cb[CONTROL_BYTES] = {};
        if (!failed(ask(IN_DEVICE_STATUS, IN_DEVICE_STATUS_COUNT, cb)) && (cb[1] & STATUS_PLAYS_AUDIO))
            return true;
    }
    CDDrive = 0;
    return false;
}

// Up to MEDIA_CHECK_TRIES queries until the answer settles, then one more;
// false when that one still reports a change.
bool media_settles() {
    uint8_t cb[CONTROL_BYTES] = {};
    for (int i = 0; i < MEDIA_CHECK_TRIES; ++i) {
        ask(IN_MEDIA_CHANGED, IN_MEDIA_CHANGED_COUNT, cb);
        if (cb[1] < MEDIA_SETTLED_BELOW) break;
    }
    ask(IN_MEDIA_CHANGED, IN_MEDIA_CHANGED_COUNT, cb);
    return cb[1] <= MEDIA_SETTLED_BELOW;
}

// Reads the track starts and sets every entry's length; answers the highest track.
uint8_t read_table_of_contents() {
    uint8_t cb[CONTROL_BYTES] = {};
    ask(IN_DISC_INFO, IN_DISC_INFO_COUNT, cb);
    const uint8_t low = std::max<uint8_t>(cb[1], 1);
    const uint8_t high = std::min<uint8_t>(cb[2], CDMaxTracks);
    const int32_t lead_out = RedBookSectors(addr_from(cb + 3));
    for (int t = low; t <= high; ++t) {
        cb[1] = uint8_t(t);
        ask(IN_TRACK_INFO, IN_TRACK_INFO_COUNT, cb);
        CDTracks[size_t(t)].Start = addr_from(cb + 2);
        CDTrackEntry& prev = CDTracks[size_t(t - 1)];
        SetTrackLength(prev, RedBookSectors(CDTracks[size_t(t)].Start) - RedBookSectors(prev.Start));
    }
    if (high >= low) {
        CDTrackEntry& last = CDTracks[high];
        SetTrackLength(last, lead_out - RedBookSectors(last.Start));
        CDTracks[0].Start = CDTracks[1].Start;
        SetTrackLength(CDTracks[0], lead_out - RedBookSectors(CDTracks[0].Start));
    }
    return high >= low ? high : 0;
}

}  // namespace

int32_t RedBookSectors(const RedBookAddr& a) {
    // 1:02:10 gives 4500 + 150 + 10 = 4660. No lead-in is subtracted, so 0:00:00 is sector 0.
    return a.Minute * FRAMES_PER_MINUTE + a.Second * FRAMES_PER_SECOND + a.Frame;
}

RedBookAddr SectorsToRedBook(int32_t n) {
    // 4660 gives frame 4660 % 75 = 10, second 62 % 60 = 2 and minute 4660 / 4500 = 1.
    return {uint8_t(n % FRAMES_PER_SECOND), uint8_t(n / FRAMES_PER_SECOND % SECONDS_PER_MINUTE),
            uint8_t(n / FRAMES_PER_MINUTE), 0};
}

void SetTrackLength(CDTrackEntry& e, int32_t n) {
    e.Sectors = n;
    e.Frames = uint8_t(n % FRAMES_PER_SECOND);
    e.Seconds = uint8_t(n / FRAMES_PER_SECOND % SECONDS_PER_MINUTE);
    e.Minutes = uint8_t(n / FRAMES_PER_MINUTE);
}

uint16_t CD_IoctlIn(uint8_t* control, uint16_t count) { return ioctl_request(CMD_IOCTL_INPUT, control, count); }

uint16_t CD_IoctlOut(uint8_t* control, uint16_t count) { return ioctl_request(CMD_IOCTL_OUTPUT, control, count); }

int16_t CD_Init() {
    CDDrive = 0;
    CD_TrackCount = 0;
    CDTracks.fill(CDTrackEntry{});
    low(true);
    pc::Regs r;
    r.ax = CDEX_DRIVE_CHECK;
    r.bx = 0;
    pc::intr(MULTIPLEX_INT, r);
    if (r.bx == 0) return CD_NO_DRIVE;
    if (!choose_audio_drive(r.bx)) return CD_NO_AUDIO_DRIVE;
    uint8_t cb[CONTROL_BYTES] = {};
    ask(IN_DEVICE_HEADER, IN_DEVICE_HEADER_COUNT, cb);
    if (!media_settles()) return CD_MEDIA_UNSETTLED;
    const uint8_t high = read_table_of_contents();
    ask(IN_AUDIO_STATUS, IN_AUDIO_STATUS_COUNT, cb);
    CD_TrackCount = high;
    return high;
}

bool CD_PlayTrack(uint8_t t) {
    if (t > CD_TrackCount) return false;
    const CDTrackEntry& e = CDTracks[t];
    header(PLAY_REQUEST_BYTES, CMD_PLAY_AUDIO);
    pc::poke8(low(), REQUEST_OFF + PLAY_ADDR_MODE, ADDR_MODE_RED_BOOK);
    poke32(REQUEST_OFF + PLAY_START, addr_word(e.Start));
    poke32(REQUEST_OFF + PLAY_SECTORS, uint32_t(e.Sectors));
    send();
    return true;
}

void CD_Stop() {
    header(RQ_HEADER_BYTES, CMD_STOP_AUDIO);
    send();
}

uint16_t CD_Busy() {
    uint8_t cb[CONTROL_BYTES] = {};
    return ask(IN_DEVICE_HEADER, IN_DEVICE_HEADER_COUNT, cb) & (CD_STATUS_ERROR | CD_STATUS_BUSY);
}

void CD_Eject() {
    uint8_t cb[CONTROL_BYTES] = {OUT_EJECT};
    CD_IoctlOut(cb, OUT_COUNT);
}

void CD_CloseTray() {
    uint8_t cb[CONTROL_BYTES] = {OUT_CLOSE_TRAY};
    CD_IoctlOut(cb, OUT_COUNT);
}

uint8_t CD_StepTrack(uint8_t track, int step) {
    // Only the sign of step counts, and 0 steps up. With 12 tracks, down from 1 gives 12 and up
    // from 12 gives 1.
    if (step < 0) return track <= 1 ? CD_TrackCount : uint8_t(track - 1);
    return track >= CD_TrackCount ? 1 : uint8_t(track + 1);
}
