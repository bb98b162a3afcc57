// The texts that dummygen prints, in the pieces between which the count and the name go:
//   Genarating 0x<count> bytes of dummy file '<name>'.
//   dummygen: invalid size '<size>': expected a hexadecimal byte count
// "Genarating" is the program's own spelling, as its users know it, and stays: scripts look for
// these lines.
#pragma once

constexpr const char* announce_before_count = "Genarating 0x";
constexpr const char* announce_before_name = " bytes of dummy file '";
constexpr const char* announce_after_name = "'.";
constexpr const char* invalid_size_before = "dummygen: invalid size '";
constexpr const char* invalid_size_after = "': expected a hexadecimal byte count";
