// A scratch folder for a test that works in the current folder: made under
// /tmp and entered when the object is made; when it goes, the folder the
// test was in is current again and the scratch folder is removed.
#pragma once
#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>

class ScratchFolder {
public:
    // tag names the folder: /tmp/planor_TAG_XXXXXX.
    explicit ScratchFolder(const std::string& tag) : before_(std::filesystem::current_path()) {
        std::string name = "/tmp/planor_" + tag + "_XXXXXX";
        if (!mkdtemp(name.data())) throw std::runtime_error("cannot make a scratch folder " + name);
        path_ = name;
        std::filesystem::current_path(path_);
    }
    ~ScratchFolder() {
        std::error_code ec;
        std::filesystem::current_path(before_, ec);
        std::filesystem::remove_all(path_, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path before_, path_;
};
