// The file operations that standard C++ has no 64-bit or fast portable form for. Everything
// platform-specific in the programs stays behind these three calls.
#pragma once

#include <cstdint>
#include <cstdio>

// Moves file to offset bytes from its start. False when the platform refuses (a pipe, say).
bool seek_file(std::FILE* file, std::uint64_t offset);

enum class ZeroAllocation { done, unsupported, failed };

// Extends a file, written up to its end and positioned there, by count zero bytes without writing
// them, where the file system can allocate space that reads as zeros (fallocate on Linux). The
// space is really allocated, never left sparse, so a full disk shows at once as failed (errno
// tells why). unsupported means nothing was done and the bytes must be written.
ZeroAllocation allocate_zeros(std::FILE* file, std::uint64_t count);
