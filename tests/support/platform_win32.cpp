#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <set>
#include <stdexcept>

#include "platform.h"
#include "wide_text.h"

const char* const line_end = "\r\n";

int seen_status(int status) { return status; }

const char* const null_device = "NUL";

const int folder_open_error = EACCES;

std::string full_device() {
  const char* const wine_host_device = "Z:\\dev\\full";
  // std::filesystem does not see the device under Wine, so ask by opening it.
  HANDLE device = CreateFileA(wine_host_device, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (device == INVALID_HANDLE_VALUE) {
    return "";
  }
  CloseHandle(device);
  return wine_host_device;
}

std::string endless_device() { return "Z:\\dev\\zero"; }

namespace {

// Folders that hold links made by the host: Wine can neither see a link whose target is gone nor
// remove a link to a folder, and std::filesystem would follow such a link into itself, so only the
// host can remove them.
std::set<std::wstring>& folders_with_host_links() {
  static std::set<std::wstring> folders;
  return folders;
}

// Starts one of the host's own programs in folder. Wine cannot wait for a host program: the caller
// waits for its work instead. Nor does it give the program a process of Windows, so the handles
// that it returns are none of ours, and are not closed: they may name this process's own
// standard output, whose closing would lose the rest of the test's report.
void start_host_program(const std::wstring& program, std::wstring command_line,
                        const std::filesystem::path& folder) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION child{};
  if (!CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      folder.wstring().c_str(), &startup, &child)) {
    throw std::runtime_error("cannot run a program of the host in " + folder.string());
  }
}

bool entry_exists(const std::filesystem::path& path) {
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(path.wstring().c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) {
    return false;
  }
  FindClose(search);
  return true;
}

void wait_until(bool (*done)(const std::filesystem::path&), const std::filesystem::path& path,
                const char* what) {
  for (int poll = 0; poll < 1000; ++poll) {
    if (done(path)) {
      return;
    }
    Sleep(10);
  }
  throw std::runtime_error(std::string("the host did not ") + what + " " + path.string());
}

}  // namespace

void make_symbolic_link(const std::string& target, const std::filesystem::path& link) {
  start_host_program(L"Z:\\bin\\ln",
                     L"ln -s \"" + std::filesystem::path(target).wstring() + L"\" \"" +
                         link.filename().wstring() + L"\"",
                     link.parent_path());
  folders_with_host_links().insert(link.parent_path().wstring());
  wait_until(entry_exists, link, "make");
}

void remove_folder_tree(const std::filesystem::path& folder) {
  std::set<std::wstring>& linked = folders_with_host_links();
  const std::wstring name = folder.wstring();
  bool holds_links = false;
  for (auto at = linked.begin(); at != linked.end();) {
    if (at->compare(0, name.size(), name) == 0) {
      holds_links = true;
      at = linked.erase(at);
    } else {
      ++at;
    }
  }
  if (!holds_links) {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return;
  }
  start_host_program(L"Z:\\bin\\rm", L"rm -rf \"" + folder.filename().wstring() + L"\"",
                     folder.parent_path());
  wait_until([](const std::filesystem::path& path) { return !entry_exists(path); }, folder,
             "remove");
}

std::string shown_link(const std::string&, const std::string& target_entry) { return target_entry; }

// Wine shows the program no such link, so the host says when it has made it: by a marker file,
// which then goes.
void make_link_to_nothing(const std::string& target, const std::filesystem::path& link) {
  const std::wstring marker = link.filename().wstring() + L".made";
  start_host_program(L"Z:\\bin\\sh",
                     L"sh -c \"ln -s '" + std::filesystem::path(target).wstring() + L"' '" +
                         link.filename().wstring() + L"' && : >'" + marker + L"'\"",
                     link.parent_path());
  folders_with_host_links().insert(link.parent_path().wstring());
  wait_until(entry_exists, link.parent_path() / marker, "make");
  std::filesystem::remove(link.parent_path() / marker);
}

std::string shown_link_to_nothing(const std::string&) { return ""; }

// Under Wine, where the host's devices show through drive Z:, the host makes the link.
std::string null_device_link_target() { return full_device().empty() ? "" : "/dev/null"; }

bool links_to_nothing_are_seen() { return false; }

// The C runtime's table of descriptors has a fixed size (2048 in msvcrt).
AllDescriptorsTaken::AllDescriptorsTaken() {
  for (int file; (file = _wopen(L"NUL", _O_RDONLY)) >= 0;) {
    taken_.push_back(file);
  }
}

AllDescriptorsTaken::~AllDescriptorsTaken() {
  for (int file : taken_) {
    _close(file);
  }
}

bool can_link_to_full_device() { return false; }

std::uint64_t allocated_bytes(const std::filesystem::path& file) {
  HANDLE handle =
      CreateFileW(file.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    throw std::runtime_error("cannot open " + file.string());
  }
  FILE_STANDARD_INFO info{};
  const bool known = GetFileInformationByHandleEx(handle, FileStandardInfo, &info, sizeof info);
  CloseHandle(handle);
  if (!known) {
    throw std::runtime_error("cannot tell the allocation of " + file.string());
  }
  return static_cast<std::uint64_t>(info.AllocationSize.QuadPart);
}

namespace {

std::string from_wide(const std::wstring& wide, unsigned code_page) {
  const int size = static_cast<int>(wide.size());
  std::string text(wide.size() * 2, '\0');
  const int count = WideCharToMultiByte(code_page, 0, wide.data(), size, text.data(),
                                        static_cast<int>(text.size()), nullptr, nullptr);
  if (count == 0 && size != 0) {
    throw std::runtime_error("cannot convert text from UTF-16");
  }
  text.resize(static_cast<std::size_t>(count));
  return text;
}

}  // namespace

std::string shift_jis(const std::string& utf8) { return from_wide(wide(utf8), 932); }

std::string name_text(const std::filesystem::path& name) { return name.u8string(); }

unsigned redirected_code_page() { return GetACP(); }

SmallFileSystem::SmallFileSystem(std::uint64_t, Allocation)
    : why_not_("a small file system needs Linux") {}

SmallFileSystem::~SmallFileSystem() = default;
