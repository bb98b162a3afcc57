#include "run_process.h"

#include <stdexcept>

#if defined(_WIN32)
#include <windows.h>

#include "test_files.h"
#else
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#endif

#if defined(_WIN32)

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

// A handle that the child can inherit as a standard stream.
HANDLE open_inheritable(const std::filesystem::path& path, DWORD access, DWORD disposition,
                        DWORD flags) {
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE file =
      CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  &inheritable, disposition, flags, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    throw std::runtime_error("cannot open " + path.string());
  }
  return file;
}

std::filesystem::path new_capture_path(const char* stream) {
  static unsigned count = 0;
  return std::filesystem::temp_directory_path() /
         ("v2tools-capture-" + std::to_string(GetCurrentProcessId()) + "-" +
          std::to_string(++count) + "-" + stream);
}

// A new file for what the child writes to a stream; it goes when its handle is closed.
HANDLE new_capture_file(const char* stream) {
  return open_inheritable(new_capture_path(stream), GENERIC_READ | GENERIC_WRITE, CREATE_NEW,
                          FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE);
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
                          const std::filesystem::path& folder, const std::string& stdout_path) {
  std::string command_line = quoted(program);
  for (const std::string& argument : arguments) {
    command_line += " " + quoted(argument);
  }
  HANDLE input = open_inheritable("NUL", GENERIC_READ, OPEN_EXISTING, 0);
  HANDLE out = stdout_path.empty() ? new_capture_file("out")
                                   : open_inheritable(stdout_path, GENERIC_WRITE, CREATE_ALWAYS,
                                                      FILE_ATTRIBUTE_NORMAL);
  HANDLE err = new_capture_file("err");

  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input;
  startup.hStdOutput = out;
  startup.hStdError = err;
  PROCESS_INFORMATION child{};
  bool started;
  {
    // The child starts in the parent's working folder, which std::filesystem sets from the
    // folder's wide name: the ANSI call would garble a name outside the ANSI code page.
    WorkingFolder in_folder(folder);
    started = CreateProcessA(program.c_str(), command_line.data(), nullptr, nullptr, TRUE, 0,
                             nullptr, nullptr, &startup, &child);
  }
  DWORD exit_code = 0;
  if (started) {
    WaitForSingleObject(child.hProcess, INFINITE);
    GetExitCodeProcess(child.hProcess, &exit_code);
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);
  }
  ProcessResult result{static_cast<int>(exit_code),
                       started && stdout_path.empty() ? read_all(out) : "", read_all(err)};
  CloseHandle(input);
  CloseHandle(out);
  CloseHandle(err);
  if (!started) {
    throw std::runtime_error("cannot start " + program);
  }
  return result;
}

#else

namespace {

std::string read_all(std::FILE* file) {
  std::string bytes;
  std::rewind(file);
  char block[4096];
  std::size_t count;
  while ((count = std::fread(block, 1, sizeof block, file)) > 0) {
    bytes.append(block, count);
  }
  return bytes;
}

[[noreturn]] void run_child(const std::string& program, const std::vector<std::string>& arguments,
                            const std::filesystem::path& folder, const std::string& stdout_path,
                            int out, int err) {
  int input = open("/dev/null", O_RDONLY);
  if (!stdout_path.empty()) {
    out = open(stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  }
  if (input < 0 || out < 0 || dup2(input, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 ||
      chdir(folder.c_str()) != 0) {
    _exit(126);
  }
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments) {
    argv.push_back(const_cast<char*>(argument.c_str()));
  }
  argv.push_back(nullptr);
  execv(program.c_str(), argv.data());
  _exit(127);
}

}  // namespace

ProcessResult run_process(const std::string& program, const std::vector<std::string>& arguments,
                          const std::filesystem::path& folder, const std::string& stdout_path) {
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  if (out == nullptr || err == nullptr) {
    throw std::runtime_error("cannot create capture files");
  }
  std::fflush(nullptr);
  pid_t child = fork();
  if (child < 0) {
    throw std::runtime_error("cannot start " + program);
  }
  if (child == 0) {
    run_child(program, arguments, folder, stdout_path, fileno(out), fileno(err));
  }
  int wait_status = 0;
  if (waitpid(child, &wait_status, 0) != child || !WIFEXITED(wait_status)) {
    throw std::runtime_error(program + " did not exit normally");
  }
  ProcessResult result{WEXITSTATUS(wait_status), read_all(out), read_all(err)};
  std::fclose(out);
  std::fclose(err);
  return result;
}

#endif
