// The CD-ROM drive and its extension driver on the multiplex interrupt 2Fh
// (function group 15h), presenting a disc image as an audio CD.
//
// The driver answers the drive check (1500h: one drive, its number in CX),
// the drive list (150Dh), drive test (150Bh), version (150Ch) and device
// requests (1510h, CX = drive, ES:BX = request block in conventional
// memory): IOCTL input (device header address, head location, device
// status, media changed, disc info, track info, audio status), IOCTL output
// (eject, close tray), PLAY AUDIO (Red Book or logical addressing), STOP
// AUDIO (the first stop pauses, a second forgets the position), RESUME
// AUDIO, device open and close. Every answer sets the done bit; the busy bit
// is set while audio plays; errors set bit 15 with the code in the low byte.
// A drive with its tray open answers "drive not ready" to everything but
// its status and the tray requests. Other int 2Fh calls go to the vector
// that was there before.
//
// The audio plays through the machine's mixer (platform/host/audio_out.h),
// the two channels averaged, from the sample the PLAY request arrives in;
// the drive mixes everything before a PLAY, STOP or tray change first, so
// what it played ends exactly there.
//
// The disc comes from PLANOR_CDROM (a CUE sheet), read once per process;
// unset, the machine has no CD drive; a sheet that cannot be used gives one
// line on standard error and no drive.
#pragma once
#include <cstdint>
#include <string>

namespace pc {

// Drive number the driver lists (0 = A:): D:.
constexpr uint8_t CDROM_DRIVE_NUMBER = 3;
// Share of full scale the drive's audio reaches at full level.
constexpr float CDROM_GAIN = 0.5f;

// Puts a disc image in the drive, replacing PLANOR_CDROM's, as of the next
// machine reset; false (and no drive) with a reason if it cannot be used.
bool cdrom_attach(const std::string& cue_path, std::string& error);
// Removes the drive as of the next machine reset.
void cdrom_detach();

// What the drive is doing, for tests and outside checks.
struct CdromState {
    bool present = false;    // the machine has a drive
    bool tray_open = false;
    bool playing = false;    // audio is coming out now
    bool paused = false;     // stopped once, can resume
    int64_t position = 0;    // frame position on the disc (LBA * 588 + frame)
};
CdromState cdrom_state();

}  // namespace pc
