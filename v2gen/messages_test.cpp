#include "messages.h"

#include <gtest/gtest.h>

#include "platform.h"

namespace {

// Consoles get one spelling, files and pipes the other: they must say the same.
TEST(Messages, JapaneseLinesSayTheSameInBothSpellings) {
  for (const JapaneseText& line : {banner_purpose, banner_requirement}) {
    EXPECT_EQ(shift_jis(line.utf8), line.shift_jis) << line.utf8;
  }
}

}  // namespace
