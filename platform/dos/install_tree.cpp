// Invariants: the data folder is looked for once per process (until a test
// sets it); nothing here writes outside $XDG_DATA_HOME/planor and its
// parents, and only folders are made there.
#include "platform/dos/install_tree.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>

#include "platform/dos/name_encoding.h"
#include "platform/dos/run_error.h"
#include "platform/host/settings.h"

namespace pc {

namespace {

namespace fs = std::filesystem;

// Below the prefix; the install rules (cmake/programs.cmake) put the data there.
constexpr const char* DATA_SUBDIR = "share/planor";
// Below $XDG_DATA_HOME, and that below $HOME when it is not set.
constexpr const char* USER_SUBDIR = "planor";
constexpr const char* DEFAULT_XDG_DATA_BELOW_HOME = ".local/share";
constexpr mode_t PRIVATE_FOLDER_MODE = 0700;

std::optional<std::string>& cached_data_folder() {
    static std::optional<std::string> folder;
    return folder;
}

std::string find_data_folder() {
    const std::string exe = executable_path();
    if (exe.empty()) return {};
    const fs::path folder = fs::path(install_prefix()) / DATA_SUBDIR / fs::path(exe).filename();
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return {};
    std::string dos;
    if (!host_name_to_dos(folder.string(), dos)) {
        host_say("the data folder " + folder.string() + " has a name DOS cannot hold; it is not used");
        return {};
    }
    return dos;
}

// $XDG_DATA_HOME, else $HOME/.local/share; empty when neither can be had.
std::string xdg_data_home() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg) {
        if (xdg[0] == '/') return xdg;
        static bool told = false;
        if (!told) host_say("XDG_DATA_HOME=" + std::string(xdg) + " is not an absolute path: ignored");
        told = true;
    }
    const char* home = std::getenv("HOME");
    if (!home || home[0] != '/') return {};
    return (fs::path(home) / DEFAULT_XDG_DATA_BELOW_HOME).string();
}

// Makes folder and its missing parents; errno's text on failure, else empty.
std::string make_folders(const fs::path& folder) {
    fs::path made;
    for (const fs::path& part : folder) {
        made /= part;
        if (::mkdir(made.c_str(), PRIVATE_FOLDER_MODE) == 0 || errno == EEXIST) continue;
        return std::strerror(errno);
    }
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return "not a folder";
    return {};
}

}  // namespace

std::string executable_path() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.string();
}

std::string install_prefix() {
    const std::string exe = executable_path();
    if (exe.empty()) return {};
    return fs::path(exe).parent_path().parent_path().string();
}

std::string data_folder() {
    auto& folder = cached_data_folder();
    if (!folder) folder = find_data_folder();
    return *folder;
}

void set_data_folder(const std::string& dos_folder) { cached_data_folder() = dos_folder; }

std::string user_file(const std::string& name) {
    if (data_folder().empty() && ::access(".", W_OK) == 0) return name;
    const std::string base = xdg_data_home();
    if (base.empty())
        throw IoError(name, "no folder for it: neither XDG_DATA_HOME nor HOME is set to an absolute path");
    const fs::path folder = fs::path(base) / USER_SUBDIR;
    if (const std::string why = make_folders(folder); !why.empty())
        throw IoError(name, "cannot make the folder " + folder.string() + ": " + why);
    std::string dos;
    if (!host_name_to_dos((folder / name).string(), dos))
        throw IoError(name, "the folder " + folder.string() + " has a name DOS cannot hold");
    return dos;
}

}  // namespace pc
