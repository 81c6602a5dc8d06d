// Input scripts: parsing errors with their line, keys and text arriving in
// the BIOS queue, timing in frames, mouse commands, shots and quit.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include <sys/stat.h>

#include "input_fixture.h"
#include "platform/devices/mouse_driver.h"
#include "platform/host/script.h"
#include "platform/vga/vga_timing.h"

using namespace pc;

namespace {

// Checks input scripts from text to effect. Parse tests look only at the returned player or error
// text. Playback tests hand a parsed player to the fixture's host and then let machine time pass,
// because commands take effect only as the machine runs. Keys are observed in the BIOS queue or
// through a hooked keyboard interrupt, mouse commands through an installed event handler. Those
// recorders write to file-wide variables, which each user clears first. Runs that end the process
// are checked in a child process.
class ScriptPlayback : public InputMachine {
protected:
    // Starts playing the script text from now.
    void play(const std::string& text) {
        std::string error;
        auto p = ScriptPlayer::parse(text, "test.txt", error);
        ASSERT_TRUE(p) << error;
        host_->set_script(std::move(p));
    }
    void run_for_ms(int64_t ms) { wait_until(now_ns() + ms * 1'000'000); }
    int64_t frame_ns() {
        const int64_t f = vga_timing().frame_ns;
        return f > 0 ? f : FALLBACK_FRAME_NS;
    }
    std::filesystem::path temp_dir() {
        auto d = std::filesystem::temp_directory_path() /
                 ("planor_script_" + std::to_string(::getpid()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(d);
        return d;
    }
};

// message needs to be only a part of the reported error, so a row can stop before the details.
struct BadLine {
    const char* script;
    const char* message;
};

const BadLine BAD_LINES[] = {
    {"jump 3", "test.txt:1: unknown command 'jump'"},
    {"wait", "test.txt:1: wait needs a frame count"},
    {"wait -2", "test.txt:1: wait needs"},
    {"wait 3 frames", "test.txt:1: wait needs"},
    {"wait 1000000000000", "test.txt:1: wait needs a frame count from 0 to 1000000"},
    {"wait 99999999999999999999", "test.txt:1: wait needs"},  // beyond 64 bits
    {"move 5000 1", "test.txt:1: move needs X Y from 0 to 4095"},
    {"click left 1 99999999999", "test.txt:1: click needs BUTTON [X Y]"},
    {"key Foo", "test.txt:1: unknown key 'Foo'"},
    {"key Ctrl+", "test.txt:1: unknown key"},
    {"type abc", "test.txt:1: type needs \"text\""},
    {"type \"a\\qb\"", "test.txt:1: unknown escape"},
    {"type \"\xff\"", "test.txt:1: text is not valid UTF-8"},
    {"type \"\xe2\x82\xac\"", "test.txt:1: a character the PC cannot type"},  // euro sign
    {"move 10", "test.txt:1: move needs X Y"},
    {"press up", "test.txt:1: press needs left, right or middle"},
    {"click left 3", "test.txt:1: click needs BUTTON [X Y]"},
    {"shot", "test.txt:1: shot needs a file name"},
    {"shot ../escape.png", "test.txt:1: shot needs a plain file name, without a folder"},
    {"shot /tmp/abs.png", "test.txt:1: shot needs a plain file name"},
    {"shot sub/a.png", "test.txt:1: shot needs a plain file name"},
    {"shot sub\\a.png", "test.txt:1: shot needs a plain file name"},
    {"shot ..", "test.txt:1: shot needs a plain file name"},
    {"quit now", "test.txt:1: quit takes nothing"},
    {"record", "test.txt:1: record needs a file name (NAME.gif) or stop"},
    {"record ../clip.gif", "test.txt:1: record needs a plain file name, without a folder"},
    {"record /tmp/clip.gif", "test.txt:1: record needs a plain file name"},
    {"record ..", "test.txt:1: record needs a plain file name"},
    {"record stop", "test.txt:1: record stop without a record NAME.gif before it"},
    {"record a.gif\nrecord b", "test.txt:2: a recording is running already (record stop first)"},
    {"record a\nrecord stop\nrecord Stop", "test.txt:3: record stop without a record"},
    {"# comment\n\nwait 1\n  key Esc # fine\nbogus", "test.txt:5: unknown command 'bogus'"},
};

// The registers a handler call arrives with: events, held buttons, x and y.
struct MouseCall {
    uint16_t ax, bx, cx, dx;
};
std::vector<MouseCall> g_mouse_calls;
void record_mouse(Regs& r) { g_mouse_calls.push_back({r.ax, r.bx, r.cx, r.dx}); }

// Installs record_mouse as the driver's event handler for every event.
void record_mouse_events() {
    g_mouse_calls.clear();
    const FarPtr h = register_handler(record_mouse);
    Regs r;
    r.ax = mouse_fn::SET_HANDLER;
    // Bits 0 to 6: movement, then down and up for left, right and middle.
    r.cx = 0x7F;
    r.es = h.seg;
    r.dx = h.off;
    intr(INT_MOUSE, r);
}

std::vector<uint8_t> g_bytes;
// The previous keyboard handler. It must be saved before hook09 is installed, since hook09 calls
// it.
FarPtr g_bios09;
void hook09(Regs& r) {
    // The byte is read before chaining; once the BIOS handler has finished, the next one may have
    // replaced it.
    g_bytes.push_back(inb(KBD_DATA));
    call_far(g_bios09, r);
}

int g_breaks = 0;
void count_break(Regs&) { ++g_breaks; }

}  // namespace

TEST(ScriptParse, BadLineNamesTheFileAndLine) {
    for (const BadLine& b : BAD_LINES) {
        SCOPED_TRACE(b.script);
        std::string error;
        EXPECT_EQ(ScriptPlayer::parse(b.script, "test.txt", error), nullptr);
        EXPECT_NE(error.find(b.message), std::string::npos) << error;
    }
}

TEST(ScriptParse, GoodCommandsParse) {
    std::string error;
    auto p = ScriptPlayer::parse(
        "WAIT 2\nkey esc\nkey Ctrl+Break\nkey Alt+F12\nkeydown Left\nkeyup Left\nkey Shift+Tab\n"
        "type \"Hi \\\"you\\\" # not a comment\\n\"\nmove 3 4\npress left\nrelease left\n"
        "click right\nclick middle 10 20\nshot a.png\nkey +\nkey Ctrl++\nrecord clip\nrecord STOP\n"
        "record \"b.GIF\"\nquit\n",
        "ok.txt", error);
    EXPECT_NE(p, nullptr) << error;
}

TEST(ScriptParse, MissingFileIsReported) {
    std::string error;
    EXPECT_EQ(ScriptPlayer::load("/nonexistent/planor.txt", error), nullptr);
    EXPECT_NE(error.find("/nonexistent/planor.txt"), std::string::npos);
}

TEST(ScriptParse, AFolderIsNoScript) {
    std::string error;
    // A folder exists, so it needs a message of its own rather than the one for a file that cannot
    // be found.
    EXPECT_EQ(ScriptPlayer::load(::testing::TempDir(), error), nullptr);
    EXPECT_NE(error.find("is a folder, not a script"), std::string::npos) << error;
}

// What is not a file or a pipe is refused before it is read, and a file
// beyond the cap before it is read whole.
TEST(ScriptParse, DevicesAndHugeFilesAreNoScripts) {
    const auto big = std::filesystem::temp_directory_path() / ("planor_big_" + std::to_string(::getpid()) + ".txt");
    std::ofstream(big) << "wait 1\n";
    std::filesystem::resize_file(big, (size_t(4) << 20) + 1);
    struct Case {
        std::string path, message;
    };
    for (const Case& c : {Case{"/dev/zero", "/dev/zero: is neither a file nor a pipe, not a script"},
                          Case{"/dev/urandom", "is neither a file nor a pipe"},
                          Case{big.string(), "is longer than 4 MB, too long for a script"}}) {
        std::string error;
        EXPECT_EQ(ScriptPlayer::load(c.path, error), nullptr) << c.path;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
    std::filesystem::remove(big);
}

// A named pipe is read line by line to its end, as a file is.
TEST(ScriptParse, APipeIsReadToItsEnd) {
    const auto fifo = std::filesystem::temp_directory_path() / ("planor_fifo_" + std::to_string(::getpid()));
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::thread writer([&] { std::ofstream(fifo) << "wait 1\nbogus\n"; });
    std::string error;
    EXPECT_EQ(ScriptPlayer::load(fifo.string(), error), nullptr);
    writer.join();
    EXPECT_NE(error.find(":2: unknown command 'bogus'"), std::string::npos) << error;
    std::filesystem::remove(fifo);
}

TEST(ScriptEnvironment, ADeviceAsTheScriptEndsTheRunAtOnce) {
    setenv("PLANOR_SCRIPT", "/dev/zero", 1);
    EXPECT_EXIT(make_headless_host(), ::testing::ExitedWithCode(EXIT_SCRIPT_ERROR),
                "^/dev/zero: is neither a file nor a pipe, not a script\n$");
    unsetenv("PLANOR_SCRIPT");
}

TEST(ScriptEnvironment, BadScriptStopsTheRunNamingTheLine) {
    const auto path = std::filesystem::temp_directory_path() / ("planor_bad_" + std::to_string(::getpid()) + ".txt");
    // The unnamed stream closes at the end of this statement, so the file is complete before the
    // host reads it.
    std::ofstream(path) << "wait 1\nfly away\n";
    setenv("PLANOR_SCRIPT", path.c_str(), 1);
    // The host ends the process on a bad script, so it is made in a child. The expected text is
    // matched as a pattern against the child's stderr.
    EXPECT_EXIT(make_headless_host(), ::testing::ExitedWithCode(EXIT_SCRIPT_ERROR),
                path.filename().string() + ":2: unknown command 'fly'");
    unsetenv("PLANOR_SCRIPT");
    std::filesystem::remove(path);
}

TEST_F(ScriptPlayback, KeysArriveWithCharacterAndScanCode) {
    play("key a\nkey Shift+a\nkey F1\ntype \"A\xc3\xa4\"\nkey Left\n");
    run_for_ms(1000);
    // The high byte is the scan code, the low byte the character: 1E61 is key 1Eh with 'a', and
    // Shift changes only the character to 41h. F1 and Left have character 0. The last typed letter
    // is 84h in the PC's character set and comes with scan code 0.
    EXPECT_EQ(inspect::key_queue(), (std::vector<uint16_t>{0x1E61, 0x1E41, 0x3B00, 0x1E41, 0x0084, 0x4B00}));
}

TEST_F(ScriptPlayback, TypingWaitsForRoomInTheQueue) {
    const std::string text = "the quick brown fox jumps over the lazy dog";
    play("type \"" + text + "\"\n");
    run_for_ms(2000);  // nobody reads: the queue fills and the player waits
    EXPECT_EQ(key_queue_count(), KEY_QUEUE_CAPACITY);
    std::string got;
    // A limit in machine time, so that a lost key ends in a failed comparison rather than an
    // endless loop.
    const int64_t give_up = now_ns() + 10'000'000'000LL;
    while (got.size() < text.size() && now_ns() < give_up) {
        // KB_CHECK does not wait, unlike KB_READ. The zero flag means an empty queue, and then
        // time must pass for the player to type more.
        const Regs r = bios_key(KB_CHECK);
        if (r.flags & FLAG_ZERO) {
            run_for_ms(1);
            continue;
        }
        got.push_back(char(bios_key(KB_READ).al()));
    }
    EXPECT_EQ(got, text);
}

TEST_F(ScriptPlayback, WaitCountsFrames) {
    play("wait 10\nkey a\n");
    const int64_t t0 = now_ns();
    // Looks 1 ms before and 1 ms after the tenth frame, so a wait one frame too short or too long
    // fails.
    wait_until(t0 + 10 * frame_ns() - 1'000'000);
    EXPECT_TRUE(inspect::key_queue().empty());
    wait_until(t0 + 10 * frame_ns() + 1'000'000);
    EXPECT_EQ(inspect::key_queue(), (std::vector<uint16_t>{0x1E61}));
}

TEST_F(ScriptPlayback, HeldKeySendsItsBreakOnlyAtKeyup) {
    g_bytes.clear();
    g_bios09 = get_vector(INT_KEYBOARD_IRQ);
    set_vector(INT_KEYBOARD_IRQ, register_handler(hook09));
    play("keydown Left\nwait 5\nkeyup Left\n");
    // Still within the five-frame wait, so only the make code may have arrived.
    run_for_ms(40);
    EXPECT_EQ(g_bytes, (std::vector<uint8_t>{0xE0, 0x4B}));
    run_for_ms(200);
    // A break code is the make code with bit 7 set: 4Bh becomes CBh, again after the E0h prefix.
    EXPECT_EQ(g_bytes, (std::vector<uint8_t>{0xE0, 0x4B, 0xE0, 0xCB}));
}

TEST_F(ScriptPlayback, CtrlBreakReachesInt1B) {
    g_breaks = 0;
    set_vector(INT_CTRL_BREAK, register_handler(count_break));
    play("key Ctrl+Break\n");
    run_for_ms(500);
    EXPECT_EQ(g_breaks, 1);
}

TEST_F(ScriptPlayback, MouseCommandsReachTheEventHandler) {
    record_mouse_events();
    // A frame apart: moves due at the same time reach the handler as one.
    play("move 10 20\nwait 1\nclick right 30 40\n");
    run_for_ms(500);
    // One call for the move, then three for the click: its own move, the press and the release.
    ASSERT_EQ(g_mouse_calls.size(), 4u);
    EXPECT_EQ(g_mouse_calls[0].ax, mouse_event::MOVED);
    // Only y is compared, as x depends on the scale of the video mode.
    EXPECT_EQ(g_mouse_calls[0].dx, 20);
    EXPECT_EQ(g_mouse_calls[1].ax, mouse_event::MOVED);
    EXPECT_EQ(g_mouse_calls[2].ax, mouse_event::RIGHT_DOWN);
    EXPECT_EQ(g_mouse_calls[2].bx, 2);
    EXPECT_EQ(g_mouse_calls[2].dx, 40);
    EXPECT_EQ(g_mouse_calls[3].ax, mouse_event::RIGHT_UP);
    EXPECT_EQ(g_mouse_calls[3].bx, 0);
}

// Events due together: the pointer moves arrive as the latest one, and each
// button change reaches the handler at a poll of its own, so the program
// sees a press even when its release is already waiting.
TEST_F(ScriptPlayback, MovesDueTogetherMergeAndEachButtonChangeHasItsOwnPoll) {
    record_mouse_events();
    HostEvent move;
    move.type = HostEvent::Type::MouseMove;
    HostEvent button;
    button.type = HostEvent::Type::MouseButton;
    button.button = 1;
    const int64_t t = now_ns();
    for (int i = 1; i <= 3; ++i) {
        // The points are (10,20), (20,40) and (30,60), all due at t; the single call must carry y
        // 60.
        move.x = 10 * i, move.y = 20 * i;
        host_->push_event(move, t);
    }
    button.pressed = true;
    host_->push_event(button, t);
    button.pressed = false;
    host_->push_event(button, t);
    // All five events are due, yet this poll delivers only the merged move. The next two deliver
    // the press and the release.
    poll();
    ASSERT_EQ(g_mouse_calls.size(), 1u);
    EXPECT_EQ(g_mouse_calls[0].ax, mouse_event::MOVED);
    EXPECT_EQ(g_mouse_calls[0].dx, 60);
    poll();
    ASSERT_EQ(g_mouse_calls.size(), 2u);
    EXPECT_EQ(g_mouse_calls[1].ax, mouse_event::RIGHT_DOWN);
    poll();
    ASSERT_EQ(g_mouse_calls.size(), 3u);
    EXPECT_EQ(g_mouse_calls[2].ax, mouse_event::RIGHT_UP);
}

TEST_F(ScriptPlayback, ProgramWaitingAfterTheScriptEndedStopsWithExitCode3) {
    play("key a\n");
    EXPECT_EQ(bios_key(KB_READ).ax, 0x1E61);
    // The first read took the only key. A second could never be satisfied, so the host ends the
    // process instead of hanging.
    EXPECT_EXIT(bios_key(KB_READ), ::testing::ExitedWithCode(3), "no more input");
}

TEST_F(ScriptPlayback, ReadWaitsThroughALongScriptWait) {
    play("wait 20000\nkey b\n");  // about 4.8 minutes of frames
    // A command still to come counts as input, so the long wait must not trigger the "no more
    // input" exit.
    EXPECT_EQ(bios_key(KB_READ).ax, 0x3062);
}

TEST_F(ScriptPlayback, QuitEndsWithExitCode0) {
    play("wait 1\nquit\n");
    EXPECT_EXIT(run_for_ms(100), ::testing::ExitedWithCode(0), "");
}

TEST_F(ScriptPlayback, ShotWritesThePngIntoTheShotsFolder) {
    const auto dir = temp_dir();
    setenv("PLANOR_SHOTS", dir.c_str(), 1);
    play("shot first.png\nshot second\n");
#if __has_include("platform/host/png_writer.h")
    Regs mode;
    mode.ax = 0x0013;  // a picture to take: mode 13h
    intr(0x10, mode);
    run_for_ms(10);
    std::ifstream f(dir / "first.png", std::ios::binary);
    uint8_t head[24] = {};  // signature, then the IHDR chunk with width and height
    f.read(reinterpret_cast<char*>(head), sizeof head);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(head) + 1, 3), "PNG");
    auto be32 = [&](int at) { return head[at] << 24 | head[at + 1] << 16 | head[at + 2] << 8 | head[at + 3]; };
    EXPECT_EQ(be32(16), 320);
    EXPECT_EQ(be32(20), 200);
    EXPECT_TRUE(std::filesystem::is_regular_file(dir / "second.png"));  // .png added
#else
    // Without a PNG writer in this build the shot fails loudly, never silently.
    EXPECT_EXIT(run_for_ms(10), ::testing::ExitedWithCode(EXIT_SCRIPT_ERROR), "test.txt:1: cannot write");
#endif
    unsetenv("PLANOR_SHOTS");
    std::filesystem::remove_all(dir);
}

// The whole path a program sees: PLANOR_SCRIPT read by the program's host,
// typed keys read through int 16h, then the script's quit ends the run.
TEST(ScriptEnvironment, ProgramReadsTheTypedKeysAndQuitEndsTheRun) {
    const auto path = std::filesystem::temp_directory_path() / ("planor_ok_" + std::to_string(::getpid()) + ".txt");
    std::ofstream(path) << "# greet\ntype \"hi\"\nwait 3\nquit\n";
    setenv("PLANOR_SCRIPT", path.c_str(), 1);
    // The child echoes each key to stderr, where the anchored pattern allows nothing but "hi". Its
    // loop has no exit, so code 0 can come only from the script's quit.
    EXPECT_EXIT(
        {
            set_host(make_headless_host());
            reset_machine();
            for (;;) {
                Regs r;
                r.set_ah(KB_READ);
                // Waits until a key is there, which lets machine time pass and the script move on.
                intr(INT_KEYBOARD, r);
                std::fprintf(stderr, "%c", r.al());
            }
        },
        ::testing::ExitedWithCode(0), "^hi$");
    unsetenv("PLANOR_SCRIPT");
    std::filesystem::remove(path);
}
