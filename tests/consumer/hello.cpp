// A program that uses planor: main hands over to the machine, the body
// sets a Mode X mode, draws and waits for a key.
#include "Planor.h"
#include "X_Box.h"
#include "X_Const.h"
#include "X_Keys.h"
#include "X_Palette.h"
#include "X_Text.h"
#include "platform/dos/runtime.h"

int hello() {
    x_set_mode(1, 320);                       // 320 x 240, virtual width 320
    DefaultPalette();
    InitFonts();
    SetFont(1);                               // the BIOS 8 x 14 font
    box(40, 60, 280, 180, 4);                 // a filled box in colour 4, a blue
    OutTextShadow(60, 100, Gray5, Gray3, "Hello, Mode X!");
    GetKey();                                 // the window's keyboard, or the script
    return 0;                                 // text mode is restored on the way out
}

int main(int argc, char** argv) {
    if (pc::answer_help(argc, argv, "usage : hello")) return 0;
    return pc::run_program(argc, argv, hello);
}
