// The system's own file calls, as few as each needs: the byte streams above retry an open, read or
// write that a signal interrupted and finish what a write took only in part, so that this seam
// stays small and a test can put a file system of its own in its place; a call that a signal
// interrupts inside one of these (a flush, a truncation, a look) is made again here, but for a
// close. Everything platform-specific in the file layer stays behind it: file_platform_posix.cpp
// and file_platform_win32.cpp. Failures leave errno telling why.
#pragma once

#include <cstddef>
#include <cstdint>

// An open file, or no_file.
using FileHandle = int;
constexpr FileHandle no_file = -1;

// Opens an existing file for binary reading. Paths are UTF-8 on Windows and bytes elsewhere.
// No open asks for exclusive use, and none ever takes the place of a closed standard stream: a
// program's messages must not end up in one of its files, nor its file be emptied on the way. So
// before the first open the null device is put on each of the standard descriptors that is closed
// (as careful tools do), and where that cannot be done every open fails without touching a file.
FileHandle file_open_read(const char* path);

// Opens a file for binary writing, created when missing and emptied when it exists. Neither write
// open fails for want of waiting, but for a FIFO: one that nobody reads fails at once (ENXIO)
// instead of hanging the program, and one that somebody reads is then written as any file is. Any
// other file that is not free at once (a lease or an oplock that another program holds) is waited
// for, as the shell's > waits.
FileHandle file_open_write(const char* path);

// What file_open_write_kept found at its name.
enum class KeptOpen {
  existing,         // a file, or a link to one, opened with its bytes kept
  created,          // nothing: the open made the file, under that very name
  missing,          // nothing, and nothing made
  link_to_nothing,  // a symbolic link whose target is missing: not followed, nothing made
  failed,           // errno tells why
};

// Opens a file for binary writing with its bytes kept until file_empty, so that the caller can
// first tell which file it is. Where there is nothing, the file is made only when create is set,
// and then exclusively, under that very name: a file made so can be no other file. A link that
// leads nowhere is not followed, as cp does not: what it would create could be anywhere that
// whoever planted it chose.
FileHandle file_open_write_kept(const char* path, bool create, KeptOpen& found);

// Empties a file that file_open_write_kept opened. Devices and pipes hold no bytes to lose and are
// left as they are.
bool file_empty(FileHandle file);

// Hands everything written to a file on a disk (a regular file, or a disk itself) to its device
// (fsync), so that a device that cannot store it fails here rather than after the program said
// that it succeeded; a failure is a write failure. What holds no bytes of its own to hand on (the
// null device or another device, a terminal or console, a pipe or a FIFO) is told by its type,
// not by the error of a flush: it succeeds, and on Windows is not asked at all.
bool file_sync(FileHandle file);

// One read of up to count bytes: how many arrived, 0 at the end of the file, -1 on error (EINTR
// when a signal came first).
std::int64_t file_read(FileHandle file, unsigned char* bytes, std::size_t count);

// One write of up to count bytes: how many the system took, which may be fewer, or -1 on error
// (EINTR when a signal came before any byte was taken).
std::int64_t file_write(FileHandle file, const unsigned char* bytes, std::size_t count);

// Moves the file to offset bytes from its start.
bool file_seek(FileHandle file, std::uint64_t offset);

// Closes the file; the handle is gone even when this fails.
bool file_close(FileHandle file);

enum class ZeroAllocation { done, unsupported, failed };

// Extends a file, written up to its end and positioned there, by count zero bytes without writing
// them, where the file system can allocate space that reads as zeros (fallocate on Linux). The
// space is really allocated, never left sparse, so a full disk shows at once as failed.
// unsupported means that nothing was done and the bytes must be written.
ZeroAllocation file_allocate_zeros(FileHandle file, std::uint64_t count);

// What tells one file from every other on the machine, however it is reached: device and inode,
// or on Windows the volume and the 128-bit file id (index_high is 0 where only the 64-bit file
// index is known). A FUSE or bind view of a folder that reports a device of its own shows its
// files as other files.
struct FileIdentity {
  std::uint64_t volume;
  std::uint64_t index_high;
  std::uint64_t index;
};

inline bool operator==(const FileIdentity& a, const FileIdentity& b) {
  return a.volume == b.volume && a.index_high == b.index_high && a.index == b.index;
}

// What a look at a name finds, through every link.
enum class Look {
  file,             // a file, whose identity is known
  nothing,          // no file and no link by that name
  link_to_nothing,  // a symbolic link whose target is missing
  failed,           // what is there, if anything, cannot be told (errno tells why)
};

// Looks at the file that path leads to, through every link. A look that fails for any reason but
// "no such file" is failed, never nothing: a file that cannot be seen may still be there.
Look file_look(const char* path, FileIdentity& identity);

// The target of the symbolic link at path as the link holds it, into target (size bytes with the
// closing zero). False when it cannot be read or does not fit, and always on Windows, where a
// link's target is not read: every link to nothing is then refused as one that leads elsewhere.
bool file_link_target(const char* path, char* target, std::size_t size);

// The identity of an open file.
bool file_handle_identity(FileHandle file, FileIdentity& identity);
