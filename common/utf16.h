// UTF-8 and UTF-16, converted by hand so that nothing is lost on the way: Windows gives the
// programs their arguments and takes file names as UTF-16, and the programs work in UTF-8 in
// between. Any sequence of 16-bit units goes to UTF-8 and back unchanged, an unpaired surrogate
// (which a Windows name may hold) as its own three bytes, so that every name reaches the file it
// names. Bytes that are no UTF-8 become U+FFFD.
#pragma once

#include <cstddef>
#include <string>

// The two halves of a pair that stands for one character beyond U+FFFF.
inline bool is_high_surrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
inline bool is_low_surrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

std::string utf8_from_utf16(const char16_t* text, std::size_t length);

std::u16string utf16_from_utf8(const char* text, std::size_t length);
