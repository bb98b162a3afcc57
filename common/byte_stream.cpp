#include "byte_stream.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>

#include "file_platform.h"

namespace {

constexpr std::size_t buffer_size = stream_block_size;

// Zero runs from this size on are allocated by the file system where it can.
constexpr std::uint64_t allocation_threshold = 1024 * 1024;

}  // namespace

// The stream keeps one buffer of its own over the system's file, so that single bytes cost no call
// into a library and blocks go to the system in one piece.
struct ByteStream {
  bool in_use;
  FileHandle file;
  bool writing;
  bool yields_end;              // read streams: reads find nothing until seek_to
  bool file_ended;              // read streams: the file gave no more bytes, so none is asked for
  int error;                    // errno of the first failed read or write
  std::uint64_t buffer_offset;  // read streams: file offset of buffer[0]
  std::size_t position;         // read: next byte in buffer; write: bytes waiting
  std::size_t filled;           // read streams: bytes valid in buffer
  unsigned char buffer[buffer_size];
};

namespace {

ByteStream streams[max_open_streams];

void record_error(ByteStream& stream) {
  if (stream.error == 0) {
    stream.error = errno != 0 ? errno : EIO;
  }
}

// Reads the next block; false when there is none (end of file, or a read error). A read that a
// signal interrupted before any byte arrived is made again.
bool refill(ByteStream& source) {
  source.buffer_offset += source.filled;
  source.position = 0;
  source.filled = 0;
  if (source.file_ended || source.error != 0) {
    return false;
  }
  std::int64_t got;
  do {
    errno = 0;
    got = file_read(source.file, source.buffer, buffer_size);
  } while (got < 0 && errno == EINTR);
  if (got < 0) {
    record_error(source);
    return false;
  }
  if (got == 0) {
    source.file_ended = true;
    return false;
  }
  source.filled = static_cast<std::size_t>(got);
  return true;
}

// Hands all count bytes to the system, however many calls that takes. After the first error
// nothing more is written: the stream has failed, and what follows would land in the wrong place.
void write_out(ByteStream& destination, const unsigned char* bytes, std::size_t count) {
  while (count > 0 && destination.error == 0) {
    errno = 0;
    std::int64_t written = file_write(destination.file, bytes, count);
    if (written < 0 && errno == EINTR) {
      continue;
    }
    if (written <= 0) {
      record_error(destination);
      return;
    }
    bytes += written;
    count -= static_cast<std::size_t>(written);
  }
}

void flush(ByteStream& destination) {
  write_out(destination, destination.buffer, destination.position);
  destination.position = 0;
}

void write_block(ByteStream& destination, const unsigned char* bytes, std::size_t count) {
  if (destination.position == 0 && count >= buffer_size) {
    write_out(destination, bytes, count);
    return;
  }
  while (count > 0 && destination.error == 0) {
    std::size_t taken = std::min(count, buffer_size - destination.position);
    std::memcpy(destination.buffer + destination.position, bytes, taken);
    destination.position += taken;
    bytes += taken;
    count -= taken;
    if (destination.position == buffer_size) {
      flush(destination);
    }
  }
}

void fill_bytes(ByteStream& destination, unsigned char value, std::uint64_t count) {
  while (count > 0 && destination.error == 0) {
    std::size_t room = buffer_size - destination.position;
    std::size_t taken = count < room ? static_cast<std::size_t>(count) : room;
    std::memset(destination.buffer + destination.position, value, taken);
    destination.position += taken;
    count -= taken;
    if (destination.position == buffer_size) {
      flush(destination);
    }
  }
}

enum class OpenMode { read, write, write_kept };

ByteStream* free_stream() {
  for (ByteStream& stream : streams) {
    if (!stream.in_use) {
      return &stream;
    }
  }
  return nullptr;
}

// Opens the file and gives it a stream; found says what a kept open found at the name, where it
// made the file only when create is set.
Stream open_stream(const char* path, OpenMode mode, bool create, KeptOpen& found) {
  ByteStream* stream = free_stream();
  if (stream == nullptr) {
    errno = EMFILE;
    return nullptr;
  }
  FileHandle file;
  do {
    errno = 0;
    switch (mode) {
      case OpenMode::read:
        file = file_open_read(path);
        break;
      case OpenMode::write:
        file = file_open_write(path);
        break;
      case OpenMode::write_kept:
        file = file_open_write_kept(path, create, found);
        break;
    }
  } while (file == no_file && errno == EINTR);
  if (file == no_file) {
    return nullptr;
  }
  // Field by field: the buffer's bytes are never read before they are written.
  stream->in_use = true;
  stream->file = file;
  stream->writing = mode != OpenMode::read;
  stream->yields_end = false;
  stream->file_ended = false;
  stream->error = 0;
  stream->buffer_offset = 0;
  stream->position = 0;
  stream->filled = 0;
  return Stream(stream);
}

Stream open_stream(const char* path, OpenMode mode) {
  KeptOpen unused = KeptOpen::failed;
  return open_stream(path, mode, false, unused);
}

void destroy(ByteStream* stream) { stream->in_use = false; }

// Closes the file; the stream's first error, or the close's own. A written file is first handed
// to its device when finished is set: a stream that is dropped on a failure path needs no flush.
int close_file(ByteStream& stream, bool finished) {
  if (stream.writing) {
    flush(stream);
    errno = 0;
    if (finished && stream.error == 0 && !file_sync(stream.file)) {
      record_error(stream);
    }
  }
  errno = 0;
  if (!file_close(stream.file)) {
    record_error(stream);
  }
  return stream.error;
}

// Whether the source has a byte at its position, reading the next block when it must. False at
// the end of the file and from the first failed read or seek on, until seek_to.
bool has_byte(ByteStream& source) {
  if (source.yields_end) {
    return false;
  }
  if (source.error != 0 || (source.position == source.filled && !refill(source))) {
    source.yields_end = true;
    return false;
  }
  return true;
}

}  // namespace

void ByteStreamCloser::operator()(ByteStream* stream) const {
  close_file(*stream, false);
  destroy(stream);
}

Stream open_read(const char* path) {
  Stream source = open_stream(path, OpenMode::read);
  if (!source) {
    return nullptr;
  }
  // The first block is read at once: what opens but cannot be read, such as a folder, is then
  // refused here, before the caller has created any output.
  refill(*source);
  if (source->error != 0) {
    int error = source->error;
    source.reset();
    errno = error;
    return nullptr;
  }
  return source;
}

Stream open_write(const char* path) { return open_stream(path, OpenMode::write); }

Stream open_write_kept(const char* path, bool create, KeptOpen& found) {
  return open_stream(path, OpenMode::write_kept, create, found);
}

bool empty_stream(ByteStream& destination) {
  errno = 0;
  return file_empty(destination.file);
}

bool stream_identity(const ByteStream& stream, FileIdentity& identity) {
  return file_handle_identity(stream.file, identity);
}

void write_byte(ByteStream& destination, int value) {
  if (destination.position == buffer_size) {
    flush(destination);
  }
  destination.buffer[destination.position++] = static_cast<unsigned char>(value & 0xFF);
}

void seek_to(ByteStream& source, std::uint64_t offset) {
  source.yields_end = false;
  // A target inside the buffer needs no trip to the file: the bytes there are the file's.
  if (offset >= source.buffer_offset && offset - source.buffer_offset <= source.filled) {
    source.position = static_cast<std::size_t>(offset - source.buffer_offset);
    return;
  }
  source.file_ended = false;
  source.buffer_offset = offset;
  source.position = 0;
  source.filled = 0;
  errno = 0;
  if (!file_seek(source.file, offset)) {
    record_error(source);
  }
}

bool stream_failed(const ByteStream& stream) { return stream.error != 0; }

bool close_stream(Stream stream) {
  int error = close_file(*stream, true);
  destroy(stream.release());
  if (error != 0) {
    errno = error;
    return false;
  }
  return true;
}

std::uint64_t copy_to_end(ByteStream& source, ByteStream& destination) {
  std::uint64_t copied = 0;
  while (destination.error == 0 && has_byte(source)) {
    std::size_t available = source.filled - source.position;
    write_block(destination, source.buffer + source.position, available);
    source.position = source.filled;
    copied += available;
  }
  return copied;
}

// Padding stands for the bytes that a short input lacks; after a failed read or seek nothing is
// known of the rest, so nothing more is written.
void copy_counted(ByteStream& source, ByteStream& destination, std::uint64_t count) {
  while (count > 0 && destination.error == 0) {
    if (!has_byte(source)) {
      if (source.error == 0) {
        fill_bytes(destination, padding_byte, count);
      }
      return;
    }
    std::size_t available = source.filled - source.position;
    std::size_t taken = count < available ? static_cast<std::size_t>(count) : available;
    write_block(destination, source.buffer + source.position, taken);
    source.position += taken;
    count -= taken;
  }
}

void fill_zero(ByteStream& destination, std::uint32_t count) {
  if (count >= allocation_threshold && destination.error == 0) {
    flush(destination);
    errno = 0;
    switch (file_allocate_zeros(destination.file, count)) {
      case ZeroAllocation::done:
        return;
      case ZeroAllocation::failed:
        record_error(destination);
        return;
      case ZeroAllocation::unsupported:
        break;
    }
  }
  fill_bytes(destination, 0x00, count);
}

void read_counted(ByteStream& source, unsigned char* bytes, std::size_t count) {
  while (count > 0) {
    if (!has_byte(source)) {
      if (source.error == 0) {
        std::memset(bytes, padding_byte, count);
      }
      return;
    }
    std::size_t taken = std::min(count, source.filled - source.position);
    std::memcpy(bytes, source.buffer + source.position, taken);
    source.position += taken;
    bytes += taken;
    count -= taken;
  }
}

void write_bytes(ByteStream& destination, const unsigned char* bytes, std::size_t count) {
  write_block(destination, bytes, count);
}
