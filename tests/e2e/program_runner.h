// Runs one of the built programs as a child process, headless, in a folder
// of its own, and collects what it wrote and how it ended.
#pragma once
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace e2e {

namespace fs = std::filesystem;

struct Outcome {
    int exit_code = -1;
    std::string out, err;
};

inline std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

inline std::string quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// A scratch folder that is removed again with the object.
class ScratchDir {
public:
    ScratchDir() {
        char tmpl[] = "/tmp/planor_e2e_XXXXXX";
        if (mkdtemp(tmpl)) path_ = tmpl;
    }
    ~ScratchDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// Runs the executable in dir with the arguments, the host settings in env
// ("NAME=value") and stdin from the given text. file_limit_bytes, when not
// 0, is a full disk: no file the program writes grows beyond it (a write
// past it fails, it does not end the program).
inline Outcome run_executable(const fs::path& executable, const fs::path& dir,
                              const std::vector<std::string>& args = {},
                              const std::vector<std::string>& env = {},
                              const std::string& input = "", long file_limit_bytes = 0) {
    const fs::path in = dir / ".stdin", out = dir / ".stdout", err = dir / ".stderr";
    std::ofstream(in, std::ios::binary) << input;
    std::string cmd = "cd " + quote(dir.string()) + " && ";
    // ulimit counts blocks of 512 bytes.
    if (file_limit_bytes > 0) cmd += "trap '' XFSZ && ulimit -f " + std::to_string(file_limit_bytes / 512) + " && ";
    cmd += "env PLANOR_HOST=headless";
    for (const auto& e : env) cmd += " " + quote(e);
    cmd += " " + quote(executable.string());
    for (const auto& a : args) cmd += " " + quote(a);
    cmd += " <" + quote(in.string()) + " >" + quote(out.string()) + " 2>" + quote(err.string());
    const int status = std::system(cmd.c_str());
    Outcome r;
    r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = read_file(out);
    r.err = read_file(err);
    return r;
}

// Runs bin/PROGRAM in dir, as run_executable().
inline Outcome run(const std::string& program, const fs::path& dir,
                   const std::vector<std::string>& args = {},
                   const std::vector<std::string>& env = {}, const std::string& input = "") {
    return run_executable(fs::path(PLANOR_BIN_DIR) / program, dir, args, env, input);
}

inline std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> v;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        v.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return v;
}

}  // namespace e2e
