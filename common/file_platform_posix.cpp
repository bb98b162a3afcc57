#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "file_platform.h"

namespace {

constexpr int standard_descriptors = 3;

// A call that a signal interrupted before it did anything is made again; close is not, since the
// descriptor is gone whatever it returns.
template <typename Call>
auto retried(Call call) {
  decltype(call()) result;
  do {
    result = call();
  } while (result < 0 && errno == EINTR);
  return result;
}

// With standard output closed, open() would hand out descriptor 1 and every message would go into
// the file; with standard input closed, an open that empties its file would do so on descriptor 0
// before anything could move it. So the null device takes each closed one, once, before the first
// open: read-only, so that a message to a stream that was closed still fails as it did (EBADF).
// 0 when they are all held, or the errno that kept one of them from being held.
int hold_standard_descriptors() {
  struct pollfd standard[standard_descriptors] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
  if (retried([&] { return poll(standard, standard_descriptors, 0); }) < 0) {
    return errno;
  }
  for (const struct pollfd& descriptor : standard) {
    if ((descriptor.revents & POLLNVAL) == 0) {
      continue;
    }
    // The lowest free descriptor: this closed one, since those below it are held by now.
    int null_device = retried([] { return open("/dev/null", O_RDONLY); });
    if (null_device != descriptor.fd) {
      int error = null_device < 0 ? errno : EBADF;
      if (null_device >= 0) {
        close(null_device);
      }
      return error;
    }
  }
  return 0;
}

bool standard_descriptors_held() {
  static const int error = hold_standard_descriptors();
  errno = error;
  return error == 0;
}

// Opened without waiting, so that a FIFO that nobody reads fails at once (ENXIO), and then made to
// wait again, so that writes to a FIFO that is read block as the streams expect instead of failing
// with EAGAIN. Only a FIFO is not waited for: an open that would have to wait for something else (a
// lease that another program holds) is made again, waiting, as the shell's > does.
FileHandle open_for_writing(const char* path, int flags) {
  if (!standard_descriptors_held()) {
    return no_file;
  }
  int file = open(path, O_WRONLY | O_NONBLOCK | O_CLOEXEC | flags, 0666);
  if (file < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
    file = open(path, O_WRONLY | O_CLOEXEC | flags, 0666);
  } else if (file >= 0 && retried([file] { return fcntl(file, F_SETFL, 0); }) != 0) {
    int error = errno;
    close(file);
    errno = error;
    return no_file;
  }
  return file;
}

// Makes the file under this very name: O_EXCL refuses a name that exists, a link to nothing among
// them, and a new file has no reader or lease to wait for.
FileHandle create_exclusively(const char* path, KeptOpen& found) {
  if (!standard_descriptors_held()) {
    found = KeptOpen::failed;
    return no_file;
  }
  int file = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (file >= 0) {
    found = KeptOpen::created;
  } else {
    found = errno == EEXIST ? KeptOpen::existing : KeptOpen::failed;
  }
  return file;
}

// What the name itself is, not what it may lead to: nothing (then there is nothing to open), a
// link, something else, or a look that failed, which says nothing of what is there.
enum class Name { missing, link, other, unseen };

Name look_at_name(const char* path) {
  struct stat status {};
  if (retried([&] { return fstatat(AT_FDCWD, path, &status, AT_SYMLINK_NOFOLLOW); }) != 0) {
    return errno == ENOENT ? Name::missing : Name::unseen;
  }
  return S_ISLNK(status.st_mode) ? Name::link : Name::other;
}

bool file_status(FileHandle file, struct stat& status) {
  return retried([&] { return fstat(file, &status); }) == 0;
}

}  // namespace

FileHandle file_open_read(const char* path) {
  return standard_descriptors_held() ? open(path, O_RDONLY | O_CLOEXEC) : no_file;
}

FileHandle file_open_write(const char* path) { return open_for_writing(path, O_CREAT | O_TRUNC); }

FileHandle file_open_write_kept(const char* path, bool create, KeptOpen& found) {
  Name name = Name::link;  // after a refused exclusive open, whatever is there may be a link
  if (create) {
    FileHandle file = create_exclusively(path, found);
    if (found != KeptOpen::existing) {
      return file;
    }
  } else if ((name = look_at_name(path)) != Name::link && name != Name::other) {
    found = name == Name::missing ? KeptOpen::missing : KeptOpen::failed;
    return no_file;
  }
  // Something is there (or was, a moment ago).
  FileHandle file = open_for_writing(path, 0);
  if (file != no_file) {
    found = KeptOpen::existing;
  } else if (errno == ENOENT) {
    // A file that vanished meanwhile is nothing; a link that still leads to nothing is refused.
    found = name == Name::link ? KeptOpen::link_to_nothing : KeptOpen::missing;
    errno = ENOENT;
  } else {
    found = KeptOpen::failed;
  }
  return file;
}

bool file_empty(FileHandle file) {
  struct stat status {};
  if (!file_status(file, status)) {
    return false;
  }
  return !S_ISREG(status.st_mode) || retried([file] { return ftruncate(file, 0); }) == 0;
}

// Only a file on a disk (a regular file, or a disk itself) must be flushed: what holds no bytes of
// its own to hand on refuses a flush, and is told by its type, never by the error that the flush
// gives, which differs from one kind of file and system to the next. A flush that succeeds needs
// no type.
bool file_sync(FileHandle file) {
  if (retried([file] { return fsync(file); }) == 0) {
    return true;
  }
  const int error = errno;
  struct stat status {};
  if (!file_status(file, status)) {
    return false;
  }
  errno = error;
  return !S_ISREG(status.st_mode) && !S_ISBLK(status.st_mode);
}

std::int64_t file_read(FileHandle file, unsigned char* bytes, std::size_t count) {
  return read(file, bytes, count);
}

std::int64_t file_write(FileHandle file, const unsigned char* bytes, std::size_t count) {
  return write(file, bytes, count);
}

bool file_seek(FileHandle file, std::uint64_t offset) {
  return retried([=] { return lseek(file, static_cast<off_t>(offset), SEEK_SET); }) >= 0;
}

// A failed close still releases the descriptor: it is not retried.
bool file_close(FileHandle file) { return close(file) == 0; }

#if defined(__linux__)

ZeroAllocation file_allocate_zeros(FileHandle file, std::uint64_t count) {
  struct stat status {};
  if (!file_status(file, status) || !S_ISREG(status.st_mode)) {
    return ZeroAllocation::unsupported;
  }
  off_t start = retried([file] { return lseek(file, 0, SEEK_CUR); });
  // Mode 0 leaves existing bytes alone, so only an append can be done this way.
  if (start != status.st_size) {
    return ZeroAllocation::unsupported;
  }
  off_t length = static_cast<off_t>(count);
  if (retried([=] { return fallocate(file, 0, start, length); }) != 0) {
    if (errno == EOPNOTSUPP || errno == ENOSYS) {
      return ZeroAllocation::unsupported;
    }
    return ZeroAllocation::failed;
  }
  return retried([=] { return lseek(file, start + length, SEEK_SET); }) >= 0
             ? ZeroAllocation::done
             : ZeroAllocation::failed;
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

// The name itself first: most are files or nothing, which that one look tells.
Look file_look(const char* path, FileIdentity& identity) {
  struct stat status {};
  if (retried([&] { return lstat(path, &status); }) != 0) {
    return errno == ENOENT ? Look::nothing : Look::failed;
  }
  if (S_ISLNK(status.st_mode) && retried([&] { return stat(path, &status); }) != 0) {
    // Nothing at its end (ENOTDIR: a link through a file as if it were a folder); any other
    // failure is a file that cannot be told.
    return errno == ENOENT || errno == ENOTDIR ? Look::link_to_nothing : Look::failed;
  }
  identity = identity_of(status);
  return Look::file;
}

bool file_link_target(const char* path, char* target, std::size_t size) {
  ssize_t length = readlink(path, target, size);
  if (length < 0 || static_cast<std::size_t>(length) >= size) {
    return false;
  }
  target[length] = '\0';
  return true;
}

bool file_handle_identity(FileHandle file, FileIdentity& identity) {
  struct stat status {};
  if (!file_status(file, status)) {
    return false;
  }
  identity = identity_of(status);
  return true;
}
