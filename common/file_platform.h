// The system's own file calls, for what the C library's streams cannot do: one read that returns
// what is there instead of waiting for a full block, 64-bit offsets everywhere, and zero runs that
// the file system allocates without their being written. Everything platform-specific in the
// programs stays behind this seam. Failures leave errno telling why.
#pragma once

#include <cstddef>
#include <cstdint>

// An open file, or no_file.
using FileHandle = int;
constexpr FileHandle no_file = -1;

// Opens an existing file for binary reading.
FileHandle file_open_read(const char* path);

// Opens a file for binary writing, created when missing and emptied when it exists. Neither open
// asks for exclusive use.
FileHandle file_open_write(const char* path);

// Reads what the system has, up to count bytes: how many, 0 at the end of the file, -1 on error.
std::int64_t file_read(FileHandle file, unsigned char* bytes, std::size_t count);

// Writes all count bytes; false when the system refuses part of them.
bool file_write(FileHandle file, const unsigned char* bytes, std::size_t count);

// Moves the file to offset bytes from its start.
bool file_seek(FileHandle file, std::uint64_t offset);

bool file_close(FileHandle file);

enum class ZeroAllocation { done, unsupported, failed };

// Extends a file, written up to its end and positioned there, by count zero bytes without writing
// them, where the file system can allocate space that reads as zeros (fallocate on Linux). The
// space is really allocated, never left sparse, so a full disk shows at once as failed.
// unsupported means that nothing was done and the bytes must be written.
ZeroAllocation file_allocate_zeros(FileHandle file, std::uint64_t count);
