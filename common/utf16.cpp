#include "utf16.h"

namespace {

constexpr char16_t replacement_character = 0xFFFD;

}  // namespace

std::size_t put_utf8(char32_t code_point, char* units) {
  auto unit = [](char32_t value) { return static_cast<char>(value); };
  if (code_point < 0x80) {
    units[0] = unit(code_point);
    return 1;
  }
  if (code_point < 0x800) {
    units[0] = unit(0xC0 | (code_point >> 6));
    units[1] = unit(0x80 | (code_point & 0x3F));
    return 2;
  }
  if (code_point < 0x10000) {
    units[0] = unit(0xE0 | (code_point >> 12));
    units[1] = unit(0x80 | ((code_point >> 6) & 0x3F));
    units[2] = unit(0x80 | (code_point & 0x3F));
    return 3;
  }
  units[0] = unit(0xF0 | (code_point >> 18));
  units[1] = unit(0x80 | ((code_point >> 12) & 0x3F));
  units[2] = unit(0x80 | ((code_point >> 6) & 0x3F));
  units[3] = unit(0x80 | (code_point & 0x3F));
  return 4;
}

std::size_t put_utf16(char32_t code_point, char16_t* units) {
  if (code_point < 0x10000) {
    units[0] = static_cast<char16_t>(code_point);
    return 1;
  }
  code_point -= 0x10000;
  units[0] = static_cast<char16_t>(0xD800 + (code_point >> 10));
  units[1] = static_cast<char16_t>(0xDC00 + (code_point & 0x3FF));
  return 2;
}

// U+FFFD and one byte for what is no UTF-8. Encoded surrogates are taken as they are, so that they
// come back.
char32_t next_from_utf8(const char* text, std::size_t length, std::size_t& at) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  const unsigned char lead = bytes[at];
  if (lead < 0x80) {
    ++at;
    return lead;
  }
  const std::size_t trailing = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : 1;
  const char32_t smallest[] = {0, 0x80, 0x800, 0x10000};
  char32_t code_point = lead & (0x3Fu >> trailing);
  bool valid = lead >= 0xC0 && lead <= 0xF4 && length - at > trailing;
  for (std::size_t k = 1; valid && k <= trailing; ++k) {
    valid = (bytes[at + k] & 0xC0) == 0x80;
    code_point = (code_point << 6) | (bytes[at + k] & 0x3Fu);
  }
  if (!valid || code_point < smallest[trailing] || code_point > 0x10FFFF) {
    ++at;
    return replacement_character;
  }
  at += trailing + 1;
  return code_point;
}

// A pair is one code point; an unpaired surrogate stands for itself.
char32_t next_from_utf16(const char16_t* text, std::size_t length, std::size_t& at) {
  char32_t unit = text[at++];
  if (is_high_surrogate(unit) && at < length && is_low_surrogate(text[at])) {
    unit = 0x10000 + ((unit - 0xD800) << 10) + (text[at++] - 0xDC00);
  }
  return unit;
}

std::string utf8_from_utf16(const char16_t* text, std::size_t length) {
  std::string result;
  char units[max_utf8_units];
  for (std::size_t at = 0; at < length;) {
    result.append(units, put_utf8(next_from_utf16(text, length, at), units));
  }
  return result;
}

std::u16string utf16_from_utf8(const char* text, std::size_t length) {
  std::u16string result;
  char16_t units[max_utf16_units];
  for (std::size_t at = 0; at < length;) {
    result.append(units, put_utf16(next_from_utf8(text, length, at), units));
  }
  return result;
}
