#include "hex_count.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

namespace {

struct Case {
  const char* text;
  std::optional<std::uint32_t> count;
};

TEST(ParseHexCount, ReadsHexadecimalCountsTheWayTheSizeArgumentIsWritten) {
  const Case cases[] = {
      {"100", 0x100},
      {"0x100", 0x100},
      {"0X100", 0x100},
      {"+100", 0x100},
      {" \t\n\v\f\r100", 0x100},
      {"100ghij", 0x100},
      {"100 200", 0x100},
      {"FF", 0xFF},
      {"ff", 0xFF},
      {"aBcDeF", 0xABCDEF},
      {"AbCdEf", 0xABCDEF},
      {"A", 0xA},
      {"0", 0},
      {"00000", 0},
      {"0xg", std::nullopt},
      {"0g", 0},
      {"7FFFFFFF", 0x7FFFFFFF},
      {"80000000", 0x80000000},
      {"FFFFFFFF", 0xFFFFFFFF},
      {"100000000", 0},  // only the last eight digits count
      {"123456789", 0x23456789},
      {"0x0000000012345678", 0x12345678},
      {"-1", 0xFFFFFFFF},
      {"-10", 0xFFFFFFF0},
      {"-0x10", 0xFFFFFFF0},
      {"-0", 0},
      {" -FFFFFFFF", 1},
      {"0x0x10", 0},  // the second "0x" ends the number after its "0"
      {"", std::nullopt},
      {"zz", std::nullopt},
      {"   ", std::nullopt},
      {"-", std::nullopt},
      {"+", std::nullopt},
      {"0x", std::nullopt},
      {"0X", std::nullopt},
      {"-0x", std::nullopt},
      {"+-1", std::nullopt},
      {"--1", std::nullopt},
      {"x10", std::nullopt},
      {"- 1", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parse_hex_count(c.text), c.count) << '"' << c.text << '"';
  }
}

}  // namespace
