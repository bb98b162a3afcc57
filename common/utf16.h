// UTF-8 and UTF-16, converted by hand so that nothing is lost on the way: Windows gives the
// programs their arguments and takes file names as UTF-16, and the programs work in UTF-8 in
// between. Any sequence of 16-bit units goes to UTF-8 and back unchanged, an unpaired surrogate
// (which a Windows name may hold) as its own three bytes, so that every name reaches the file it
// names. Bytes that are no UTF-8 become U+FFFD.
//
// The conversions go one code point at a time into the caller's buffer, so that the programs need
// no memory for them; the string forms are built on the same steps.
#pragma once

#include <cstddef>
#include <string>

// The two halves of a pair that stands for one character beyond U+FFFF.
inline bool is_high_surrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
inline bool is_low_surrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// The code point that starts at text[at], moving at past it.
char32_t next_from_utf8(const char* text, std::size_t length, std::size_t& at);
char32_t next_from_utf16(const char16_t* text, std::size_t length, std::size_t& at);

// Writes the code point; yields how many units that took (at most max_utf8_units or
// max_utf16_units).
constexpr std::size_t max_utf8_units = 4;
constexpr std::size_t max_utf16_units = 2;
std::size_t put_utf8(char32_t code_point, char* units);
std::size_t put_utf16(char32_t code_point, char16_t* units);

std::string utf8_from_utf16(const char16_t* text, std::size_t length);
std::u16string utf16_from_utf8(const char* text, std::size_t length);
