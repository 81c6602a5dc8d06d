/*
 * Answers CD requests without touching a drive; the non-zero CD_Busy keeps PlayLevel from
 * restarting the track.
 */
#include "CDSeam.h"

namespace {
constexpr int16_t NO_DRIVE = -1;
constexpr uint16_t REQUEST_FAILED = 0x8000;
}  // namespace

int16_t CD_Init() { return NO_DRIVE; }
bool CD_PlayTrack(uint8_t t) { return t <= CD_TrackCount; }
void CD_Stop() {}
void CD_Eject() {}
void CD_CloseTray() {}
uint16_t CD_Busy() { return REQUEST_FAILED; }
