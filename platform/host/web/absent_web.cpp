// What the web build leaves out: the CD-ROM drive's disc images (their
// readers are not built for the browser), PNG screenshots and GIF
// recordings. Each says so plainly where it is asked for.
#include <algorithm>

#include "platform/devices/cd_image.h"
#include "platform/host/gif_recorder.h"
#include "platform/host/png_writer.h"
#include "platform/host/settings.h"

namespace pc {

struct CdImage::Extent {};
struct CdImage::AudioFile {};

CdImage::CdImage() = default;
CdImage::~CdImage() = default;

bool CdImage::load(const std::string&, std::string& error) {
    error = "there is no CD drive in the web build";
    return false;
}

void CdImage::read(int64_t, int16_t* out, size_t n) { std::fill(out, out + 2 * n, int16_t{0}); }

bool write_png(const std::string& path, const Frame&) {
    host_say("no PNG screenshots in the web build: " + path + " is not written");
    return false;
}

int gif_every_setting() { return 1; }

GifRecorder::~GifRecorder() = default;

bool GifRecorder::start(const std::string&, const Frame&, int64_t, int, std::string& error) {
    error = "no GIF recordings in the web build";
    return false;
}

void GifRecorder::add(const Frame&, int64_t) {}

bool GifRecorder::stop(int64_t, std::string& error) {
    error = "no GIF recordings in the web build";
    return false;
}

void GifRecorder::stop_and_say(int64_t, const std::string&) {}

}  // namespace pc
