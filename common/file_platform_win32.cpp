#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <string>

#include "file_platform.h"
#include "utf16.h"

namespace {

// Files are opened by their UTF-16 names: the ANSI calls would turn characters that the code page
// lacks into look-alikes ("best fit"), and so into other files.
std::wstring wide_name(const char* path) {
  std::u16string name = utf16_from_utf8(path, std::strlen(path));
  return std::wstring(name.begin(), name.end());
}

}  // namespace

// The C runtime's descriptors: binary mode, shared like fopen's files.
FileHandle file_open_read(const char* path) {
  return _wopen(wide_name(path).c_str(), _O_RDONLY | _O_BINARY);
}

FileHandle file_open_write(const char* path) {
  return _wopen(wide_name(path).c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY,
                _S_IREAD | _S_IWRITE);
}

std::int64_t file_read(FileHandle file, unsigned char* bytes, std::size_t count) {
  return _read(file, bytes, static_cast<unsigned>(std::min<std::size_t>(count, INT_MAX)));
}

std::int64_t file_write(FileHandle file, const unsigned char* bytes, std::size_t count) {
  return _write(file, bytes, static_cast<unsigned>(std::min<std::size_t>(count, INT_MAX)));
}

bool file_seek(FileHandle file, std::uint64_t offset) {
  return _lseeki64(file, static_cast<__int64>(offset), SEEK_SET) >= 0;
}

bool file_close(FileHandle file) { return _close(file) == 0; }

// What Windows offers either leaves the file sparse or needs rights that users do not have, so
// the zeros are written.
ZeroAllocation file_allocate_zeros(FileHandle, std::uint64_t) {
  return ZeroAllocation::unsupported;
}

bool file_identity(const char* path, FileIdentity& identity) {
  // No access is asked for, only the file's attributes; reparse points (links) are followed, and
  // the backup flag lets a folder be opened too.
  HANDLE file = CreateFileW(wide_name(path).c_str(), 0,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    errno = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? ENOENT : EACCES;
    return false;
  }
  BY_HANDLE_FILE_INFORMATION information{};
  bool known = GetFileInformationByHandle(file, &information) != 0;
  CloseHandle(file);
  if (!known) {
    errno = EIO;
    return false;
  }
  identity = {
      information.dwVolumeSerialNumber,
      (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow};
  return true;
}
