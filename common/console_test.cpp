// The console lines on a stream that refuses what is written: a write refused before the flush
// is reported by the flush, which has nothing left to write itself.
#include "console.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "platform.h"

namespace {

// The full device, with a buffer of its own.
std::FILE* open_full_device(char* buffer, std::size_t size) {
  std::FILE* stream = std::fopen(full_device().c_str(), "wb");
  if (stream != nullptr) {
    std::setvbuf(stream, buffer, _IOFBF, size);
  }
  return stream;
}

TEST(Console, AWriteRefusedBeforeTheFlushIsNotForgotten) {
  if (full_device().empty()) {
    GTEST_SKIP() << "needs a device that refuses writes";
  }
  char buffer[4];
  std::FILE* stream = open_full_device(buffer, sizeof buffer);
  ASSERT_NE(stream, nullptr);
  // Longer than the buffer: written at once, refused, and not looked at by its caller.
  std::fputs("a line longer than the buffer", stream);
  EXPECT_FALSE(finish_output(stream)) << "the flush itself has nothing left to write";
  std::fclose(stream);
}

}  // namespace
