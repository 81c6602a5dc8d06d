// bindall: packs the files matching wildcard masks into one master file.
//
//   bindall <MasterFileName> <filemask1> [<filemask2> ...]
//
// The master's name is used exactly as given. Each mask is searched with
// every attribute allowed; each file found is read where the search found it
// (a mask's folder part is kept) and stored by its bare name. Folders,
// volume labels and empty files are skipped silently; a file that matched
// but cannot be read, or comes after the 1023rd, gets a "Skipping" line.
// The master being written is never packed into itself, even when a mask
// matches it, and its temporary is never listed by a search at all (the run-
// time layer writes it under a hidden name and removes it when the run is
// stopped by an error or a signal, leaving any old master as it was).
// `bindall --help` (or -h) shows the title and usage with exit code 0.
// Exit codes: 0 written (or help asked for), 1 usage shown, 2 nothing to pack, 3 I/O error.
#include <cstdio>
#include <string>

#include "X_FileIO.h"
#include "platform/dos/runtime.h"

namespace {

constexpr int EXIT_WRITTEN = 0;
constexpr int EXIT_USAGE = 1;
constexpr int EXIT_NOTHING = 2;
constexpr int EXIT_IO_ERROR = 3;
constexpr int MIN_ARGS = 3;  // program, master, one mask
constexpr size_t NAME_FIELD = 12;

void say(const std::string& line) {
    std::fputs(line.c_str(), stdout);
    std::fputs("\n", stdout);
}

constexpr const char* TITLE = "bindall    Make a MasterFile\n\n";
constexpr const char* USAGE =
    "bindall <MasterFileName> <filemask1> [<filemast2> ...]\n"
    "\n"
    "With this program, you can \"move\" many files to a big one,\n"
    "but your program (if they use X_FileIO) read all data !,\n"
    "as if still exists the many, little files.\n";

std::string right_aligned(const std::string& s, size_t width) {
    return s.size() >= width ? s : std::string(width - s.size(), ' ') + s;
}

// The folder part of a mask as typed ("SUB\\", "C:", "" for none).
std::string folder_part(const std::string& mask) {
    const size_t cut = mask.find_last_of("\\/:");
    return cut == std::string::npos ? std::string() : mask.substr(0, cut + 1);
}

// Adds every file the mask finds, except the master itself.
void add_matches(const std::string& mask, const std::string& master) {
    const std::string folder = folder_part(mask);
    pc::DosSearch search;
    pc::DosFindEntry entry;
    for (pc::DosError e = pc::dos_find_first(mask, pc::ATTR_ANY, search, entry);
         e == pc::DosError::ok; e = pc::dos_find_next(search, entry)) {
        if ((entry.attr & (pc::ATTR_DIRECTORY | pc::ATTR_VOLUME)) || entry.size == 0) continue;
        const std::string path = folder + entry.name;
        if (pc::dos_same_file(path, master)) continue;
        const std::string field = right_aligned(entry.name, NAME_FIELD);
        if (AddMasterFile(path, entry.name))
            say("Adding " + field + " .");
        else if (MasterCount() >= MasterMaxEntries)
            say("Skipping " + field + " : a master file holds at most 1023 files.");
        else
            say("Skipping " + field + " : it cannot be read.");
    }
}

int bindall(int argc, char** argv) {
    std::fputs(TITLE, stdout);
    if (argc < MIN_ARGS) {
        std::fputs(USAGE, stdout);
        return EXIT_USAGE;
    }
    const std::string master = argv[1];
    InitMaster();
    for (int i = 2; i < argc; ++i) add_matches(argv[i], master);
    if (MasterCount() < 1) {
        DoneMaster();
        say("None files found ! - Nothing to do.");
        say("");
        return EXIT_NOTHING;
    }
    WriteMasterFile(master);
    DoneMaster();
    say("Ok.");
    return EXIT_WRITTEN;
}

}  // namespace

int main(int argc, char** argv) {
    // Asked for, the usage is an answer, not a mistake: exit code 0.
    if (pc::answer_help(argc, argv, std::string(TITLE) + USAGE)) return EXIT_WRITTEN;
    pc::set_params(argc, argv);  // names the program in the error line
    try {
        return bindall(argc, argv);
    } catch (const pc::IoError& e) {
        std::fflush(stdout);
        std::fprintf(stderr, "%s\n", pc::run_error_line(e).c_str());
        return EXIT_IO_ERROR;
    }
}
