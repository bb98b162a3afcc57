// Runs the real dummygen in fresh folders and checks both streams, the exit status and the file.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "expected_lines.h"
#include "platform.h"
#include "run_process.h"
#include "test_files.h"

namespace {

std::string message(const std::string& hex_count, const std::string& name) {
  return filled(dummygen_announcement, {hex_count, name}) + line_end;
}

std::string system_error(int error) { return std::strerror(error) + std::string(line_end); }

class DummygenTest : public ::testing::Test {
 protected:
  ProcessResult run(const std::vector<std::string>& arguments,
                    const Redirection& redirection = {}) {
    return run_process(DUMMYGEN_PROGRAM, arguments, folder_.path(), redirection);
  }

  TempFolder folder_;
};

// Each run goes over an existing file that is longer than the new one.
TEST_F(DummygenTest, WritesTheCountThatTheMessageShows) {
  struct Case {
    const char* size;
    const char* shown;
    std::size_t bytes;
  };
  const Case cases[] = {
      {"100", "100", 256},    {"0x100", "100", 256},  {"0X100", "100", 256}, {"+100", "100", 256},
      {" \t100", "100", 256}, {"100xyz", "100", 256}, {"FF", "ff", 255},     {"0", "0", 0},
      {"100000000", "0", 0},  {"-0", "0", 0},         {"3E8", "3e8", 1000},  {"0x00000001", "1", 1},
      {"A", "a", 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("size argument '") + c.size + "'");
    write_file(folder_ / "dummy.bin", std::string(5000, 'x'));

    ProcessResult result = run({"dummy.bin", c.size});

    EXPECT_EQ(result.out, message(c.shown, "dummy.bin"));
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(folder_holds(folder_.path(), {{"dummy.bin", std::string(c.bytes, '\0')}}));
  }
}

TEST_F(DummygenTest, FurtherArgumentsAreIgnored) {
  ProcessResult result = run({"my dummy 'file'.bin", "10", "extra", "-compatiblerom"});
  EXPECT_EQ(result.out, message("10", "my dummy 'file'.bin"));
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.status, 0);
  EXPECT_TRUE(folder_holds(folder_.path(), {{"my dummy 'file'.bin", std::string(16, '\0')}}));
}

// An argument as typed, and as the programs show it in a file or pipe: unchanged where text is
// bytes (POSIX) or UTF-8, in the ANSI code page on Windows, with '?' for what the code page lacks.
struct Spelling {
  const char* typed;
  const char* in_1252;
  const char* in_932;
};

std::string redirected(const Spelling& spelling) {
  switch (redirected_code_page()) {
    case 1252:
      return spelling.in_1252;
    case 932:
      return spelling.in_932;
    default:
      return spelling.typed;
  }
}

bool code_page_is_known() {
  for (unsigned known : {0u, 1252u, 932u, 65001u}) {
    if (redirected_code_page() == known) {
      return true;
    }
  }
  return false;
}

// Names that look like other names, or that a code page cannot spell, each make exactly the file
// typed, in the current folder, and touch nothing else: neither a save.dat beside it nor a
// keep.dat in the folder above.
TEST(DummygenNameTest, EveryNameMakesExactlyTheFileTypedAndNothingElse) {
  if (!code_page_is_known()) {
    GTEST_SKIP() << "no expectations for code page " << redirected_code_page();
  }
  const Spelling names[] = {
      {u8"ｓａｖｅ.dat", "????.dat", "\x82\x93\x82\x81\x82\x96\x82\x85.dat"},
      {u8"save．dat", "save?dat",
       "save\x81"
       "Ddat"},
      {u8"..＼keep.dat", "..?keep.dat", "..\x81_keep.dat"},
      {u8"..∕keep.dat", "..?keep.dat", "..?keep.dat"},
      {u8"..¥keep.dat",
       "..\xa5"
       "keep.dat",
       "..?keep.dat"},
      {u8"Ｚ：ｘ.dat", "???.dat",
       "\x82y\x81"
       "F\x82\x98.dat"},
      {u8"セーブ.dat", "???.dat", "\x83Z\x81[\x83u.dat"},
      {u8"café.dat",
       "caf\xe9"
       ".dat",
       "caf?.dat"},
      {u8"\U0001F4BE.dat", "?.dat", "?.dat"},  // one character, two UTF-16 units
  };
  for (const Spelling& name : names) {
    SCOPED_TRACE(std::string("name '") + name.typed + "'");
    TempFolder parent;
    const std::filesystem::path folder = parent / "run";
    std::filesystem::create_directory(folder);
    write_file(parent / "keep.dat", "decoy above");
    write_file(folder / "save.dat", "decoy beside");

    ProcessResult result = run_process(DUMMYGEN_PROGRAM, {name.typed, "10"}, folder);

    EXPECT_EQ(result.out, message("10", redirected(name)));
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(
        folder_holds(folder, {{"save.dat", "decoy beside"}, {name.typed, std::string(16, '\0')}}));
    EXPECT_TRUE(folder_holds(parent.path(), {{"keep.dat", "decoy above"}, {"run", "<folder>"}}));
  }
}

// Where names are bytes, a name that is no UTF-8 (here Shift-JIS) is used byte for byte.
TEST_F(DummygenTest, NameThatIsNoUtf8IsUsedByteForByteWhereNamesAreBytes) {
  if (redirected_code_page() != 0) {
    GTEST_SKIP() << "names are Unicode on this system";
  }
  const std::string name = "\x83Z\x81[\x83u.dat";
  ProcessResult result = run({name, "10"});
  EXPECT_EQ(result.out, message("10", name));
  EXPECT_EQ(result.status, 0);
  EXPECT_TRUE(folder_holds(folder_.path(), {{name, std::string(16, '\0')}}));
}

// Windows takes names of up to 32767 units, far past the 260 of old (the programs declare that they
// know long paths); POSIX has no such limit below its own.
TEST_F(DummygenTest, NameOfMoreThan260UnitsMakesItsFile) {
  const std::string folders = std::string(100, 'd') + "/" + std::string(100, 'e');
  const std::string name = folders + "/" + std::string(70, 'f') + ".dat";
  std::filesystem::create_directories(folder_ / folders);
  ProcessResult result = run({name, "10"});
  EXPECT_EQ(result.out, message("10", name));
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(read_file(folder_ / name), std::string(16, '\0'));
}

// A command line near Windows' limit of 32767 units, of characters that take three bytes each in
// UTF-8: every one of them arrives.
TEST_F(DummygenTest, LongestArgumentsArriveWhole) {
  if (!code_page_is_known()) {
    GTEST_SKIP() << "no expectations for code page " << redirected_code_page();
  }
  const std::size_t count = 11000;
  std::string typed;
  std::string in_932;
  for (std::size_t at = 0; at < count; ++at) {
    typed += u8"セ";
    in_932 += "\x83Z";
  }
  const std::string in_1252(count, '?');
  const Spelling size{typed.c_str(), in_1252.c_str(), in_932.c_str()};
  ProcessResult result = run({"x.dat", typed});
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, filled(dummygen_invalid_size, {redirected(size)}) + line_end);
  EXPECT_EQ(result.status, seen_status(-1));
}

// A terminal takes control characters as commands (ESC starts a sequence that clears the screen):
// each one shows as '?', C0 and DEL, and C1, which is two bytes in UTF-8 and one byte in the 8-bit
// sets; every other character reaches the terminal unchanged. The locale's name says whether the
// terminal reads UTF-8, installed or not; its codeset ends at a modifier.
TEST_F(DummygenTest, ControlCharactersShowAsQuestionMarksOnATerminal) {
  if (!can_run_in_terminal()) {
    GTEST_SKIP() << "the tests give no terminal to a program here";
  }
  struct Case {
    const char* locale;
    const char* typed;
    const char* shown;
  };
  const Case cases[] = {
      {"LANG=C.UTF-8", "\x1B[2J\x01\x1F\x7F", "?[2J???"},
      {"LANG=C.UTF-8", "\xC2\x80\xC2\x9F\xC2\x9B", "???"},
      {"LANG=C.UTF-8", "\xC2\xA0\xC2\xA1\xC2\xBF\xC3\xA9", "\xC2\xA0\xC2\xA1\xC2\xBF\xC3\xA9"},
      {"LC_CTYPE=xx_XX.utf8", "\xC2\x9B", "?"},
      {"LANG=xx_XX.UTF-8@euro", "\xC2\x9B", "?"},
      {"LC_ALL=C", "\x80\x9F\xA0\xFF\x7F", "??\xA0\xFF?"},
      {"LANG=C.UTF", "\xC2\x9B", "\xC2?"},
      {"LANG=C.UTF-16", "\xC2\x9B", "\xC2?"},
      {"LANG=UTF-8", "\xC2\x9B", "\xC2?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.locale) + ", size argument '" + c.typed + "'");
    Redirection terminal;
    terminal.terminal = true;
    terminal.environment = {c.locale};
    ProcessResult result = run({"x.dat", c.typed}, terminal);
    EXPECT_EQ(result.out, filled(dummygen_invalid_size, {c.shown}) + "\n");
    EXPECT_EQ(result.status, seen_status(-1));
  }
}

TEST_F(DummygenTest, TooFewArgumentsEndSilentlyWithMinusOne) {
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{}, std::vector<std::string>{"dummy.bin"}}) {
    ProcessResult result = run(arguments);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, seen_status(-1));
    EXPECT_TRUE(folder_holds(folder_.path(), {}));
  }
}

// A mistyped size must not destroy the file that the name points at. Full-width digits are no
// hexadecimal digits.
TEST_F(DummygenTest, SizeWithoutANumberIsAnErrorAndTouchesNothing) {
  if (!code_page_is_known()) {
    GTEST_SKIP() << "no expectations for code page " << redirected_code_page();
  }
  const Spelling sizes[] = {
      {"", "", ""},
      {"zz", "zz", "zz"},
      {"  ", "  ", "  "},
      {"-", "-", "-"},
      {"+", "+", "+"},
      {"0x", "0x", "0x"},
      {"-0x", "-0x", "-0x"},
      {"x10", "x10", "x10"},
      {"save.dat", "save.dat", "save.dat"},
      {u8"１００", "???", "\x82P\x82O\x82O"},
      {u8"０x１０", "?x??", "\x82Ox\x82P\x82O"},
  };
  for (const Spelling& size : sizes) {
    SCOPED_TRACE(std::string("size argument '") + size.typed + "'");
    write_file(folder_ / "save.dat", "precious");

    ProcessResult result = run({"save.dat", size.typed});
    ProcessResult new_name = run({"new.dat", size.typed});

    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, filled(dummygen_invalid_size, {redirected(size)}) + line_end);
    EXPECT_EQ(result.status, seen_status(-1));
    EXPECT_EQ(new_name.status, seen_status(-1));
    EXPECT_TRUE(folder_holds(folder_.path(), {{"save.dat", "precious"}}));
  }
}

TEST_F(DummygenTest, NameThatCannotBeOpenedGivesTheSystemsErrorText) {
  std::filesystem::create_directory(folder_ / "folder");
  struct Case {
    const char* name;
    int error;
  };
  for (Case c :
       {Case{"no/such/dummy.bin", ENOENT}, Case{"folder", folder_open_error}, Case{"", ENOENT}}) {
    SCOPED_TRACE(std::string("name '") + c.name + "'");
    ProcessResult result = run({c.name, "100"});
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, system_error(c.error));
    EXPECT_EQ(result.status, seen_status(-1));
    EXPECT_TRUE(folder_holds(folder_.path(), {{"folder", "<folder>"}}));
  }
}

// The full device takes the open and refuses the writes, as a full disk does.
TEST_F(DummygenTest, WriteFailureIsReportedAfterTheMessage) {
  const std::string device = full_device();
  if (device.empty()) {
    GTEST_SKIP() << "needs a device that refuses writes";
  }
  for (const char* size : {"100", "400000"}) {
    SCOPED_TRACE(std::string("size argument '") + size + "'");
    ProcessResult result = run({device, size});
    EXPECT_EQ(result.out, message(size, device));
    EXPECT_EQ(result.err, system_error(ENOSPC));
    EXPECT_EQ(result.status, seen_status(-1));
  }
}

// The file is written in full all the same, and never takes the place of the closed stream: the
// message must not end up inside it.
TEST_F(DummygenTest, RefusedOrClosedStandardOutputGivesMinusOne) {
  for (const Redirection& refusal : refusing_standard_outputs()) {
    SCOPED_TRACE(describe(refusal));
    write_file(folder_ / "dummy.bin", "an earlier file");
    ProcessResult result = run({"dummy.bin", "2000"}, refusal);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, seen_status(-1));
    EXPECT_TRUE(folder_holds(folder_.path(), {{"dummy.bin", std::string(0x2000, '\0')}}));
  }
}

// The null device and a terminal hold nothing to flush: they take every byte, and that is all that
// is asked of them.
TEST_F(DummygenTest, NullDeviceOrTerminalAsTheFileTakesEveryByte) {
  for (const char* size : {"10", "400000"}) {
    SCOPED_TRACE(std::string("size argument '") + size + "'");
    ProcessResult result = run({null_device, size});
    EXPECT_EQ(result.out, message(size, null_device));
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(folder_holds(folder_.path(), {}));
  }
  if (can_run_in_terminal()) {
    Redirection terminal;
    terminal.terminal = true;
    ProcessResult result = run({"/dev/stdout", "10"}, terminal);
    EXPECT_EQ(result.out, message("10", "/dev/stdout") + std::string(16, '\0'));
    EXPECT_EQ(result.status, 0);
  }
}

TEST_F(DummygenTest, StandardOutputToTheNullDeviceIsNoRefusal) {
  ProcessResult result = run({"dummy.bin", "10"}, {null_device});
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.status, 0);
  EXPECT_TRUE(folder_holds(folder_.path(), {{"dummy.bin", std::string(16, '\0')}}));
}

// Past a file-size limit (ulimit -f) the write fails like any other, with the system's text, in
// place of a signal that ends the process silently.
TEST_F(DummygenTest, FileSizeLimitIsAnError) {
  if (!can_limit_file_size()) {
    GTEST_SKIP() << "the system has no limit on the size of files";
  }
  for (const char* size : {"20000", "200000"}) {
    SCOPED_TRACE(std::string("size argument '") + size + "'");
    Redirection limited;
    limited.file_size_limit = 64 * 1024;
    ProcessResult result = run({"dummy.bin", size}, limited);
    EXPECT_EQ(result.out, message(size, "dummy.bin"));
    EXPECT_EQ(result.err, system_error(EFBIG));
    EXPECT_EQ(result.status, seen_status(-1));
  }
}

TEST_F(DummygenTest, LogOfBothStreamsReadsInOrder) {
  const std::string device = full_device();
  if (device.empty()) {
    GTEST_SKIP() << "needs a device that refuses writes";
  }
  TempFolder elsewhere;
  const std::string log = (elsewhere / "log").string();
  ProcessResult result = run({device, "100"}, {log, false, true});
  EXPECT_EQ(result.status, seen_status(-1));
  EXPECT_EQ(read_file(log), message("100", device) + system_error(ENOSPC));
}

// A real file system that fills up: the space for a large file is refused at once.
TEST_F(DummygenTest, DiskThatFillsUpIsAnError) {
  SmallFileSystem disk(64 * 1024);
  if (!disk.mounted()) {
    GTEST_SKIP() << disk.why_not();
  }
  for (const char* size : {"20000", "400000"}) {
    SCOPED_TRACE(std::string("size argument '") + size + "'");
    ProcessResult result = run_process(DUMMYGEN_PROGRAM, {"dummy.bin", size}, disk.path());
    EXPECT_EQ(result.out, message(size, "dummy.bin"));
    EXPECT_EQ(result.err, system_error(ENOSPC));
    EXPECT_EQ(result.status, seen_status(-1));
  }
}

// Where the file system cannot allocate the space of a large run of zeros ahead, they are written.
TEST_F(DummygenTest, LargeFileOnAFileSystemThatCannotAllocateIsWritten) {
  SmallFileSystem disk(0, Allocation::unsupported);
  if (!disk.mounted()) {
    GTEST_SKIP() << disk.why_not();
  }
  for (const char* size : {"100000", "123457"}) {
    SCOPED_TRACE(std::string("size argument '") + size + "'");
    ProcessResult result = run_process(DUMMYGEN_PROGRAM, {"dummy.bin", size}, disk.path());
    EXPECT_EQ(result.out, message(size, "dummy.bin"));
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 0);
    const std::string written = read_file(disk.path() / "dummy.bin");
    EXPECT_EQ(written.size(), std::stoul(size, nullptr, 16));
    EXPECT_EQ(written.find_first_not_of('\0'), std::string::npos);
  }
}

// The largest count, 0xFFFFFFFF bytes, given as -1. Only a sample of the file is read back: the
// rest is checked by its size and by the space it really takes (it must not be sparse).
TEST_F(DummygenTest, MinusOneGivesTheLargestFileInFull) {
  const std::uint64_t count = 0xFFFFFFFFu;
  if (std::filesystem::space(folder_.path()).available < count + (std::uint64_t{4} << 30)) {
    GTEST_SKIP() << "needs 8 GiB of free space in the temporary folder";
  }
  ProcessResult result = run({"big.bin", "-1"});
  EXPECT_EQ(result.out, message("ffffffff", "big.bin"));
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.status, 0);

  const std::filesystem::path big = folder_ / "big.bin";
  ASSERT_EQ(std::filesystem::file_size(big), count);
  EXPECT_GE(allocated_bytes(big), count);
  std::ifstream file(big, std::ios::binary);
  std::string sample(1 << 16, 'x');
  for (std::uint64_t offset : {std::uint64_t{0}, count / 2, count - sample.size()}) {
    file.seekg(static_cast<std::streamoff>(offset));
    file.read(sample.data(), static_cast<std::streamsize>(sample.size()));
    EXPECT_EQ(sample, std::string(sample.size(), '\0')) << "at offset " << offset;
  }
}

}  // namespace
