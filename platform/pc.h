// Everything a unit or program needs of the emulated PC.
#pragma once
#include "platform/cpu.h"
#include "platform/host/host.h"
#include "platform/machine.h"
#include "platform/memory.h"
#include "platform/ports.h"
#include "platform/vga/vga.h"
