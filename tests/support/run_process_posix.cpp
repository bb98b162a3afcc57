#include <fcntl.h>
#include <grp.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <stdexcept>

#include "run_process.h"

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

// Sets a limit of the process, soft and hard; none where bytes is 0.
bool limit_to(int resource, std::uint64_t bytes) {
  struct rlimit limit {};
  limit.rlim_cur = bytes;
  limit.rlim_max = bytes;
  return bytes == 0 || setrlimit(resource, &limit) == 0;
}

// A pseudo-terminal: the program writes to one end, and what the terminal shows is read at the
// other. Its output processing is off, so that every byte arrives as written (a terminal would
// write each line end as CR LF). Either end is -1 when it cannot be opened.
struct Terminal {
  int screen = -1;   // what the terminal shows is read here
  int program = -1;  // the program's standard output and standard error
};

Terminal open_terminal() {
  Terminal terminal;
  terminal.screen = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  const char* name =
      terminal.screen >= 0 && grantpt(terminal.screen) == 0 && unlockpt(terminal.screen) == 0
          ? ptsname(terminal.screen)
          : nullptr;
  terminal.program = name != nullptr ? open(name, O_RDWR | O_NOCTTY | O_CLOEXEC) : -1;
  struct termios mode {};
  if (terminal.program >= 0 && tcgetattr(terminal.program, &mode) == 0) {
    mode.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    tcsetattr(terminal.program, TCSANOW, &mode);
  }
  return terminal;
}

// What reached the terminal, once every program that had it has ended (the read then fails).
std::string read_screen(int screen) {
  std::string bytes;
  char block[4096];
  for (ssize_t count; (count = read(screen, block, sizeof block)) > 0;) {
    bytes.append(block, static_cast<std::size_t>(count));
  }
  return bytes;
}

// Only system calls between fork and exec: tests may start programs from several threads.
[[noreturn]] void run_child(char* const argv[], char* const environment[], const char* folder,
                            const Redirection& redirection, int out, int err) {
  int input = open("/dev/null", O_RDONLY);
  if (!redirection.stdout_path.empty()) {
    out = open(redirection.stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  }
  if (redirection.stdout_broken_pipe) {
    int ends[2];
    if (pipe(ends) != 0) {
      _exit(126);
    }
    close(ends[0]);
    out = ends[1];
  }
  if (redirection.stderr_to_stdout) {
    err = out;
  }
  // As a shell starts it: signals at their default, whatever the test program did with them.
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigaction(SIGPIPE, &default_action, nullptr);
  sigaction(SIGXFSZ, &default_action, nullptr);
  if (!limit_to(RLIMIT_FSIZE, redirection.file_size_limit) ||
      !limit_to(RLIMIT_AS, redirection.address_space_limit)) {
    _exit(126);
  }
  if (input < 0 || out < 0 || dup2(input, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 ||
      chdir(folder) != 0) {
    _exit(126);
  }
  // After the folder is entered: the user may then have no way back to it from the root.
  if (redirection.unprivileged && (setgroups(0, nullptr) != 0 || setgid(unprivileged_id) != 0 ||
                                   setuid(unprivileged_id) != 0)) {
    _exit(126);
  }
  if (redirection.stdout_closed) {
    close(1);
  }
  // A pending alarm outlives exec: a program that hangs is killed instead of running on after
  // its test has given up.
  alarm(run_time_limit_seconds);
  execve(argv[0], argv, environment);
  _exit(127);
}

}  // namespace

ProcessResult run_process(const std::string& program, const std::vector<std::string>& arguments,
                          const std::filesystem::path& folder, const Redirection& redirection) {
  std::vector<char*> argv;
#ifdef V2TOOLS_TEST_EMULATOR
  // A cross build's programs run under the emulator, which needs no help from the kernel.
  argv.push_back(const_cast<char*>(V2TOOLS_TEST_EMULATOR));
#endif
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments) {
    argv.push_back(const_cast<char*>(argument.c_str()));
  }
  argv.push_back(nullptr);
  std::vector<char*> environment;
  for (const std::string& variable : redirection.environment) {
    environment.push_back(const_cast<char*>(variable.c_str()));
  }
  environment.push_back(nullptr);
  const std::string folder_name = folder.string();

  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  if (out == nullptr || err == nullptr) {
    throw std::runtime_error("cannot create capture files");
  }
  Terminal terminal;
  if (redirection.terminal) {
    terminal = open_terminal();
    if (terminal.program < 0) {
      throw std::runtime_error("cannot open a pseudo-terminal");
    }
  }
  std::fflush(nullptr);
  pid_t child = fork();
  if (child < 0) {
    throw std::runtime_error("cannot start " + program);
  }
  if (child == 0) {
    run_child(argv.data(), redirection.environment.empty() ? environ : environment.data(),
              folder_name.c_str(), redirection,
              redirection.terminal ? terminal.program : fileno(out),
              redirection.terminal ? terminal.program : fileno(err));
  }
  if (redirection.terminal) {
    close(terminal.program);
  }
  int wait_status = 0;
  if (waitpid(child, &wait_status, 0) != child) {
    throw std::runtime_error("cannot wait for " + program);
  }
  if (WIFSIGNALED(wait_status) && WTERMSIG(wait_status) == SIGALRM) {
    throw std::runtime_error(program + " ran past its time limit");
  }
  int status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
  ProcessResult result{status, read_all(out), read_all(err)};
  if (redirection.terminal) {
    result.out = read_screen(terminal.screen);
    close(terminal.screen);
  }
  std::fclose(out);
  std::fclose(err);
  return result;
}

bool can_limit_file_size() { return true; }

// The sanitizers map terabytes of shadow memory, which no limit that the program fits in allows;
// an emulator maps memory of its own, which no limit for the program alone describes.
bool can_limit_address_space() {
#if defined(__SANITIZE_ADDRESS__) || defined(V2TOOLS_TEST_EMULATOR)
  return false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  return false;
#else
  return true;
#endif
#else
  return true;
#endif
}

bool can_run_unprivileged() { return geteuid() == 0; }

bool can_run_in_terminal() {
  Terminal terminal = open_terminal();
  bool opened = terminal.program >= 0;
  close(terminal.program);
  close(terminal.screen);
  return opened;
}
