// The CD audio operations the game calls. Until the CD-ROM module is part of
// the game, this stands for a machine without a CD drive: CD_Init answers
// -1, no track plays, and the busy query reports a failed request.
#pragma once
#include <cstdint>

inline uint8_t CD_TrackCount = 0;

// Looks for an audio CD: the number of tracks, or -1 (no drive).
int16_t CD_Init();
// Plays track t; false when t > CD_TrackCount.
bool CD_PlayTrack(uint8_t t);
void CD_Stop();
void CD_Eject();
void CD_CloseTray();
// Non-zero when the drive is busy or the status request failed.
uint16_t CD_Busy();
