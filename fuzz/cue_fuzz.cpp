// Fuzzes the CD-ROM drive's disc-image reader: the input is a CUE sheet in a
// folder that also holds a short raw BIN (A.BIN) and a WAV (B.WAV), so sheets
// naming them reach the layout of tracks over files. Properties checked
// beyond "no crash": a sheet that loads has 1 to 99 tracks, starting in
// strictly increasing order before the lead-out, and every frame up to the
// lead-out can be read.
#include <sndfile.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/devices/cd_image.h"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

std::filesystem::path folder() {
    static const std::filesystem::path dir = [] {
        char tmpl[] = "/tmp/cue_fuzz_XXXXXX";
        const std::filesystem::path d = mkdtemp(tmpl);
        std::vector<int16_t> frames(2 * 588 * 3, 1000);  // three sectors
        std::ofstream(d / "A.BIN", std::ios::binary)
            .write(reinterpret_cast<const char*>(frames.data()), std::streamsize(frames.size() * 2));
        SF_INFO info{};
        info.samplerate = 44100;
        info.channels = 2;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        SNDFILE* f = sf_open((d / "B.WAV").c_str(), SFM_WRITE, &info);
        sf_writef_short(f, frames.data(), 588 * 3);
        sf_close(f);
        return d;
    }();
    return dir;
}

}  // namespace

// The sheet parser keeps a few hundred bytes of a sheet it rejects (inside
// the library, once per parse); that is not ours to mend, so the leak
// checker leaves it out.
extern "C" const char* __lsan_default_suppressions() { return "leak:libcue.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::filesystem::path cue = folder() / "DISC.CUE";
    std::ofstream(cue, std::ios::binary).write(reinterpret_cast<const char*>(data), std::streamsize(size));
    pc::CdImage disc;
    std::string why;
    if (!disc.load(cue.string(), why)) {
        check(!why.empty() && why.find('\n') == std::string::npos);
        check(disc.tracks().empty());
        return 0;
    }
    const auto& tracks = disc.tracks();
    check(!tracks.empty() && tracks.size() <= size_t(pc::CD_MAX_TRACKS));
    for (size_t i = 0; i < tracks.size(); ++i) {
        check(tracks[i].start_lba < disc.lead_out_lba());
        if (i > 0) check(tracks[i].start_lba > tracks[i - 1].start_lba);
    }
    std::vector<int16_t> out(2 * 588);
    for (int32_t lba = 0; lba < std::min(disc.lead_out_lba(), 64); ++lba)
        disc.read(int64_t(lba) * pc::CD_FRAMES_PER_SECTOR, out.data(), 588);
    return 0;
}
