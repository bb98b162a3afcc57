#include <windows.h>

#include <cstdio>
#include <stdexcept>

#include "run_process.h"
#include "wide_text.h"

namespace {

// Quotes an argument so that the C runtime's parse of the command line gives it back unchanged:
// backslashes are literal except before a quote, where they and the quote are escaped.
std::string quoted(const std::string& argument) {
  std::string result = "\"";
  std::size_t backslashes = 0;
  for (char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    result.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    backslashes = 0;
    result += c;
  }
  result.append(backslashes * 2, '\\');
  return result + "\"";
}

// What the system says of an error, in its own words, and its number.
std::string error_text(DWORD error) {
  wchar_t* words = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&words), 0, nullptr);
  std::wstring text = length > 0 ? std::wstring(words, length) : L"";
  LocalFree(words);
  while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ')) {
    text.pop_back();
  }
  return narrow(text) + " (error " + std::to_string(error) + ")";
}

// A handle that the child can inherit as a standard stream.
HANDLE open_inheritable(const std::wstring& path, DWORD access, DWORD disposition, DWORD flags) {
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE file =
      CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  &inheritable, disposition, flags, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    throw std::runtime_error("cannot open a stream for the child: " + error_text(GetLastError()));
  }
  return file;
}

// A new file for what the child writes to a stream; it goes when its handle is closed.
HANDLE new_capture_file(const char* stream) {
  static unsigned count = 0;
  std::filesystem::path path = std::filesystem::temp_directory_path() /
                               ("v2tools-capture-" + std::to_string(GetCurrentProcessId()) + "-" +
                                std::to_string(InterlockedIncrement(&count)) + "-" + stream);
  return open_inheritable(path.wstring(), GENERIC_READ | GENERIC_WRITE, CREATE_NEW,
                          FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE);
}

// Whether this runs under Wine, which gives its ntdll a function of its own.
bool under_wine() {
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

std::size_t bytes_in(HANDLE file) {
  LARGE_INTEGER size{};
  return file != INVALID_HANDLE_VALUE && GetFileSizeEx(file, &size)
             ? static_cast<std::size_t>(size.QuadPart)
             : 0;
}

// Whether a start that CreateProcessW refused with this error was lost by Wine itself. Wine says
// ERROR_INTERNAL_ERROR when the new process went away before Wine had made it ready to run, with
// no word of why; on a busy machine that happens now and then, most of all while a new session
// of the prefix settles. Windows gives a program that cannot run errors of its own. None of the
// program's code has run then, and nothing reached its streams, so starting it once more cannot
// hide a fault of the program: one that fails so again is reported with both errors.
bool wine_lost_the_start(DWORD error, HANDLE out, HANDLE err) {
  return error == ERROR_INTERNAL_ERROR && under_wine() && bytes_in(out) == 0 && bytes_in(err) == 0;
}

std::string read_all(HANDLE file) {
  std::string bytes;
  SetFilePointer(file, 0, nullptr, FILE_BEGIN);
  char block[4096];
  DWORD count = 0;
  while (ReadFile(file, block, sizeof block, &count, nullptr) && count > 0) {
    bytes.append(block, count);
  }
  return bytes;
}

}  // namespace

ProcessResult run_process(const std::string& program, const std::vector<std::string>& arguments,
                          const std::filesystem::path& folder, const Redirection& redirection) {
  std::string command_line = quoted(program);
  for (const std::string& argument : arguments) {
    command_line += " " + quoted(argument);
  }
  std::wstring wide_command_line = wide(command_line);
  HANDLE input = open_inheritable(L"NUL", GENERIC_READ, OPEN_EXISTING, 0);
  HANDLE out = INVALID_HANDLE_VALUE;
  if (redirection.stdout_broken_pipe) {
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE reader = INVALID_HANDLE_VALUE;
    if (!CreatePipe(&reader, &out, &inheritable, 0)) {
      throw std::runtime_error("cannot make a pipe for the child: " + error_text(GetLastError()));
    }
    CloseHandle(reader);
  } else if (redirection.stdout_path.empty()) {
    out = new_capture_file("out");
  } else {
    out = open_inheritable(wide(redirection.stdout_path), GENERIC_WRITE, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL);
  }
  HANDLE err = redirection.stderr_to_stdout ? out : new_capture_file("err");

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input;
  startup.hStdOutput = redirection.stdout_closed ? nullptr : out;
  startup.hStdError = err;
  PROCESS_INFORMATION child{};
  // The folder goes by its wide name: the ANSI call would garble one outside the ANSI code page.
  auto start = [&] {
    return CreateProcessW(wide(program).c_str(), wide_command_line.data(), nullptr, nullptr, TRUE,
                          0, nullptr, folder.wstring().c_str(), &startup, &child) != 0;
  };
  bool started = start();
  DWORD start_failure = started ? 0 : GetLastError();
  std::string start_error = started ? "" : error_text(start_failure);
  if (!started && wine_lost_the_start(start_failure, out, err)) {
    // Said on the test's own standard error, so that the test's log shows it.
    std::fprintf(stderr, "note: Wine lost the start of %s (%s); it is started once more\n",
                 program.c_str(), start_error.c_str());
    started = start();
    start_error += started ? "" : "; once more, " + error_text(GetLastError());
  }
  DWORD exit_code = 0;
  if (started) {
    if (WaitForSingleObject(child.hProcess, run_time_limit_seconds * 1000) != WAIT_OBJECT_0) {
      TerminateProcess(child.hProcess, 1);
      WaitForSingleObject(child.hProcess, INFINITE);
      exit_code = STILL_ACTIVE;
    } else {
      GetExitCodeProcess(child.hProcess, &exit_code);
    }
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);
  }
  const bool captured =
      started && redirection.stdout_path.empty() && !redirection.stdout_broken_pipe;
  ProcessResult result{static_cast<int>(exit_code), captured ? read_all(out) : "",
                       started && !redirection.stderr_to_stdout ? read_all(err) : ""};
  CloseHandle(input);
  CloseHandle(out);
  if (err != out) {
    CloseHandle(err);
  }
  if (!started) {
    throw std::runtime_error("cannot start " + program + ": " + start_error);
  }
  if (exit_code == STILL_ACTIVE) {
    throw std::runtime_error(program + " did not end in time");
  }
  return result;
}

// Windows has no limit on the size of a process's files.
bool can_limit_file_size() { return false; }

// Windows limits a process's memory only through a job object, which Wine does not enforce, and
// has no user to switch to without a password.
bool can_limit_address_space() { return false; }

bool can_run_unprivileged() { return false; }

// A console is no stream that a test can read back like this: console_window_test reads its
// screen instead.
bool can_run_in_terminal() { return false; }
