// Byte streams: the only way the programs touch files.
//
// A stream is one file opened in binary mode, either for reading or for writing, never both.
// Bytes pass unchanged in both directions. Whoever opens a stream owns it and closes it with
// close_stream, which says whether everything done with the stream worked; the Stream handle
// only makes sure that a forgotten stream is still closed.
//
// The loops (copy_to_end, copy_file, copy_counted, fill_zero) have the meaning of a byte-by-byte
// loop over read_byte and write_byte, but move whole blocks through the stream buffers. Each stops
// at the first write that fails: the stream has failed, and the rest would only cost time (with an
// endless input, forever).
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

// What read_byte yields at the end of a file; written back with write_byte it becomes 0xFF.
constexpr int end_marker = -1;

// The byte that the counted copies write for each read at or beyond the end of their source: the
// end marker's low 8 bits.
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

// Opens a file for binary writing, created when missing, but keeps its bytes until empty_stream:
// the caller can first tell which file it is (stream_identity), and let it be (discard_stream)
// when it must not be written. found says what was at the name; a link that leads nowhere is not
// followed, and gives no stream.
Stream open_write_kept(const char* path, KeptOpen& found);

// Empties a file opened with open_write_kept, before its first byte is written; a file that the
// open made is left alone, since another run may have written it since. False, with errno set,
// when the file stays as it was.
bool empty_stream(ByteStream& destination);

// The identity of the open file (file_platform.h).
bool stream_identity(const ByteStream& stream, FileIdentity& identity);

// Closes a stream from open_write_kept that nothing was written to, and removes the file when
// that open created it (path is the name it was opened by): a file refused or left unwritten is
// then not left behind where there was none.
void discard_stream(Stream stream, const char* path);

// The next byte (0 to 255), or end_marker at the end of the file or on a read error. Once at the
// end, every later call yields end_marker again until seek_to moves the stream.
int read_byte(ByteStream& source);

// Stores the low 8 bits of value. Yields the byte stored, or end_marker once writing has failed.
int write_byte(int value, ByteStream& destination);

// Moves a read stream to offset bytes from the start and leaves its end state; an offset at or
// beyond the end of the file is allowed, and the next read then yields end_marker.
void seek_to(ByteStream& source, std::uint64_t offset);

// True once a read (as opposed to reaching the end) or a write on the stream has failed.
bool stream_failed(const ByteStream& stream);

// Writes out what is buffered, hands a written file to its device (file_sync) and closes it. True
// when every read found a byte or the end and every byte written reached the device (or the file
// is one that cannot be flushed, such as a pipe); otherwise false, with errno set to the first
// error.
bool close_stream(Stream stream);

// Copies the source from its position to its end; yields the number of bytes copied.
std::uint64_t copy_to_end(ByteStream& source, ByteStream& destination);

// Copies one whole file into another (a different file). False when either cannot be opened, in
// which case the destination is not touched when the source was the one missing, or when reading
// or writing failed.
bool copy_file(const char* source_path, const char* destination_path);

// Reads count values and writes each of them: exactly count bytes, 0xFF for each read at or
// beyond the end of the source.
void copy_counted(ByteStream& source, ByteStream& destination, std::uint64_t count);

// Writes count bytes 0x00; a count of 0 or less writes nothing.
void fill_zero(ByteStream& destination, std::int64_t count);

// copy_counted into memory: fills all count bytes, 0xFF for each one at or beyond the end.
void read_counted(ByteStream& source, unsigned char* bytes, std::size_t count);

// Writes count bytes from memory.
void write_bytes(ByteStream& destination, const unsigned char* bytes, std::size_t count);
