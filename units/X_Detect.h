// Identifies the display adapter, processor, co-processor and mouse driver
// as small codes that index the name tables below.
#pragma once
#include <array>
#include <cstdint>
#include <string>

namespace X_Detect {

inline const std::array<std::string, 9> VideoNames = {
    "NONE", "MDA", "CGA", "EGA Mono", "EGA Color", "VGA Mono", "VGA Color", "MCGA Mono", "MCGA Color"};
inline const std::array<std::string, 9> CPUNames = {
    "Intel 8086", "Intel 8088", "NEC V20",     "NEC V30",    "Intel 80186",
    "Intel 80188", "Intel 80286", "Intel 80386", "Intel 80486"};
inline const std::array<std::string, 4> FPUNames = {"none", "Intel 8087", "Intel 80287", "Intel 80387"};

// Mouse results, valid after DetectMouse returned true.
inline uint16_t MouseButtons = 0;
inline uint16_t MouseVersion = 0;  // major in the high byte
inline uint8_t MouseType = 0;      // 1 bus, 2 serial, 3 InPort, 4 PS/2, 5 HP
inline uint8_t MouseIRQ = 0;

// Display code 0-8, from the BIOS display combination or EGA information.
uint8_t DetectVideo();
// Processor code 0-8.
uint8_t DetectCPU();
// Co-processor code 0-3.
uint8_t DetectFPU();
// True with a mouse driver present; resets the driver and fills the results.
bool DetectMouse();

}  // namespace X_Detect

using namespace X_Detect;
