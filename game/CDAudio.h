// CDAudio: audio tracks of a CD as background music, through the CD-ROM
// extension interface on the multiplex interrupt 2Fh (function group 15h).
//
// Requests go to the driver as device-driver request blocks in conventional
// memory (taken from DOS once, by far address); their control blocks sit
// beside them. Addresses on the disc are Red Book (minute, second, frame; 75
// frames a second, 4500 a minute), stored as four bytes: frame, second,
// minute, reserved.
//
// Invariants: CD_TrackCount is 0 unless CD_Init found an audio drive with a
// settled disc, and then entries 0 to CD_TrackCount of CDTracks are filled;
// entry 0 spans the whole disc from track 1 to the lead-out.
#pragma once
#include <array>
#include <cstdint>

struct RedBookAddr {
    uint8_t Frame = 0;
    uint8_t Second = 0;
    uint8_t Minute = 0;
    uint8_t Reserved = 0;
};

struct CDTrackEntry {
    RedBookAddr Start;
    int32_t Sectors = 0;
    uint8_t Frames = 0;
    uint8_t Seconds = 0;
    uint8_t Minutes = 0;
};

constexpr int CDMaxTracks = 99;

// Answers of CD_Init below zero.
constexpr int16_t CD_NO_DRIVE = -1;
constexpr int16_t CD_NO_AUDIO_DRIVE = -2;
constexpr int16_t CD_MEDIA_UNSETTLED = -3;

// Request status bits written by the driver.
constexpr uint16_t CD_STATUS_ERROR = 0x8000;
constexpr uint16_t CD_STATUS_BUSY = 0x0200;
constexpr uint16_t CD_STATUS_DONE = 0x0100;

extern uint16_t CDDrive;       // 0 = A:
extern uint8_t CD_TrackCount;  // highest track of the disc
extern std::array<CDTrackEntry, CDMaxTracks + 1> CDTracks;

// Sectors from the start of the disc's addressing to a Red Book address.
int32_t RedBookSectors(const RedBookAddr& a);
// The Red Book address of a sector number (the inverse of RedBookSectors).
RedBookAddr SectorsToRedBook(int32_t sectors);
// Sets the entry's Sectors and its three length bytes from n sectors.
void SetTrackLength(CDTrackEntry& e, int32_t n);

// Finds an audio drive and reads the disc's table of contents: the number
// of tracks, or CD_NO_DRIVE, CD_NO_AUDIO_DRIVE, CD_MEDIA_UNSETTLED.
int16_t CD_Init();
// Starts track t (0 = the whole disc); false when t > CD_TrackCount.
bool CD_PlayTrack(uint8_t t);
void CD_Stop();
void CD_Eject();
void CD_CloseTray();
// Non-zero while the drive plays or when its status request fails.
uint16_t CD_Busy();
// The track after (step +1) or before (step -1) `track`, wrapping between 1
// and CD_TrackCount; with no tracks, down from 1 gives 0 and up gives 1.
uint8_t CD_StepTrack(uint8_t track, int step);

// IOCTL input / output: the control block's first `count` bytes go to the
// driver in conventional memory and come back filled; answers the status.
uint16_t CD_IoctlIn(uint8_t* control, uint16_t count);
uint16_t CD_IoctlOut(uint8_t* control, uint16_t count);
