// The window's icon: the program's desktop icon, found where the install
// rules put it beside the program, PREFIX/share/icons/hicolor/64x64/apps/
// NAME.png (a build folder has the same tree beside build/bin), NAME being
// the executable's file name. Programs without an icon keep the desktop's
// default one.
#pragma once
#include <string>

struct SDL_Surface;

namespace pc {

// Where the icon of the running executable would be; empty when its
// location is unknown.
std::string window_icon_path();

// The icon at path as an RGBA surface for SDL_SetWindowIcon (the caller
// frees it); nullptr when there is no such file, and also, with one line on
// standard error, when it cannot be read as a PNG.
SDL_Surface* load_window_icon(const std::string& path);

}  // namespace pc
