/*
 * Answers the questions on which Windows and other systems differ, such as line ends, exit codes,
 * storage held and text encodings, through one set of names with two bodies. The preprocessor
 * picks the half that is built, so a change of meaning in one half needs its counterpart in the
 * other. On Windows, text is converted by way of UTF-16 with two file-local helpers; elsewhere
 * iconv converts it directly. Failed conversions and file queries throw std::runtime_error, while
 * a full device that cannot be opened is reported as an empty string.
 */
#include "platform.h"

#include <cerrno>
#include <stdexcept>

#if defined(_WIN32)
#include <windows.h>
#else
#include <iconv.h>
#include <sys/stat.h>
#endif

#if defined(_WIN32)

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
  // Closed before the result is tested, so that the throw below does not leak the handle.
  CloseHandle(handle);
  if (!known) {
    throw std::runtime_error("cannot tell the allocation of " + file.string());
  }
  return static_cast<std::uint64_t>(info.AllocationSize.QuadPart);
}

namespace {

std::wstring to_wide(const std::string& text, unsigned code_page) {
  const int size = static_cast<int>(text.size());
  // One unit per input byte is enough: UTF-8 sequences of one to three bytes become one UTF-16
  // unit, and those of four bytes become two.
  std::wstring wide(text.size(), L'\0');
  const int count =
      MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, text.data(), size, wide.data(), size);
  // A count of 0 means failure only for non-empty text; the API also returns 0 when given no
  // input, and that must yield an empty string.
  if (count == 0 && size != 0) {
    throw std::runtime_error("cannot convert text to UTF-16");
  }
  wide.resize(static_cast<std::size_t>(count));
  return wide;
}

std::string from_wide(const std::wstring& wide, unsigned code_page) {
  const int size = static_cast<int>(wide.size());
  std::string text(wide.size() * 2, '\0');
  // With no flags set, a character that the code page lacks is replaced by a default character
  // instead of failing the call.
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

#else

const char* const line_end = "\n";

int seen_status(int status) { return status & 0xFF; }

const int folder_open_error = EISDIR;

std::string full_device() { return "/dev/full"; }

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
  // out_left is the unused tail: one three-byte kana gets a buffer of 6, writes 2 bytes and leaves
  // 4, so the result is cut to 2.
  output.resize(output.size() - out_left);
  return output;
}

std::string narrow_name(const std::filesystem::path& name) { return name.string(); }

#endif
