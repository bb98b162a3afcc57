#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "file_platform.h"

namespace {

constexpr int first_free_descriptor = 3;

// With standard output closed, open() hands out descriptor 1, and every message would then go
// into the file. Such a descriptor moves above the standard ones at once.
FileHandle above_standard_streams(int file) {
  if (file < 0 || file >= first_free_descriptor) {
    return file;
  }
  int moved = fcntl(file, F_DUPFD_CLOEXEC, first_free_descriptor);
  int error = errno;
  close(file);
  errno = error;
  return moved;
}

}  // namespace

FileHandle file_open_read(const char* path) {
  return above_standard_streams(open(path, O_RDONLY | O_CLOEXEC));
}

FileHandle file_open_write(const char* path) {
  return above_standard_streams(open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
}

FileHandle file_open_write_kept(const char* path, bool& created) {
  // O_EXCL makes a missing file, and refuses one that exists and a link that leads nowhere; the
  // file is then made at that link's far end, and is just as much this open's own.
  int file = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  created = file >= 0;
  if (file < 0 && errno == EEXIST) {
    file = open(path, O_WRONLY | O_CLOEXEC);
    if (file < 0 && errno == ENOENT) {
      file = open(path, O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
      created = file >= 0;
    }
  }
  return above_standard_streams(file);
}

bool file_empty(FileHandle file) {
  struct stat status {};
  if (fstat(file, &status) != 0) {
    return false;
  }
  return !S_ISREG(status.st_mode) || ftruncate(file, 0) == 0;
}

bool file_remove_created(FileHandle file, const char* path) {
  // The name to remove is the file's own, at the end of every link that path goes through.
  char resolved[PATH_MAX];
  if (realpath(path, resolved) == nullptr) {
    return false;
  }
  struct stat named {};
  struct stat opened {};
  bool same = stat(resolved, &named) == 0 && fstat(file, &opened) == 0 &&
              named.st_dev == opened.st_dev && named.st_ino == opened.st_ino;
  return same && unlink(resolved) == 0;
}

std::int64_t file_read(FileHandle file, unsigned char* bytes, std::size_t count) {
  return read(file, bytes, count);
}

std::int64_t file_write(FileHandle file, const unsigned char* bytes, std::size_t count) {
  return write(file, bytes, count);
}

bool file_seek(FileHandle file, std::uint64_t offset) {
  return lseek(file, static_cast<off_t>(offset), SEEK_SET) >= 0;
}

// A failed close still releases the descriptor: it is not retried.
bool file_close(FileHandle file) { return close(file) == 0; }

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

namespace {

FileIdentity identity_of(const struct stat& status) {
  return {static_cast<std::uint64_t>(status.st_dev), 0, static_cast<std::uint64_t>(status.st_ino)};
}

}  // namespace

bool file_identity(const char* path, FileIdentity& identity) {
  struct stat status {};
  if (stat(path, &status) != 0) {
    return false;
  }
  identity = identity_of(status);
  return true;
}

bool file_handle_identity(FileHandle file, FileIdentity& identity) {
  struct stat status {};
  if (fstat(file, &status) != 0) {
    return false;
  }
  identity = identity_of(status);
  return true;
}
