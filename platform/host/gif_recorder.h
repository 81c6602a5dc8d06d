// GIF capture: the frames a host shows, recorded into an animated GIF at the
// mode's own size, one image per retrace that changed the picture (or per
// Nth retrace, PLANOR_GIF_EVERY=N), each with the time it stood as its delay.
//
// The machine's thread only compares each frame with the picture recorded
// last and copies the rectangle that changed; a worker thread encodes it
// (LZW is the costly part), so a recording does not hold up the retrace.
// Nothing is dropped: when the worker falls MAX_QUEUED_IMAGES behind, the
// machine waits for it. The file is written under PATH.part and renamed to
// PATH when the recording ends whole; a failed one leaves no file behind.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/host/host.h"

namespace pc {

// Longest stretch of frames PLANOR_GIF_EVERY may ask to pass over.
constexpr int MAX_GIF_EVERY = 100;
constexpr size_t MAX_QUEUED_IMAGES = 32;

// PLANOR_GIF_EVERY: a recording samples every Nth retrace (1 to
// MAX_GIF_EVERY); unset, each retrace that changed the picture.
int gif_every_setting();

class GifRecorder {
public:
    GifRecorder() = default;
    ~GifRecorder();  // ends a running recording (the file is completed)
    GifRecorder(const GifRecorder&) = delete;
    GifRecorder& operator=(const GifRecorder&) = delete;

    // Starts recording into path with `shown` as the picture at now_ns;
    // every_n 1 records each changed retrace. False with the reason in error.
    bool start(const std::string& path, const Frame& shown, int64_t now_ns, int every_n, std::string& error);
    // The host shows f from now_ns on. A frame of another size ends the
    // recording (with a line saying so).
    void add(const Frame& f, int64_t now_ns);
    // Ends the recording at now_ns and renames the file into place; false
    // with the reason in error (the temporary file is removed then).
    bool stop(int64_t now_ns, std::string& error);
    // Ends it and tells the outcome in one line (a host's key, the end of a
    // run), with why it ended when that was not asked for.
    void stop_and_say(int64_t now_ns, const std::string& why = {});

    bool recording() const { return open_; }
    const std::string& path() const { return path_; }
    // Images recorded so far (or by the last recording).
    int images() const { return images_; }

private:
    struct Palette {
        uint8_t rgb[256 * 3] = {};
        bool operator==(const Palette&) const = default;
    };
    // One image of the file: the rectangle that changed, its palette
    // indexes, and when it appeared. `end` marks the end of the recording.
    struct Image {
        int x = 0, y = 0, w = 0, h = 0;
        std::vector<uint8_t> index;
        bool local = false;  // comes with a colour table of its own
        Palette palette;
        int64_t at_ns = 0;
        bool end = false;
    };
    struct Held {  // a frame shown between two sample retraces
        bool valid = false;
        int64_t retrace = 0;
        std::vector<uint8_t> index, rgb;
    };

    int64_t retrace_of(int64_t ns) const;
    int64_t time_of(int64_t retrace) const;
    int64_t sample_after(int64_t retrace) const;  // the first sampled retrace after this one
    void record(const uint8_t* index, const uint8_t* rgb, int64_t at_ns);
    void hold(const Frame& f, int64_t retrace);
    void flush_held(int64_t before_retrace);
    void queue(Image&& image);
    void encode_loop();
    void fail(const std::string& why);

    bool open_ = false;
    std::string path_, temp_;
    int width_ = 0, height_ = 0;
    int every_n_ = 1;
    int64_t start_ns_ = 0;
    int64_t last_ns_ = 0;  // of the last frame shown (the end, when nobody says when)
    double retrace_ns_ = 0;
    int images_ = 0;
    std::vector<uint8_t> recorded_;  // RGB of the picture recorded last
    Palette palette_;                // its colours by index (the ones seen so far)
    Palette global_;                 // the file's global colour table
    Held held_;

    // Shared with the worker, under mutex_.
    void* gif_ = nullptr;  // the encoder's file (GifFileType)
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Image> queue_;
    bool closing_ = false;
    std::string error_;
    std::thread worker_;
};

}  // namespace pc
