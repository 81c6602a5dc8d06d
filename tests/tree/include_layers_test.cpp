// The tree's own #include "..." lines: inside the checked folders no module
// (a header and its source, one stem) reaches itself through other modules,
// and no program (editor/, game/, tools/, demos/) includes a platform/host/
// header: programs reach the machine through the units and the run-time
// layer only. The game's modules also keep to its floors: none includes a
// module of a floor above its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The folders whose modules must not include one another in a circle, and
// whose programs must not include the host.
const std::vector<std::string> CHECKED_FOLDERS = {
    "units", "editor", "game", "tools", "demos", "platform",
};
const std::set<std::string> PROGRAM_FOLDERS = {"editor", "game", "tools", "demos"};
const std::string HOST_FOLDER = "platform/host/";

// Source path relative to the tree's root ("editor/TaviShell.cpp") -> text.
using Sources = std::map<std::string, std::string>;

std::vector<std::string> QuotedIncludes(const std::string& text) {
    static const std::regex line(R"re(^\s*#\s*include\s*"([^"]+)")re");
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string s; std::getline(in, s);)
        if (std::smatch m; std::regex_search(s, m, line)) out.push_back(m[1]);
    return out;
}

// The source an include names, found as the compiler finds it: beside the
// including file, then from the root, then in units/; empty when it is none
// of the sources (a system or a generated header).
std::string Resolve(const Sources& sources, const std::string& from, const std::string& name) {
    for (const fs::path& base : {fs::path(from).parent_path(), fs::path(), fs::path("units")}) {
        const std::string p = (base / name).lexically_normal().generic_string();
        if (sources.count(p)) return p;
    }
    return {};
}

std::string StemOf(const std::string& path) { return fs::path(path).replace_extension().generic_string(); }

// The module of a file: its path without the extension, so that a header
// and its source are one module. A file without a partner (a header with no
// source, a source with no header) whose name extends a module's name by
// "_..." is part of that module, the way X_Bitmap_Internal.h and
// X_Bitmap_Files.cpp are parts of X_Bitmap.
std::string ModuleOf(const Sources& sources, const std::string& path) {
    const std::string stem = StemOf(path);
    const bool header = fs::path(path).extension() == ".h";
    if (sources.count(stem + (header ? ".cpp" : ".h"))) return stem;
    for (size_t cut = stem.rfind('_'); cut != std::string::npos && cut > 0; cut = stem.rfind('_', cut - 1)) {
        const std::string owner = stem.substr(0, cut);
        for (const char* ext : {".h", ".cpp"})
            if (sources.count(owner + ext)) return ModuleOf(sources, owner + ext);
    }
    return stem;
}

std::map<std::string, std::set<std::string>> ModuleGraph(const Sources& sources) {
    std::map<std::string, std::set<std::string>> graph;
    for (const auto& [path, text] : sources) {
        const std::string from = ModuleOf(sources, path);
        graph[from];
        for (const std::string& inc : QuotedIncludes(text))
            if (const std::string to = Resolve(sources, path, inc); !to.empty() && ModuleOf(sources, to) != from)
                graph[from].insert(ModuleOf(sources, to));
    }
    return graph;
}

// Every group of modules that reach one another, each written as one circle
// through all of them ("a -> b -> a").
std::vector<std::string> IncludeCircles(const Sources& sources) {
    const auto graph = ModuleGraph(sources);
    // Strongly connected components (Tarjan).
    std::map<std::string, int> index, low;
    std::vector<std::string> stack;
    std::set<std::string> on_stack;
    std::vector<std::vector<std::string>> groups;
    int next = 0;
    std::function<void(const std::string&)> visit = [&](const std::string& v) {
        index[v] = low[v] = next++;
        stack.push_back(v);
        on_stack.insert(v);
        for (const std::string& w : graph.at(v)) {
            if (!index.count(w)) {
                visit(w);
                low[v] = std::min(low[v], low[w]);
            } else if (on_stack.count(w)) {
                low[v] = std::min(low[v], index[w]);
            }
        }
        if (low[v] != index[v]) return;
        std::vector<std::string> group;
        std::string w;
        do {
            w = stack.back();
            stack.pop_back();
            on_stack.erase(w);
            group.push_back(w);
        } while (w != v);
        if (group.size() > 1) groups.push_back(group);
    };
    for (const auto& [v, to] : graph)
        if (!index.count(v)) visit(v);

    std::vector<std::string> circles;
    for (auto& group : groups) {
        std::sort(group.begin(), group.end());
        // The shortest way back from the group's first module to itself.
        const std::set<std::string> members(group.begin(), group.end());
        std::map<std::string, std::string> came_from;
        std::vector<std::string> frontier = {group.front()};
        std::string last;
        while (last.empty() && !frontier.empty()) {
            std::vector<std::string> further;
            for (const std::string& v : frontier)
                for (const std::string& w : graph.at(v)) {
                    if (!members.count(w) || came_from.count(w)) continue;
                    came_from[w] = v;
                    if (w == group.front()) last = v;
                    further.push_back(w);
                }
            frontier = further;
        }
        std::vector<std::string> way = {group.front()};
        for (std::string v = last; v != group.front(); v = came_from.at(v)) way.push_back(v);
        way.push_back(group.front());
        std::reverse(way.begin() + 1, way.end() - 1);
        std::string s;
        for (const std::string& m : way) s += (s.empty() ? "" : " -> ") + m;
        circles.push_back(s + " (" + std::to_string(group.size()) + " modules)");
    }
    return circles;
}

// "program file -> host header" for every include of a platform/host/
// header from a program folder.
std::vector<std::string> HostReaches(const Sources& sources) {
    std::vector<std::string> out;
    for (const auto& [path, text] : sources) {
        if (!PROGRAM_FOLDERS.count(path.substr(0, path.find('/')))) continue;
        for (const std::string& inc : QuotedIncludes(text)) {
            std::string to = Resolve(sources, path, inc);
            if (to.empty()) to = fs::path(inc).lexically_normal().generic_string();
            if (to.rfind(HOST_FOLDER, 0) == 0) out.push_back(path + " -> " + to);
        }
    }
    return out;
}

Sources ReadTree(const fs::path& root, const std::vector<std::string>& folders) {
    Sources sources;
    for (const std::string& folder : folders)
        for (const auto& e : fs::recursive_directory_iterator(root / folder)) {
            const std::string ext = e.path().extension().string();
            if (!e.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
            std::ifstream in(e.path(), std::ios::binary);
            std::ostringstream text;
            text << in.rdbuf();
            sources[fs::relative(e.path(), root).generic_string()] = text.str();
        }
    return sources;
}

std::string Lines(const std::vector<std::string>& v) {
    std::string s;
    for (const std::string& l : v) s += "  " + l + "\n";
    return s;
}

// The floors of a program, top to bottom: a module may include modules of
// its own floor and below, never above.
using Floors = std::vector<std::vector<std::string>>;

// "module -> module" for every include that goes up a floor, and "module
// (on no floor)" for every module of `folder` the floors leave out.
std::vector<std::string> FloorBreaches(const Sources& sources, const std::string& folder,
                                       const Floors& floors) {
    std::map<std::string, size_t> floor_of;
    for (size_t f = 0; f < floors.size(); ++f)
        for (const std::string& m : floors[f]) floor_of[folder + "/" + m] = f;
    std::vector<std::string> out;
    for (const auto& [from, to] : ModuleGraph(sources)) {
        if (from.rfind(folder + "/", 0) != 0) continue;
        if (!floor_of.count(from)) {
            out.push_back(from + " (on no floor)");
            continue;
        }
        for (const std::string& m : to)
            if (floor_of.count(m) && floor_of.at(m) < floor_of.at(from))
                out.push_back(from + " -> " + m);
    }
    return out;
}

// The game: program -> title, shell -> high scores, player, waves, CD, voice
// -> pages, sound, stars, resources, table, speech, key state -> state.
const Floors GAME_FLOORS = {
    {"blixor97"},
    {"TitleScreen", "GameShell"},
    {"HighScores", "Player", "Waves", "CDAudio", "GameVoice"},
    {"Pages", "GameSound", "Stars", "TitleStars", "GameRes", "GameFonts", "HiScoreTable", "SpkVoice",
     "X_KeyState"},
    {"GameState"},
};

// --- the checks on small trees -------------------------------------------------

struct TreeCase {
    const char* what;
    Sources sources;
    std::vector<std::string> circles;
    std::vector<std::string> host_reaches;
};

const TreeCase TREE_CASES[] = {
    {"downward includes only",
     {{"editor/A.h", ""}, {"editor/A.cpp", "#include \"A.h\"\n#include \"B.h\"\n"},
      {"editor/B.h", "#include \"X_Const.h\"\n"}, {"units/X_Const.h", "#include <cstdint>\n"}},
     {}, {}},
    // Headers alone form no circle here: a source including the other
    // module's header closes it, as a shell and its menus would.
    {"two modules through their sources",
     {{"editor/Shell.h", ""}, {"editor/Shell.cpp", "#include \"Shell.h\"\n#include \"Menu.h\"\n"},
      {"editor/Menu.h", ""}, {"editor/Menu.cpp", "  #  include \"Menu.h\"\n#include \"Shell.h\"\n"}},
     {"editor/Menu -> editor/Shell -> editor/Menu (2 modules)"}, {}},
    {"three modules, across folders, through a path from the root",
     {{"units/U.h", "#include \"platform/p.h\"\n"}, {"platform/p.h", ""},
      {"platform/p.cpp", "#include \"platform/q.h\"\n"}, {"platform/q.h", "#include \"U.h\"\n"}},
     {"platform/p -> platform/q -> units/U -> platform/p (3 modules)"}, {}},
    {"a header's private part and a second source belong to its module",
     {{"units/X_B.h", ""}, {"units/X_B.cpp", "#include \"X_B_Internal.h\"\n"},
      {"units/X_B_Internal.h", "#include \"X_B.h\"\n"}, {"units/X_B_Files.cpp", "#include \"X_B_Internal.h\"\n"},
      {"units/X_B_Files_More.h", "#include \"X_Other.h\"\n"}, {"units/X_Other.h", "#include \"X_B.h\"\n"},
      {"units/X_Other.cpp", "#include \"X_B_Files_More.h\"\n"}},
     {"units/X_B -> units/X_Other -> units/X_B (2 modules)"}, {}},
    {"an include that is commented out or in angle brackets is no edge",
     {{"tools/t.cpp", "// #include \"t2.h\"\n#include <t2.h>\n"}, {"tools/t2.h", "#include \"t.cpp\"\n"}},
     {}, {}},
    {"the host from programs, not from the platform",
     {{"demos/d.cpp", "#include \"platform/host/host_sdl.h\"\n"},
      {"game/g.cpp", "#include \"../platform/host/host.h\"\n"},
      {"platform/dos/runtime.cpp", "#include \"platform/host/host.h\"\n"},
      {"platform/host/host.h", ""}, {"platform/host/host_sdl.h", ""}},
     {}, {"demos/d.cpp -> platform/host/host_sdl.h", "game/g.cpp -> platform/host/host.h"}},
    {"a host header that is not in the tree still counts",
     {{"editor/e.cpp", "#include \"platform/host/gone.h\"\n"}}, {}, {"editor/e.cpp -> platform/host/gone.h"}},
};

TEST(IncludeLayers, findsIncludesUpAFloorAndModulesOnNoFloor) {
    const Floors floors = {{"Top"}, {"Mid", "Side"}, {"Low"}};
    const Sources sources = {
        {"game/Top.cpp", "#include \"Mid.h\"\n#include \"Low.h\"\n"},
        {"game/Mid.h", "#include \"Side.h\"\n"},  // sideways: allowed
        {"game/Side.h", ""},
        {"game/Low.h", ""},
        {"game/Low.cpp", "#include \"Low.h\"\n#include \"Mid.h\"\n"},
        {"game/Stray.h", "#include \"Low.h\"\n"},
        {"units/U.h", "#include \"../game/Top.cpp\"\n"},  // other folders are not judged
    };
    EXPECT_EQ(FloorBreaches(sources, "game", floors),
              (std::vector<std::string>{"game/Low -> game/Mid", "game/Stray (on no floor)"}));
}

TEST(IncludeLayers, findsCirclesAndHostReachesInSmallTrees) {
    for (const TreeCase& c : TREE_CASES) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(IncludeCircles(c.sources), c.circles);
        EXPECT_EQ(HostReaches(c.sources), c.host_reaches);
    }
}

// --- the checks on the tree ----------------------------------------------------

TEST(IncludeLayers, theTreeHasNoCircleAndNoProgramIncludesTheHost) {
    const Sources sources = ReadTree(PLANOR_SOURCE_DIR, CHECKED_FOLDERS);
    ASSERT_TRUE(sources.count("units/Planor.h")) << "the sources were not found under " << PLANOR_SOURCE_DIR;
    const std::vector<std::string> circles = IncludeCircles(sources);
    EXPECT_TRUE(circles.empty()) << "modules that include one another in a circle:\n" << Lines(circles);
    const std::vector<std::string> host = HostReaches(sources);
    EXPECT_TRUE(host.empty()) << "programs that include a platform/host/ header:\n" << Lines(host);
}

TEST(IncludeLayers, theGameIncludesOnlyItsOwnFloorAndBelow) {
    const Sources sources = ReadTree(PLANOR_SOURCE_DIR, {"game", "units"});
    ASSERT_TRUE(sources.count("game/GameState.h")) << "the sources were not found under " << PLANOR_SOURCE_DIR;
    const std::vector<std::string> breaches = FloorBreaches(sources, "game", GAME_FLOORS);
    EXPECT_TRUE(breaches.empty()) << "the game's includes that break its floors:\n" << Lines(breaches);
}

}  // namespace
