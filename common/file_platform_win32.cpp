#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>

#include "file_platform.h"
#include "utf16.h"

namespace {

// Files are opened by their UTF-16 names: the ANSI calls would turn characters that the code page
// lacks into look-alikes ("best fit"), and so into other files. A name is converted just before
// each call that takes it, into one buffer of the longest name that Windows knows, so that no
// memory is needed for it. nullptr, with ENAMETOOLONG, for a longer one.
constexpr std::size_t longest_name = 32767;
wchar_t name_units[longest_name + max_utf16_units];

const wchar_t* wide_name(const char* path) {
  const std::size_t length = std::strlen(path);
  std::size_t used = 0;
  for (std::size_t at = 0; at < length;) {
    if (used >= longest_name) {
      errno = ENAMETOOLONG;
      return nullptr;
    }
    used +=
        put_utf16(next_from_utf8(path, length, at), reinterpret_cast<char16_t*>(name_units + used));
  }
  name_units[used] = L'\0';
  return name_units;
}

int errno_of(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return ENOENT;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    case ERROR_INVALID_NAME:
      return EINVAL;
    case ERROR_IO_DEVICE:
      return EIO;
    default:
      return EACCES;
  }
}

HANDLE system_handle(FileHandle file) { return reinterpret_cast<HANDLE>(_get_osfhandle(file)); }

// Volume and 128-bit id, as ReFS needs; the 64-bit index of older calls is not unique there, and
// is taken only where the file system does not know the newer call.
bool identity_of(HANDLE file, FileIdentity& identity) {
  FILE_ID_INFO id{};
  if (GetFileInformationByHandleEx(file, FileIdInfo, &id, sizeof id)) {
    std::uint64_t halves[2];
    static_assert(sizeof halves == sizeof id.FileId.Identifier, "a 128-bit file id");
    std::memcpy(halves, id.FileId.Identifier, sizeof halves);
    identity = {id.VolumeSerialNumber, halves[1], halves[0]};
    return true;
  }
  DWORD error = GetLastError();
  if (error != ERROR_INVALID_PARAMETER && error != ERROR_NOT_SUPPORTED &&
      error != ERROR_INVALID_FUNCTION && error != ERROR_CALL_NOT_IMPLEMENTED) {
    errno = EIO;
    return false;
  }
  BY_HANDLE_FILE_INFORMATION information{};
  if (!GetFileInformationByHandle(file, &information)) {
    errno = EIO;
    return false;
  }
  identity = {
      information.dwVolumeSerialNumber, 0,
      (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow};
  return true;
}

// A descriptor of the C runtime's, on the null device, that keeps its place until it is closed;
// no_file, with errno telling why, when none is left.
int hold_a_descriptor() { return _wopen(L"NUL", _O_RDONLY | _O_BINARY); }

bool is_not_found(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// What is at a name where an open has just found no file. The attributes are the name's own, so a
// link to nothing still has them; a file means that one was made there since the open. failed,
// with errno telling why, when they cannot be read: that says nothing of what is there.
Look without_file(const wchar_t* name) {
  const DWORD attributes = GetFileAttributesW(name);
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    errno = errno_of(error);
    return is_not_found(error) ? Look::nothing : Look::failed;
  }
  return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ? Look::link_to_nothing : Look::file;
}

// What is at the name is asked of the system step by step, as on POSIX: CREATE_NEW refuses a name
// that exists, a link to nothing among them, which OPEN_EXISTING then cannot open. An oplock that
// another program holds is waited for by the open itself.
HANDLE open_kept(const wchar_t* name, bool create, KeptOpen& found) {
  auto open = [name](DWORD disposition) {
    return CreateFileW(name, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  };
  HANDLE file = INVALID_HANDLE_VALUE;
  if (create) {
    file = open(CREATE_NEW);
    found = KeptOpen::created;
  }
  if (!create || (file == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_EXISTS)) {
    file = open(OPEN_EXISTING);
    found = KeptOpen::existing;
    if (file == INVALID_HANDLE_VALUE && is_not_found(GetLastError())) {
      // A file that another program made there meanwhile counts as nothing until its turn comes.
      const Look there = without_file(name);
      if (there == Look::failed) {
        found = KeptOpen::failed;
        return INVALID_HANDLE_VALUE;
      }
      found =
          create || there == Look::link_to_nothing ? KeptOpen::link_to_nothing : KeptOpen::missing;
      errno = ENOENT;
      return INVALID_HANDLE_VALUE;
    }
  }
  if (file == INVALID_HANDLE_VALUE) {
    found = KeptOpen::failed;
    errno = errno_of(GetLastError());
  }
  return file;
}

}  // namespace

// The C runtime's descriptors: binary mode, shared like fopen's files. The runtime keeps
// descriptors 0 to 2 for the standard streams even when the program has none, so no open takes
// their place.
FileHandle file_open_read(const char* path) {
  const wchar_t* name = wide_name(path);
  return name != nullptr ? _wopen(name, _O_RDONLY | _O_BINARY) : no_file;
}

// A descriptor is held first, as for file_open_write_kept: some C runtimes (Wine's) empty the file
// before they find that no descriptor is left.
FileHandle file_open_write(const char* path) {
  const wchar_t* name = wide_name(path);
  int held = name != nullptr ? hold_a_descriptor() : no_file;
  if (held < 0) {
    return no_file;
  }
  _close(held);
  return _wopen(name, _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, _S_IREAD | _S_IWRITE);
}

// The C runtime's descriptor is held before anything is made (the null device keeps it meanwhile),
// so that a file made here never has to be taken back for the want of one.
FileHandle file_open_write_kept(const char* path, bool create, KeptOpen& found) {
  found = KeptOpen::failed;
  const wchar_t* name = wide_name(path);
  int held = name != nullptr ? hold_a_descriptor() : no_file;
  if (held < 0) {
    return no_file;
  }
  HANDLE file = open_kept(name, create, found);
  int error = errno;
  _close(held);
  if (file == INVALID_HANDLE_VALUE) {
    errno = error;
    return no_file;
  }
  // The descriptor just given back: this program runs one thread, so nothing else takes it.
  int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_WRONLY | _O_BINARY);
  if (descriptor < 0) {
    CloseHandle(file);
    found = KeptOpen::failed;
  }
  return descriptor;
}

bool file_empty(FileHandle file) {
  return GetFileType(system_handle(file)) != FILE_TYPE_DISK || _chsize_s(file, 0) == 0;
}

// Only a file on a disk is flushed: a console, NUL or another device holds nothing to flush, and
// the flush of a pipe would wait until its reader has taken every byte.
bool file_sync(FileHandle file) {
  const HANDLE handle = system_handle(file);
  if (GetFileType(handle) != FILE_TYPE_DISK || FlushFileBuffers(handle)) {
    return true;
  }
  errno = errno_of(GetLastError());
  return false;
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

// A name that another program makes between the two looks is looked at again: where several runs
// make the same files at once, that is no rare moment.
Look file_look(const char* path, FileIdentity& identity) {
  // No access is asked for, only the file's attributes; reparse points (links) are followed, and
  // the backup flag lets a folder be opened too.
  const wchar_t* name = wide_name(path);
  if (name == nullptr) {
    return Look::failed;
  }
  constexpr int looks = 3;
  for (int look = 0; look < looks; ++look) {
    HANDLE file = CreateFileW(name, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      bool known = identity_of(file, identity);
      CloseHandle(file);
      return known ? Look::file : Look::failed;
    }
    const DWORD error = GetLastError();
    errno = errno_of(error);
    if (!is_not_found(error)) {
      return Look::failed;
    }
    const Look there = without_file(name);
    if (there != Look::file) {
      return there;
    }
  }
  errno = EAGAIN;  // made and gone again at every look
  return Look::failed;
}

// A link's target would be read through its reparse data, whose forms (absolute, relative, NT
// paths, mount points) this program does not take apart: every link to nothing leads elsewhere.
bool file_link_target(const char*, char*, std::size_t) {
  errno = ENOSYS;
  return false;
}

bool file_handle_identity(FileHandle file, FileIdentity& identity) {
  return identity_of(system_handle(file), identity);
}
