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

// Every line above as its pieces, in order, with what the program fills in between two of them:
// the one list of dummygen's lines, which the guides' test holds the manual and the guides to. A
// line added above goes here too; the guides' test fails on one that is missing.
constexpr const char* dummygen_lines[][3] = {
    {announce_before_count, announce_before_name, announce_after_name},
    {invalid_size_before, invalid_size_after, nullptr}};
