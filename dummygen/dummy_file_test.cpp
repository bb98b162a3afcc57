#include "dummy_file.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "fake_file_system.h"

namespace {

// On a file system in memory, so that the largest sizes cost neither disk nor time.
TEST(DummyFile, HoldsExactlyTheCountForEveryCount) {
  for (std::uint32_t count : {0u, 1u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(count);
    FakeFileSystem files;
    Stream file = open_write("dummy");
    ASSERT_TRUE(file);
    fill_dummy_file(*file, count);
    ASSERT_TRUE(close_stream(std::move(file)));
    EXPECT_EQ(files.size("dummy"), count);
    EXPECT_TRUE(files.only_zeros("dummy"));
  }
}

}  // namespace
