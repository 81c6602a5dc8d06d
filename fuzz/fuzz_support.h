// What the fuzz targets share: a property check that stops the run, and a
// private scratch folder for the files a reader is handed. Each process has
// its own folder, so parallel jobs do not meet; the current directory is
// left alone (the corpus paths are relative to it).
#pragma once
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Planor.h"
#include "platform/dos/dos_files.h"
#include "platform/observe.h"

namespace fuzz {

// On the first call: a headless machine in the 320 x 200 unchained mode.
// Returns true on that first call, for what a target sets up once more.
inline bool boot_mode_x_once() {
    static bool booted = false;
    if (booted) return false;
    setenv("PLANOR_HOST", "headless", 0);
    pc::inspect::reset_machine();
    x_set_mode(0, 320);
    booted = true;
    return true;
}

// A broken property is a crash, so libFuzzer keeps the input.
inline void check(bool ok) {
    if (!ok) std::abort();
}

// The scratch folder (absolute, no trailing slash); removed at exit with
// every file named through scratch_file().
inline const std::string& scratch_dir() {
    static std::string dir;
    if (!dir.empty()) return dir;
    static char tmpl[] = "/tmp/planor_fuzz_XXXXXX";
    if (!mkdtemp(tmpl)) std::abort();
    dir = tmpl;
    std::atexit([] {
        const std::string cmd = "rm -rf '" + dir + "'";
        if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "could not remove %s\n", dir.c_str());
    });
    return dir;
}

inline std::string scratch_file(const std::string& name) { return scratch_dir() + "/" + name; }

// Writes size bytes to path, replacing what was there.
inline void write_file(const std::string& path, const uint8_t* data, size_t size) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    if (size && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
}

// No DOS handle is left open: the lowest file handle is free again.
inline void check_no_file_open(const std::string& any_existing_file) {
    pc::DosHandle h = 0;
    check(pc::dos_open(any_existing_file, pc::DosAccess::read, h) == pc::DosError::ok && h == 5);
    pc::dos_close(h);
}

}  // namespace fuzz
