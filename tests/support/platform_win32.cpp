#include <windows.h>

#include <cerrno>
#include <stdexcept>

#include "platform.h"

const char* const line_end = "\r\n";

int seen_status(int status) { return status; }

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

std::wstring to_wide(const std::string& text, unsigned code_page) {
  const int size = static_cast<int>(text.size());
  std::wstring wide(text.size(), L'\0');
  const int count =
      MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, text.data(), size, wide.data(), size);
  if (count == 0 && size != 0) {
    throw std::runtime_error("cannot convert text to UTF-16");
  }
  wide.resize(static_cast<std::size_t>(count));
  return wide;
}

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

std::string shift_jis(const std::string& utf8) { return from_wide(to_wide(utf8, CP_UTF8), 932); }

std::string narrow_name(const std::filesystem::path& name) {
  return from_wide(name.wstring(), CP_ACP);
}


SmallFileSystem::SmallFileSystem(std::uint64_t) : why_not_("a small file system needs Linux") {}

SmallFileSystem::~SmallFileSystem() = default;
