// The byte streams on a file system that fails on demand (fake_file_system.h): every error that
// a read, a write or a close can meet must reach the caller, and every call that the system only
// half did or that a signal interrupted must be finished, without a byte lost or doubled.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "byte_stream.h"
#include "copy_whole_file.h"
#include "fake_file_system.h"
#include "test_files.h"

namespace {

constexpr std::size_t block = 64 * 1024;

struct Case {
  const char* what;
  std::vector<InjectedFault> faults;
  bool copied;    // copy_whole_file's result
  int error = 0;  // errno after a failed copy
};

// A source of two stream buffers and a bit: the first block goes straight from the source's
// buffer to the system, the rest through the destination's.
TEST(ByteStreamFaults, CopyReportsEveryFailureAndFinishesEveryPartialCall) {
  const std::string source = pattern_bytes(2 * block + 1000, 40);
  const Case cases[] = {
      {"nothing fails", {}, true},
      {"the first write, of a whole block, fails",
       {{FileCall::write, "out", 1, ENOSPC}},
       false,
       ENOSPC},
      {"the last write fails", {{FileCall::write, "out", 2, EIO}}, false, EIO},
      {"the destination's close fails", {{FileCall::close, "out", 1, EIO}}, false, EIO},
      {"the source's close fails", {{FileCall::close, "in", 1, EIO}}, false, EIO},
      {"a read after the first block fails", {{FileCall::read, "in", 2, EIO}}, false, EIO},
      {"a signal interrupts the first read", {{FileCall::read, "in", 1, EINTR}}, true},
      {"a signal interrupts a later read", {{FileCall::read, "in", 3, EINTR}}, true},
      {"a signal interrupts a write", {{FileCall::write, "out", 1, EINTR}}, true},
      {"a signal interrupts the opens",
       {{FileCall::open, "in", 1, EINTR}, {FileCall::open, "out", 1, EINTR}},
       true},
      {"a write takes one byte", {{FileCall::write, "out", 1, 0, 1}}, true},
      {"writes take part of their bytes",
       {{FileCall::write, "out", 1, 0, block - 1}, {FileCall::write, "out", 3, 0, 7}},
       true},
      {"reads bring part of a block", {{FileCall::read, "in", 1, 0, 10}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeFileSystem files;
    files.add_file("in", source);
    for (const InjectedFault& fault : c.faults) {
      files.inject(fault);
    }

    errno = 0;
    const bool copied = copy_whole_file("in", "out");

    EXPECT_EQ(copied, c.copied);
    EXPECT_EQ(files.open_files(), 0u);
    if (c.copied) {
      EXPECT_TRUE(same_bytes(files.bytes("out"), source));
    } else {
      EXPECT_EQ(errno, c.error);
    }
  }
}

// After a failed write the stream has failed: nothing more goes to the system, however much more
// there is to write (an endless input would otherwise be read forever).
TEST(ByteStreamFaults, NothingIsWrittenAfterTheFirstFailedWrite) {
  struct Writer {
    const char* what;
    void (*write)(ByteStream& source, ByteStream& destination);
  };
  const Writer writers[] = {
      {"copy_to_end", [](ByteStream& in, ByteStream& out) { copy_to_end(in, out); }},
      {"copy_counted", [](ByteStream& in, ByteStream& out) { copy_counted(in, out, 40 * block); }},
      {"fill_zero", [](ByteStream&, ByteStream& out) { fill_zero(out, 40 * block); }},
      {"write_byte",
       [](ByteStream&, ByteStream& out) {
         for (std::size_t count = 0; count < 3 * block; ++count) {
           write_byte(out, 1);
         }
       }},
  };
  for (const Writer& writer : writers) {
    SCOPED_TRACE(writer.what);
    FakeFileSystem files;
    files.allow_allocation(false);
    files.add_file("in", pattern_bytes(20 * block, 41));
    files.inject({FileCall::write, "out", 1, ENOSPC});
    Stream source = open_read("in");
    Stream destination = open_write("out");
    ASSERT_TRUE(source && destination);

    writer.write(*source, *destination);

    EXPECT_TRUE(stream_failed(*destination));
    EXPECT_EQ(files.calls(FileCall::write, "out"), 1);
    EXPECT_FALSE(close_stream(std::move(destination)));
    EXPECT_EQ(errno, ENOSPC);
    EXPECT_TRUE(close_stream(std::move(source)));
  }
}

// More than one buffer through write_byte: a flush one byte late writes past the buffer, which
// the sanitizer build reports.
TEST(ByteStreamFaults, WriteByteFlushesEachFullBuffer) {
  const std::string bytes = pattern_bytes(3 * block + 5, 42);
  FakeFileSystem files;
  files.inject({FileCall::write, "out", 2, 0, 100});
  Stream destination = open_write("out");
  ASSERT_TRUE(destination);
  for (char byte : bytes) {
    write_byte(*destination, static_cast<unsigned char>(byte));
  }
  ASSERT_TRUE(close_stream(std::move(destination)));
  EXPECT_TRUE(same_bytes(files.bytes("out"), bytes));
}

// Every count that dummygen takes, in full, up to the largest, whether the file system allocates
// the zeros or they are written: a count taken as signed somewhere on the way leaves the upper
// half empty.
TEST(ByteStreamFaults, FillZeroWritesEveryCountInFull) {
  for (std::uint32_t count : {0u, 1u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu}) {
    for (bool allocated : {true, false}) {
      SCOPED_TRACE(std::to_string(count) + (allocated ? ", allocated by the file system" : ""));
      FakeFileSystem files;
      files.allow_allocation(allocated);
      Stream destination = open_write("big");
      ASSERT_TRUE(destination);
      fill_zero(*destination, count);
      ASSERT_TRUE(close_stream(std::move(destination)));
      EXPECT_EQ(files.size("big"), count);
      EXPECT_TRUE(files.only_zeros("big"));
      if (count == 0xFFFFFFFFu) {
        const auto blocks = static_cast<int>((std::uint64_t{count} + block - 1) / block);
        EXPECT_EQ(files.calls(FileCall::write, "big"), allocated ? 0 : blocks);
      }
    }
  }
}

TEST(ByteStreamFaults, AllocationThatFailsIsAWriteError) {
  FakeFileSystem files;
  files.inject({FileCall::allocate, "big", 1, ENOSPC});
  Stream destination = open_write("big");
  ASSERT_TRUE(destination);
  fill_zero(*destination, 100 * block);
  EXPECT_FALSE(close_stream(std::move(destination)));
  EXPECT_EQ(errno, ENOSPC);
}

}  // namespace
