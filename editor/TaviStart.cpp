// TaviStart: the command line (see TaviStart.h).
#include "TaviStart.h"

#include <charconv>

namespace {

bool Contains(const std::string& s, const char* part) { return s.find(part) != std::string::npos; }

// The parameter as a decimal number, or BAD_MODE_NUMBER.
int ModeNumber(const std::string& s) {
    int v = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    // The whole text must be digits after an optional minus: "12x", an empty text or a number too
    // large for int gives 99, while "-3" comes back as -3 for the caller to refuse.
    return r.ec == std::errc{} && r.ptr == s.data() + s.size() && !s.empty() ? v : BAD_MODE_NUMBER;
}

}  // namespace

TaviCommand ParseTaviCommand(const std::vector<std::string>& params) {
    TaviCommand c;
    if (params.empty()) return c;
    const std::string& p1 = params[0];
    if (Contains(p1, "/h") || Contains(p1, "?")) {
        c.usage = true;
        return c;
    }
    // A first parameter with a slash anywhere is never taken as the name, so "/m" alone leaves
    // mode 0 and an empty name.
    if (!Contains(p1, "/")) c.name = p1;
    if (Contains(p1, "/m") && params.size() >= 2) {
        // Needs the second parameter; the name in the third stays optional.
        c.mode = ModeNumber(params[1]);
        if (params.size() >= 3) c.name = params[2];
    }
    return c;
}

std::vector<std::string> UsageLines() {
    return {"",
            "usage : tavi [/?]   or  tavi [/m xx] [filename]",
            "",
            "/? : This Help-Screen",
            "/m : xx stands for the Videomode (0-11)",
            "Filename , Load PlanarBitmap (\"pic.pbm\")"};
}
