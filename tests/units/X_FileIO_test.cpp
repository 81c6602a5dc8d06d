// X_FileIO: master files written and read back byte for byte, lookups that
// prefer the master over the disk, bad masters, the readers and the name
// helpers. Every test runs in a fresh temporary folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <set>

#include "scratch_folder.h"
#include "X_FileIO.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::string;

// Low byte first: 0x1234 becomes 34 12.
Bytes le16(uint16_t v) { return {char(v & 0xFF), char(v >> 8)}; }
Bytes le32(uint32_t v) { return le16(uint16_t(v)) + le16(uint16_t(v >> 16)); }

// The fields are unsigned so that a test can plant values such as 0xFFFFFFFF, which the reader
// takes as negative.
struct RawEntry {
    std::string name;
    uint32_t offset;
    uint32_t size;
};

// A master directory exactly as the format lays it out, with any values.
Bytes raw_dir(uint16_t count, const std::vector<RawEntry>& entries) {
    // The count is written as given and not taken from entries, so a directory can promise more
    // entries than it holds.
    Bytes b = le16(count);
    // An entry is a length byte, the name, then offset and size of four bytes each: nine bytes
    // plus the name.
    for (const auto& e : entries) b += char(e.name.size()) + e.name + le32(e.offset) + le32(e.size);
    return b;
}

// A well-formed master of the given files.
Bytes make_master(const std::vector<std::pair<std::string, Bytes>>& files) {
    // The contents start after the whole directory, so its length must be summed before the first
    // offset is known. For "A" and "BC" that is 2 + 10 + 11 = 23.
    uint32_t offset = 2;
    for (const auto& f : files) offset += uint32_t(f.first.size()) + 9;
    std::vector<RawEntry> entries;
    Bytes contents;
    for (const auto& f : files) {
        entries.push_back({f.first, offset, uint32_t(f.second.size())});
        offset += uint32_t(f.second.size());
        contents += f.second;
    }
    return raw_dir(uint16_t(files.size()), entries) + contents;
}

class FileIO : public ::testing::Test {
protected:
    void SetUp() override {
        scratch_.emplace("fileio");
        dir_ = scratch_->path();
    }
    void TearDown() override {
        DoneMaster();
        scratch_.reset();
    }
    static void put(const std::string& host_name, const Bytes& bytes) {
        std::ofstream(host_name, std::ios::binary) << bytes;
    }
    static Bytes get(const std::string& host_name) {
        std::ifstream in(host_name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    static Bytes read_n(File& f, size_t n) {
        Bytes b;
        for (size_t i = 0; i < n; ++i) b += char(ReadByte(f));
        return b;
    }
    // Reads a named file the way loaders do.
    static Bytes load(const std::string& name) {
        const int32_t size = GetFileSize(name);
        File f;
        if (!OpenRead(f, name)) return "<not found>";
        Bytes b = read_n(f, size_t(size));
        CloseFile(f);
        return b;
    }
    // The handle the next open gets: 5 unless some file was left open.
    static pc::DosHandle next_handle() {
        put("probe", "p");
        pc::DosHandle h = 0;
        EXPECT_EQ(pc::dos_open("probe", pc::DosAccess::read, h), pc::DosError::ok);
        pc::dos_close(h);
        return h;
    }
    std::optional<ScratchFolder> scratch_;
    fs::path dir_;
};

}  // namespace

TEST_F(FileIO, WriteMasterFilePlacesAAt23AndBCAt26) {
    put("A", "abc");
    put("BC", "hello");
    InitMaster();
    ASSERT_TRUE(AddMasterFile("A"));
    ASSERT_TRUE(AddMasterFile("BC"));
    EXPECT_EQ(MasterCount(), 2);
    WriteMasterFile("M.DAT");
    DoneMaster();
    // "\x01" and "A" are separate literals because a hex escape takes every hex digit that
    // follows: "\x01A" would be the single byte 1Ah. The offsets are 2 + 10 + 11 = 23 for A and 23
    // + 3 = 26 for BC.
    const Bytes want = le16(2) + "\x01" "A" + le32(23) + le32(3) + "\x02" "BC" + le32(26) +
                       le32(5) + "abc" + "hello";
    EXPECT_EQ(get("M.DAT"), want);
    // The master is built under this temporary name, which must be gone after a successful write.
    EXPECT_FALSE(fs::exists("M.DAT.$$$"));
}

TEST_F(FileIO, AddMasterFileRefusesEmptyMissingAndDirectoriesAndKeepsTheNameAsGiven) {
    put("empty", "");
    put("data.bin", "12");
    fs::create_directory("sub");
    InitMaster();
    // Names match host files whatever their case, so EMPTY does find "empty" and is refused for
    // having no bytes.
    EXPECT_FALSE(AddMasterFile("EMPTY"));
    EXPECT_FALSE(AddMasterFile("MISSING"));
    EXPECT_FALSE(AddMasterFile("SUB"));
    // One length byte holds at most 255, so a name of 256 characters can't be stored.
    EXPECT_FALSE(AddMasterFile(std::string(256, 'x')));
    EXPECT_EQ(MasterCount(), 0);
    EXPECT_TRUE(AddMasterFile("data.BIN"));
    EXPECT_EQ(InMasterFile("DATA.BIN"), 0);  // lookups go to the disk while building
    WriteMasterFile("M");
    // The name keeps its mixed case in the directory. The contents start at 2 + (8 + 9) = 19.
    EXPECT_EQ(get("M"), le16(1) + "\x08" "data.BIN" + le32(19) + le32(2) + "12");
}

TEST_F(FileIO, The1024thFileIsRefused) {
    InitMaster();
    for (int i = 1; i <= 1024; ++i) {
        const std::string name = "F" + std::to_string(i);
        put(name, "x");
        // Each file exists and has a byte in it, so only the limit of 1023 entries can refuse the
        // last one.
        EXPECT_EQ(AddMasterFile(name), i <= 1023) << i;
    }
    EXPECT_EQ(MasterCount(), 1023);
}

TEST_F(FileIO, OpenReadTakesMasterEntriesAtTheirOffsetsAndSharesTheMasterHandle) {
    put("M.DAT", make_master({{"A", "abc"}, {"BC", "hello"}}));
    ASSERT_TRUE(OpenMasterFile("m.dat"));
    EXPECT_EQ(MasterCount(), 2);
    // Positions count from 1, which leaves 0 to mean "not in the master".
    EXPECT_EQ(InMasterFile("bc"), 2);
    EXPECT_EQ(GetFileSize("a"), 3);
    File f;
    ASSERT_TRUE(OpenRead(f, "a"));
    EXPECT_EQ(read_n(f, 3), "abc");
    // Opening an entry only sets the position in the shared master. After the three bytes of A the
    // next byte is the first of BC.
    EXPECT_EQ(ReadByte(f), 'h');  // not bounded by the entry
    CloseFile(f);                  // leaves the master open
    EXPECT_EQ(load("BC"), "hello");
    EXPECT_EQ(load("A"), "abc");
    File g;
    ASSERT_TRUE(OpenRead(g, "BC"));
    // f still holds its old handle number after CloseFile, which is what makes this comparison
    // possible.
    EXPECT_EQ(g.handle, f.handle);
    EXPECT_EQ(pc::file_pos(g), 26);
    CloseFile(g);
}

TEST_F(FileIO, LookupIsCaseInsensitiveButWholeNameSoADirectoryPartGoesToTheDisk) {
    put("M.DAT", make_master({{"PIC.PBM", "packed"}, {"x.pbm", "lower"}}));
    fs::create_directory("data");
    // The packed and loose copies differ in length as well as text, so both the size and the
    // contents tell which one was used.
    put("data/pic.pbm", "loose");
    ASSERT_TRUE(OpenMasterFile("M.DAT"));
    EXPECT_EQ(InMasterFile("pic.pbm"), 1);
    EXPECT_EQ(InMasterFile("X.PBM"), 2);  // stored names are upper-cased on reading
    // The stored name is compared with the whole string asked for; the directory part is not
    // stripped first.
    EXPECT_EQ(InMasterFile("DATA\\PIC.PBM"), 0);
    EXPECT_EQ(load("pic.pbm"), "packed");
    EXPECT_EQ(load("DATA\\PIC.PBM"), "loose");
    EXPECT_EQ(GetFileSize("DATA\\PIC.PBM"), 5);
}

TEST_F(FileIO, MasterWinsOverTheDiskAndOtherNamesComeFromTheDisk) {
    put("M.DAT", make_master({{"A", "abc"}, {"A", "second"}}));
    put("a", "DISK");
    put("z.txt", "zed");
    ASSERT_TRUE(OpenMasterFile("M.DAT"));
    EXPECT_EQ(InMasterFile("A"), 1);  // the first of two equal names
    EXPECT_EQ(load("A"), "abc");
    EXPECT_EQ(GetFileSize("Z.TXT"), 3);
    File f;
    ASSERT_TRUE(OpenRead(f, "Z.TXT"));
    // The number is kept aside so DOS itself can be asked whether the handle is still valid after
    // the close.
    const pc::DosHandle disk = f.handle;
    CloseFile(f);  // a disk file is really closed
    size_t got = 0;
    char c;
    EXPECT_EQ(pc::dos_read(disk, &c, 1, got), pc::DosError::invalid_handle);
    EXPECT_EQ(GetFileSize("NONE"), 0);
    EXPECT_FALSE(OpenRead(f, "NONE"));
}

TEST_F(FileIO, WithoutAMasterFilesComeFromTheDiskAndCloseNormally) {
    put("pic.pbm", "12345");
    EXPECT_EQ(InMasterFile("PIC.PBM"), 0);
    EXPECT_EQ(GetFileSize("PIC.PBM"), 5);
    EXPECT_EQ(load("PIC.PBM"), "12345");
    EXPECT_EQ(GetFileSize("NONE"), 0);
    File f;
    EXPECT_FALSE(OpenRead(f, "NONE"));
    // The failed open above must not use up a handle.
    EXPECT_EQ(next_handle(), 5);
    EXPECT_FALSE(OpenMasterFile("NONE"));
}

TEST_F(FileIO, ACountOf1500ShowsOnlyTheFirst1023Entries) {
    std::vector<std::pair<std::string, Bytes>> files;
    // The directory and its offsets cover all 1500 files. Offsets count from the start of the
    // master, so F1023 still reads correctly though the entries after it are ignored.
    for (int i = 1; i <= 1500; ++i) files.push_back({"F" + std::to_string(i), "y"});
    put("BIG.DAT", make_master(files));
    ASSERT_TRUE(OpenMasterFile("BIG.DAT"));
    EXPECT_EQ(MasterCount(), 1023);
    EXPECT_EQ(InMasterFile("F1023"), 1023);
    EXPECT_EQ(InMasterFile("F1024"), 0);
    // F1024 is looked for on the disk instead, where no such file exists, hence size 0.
    EXPECT_EQ(GetFileSize("F1024"), 0);
    EXPECT_EQ(load("F1023"), "y");
}

TEST_F(FileIO, ASecondOpenMasterFileFailsAndLeavesTheFirstOpen) {
    put("ONE.DAT", make_master({{"A", "one"}}));
    // Both masters hold an entry named A, so its contents show which master is in use.
    put("TWO.DAT", make_master({{"A", "two"}}));
    ASSERT_TRUE(OpenMasterFile("ONE.DAT"));
    EXPECT_FALSE(OpenMasterFile("TWO.DAT"));
    EXPECT_EQ(load("A"), "one");
    CloseMasterFile();
    EXPECT_EQ(MasterCount(), 0);
    ASSERT_TRUE(OpenMasterFile("TWO.DAT"));
    EXPECT_EQ(load("A"), "two");
}

TEST_F(FileIO, AnEmptyMasterOpensAndClosesFully) {
    // Two bytes are the smallest valid master: a count of zero and no entries.
    put("NIL.DAT", le16(0));
    put("ONE.DAT", make_master({{"A", "one"}}));
    ASSERT_TRUE(OpenMasterFile("NIL.DAT"));
    EXPECT_EQ(MasterCount(), 0);
    EXPECT_EQ(InMasterFile("A"), 0);
    CloseMasterFile();
    EXPECT_EQ(next_handle(), 5);  // the empty master was closed too
    EXPECT_TRUE(OpenMasterFile("ONE.DAT"));
}

TEST_F(FileIO, BadMastersThrowAClearErrorAndLeaveNoMasterOpen) {
    // The cases break the directory itself: too short for its count, cut inside an entry (a name
    // length of C8h, 200, with three bytes following), or an offset or size with the top bit set.
    // The whole master is then refused.
    const struct {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"empty file", ""},
        {"half a count", "\x01"},
        {"count 3, one entry", raw_dir(3, {{"A", 11, 0}})},
        {"count 65535, no entries", le16(0xFFFF)},
        {"name cut short", le16(1) + "\xC8" "ABC"},
        {"offset and size cut short", le16(1) + "\x01" "A" + le32(2)},
        {"negative offset", raw_dir(1, {{"A", 0xFFFFFFFF, 1}}) + "abc"},
        {"negative size", raw_dir(1, {{"A", 11, 0xFFFFFFF0}}) + "abc"},
    };
    put("GOOD.DAT", make_master({{"G", "good"}}));
    for (const auto& c : cases) {
        put("BAD.DAT", c.bytes);
        try {
            // The call must throw; a plain false is kept for a master that is missing or when one
            // is already open.
            OpenMasterFile("BAD.DAT");
            ADD_FAILURE() << c.what << ": opened";
        } catch (const pc::IoError& e) {
            EXPECT_EQ(e.file, "BAD.DAT") << c.what;
            EXPECT_NE(e.reason.find("master directory"), std::string::npos) << c.what;
        }
        // After the throw no trace may remain: no entries, no open handle, and nothing that stops
        // a good master from opening.
        EXPECT_EQ(MasterCount(), 0) << c.what;
        EXPECT_EQ(next_handle(), 5) << c.what;
        ASSERT_TRUE(OpenMasterFile("GOOD.DAT")) << c.what;
        CloseMasterFile();
    }
}

// One entry that promises bytes the file does not hold spoils only itself:
// the others (before and after it in the directory) read in full.
TEST_F(FileIO, AnEntryReachingPastTheEndFailsAloneAndTheOthersReadInFull) {
    // This is 32, so "aaa" lies at 32 and "cccc" at 35, and the file ends at 39. The first bad
    // entry asks for 35 + 5 = 40, one byte too many. In the last case the sum does not fit a
    // signed 32-bit number, so a check that adds carelessly would wrap and let it through.
    const uint32_t data = 2 + 3 * (1 + 1 + 8);  // where the contents start
    const struct {
        const char* what;
        RawEntry bad;
    } cases[] = {
        {"size past the end", {"B", data + 3, 5}},
        {"offset past the end", {"B", 1000, 1}},
        {"offset + size past 2 GB", {"B", 0x7FFFFFFF, 0x7FFFFFFF}},
    };
    for (const auto& c : cases) {
        put("M.DAT", raw_dir(3, {{"A", data, 3}, c.bad, {"C", data + 3, 4}}) + "aaacccc");
        ASSERT_TRUE(OpenMasterFile("M.DAT")) << c.what;
        EXPECT_EQ(MasterCount(), 3) << c.what;
        EXPECT_EQ(load("A"), "aaa") << c.what;
        EXPECT_EQ(load("C"), "cccc") << c.what;
        File f;
        // Asking for the size and opening must both refuse the entry, since a loader may start
        // with either.
        for (const auto& read : {std::function<void()>([] { GetFileSize("b"); }),
                                 std::function<void()>([&] { OpenRead(f, "B"); })}) {
            try {
                read();
                ADD_FAILURE() << c.what << ": the broken entry was read";
            } catch (const pc::IoError& e) {
                // The error gives the name in upper case, though one call asks for "b", and says
                // which master holds it.
                EXPECT_EQ(e.file, "B (in M.DAT)") << c.what;
                EXPECT_EQ(e.reason, "the entry reaches past the end of the master file") << c.what;
            }
        }
        EXPECT_EQ(load("C"), "cccc") << c.what;
        CloseMasterFile();
        EXPECT_EQ(next_handle(), 5) << c.what;
    }
}

TEST_F(FileIO, WriteMasterFileRefusesAnEntryThatCanNoLongerBeReadAndKeepsTheOldMaster) {
    // A file's size is recorded when it is added and the offsets follow from it. A file that has
    // since become shorter or longer would no longer fit its entry, so both count as errors, like
    // a deleted one.
    const struct {
        const char* what;
        void (*change)();
    } cases[] = {
        {"deleted", [] { fs::remove("b"); }},
        {"shrunk", [] { put("b", "b"); }},
        {"grown", [] { put("b", "bbbbbbbb"); }},
    };
    for (const auto& c : cases) {
        // All three files are written anew each round because the change of the round before has
        // altered or removed b.
        put("a", "aaa");
        put("b", "bbbb");
        put("OUT.DAT", "old master");
        InitMaster();
        ASSERT_TRUE(AddMasterFile("A"));
        ASSERT_TRUE(AddMasterFile("B"));
        // The change must fall between adding and writing; earlier, and AddMasterFile would just
        // record the new size.
        c.change();
        try {
            WriteMasterFile("OUT.DAT");
            ADD_FAILURE() << c.what << ": written";
        } catch (const pc::IoError& e) {
            EXPECT_EQ(e.file, "B") << c.what;
            EXPECT_NE(e.reason.find("OUT.DAT not written"), std::string::npos) << c.what;
        }
        DoneMaster();
        EXPECT_EQ(get("OUT.DAT"), "old master") << c.what;
        std::set<std::string> names;  // no temporary is left
        for (const auto& e : fs::directory_iterator(".")) names.insert(e.path().filename().string());
        // b is taken out because it exists in only some of the cases, and probe because
        // next_handle left it there in the round before.
        names.erase("b");
        names.erase("probe");
        EXPECT_EQ(names, (std::set<std::string>{"a", "OUT.DAT"})) << c.what;
        EXPECT_EQ(next_handle(), 5) << c.what;
    }
}

TEST_F(FileIO, WriteMasterFileReplacesAnExistingMaster) {
    // The old file has a lower-case name and is longer than the new master. The write to OUT.DAT
    // must replace this very file and leave none of its tail behind.
    put("out.dat", "an older, longer master file");
    put("a", "aaa");
    InitMaster();
    ASSERT_TRUE(AddMasterFile("A"));
    WriteMasterFile("OUT.DAT");
    DoneMaster();
    EXPECT_EQ(get("out.dat"), le16(1) + "\x01" "A" + le32(12) + le32(3) + "aaa");
    ASSERT_TRUE(OpenMasterFile("OUT.DAT"));
    EXPECT_EQ(load("a"), "aaa");
}

TEST_F(FileIO, WriteMasterFileCopiesLargeFilesInFull) {
    Bytes big;
    // The bytes wrap at 256 and run through every value, including 0, line feed and 1Ah, so a copy
    // that treats any byte specially would show.
    for (int i = 0; i < 5000; ++i) big += char(i * 7);
    put("BIG", big);
    put("S", "s");
    InitMaster();
    ASSERT_TRUE(AddMasterFile("BIG"));
    ASSERT_TRUE(AddMasterFile("S"));
    WriteMasterFile("M.DAT");
    DoneMaster();
    ASSERT_TRUE(OpenMasterFile("M.DAT"));
    EXPECT_EQ(load("BIG"), big);
    EXPECT_EQ(load("S"), "s");
    // The count takes 2 bytes, the entry for BIG 3 + 9, the entry for S 1 + 9, and the contents
    // 5000 + 1.
    EXPECT_EQ(fs::file_size("M.DAT"), 2u + 12 + 10 + 5001);
}

TEST_F(FileIO, ReadLineSplitsAtLineFeedsAndDropsCarriageReturns) {
    // A carriage return is dropped in the middle of a line too, so "E\rF" reads as "EF". The line
    // of 300 is cut to 255 and its other 45 characters are skipped, not handed out as the next
    // line.
    put("T.TXT", Bytes("AB\r\nCD") + "\nE\rF\n" + std::string(300, 'x') + "\nlast");
    File f;
    ASSERT_TRUE(OpenRead(f, "T.TXT"));
    EXPECT_EQ(ReadLine(f), "AB");
    EXPECT_EQ(ReadLine(f), "CD");
    EXPECT_EQ(ReadLine(f), "EF");
    EXPECT_EQ(ReadLine(f), std::string(255, 'x'));
    EXPECT_EQ(ReadLine(f), "last");
    // At the end of the file ReadLine gives an empty string, unlike ReadByte, which throws there.
    EXPECT_EQ(ReadLine(f), "");
    CloseFile(f);
}

TEST_F(FileIO, ReadersAreLittleEndianAndAReadPastTheEndIsFatal) {
    // "\x03" stands apart from "abc" because a, b and c are hex digits and would join the escape.
    // It is the length byte that ReadString expects.
    put("N.BIN", Bytes("\x34\x12") + "\xFE\xFF\xFF\xFF" + "\x03" "abc" + "\x07");
    File f;
    ASSERT_TRUE(OpenRead(f, "N.BIN"));
    EXPECT_EQ(ReadWord(f), 0x1234);
    EXPECT_EQ(ReadLong(f), -2);
    EXPECT_EQ(ReadString(f), "abc");
    EXPECT_EQ(ReadByte(f), 7);
    EXPECT_THROW(ReadByte(f), pc::IoError);
    CloseFile(f);
    EXPECT_THROW(CloseFile(f), pc::IoError);  // not open any more
}

TEST_F(FileIO, OpenWriteCreatesOrTruncatesAndFailsFatallyWhereItCannot) {
    put("w.bin", "long old contents");
    File f;
    OpenWrite(f, "W.BIN");
    pc::block_write(f, "new", 3);
    CloseFile(f);
    EXPECT_EQ(get("w.bin"), "new");
    // There is no result to test after OpenWrite: a folder that doesn't exist ends in an
    // exception, where OpenRead would return false.
    EXPECT_THROW(OpenWrite(f, "NODIR\\W.BIN"), pc::IoError);
}

TEST(FileIONames, ForceExtGivesTheWantedExtensionToTheLastComponentOnly) {
    // Backslash, slash and colon all end a directory part, and dots before the last of them stay.
    // In the last component everything from the first dot goes, so "a.b.c" becomes "A.SCR". The
    // result is in upper case.
    const struct {
        const char *name, *ext, *want;
    } cases[] = {
        {"pic", "PBM", "PIC.PBM"},     {"pic.gif", "PBM", "PIC.PBM"},
        {"a.b.c", "SCR", "A.SCR"},     {"..\\PIC", "PBM", "..\\PIC.PBM"},
        {"a.b/PIC", "GIF", "A.B/PIC.GIF"}, {"a.b\\pic.gif", "SCR", "A.B\\PIC.SCR"},
        {"art.v2/x.pbm", "PBM", "ART.V2/X.PBM"}, {"c:pic.x", "PCX", "C:PIC.PCX"},
        {"d.d\\e.e/f", "BM", "D.D\\E.E/F.BM"},
        {"PIC.PBM", "PBM", "PIC.PBM"}, {"pic.pbm", "PBM", "PIC.PBM"},
        {"pic.", "BM", "PIC.BM"},      {"x.pbm.pbm", "PBM", "X.PBM"},
        {"", "GIF", ".GIF"},
    };
    for (const auto& c : cases) EXPECT_EQ(ForceExt(c.name, c.ext), c.want) << c.name;
    // 254 characters plus ".PBM" would make 258; the result is cut to 255, the most a length byte
    // can hold.
    EXPECT_EQ(ForceExt(std::string(254, 'n'), "PBM").size(), 255u);
}

TEST(FileIONames, UpStrRaisesOnlyTheLettersAToZ) {
    // '{' is the byte just after 'z', so this also checks the upper end of the range.
    EXPECT_EQ(UpStr("abc xyz-09.{}"), "ABC XYZ-09.{}");
    EXPECT_EQ(UpStr("\x81\x82`"), "\x81\x82`");  // CP437 letters and the byte below 'a' stay
}
