// GIF capture through giflib. Invariants: gif_ is written by the machine's
// thread only before the worker starts (the file's header) and after it has
// ended (the trailer); in between only the worker writes it. The queue and
// error_ are shared under mutex_. recorded_ is what the file shows after
// the last image queued.
#include "platform/host/gif_recorder.h"

#include <fcntl.h>
#include <gif_lib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/host/settings.h"

namespace pc {

namespace {
constexpr int RGB_BYTES = 3;
constexpr int COLOURS = 256;
constexpr int COLOUR_BITS = 8;
constexpr int64_t NS_PER_CS = 10'000'000;  // GIF delays are in hundredths of a second
constexpr int MAX_DELAY_CS = 0xFFFF;
constexpr double FALLBACK_RETRACE_NS = 1e9 / 70;
constexpr const char* TEMP_SUFFIX = ".part";
// The application extension that makes viewers play the animation in a loop.
constexpr const char LOOP_APP[] = "NETSCAPE2.0";
constexpr uint8_t LOOP_FOREVER[] = {1, 0, 0};  // sub-block 1, loop count 0

GifFileType* gif_of(void* p) { return static_cast<GifFileType*>(p); }

bool frame_is_whole(const Frame& f) {
    const size_t pixels = size_t(f.width) * size_t(f.height);
    return f.width > 0 && f.height > 0 && f.index.size() >= pixels && f.rgb.size() >= pixels * RGB_BYTES;
}

std::string gif_error(int code) {
    const char* s = GifErrorString(code);
    return s ? s : "GIF error " + std::to_string(code);
}

// The colour table giflib wants for a palette; null when out of memory.
ColorMapObject* colour_map(const uint8_t* rgb) {
    GifColorType colours[COLOURS];
    for (int i = 0; i < COLOURS; ++i) colours[i] = {rgb[i * 3], rgb[i * 3 + 1], rgb[i * 3 + 2]};
    return GifMakeMapObject(COLOURS, colours);
}
}  // namespace

int gif_every_setting() { return int(int_setting("PLANOR_GIF_EVERY", 1, MAX_GIF_EVERY).value_or(1)); }

GifRecorder::~GifRecorder() {
    if (open_) stop_and_say(last_ns_);
}

// Retraces are counted from the start: the first one after it is 1.
int64_t GifRecorder::retrace_of(int64_t ns) const { return int64_t(std::ceil(double(ns - start_ns_) / retrace_ns_)); }
int64_t GifRecorder::time_of(int64_t retrace) const { return start_ns_ + std::llround(double(retrace) * retrace_ns_); }
int64_t GifRecorder::sample_after(int64_t retrace) const { return (retrace / every_n_ + 1) * every_n_; }

bool GifRecorder::start(const std::string& path, const Frame& shown, int64_t now_ns, int every_n,
                        std::string& error) {
    if (open_) return error = "a recording is running already", false;
    if (!frame_is_whole(shown)) return error = "nothing is shown yet", false;
    path_ = path;
    temp_ = path + TEMP_SUFFIX;
    width_ = shown.width;
    height_ = shown.height;
    every_n_ = std::clamp(every_n, 1, MAX_GIF_EVERY);
    start_ns_ = last_ns_ = now_ns;
    retrace_ns_ = shown.refresh_hz > 0 ? 1e9 / shown.refresh_hz : FALLBACK_RETRACE_NS;
    images_ = 0;
    recorded_.clear();
    held_.valid = false;
    error_.clear();
    queue_.clear();
    palette_ = {};
    const size_t pixels = size_t(width_) * size_t(height_);
    for (size_t i = 0; i < pixels; ++i) std::memcpy(&palette_.rgb[shown.index[i] * 3], &shown.rgb[i * 3], RGB_BYTES);
    global_ = palette_;

    // Made as any file the user writes is (the umask decides who may read it).
    const int fd = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return error = std::strerror(errno), false;
    int code = 0;
    GifFileType* gif = EGifOpenFileHandle(fd, &code);
    if (!gif) {
        ::close(fd);
        std::remove(temp_.c_str());
        return error = gif_error(code), false;
    }
    EGifSetGifVersion(gif, true);
    ColorMapObject* map = colour_map(global_.rgb);
    const bool ok = map && EGifPutScreenDesc(gif, width_, height_, COLOUR_BITS, 0, map) == GIF_OK &&
                    EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
                    EGifPutExtensionBlock(gif, int(std::strlen(LOOP_APP)), LOOP_APP) == GIF_OK &&
                    EGifPutExtensionBlock(gif, int(sizeof LOOP_FOREVER), LOOP_FOREVER) == GIF_OK &&
                    EGifPutExtensionTrailer(gif) == GIF_OK;
    GifFreeMapObject(map);
    if (!ok) {
        error = gif_error(gif->Error);
        EGifCloseFile(gif, &code);
        std::remove(temp_.c_str());
        return false;
    }
    gif_ = gif;
    open_ = true;
    closing_ = false;
    worker_ = std::thread([this] { encode_loop(); });
    record(shown.index.data(), shown.rgb.data(), now_ns);
    return true;
}

void GifRecorder::add(const Frame& f, int64_t now_ns) {
    if (!open_ || !frame_is_whole(f)) return;
    if (f.width != width_ || f.height != height_) {
        stop_and_say(now_ns, "the picture changed to " + std::to_string(f.width) + " x " + std::to_string(f.height));
        return;
    }
    last_ns_ = now_ns;
    const int64_t r = retrace_of(now_ns);
    flush_held(r);
    if (r % every_n_ == 0) record(f.index.data(), f.rgb.data(), now_ns);
    else hold(f, r);
}

// A frame shown at a retrace that is not sampled: it is recorded at the next
// sampled retrace unless another frame comes first.
void GifRecorder::hold(const Frame& f, int64_t retrace) {
    const size_t pixels = size_t(width_) * size_t(height_);
    held_.index.assign(f.index.begin(), f.index.begin() + std::ptrdiff_t(pixels));
    held_.rgb.assign(f.rgb.begin(), f.rgb.begin() + std::ptrdiff_t(pixels * RGB_BYTES));
    held_.retrace = retrace;
    held_.valid = true;
}

void GifRecorder::flush_held(int64_t before_retrace) {
    if (!held_.valid) return;
    held_.valid = false;
    const int64_t sample = sample_after(held_.retrace);
    if (sample < before_retrace) record(held_.index.data(), held_.rgb.data(), time_of(sample));
}

// Queues the part of the picture that differs from the one recorded last.
void GifRecorder::record(const uint8_t* index, const uint8_t* rgb, int64_t at_ns) {
    const size_t pitch = size_t(width_) * RGB_BYTES;
    int top = 0, bottom = height_ - 1, left = 0, right = width_ - 1;
    if (recorded_.empty()) {
        recorded_.assign(rgb, rgb + pitch * size_t(height_));
    } else {
        const uint8_t* was = recorded_.data();
        while (top <= bottom && std::memcmp(rgb + top * pitch, was + top * pitch, pitch) == 0) ++top;
        if (top > bottom) return;  // nothing changed: the image before stands longer
        while (std::memcmp(rgb + bottom * pitch, was + bottom * pitch, pitch) == 0) --bottom;
        left = width_;
        right = -1;
        for (int y = top; y <= bottom; ++y) {
            const uint8_t* a = rgb + y * pitch;
            const uint8_t* b = was + y * pitch;
            for (int x = 0; x < left; ++x)
                if (std::memcmp(a + x * RGB_BYTES, b + x * RGB_BYTES, RGB_BYTES) != 0) {
                    left = x;
                    break;
                }
            for (int x = width_ - 1; x > right; --x)
                if (std::memcmp(a + x * RGB_BYTES, b + x * RGB_BYTES, RGB_BYTES) != 0) {
                    right = x;
                    break;
                }
        }
        std::memcpy(&recorded_[top * pitch], rgb + top * pitch, pitch * size_t(bottom - top + 1));
    }
    Image img;
    img.x = left;
    img.y = top;
    img.w = right - left + 1;
    img.h = bottom - top + 1;
    img.at_ns = at_ns;
    img.index.resize(size_t(img.w) * size_t(img.h));
    // The colour of each index the image uses, from its first pixel (every
    // pixel of an index has the same colour in one frame).
    bool seen[COLOURS] = {};
    for (int y = 0; y < img.h; ++y) {
        const size_t from = size_t(top + y) * size_t(width_) + size_t(left);
        std::memcpy(&img.index[size_t(y) * img.w], index + from, size_t(img.w));
        for (int x = 0; x < img.w; ++x) {
            const uint8_t i = index[from + x];
            if (seen[i]) continue;
            seen[i] = true;
            std::memcpy(&palette_.rgb[i * 3], rgb + (from + x) * RGB_BYTES, RGB_BYTES);
        }
    }
    img.local = !(palette_ == global_);
    if (img.local) img.palette = palette_;
    ++images_;
    queue(std::move(img));
}

void GifRecorder::queue(Image&& image) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return queue_.size() < MAX_QUEUED_IMAGES || !error_.empty(); });
    queue_.push_back(std::move(image));
    changed_.notify_all();
}

void GifRecorder::fail(const std::string& why) {
    std::lock_guard lock(mutex_);
    if (error_.empty()) error_ = why;
    changed_.notify_all();
}

// The worker: each image is written once the next one (or the end) says
// how long it stood.
void GifRecorder::encode_loop() {
    GifFileType* gif = gif_of(gif_);
    Image pending;
    bool have_pending = false;
    const auto cs = [this](int64_t ns) { return (ns - start_ns_ + NS_PER_CS / 2) / NS_PER_CS; };
    for (;;) {
        Image next;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return !queue_.empty(); });
            next = std::move(queue_.front());
            queue_.pop_front();
            changed_.notify_all();
            if (!error_.empty()) {
                if (next.end) return;
                continue;
            }
        }
        if (have_pending) {
            GraphicsControlBlock gcb{};
            gcb.DisposalMode = DISPOSE_DO_NOT;
            gcb.TransparentColor = NO_TRANSPARENT_COLOR;
            gcb.DelayTime = int(std::clamp<int64_t>(cs(next.at_ns) - cs(pending.at_ns), 0, MAX_DELAY_CS));
            GifByteType ext[4];
            const size_t len = EGifGCBToExtension(&gcb, ext);
            ColorMapObject* map = pending.local ? colour_map(pending.palette.rgb) : nullptr;
            bool ok = (!pending.local || map) && EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(len), ext) == GIF_OK &&
                      EGifPutImageDesc(gif, pending.x, pending.y, pending.w, pending.h, false, map) == GIF_OK;
            for (int y = 0; ok && y < pending.h; ++y)
                ok = EGifPutLine(gif, &pending.index[size_t(y) * pending.w], pending.w) == GIF_OK;
            if (map) GifFreeMapObject(map);
            if (!ok) fail(gif_error(gif->Error));
        }
        if (next.end) return;
        pending = std::move(next);
        have_pending = true;
    }
}

bool GifRecorder::stop(int64_t now_ns, std::string& error) {
    if (!open_) return true;
    if (held_.valid) {  // the last picture shown belongs in the file even before its sampled retrace
        held_.valid = false;
        record(held_.index.data(), held_.rgb.data(), std::min(time_of(sample_after(held_.retrace)), now_ns));
    }
    Image end;
    end.end = true;
    end.at_ns = now_ns;
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(end));  // past the limit: the end always fits
        changed_.notify_all();
    }
    worker_.join();
    open_ = false;
    int code = 0;
    std::string why = error_;
    if (EGifCloseFile(gif_of(gif_), &code) != GIF_OK && why.empty()) why = gif_error(code);
    gif_ = nullptr;
    if (why.empty() && std::rename(temp_.c_str(), path_.c_str()) != 0) why = std::strerror(errno);
    if (why.empty()) return true;
    std::remove(temp_.c_str());
    error = why;
    return false;
}

void GifRecorder::stop_and_say(int64_t now_ns, const std::string& why) {
    std::string error;
    if (stop(now_ns, error))
        host_say("recording " + path_ + " written, " + std::to_string(images_) + " frames" +
                 (why.empty() ? "" : ": " + why));
    else
        host_say("recording " + path_ + " could not be written: " + error);
}

}  // namespace pc
