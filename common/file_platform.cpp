#include "file_platform.h"

#include <cerrno>

#if defined(__linux__)
#include <fcntl.h>
#include <sys/stat.h>
#endif

bool seek_file(std::FILE* file, std::uint64_t offset) {
#if defined(_WIN32)
  return _fseeki64(file, static_cast<__int64>(offset), SEEK_SET) == 0;
#else
  return fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0;
#endif
}

#if defined(__linux__)

ZeroAllocation allocate_zeros(std::FILE* file, std::uint64_t count) {
  int descriptor = fileno(file);
  struct stat status {};
  if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
    return ZeroAllocation::unsupported;
  }
  off_t start = ftello(file);
  // Mode 0 leaves existing bytes alone, so only an append can be done this way.
  if (start != status.st_size) {
    return ZeroAllocation::unsupported;
  }
  off_t length = static_cast<off_t>(count);
  if (fallocate(descriptor, 0, start, length) != 0) {
    if (errno == EOPNOTSUPP || errno == ENOSYS) {
      return ZeroAllocation::unsupported;
    }
    return ZeroAllocation::failed;
  }
  return fseeko(file, start + length, SEEK_SET) == 0 ? ZeroAllocation::done
                                                     : ZeroAllocation::failed;
}

#else

// Elsewhere the zeros are written: what the platforms offer either leaves the file sparse or
// needs rights that users do not have.
ZeroAllocation allocate_zeros(std::FILE*, std::uint64_t) { return ZeroAllocation::unsupported; }

#endif
