// Reading a CUE sheet into its tracks, for the disc image (cd_image.h).
//
// The sheet is parsed by the CUE parser library in a short-lived child
// process: the library keeps what it allocated for a sheet it could not
// parse (and for tracks past 99), so every sheet's allocations end with the
// child, and a long run that loads many sheets does not grow. Its syntax
// messages on stderr end there too. The parent keeps what the parse found.
//
// The library knows the file of a track only by its name, so where each FILE
// line starts a file of its own is taken from a scan of the sheet's lines
// (a command is a line's first word); the scan counts the tracks too, past
// the 99 the library gives, and a sheet where the two counts differ is
// refused.
#pragma once
#include <string>
#include <vector>

namespace pc {

// A disc holds at most this many tracks.
constexpr int CD_MAX_TRACKS = 99;

// One track as the sheet gives it.
struct CueTrack {
    std::string file;  // the FILE name, as written in the sheet
    int file_line = 0; // which FILE line (0, 1, ...) the track follows
    long start = 0;    // INDEX 01 in sectors of the file
    long silence = 0;  // sectors of silence (a PREGAP) before the track
    bool audio = true;
};

// Reads the sheet at path: a regular file of at most 1 MB naming 1 to 99
// tracks. On failure returns false with a one-line reason (no full stop).
bool read_cue_sheet(const std::string& path, std::vector<CueTrack>& tracks, std::string& error);

// A name as it may stand in a one-line message, quoted: control characters
// (a sheet may quote a name across lines) become '?'.
std::string cue_shown(const std::string& name);

}  // namespace pc
