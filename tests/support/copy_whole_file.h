// One whole file copied into another through the byte streams, as the programs copy an input:
// open_read, open_write, copy_to_end and two close_stream, with the first failure kept in errno.
// False when either file cannot be opened (the destination is not touched when the source is the
// one missing) or when reading or writing failed.
#pragma once

#include <cerrno>
#include <utility>

#include "byte_stream.h"

inline bool copy_whole_file(const char* source_path, const char* destination_path) {
  Stream source = open_read(source_path);
  if (!source) {
    return false;
  }
  Stream destination = open_write(destination_path);
  if (!destination) {
    return false;
  }
  copy_to_end(*source, *destination);
  bool read = close_stream(std::move(source));
  int read_error = errno;
  bool written = close_stream(std::move(destination));
  if (!read) {
    errno = read_error;
  }
  return read && written;
}
