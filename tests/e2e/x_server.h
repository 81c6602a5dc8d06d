// A private X server (Xvfb) for tests of the window host, and programs
// started beside a test that can be waited for with a time limit. A test
// skips when Xvfb is not installed (scripts/test-packages.txt lists it).
#pragma once
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <thread>

namespace e2e {

// Output of a shell command, "" if it cannot run.
inline std::string command_output(const std::string& cmd) {
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        pclose(p);
    }
    return out;
}

// A shell command running beside the test.
class Child {
public:
    explicit Child(const std::string& cmd) {
        pid_ = fork();
        if (pid_ == 0) {
            setpgid(0, 0);
            execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~Child() { kill_now(); }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // Its exit code once it ended within the limit; nothing if it did not
    // (it is still running) or was killed by a signal (-signal then).
    std::optional<int> wait_exit(std::chrono::milliseconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (pid_ > 0) {
            int status = 0;
            const pid_t r = waitpid(pid_, &status, WNOHANG);
            if (r == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
            }
            if (std::chrono::steady_clock::now() >= end) return std::nullopt;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return std::nullopt;
    }
    void kill_now() {
        if (pid_ <= 0) return;
        ::kill(-pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    bool running() const { return pid_ > 0; }

private:
    pid_t pid_ = -1;
};

// Limits generous enough for a machine busy with parallel builds and tests.
constexpr std::chrono::seconds SERVER_START_LIMIT{30};

class XServer {
public:
    // Starts Xvfb with one screen of w x h; ok() tells whether it came up.
    XServer(int w, int h) {
        installed_ = !command_output("command -v Xvfb").empty() && !command_output("command -v xwininfo").empty();
        if (!installed_) return;
        // The server picks a free display number itself and writes it to
        // descriptor 3 once it accepts clients: parallel tests cannot race
        // for a number.
        char name[] = "/tmp/planor_xvfb_XXXXXX";
        const int fd = mkstemp(name);
        if (fd < 0) return;
        close(fd);
        const std::string number_file = name;
        const std::string screen = std::to_string(w) + "x" + std::to_string(h) + "x24";
        server_.emplace("exec Xvfb -displayfd 3 -screen 0 " + screen + " -nolisten tcp 3>" + number_file +
                        " >/dev/null 2>&1");
        const auto end = std::chrono::steady_clock::now() + SERVER_START_LIMIT;
        while (!up_ && std::chrono::steady_clock::now() < end) {
            const std::string text = command_output("cat " + number_file);
            if (!text.empty() && text.back() == '\n') {
                number_ = std::stoi(text);
                up_ = !command_output("DISPLAY=" + display() + " xwininfo -root 2>/dev/null").empty();
            }
            if (!up_) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        std::filesystem::remove(number_file);
    }
    ~XServer() {
        if (!server_) return;
        // A server that was killed leaves its lock and socket behind.
        server_->kill_now();
        if (number_ < 0) return;  // it never said its number
        std::error_code ec;
        std::filesystem::remove(lock_file(), ec);
        std::filesystem::remove(socket_file(), ec);
    }
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    bool installed() const { return installed_; }
    bool ok() const { return up_; }
    std::string display() const { return ":" + std::to_string(number_); }
    // Ends the server at once, as a crash or a logout would.
    void kill_now() {
        if (server_) server_->kill_now();
    }

    // The size of the top-level window titled `title`, if there is one.
    std::optional<std::pair<int, int>> window_size(const std::string& title) const {
        const std::string tree = command_output("DISPLAY=" + display() + " xwininfo -root -tree 2>/dev/null");
        const std::regex line("\"" + title + "\": \\([^)]*\\)\\s+([0-9]+)x([0-9]+)\\+");
        std::smatch m;
        if (!std::regex_search(tree, m, line)) return std::nullopt;
        return std::pair{std::stoi(m[1]), std::stoi(m[2])};
    }

    // Waits until the window has size w x h; its last size seen otherwise.
    std::optional<std::pair<int, int>> wait_window(const std::string& title, int w, int h,
                                                   std::chrono::milliseconds limit) const {
        const auto end = std::chrono::steady_clock::now() + limit;
        std::optional<std::pair<int, int>> seen;
        while (std::chrono::steady_clock::now() < end) {
            seen = window_size(title);
            if (seen && seen->first == w && seen->second == h) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return seen;
    }

    // Waits until no window titled `title` is left (a killed client's
    // windows go a moment after it); false if one still is.
    bool wait_gone(const std::string& title, std::chrono::milliseconds limit) const {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (window_size(title)) {
            if (std::chrono::steady_clock::now() >= end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }

private:
    std::string lock_file() const { return "/tmp/.X" + std::to_string(number_) + "-lock"; }
    std::string socket_file() const { return "/tmp/.X11-unix/X" + std::to_string(number_); }

    int number_ = -1;
    bool installed_ = false;
    bool up_ = false;
    std::optional<Child> server_;
};

}  // namespace e2e
