#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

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

// Opened without waiting for a reader, then made to wait again, so that writes to a FIFO that
// is read block as the streams expect instead of failing with EAGAIN.
FileHandle open_without_waiting(const char* path, int flags) {
  int file = open(path, O_WRONLY | O_NONBLOCK | O_CLOEXEC | flags, 0666);
  if (file >= 0 && fcntl(file, F_SETFL, 0) != 0) {
    int error = errno;
    close(file);
    errno = error;
    return no_file;
  }
  return above_standard_streams(file);
}

}  // namespace

FileHandle file_open_read(const char* path) {
  return above_standard_streams(open(path, O_RDONLY | O_CLOEXEC));
}

FileHandle file_open_write(const char* path) {
  return open_without_waiting(path, O_CREAT | O_TRUNC);
}

FileHandle file_open_write_kept(const char* path, KeptOpen& found) {
  // O_EXCL makes a missing file under this very name, and refuses a name that exists, a link that
  // leads nowhere among them; a new file has no reader to wait for.
  int file = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (file >= 0) {
    FileHandle moved = above_standard_streams(file);
    found = moved != no_file ? KeptOpen::created : KeptOpen::failed;
    if (moved == no_file) {
      int error = errno;
      unlinkat(AT_FDCWD, path, 0);
      errno = error;
    }
    return moved;
  }
  if (errno != EEXIST) {
    found = KeptOpen::failed;
    return no_file;
  }
  file = open_without_waiting(path, 0);
  found = file != no_file   ? KeptOpen::existing
          : errno == ENOENT ? KeptOpen::link_to_nothing
                            : KeptOpen::failed;
  return file;
}

bool file_empty(FileHandle file) {
  struct stat status {};
  if (fstat(file, &status) != 0) {
    return false;
  }
  return !S_ISREG(status.st_mode) || ftruncate(file, 0) == 0;
}

// The created file has the name itself, never a link's far end (O_EXCL follows no link), so the
// name is looked at and removed where it is, relative to the current folder.
bool file_remove_created(FileHandle file, const char* path) {
  struct stat named {};
  struct stat opened {};
  bool same = fstatat(AT_FDCWD, path, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
              fstat(file, &opened) == 0 && named.st_dev == opened.st_dev &&
              named.st_ino == opened.st_ino;
  return same && unlinkat(AT_FDCWD, path, 0) == 0;
}

// fsync asks nothing of what is no file on a disk: it answers at once, with an error that differs
// from one kind of file and system to the next. Only then is the type looked at, so that a
// typical run costs no call more: the answer of a regular file or a block device stands.
bool file_sync(FileHandle file) {
  if (fsync(file) == 0) {
    return true;
  }
  const int error = errno;
  struct stat status {};
  if (fstat(file, &status) == 0 && !S_ISREG(status.st_mode) && !S_ISBLK(status.st_mode)) {
    return true;
  }
  errno = error;
  return false;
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
