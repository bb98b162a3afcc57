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

// Opened without waiting, so that a FIFO that nobody reads fails at once (ENXIO), and then made to
// wait again, so that writes to a FIFO that is read block as the streams expect instead of failing
// with EAGAIN. Only a FIFO is not waited for: an open that would have to wait for something else (a
// lease that another program holds) is made again, waiting, as the shell's > does.
FileHandle open_for_writing(const char* path, int flags) {
  int file = open(path, O_WRONLY | O_NONBLOCK | O_CLOEXEC | flags, 0666);
  if (file < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
    file = open(path, O_WRONLY | O_CLOEXEC | flags, 0666);
  } else if (file >= 0 && fcntl(file, F_SETFL, 0) != 0) {
    int error = errno;
    close(file);
    errno = error;
    return no_file;
  }
  return above_standard_streams(file);
}

// Removes a file that this open has just made, while it is still open: only when the name still
// leads to that very file and nobody has written to it since.
void take_back(int file, const char* path) {
  struct stat named {};
  struct stat opened {};
  if (fstatat(AT_FDCWD, path, &named, AT_SYMLINK_NOFOLLOW) == 0 && fstat(file, &opened) == 0 &&
      named.st_dev == opened.st_dev && named.st_ino == opened.st_ino && opened.st_size == 0) {
    unlinkat(AT_FDCWD, path, 0);
  }
}

// Makes the file under this very name: O_EXCL refuses a name that exists, a link that leads nowhere
// among them, and a new file has no reader or lease to wait for. A file that gets no descriptor
// above the standard streams is taken back.
FileHandle create_exclusively(const char* path, KeptOpen& found) {
  int file = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (file < 0) {
    found = errno == EEXIST ? KeptOpen::existing : KeptOpen::failed;
    return no_file;
  }
  found = KeptOpen::created;
  if (file >= first_free_descriptor) {
    return file;
  }
  int moved = fcntl(file, F_DUPFD_CLOEXEC, first_free_descriptor);
  int error = errno;
  if (moved < 0) {
    take_back(file, path);
    found = KeptOpen::failed;
  }
  close(file);
  errno = error;
  return moved;
}

// Whether the name, itself and not what it may lead to, is missing: then there is nothing to open.
bool name_is_missing(const char* path, bool& is_link) {
  struct stat status {};
  if (fstatat(AT_FDCWD, path, &status, AT_SYMLINK_NOFOLLOW) != 0) {
    is_link = false;
    return errno == ENOENT;
  }
  is_link = S_ISLNK(status.st_mode);
  return false;
}

}  // namespace

FileHandle file_open_read(const char* path) {
  return above_standard_streams(open(path, O_RDONLY | O_CLOEXEC));
}

FileHandle file_open_write(const char* path) { return open_for_writing(path, O_CREAT | O_TRUNC); }

FileHandle file_open_write_kept(const char* path, bool create, KeptOpen& found) {
  bool is_link = create;  // after a refused exclusive open, whatever is there may be a link
  if (create) {
    FileHandle file = create_exclusively(path, found);
    if (found != KeptOpen::existing) {
      return file;
    }
  } else if (name_is_missing(path, is_link)) {
    found = KeptOpen::missing;
    return no_file;
  }
  // Something is there (or was, a moment ago).
  FileHandle file = open_for_writing(path, 0);
  if (file != no_file) {
    found = KeptOpen::existing;
  } else if (errno == ENOENT) {
    // A file that vanished meanwhile is nothing; a link that still leads nowhere is refused.
    found = is_link ? KeptOpen::link_to_nothing : KeptOpen::missing;
    errno = ENOENT;
  } else {
    found = KeptOpen::failed;
  }
  return file;
}

bool file_empty(FileHandle file) {
  struct stat status {};
  if (fstat(file, &status) != 0) {
    return false;
  }
  return !S_ISREG(status.st_mode) || ftruncate(file, 0) == 0;
}

// Only a file on a disk (a regular file, or a disk itself) is flushed: what holds no bytes of its
// own to hand on is told by its type, never by the error that a flush of it gives, which differs
// from one kind of file and system to the next.
bool file_sync(FileHandle file) {
  struct stat status {};
  if (fstat(file, &status) != 0) {
    return false;
  }
  return (!S_ISREG(status.st_mode) && !S_ISBLK(status.st_mode)) || fsync(file) == 0;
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
