#include "hex_count.h"

namespace {

bool is_white_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The digit's value, or -1 for a character that is no hexadecimal digit.
int hex_digit_value(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  return -1;
}

}  // namespace

std::optional<std::uint32_t> parse_hex_count(const char* text) {
  while (is_white_space(*text)) {
    ++text;
  }
  bool negative = *text == '-';
  if (*text == '-' || *text == '+') {
    ++text;
  }
  if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text += 2;
  }
  if (hex_digit_value(*text) < 0) {
    return std::nullopt;
  }
  std::uint32_t value = 0;
  for (int digit = hex_digit_value(*text); digit >= 0; digit = hex_digit_value(*++text)) {
    value = value * 16u + static_cast<std::uint32_t>(digit);
  }
  return negative ? 0u - value : value;
}
