// The library as a package: this build installed into a scratch prefix
// (every installed header compiled on its own by tests/consumer), the
// README's example program (tests/consumer/hello.cpp) built against it with
// find_package() and with pkg-config, and against the source tree with
// add_subdirectory(); each build runs headless and its screenshot shows the
// box and the text the example draws.
#include <gtest/gtest.h>

#include "e2e_pictures.h"
#include "program_runner.h"

namespace fs = std::filesystem;

namespace {

const fs::path SOURCE = PLANOR_SOURCE_DIR;
const fs::path BUILD = fs::path(PLANOR_BIN_DIR).parent_path();
const fs::path CONSUMER = SOURCE / "tests/consumer";
const std::string CMAKE = e2e::quote(PLANOR_CMAKE);
const std::string CONSUMER_JOBS = "-j2";

// Runs a shell command with its output in log; true when it succeeded.
bool sh(const std::string& cmd, const fs::path& log) {
    return std::system((cmd + " >" + e2e::quote(log.string()) + " 2>&1").c_str()) == 0;
}

// Configures and builds a CMake project in `build`; the log on failure.
std::string cmake_build(const fs::path& source, const fs::path& build, const std::string& options) {
    const fs::path log = build.string() + ".log";
    if (!sh(CMAKE + " -S " + e2e::quote(source.string()) + " -B " + e2e::quote(build.string()) + " -G " +
                e2e::quote(PLANOR_CMAKE_GENERATOR) + " -DCMAKE_CXX_COMPILER=" + e2e::quote(PLANOR_CXX) +
                " " + options,
            log) ||
        !sh(CMAKE + " --build " + e2e::quote(build.string()) + " " + CONSUMER_JOBS, log))
        return e2e::read_file(log);
    return "";
}

// Runs the example headless to its screenshot and checks the picture: a
// 320 x 240 mode, black around the box, the box in colour 4 of the default
// palette (blue 48), white letters with their shadow on it.
void expect_example_runs(const fs::path& program, const fs::path& dir) {
    ASSERT_TRUE(fs::exists(program)) << program;
    const e2e::Outcome r = e2e::run_executable(
        program, dir, {}, {e2e::script_env(dir, "wait 5\nshot hello.png\nkey Space\n"), e2e::shots_env(dir)});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    const e2e::Picture p = e2e::read_png(dir / "hello.png");
    ASSERT_TRUE(p.loaded());
    EXPECT_EQ(p.width, 320);
    EXPECT_EQ(p.height, 240);
    const uint32_t black = 0, blue = e2e::dac_rgb(0, 0, 48), white = e2e::dac_rgb(63, 63, 63);
    EXPECT_EQ(p.at(20, 20), black);
    EXPECT_EQ(p.at(45, 65), blue);
    EXPECT_EQ(p.at(279, 179), blue);
    EXPECT_EQ(p.at(280, 180), black);
    int letters = 0;
    for (int y = 100; y < 114; ++y)
        for (int x = 60; x < 60 + 14 * 8; ++x) letters += p.at(x, y) == white;
    EXPECT_GT(letters, 100);
}

TEST(Package, installedLibraryBuildsTheReadmeExampleWithFindPackageAndPkgConfig) {
    e2e::ScratchDir dir;
    const fs::path prefix = dir.path() / "prefix";
    ASSERT_TRUE(sh(CMAKE + " --install " + e2e::quote(BUILD.string()) + " --prefix " + e2e::quote(prefix.string()),
                   dir.path() / "install.log"))
        << e2e::read_file(dir.path() / "install.log");
    for (const char* header : {"Planor.h", "X_Bitmap.h", "platform/pc.h", "platform/observe.h",
                               "platform/dos/runtime.h"})
        EXPECT_TRUE(fs::exists(prefix / "include/planor" / header)) << header;

    const std::string failed = cmake_build(CONSUMER, dir.path() / "build", "-DCMAKE_PREFIX_PATH=" + e2e::quote(prefix.string()));
    ASSERT_EQ(failed, "");
    expect_example_runs(dir.path() / "build/hello", dir.path());

    const fs::path pc_log = dir.path() / "pkg-config.log";
    const std::string pkg = "PKG_CONFIG_PATH=" + e2e::quote((prefix / "lib/pkgconfig").string()) + " pkg-config";
    ASSERT_TRUE(sh(pkg + " --exact-version=" + PLANOR_VERSION + " planor", pc_log)) << e2e::read_file(pc_log);
    ASSERT_TRUE(sh(e2e::quote(PLANOR_CXX) + " " + e2e::quote((CONSUMER / "hello.cpp").string()) + " -o " +
                       e2e::quote((dir.path() / "hello_pc").string()) + " $(" + pkg + " --cflags --libs planor)",
                   pc_log))
        << e2e::read_file(pc_log);
    fs::remove(dir.path() / "hello.png");
    expect_example_runs(dir.path() / "hello_pc", dir.path());
}

TEST(Package, sourceTreeBuildsTheExampleAsASubdirectoryOfAnotherProject) {
    e2e::ScratchDir dir;
    const fs::path project = dir.path() / "project";
    fs::create_directories(project);
    fs::copy_file(CONSUMER / "hello.cpp", project / "hello.cpp");
    std::ofstream(project / "CMakeLists.txt")
        << "cmake_minimum_required(VERSION 3.20)\n"
           "project(outer LANGUAGES CXX)\n"
           "add_subdirectory(" << SOURCE.string() << " planor)\n"
           "add_executable(hello hello.cpp)\n"
           "target_link_libraries(hello PRIVATE planor::planor)\n";
    const std::string failed = cmake_build(project, dir.path() / "build", "");
    ASSERT_EQ(failed, "");
    expect_example_runs(dir.path() / "build/hello", dir.path());
    // Only the library and what it is made of: no programs, tests or benchmarks.
    EXPECT_FALSE(fs::exists(dir.path() / "build/planor/bin/modeshow"));
    EXPECT_FALSE(fs::exists(dir.path() / "build/planor/tests"));
}

// The README shows the example the tests build, word for word.
TEST(Package, readmeCarriesTheExampleProgramVerbatim) {
    const std::string readme = e2e::read_file(SOURCE / "README.md");
    const std::string example = e2e::read_file(CONSUMER / "hello.cpp");
    ASSERT_FALSE(example.empty());
    EXPECT_NE(readme.find(example), std::string::npos);
}

}  // namespace
