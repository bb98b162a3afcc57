#include "fake_file_system.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "file_platform.h"

namespace {

FakeFileSystem* installed = nullptr;

FakeFileSystem& file_system() {
  if (installed == nullptr) {
    throw std::logic_error("a file call without a FakeFileSystem");
  }
  return *installed;
}

const unsigned char zero_block[64 * 1024] = {};

bool all_zero(const unsigned char* bytes, std::size_t count) {
  while (count > 0) {
    std::size_t part = std::min(count, sizeof zero_block);
    if (std::memcmp(bytes, zero_block, part) != 0) {
      return false;
    }
    bytes += part;
    count -= part;
  }
  return true;
}

// Applies an injected fault: true when the call is to fail, with errno set; count shortened when
// it is to take part of its bytes.
bool faulted(const InjectedFault* fault, std::size_t& count) {
  if (fault == nullptr) {
    return false;
  }
  if (fault->error != 0) {
    errno = fault->error;
    return true;
  }
  count = std::min(count, fault->limit);
  return false;
}

FakeFileSystem::Handle* handle_of(FileHandle file) {
  auto found = file_system().handles_.find(file);
  if (found == file_system().handles_.end()) {
    throw std::logic_error("a file call with a handle that is not open");
  }
  return &found->second;
}

FileHandle open_handle(const char* path, bool for_writing) {
  FakeFileSystem& fs = file_system();
  std::size_t unused = 0;
  if (faulted(fs.next_call(FileCall::open, path), unused)) {
    return no_file;
  }
  auto found = fs.files_.find(path);
  if (found == fs.files_.end()) {
    if (!for_writing) {
      errno = ENOENT;
      return no_file;
    }
    found = fs.files_.emplace(path, std::make_shared<FakeFileSystem::File>()).first;
  } else if (for_writing) {
    *found->second = FakeFileSystem::File{};
  }
  int handle = fs.next_handle_++;
  fs.handles_[handle] = FakeFileSystem::Handle{path, found->second, 0};
  return handle;
}

}  // namespace

FakeFileSystem::FakeFileSystem() {
  if (installed != nullptr) {
    throw std::logic_error("one FakeFileSystem at a time");
  }
  installed = this;
}

FakeFileSystem::~FakeFileSystem() { installed = nullptr; }

void FakeFileSystem::add_file(const std::string& path, const std::string& bytes) {
  files_[path] = std::make_shared<File>(File{bytes, 0});
}

bool FakeFileSystem::exists(const std::string& path) const { return files_.count(path) > 0; }

std::uint64_t FakeFileSystem::size(const std::string& path) const {
  return files_.at(path)->size();
}

std::string FakeFileSystem::bytes(const std::string& path) const {
  const File& file = *files_.at(path);
  return file.head + std::string(static_cast<std::size_t>(file.zero_tail), '\0');
}

bool FakeFileSystem::only_zeros(const std::string& path) const {
  const std::string& head = files_.at(path)->head;
  return all_zero(reinterpret_cast<const unsigned char*>(head.data()), head.size());
}

void FakeFileSystem::inject(const InjectedFault& fault) { faults_.push_back(fault); }

int FakeFileSystem::calls(FileCall call, const std::string& path) const {
  auto found = calls_.find({call, path});
  return found == calls_.end() ? 0 : found->second;
}

const InjectedFault* FakeFileSystem::next_call(FileCall call, const std::string& path) {
  int nth = ++calls_[{call, path}];
  for (const InjectedFault& fault : faults_) {
    if (fault.call == call && fault.path == path && fault.nth == nth) {
      return &fault;
    }
  }
  return nullptr;
}

FileHandle file_open_read(const char* path) { return open_handle(path, false); }

FileHandle file_open_write(const char* path) { return open_handle(path, true); }

std::int64_t file_read(FileHandle file, unsigned char* bytes, std::size_t count) {
  FakeFileSystem::Handle& handle = *handle_of(file);
  if (faulted(file_system().next_call(FileCall::read, handle.path), count)) {
    return -1;
  }
  const FakeFileSystem::File& source = *handle.file;
  std::uint64_t left = source.size() > handle.position ? source.size() - handle.position : 0;
  count = static_cast<std::size_t>(std::min<std::uint64_t>(count, left));
  for (std::size_t at = 0; at < count; ++at) {
    std::uint64_t offset = handle.position + at;
    bytes[at] = offset < source.head.size() ? static_cast<unsigned char>(source.head[offset]) : 0;
  }
  handle.position += count;
  return static_cast<std::int64_t>(count);
}

// Files are written from their start to their end, as the byte streams write them.
std::int64_t file_write(FileHandle file, const unsigned char* bytes, std::size_t count) {
  FakeFileSystem::Handle& handle = *handle_of(file);
  if (faulted(file_system().next_call(FileCall::write, handle.path), count)) {
    return -1;
  }
  FakeFileSystem::File& destination = *handle.file;
  if (handle.position != destination.size()) {
    throw std::logic_error("the fake file system only appends");
  }
  if (all_zero(bytes, count)) {
    destination.zero_tail += count;
  } else {
    destination.head.append(static_cast<std::size_t>(destination.zero_tail), '\0');
    destination.zero_tail = 0;
    destination.head.append(reinterpret_cast<const char*>(bytes), count);
  }
  handle.position += count;
  return static_cast<std::int64_t>(count);
}

bool file_seek(FileHandle file, std::uint64_t offset) {
  handle_of(file)->position = offset;
  return true;
}

bool file_close(FileHandle file) {
  FakeFileSystem& fs = file_system();
  std::string path = handle_of(file)->path;
  fs.handles_.erase(file);
  std::size_t unused = 0;
  return !faulted(fs.next_call(FileCall::close, path), unused);
}

ZeroAllocation file_allocate_zeros(FileHandle file, std::uint64_t count) {
  FakeFileSystem& fs = file_system();
  FakeFileSystem::Handle& handle = *handle_of(file);
  std::size_t unused = 0;
  if (faulted(fs.next_call(FileCall::allocate, handle.path), unused)) {
    return ZeroAllocation::failed;
  }
  if (!fs.allocation_allowed_ || handle.position != handle.file->size()) {
    return ZeroAllocation::unsupported;
  }
  handle.file->zero_tail += count;
  handle.position += count;
  return ZeroAllocation::done;
}

bool file_identity(const char* path, FileIdentity& identity) {
  auto found = file_system().files_.find(path);
  if (found == file_system().files_.end()) {
    errno = ENOENT;
    return false;
  }
  identity = {1, reinterpret_cast<std::uintptr_t>(found->second.get())};
  return true;
}
