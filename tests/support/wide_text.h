// UTF-8 as the wide strings of the Windows API, and back, by the programs' own conversion.
#pragma once

#include <string>

#include "utf16.h"

inline std::wstring wide(const std::string& utf8) {
  std::u16string units = utf16_from_utf8(utf8.data(), utf8.size());
  return std::wstring(units.begin(), units.end());
}

inline std::string narrow(const std::wstring& text) {
  std::u16string units(text.begin(), text.end());
  return utf8_from_utf16(units.data(), units.size());
}
