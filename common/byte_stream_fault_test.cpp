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

constexpr std::size_t block = stream_block_size;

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
      // file_sync itself leaves alone what is no file on a disk: whatever it reports is a failure.
      {"the destination's flush fails", {{FileCall::sync, "out", 1, EINVAL}}, false, EINVAL},
      {"a read after the first block fails", {{FileCall::read, "in", 2, EIO}}, false, EIO},
      // The first error is the one that says what went wrong: the rest follow from it.
      {"a write fails, then the destination's close",
       {{FileCall::write, "out", 1, ENOSPC}, {FileCall::close, "out", 1, EIO}},
       false,
       ENOSPC},
      {"a read fails, then the source's close",
       {{FileCall::read, "in", 2, EIO}, {FileCall::close, "in", 1, EBADF}},
       false,
       EIO},
      {"a signal interrupts the first read", {{FileCall::read, "in", 1, EINTR}}, true},
      {"a signal interrupts a later read", {{FileCall::read, "in", 3, EINTR}}, true},
      {"a signal interrupts a write", {{FileCall::write, "out", 1, EINTR}}, true},
      {"a signal interrupts the opens",
       {{FileCall::open, "in", 1, EINTR}, {FileCall::open, "out", 1, EINTR}},
       true},
      {"a write takes one byte", {{FileCall::write, "out", 1, 0, 1}}, true},
      // No progress and no error: an error all the same, or the copy would try for ever.
      {"a write takes no byte", {{FileCall::write, "out", 1, 0, 0, false, true}}, false, EIO},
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

// Padding stands for the bytes that a short input lacks; after a failed read or seek nothing is
// known of the rest, so every copy stops there: the destination gets the bytes read before the
// failure and nothing after them, and read_counted leaves the rest of its memory alone.
TEST(ByteStreamFaults, AFailedReadOrSeekStopsTheCopyAtOnce) {
  const std::string source = pattern_bytes(3 * block, 43);
  struct Copy {
    const char* what;
    InjectedFault fault;
    std::uint64_t seek;  // where the copy begins: the seek goes to the file beyond the first block
    std::size_t expected;  // the bytes of the source that arrive, from the copy's beginning
    std::string (*copy)(ByteStream& in, FakeFileSystem& files);
  };
  auto counted = [](ByteStream& in, FakeFileSystem& files) {
    Stream out = open_write("out");
    copy_counted(in, *out, 4 * block);
    close_stream(std::move(out));
    return files.bytes("out");
  };
  auto to_end = [](ByteStream& in, FakeFileSystem& files) {
    Stream out = open_write("out");
    copy_to_end(in, *out);
    close_stream(std::move(out));
    return files.bytes("out");
  };
  auto into_memory = [](ByteStream& in, FakeFileSystem&) {
    std::string bytes(4 * block, 'x');
    read_counted(in, reinterpret_cast<unsigned char*>(bytes.data()), bytes.size());
    return bytes.substr(0, bytes.find_last_not_of('x') + 1);
  };
  const Copy copies[] = {
      {"copy_counted, a read fails", {FileCall::read, "in", 2, EIO}, 0, block, counted},
      {"copy_to_end, a read fails", {FileCall::read, "in", 3, EIO}, 0, 2 * block, to_end},
      {"read_counted, a read fails", {FileCall::read, "in", 2, EIO}, 0, block, into_memory},
      {"copy_counted, the seek fails", {FileCall::seek, "in", 1, ESPIPE}, 2 * block, 0, counted},
      {"copy_to_end, the seek fails", {FileCall::seek, "in", 1, ESPIPE}, 2 * block, 0, to_end},
      {"read_counted, the seek fails",
       {FileCall::seek, "in", 1, ESPIPE},
       2 * block,
       0,
       into_memory},
  };
  for (const Copy& c : copies) {
    SCOPED_TRACE(c.what);
    FakeFileSystem files;
    files.add_file("in", source);
    files.inject(c.fault);
    Stream in = open_read("in");
    ASSERT_TRUE(in);
    if (c.seek != 0) {
      seek_to(*in, c.seek);
    }

    EXPECT_TRUE(same_bytes(c.copy(*in, files), source.substr(0, c.expected)));
    EXPECT_TRUE(stream_failed(*in));
    EXPECT_FALSE(close_stream(std::move(in)));
    EXPECT_EQ(errno, c.fault.error);
  }
}

// After a failed write a large zero run is not handed to the file system either: the file would
// grow by it after the failure.
TEST(ByteStreamFaults, ZerosAreNotAllocatedAfterAFailedWrite) {
  FakeFileSystem files;
  files.inject({FileCall::write, "out", 1, ENOSPC});
  Stream destination = open_write("out");
  ASSERT_TRUE(destination);
  const std::string bytes = pattern_bytes(block, 44);
  write_bytes(*destination, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  fill_zero(*destination, 40 * block);
  EXPECT_EQ(files.calls(FileCall::allocate, "out"), 0);
  EXPECT_FALSE(close_stream(std::move(destination)));
  EXPECT_EQ(errno, ENOSPC);
  EXPECT_EQ(files.size("out"), 0u);
}

// Every slot works, each for its own file, and an open past the last one fails before it touches
// anything; a slot that is given back can be taken again.
TEST(ByteStreamFaults, EveryStreamSlotWorksAndNoOpenGoesPastTheLast) {
  FakeFileSystem files;
  constexpr std::size_t pairs = max_open_streams / 2;
  static_assert(max_open_streams == 8, "a run opens eight files at once");
  std::vector<Stream> sources;
  std::vector<Stream> destinations;
  for (std::size_t at = 0; at < pairs; ++at) {
    files.add_file("in" + std::to_string(at), pattern_bytes(100 + at, 45 + at));
    sources.push_back(open_read(("in" + std::to_string(at)).c_str()));
    destinations.push_back(open_write(("out" + std::to_string(at)).c_str()));
    ASSERT_TRUE(sources.back() && destinations.back()) << at;
  }
  files.add_file("in", "x");
  errno = 0;
  EXPECT_FALSE(open_write("extra"));
  EXPECT_EQ(errno, EMFILE);
  EXPECT_FALSE(files.exists("extra"));
  errno = 0;
  EXPECT_FALSE(open_read("in"));
  EXPECT_EQ(errno, EMFILE);
  EXPECT_EQ(files.calls(FileCall::open, "in"), 0);

  for (std::size_t at = 0; at < pairs; ++at) {
    copy_to_end(*sources[at], *destinations[at]);
  }
  for (std::size_t at = 0; at < pairs; ++at) {
    EXPECT_TRUE(close_stream(std::move(sources[at])));
    EXPECT_TRUE(close_stream(std::move(destinations[at])));
    EXPECT_TRUE(
        same_bytes(files.bytes("out" + std::to_string(at)), pattern_bytes(100 + at, 45 + at)));
  }
  EXPECT_EQ(files.open_files(), 0u);
  Stream again = open_read("in");
  EXPECT_TRUE(again);
}

// A slot taken again starts as a new stream, whatever its last user left in it: an offset far
// into a file, bytes read or waiting to be written, an error.
TEST(ByteStreamFaults, AReusedSlotKeepsNothingOfItsLastUser) {
  FakeFileSystem files;
  const std::string first = pattern_bytes(300000, 46);
  const std::string second = pattern_bytes(300000, 47);
  files.add_file("first", first);
  files.add_file("second", second);
  {
    Stream source = open_read("first");
    ASSERT_TRUE(source);
    seek_to(*source, 200000);
    unsigned char some[10];
    read_counted(*source, some, sizeof some);
    EXPECT_TRUE(close_stream(std::move(source)));
  }
  {
    files.inject({FileCall::write, "failed", 1, EIO});
    Stream failed = open_write("failed");
    ASSERT_TRUE(failed);
    write_byte(*failed, 1);
    EXPECT_FALSE(close_stream(std::move(failed)));
  }
  {
    Stream destination = open_write("out");
    ASSERT_TRUE(destination);
    write_bytes(*destination, reinterpret_cast<const unsigned char*>("new"), 3);
    EXPECT_TRUE(close_stream(std::move(destination)));
    EXPECT_EQ(files.bytes("out"), "new");
  }
  // Each read stream takes the slot of the one before, left far into the file.
  for (std::uint64_t offset : {70000u, 200005u, 265540u, 1000u, 299999u}) {
    Stream source = open_read("second");
    ASSERT_TRUE(source);
    seek_to(*source, offset);
    unsigned char byte = 0;
    read_counted(*source, &byte, 1);
    EXPECT_EQ(byte, static_cast<unsigned char>(second[offset])) << offset;
    EXPECT_TRUE(close_stream(std::move(source)));
  }
}

// The streams lie side by side, so a write past the end of one stream's buffer would land in the
// next one's: its file, its position, whether it is taken. Each writer here ends a buffer, or
// goes past its end, while the next slot holds a stream with bytes waiting; a third stream then
// opened must find a slot of its own.
TEST(ByteStreamFaults, WritesThatFillABufferNeverReachTheNextStream) {
  const std::string long_part = pattern_bytes(block - 236, 48);  // as a long INITIATE.BIN
  const std::string short_part = pattern_bytes(512, 49);         // and a boot block after it
  struct Writer {
    const char* what;
    void (*write)(ByteStream& out, const std::string& long_part, const std::string& short_part);
    bool zeros;  // the writer writes block + 2 zero bytes instead of the two parts
  };
  const Writer writers[] = {
      {"write_byte",
       [](ByteStream& out, const std::string&, const std::string&) {
         for (std::size_t count = 0; count < block + 2; ++count) {
           write_byte(out, 0);
         }
       },
       true},
      {"write_bytes",
       [](ByteStream& out, const std::string& first, const std::string& then) {
         write_bytes(out, reinterpret_cast<const unsigned char*>(first.data()), first.size());
         write_bytes(out, reinterpret_cast<const unsigned char*>(then.data()), then.size());
       },
       false},
      {"copy_to_end, then copy_counted",
       [](ByteStream& out, const std::string&, const std::string&) {
         Stream first = open_read("long");
         Stream then = open_read("short");
         copy_to_end(*first, out);
         copy_counted(*then, out, 512);
         close_stream(std::move(first));
         close_stream(std::move(then));
       },
       false},
  };
  for (const Writer& writer : writers) {
    SCOPED_TRACE(writer.what);
    FakeFileSystem files;
    files.add_file("long", long_part);
    files.add_file("short", short_part);
    Stream filled = open_write("filled");
    Stream neighbour = open_write("neighbour");
    ASSERT_TRUE(filled && neighbour);
    write_bytes(*neighbour, reinterpret_cast<const unsigned char*>("waiting"), 7);

    writer.write(*filled, long_part, short_part);
    Stream third = open_write("third");
    ASSERT_TRUE(third);
    write_byte(*third, 't');

    EXPECT_TRUE(close_stream(std::move(neighbour)));
    EXPECT_TRUE(close_stream(std::move(third)));
    EXPECT_TRUE(close_stream(std::move(filled)));
    EXPECT_EQ(files.bytes("neighbour"), "waiting");
    EXPECT_EQ(files.bytes("third"), "t");
    EXPECT_TRUE(same_bytes(files.bytes("filled"),
                           writer.zeros ? std::string(block + 2, '\0') : long_part + short_part));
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
