// Runs the real dummygen in fresh folders and checks both streams, the exit status and the file.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform.h"
#include "run_process.h"
#include "test_files.h"

namespace {

std::string message(const std::string& hex_count, const std::string& name) {
  return "Genarating 0x" + hex_count + " bytes of dummy file '" + name + "'." + line_end;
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

TEST_F(DummygenTest, NameIsUsedByteForByteAndFurtherArgumentsAreIgnored) {
  const std::string name = "my dummy \x82\xb1 'file'.bin";
  ProcessResult result = run({name, "10", "extra", "-compatiblerom"});
  EXPECT_EQ(result.out, message("10", name));
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.status, 0);
  EXPECT_TRUE(folder_holds(folder_.path(), {{name, std::string(16, '\0')}}));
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

// A mistyped size must not destroy the file that the name points at.
TEST_F(DummygenTest, SizeWithoutANumberIsAnErrorAndTouchesNothing) {
  for (const char* size : {"", "zz", "  ", "-", "+", "0x", "-0x", "x10", "save.dat"}) {
    SCOPED_TRACE(std::string("size argument '") + size + "'");
    write_file(folder_ / "save.dat", "precious");

    ProcessResult result = run({"save.dat", size});
    ProcessResult new_name = run({"new.dat", size});

    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "dummygen: invalid size '" + std::string(size) +
                              "': expected a hexadecimal byte count" + line_end);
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
  std::vector<Redirection> refusals = {Redirection{"", true}};
  if (!full_device().empty()) {
    refusals.push_back(Redirection{full_device()});
  }
  for (const Redirection& refusal : refusals) {
    SCOPED_TRACE(refusal.stdout_closed ? "standard output closed" : "standard output full");
    ProcessResult result = run({"dummy.bin", "10"}, refusal);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, seen_status(-1));
    EXPECT_TRUE(folder_holds(folder_.path(), {{"dummy.bin", std::string(16, '\0')}}));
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
