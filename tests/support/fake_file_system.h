// A file system in memory that takes the place of the system's file calls (file_platform.h) in
// unit tests: a test program links fake_file_system.cpp instead of file_platform_*.cpp, and the
// byte streams above run unchanged on it. It fails on demand, so that the error paths that a
// healthy disk never takes can be tested: a read or write that fails, takes only part of its
// bytes or is interrupted by a signal, a seek (as on a pipe), a close or a flush to the device that
// fails.
//
// Files hold their bytes, and each run of zero bytes only as a count, so that the largest files
// (0xFFFFFFFF bytes, or an input of 4 GiB) cost no memory. One FakeFileSystem at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "file_platform.h"

enum class FileCall { open, read, write, close, allocate, empty, sync, seek, identify, look };

struct InjectedFault {
  FileCall call;
  std::string path;            // the file whose calls are counted
  int nth;                     // which of its calls of that kind: 1 for the first
  int error;                   // the errno that the call fails with, or 0 to let it succeed...
  std::size_t limit = 0;       // ...with at most limit bytes (a short read or write) when not 0
  bool ends = false;           // a read that finds the end though bytes follow, as ^D on a terminal
  bool takes_nothing = false;  // a write that takes none of its bytes and gives no error
};

class FakeFileSystem {
 public:
  FakeFileSystem();
  ~FakeFileSystem();
  FakeFileSystem(const FakeFileSystem&) = delete;
  FakeFileSystem& operator=(const FakeFileSystem&) = delete;

  // A file of the bytes followed by zero_tail zero bytes.
  void add_file(const std::string& path, const std::string& bytes, std::uint64_t zero_tail = 0);
  bool exists(const std::string& path) const;
  std::uint64_t size(const std::string& path) const;
  // The file's bytes; for files of up to a few MiB.
  std::string bytes(const std::string& path) const;
  // count of the file's bytes from offset on (fewer at its end), however large the file is.
  std::string bytes_at(const std::string& path, std::uint64_t offset, std::size_t count) const;
  // Whether every byte of the file is 0x00, however large it is.
  bool only_zeros(const std::string& path) const;

  void inject(const InjectedFault& fault);
  // Runs action when the file sees its nth call of that kind, before the call itself: what another
  // program does meanwhile.
  void on_call(FileCall call, const std::string& path, int nth, std::function<void()> action);
  // Writes the file as another program's open for writing would: the same file emptied and
  // filled, or a new one.
  void overwrite(const std::string& path, const std::string& bytes);
  // Gives the file at target a second name, as a hard link does.
  void link(const std::string& path, const std::string& target) {
    files_[path] = files_.at(target);
  }
  // Removes the name, as another program's rm would.
  void remove(const std::string& path) { files_.erase(path); }
  // Makes a symbolic link named path whose target is the name target, there or not.
  void symlink(const std::string& path, const std::string& target) { links_[path] = target; }
  // Whether file_allocate_zeros does the work (true) or says that the system cannot (false).
  void allow_allocation(bool allowed) { allocation_allowed_ = allowed; }

  // How many calls of that kind the file has seen.
  int calls(FileCall call, const std::string& path) const;
  std::size_t open_files() const { return handles_.size(); }

  // The calls of file_platform.h, which reach the file system that is alive.
  static FakeFileSystem& installed();
  FileHandle open(const char* path, bool for_writing);
  FileHandle open_kept(const char* path, bool create, KeptOpen& found);
  bool empty(FileHandle file);
  bool handle_identity(FileHandle file, FileIdentity& identity);
  std::int64_t read(FileHandle file, unsigned char* bytes, std::size_t count);
  std::int64_t write(FileHandle file, const unsigned char* bytes, std::size_t count);
  bool seek(FileHandle file, std::uint64_t offset);
  bool close(FileHandle file);
  bool sync(FileHandle file);
  ZeroAllocation allocate_zeros(FileHandle file, std::uint64_t count);
  Look look(const char* path, FileIdentity& identity);
  bool link_target(const char* path, char* target, std::size_t size) const;

 private:
  // A run of zero bytes, then bytes; a file is its pieces one after the other.
  struct Piece {
    std::uint64_t zeros;
    std::string bytes;
  };
  struct File {
    std::vector<Piece> pieces;
    std::uint64_t size() const;
    void append(const unsigned char* bytes, std::size_t count);
    void append_zeros(std::uint64_t count);
    // Copies count bytes from offset on, which the caller knows to be there.
    void copy_out(std::uint64_t offset, unsigned char* bytes, std::size_t count) const;
  };
  struct Handle {
    std::string path;
    std::shared_ptr<File> file;
    std::uint64_t position = 0;
  };

  // Counts the call and gives the fault injected for it, if any.
  const InjectedFault* next_call(FileCall call, const std::string& path);
  Handle& handle(FileHandle file);
  // The name that path leads to: the target of a link, or path itself.
  std::string resolved(const std::string& path) const;
  FileHandle add_handle(const std::string& path, std::shared_ptr<File> file);

  std::map<std::string, std::shared_ptr<File>> files_;
  std::map<std::string, std::string> links_;
  std::map<FileHandle, Handle> handles_;
  FileHandle next_handle_ = 3;
  bool allocation_allowed_ = true;
  std::vector<InjectedFault> faults_;
  struct Action {
    FileCall call;
    std::string path;
    int nth;
    std::function<void()> run;
  };
  std::vector<Action> actions_;
  std::map<std::pair<FileCall, std::string>, int> calls_;
};
