// What the tests expect differently on Windows and on POSIX systems. Each difference is said here
// once, but for the limits that a started process can be given (run_process.h); the tests use
// these names instead of spelling out one system's behaviour.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "test_files.h"

// What ends each line that the programs write to standard output or standard error. Windows' text
// mode streams write CR LF.
extern const char* const line_end;

// What the caller sees when a program's main returns status. POSIX keeps only the low 8 bits, so
// -1 arrives as 255; Windows keeps the whole 32-bit exit code (but a Linux shell that runs the
// program under Wine sees 255 again).
int seen_status(int status);

// errno when a folder's name is opened as a file: EISDIR on POSIX, EACCES ("Permission denied")
// from the Windows C runtime.
extern const int folder_open_error;

// A device that takes an open and refuses every write, as a full disk does, or "" where the system
// has none. Windows has none; under Wine the host's /dev/full shows through drive Z:.
std::string full_device();

// The device that takes every write and keeps nothing: /dev/null, or NUL on Windows.
extern const char* const null_device;

// A device that reads as zero bytes without end. Under Wine, the host's /dev/zero through drive Z:.
std::string endless_device();

// Makes a symbolic link named link that leads to target (taken from the link's folder when
// relative), as a user's `ln -s` does. Under Wine, which cannot make one itself, the host's ln
// makes it; Windows programs then see it as the file or folder that it leads to.
void make_symbolic_link(const std::string& target, const std::filesystem::path& link);

// Removes a folder and everything in it, links included (which are removed, never followed).
void remove_folder_tree(const std::filesystem::path& folder);

// What folder_contents shows for a symbolic link to target, whose own entry folder_contents shows
// as target_entry: "<link to TARGET>" where links can be told apart, target_entry under Wine.
std::string shown_link(const std::string& target, const std::string& target_entry);

// Makes a symbolic link named link whose target is missing, as make_symbolic_link does.
void make_link_to_nothing(const std::string& target, const std::filesystem::path& link);

// What folder_contents shows for a symbolic link whose target is missing: "<link to TARGET>", or
// "" under Wine, which shows no such entry at all (its programs still open the link, and a file
// made through it appears at the far end).
std::string shown_link_to_nothing(const std::string& target);

// Takes every descriptor that the process may still open (on POSIX under a limit lowered for the
// while), so that the next open fails with EMFILE, and gives them back when it goes.
class AllDescriptorsTaken {
 public:
  AllDescriptorsTaken();
  ~AllDescriptorsTaken();
  AllDescriptorsTaken(const AllDescriptorsTaken&) = delete;
  AllDescriptorsTaken& operator=(const AllDescriptorsTaken&) = delete;

 private:
  std::vector<int> taken_;
  std::uint64_t limit_ = 0;  // the limit to give back, where one was lowered
};

// Whether a program sees a symbolic link to nothing before it tries to make a file through it.
// Wine shows its programs no such link until then: v2gen refuses it at its turn there, not before
// the run begins.
bool links_to_nothing_are_seen();

// The null device as the target of a symbolic link that make_symbolic_link makes: /dev/null, the
// host's under Wine, or "" where no such link can be made (Windows itself).
std::string null_device_link_target();

// Whether the tests can make a symbolic link to the full device. Windows lets only privileged
// users make links.
bool can_link_to_full_device();

// The bytes of storage that the file system really holds for a file: less than its size when the
// file is sparse.
std::uint64_t allocated_bytes(const std::filesystem::path& file);

// UTF-8 text in Shift-JIS (code page 932).
std::string shift_jis(const std::string& utf8);

// A file name as the programs spell it: UTF-8 on Windows, where names are Unicode, and the
// system's bytes elsewhere.
std::string name_text(const std::filesystem::path& name);

// The ANSI code page that the programs write non-ASCII text in when their output goes to a file
// or pipe on Windows (GetACP), or 0 where the text goes out as the bytes it is.
unsigned redirected_code_page();

// A file system of its own, of size bytes, on a new folder for as long as the object lives, so that
// a test can fill it up for real. Only root can mount one, and only on Linux (a tmpfs). Without
// allocation, it is one that cannot allocate space ahead (fallocate), and has no size limit: a
// ramfs.
enum class Allocation { supported, unsupported };
class SmallFileSystem {
 public:
  explicit SmallFileSystem(std::uint64_t size, Allocation allocation = Allocation::supported);
  ~SmallFileSystem();
  SmallFileSystem(const SmallFileSystem&) = delete;
  SmallFileSystem& operator=(const SmallFileSystem&) = delete;

  bool mounted() const { return why_not_.empty(); }
  const std::string& why_not() const { return why_not_; }
  const std::filesystem::path& path() const { return folder_.path(); }

 private:
  TempFolder folder_;
  std::string why_not_;
};
