// Fuzzes DOS name resolution, the CP437 conversion, wildcards and the
// directory search over a small fixed folder tree. The input is split at its
// first NUL into a name (resolved under the tree) and a mask. Nothing is
// written: only lookups. Properties beyond "no crash":
//  - a name that resolves with must_exist leads to an existing host path;
//    one that resolves without it leads into an existing folder;
//  - CP437 text survives the trip to the host form and back;
//  - wildcards ignore the case of letters, and whatever a mask matches is a
//    valid 8.3 name, which "*.*" matches too;
//  - every entry a wildcard search lists matches the mask's last component.
#include <sys/stat.h>

#include <fstream>

#include "fuzz_support.h"
#include "platform/dos/dos_names.h"

namespace {

// A tree with names in several cases, an extensionless file, a long name
// and a folder with a dot in its name.
void make_tree(const std::string& root) {
    for (const char* d : {"/Sub", "/Sub/deeper", "/ART.V2"}) mkdir((root + d).c_str(), 0755);
    for (const char* f : {"/PIC.SCR", "/pic.pbm", "/Readme", "/longer_name.text", "/Sub/x.DAT",
                          "/Sub/Y.dat", "/Sub/deeper/z.bin", "/ART.V2/A.GIF", "/\xc3\xa9t\xc3\xa9.txt"})
        std::ofstream(root + f) << f;
}

std::string upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return s;
}

std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

bool exists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

std::string folder_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

std::string last_component(const std::string& mask) {
    const size_t sep = mask.find_last_of("\\/:");
    return sep == std::string::npos ? mask : mask.substr(sep + 1);
}

void check_wildcards(const std::string& mask, const std::string& name) {
    const bool m = pc::dos_wildcard_match(mask, name);
    fuzz::check(m == pc::dos_wildcard_match(upper(mask), lower(name)));
    fuzz::check(m == pc::dos_wildcard_match(lower(mask), upper(name)));
    if (m) fuzz::check(pc::dos_wildcard_match("*.*", name));
}

void check_search(const std::string& root, const std::string& mask) {
    const std::string leaf = last_component(mask);
    if (leaf.find_first_of("*?") == std::string::npos) return;  // may name a folder
    pc::DosSearch s;
    pc::DosFindEntry e;
    for (pc::DosError r = pc::dos_find_first("C:" + root + "\\" + mask, pc::ATTR_ANY, s, e);
         r == pc::DosError::ok; r = pc::dos_find_next(s, e))
        fuzz::check(e.name == "." || e.name == ".." || pc::dos_wildcard_match(leaf, e.name));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string root = [] {
        const std::string r = fuzz::scratch_file("tree");
        mkdir(r.c_str(), 0755);
        make_tree(r);
        return r;
    }();
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t nul = input.find('\0');
    const std::string name = input.substr(0, nul);
    const std::string mask = nul == std::string::npos ? name : input.substr(nul + 1);

    std::string host;
    if (pc::dos_host_path("C:" + root + "\\" + name, true, host) == pc::DosError::ok)
        fuzz::check(exists(host));
    if (pc::dos_host_path("C:" + root + "\\" + name, false, host) == pc::DosError::ok)
        fuzz::check(exists(folder_of(host)));

    std::string back;
    fuzz::check(pc::host_name_to_dos(pc::dos_name_to_host(name), back) && back == name);

    check_wildcards(mask, name);
    check_search(root, mask);
    return 0;
}
