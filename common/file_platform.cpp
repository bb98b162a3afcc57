#include "file_platform.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#if defined(_WIN32)

// The C runtime's descriptors: binary mode, shared like fopen's files.
FileHandle file_open_read(const char* path) { return _open(path, _O_RDONLY | _O_BINARY); }

FileHandle file_open_write(const char* path) {
  return _open(path, _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, _S_IREAD | _S_IWRITE);
}

std::int64_t file_read(FileHandle file, unsigned char* bytes, std::size_t count) {
  return _read(file, bytes, static_cast<unsigned>(std::min<std::size_t>(count, INT_MAX)));
}

namespace {

std::int64_t write_some(FileHandle file, const unsigned char* bytes, std::size_t count) {
  return _write(file, bytes, static_cast<unsigned>(std::min<std::size_t>(count, INT_MAX)));
}

}  // namespace

bool file_seek(FileHandle file, std::uint64_t offset) {
  return _lseeki64(file, static_cast<__int64>(offset), SEEK_SET) >= 0;
}

bool file_close(FileHandle file) { return _close(file) == 0; }

#else

FileHandle file_open_read(const char* path) { return open(path, O_RDONLY | O_CLOEXEC); }

FileHandle file_open_write(const char* path) {
  return open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
}

std::int64_t file_read(FileHandle file, unsigned char* bytes, std::size_t count) {
  ssize_t got;
  do {
    got = read(file, bytes, count);
  } while (got < 0 && errno == EINTR);
  return got;
}

namespace {

std::int64_t write_some(FileHandle file, const unsigned char* bytes, std::size_t count) {
  ssize_t written;
  do {
    written = write(file, bytes, count);
  } while (written < 0 && errno == EINTR);
  return written;
}

}  // namespace

bool file_seek(FileHandle file, std::uint64_t offset) {
  return lseek(file, static_cast<off_t>(offset), SEEK_SET) >= 0;
}

// A failed close still releases the descriptor: it is not retried.
bool file_close(FileHandle file) { return close(file) == 0; }

#endif

bool file_write(FileHandle file, const unsigned char* bytes, std::size_t count) {
  while (count > 0) {
    std::int64_t written = write_some(file, bytes, count);
    if (written <= 0) {
      return false;
    }
    bytes += written;
    count -= static_cast<std::size_t>(written);
  }
  return true;
}

#if defined(__linux__)

ZeroAllocation file_allocate_zeros(FileHandle file, std::uint64_t count) {
  struct stat status {};
  if (fstat(file, &status) != 0 || !S_ISREG(status.st_mode)) {
    return ZeroAllocation::unsupported;
  }
  off_t start = lseek(file, 0, SEEK_CUR);
  // Mode 0 leaves existing bytes alone, so only an append can be done this way.
  if (start != status.st_size) {
    return ZeroAllocation::unsupported;
  }
  off_t length = static_cast<off_t>(count);
  if (fallocate(file, 0, start, length) != 0) {
    if (errno == EOPNOTSUPP || errno == ENOSYS) {
      return ZeroAllocation::unsupported;
    }
    return ZeroAllocation::failed;
  }
  return lseek(file, start + length, SEEK_SET) >= 0 ? ZeroAllocation::done : ZeroAllocation::failed;
}

#else

// Elsewhere the zeros are written: what the other systems offer either leaves the file sparse or
// needs rights that users do not have.
ZeroAllocation file_allocate_zeros(FileHandle, std::uint64_t) {
  return ZeroAllocation::unsupported;
}

#endif
