#include "utf16.h"

namespace {

constexpr char16_t replacement_character = 0xFFFD;

void append_utf8(std::string& text, char32_t code_point) {
  auto byte = [&text](char32_t value) { text += static_cast<char>(value); };
  if (code_point < 0x80) {
    byte(code_point);
  } else if (code_point < 0x800) {
    byte(0xC0 | (code_point >> 6));
    byte(0x80 | (code_point & 0x3F));
  } else if (code_point < 0x10000) {
    byte(0xE0 | (code_point >> 12));
    byte(0x80 | ((code_point >> 6) & 0x3F));
    byte(0x80 | (code_point & 0x3F));
  } else {
    byte(0xF0 | (code_point >> 18));
    byte(0x80 | ((code_point >> 12) & 0x3F));
    byte(0x80 | ((code_point >> 6) & 0x3F));
    byte(0x80 | (code_point & 0x3F));
  }
}

void append_utf16(std::u16string& text, char32_t code_point) {
  if (code_point < 0x10000) {
    text += static_cast<char16_t>(code_point);
  } else {
    code_point -= 0x10000;
    text += static_cast<char16_t>(0xD800 + (code_point >> 10));
    text += static_cast<char16_t>(0xDC00 + (code_point & 0x3FF));
  }
}

// The code point of the sequence at text[at], and where the next one starts; U+FFFD and one byte
// for what is no UTF-8. Encoded surrogates are taken as they are, so that they come back.
char32_t decode_utf8(const unsigned char* text, std::size_t length, std::size_t& at) {
  const unsigned char lead = text[at];
  if (lead < 0x80) {
    ++at;
    return lead;
  }
  const std::size_t trailing = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : 1;
  const char32_t smallest[] = {0, 0x80, 0x800, 0x10000};
  char32_t code_point = lead & (0x3Fu >> trailing);
  bool valid = lead >= 0xC0 && lead <= 0xF4 && length - at > trailing;
  for (std::size_t k = 1; valid && k <= trailing; ++k) {
    valid = (text[at + k] & 0xC0) == 0x80;
    code_point = (code_point << 6) | (text[at + k] & 0x3Fu);
  }
  if (!valid || code_point < smallest[trailing] || code_point > 0x10FFFF) {
    ++at;
    return replacement_character;
  }
  at += trailing + 1;
  return code_point;
}

}  // namespace

std::string utf8_from_utf16(const char16_t* text, std::size_t length) {
  std::string result;
  result.reserve(length);
  for (std::size_t at = 0; at < length; ++at) {
    char32_t unit = text[at];
    if (is_high_surrogate(unit) && at + 1 < length && is_low_surrogate(text[at + 1])) {
      unit = 0x10000 + ((unit - 0xD800) << 10) + (text[at + 1] - 0xDC00);
      ++at;
    }
    append_utf8(result, unit);
  }
  return result;
}

std::u16string utf16_from_utf8(const char* text, std::size_t length) {
  std::u16string result;
  result.reserve(length);
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  for (std::size_t at = 0; at < length;) {
    append_utf16(result, decode_utf8(bytes, length, at));
  }
  return result;
}
