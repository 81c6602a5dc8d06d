// DOS files on the host: case-insensitive names, separators, drives, the
// CP437 conversion, wildcards, the directory search and the handle services.
// Every test runs in a fresh temporary folder that is the current directory.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>

#include "scratch_folder.h"
#include "platform/dos/dos_files.h"

using namespace pc;
namespace fs = std::filesystem;

namespace {

class DosFiles : public ::testing::Test {
protected:
    void SetUp() override {
        scratch_.emplace("dos");
        dir_ = scratch_->path();
    }
    void TearDown() override { scratch_.reset(); }
    static void put(const std::string& host_name, const std::string& bytes) {
        std::ofstream(host_name, std::ios::binary) << bytes;
    }
    static std::string get(const std::string& host_name) {
        std::ifstream in(host_name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // Reads a whole file through the DOS name; "" with the error otherwise.
    static std::string read_dos(const std::string& name, DosError* err = nullptr) {
        DosHandle h = 0;
        const DosError e = dos_open(name, DosAccess::read, h);
        if (err) *err = e;
        if (e != DosError::ok) return "";
        char buf[256];
        size_t got = 0;
        EXPECT_EQ(dos_read(h, buf, sizeof buf, got), DosError::ok);
        EXPECT_EQ(dos_close(h), DosError::ok);
        return std::string(buf, got);
    }
    static std::vector<std::string> find_all(const std::string& mask, uint8_t attr) {
        std::vector<std::string> names;
        DosSearch s;
        DosFindEntry e;
        for (DosError r = dos_find_first(mask, attr, s, e); r == DosError::ok;
             r = dos_find_next(s, e))
            names.push_back(e.name);
        return names;
    }
    std::optional<ScratchFolder> scratch_;
    fs::path dir_;
};

}  // namespace

TEST_F(DosFiles, OpenFindsHostNamesCaseInsensitivelyThroughEitherSeparator) {
    put("palette.scr", "pal");
    fs::create_directory("sub");
    put("sub/File.txt", "sub file");
    fs::create_directory("Deep");
    fs::create_directory("Deep/er");
    put("Deep/er/x.Bin", "deep");
    // Each part of a path is matched on its own: a trailing dot is dropped from a folder or a file
    // name, a drive letter without a separator means the current folder, and .. leads back up.
    const struct {
        const char* dos;
        const char* content;
    } cases[] = {
        {"PALETTE.SCR", "pal"},
        {"palette.scr", "pal"},
        {"PaLeTtE.ScR", "pal"},
        {"PALETTE.SCR.", "pal"},
        {"C:PALETTE.SCR", "pal"},
        {"sub\\FILE.TXT", "sub file"},
        {"SUB/file.txt", "sub file"},
        {"SUB.\\FILE.TXT", "sub file"},
        {"c:sub\\file.txt", "sub file"},
        {"DEEP\\ER\\X.BIN", "deep"},
        {".\\SUB\\..\\palette.SCR", "pal"},
    };
    for (const auto& c : cases) {
        DosError e = DosError::ok;
        EXPECT_EQ(read_dos(c.dos, &e), c.content) << c.dos;
        EXPECT_EQ(e, DosError::ok) << c.dos;
    }
}

TEST_F(DosFiles, AbsolutePathWithDriveCStartsAtTheHostRoot) {
    put("abs.txt", "root");
    // dir_ begins with a slash, so the name reads C:/tmp/... and tests an absolute path, with only
    // the last part in a case the host does not have.
    const std::string dos = "C:" + (dir_ / "ABS.TXT").string();  // mixed: host dirs, DOS leaf
    EXPECT_EQ(read_dos(dos), "root");
}

TEST_F(DosFiles, ExactSpellingWinsOverOtherCaseVariants) {
    // This needs a host file system that tells case apart; otherwise the three calls would write
    // one file.
    put("data.bin", "lower");
    put("DATA.BIN", "upper");
    put("Data.Bin", "mixed");
    EXPECT_EQ(read_dos("data.bin"), "lower");
    EXPECT_EQ(read_dos("DATA.BIN"), "upper");
    EXPECT_EQ(read_dos("Data.Bin"), "mixed");
    // No exact spelling: the first host name in byte order.
    EXPECT_EQ(read_dos("dAtA.bIn"), "upper");
}

TEST_F(DosFiles, MissingNamesAndBadNamesGiveDosErrors) {
    put("file.txt", "x");
    const struct {
        // A std::string and not a char pointer, because one case has a NUL in the middle and needs
        // its explicit length of 9 to keep the rest. In the table, a missing last part is
        // file_not_found, while a missing folder, or a file used as one, is path_not_found.
        std::string dos;
        DosError want;
    } cases[] = {
        {"NOPE.TXT", DosError::file_not_found},
        {"NOSUB\\FILE.TXT", DosError::path_not_found},
        {"FILE.TXT\\X", DosError::path_not_found},
        {"D:FILE.TXT", DosError::invalid_drive},
        {"", DosError::invalid_name},
        {std::string("FI\0LE.TXT", 9), DosError::invalid_name},
        {"FI\x01LE.TXT", DosError::invalid_name},
        {"FILE*.TXT", DosError::invalid_name},
        {"FILE?.TXT", DosError::invalid_name},
        {"A|B", DosError::invalid_name},
        {"A\\\\B", DosError::invalid_name},
        {"SUB\\", DosError::invalid_name},
        {"1:FILE.TXT", DosError::invalid_name},
        {std::string(300, 'A'), DosError::invalid_name},
    };
    for (const auto& c : cases) {
        DosError e = DosError::ok;
        read_dos(c.dos, &e);
        EXPECT_EQ(e, c.want) << c.dos;
        // Create has to refuse the same malformed names. Names that are merely missing are left
        // out, since creating NOPE.TXT would rightly succeed.
        if (c.want == DosError::invalid_name || c.want == DosError::invalid_drive) {
            DosHandle h = 0;
            EXPECT_EQ(dos_create(c.dos, h), c.want) << c.dos;
        }
    }
}

TEST_F(DosFiles, CreateKeepsTheSpellingOfANewNameAndReusesAnExistingOne) {
    DosHandle h = 0;
    ASSERT_EQ(dos_create("NEW.PBM", h), DosError::ok);
    ASSERT_EQ(dos_write(h, "abc", 3), DosError::ok);
    ASSERT_EQ(dos_close(h), DosError::ok);
    EXPECT_EQ(get("NEW.PBM"), "abc");

    put("old.pbm", "old contents");
    ASSERT_EQ(dos_create("OLD.PBM", h), DosError::ok);
    ASSERT_EQ(dos_write(h, "n", 1), DosError::ok);
    ASSERT_EQ(dos_close(h), DosError::ok);
    // Creating over an existing file empties it first: one written byte leaves "n", not "nld
    // contents". The host keeps its lower-case name.
    EXPECT_EQ(get("old.pbm"), "n");
    // On a host that ignores case both spellings exist and are one file, so this fails only if a
    // second file appeared.
    EXPECT_FALSE(fs::exists("OLD.PBM") && !fs::equivalent("OLD.PBM", "old.pbm"));
}

TEST_F(DosFiles, Cp437NamesAreUtf8OnTheHost) {
    DosHandle h = 0;
    // 82h is e-acute in CP437 and becomes the two bytes C3 A9 in the host name.
    ASSERT_EQ(dos_create("\x82T\x82.TXT", h), DosError::ok);  // e-acute T e-acute
    ASSERT_EQ(dos_close(h), DosError::ok);
    EXPECT_TRUE(fs::exists("\xC3\xA9T\xC3\xA9.TXT"));
    std::string back;
    ASSERT_TRUE(host_name_to_dos("\xE2\x95\x94\xC2\xA0.X", back));  // box corner, nbsp
    EXPECT_EQ(back, "\xC9\xFF.X");
    EXPECT_EQ(dos_name_to_host("\xC9\xFF.X"), "\xE2\x95\x94\xC2\xA0.X");
    EXPECT_FALSE(host_name_to_dos("\xE6\x97\xA5.txt", back));  // no CP437 form
    EXPECT_FALSE(host_name_to_dos("\xFF\xFE.txt", back));      // not UTF-8
    EXPECT_FALSE(host_name_to_dos("\xC3", back));              // cut short
    EXPECT_FALSE(host_name_to_dos("\xC0\x80", back));          // overlong NUL
}

TEST_F(DosFiles, Cp437ConversionRoundTripsEveryHighByte) {
    // The counter is an int because a uint8_t would wrap from FFh to 0 and the loop would not end.
    for (int b = 0x80; b <= 0xFF; ++b) {
        const std::string dos(1, char(b));
        std::string back;
        ASSERT_TRUE(host_name_to_dos(dos_name_to_host(dos), back)) << b;
        EXPECT_EQ(back, dos) << b;
    }
}

TEST(DosWildcards, MatchAsDosMatchesNameAndExtensionApart) {
    const struct {
        const char* mask;
        const char* name;
        bool match;
    } cases[] = {
        {"*.pbm", "A.PBM", true},         {"*.pbm", "b.pbm", true},
        {"*.pbm", "C.PB", false},         {"*.pbm", "PBM", false},
        {"*.pbm", "X.PBMX", false},       {"temp???.pbm", "temp001.pbm", true},
        {"temp???.pbm", "TEMP1.PBM", true}, {"temp???.pbm", "temp.pbm", true},
        {"temp???.pbm", "temp0001.pbm", false}, {"temp???.pbm", "tmp1.pbm", false},
        {"temp???.pbm", "temp001.pb", false}, {"*.*", "A.PBM", true},
        {"*.*", "NOEXT", true},           {"*", "NOEXT", true},
        {"*", "A.TXT", false},            {"a?c", "ABC", true},
        {"a?c", "axc", true},             {"a?c", "AC", false},
        {"a?c", "ABCD", false},           {"a?c", "ABC.TXT", false},
        {"a*b.txt", "AXX.TXT", true},     {"*.p?m", "X.PGM", true},
        {"*.p?m", "X.PM", false},         {"*.?", "X", true},
        {"LONGNAME12.TXT", "LONGNAME.TXT", true}, {"?????????.???", "ABCDEFGH.XYZ", true},
        {"*.*", "..", true},              {"*.pbm", "..", false},
        {"*.", "NOEXT", true},            {"*.", "A.TXT", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dos_wildcard_match(c.mask, c.name), c.match) << c.mask << " vs " << c.name;
}

TEST_F(DosFiles, SearchListsUpperCase83NamesWithSizesInHostOrder) {
    put("b.pbm", "12345");
    put("A.PBM", "1");
    put("temp1.pbm", "22");
    put("temp001.pbm", "333");
    put("temp0001.pbm", "4444");
    put("c.txt", "x");
    put("longfilename.pbm", "skipped: not 8.3");
    put("two.dots.pbm", "skipped");
    // This name relies on a host file system that accepts arbitrary bytes.
    put("\xFF\xFE.pbm", "skipped: not UTF-8");
    fs::create_directory("dir.pbm");
    DosSearch s;
    DosFindEntry e;
    // Attribute 0 asks for ordinary files, so dir.pbm is passed over although it fits the mask.
    ASSERT_EQ(dos_find_first("*.PBM", 0, s, e), DosError::ok);
    EXPECT_EQ(e.name, "A.PBM");
    EXPECT_EQ(e.size, 1u);
    EXPECT_EQ(e.attr & ATTR_DIRECTORY, 0);
    // The order is that of the host names in bytes: A before b, and temp0001 before temp001
    // because 0 sorts before 1 at the third digit.
    EXPECT_EQ(find_all("*.PBM", 0),
              (std::vector<std::string>{"A.PBM", "B.PBM", "TEMP0001.PBM", "TEMP001.PBM",
                                        "TEMP1.PBM"}));
    EXPECT_EQ(find_all("temp???.pbm", 0),
              (std::vector<std::string>{"TEMP001.PBM", "TEMP1.PBM"}));
    const auto all = find_all("*.*", ATTR_ANY);
    // Compared as a set, so this check does not depend on where . and .. come in the listing.
    const std::set<std::string> got(all.begin(), all.end());
    EXPECT_EQ(got, (std::set<std::string>{".", "..", "A.PBM", "B.PBM", "C.TXT", "DIR.PBM",
                                          "TEMP0001.PBM", "TEMP001.PBM", "TEMP1.PBM"}));
}

TEST_F(DosFiles, SearchGivesDirectoriesOnlyWhenAskedAndReportsTheirAttribute) {
    put("f.dat", "x");
    fs::create_directory("d.dat");
    EXPECT_EQ(find_all("*.DAT", 0), (std::vector<std::string>{"F.DAT"}));
    DosSearch s;
    DosFindEntry e;
    // The directory attribute adds directories to the files and does not replace them, so F.DAT
    // still follows.
    ASSERT_EQ(dos_find_first("*.DAT", ATTR_DIRECTORY, s, e), DosError::ok);
    EXPECT_EQ(e.name, "D.DAT");
    EXPECT_EQ(e.attr, ATTR_DIRECTORY);
    ASSERT_EQ(dos_find_next(s, e), DosError::ok);
    EXPECT_EQ(e.name, "F.DAT");
    EXPECT_EQ(e.attr & ATTR_ARCHIVE, ATTR_ARCHIVE);
    EXPECT_EQ(dos_find_next(s, e), DosError::no_more_files);
}

TEST_F(DosFiles, SearchInANamedDirectoryReturnsBareNames) {
    fs::create_directory("Pics");
    put("Pics/ship.pbm", "s");
    EXPECT_EQ(find_all("pics\\*.pbm", 0), (std::vector<std::string>{"SHIP.PBM"}));
    EXPECT_EQ(find_all("C:PICS/*.*", 0), (std::vector<std::string>{"SHIP.PBM"}));
    DosSearch s;
    DosFindEntry e;
    // A folder that does not exist is path_not_found; a folder that exists but holds no match is
    // no_more_files.
    EXPECT_EQ(dos_find_first("NOWHERE\\*.*", ATTR_ANY, s, e), DosError::path_not_found);
    EXPECT_EQ(dos_find_first("*.ZZZ", ATTR_ANY, s, e), DosError::no_more_files);
    EXPECT_EQ(dos_find_first("A\x01*.*", ATTR_ANY, s, e), DosError::invalid_name);
    // Wildcards are accepted in the last part only; in a folder name they make the whole mask
    // invalid.
    EXPECT_EQ(dos_find_first("P*\\*.*", ATTR_ANY, s, e), DosError::invalid_name);
}

TEST_F(DosFiles, ReadWriteSeekSizeAndTruncateWorkOnBytes) {
    DosHandle h = 0;
    ASSERT_EQ(dos_create("T.BIN", h), DosError::ok);
    ASSERT_EQ(dos_write(h, "0123456789", 10), DosError::ok);
    int64_t v = 0;
    ASSERT_EQ(dos_size(h, v), DosError::ok);
    EXPECT_EQ(v, 10);
    ASSERT_EQ(dos_seek(h, 4), DosError::ok);
    char buf[8] = {};
    size_t got = 0;
    ASSERT_EQ(dos_read(h, buf, 3, got), DosError::ok);
    EXPECT_EQ(std::string(buf, got), "456");
    ASSERT_EQ(dos_tell(h, v), DosError::ok);
    EXPECT_EQ(v, 7);
    ASSERT_EQ(dos_seek(h, 4), DosError::ok);
    // Truncation cuts at the current position, which the seek has just put at 4.
    ASSERT_EQ(dos_truncate(h), DosError::ok);
    ASSERT_EQ(dos_size(h, v), DosError::ok);
    EXPECT_EQ(v, 4);
    ASSERT_EQ(dos_seek(h, 2), DosError::ok);
    // Eight bytes are asked for and two are left. That still counts as success, so callers have to
    // look at got to notice the end.
    ASSERT_EQ(dos_read(h, buf, 8, got), DosError::ok);
    EXPECT_EQ(std::string(buf, got), "23");  // short read at the end
    EXPECT_EQ(dos_seek(h, -1), DosError::read_fault);
    ASSERT_EQ(dos_close(h), DosError::ok);
    EXPECT_EQ(get("T.BIN"), "0123");
    EXPECT_EQ(dos_close(h), DosError::invalid_handle);
    EXPECT_EQ(dos_read(h, buf, 1, got), DosError::invalid_handle);
}

TEST_F(DosFiles, HandlesAreGivenOutLowestFirstAfterTheStandardDevices) {
    put("a", "a");
    DosHandle h1 = 0, h2 = 0, h3 = 0;
    ASSERT_EQ(dos_open("A", DosAccess::read, h1), DosError::ok);
    ASSERT_EQ(dos_open("A", DosAccess::read, h2), DosError::ok);
    // Handles 0 to 4 belong to the DOS standard devices, so the first file cannot get a lower
    // number than 5.
    EXPECT_GE(h1, 5);
    EXPECT_NE(h1, h2);
    ASSERT_EQ(dos_close(h1), DosError::ok);
    ASSERT_EQ(dos_open("A", DosAccess::read, h3), DosError::ok);
    // h2 is still open, so the freed number is filled again instead of the next one above h2 being
    // used.
    EXPECT_EQ(h3, h1);
    dos_close(h2);
    dos_close(h3);
}

TEST_F(DosFiles, ReadOnlyAccessRefusesWritesAndDirectoriesCannotBeOpened) {
    put("r.txt", "r");
    fs::create_directory("dir");
    DosHandle h = 0;
    ASSERT_EQ(dos_open("R.TXT", DosAccess::read, h), DosError::ok);
    EXPECT_EQ(dos_write(h, "x", 1), DosError::write_fault);
    dos_close(h);
    EXPECT_EQ(get("r.txt"), "r");
    // The directory is found by name and then refused, so the error is access_denied and not
    // file_not_found; create and delete answer alike.
    EXPECT_EQ(dos_open("DIR", DosAccess::read, h), DosError::access_denied);
    EXPECT_EQ(dos_create("DIR", h), DosError::access_denied);
    EXPECT_EQ(dos_delete("DIR"), DosError::access_denied);
}

TEST_F(DosFiles, DeleteAndRenameResolveNamesCaseInsensitively) {
    put("gone.txt", "g");
    put("from.txt", "new");
    put("to.txt", "old");
    EXPECT_EQ(dos_delete("GONE.TXT"), DosError::ok);
    EXPECT_FALSE(fs::exists("gone.txt"));
    EXPECT_EQ(dos_delete("GONE.TXT"), DosError::file_not_found);
    // Rename replaces a target that already exists, and the result keeps the target's host
    // spelling, to.txt.
    EXPECT_EQ(dos_rename("FROM.TXT", "TO.TXT"), DosError::ok);
    EXPECT_EQ(get("to.txt"), "new");
    EXPECT_FALSE(fs::exists("from.txt"));
    EXPECT_TRUE(dos_same_file("TO.TXT", "./to.txt"));
    EXPECT_FALSE(dos_same_file("TO.TXT", "MISSING"));
}

TEST_F(DosFiles, FileLevelFailuresThrowIoErrorNamingTheFile) {
    put("short.bin", "ab");
    File f;
    ASSERT_EQ(file_open_read(f, "SHORT.BIN"), DosError::ok);
    char buf[4];
    try {
        // The file has two bytes. Unlike dos_read, which reports a short count as success,
        // block_read treats anything less than the full amount as an error.
        block_read(f, buf, 3);
        FAIL() << "a read past the end must throw";
    } catch (const IoError& e) {
        // The exception carries the name as the caller spelled it, not the host's short.bin.
        EXPECT_EQ(e.file, "SHORT.BIN");
        EXPECT_EQ(std::string(e.what()), "I/O error on \"SHORT.BIN\": " + e.reason);
    }
    file_close(f);
    EXPECT_FALSE(f.is_open());
    EXPECT_THROW(file_close(f), IoError);
    EXPECT_THROW(file_pos(f), IoError);
    EXPECT_NE(file_open_read(f, "NONE.BIN"), DosError::ok);
    // A failed open leaves the File closed, so is_open can be relied on after an error.
    EXPECT_FALSE(f.is_open());
    EXPECT_THROW(file_create_or_fail(f, "NODIR\\X.BIN"), IoError);
}

TEST_F(DosFiles, ReadAheadNeverShowsInPositionsWritesOrTruncation) {
    put("r.bin", "0123456789");
    DosHandle h = 0;
    ASSERT_EQ(dos_open("R.BIN", DosAccess::read_write, h), DosError::ok);
    char buf[16] = {};
    size_t got = 0;
    ASSERT_EQ(dos_read(h, buf, 2, got), DosError::ok);
    int64_t pos = 0;
    ASSERT_EQ(dos_tell(h, pos), DosError::ok);
    EXPECT_EQ(pos, 2);
    // Starts as true so that the check below passes only if the call really stores false.
    bool end = true;
    ASSERT_EQ(dos_at_end(h, end), DosError::ok);
    EXPECT_FALSE(end);
    ASSERT_EQ(dos_write(h, "ab", 2), DosError::ok);  // lands at 2, not after the read-ahead
    ASSERT_EQ(dos_tell(h, pos), DosError::ok);
    EXPECT_EQ(pos, 4);
    ASSERT_EQ(dos_read(h, buf, 2, got), DosError::ok);
    // The write covered positions 2 and 3, so reading goes on at 4 with the old bytes; data
    // fetched before the write must not be replayed from 2.
    EXPECT_EQ(std::string(buf, got), "45");
    ASSERT_EQ(dos_seek(h, 0), DosError::ok);
    ASSERT_EQ(dos_read(h, buf, sizeof buf, got), DosError::ok);
    EXPECT_EQ(std::string(buf, got), "01ab456789");
    ASSERT_EQ(dos_at_end(h, end), DosError::ok);
    EXPECT_TRUE(end);
    ASSERT_EQ(dos_seek(h, 3), DosError::ok);
    ASSERT_EQ(dos_read(h, buf, 1, got), DosError::ok);
    EXPECT_EQ(buf[0], 'b');
    ASSERT_EQ(dos_truncate(h), DosError::ok);  // at 4, after the byte just read
    ASSERT_EQ(dos_close(h), DosError::ok);
    EXPECT_EQ(get("r.bin"), "01ab");
}

TEST_F(DosFiles, SmallAndLargeReadsTogetherDeliverEveryByteOnce) {
    std::string big;
    // The repeating alphabet makes a dropped or doubled byte shift the letters after it, which the
    // comparison at the end shows.
    for (int i = 0; i < 10000; ++i) big += char('a' + i % 26);
    put("big.bin", big);
    File f;
    ASSERT_EQ(file_open_read(f, "BIG.BIN"), DosError::ok);
    File copy = f;  // shares the handle and so the position
    std::string got(10000, '\0');
    block_read(f, got.data(), 1);
    // The one-byte read may have fetched more than it returned, so this large read through the
    // other File has to begin at byte 1 and not where the host file stands. The sizes 1, 5000 and
    // 4999 add up to the whole file.
    block_read(copy, got.data() + 1, 5000);
    block_read(f, got.data() + 5001, 4999);
    EXPECT_EQ(got, big);
    EXPECT_TRUE(file_eof(copy));
    EXPECT_EQ(file_pos(f), 10000);
    // One close is enough, because both File values refer to the same handle.
    file_close(f);
}

TEST_F(DosFiles, NamesAreFoundRightAfterTheFolderChanges) {
    put("one.txt", "1");
    EXPECT_EQ(read_dos("ONE.TXT"), "1");
    put("two.txt", "2");  // at once, maybe within the same clock tick
    // The folder's time stamp may not have moved since the last lookup, so a remembered listing
    // trusted on that time alone would miss the new file.
    EXPECT_EQ(read_dos("TWO.TXT"), "2");
    fs::remove("one.txt");
    put("One.txt", "new one");
    // The same DOS name now belongs to a host file spelled differently, so an earlier match to
    // one.txt must not be reused.
    EXPECT_EQ(read_dos("ONE.TXT"), "new one");
    fs::remove("two.txt");
    DosError e = DosError::ok;
    read_dos("TWO.TXT", &e);
    EXPECT_EQ(e, DosError::file_not_found);
    fs::create_directory("sub");
    put("sub/one.txt", "in sub");
    fs::current_path("sub");  // same relative folder name, another folder
    EXPECT_EQ(read_dos("ONE.TXT"), "in sub");
    fs::current_path(dir_);
}
