#pragma once

#include <cstdint>
#include <optional>

// Reads a byte count written in hexadecimal: white space, an optional sign ("-" negates, "+" is
// passed over), an optional "0x" or "0X", then digits in either case up to the first character
// that is not one. The value wraps at 32 bits, so only the last eight digits count, and "-" gives
// the two's complement. No count when no digit follows the white space, sign and prefix.
std::optional<std::uint32_t> parse_hex_count(const char* text);
