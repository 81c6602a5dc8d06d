// Reset and install hooks of the emulated PC's card, devices and BIOS
// services, run by reset_machine() in this order after memory, ports and
// vectors were cleared.
#pragma once

namespace pc {
void vga_reset();             // the card at power-on: all registers 0, memory cleared
void vga_scanout_install();   // the scan-out's picture to the retrace task
void dos_install();           // int 21h vector services (cpu.cpp)
void bios_video_install();    // int 10h, int 11h, video BIOS data, font ROM
void keyboard_install();      // port 60h, int 09h, int 16h, Ctrl-Break to int 1Bh
void timer_install();         // PIT, 18.2 Hz tick to int 1Ch, port 61h, speaker
void mouse_driver_install();  // int 33h (unless PLANOR_MOUSE=none)
void cdrom_install();         // int 2Fh CD-ROM extension interface (with PLANOR_CDROM)
}  // namespace pc
