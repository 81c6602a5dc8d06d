// Console text: CP437 <-> UTF-8, the terminal side, the text screen through
// the BIOS cursor, and line input with its end-of-input indication.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <thread>

#include "platform/dos/break_signal.h"
#include "platform/dos/console.h"
#include "platform/observe.h"
#include "platform/pc.h"
#include "platform/dos/runtime.h"

using namespace pc;

namespace {
struct Pair {
    uint8_t cp437;
    const char* utf8;
};
constexpr Pair PAIRS[] = {
    {'A', "A"},       {0x84, "ä"}, {0x94, "ö"}, {0x81, "ü"}, {0x8E, "Ä"}, {0x99, "Ö"},
    {0x9A, "Ü"},      {0xE1, "ß"}, {0x82, "é"}, {0x87, "ç"}, {0xA4, "ñ"}, {0x9C, "£"},
    {0xC9, "╔"},      {0xCD, "═"}, {0xBB, "╗"}, {0xB3, "│"}, {0xC4, "─"}, {0xC5, "┼"},
    {0xDA, "┌"},      {0xD9, "┘"}, {0xB0, "░"}, {0xDB, "█"}, {0xF8, "°"}, {0xFD, "²"},
    {0xE3, "π"},      {0x01, "☺"}, {0x03, "♥"}, {0x7F, "⌂"}, {0xFF, "\u00A0"},
};

std::string cp(std::initializer_list<uint8_t> bytes) { return std::string(bytes.begin(), bytes.end()); }

constexpr uint16_t CURSOR_COL = 0x0050, CURSOR_ROW = 0x0051;

class ConsoleText : public ::testing::Test {
protected:
    std::istringstream in;
    std::ostringstream out;
    void SetUp() override {
        inspect::reset_machine();
        forget_window();
        console_set_streams(&in, &out);
        poke8(BDA_SEG, BDA_VIDEO_MODE, 0x03);
        poke16(BDA_SEG, BDA_COLUMNS, 80);
        poke8(BDA_SEG, BDA_ROWS_MINUS_1, 24);
        poke8(BDA_SEG, CURSOR_COL, 0);
        poke8(BDA_SEG, CURSOR_ROW, 0);
    }
    void TearDown() override {
        console_set_streams(nullptr, nullptr);
        forget_window();
    }
    static uint8_t cell(int col, int row) { return peek8(TEXT_SEG, uint16_t(2 * (row * 80 + col))); }
    static uint8_t attr(int col, int row) { return peek8(TEXT_SEG, uint16_t(2 * (row * 80 + col) + 1)); }
};

// A keyboard service that hands out a fixed sequence of keys (AL = character).
std::vector<uint16_t> g_keys;
void install_fake_keyboard(std::vector<uint16_t> keys) {
    g_keys = std::move(keys);
    set_vector(0x16, register_handler([](Regs& r) {
                   if (r.ah() != 0) return;
                   if (g_keys.empty()) {
                       r.ax = 0;  // stands for "no keyboard"
                       return;
                   }
                   r.ax = g_keys.front();
                   g_keys.erase(g_keys.begin());
               }));
}
}  // namespace

TEST_F(ConsoleText, Cp437CharactersConvertBothWays) {
    for (const Pair& p : PAIRS) {
        EXPECT_EQ(cp437_to_utf8(cp({p.cp437})), p.utf8) << int(p.cp437);
        EXPECT_EQ(utf8_to_cp437(p.utf8), cp({p.cp437})) << p.utf8;
    }
}

TEST_F(ConsoleText, EveryCp437ByteSurvivesTheRoundTrip) {
    std::string all;
    for (int c = 0; c < 256; ++c) all += char(c);
    EXPECT_EQ(utf8_to_cp437(cp437_to_utf8(all)), all);
}

TEST_F(ConsoleText, TerminalControlsPassAndOtherLowBytesBecomeGlyphs) {
    EXPECT_EQ(cp437_to_utf8("a\tb\r\n\x07\x08"), "a\tb\r\n\x07\x08");
    EXPECT_EQ(cp437_to_utf8("\x02\x1A"), "☻→");
}

TEST_F(ConsoleText, CharactersCp437LacksAndBrokenUtf8BecomeTheReplacement) {
    EXPECT_EQ(utf8_to_cp437("1€ \xC3 x"), "1? ? x");
    EXPECT_EQ(utf8_to_cp437("\xE2\x82"), "?");
    EXPECT_EQ(utf8_to_cp437("€", '#'), "#");
    EXPECT_EQ(utf8_to_cp437("a\xF0\x9F\x98\x80" "b"), "a?b");  // a four-byte character is one replacement
    EXPECT_EQ(utf8_to_cp437("β"), cp({0xE1}));  // typed Greek beta for the sharp s
}

TEST_F(ConsoleText, OutputIsUtf8AtTheTerminalWithUnixLineEnds) {
    console_write_line(cp({'G', 'r', 0x81, 0xE1, 'e'}));
    console_write(cp({0xC9, 0xCD, 0xBB}));
    EXPECT_EQ(out.str(), "Grüße\n╔═╗");
}

TEST_F(ConsoleText, OutputLandsInTheTextScreenAtTheBiosCursor) {
    poke8(BDA_SEG, CURSOR_COL, 78);
    poke8(BDA_SEG, CURSOR_ROW, 3);
    console_write(cp({'a', 'b', 'c', 0x84}));  // wraps after column 79
    EXPECT_EQ(cell(78, 3), 'a');
    EXPECT_EQ(cell(79, 3), 'b');
    EXPECT_EQ(cell(0, 4), 'c');
    EXPECT_EQ(cell(1, 4), 0x84);
    EXPECT_EQ(attr(1, 4), 0x07);
    EXPECT_EQ(peek8(BDA_SEG, CURSOR_COL), 2);
    EXPECT_EQ(peek8(BDA_SEG, CURSOR_ROW), 4);
    console_write("\r\n\tx\by");
    EXPECT_EQ(cell(7, 5), ' ');
    EXPECT_EQ(cell(8, 5), 'y');  // the backspace moved back over the x
    EXPECT_EQ(peek8(BDA_SEG, CURSOR_COL), 9);
    EXPECT_EQ(peek8(BDA_SEG, CURSOR_ROW), 5);
}

TEST_F(ConsoleText, LineFeedOnTheLastRowScrollsTheScreenUp) {
    poke8(BDA_SEG, CURSOR_ROW, 23);
    console_write("top\r\nlast\r\n");
    EXPECT_EQ(cell(0, 22), 't');
    EXPECT_EQ(cell(0, 23), 'l');
    EXPECT_EQ(cell(0, 24), ' ');
    EXPECT_EQ(attr(0, 24), 0x07);
    EXPECT_EQ(peek8(BDA_SEG, CURSOR_ROW), 24);
}

TEST_F(ConsoleText, GraphicsModeLeavesTheTextBufferAlone) {
    poke8(BDA_SEG, BDA_VIDEO_MODE, 0x13);
    const auto before = cell(0, 0);
    console_write("xyz");
    EXPECT_NE(before, 'x');
    EXPECT_EQ(cell(0, 0), before);
    EXPECT_EQ(out.str(), "xyz");
}

TEST_F(ConsoleText, LinesFromStandardInputThenEndOfInput) {
    in.str("8\r\nh\xC3\xA4llo\n\nlast without end");
    std::string line;
    ASSERT_TRUE(console_read_line(line));
    EXPECT_EQ(line, "8");
    ASSERT_TRUE(console_read_line(line));
    EXPECT_EQ(line, cp({'h', 0x84, 'l', 'l', 'o'}));
    ASSERT_TRUE(console_read_line(line));
    EXPECT_EQ(line, "");
    ASSERT_TRUE(console_read_line(line));
    EXPECT_EQ(line, "last without end");
    EXPECT_FALSE(console_read_line(line));
    EXPECT_FALSE(console_read_line(line));  // and stays at the end
}

TEST_F(ConsoleText, LongInputLineIsCutAt255Characters) {
    in.str(std::string(300, 'x') + "\n");
    std::string line;
    ASSERT_TRUE(console_read_line(line));
    EXPECT_EQ(line.size(), MAX_LINE);
}

TEST_F(ConsoleText, OnceTheWindowIsOpenLinesComeFromTheBiosKeyboard) {
    in.str("from stdin\n");
    install_fake_keyboard({0x1E61, 0x3062, 0x0E08, 0x2E63, 0x4B00, 0x1C0D});  // a b BS c Left Enter
    ensure_window();
    std::string line;
    ASSERT_TRUE(console_read_line(line));
    EXPECT_EQ(line, "ac");
    EXPECT_EQ(cell(0, 0), 'a');  // echoed into the text screen
    EXPECT_EQ(cell(1, 0), 'c');
    EXPECT_FALSE(console_read_line(line));  // the keyboard gave out
}

namespace {
constexpr int EXIT_READ_A_LINE = 9;

// Standard input is a pipe with nothing in it; a Ctrl+C comes 100 ms into
// the prompt and a line only 3 s later. The run-time's own break handler
// ends the run with exit code 0 when the break acts; a read that goes on
// through the Ctrl+C gets the line and exits EXIT_READ_A_LINE.
[[noreturn]] void prompt_then_ctrl_c() {
    int fds[2];
    if (pipe(fds) != 0) std::exit(1);
    dup2(fds[0], STDIN_FILENO);
    inspect::reset_machine();
    forget_window();
    install_break_signal();
    std::thread sender([fd = fds[1]] {
        sigset_t only_int;
        sigemptyset(&only_int);
        sigaddset(&only_int, SIGINT);
        pthread_sigmask(SIG_BLOCK, &only_int, nullptr);  // the prompt's thread gets it
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        kill(getpid(), SIGINT);
        std::this_thread::sleep_for(std::chrono::seconds(3));
        (void)!write(fd, "late\n", 5);
    });
    sender.detach();
    std::string line;
    console_read_line(line);
    std::exit(EXIT_READ_A_LINE);
}
}  // namespace

TEST(ConsolePrompt, CtrlCAtAPromptOnStandardInputActsAtOnceAsTheBreakKey) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(prompt_then_ctrl_c(), ::testing::ExitedWithCode(0), "\\^C");
}
