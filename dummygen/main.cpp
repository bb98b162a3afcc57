// dummygen: creates a file of zero bytes.
//
//   dummygen NAME HEXSIZE
//
// NAME is created, or emptied when it exists, and then holds exactly HEXSIZE bytes 0x00. HEXSIZE
// is hexadecimal: optional white space, sign and "0x", then digits in either case; only its last
// eight digits count, and "-" takes the 32-bit two's complement, so that it ranges over 0 to
// 0xFFFFFFFF bytes. Further arguments are ignored.
//
// Before writing it prints "Genarating 0x<size> bytes of dummy file '<NAME>'." on standard output.
// Errors go to standard error: the system's text for a file that cannot be opened or written, a
// "dummygen: ..." line for a size that holds no number (the file is then not touched). On a
// terminal or console, control characters in the name or size show as '?'.
//
// Exit status: 0 when the file was written and the message shown, -1 with fewer than two arguments
// (silently), on an error, or when standard output refused the message (the file is still
// written in full).
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <utility>

#include "byte_stream.h"
#include "console.h"
#include "hex_count.h"
#include "messages.h"
#include "program_entry.h"

namespace {

constexpr int status_success = 0;
constexpr int status_failure = -1;

void print_system_error() { print_line(stderr, std::strerror(errno)); }

// The name is UTF-8 on Windows and the system's bytes elsewhere: print_line shows it as typed.
bool announce(std::uint32_t count, const char* name) {
  char digits[sizeof "ffffffff"];
  std::snprintf(digits, sizeof digits, "%x", static_cast<unsigned>(count));
  return print_line(
      stdout, {announce_before_count, digits, announce_before_name, name, announce_after_name});
}

void print_invalid_size(const char* size) {
  print_line(stderr, {invalid_size_before, size, invalid_size_after});
}

}  // namespace

int program_main(int argc, char* argv[]) {
  if (argc < 3) {
    return status_failure;
  }
  const char* name = argv[1];
  const char* size = argv[2];

  // Checked before the open: a size that holds no number must not empty an existing file. One that
  // begins with a number ("8K") is that number, to which the file is then emptied.
  std::optional<std::uint32_t> count = parse_hex_count(size);
  if (!count) {
    print_invalid_size(size);
    return status_failure;
  }

  Stream file = open_write(name);
  if (!file) {
    print_system_error();
    return status_failure;
  }
  // Written out before the zeros, so that a log of both streams reads in order.
  bool announced = announce(*count, name) && finish_output(stdout);
  fill_zero(*file, *count);
  if (!close_stream(std::move(file))) {
    print_system_error();
    return status_failure;
  }
  return announced ? status_success : status_failure;
}
