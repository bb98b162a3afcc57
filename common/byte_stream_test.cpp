#include "byte_stream.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

#include "copy_whole_file.h"
#include "platform.h"
#include "test_files.h"

namespace {

class ByteStreamTest : public ::testing::Test {
 protected:
  std::string path(const std::string& name) const { return (folder_ / name).string(); }

  // What a write stream leaves in a new file after write_to has run on it.
  template <typename Writer>
  std::string written_by(Writer write_to) {
    Stream destination = open_write(path("out").c_str());
    EXPECT_TRUE(destination);
    write_to(*destination);
    EXPECT_TRUE(close_stream(std::move(destination)));
    return read_file(folder_ / "out");
  }

  // What copy_to_end takes from the source's position to its end.
  std::string rest_of(ByteStream& source) {
    std::uint64_t copied = 0;
    const std::string written =
        written_by([&](ByteStream& out) { copied = copy_to_end(source, out); });
    EXPECT_EQ(copied, written.size());
    return written;
  }

  // The next count bytes as read_counted gives them, padding_byte beyond the end.
  static std::string next_bytes(ByteStream& source, std::size_t count) {
    std::string bytes(count, '\0');
    read_counted(source, reinterpret_cast<unsigned char*>(bytes.data()), count);
    return bytes;
  }

  Stream reader_of(const std::string& bytes) {
    write_file(folder_ / "in", bytes);
    Stream source = open_read(path("in").c_str());
    EXPECT_TRUE(source);
    return source;
  }

  TempFolder folder_;
};

// Reads at the end find nothing: no bytes for copy_to_end, padding for read_counted, again and
// again.
TEST_F(ByteStreamTest, EmptyFileGivesNothingOnEveryRead) {
  Stream source = reader_of("");
  for (int read = 0; read < 3; ++read) {
    EXPECT_EQ(rest_of(*source), "");
    EXPECT_EQ(next_bytes(*source, 2), "\xFF\xFF");
  }
  EXPECT_TRUE(close_stream(std::move(source)));
}

TEST_F(ByteStreamTest, EndStateLastsUntilSeek) {
  Stream source = reader_of("AB");
  EXPECT_EQ(rest_of(*source), "AB");
  EXPECT_EQ(rest_of(*source), "");
  EXPECT_EQ(next_bytes(*source, 1), "\xFF");
  struct Case {
    std::uint64_t offset;
    const char* rest;
  };
  for (Case c :
       {Case{0, "AB"}, Case{1, "B"}, Case{2, ""}, Case{3, ""}, Case{1000, ""}, Case{0, "AB"}}) {
    seek_to(*source, c.offset);
    EXPECT_EQ(rest_of(*source), c.rest) << c.offset;
  }
  seek_to(*source, 0);
  EXPECT_EQ(next_bytes(*source, 3), "AB\xFF");
  EXPECT_EQ(rest_of(*source), "");
  EXPECT_TRUE(close_stream(std::move(source)));
}

// Files larger than the stream buffer, with seeks inside and outside what is buffered.
TEST_F(ByteStreamTest, SeekReadsTheByteAtTheOffsetAnywhereInALargeFile) {
  const std::string bytes = pattern_bytes(300000, 1);
  Stream source = reader_of(bytes);
  for (std::uint64_t offset : {0u, 65535u, 65536u, 200000u, 10u, 299999u, 131072u, 5u}) {
    seek_to(*source, offset);
    EXPECT_EQ(next_bytes(*source, 1), bytes.substr(offset, 1)) << offset;
  }
  seek_to(*source, 299990);
  EXPECT_EQ(rest_of(*source), bytes.substr(299990));
  seek_to(*source, 300000);
  EXPECT_EQ(rest_of(*source), "");
  EXPECT_TRUE(close_stream(std::move(source)));
}

TEST_F(ByteStreamTest, WriteByteStoresTheLowEightBits) {
  const std::string written = written_by([](ByteStream& out) {
    for (int value : {-1, 0x160, 256, 0x41, 255}) {
      write_byte(out, value);
    }
  });
  EXPECT_EQ(written, std::string("\xFF\x60\x00\x41\xFF", 5));
}

TEST_F(ByteStreamTest, LineEndsAndEndOfTextPassUnchanged) {
  const std::string bytes("\x0D\x0A\x0A\x1A\xFF\x0D", 6);
  Stream source = reader_of(bytes);
  EXPECT_EQ(rest_of(*source), bytes);
  seek_to(*source, 0);
  EXPECT_EQ(next_bytes(*source, bytes.size()), bytes);
  EXPECT_TRUE(close_stream(std::move(source)));
}

TEST_F(ByteStreamTest, CopyCountedPadsWithFFBeyondTheEnd) {
  const std::string bytes = pattern_bytes(300, 2);
  Stream source = reader_of(bytes);
  seek_to(*source, 200);
  const std::string written = written_by([&](ByteStream& out) {
    copy_counted(*source, out, 2048);
    copy_counted(*source, out, 2048);
  });
  EXPECT_TRUE(same_bytes(written, bytes.substr(200) + std::string(1948 + 2048, '\xFF')));
  EXPECT_TRUE(close_stream(std::move(source)));
}

TEST_F(ByteStreamTest, CopyCountedAdvancesOverWhatItCopied) {
  const std::string bytes = pattern_bytes(200000, 3);
  Stream source = reader_of(bytes);
  const std::string written = written_by([&](ByteStream& out) {
    copy_counted(*source, out, 70000);
    write_byte(out, static_cast<unsigned char>(next_bytes(*source, 1)[0]));
    copy_counted(*source, out, 1);
  });
  EXPECT_TRUE(same_bytes(written, bytes.substr(0, 70002)));
  EXPECT_TRUE(close_stream(std::move(source)));
}

TEST_F(ByteStreamTest, FillZeroWritesCountZeros) {
  for (std::uint32_t count : {0u, 5u, 70000u}) {
    const std::string written = written_by([&](ByteStream& out) {
      write_byte(out, '<');
      fill_zero(out, count);
      write_byte(out, '>');
    });
    EXPECT_EQ(written, "<" + std::string(count, '\0') + ">") << count;
  }
}

// Large runs may be allocated by the file system instead of written: they must read back as
// zeros in the right place, with the file's space really taken.
TEST_F(ByteStreamTest, LargeZeroFillReadsBackAsZerosAndIsNotSparse) {
  const std::uint32_t count = 3 * 1024 * 1024 + 7;
  const std::string written = written_by([&](ByteStream& out) {
    write_byte(out, '<');
    fill_zero(out, count);
    write_byte(out, '>');
  });
  EXPECT_TRUE(same_bytes(written, "<" + std::string(count, '\0') + ">"));
  EXPECT_GE(allocated_bytes(folder_ / "out"), static_cast<std::uint64_t>(count));
}

TEST_F(ByteStreamTest, WholeCopyCopiesEveryByteValueAndEmptyFiles) {
  std::string every_value;
  for (int value = 0; value < 256; ++value) {
    every_value += static_cast<char>(value);
  }
  for (const std::string& bytes : {every_value, std::string(), pattern_bytes(150000, 4)}) {
    write_file(folder_ / "source", bytes);
    ASSERT_TRUE(copy_whole_file(path("source").c_str(), path("copy").c_str()));
    EXPECT_TRUE(same_bytes(read_file(folder_ / "copy"), bytes));
  }
}

TEST_F(ByteStreamTest, WholeCopyWithMissingSourceLeavesTheDestinationAlone) {
  write_file(folder_ / "copy", "keep");
  EXPECT_FALSE(copy_whole_file(path("missing").c_str(), path("copy").c_str()));
  EXPECT_EQ(read_file(folder_ / "copy"), "keep");
  EXPECT_FALSE(copy_whole_file(path("missing").c_str(), path("new").c_str()));
  EXPECT_FALSE(std::filesystem::exists(folder_ / "new"));
}

TEST_F(ByteStreamTest, WholeCopyFailsWhenTheDestinationCannotBeOpenedOrWritten) {
  write_file(folder_ / "source", "bytes");
  std::filesystem::create_directory(folder_ / "folder");
  EXPECT_FALSE(copy_whole_file(path("source").c_str(), path("folder").c_str()));
  const std::string device = full_device();
  if (!device.empty()) {
    EXPECT_FALSE(copy_whole_file(path("source").c_str(), device.c_str()));
  }
  EXPECT_EQ(read_file(folder_ / "source"), "bytes");
}

TEST_F(ByteStreamTest, OpenWriteEmptiesAnExistingFileAtOnce) {
  write_file(folder_ / "out", "old contents");
  Stream destination = open_write(path("out").c_str());
  ASSERT_TRUE(destination);
  EXPECT_EQ(read_file(folder_ / "out"), "");
  EXPECT_TRUE(close_stream(std::move(destination)));
  EXPECT_EQ(read_file(folder_ / "out"), "");
}

TEST_F(ByteStreamTest, OpenFailuresGiveNoStreamAndTellWhy) {
  std::filesystem::create_directory(folder_ / "folder");
  errno = 0;
  EXPECT_FALSE(open_read(path("missing").c_str()));
  EXPECT_EQ(errno, ENOENT);
  EXPECT_FALSE(std::filesystem::exists(folder_ / "missing"));
  errno = 0;
  EXPECT_FALSE(open_read(path("folder").c_str()));
  EXPECT_EQ(errno, folder_open_error);
  errno = 0;
  EXPECT_FALSE(open_write(path("folder").c_str()));
  EXPECT_EQ(errno, folder_open_error);
  errno = 0;
  EXPECT_FALSE(open_write(path("no/such/folder").c_str()));
  EXPECT_EQ(errno, ENOENT);
  // A name whose folder is missing, or that is longer than any the system takes, is a failure
  // that says so: neither a link to nothing nor a refusal of access.
  const std::string too_long = path(std::string(40000, 'n'));
  for (const std::string& name : {path("no/such/folder"), too_long}) {
    const int expected = name == too_long ? ENAMETOOLONG : ENOENT;
    SCOPED_TRACE(name.size() > 100 ? "a name of 40000 characters" : name);
    for (bool create : {false, true}) {
      KeptOpen found = KeptOpen::existing;
      errno = 0;
      EXPECT_FALSE(open_write_kept(name.c_str(), create, found));
      EXPECT_EQ(found, create || expected != ENOENT ? KeptOpen::failed : KeptOpen::missing);
      EXPECT_EQ(errno, expected);
    }
    FileIdentity unused{};
    errno = 0;
    EXPECT_EQ(file_look(name.c_str(), unused), expected == ENOENT ? Look::nothing : Look::failed);
    EXPECT_EQ(errno, expected);
    errno = 0;
    EXPECT_FALSE(open_read(name.c_str()));
    EXPECT_EQ(errno, expected);
  }
}

// With no descriptor left, an open fails before it makes or empties a file, so that nothing is
// ever made that would have to be taken back.
TEST_F(ByteStreamTest, NoDescriptorLeftMakesAndEmptiesNothing) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizers' runtime needs descriptors of its own";
#endif
  write_file(folder_ / "kept", "kept bytes");
  {
    AllDescriptorsTaken taken;
    for (bool create : {true, false}) {
      KeptOpen found = KeptOpen::existing;
      errno = 0;
      EXPECT_FALSE(open_write_kept(path(create ? "made" : "kept").c_str(), create, found));
      EXPECT_EQ(found, KeptOpen::failed);
      EXPECT_TRUE(errno == EMFILE || errno == ENFILE) << std::strerror(errno);
    }
    errno = 0;
    EXPECT_FALSE(open_write(path("kept").c_str()));
    EXPECT_TRUE(errno == EMFILE || errno == ENFILE) << std::strerror(errno);
  }
  EXPECT_FALSE(std::filesystem::exists(folder_ / "made"));
  EXPECT_EQ(read_file(folder_ / "kept"), "kept bytes");
}

// The full device accepts the open and refuses every write, as a full disk does.
TEST_F(ByteStreamTest, CloseReportsWritesThatDidNotReachTheFile) {
  const std::string device = full_device();
  if (device.empty()) {
    GTEST_SKIP() << "needs a device that refuses writes";
  }
  struct Case {
    const char* what;
    void (*write)(ByteStream&);
  };
  const Case cases[] = {
      {"one byte", [](ByteStream& out) { write_byte(out, 0); }},
      {"small fill", [](ByteStream& out) { fill_zero(out, 100); }},
      {"large fill", [](ByteStream& out) { fill_zero(out, 4 * 1024 * 1024); }},
  };
  for (const Case& c : cases) {
    Stream destination = open_write(device.c_str());
    ASSERT_TRUE(destination) << c.what;
    c.write(*destination);
    errno = 0;
    EXPECT_FALSE(close_stream(std::move(destination))) << c.what;
    EXPECT_EQ(errno, ENOSPC) << c.what;
  }
  Stream unused = open_write(device.c_str());
  ASSERT_TRUE(unused);
  EXPECT_TRUE(close_stream(std::move(unused))) << "nothing written, nothing lost";
}

}  // namespace
