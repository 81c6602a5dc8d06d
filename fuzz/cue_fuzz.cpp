// Fuzzes the CD-ROM drive's disc image: any bytes as a CUE sheet in a
// scratch folder that also holds two small BIN files the sheet may name.
// Properties beyond "no crash":
//  - a refused sheet gives a reason and leaves no tracks;
//  - a loaded one has tracks numbered without gaps, starts that strictly
//    increase and lie before the lead-out;
//  - reading frames anywhere, inside the disc or beyond it, stays inside the
//    buffer it is given.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "platform/devices/cd_image.h"

namespace {
constexpr size_t SECTOR_BYTES = size_t(pc::CD_FRAMES_PER_SECTOR) * 4;
constexpr size_t READ_FRAMES = 700;  // more than one sector

void make_bins() {
    for (const auto& [name, sectors] : {std::pair{"A.BIN", 10}, std::pair{"B.BIN", 3}}) {
        std::vector<uint8_t> bytes(SECTOR_BYTES * size_t(sectors));
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 7);
        fuzz::write_file(fuzz::scratch_file(name), bytes.data(), bytes.size());
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string sheet = [] {
        make_bins();
        return fuzz::scratch_file("FUZZ.CUE");
    }();
    fuzz::write_file(sheet, data, size);
    pc::CdImage image;
    std::string error;
    if (!image.load(sheet, error)) {
        fuzz::check(!error.empty() && image.tracks().empty());
        return 0;
    }
    const auto& tracks = image.tracks();
    for (size_t i = 0; i < tracks.size(); ++i) {
        fuzz::check(tracks[i].start_lba < image.lead_out_lba());
        if (i == 0) continue;
        fuzz::check(tracks[i].number == tracks[i - 1].number + 1);
        fuzz::check(tracks[i].start_lba > tracks[i - 1].start_lba);
    }
    std::vector<int16_t> out(2 * READ_FRAMES);
    const int64_t end = int64_t(image.lead_out_lba()) * pc::CD_FRAMES_PER_SECTOR;
    for (const int64_t pos : {int64_t(0), end / 2, end - 5, end + 1000})
        image.read(pos, out.data(), READ_FRAMES);
    return 0;
}
