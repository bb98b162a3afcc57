#include "fake_file_system.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace {

FakeFileSystem* alive = nullptr;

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
// the call is to take only part of its bytes.
bool faulted(const InjectedFault* fault, std::size_t& count) {
  if (fault == nullptr) {
    return false;
  }
  if (fault->error != 0) {
    errno = fault->error;
    return true;
  }
  if (fault->limit != 0) {
    count = std::min(count, fault->limit);
  }
  return false;
}

bool faulted(const InjectedFault* fault) {
  std::size_t unused = 0;
  return faulted(fault, unused);
}

}  // namespace

FakeFileSystem::FakeFileSystem() {
  if (alive != nullptr) {
    throw std::logic_error("one FakeFileSystem at a time");
  }
  alive = this;
}

FakeFileSystem::~FakeFileSystem() { alive = nullptr; }

FakeFileSystem& FakeFileSystem::installed() {
  if (alive == nullptr) {
    throw std::logic_error("a file call without a FakeFileSystem");
  }
  return *alive;
}

void FakeFileSystem::add_file(const std::string& path, const std::string& bytes,
                              std::uint64_t zero_tail) {
  auto file = std::make_shared<File>();
  file->append(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  file->append_zeros(zero_tail);
  files_[path] = file;
}

std::uint64_t FakeFileSystem::File::size() const {
  std::uint64_t total = 0;
  for (const Piece& piece : pieces) {
    total += piece.zeros + piece.bytes.size();
  }
  return total;
}

void FakeFileSystem::File::append(const unsigned char* bytes, std::size_t count) {
  if (all_zero(bytes, count)) {
    append_zeros(count);
    return;
  }
  if (pieces.empty()) {
    pieces.push_back({0, ""});
  }
  pieces.back().bytes.append(reinterpret_cast<const char*>(bytes), count);
}

void FakeFileSystem::File::append_zeros(std::uint64_t count) {
  if (pieces.empty() || !pieces.back().bytes.empty()) {
    pieces.push_back({0, ""});
  }
  pieces.back().zeros += count;
}

void FakeFileSystem::File::copy_out(std::uint64_t offset, unsigned char* bytes,
                                    std::size_t count) const {
  std::uint64_t end = 0;
  for (const Piece& piece : pieces) {
    const std::uint64_t bytes_start = end + piece.zeros;
    end = bytes_start + piece.bytes.size();
    if (count > 0 && offset < bytes_start) {
      auto taken = static_cast<std::size_t>(std::min<std::uint64_t>(count, bytes_start - offset));
      std::memset(bytes, 0, taken);
      bytes += taken;
      offset += taken;
      count -= taken;
    }
    if (count > 0 && offset < end) {
      auto taken = static_cast<std::size_t>(std::min<std::uint64_t>(count, end - offset));
      std::memcpy(bytes, piece.bytes.data() + (offset - bytes_start), taken);
      bytes += taken;
      offset += taken;
      count -= taken;
    }
  }
}

bool FakeFileSystem::exists(const std::string& path) const { return files_.count(path) > 0; }

std::uint64_t FakeFileSystem::size(const std::string& path) const {
  return files_.at(path)->size();
}

std::string FakeFileSystem::bytes(const std::string& path) const {
  return bytes_at(path, 0, static_cast<std::size_t>(size(path)));
}

std::string FakeFileSystem::bytes_at(const std::string& path, std::uint64_t offset,
                                     std::size_t count) const {
  const File& file = *files_.at(path);
  const std::uint64_t size = file.size();
  std::string bytes(
      offset < size ? static_cast<std::size_t>(std::min<std::uint64_t>(count, size - offset)) : 0,
      '\0');
  file.copy_out(offset, reinterpret_cast<unsigned char*>(bytes.data()), bytes.size());
  return bytes;
}

bool FakeFileSystem::only_zeros(const std::string& path) const {
  for (const Piece& piece : files_.at(path)->pieces) {
    if (!all_zero(reinterpret_cast<const unsigned char*>(piece.bytes.data()), piece.bytes.size())) {
      return false;
    }
  }
  return true;
}

void FakeFileSystem::inject(const InjectedFault& fault) { faults_.push_back(fault); }

void FakeFileSystem::on_call(FileCall call, const std::string& path, int nth,
                             std::function<void()> action) {
  actions_.push_back({call, path, nth, std::move(action)});
}

void FakeFileSystem::overwrite(const std::string& path, const std::string& bytes) {
  auto found = files_.find(path);
  if (found == files_.end()) {
    add_file(path, bytes);
    return;
  }
  *found->second = File{};
  found->second->append(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

int FakeFileSystem::calls(FileCall call, const std::string& path) const {
  auto found = calls_.find({call, path});
  return found == calls_.end() ? 0 : found->second;
}

const InjectedFault* FakeFileSystem::next_call(FileCall call, const std::string& path) {
  int nth = ++calls_[{call, path}];
  for (const Action& action : actions_) {
    if (action.call == call && action.path == path && action.nth == nth) {
      action.run();
    }
  }
  for (const InjectedFault& fault : faults_) {
    if (fault.call == call && fault.path == path && fault.nth == nth) {
      return &fault;
    }
  }
  return nullptr;
}

FakeFileSystem::Handle& FakeFileSystem::handle(FileHandle file) {
  auto found = handles_.find(file);
  if (found == handles_.end()) {
    throw std::logic_error("a file call with a handle that is not open");
  }
  return found->second;
}

std::string FakeFileSystem::resolved(const std::string& path) const {
  auto link = links_.find(path);
  if (link == links_.end()) {
    return path;
  }
  const std::string& target = link->second;
  return target.compare(0, 2, "./") == 0 ? target.substr(2) : target;
}

FileHandle FakeFileSystem::open(const char* path, bool for_writing) {
  if (faulted(next_call(FileCall::open, path))) {
    return no_file;
  }
  auto found = files_.find(resolved(path));
  if (found == files_.end()) {
    if (!for_writing) {
      errno = ENOENT;
      return no_file;
    }
    found = files_.emplace(resolved(path), std::make_shared<File>()).first;
  } else if (for_writing) {
    *found->second = File{};
  }
  return add_handle(path, found->second);
}

FileHandle FakeFileSystem::add_handle(const std::string& path, std::shared_ptr<File> file) {
  FileHandle opened = next_handle_++;
  handles_[opened] = Handle{path, std::move(file), 0};
  return opened;
}

FileHandle FakeFileSystem::open_kept(const char* path, bool create, KeptOpen& found) {
  found = KeptOpen::failed;
  if (faulted(next_call(FileCall::open, path))) {
    return no_file;
  }
  auto file = files_.find(resolved(path));
  found = KeptOpen::existing;
  if (file == files_.end() && links_.count(path) > 0) {
    found = KeptOpen::link_to_nothing;
    errno = ENOENT;
    return no_file;
  }
  if (file == files_.end()) {
    if (!create) {
      found = KeptOpen::missing;
      errno = ENOENT;
      return no_file;
    }
    file = files_.emplace(path, std::make_shared<File>()).first;
    found = KeptOpen::created;
  }
  return add_handle(path, file->second);
}

bool FakeFileSystem::empty(FileHandle file) {
  Handle& destination = handle(file);
  if (faulted(next_call(FileCall::empty, destination.path))) {
    return false;
  }
  *destination.file = File{};
  return true;
}

bool FakeFileSystem::handle_identity(FileHandle file, FileIdentity& identity) {
  Handle& opened = handle(file);
  if (faulted(next_call(FileCall::identify, opened.path))) {
    return false;
  }
  identity = {1, 0, reinterpret_cast<std::uintptr_t>(opened.file.get())};
  return true;
}

std::int64_t FakeFileSystem::read(FileHandle file, unsigned char* bytes, std::size_t count) {
  Handle& source = handle(file);
  const InjectedFault* fault = next_call(FileCall::read, source.path);
  if (faulted(fault, count)) {
    return -1;
  }
  if (fault != nullptr && fault->ends) {
    return 0;
  }
  const File& content = *source.file;
  std::uint64_t left = content.size() > source.position ? content.size() - source.position : 0;
  count = static_cast<std::size_t>(std::min<std::uint64_t>(count, left));
  content.copy_out(source.position, bytes, count);
  source.position += count;
  return static_cast<std::int64_t>(count);
}

// Files are written from their start to their end, as the byte streams write them.
std::int64_t FakeFileSystem::write(FileHandle file, const unsigned char* bytes, std::size_t count) {
  Handle& destination = handle(file);
  const InjectedFault* fault = next_call(FileCall::write, destination.path);
  if (faulted(fault, count)) {
    return -1;
  }
  if (fault != nullptr && fault->takes_nothing) {
    return 0;
  }
  File& content = *destination.file;
  if (destination.position != content.size()) {
    throw std::logic_error("the fake file system only appends");
  }
  content.append(bytes, count);
  destination.position += count;
  return static_cast<std::int64_t>(count);
}

bool FakeFileSystem::seek(FileHandle file, std::uint64_t offset) {
  Handle& source = handle(file);
  if (faulted(next_call(FileCall::seek, source.path))) {
    return false;
  }
  source.position = offset;
  return true;
}

bool FakeFileSystem::close(FileHandle file) {
  std::string path = handle(file).path;
  handles_.erase(file);
  return !faulted(next_call(FileCall::close, path));
}

bool FakeFileSystem::sync(FileHandle file) {
  return !faulted(next_call(FileCall::sync, handle(file).path));
}

ZeroAllocation FakeFileSystem::allocate_zeros(FileHandle file, std::uint64_t count) {
  Handle& destination = handle(file);
  if (faulted(next_call(FileCall::allocate, destination.path))) {
    return ZeroAllocation::failed;
  }
  if (!allocation_allowed_ || destination.position != destination.file->size()) {
    return ZeroAllocation::unsupported;
  }
  destination.file->append_zeros(count);
  destination.position += count;
  return ZeroAllocation::done;
}

Look FakeFileSystem::look(const char* path, FileIdentity& identity) {
  if (faulted(next_call(FileCall::look, path))) {
    return Look::failed;
  }
  auto found = files_.find(resolved(path));
  if (found == files_.end()) {
    errno = ENOENT;
    return links_.count(path) > 0 ? Look::link_to_nothing : Look::nothing;
  }
  identity = {1, 0, reinterpret_cast<std::uintptr_t>(found->second.get())};
  return Look::file;
}

bool FakeFileSystem::link_target(const char* path, char* target, std::size_t size) const {
  auto link = links_.find(path);
  if (link == links_.end() || link->second.size() >= size) {
    errno = EINVAL;
    return false;
  }
  std::memcpy(target, link->second.c_str(), link->second.size() + 1);
  return true;
}

// The seam itself: what the byte streams call.

FileHandle file_open_read(const char* path) {
  return FakeFileSystem::installed().open(path, false);
}

FileHandle file_open_write(const char* path) {
  return FakeFileSystem::installed().open(path, true);
}

std::int64_t file_read(FileHandle file, unsigned char* bytes, std::size_t count) {
  return FakeFileSystem::installed().read(file, bytes, count);
}

std::int64_t file_write(FileHandle file, const unsigned char* bytes, std::size_t count) {
  return FakeFileSystem::installed().write(file, bytes, count);
}

bool file_seek(FileHandle file, std::uint64_t offset) {
  return FakeFileSystem::installed().seek(file, offset);
}

bool file_close(FileHandle file) { return FakeFileSystem::installed().close(file); }

bool file_sync(FileHandle file) { return FakeFileSystem::installed().sync(file); }

ZeroAllocation file_allocate_zeros(FileHandle file, std::uint64_t count) {
  return FakeFileSystem::installed().allocate_zeros(file, count);
}

Look file_look(const char* path, FileIdentity& identity) {
  return FakeFileSystem::installed().look(path, identity);
}

bool file_link_target(const char* path, char* target, std::size_t size) {
  return FakeFileSystem::installed().link_target(path, target, size);
}

FileHandle file_open_write_kept(const char* path, bool create, KeptOpen& found) {
  return FakeFileSystem::installed().open_kept(path, create, found);
}

bool file_empty(FileHandle file) { return FakeFileSystem::installed().empty(file); }

bool file_handle_identity(FileHandle file, FileIdentity& identity) {
  return FakeFileSystem::installed().handle_identity(file, identity);
}
