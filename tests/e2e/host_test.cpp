// The hosts end to end: no display runs headless and says so, a headless
// run without input tells how to give it and ends, a script answers a
// console prompt and takes its shots, bad settings are reported; in a
// private X server the window sizes per mode and scaling, PLANOR_SCALE
// lowered to the desktop, the run ending when the display goes away, and a
// script (with its shots and GIF recording) playing into the window as it
// plays headless.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <chrono>
#include <fstream>

#include "gif_playback.h"
#include "platform/host/wav_writer.h"
#include "png_picture.h"
#include "program_runner.h"
#include "x_server.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Exit status when the program waits for a key and the input can no longer bring one. Running out
// of input at the console prompt is different: that run ends with 0.
constexpr int EXIT_NO_MORE_INPUT = 3;
// Exit status for a setting with an unusable value, such as an unknown PLANOR_HOST. A bad
// PLANOR_SCALE is not such a case: it is reported and the run goes on.
constexpr int EXIT_SETTING_ERROR = 2;
// Exit status both when a requested window cannot be opened and when the display disappears during
// the run.
constexpr int EXIT_NO_DISPLAY = 5;
// No X server answers here (a display number no test starts one on).
const std::string NO_SUCH_DISPLAY = "DISPLAY=:4711";
// Compared as a whole line, so any change to the program's wording must be repeated here.
const std::string HEADLESS_HINT =
    "planor: running headless: nothing is shown and no keys come; give input with PLANOR_SCRIPT=FILE";

// Returns the complete environment assignment, ready for the list given to e2e::run. The temporary
// stream closes at the end of its statement, so the script is on disk before the program starts.
// The file name is fixed: a second call with the same folder replaces the first script.
std::string write_script(const fs::path& dir, const std::string& text) {
    const fs::path p = dir / "script.txt";
    std::ofstream(p) << text;
    return "PLANOR_SCRIPT=" + p.string();
}

}  // namespace

TEST(HostChoice, NoReachableDisplayRunsHeadlessAndSaysSoInOneLine) {
    e2e::ScratchDir dir;
    const e2e::Outcome r = e2e::run("modeshow", dir.path(), {}, {"PLANOR_HOST=", NO_SUCH_DISPLAY, "WAYLAND_DISPLAY="}, "8\n");
    const auto err = e2e::lines(r.err);
    // Must stop the test when nothing was printed, as err[0] would then be read past the end. More
    // lines may follow, since the run later also reports that its input ran out.
    ASSERT_GE(err.size(), 1u) << r.err;
    // Only the two ends of the line are compared; the reason between the colon and the closing
    // parenthesis comes from the system and may vary.
    EXPECT_TRUE(err[0].starts_with("planor: no window can be opened (DISPLAY=:4711: ")) << err[0];
    EXPECT_TRUE(err[0].ends_with("): running headless; give input with PLANOR_SCRIPT=FILE")) << err[0];
    EXPECT_EQ(r.exit_code, EXIT_NO_MORE_INPUT) << r.err;  // then nothing answers the test screen
}

TEST(HostChoice, AskingForTheWindowWithoutADisplayIsAnError) {
    e2e::ScratchDir dir;
    const e2e::Outcome r = e2e::run("modeshow", dir.path(), {}, {"PLANOR_HOST=sdl", NO_SUCH_DISPLAY}, "8\n");
    EXPECT_EQ(r.exit_code, EXIT_NO_DISPLAY);
    const auto err = e2e::lines(r.err);
    // Exactly one line: an explicit request for the window is refused outright, with no fallback
    // to headless as in the test above.
    ASSERT_EQ(err.size(), 1u) << r.err;
    EXPECT_TRUE(err[0].starts_with("planor: PLANOR_HOST=sdl, but no window can be opened: ")) << err[0];
}

TEST(HostChoice, AnUnknownHostOrSwitchEndsTheRunNamingTheChoices) {
    e2e::ScratchDir dir;
    const e2e::Outcome host = e2e::run("modeshow", dir.path(), {}, {"PLANOR_HOST=window"}, "8\n");
    EXPECT_EQ(host.exit_code, EXIT_SETTING_ERROR);
    EXPECT_EQ(host.err, "planor: PLANOR_HOST=window is not one of: sdl, headless\n");
    EXPECT_EQ(host.out, "");  // before the program said anything
}

TEST(HeadlessRun, WithoutAScriptItSaysHowToGiveInputAndEndsWhenAKeyCanNeverCome) {
    e2e::ScratchDir dir;
    // The "8" answers only the console prompt. The test screen then waits for a key that neither a
    // script nor a window can supply, which leads to the second error line and status 3.
    const e2e::Outcome r = e2e::run("modeshow", dir.path(), {}, {}, "8\n");
    EXPECT_EQ(r.exit_code, EXIT_NO_MORE_INPUT);
    const auto err = e2e::lines(r.err);
    ASSERT_EQ(err.size(), 2u) << r.err;
    EXPECT_EQ(err[0], HEADLESS_HINT);
    EXPECT_TRUE(err[1].starts_with("no more input: the program still waits for a key after 10 s")) << err[1];
}

TEST(HeadlessRun, AScriptAnswersTheConsolePromptAndTakesItsShotsInANewFolder) {
    e2e::ScratchDir dir;
    const fs::path shots = dir.path() / "new" / "shots";
    // Standard input stays empty in this run, so the mode number can come only from the script.
    // The shot is taken after 10 frames and before Esc ends the test screen.
    const std::string script = write_script(dir.path(), "type \"8\"\nkey Enter\nwait 10\nshot m8.png\nkey Esc\n");
    const e2e::Outcome r = e2e::run("modeshow", dir.path(), {}, {script, "PLANOR_SHOTS=" + shots.string()}, "");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_NE(r.out.find("Select Mode ?8\n"), std::string::npos) << r.out;  // echoed as typed
    testpng::Picture pic;
    ASSERT_TRUE(testpng::read_png((shots / "m8.png").string(), pic));
    // The shot has the size of mode 8 itself, 360 x 480, not a scaled window size.
    EXPECT_EQ(pic.width, 360);
    EXPECT_EQ(pic.height, 480);
}

TEST(HeadlessRun, AScriptThatEndsAtThePromptIsTheEndOfInput) {
    e2e::ScratchDir dir;
    // The script types the digit but no Enter and then ends. The prompt treats this as end of
    // input and shows no mode, although "1" alone would have been a valid answer.
    const e2e::Outcome r = e2e::run("modeshow", dir.path(), {}, {write_script(dir.path(), "type \"1\"\n")}, "");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(r.out.ends_with("Select Mode ?1\nNo more input - no mode shown.\n")) << r.out;
}

TEST(HeadlessRun, AScriptPathThatIsAFolderOrTooLongAWaitStopsTheRunWithFileAndLine) {
    e2e::ScratchDir dir;
    const e2e::Outcome folder = e2e::run("modeshow", dir.path(), {}, {"PLANOR_SCRIPT=" + dir.path().string()}, "");
    EXPECT_EQ(folder.exit_code, 2);
    EXPECT_EQ(folder.err, dir.path().string() + ": is a folder, not a script\n");
    // The first line is valid and the second exceeds the limit of 1000000 frames, so the ":2:" in
    // the message proves that the faulty line is counted correctly, starting from 1.
    const e2e::Outcome wait = e2e::run("modeshow", dir.path(), {}, {write_script(dir.path(), "wait 1\nwait 1000000000000\n")}, "");
    EXPECT_EQ(wait.exit_code, 2);
    EXPECT_NE(wait.err.find("script.txt:2: wait needs a frame count from 0 to 1000000"), std::string::npos)
        << wait.err;
}

TEST(HeadlessRun, ASoundFileThatCannotGrowIsSaidOnceAndItsHeaderMatchesWhatIsInIt) {
    e2e::ScratchDir dir;
    const fs::path wav = dir.path() / "out.wav";
    // A file-size limit of 100 blocks of 512 bytes stands for a full disk (the
    // signal it sends is ignored, as a full disk sends none).
    const std::string cmd = "cd " + e2e::quote(dir.path().string()) + " && trap '' XFSZ && ulimit -f 100 && echo 8 | env " +
                            "PLANOR_HOST=headless PLANOR_AUDIO_OUT=" + e2e::quote(wav.string()) + " " +
                            e2e::quote(std::string(PLANOR_BIN_DIR) + "/modeshow") + " >/dev/null 2>err.txt";
    // Run through the shell because the size limit and the ignored signal have to be set in the
    // parent and inherited by modeshow. The pipeline's status is that of its last command, so the
    // result is modeshow's own exit code.
    const int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), EXIT_NO_MORE_INPUT);  // the program went on to its end
    const std::string err = e2e::read_file(dir.path() / "err.txt");
    // With the signal ignored, a write beyond the limit fails with the system error quoted here
    // instead of killing the process.
    const std::string says = "planor: PLANOR_AUDIO_OUT=" + wav.string() + ": cannot write the sound file (File too large): it ends after ";
    EXPECT_NE(err.find(says), std::string::npos) << err;
    // First and last occurrence at the same position means that the message appears once, however
    // many later writes fail.
    EXPECT_EQ(err.find(says), err.rfind(says)) << "said more than once: " << err;
    pc::WavData w;
    ASSERT_TRUE(pc::read_wav(wav.string(), w));
    // A 44-byte header and two bytes for each 16-bit sample: 1000 samples, for example, need a
    // file of exactly 2044 bytes. A header left with a wrong length would break this equation.
    EXPECT_EQ(fs::file_size(wav), 44 + 2 * w.samples.size());
    EXPECT_LE(fs::file_size(wav), 100u * 512);
}

// --- in a private X server ---

namespace {
// Generous: windows open and close slowly on a machine busy with parallel
// builds and tests.
constexpr std::chrono::seconds WINDOW_LIMIT{30};

// One start of modeshow: the number typed at its prompt, extra environment assignments, and the
// window size expected from them.
struct WindowCase {
    const char* mode;
    std::vector<std::string> env;
    int w, h;
};

// Starts modeshow against a private X server and collects its error output in err.txt. Each start
// truncates that file, so err() shows the latest run only; a test that starts several must check
// one before starting the next.
class InXServer : public ::testing::Test {
protected:
    // modeshow in the X server with mode `mode` typed at its prompt.
    std::unique_ptr<e2e::Child> start_modeshow(e2e::XServer& x, const std::string& mode,
                                               const std::vector<std::string>& env = {}) {
        // The mode arrives through a pipe, so standard input is no terminal and the notice about
        // where keys go is not expected. The dummy audio driver frees the run from needing a sound
        // device.
        std::string cmd = "cd " + e2e::quote(dir_.path().string()) + " && echo " + mode +
                          " | env PLANOR_HOST=sdl SDL_AUDIODRIVER=dummy DISPLAY=" + x.display();
        // The extra settings follow the fixed ones, so a repeated name would override the earlier
        // value. Quoting keeps paths with spaces in one piece.
        for (const auto& e : env) cmd += " " + e2e::quote(e);
        cmd += " " + e2e::quote(std::string(PLANOR_BIN_DIR) + "/modeshow") + " >/dev/null 2>" +
               e2e::quote((dir_.path() / "err.txt").string());
        return std::make_unique<e2e::Child>(cmd);
    }
    std::string err() const { return e2e::read_file(dir_.path() / "err.txt"); }
    e2e::ScratchDir dir_;
};
}  // namespace

TEST_F(InXServer, WindowSizeFollowsTheModeTheScalingAndTheDesktop) {
    struct Desk {
        int w, h;
        std::vector<WindowCase> cases;
    };
    // By default the window is 4:3 and takes 85 % of the tighter desktop side: 1280 gives 1088 x
    // 816, while 1080 gives 918 high and 1224 wide. Integer mode multiplies each side by its own
    // whole number: mode 0 (320 x 200) becomes 960 x 800 with 3 and 4, mode 8 (360 x 480) becomes
    // 720 x 480 with 2 and 1. PLANOR_SCALE=2 doubles 320 x 240.
    const std::vector<Desk> desks = {
        {1280, 1024,
         {{"0", {}, 1088, 816}, {"8", {}, 1088, 816}, {"12", {}, 1088, 816},
          {"0", {"PLANOR_SCALE_MODE=integer"}, 960, 800}, {"8", {"PLANOR_SCALE_MODE=integer"}, 720, 480},
          {"12", {"PLANOR_SCALE_MODE=integer"}, 1024, 800}}},
        {1920, 1080,
         {{"8", {}, 1224, 918}, {"8", {"PLANOR_SCALE_MODE=integer"}, 1440, 960},
          {"0", {"PLANOR_SCALE_MODE=integer"}, 1280, 1000}, {"0", {"PLANOR_SCALE=2"}, 640, 480}}},
    };
    for (const Desk& d : desks) {
        e2e::XServer x(d.w, d.h);
        // Missing tools skip the whole test, whereas an installed server that does not start fails
        // it; hence this check comes before ok().
        if (!x.installed()) GTEST_SKIP() << "Xvfb or xwininfo is not installed";
        ASSERT_TRUE(x.ok());
        for (const WindowCase& c : d.cases) {
            SCOPED_TRACE(std::to_string(d.w) + "x" + std::to_string(d.h) + " mode " + c.mode +
                         (c.env.empty() ? "" : " " + c.env[0]));
            auto p = start_modeshow(x, c.mode, c.env);
            const auto size = x.wait_window("modeshow", c.w, c.h, WINDOW_LIMIT);
            ASSERT_TRUE(size) << err();
            EXPECT_EQ(size->first, c.w);
            EXPECT_EQ(size->second, c.h);
            EXPECT_EQ(err(), "");
            p->kill_now();
            // The next case looks for a window of the same name. Modes 0, 8 and 12 all expect 1088
            // x 816 here, so a leftover window could pass for the new one.
            ASSERT_TRUE(x.wait_gone("modeshow", WINDOW_LIMIT));
        }
    }
}

TEST_F(InXServer, ScaleTooLargeForTheDesktopIsLoweredAndSaid) {
    e2e::XServer x(1280, 1024);
    if (!x.installed()) GTEST_SKIP() << "Xvfb or xwininfo is not installed";
    ASSERT_TRUE(x.ok());
    auto p = start_modeshow(x, "0", {"PLANOR_SCALE=10"});
    const auto size = x.wait_window("modeshow", 1280, 960, WINDOW_LIMIT);  // 320 x 240 four times
    ASSERT_TRUE(size) << err();
    EXPECT_EQ(size->first, 1280);
    EXPECT_EQ(size->second, 960);
    // Ten times 320 x 240 is 3200 x 2400. The desktop holds 1280 / 320 = 4 across and 1024 / 240 =
    // 4 down, so 4 is used.
    EXPECT_NE(err().find("planor: PLANOR_SCALE=10 makes a 3200 x 2400 window, larger than the 1280 x 1024 "
                         "desktop: using 4"),
              std::string::npos)
        << err();
    p->kill_now();
    ASSERT_TRUE(x.wait_gone("modeshow", WINDOW_LIMIT));
    struct Bad {
        const char* value;
        int w, h;
        const char* says;
    } bads[] = {
        {"abc", 1088, 816, "PLANOR_SCALE=abc is not a whole number (1 to 16): ignored"},
        {"0", 320, 240, "PLANOR_SCALE=0 is outside 1 to 16: using 1"},
        {"-1", 320, 240, "PLANOR_SCALE=-1 is outside 1 to 16: using 1"},
        {"99999999999", 1280, 960, "PLANOR_SCALE=99999999999 is outside 1 to 16: using 16"},
    };
    for (const Bad& b : bads) {
        SCOPED_TRACE(b.value);
        auto q = start_modeshow(x, "0", {std::string("PLANOR_SCALE=") + b.value});
        const auto s = x.wait_window("modeshow", b.w, b.h, WINDOW_LIMIT);
        ASSERT_TRUE(s) << err();
        EXPECT_EQ(s->first, b.w);
        EXPECT_EQ(s->second, b.h);
        // Searched for rather than compared whole, so further lines are allowed.
        EXPECT_NE(err().find(std::string("planor: ") + b.says), std::string::npos) << err();
        q->kill_now();
        ASSERT_TRUE(x.wait_gone("modeshow", WINDOW_LIMIT));
    }
}

TEST_F(InXServer, APersonAtTheTerminalIsToldThatTheKeysGoToTheWindow) {
    e2e::XServer x(1280, 1024);
    if (!x.installed()) GTEST_SKIP() << "Xvfb or xwininfo is not installed";
    if (e2e::command_output("command -v script").empty()) GTEST_SKIP() << "script (util-linux) is not installed";
    ASSERT_TRUE(x.ok());
    // script(1) gives modeshow a terminal; the empty answer leads to the
    // refusal, which waits for a key in the window.
    std::ofstream(dir_.path() / "answer.txt") << "\n";
    // The redirection belongs to the inner command, so the message goes to err.txt and not to the
    // terminal that script provides. The whole string is quoted once more below to reach script as
    // one argument.
    const std::string inner = "env PLANOR_HOST=sdl SDL_AUDIODRIVER=dummy DISPLAY=" + x.display() + " " +
                              e2e::quote(std::string(PLANOR_BIN_DIR) + "/modeshow") + " 2>err.txt";
    e2e::Child p("cd " + e2e::quote(dir_.path().string()) + " && script -qec " + e2e::quote(inner) +
                 " /dev/null <answer.txt >/dev/null");
    ASSERT_TRUE(x.wait_window("modeshow", 1088, 816, WINDOW_LIMIT));
    // The line follows the window's creation closely, not before it.
    for (int i = 0; i < 1500 && err().empty(); ++i) std::this_thread::sleep_for(10ms);
    // The loop above gives up after 1500 waits of 10 ms, about 15 s; a message that never came
    // then fails here as an empty text.
    EXPECT_EQ(err(), "planor: the keys go to the modeshow window now; keys typed here are not read\n");
}

TEST_F(InXServer, TheDisplayGoingAwayEndsTheRunAtOnceWithTheSoundFileClosed) {
    e2e::XServer x(1280, 1024);
    if (!x.installed()) GTEST_SKIP() << "Xvfb or xwininfo is not installed";
    ASSERT_TRUE(x.ok());
    const fs::path wav = dir_.path() / "out.wav";
    auto p = start_modeshow(x, "8", {"PLANOR_AUDIO_OUT=" + wav.string()});
    ASSERT_TRUE(x.wait_window("modeshow", 1088, 816, WINDOW_LIMIT)) << err();
    std::this_thread::sleep_for(200ms);  // the program runs in its test screen
    // Kills the X server, not modeshow, which has to notice the loss by itself.
    x.kill_now();
    const auto code = p->wait_exit(15s);
    ASSERT_TRUE(code) << "still running after the display went away";
    EXPECT_EQ(*code, EXIT_NO_DISPLAY);
    EXPECT_EQ(err(), "planor: the display went away\n");
    pc::WavData w;
    ASSERT_TRUE(pc::read_wav(wav.string(), w));  // header and data agree
    // An empty but well-formed file would pass read_wav, so this also requires that sound written
    // before the loss was kept.
    EXPECT_GT(w.samples.size(), 0u);
}

namespace {
// modeshow's mode 8 with the pointer moved while a GIF is recorded, then a
// shot of the picture as the recording ended.
const char* const RECORDED_SCRIPT =
    "type \"8\"\nkey Enter\nwait 10\nmove 100 100\nwait 5\nrecord clip\nmove 200 300\nwait 5\n"
    "move 20 400\nwait 5\nrecord stop\nshot m8.png\nkey Esc\n";

// The shot and the recording of RECORDED_SCRIPT in `shots`: the GIF is whole
// for giflib, ImageMagick lists as many frames, and its last picture is the shot.
testpng::Picture check_recording(const fs::path& shots) {
    testpng::Picture shot;
    EXPECT_TRUE(testpng::read_png((shots / "m8.png").string(), shot));
    const testgif::Played gif = testgif::play_gif((shots / "clip.gif").string());
    EXPECT_EQ(gif.width, 360);
    EXPECT_EQ(gif.height, 480);
    EXPECT_GE(gif.rgb.size(), 3u);  // the start and the two moves at least
    if (!gif.rgb.empty()) {
        EXPECT_TRUE(gif.rgb.back() == shot.rgb);
    }
    const auto listed = e2e::lines(e2e::command_output("identify " + e2e::quote((shots / "clip.gif").string())));
    EXPECT_EQ(listed.size(), gif.rgb.size());
    for (const std::string& l : listed) EXPECT_NE(l.find(" GIF "), std::string::npos) << l;
    if (!listed.empty()) {
        EXPECT_NE(listed[0].find(" GIF 360x480 360x480+0+0 "), std::string::npos) << listed[0];
    }
    EXPECT_FALSE(fs::exists(shots / "clip.gif.part"));
    return shot;
}
}  // namespace

TEST_F(InXServer, AScriptPlaysIntoTheWindowAsItPlaysHeadlessShotsAndRecordingAlike) {
    e2e::XServer x(1280, 1024);
    if (!x.installed()) GTEST_SKIP() << "Xvfb or xwininfo is not installed";
    ASSERT_TRUE(x.ok());
    const std::string script = write_script(dir_.path(), RECORDED_SCRIPT);
    const fs::path alone = dir_.path() / "headless", window = dir_.path() / "window";
    const e2e::Outcome h = e2e::run("modeshow", dir_.path(), {}, {script, "PLANOR_SHOTS=" + alone.string()}, "");
    EXPECT_EQ(h.exit_code, 0) << h.err;
    e2e::Child p("cd " + e2e::quote(dir_.path().string()) + " && env PLANOR_HOST=sdl SDL_AUDIODRIVER=dummy DISPLAY=" +
                 x.display() + " " + e2e::quote(script) + " " + e2e::quote("PLANOR_SHOTS=" + window.string()) + " " +
                 e2e::quote(std::string(PLANOR_BIN_DIR) + "/modeshow") + " </dev/null >/dev/null 2>" +
                 e2e::quote((dir_.path() / "err.txt").string()));
    const auto code = p.wait_exit(60s);
    ASSERT_TRUE(code) << "the script's Esc did not end the run in the window: " << err();
    EXPECT_EQ(*code, 0) << err();
    EXPECT_EQ(err(), "");
    const testpng::Picture in_window = check_recording(window);
    const testpng::Picture headless = check_recording(alone);
    EXPECT_EQ(in_window.width, 360);
    EXPECT_TRUE(in_window.rgb == headless.rgb);  // the same keys and moves, the same picture
}
