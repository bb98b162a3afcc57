#include <fcntl.h>
#include <iconv.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/mount.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "platform.h"

const char* const line_end = "\n";

int seen_status(int status) { return status & 0xFF; }

const char* const null_device = "/dev/null";

const int folder_open_error = EISDIR;

std::string full_device() { return "/dev/full"; }

std::string endless_device() { return "/dev/zero"; }

void make_symbolic_link(const std::string& target, const std::filesystem::path& link) {
  std::filesystem::create_symlink(target, link);
}

void remove_folder_tree(const std::filesystem::path& folder) {
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}

std::string shown_link(const std::string& target, const std::string&) {
  return "<link to " + target + ">";
}

void make_link_to_nothing(const std::string& target, const std::filesystem::path& link) {
  make_symbolic_link(target, link);
}

std::string shown_link_to_nothing(const std::string& target) { return shown_link(target, ""); }

std::string null_device_link_target() { return null_device; }

bool links_to_nothing_are_seen() { return true; }

// A limit of a few dozen above what is open, so that taking the rest costs little.
AllDescriptorsTaken::AllDescriptorsTaken() {
  struct rlimit files {};
  getrlimit(RLIMIT_NOFILE, &files);
  limit_ = files.rlim_cur;
  int highest = open("/dev/null", O_RDONLY);
  if (highest >= 0) {
    close(highest);
    files.rlim_cur = std::min<rlim_t>(files.rlim_cur, static_cast<rlim_t>(highest) + 32);
    setrlimit(RLIMIT_NOFILE, &files);
  }
  for (int file; (file = open("/dev/null", O_RDONLY)) >= 0;) {
    taken_.push_back(file);
  }
}

AllDescriptorsTaken::~AllDescriptorsTaken() {
  for (int file : taken_) {
    close(file);
  }
  struct rlimit files {};
  getrlimit(RLIMIT_NOFILE, &files);
  files.rlim_cur = static_cast<rlim_t>(limit_);
  setrlimit(RLIMIT_NOFILE, &files);
}

bool can_link_to_full_device() { return true; }

std::uint64_t allocated_bytes(const std::filesystem::path& file) {
  struct stat status {};
  if (stat(file.c_str(), &status) != 0) {
    throw std::runtime_error("cannot stat " + file.string());
  }
  return static_cast<std::uint64_t>(status.st_blocks) * 512;
}

std::string shift_jis(const std::string& utf8) {
  iconv_t converter = iconv_open("CP932", "UTF-8");
  if (converter == reinterpret_cast<iconv_t>(-1)) {
    throw std::runtime_error("no UTF-8 to CP932 converter");
  }
  std::string input = utf8;
  std::string output(input.size() * 2, '\0');
  char* in = input.data();
  char* out = output.data();
  std::size_t in_left = input.size();
  std::size_t out_left = output.size();
  const bool converted =
      iconv(converter, &in, &in_left, &out, &out_left) != static_cast<std::size_t>(-1);
  iconv_close(converter);
  if (!converted) {
    throw std::runtime_error("cannot convert to CP932");
  }
  output.resize(output.size() - out_left);
  return output;
}

std::string name_text(const std::filesystem::path& name) { return name.string(); }

unsigned redirected_code_page() { return 0; }

#if defined(__linux__)

SmallFileSystem::SmallFileSystem(std::uint64_t size, Allocation allocation) {
  if (geteuid() != 0) {
    why_not_ = "mounting a small file system needs root";
    return;
  }
  const bool tmpfs = allocation == Allocation::supported;
  const std::string options = tmpfs ? "size=" + std::to_string(size) : "";
  if (mount("v2tools-test", folder_.path().c_str(), tmpfs ? "tmpfs" : "ramfs", MS_NOSUID | MS_NODEV,
            options.c_str()) != 0) {
    why_not_ =
        std::string("cannot mount a ") + (tmpfs ? "tmpfs: " : "ramfs: ") + std::strerror(errno);
  }
}

SmallFileSystem::~SmallFileSystem() {
  if (mounted()) {
    umount2(folder_.path().c_str(), MNT_DETACH);
  }
}

#else

SmallFileSystem::SmallFileSystem(std::uint64_t, Allocation)
    : why_not_("a small file system needs Linux") {}

SmallFileSystem::~SmallFileSystem() = default;

#endif
