// Byte streams: the only way the programs read and write files (v2gen's steps also look at a name
// or a link through file_platform.h, to tell its files apart).
//
// A stream is one file opened in binary mode, either for reading or for writing, never both.
// Bytes pass unchanged in both directions. Whoever opens a stream owns it and closes it with
// close_stream, which says whether everything done with the stream worked; the Stream handle
// only makes sure that a forgotten stream is still closed.
//
// The loops (copy_to_end, copy_counted, read_counted, fill_zero) mean one byte read and written
// at a time, but move whole blocks through the stream buffers. Each stops at the first write that
// fails: the stream has failed, and the rest would only cost time (with an endless input,
// forever). Each stops at the first read or seek of its source that fails, too: what the source
// held from there on is not known, and no padding may stand for it. Every operation takes the
// stream it works on first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "file_platform.h"

struct ByteStream;

struct ByteStreamCloser {
  void operator()(ByteStream* stream) const;
};

using Stream = std::unique_ptr<ByteStream, ByteStreamCloser>;

// The bytes that a stream reads or writes in one call of the system's: large enough that a big
// copy runs at the speed of the disk.
constexpr std::size_t stream_block_size = 64 * 1024;

// The byte that the counted copies give for each read at or beyond the end of their source.
constexpr unsigned char padding_byte = 0xFF;

// Streams need no memory of their own: a run has at most max_open_streams of them open at once, and
// they live in a fixed array, so that no open fails for the want of memory once the program runs.
constexpr std::size_t max_open_streams = 8;

// Opens an existing file for binary reading, at offset 0. No stream when the file cannot be opened
// or its first read fails (a folder, say); errno then tells why.
Stream open_read(const char* path);

// Creates the file, or empties it at once, for binary writing. No stream when it cannot be opened
// for writing; errno then tells why, and an existing file keeps its contents.
Stream open_write(const char* path);

// Opens a file for binary writing but keeps its bytes until empty_stream: the caller can first
// tell which file it is (stream_identity). Where there is nothing, the file is made only when
// create is set, and then exclusively, so that it can be no other file. found says what was at
// the name; a link to nothing is not followed, and gives no stream.
Stream open_write_kept(const char* path, bool create, KeptOpen& found);

// Empties a file that open_write_kept found, before its first byte is written. False, with errno
// set, when the file stays as it was.
bool empty_stream(ByteStream& destination);

// The identity of the open file (file_platform.h).
bool stream_identity(const ByteStream& stream, FileIdentity& identity);

// Stores the low 8 bits of value.
void write_byte(ByteStream& destination, int value);

// Moves a read stream to offset bytes from the start and leaves its end state. A read stream that
// has reached the end of its file (or failed to read) stays there until it is moved: every later
// read finds nothing. An offset at or beyond the end of the file is allowed and finds nothing.
void seek_to(ByteStream& source, std::uint64_t offset);

// True once a read (as opposed to reaching the end) or a write on the stream has failed.
bool stream_failed(const ByteStream& stream);

// Writes out what is buffered, hands a written file to its device (file_sync) and closes it. True
// when every read and seek worked and every byte written reached the device (or the system, for
// what is no file: a device, terminal, pipe or FIFO, which file_sync leaves alone); otherwise
// false, with errno set to the first error.
bool close_stream(Stream stream);

// Copies the source from its position to its end; yields the number of bytes copied.
std::uint64_t copy_to_end(ByteStream& source, ByteStream& destination);

// Reads count values and writes each of them: exactly count bytes, padding_byte for each read at
// or beyond the end of the source. A failed read ends it at once (stream_failed tells).
void copy_counted(ByteStream& source, ByteStream& destination, std::uint64_t count);

// Writes count bytes 0x00: every size that dummygen takes, up to 0xFFFFFFFF.
void fill_zero(ByteStream& destination, std::uint32_t count);

// copy_counted into memory: fills all count bytes, padding_byte for each one at or beyond the end.
// A failed read ends it at once, and leaves the bytes from there on as they were.
void read_counted(ByteStream& source, unsigned char* bytes, std::size_t count);

// Writes count bytes from memory.
void write_bytes(ByteStream& destination, const unsigned char* bytes, std::size_t count);
