// The host settings: environment variables named PLANOR_*, each read with a
// range check. A value that cannot be used never passes silently: it is
// either clamped or ignored with one line on standard error naming the
// variable, or (where no sensible value can stand in for it) the run ends
// with that line and EXIT_SETTING_ERROR.
#pragma once
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>

namespace pc {

// Exit code of a run stopped by a setting that cannot be used.
constexpr int EXIT_SETTING_ERROR = 2;
// Exit code of a run that needs a window and has none, or whose display
// went away while it ran.
constexpr int EXIT_NO_DISPLAY = 5;

// Prints "planor: TEXT" on standard error (standard output flushed first,
// so the line lands after what the program wrote).
void host_say(const std::string& text);

// NAME as a whole number in lo..hi. Unset or empty: nothing. Outside the
// range: clamped, with one line saying so. Not a whole number: ignored,
// with one line saying so (nothing is returned).
std::optional<long> int_setting(const char* name, long lo, long hi);

// NAME as one of `choices` (compared without regard to case); the index of
// the match, or `fallback` when unset or empty. Anything else ends the run
// with a line that lists the choices.
int choice_setting(const char* name, std::initializer_list<const char*> choices, int fallback);

// NAME as a yes/no switch: 1, yes, on, true or 0, no, off, false; unset or
// empty is `fallback`. Anything else ends the run as choice_setting() does.
bool flag_setting(const char* name, bool fallback);

// NAME as text; empty when unset.
std::string text_setting(const char* name);

// The folder screenshots go to: PLANOR_SHOTS (created with its parents when
// it does not exist yet, with one line if that fails) or the current folder.
std::filesystem::path shots_folder();

}  // namespace pc
