// The programs started as Windows starts them, through CreateProcessW: in a console window of
// their own (a double click in Explorer), in a console without a window (a launcher or a scheduled
// task with CREATE_NO_WINDOW), with no console (DETACHED_PROCESS) and in the console of whoever
// started them (a Command Prompt). v2gen waits for a key only where a person can see its window
// and press one; everything else ends by itself.
#include <gtest/gtest.h>
#include <windows.h>
#include <winternl.h>

#include <cstdio>
#include <string>

#include "expected_lines.h"
#include "test_files.h"
#include "v2gen_files.h"
#include "wide_text.h"

namespace {

constexpr DWORD end_limit_ms = 30000;

// A started program, ended and closed when the object goes.
class Child {
 public:
  Child(const char* program, const std::string& arguments, DWORD flags,
        const std::filesystem::path& folder, const STARTUPINFOW* handles = nullptr) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    if (handles != nullptr) {
      startup = *handles;
    }
    std::wstring command_line = L"\"" + wide(program) + L"\" " + wide(arguments);
    started_ = CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, handles != nullptr,
                              flags, nullptr, folder.wstring().c_str(), &startup, &process_);
    if (started_) {
      CloseHandle(process_.hThread);
    }
  }
  ~Child() {
    if (started_) {
      if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) {
        TerminateProcess(process_.hProcess, 99);
      }
      CloseHandle(process_.hProcess);
    }
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  bool started() const { return started_; }
  DWORD id() const { return process_.dwProcessId; }
  HANDLE process() const { return process_.hProcess; }
  bool ended_within(DWORD milliseconds) const {
    return WaitForSingleObject(process_.hProcess, milliseconds) == WAIT_OBJECT_0;
  }
  DWORD exit_code() const {
    DWORD code = 0;
    GetExitCodeProcess(process_.hProcess, &code);
    return code;
  }

 private:
  bool started_ = false;
  PROCESS_INFORMATION process_{};
};

HANDLE open_console(const wchar_t* name) {
  return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                     nullptr, OPEN_EXISTING, 0, nullptr);
}

// What a console shows, read through a handle to its screen.
std::string screen_text(HANDLE output) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  std::wstring text;
  if (GetConsoleScreenBufferInfo(output, &info)) {
    DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
    text.resize(cells);
    DWORD read = 0;
    ReadConsoleOutputCharacterW(output, text.data(), cells, COORD{0, 0}, &read);
    text.resize(read);
  }
  return narrow(text);
}

// What the console that this process is attached to shows.
std::string screen_text() {
  HANDLE output = open_console(L"CONOUT$");
  if (output == INVALID_HANDLE_VALUE) {
    return "";
  }
  std::string text = screen_text(output);
  CloseHandle(output);
  return text;
}

// A handle of this process's own to the console screen that child writes its standard output
// to, through which the screen can be read without attaching to the console; none before the
// child has its standard output.
HANDLE screen_of(const Child& child) {
  PROCESS_BASIC_INFORMATION basic{};
  PEB peb{};
  RTL_USER_PROCESS_PARAMETERS parameters{};
  HANDLE screen = INVALID_HANDLE_VALUE;
  if (NtQueryInformationProcess(child.process(), ProcessBasicInformation, &basic, sizeof basic,
                                nullptr) != 0 ||
      !ReadProcessMemory(child.process(), basic.PebBaseAddress, &peb, sizeof peb, nullptr) ||
      !ReadProcessMemory(child.process(), peb.ProcessParameters, &parameters, sizeof parameters,
                         nullptr)) {
    return INVALID_HANDLE_VALUE;
  }
  // The standard handles follow the console's handle and flags, which the header leaves unnamed.
  HANDLE output = parameters.Reserved2[3];
  if (output == nullptr || !DuplicateHandle(child.process(), output, GetCurrentProcess(), &screen,
                                            0, FALSE, DUPLICATE_SAME_ACCESS)) {
    return INVALID_HANDLE_VALUE;
  }
  return screen;
}

enum class Key { pressed_and_let_go, let_go };

// Presses and lets go of a key in the console that this process is attached to, or only lets go
// of one (that was pressed before the program looked).
bool type_key(Key key = Key::pressed_and_let_go) {
  HANDLE input = open_console(L"CONIN$");
  if (input == INVALID_HANDLE_VALUE) {
    return false;
  }
  INPUT_RECORD keys[2]{};
  for (int at = 0; at < 2; ++at) {
    keys[at].EventType = KEY_EVENT;
    keys[at].Event.KeyEvent.bKeyDown = at == 0;
    keys[at].Event.KeyEvent.wRepeatCount = 1;
    keys[at].Event.KeyEvent.wVirtualKeyCode = 'X';
    keys[at].Event.KeyEvent.uChar.UnicodeChar = L'x';
  }
  const DWORD count = key == Key::let_go ? 1 : 2;
  DWORD written = 0;
  bool typed = WriteConsoleInputW(input, keys + (2 - count), count, &written) && written == count;
  CloseHandle(input);
  return typed;
}

// Gives this process a console of its own, as a Command Prompt has, and handles to it that a
// child can inherit.
struct OwnConsole {
  OwnConsole() {
    FreeConsole();
    AllocConsole();
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    input = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                        &inherited, OPEN_EXISTING, 0, nullptr);
    output = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited, OPEN_EXISTING, 0, nullptr);
    handles.cb = sizeof handles;
    handles.dwFlags = STARTF_USESTDHANDLES;
    handles.hStdInput = input;
    handles.hStdOutput = output;
    handles.hStdError = output;
  }
  ~OwnConsole() {
    CloseHandle(input);
    CloseHandle(output);
    FreeConsole();
  }
  OwnConsole(const OwnConsole&) = delete;
  OwnConsole& operator=(const OwnConsole&) = delete;

  bool ready() const { return input != INVALID_HANDLE_VALUE && output != INVALID_HANDLE_VALUE; }

  HANDLE input;
  HANDLE output;
  STARTUPINFOW handles{};
};

class ConsoleWindowTest : public ::testing::Test {
 protected:
  void SetUp() override { V1Inputs().write_to(folder_.path()); }
  void TearDown() override { FreeConsole(); }

  // Whether v2gen has asked for a key, or ended. Whoever attaches to its console before it has
  // looked at that console would share it, and so keep it from waiting. Its screen is read
  // through its standard output where that is a handle to the screen (a console that its caller
  // made and left); a new console that v2gen made itself cannot be read so, as Wine's handles to
  // it lead to the console of whoever uses them: there the test waits for the last file and a
  // while after it.
  bool v2gen_asked_or_ended(const Child& v2gen) const {
    for (DWORD waited = 0; waited < end_limit_ms; waited += 100) {
      HANDLE screen = screen_of(v2gen);
      const std::string shown = screen_text(screen);
      if (screen != INVALID_HANDLE_VALUE) {
        CloseHandle(screen);
      }
      if (shown.find(v2gen_wait_line) != std::string::npos) {
        return true;
      }
      std::error_code error;
      if (shown.empty() && std::filesystem::file_size(folder_ / "INITIATE.ROM", error) ==
                               expected_file("INITIATE.ROM").size) {
        Sleep(1000);
        return true;
      }
      if (v2gen.ended_within(100)) {
        return true;
      }
    }
    return false;
  }

  // Watches the console of a v2gen that is to wait, as its user would: the screen shows the
  // outcome and the request, v2gen goes on waiting, also when a key is let go of (the one that
  // started it, say), and a key pressed ends it with status 0. A screen without the outcome when
  // the test attaches tells that v2gen had not looked at its console yet, and nothing of v2gen:
  // attached_early_ says so.
  void expect_wait_for_a_key(const Child& v2gen) {
    attached_early_ = false;
    ASSERT_TRUE(v2gen.started());
    ASSERT_TRUE(v2gen_asked_or_ended(v2gen)) << "v2gen neither asked for a key nor ended";
    ASSERT_FALSE(v2gen.ended_within(0))
        << "v2gen ended without waiting (status " << v2gen.exit_code() << ")";
    FreeConsole();
    ASSERT_TRUE(AttachConsole(v2gen.id()));
    std::string screen = screen_text();
    if (screen.find(v2gen_success_line) == std::string::npos) {
      attached_early_ = true;
      FreeConsole();
      return;
    }
    EXPECT_NE(screen.find(v2gen_wait_line), std::string::npos) << screen;
    EXPECT_FALSE(v2gen.ended_within(500)) << "v2gen did not wait for the key";
    ASSERT_TRUE(type_key(Key::let_go));
    EXPECT_FALSE(v2gen.ended_within(500)) << "a key let go of ended the wait";
    ASSERT_TRUE(type_key());
    ASSERT_TRUE(v2gen.ended_within(end_limit_ms)) << "the key did not end the wait";
    EXPECT_EQ(v2gen.exit_code(), 0u);
    FreeConsole();
  }

  bool attached_early_ = false;
  TempFolder folder_;
};

TEST_F(ConsoleWindowTest, WindowOfItsOwnWaitsForAKey) {
  {
    SCOPED_TRACE("CREATE_NEW_CONSOLE, as a double click starts it");
    // On a busy machine Wine's console can take longer than the test waits to show the outcome;
    // an attach that came that early is said, and the run made once more.
    for (int run = 1; run <= 2; ++run) {
      std::filesystem::remove(folder_ / "INITIATE.ROM");
      Child v2gen(V2GEN_PROGRAM, "", CREATE_NEW_CONSOLE, folder_.path());
      expect_wait_for_a_key(v2gen);
      if (!attached_early_) {
        break;
      }
      std::fprintf(stderr, "note: attached before v2gen showed its outcome (run %d)\n", run);
    }
    EXPECT_FALSE(attached_early_) << "twice attached before v2gen showed its outcome";
  }
  {
    SCOPED_TRACE("a console that its caller made for it and left, a key typed in it before");
    std::filesystem::remove(folder_ / "INITIATE.ROM");
    OwnConsole console;
    ASSERT_TRUE(console.ready());
    ASSERT_TRUE(type_key());
    Child v2gen(V2GEN_PROGRAM, "", 0, folder_.path(), &console.handles);
    FreeConsole();
    expect_wait_for_a_key(v2gen);
    EXPECT_FALSE(attached_early_) << "attached before v2gen showed its outcome";
  }
}

// Nobody can press a key in these: each program ends by itself.
TEST_F(ConsoleWindowTest, NoWaitWithoutAWindowOfItsOwnOrWithAStreamRedirected) {
  struct Case {
    const char* what;
    const char* program;
    const char* arguments;
    DWORD flags;
    bool shared_console;
    DWORD status = 0;
  };
  const Case cases[] = {
      {"v2gen, CREATE_NO_WINDOW", V2GEN_PROGRAM, "", CREATE_NO_WINDOW, false},
      // With no console there is no standard output to take the outcome.
      {"v2gen, DETACHED_PROCESS", V2GEN_PROGRAM, "", DETACHED_PROCESS, false, 0xFFFFFFFF},
      {"v2gen in the caller's console", V2GEN_PROGRAM, "", 0, true},
      {"v2gen in the caller's console, compatible", V2GEN_PROGRAM, "-compatiblerom", 0, true},
      {"dummygen in a window of its own", DUMMYGEN_PROGRAM, "own.dat 10", CREATE_NEW_CONSOLE,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OwnConsole console;
    ASSERT_TRUE(console.ready());
    Child child(c.program, c.arguments, c.flags, folder_.path(),
                c.shared_console ? &console.handles : nullptr);
    ASSERT_TRUE(child.started());
    EXPECT_TRUE(child.ended_within(end_limit_ms)) << "it waits for a key that nobody can press";
    EXPECT_EQ(child.exit_code(), c.status);
  }
}

// A console window of its own (see WindowOfItsOwnWaitsForAKey) with one of its streams redirected
// to a file: whoever redirected it is not at the window, and the run's text is partly in the
// file. v2gen ends by itself and never asks for a key, neither in the window nor in the file.
TEST_F(ConsoleWindowTest, WindowOfItsOwnWithAStreamRedirectedDoesNotWait) {
  const struct {
    const char* what;
    HANDLE STARTUPINFOW::*stream;
    DWORD access;
  } cases[] = {
      {"standard input from a file", &STARTUPINFOW::hStdInput, GENERIC_READ},
      {"standard output to a file", &STARTUPINFOW::hStdOutput, GENERIC_WRITE},
      {"standard error to a file", &STARTUPINFOW::hStdError, GENERIC_WRITE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(folder_ / "INITIATE.ROM");
    const std::filesystem::path file = folder_ / (std::string(c.what) + ".txt");
    write_file(file, "");
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    HANDLE redirected = CreateFileW(file.wstring().c_str(), c.access, FILE_SHARE_READ, &inherited,
                                    OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(redirected, INVALID_HANDLE_VALUE);
    OwnConsole console;
    ASSERT_TRUE(console.ready());
    STARTUPINFOW handles = console.handles;
    handles.*c.stream = redirected;
    Child v2gen(V2GEN_PROGRAM, "", 0, folder_.path(), &handles);
    FreeConsole();
    ASSERT_TRUE(v2gen.started());
    EXPECT_TRUE(v2gen.ended_within(end_limit_ms)) << "it waits for a key";
    EXPECT_EQ(v2gen.exit_code(), 0u);
    CloseHandle(redirected);
    const std::string shown = screen_text(console.output) + read_file(file);
    EXPECT_NE(shown.find(v2gen_success_line), std::string::npos) << shown;
    EXPECT_EQ(shown.find(v2gen_wait_line), std::string::npos) << shown;
  }
}

// A console window of its own that nobody can see (started hidden, as some launchers do): there is
// nobody to press a key.
TEST_F(ConsoleWindowTest, HiddenWindowOfItsOwnDoesNotWait) {
  STARTUPINFOW hidden{};
  hidden.cb = sizeof hidden;
  hidden.dwFlags = STARTF_USESHOWWINDOW;
  hidden.wShowWindow = SW_HIDE;
  Child v2gen(V2GEN_PROGRAM, "", CREATE_NEW_CONSOLE, folder_.path(), &hidden);
  ASSERT_TRUE(v2gen.started());
  EXPECT_TRUE(v2gen.ended_within(end_limit_ms)) << "it waits for a key in a hidden window";
  EXPECT_EQ(v2gen.exit_code(), 0u);
}

// A console obeys control characters as commands, so a name's show as '?' there; the file keeps
// the name as typed.
TEST_F(ConsoleWindowTest, ControlCharactersInANameShowAsQuestionMarks) {
  OwnConsole console;
  ASSERT_TRUE(console.ready());
  // DEL and C1's CSI are allowed in Windows names; ESC, in a size, reaches standard error.
  const std::string name =
      "x\x7F\xC2\x9B"
      "2Jy.dat";
  const struct {
    std::string arguments;
    std::string shown;
  } cases[] = {
      {"\"" + name + "\" 10", filled(dummygen_announcement, {"10", "x??2Jy.dat"})},
      {"x.dat \"\x1B]2;T\x07\"", filled(dummygen_invalid_size, {"?]2;T?"})},
      // Beyond C1 every character is shown: U+00A0 to U+00BF among them.
      {"x.dat \"\xC2\x9F\xC2\xA0\xC2\xA1\xC2\xBF\"",
       filled(dummygen_invalid_size, {"?\xC2\xA0\xC2\xA1\xC2\xBF"})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    Child dummygen(DUMMYGEN_PROGRAM, c.arguments, 0, folder_.path(), &console.handles);
    ASSERT_TRUE(dummygen.started());
    ASSERT_TRUE(dummygen.ended_within(end_limit_ms));
    std::string screen = screen_text();
    EXPECT_NE(screen.find(c.shown), std::string::npos) << screen;
  }
  EXPECT_TRUE(std::filesystem::exists(folder_.path() / std::filesystem::u8path(name)));
}

// A line goes to the console a piece at a time: one far longer than a piece, with characters
// beyond U+FFFF (two UTF-16 units each) at every place where a piece may end, shows whole and
// unchanged.
TEST_F(ConsoleWindowTest, LongLinesReachTheConsoleWhole) {
  std::string characters;
  for (int at = 0; at < 300; ++at) {
    characters += at % 3 == 1 ? u8"\U0001F4BE" : at % 3 == 2 ? u8"セ" : "x";
  }
  for (std::size_t shift = 0; shift < 4; ++shift) {
    SCOPED_TRACE(shift);
    OwnConsole console;
    ASSERT_TRUE(console.ready());
    const std::string size = std::string(shift, '-') + characters;
    Child dummygen(DUMMYGEN_PROGRAM, "x.dat " + size, 0, folder_.path(), &console.handles);
    ASSERT_TRUE(dummygen.started());
    ASSERT_TRUE(dummygen.ended_within(end_limit_ms));
    const std::string shown = filled(dummygen_invalid_size, {size});
    const std::string screen = screen_text();
    EXPECT_NE(screen.find(shown), std::string::npos) << screen;
  }
}

// Neither the console nor a pipe holds anything to flush: dummygen writes its zeros into them and
// ends with 0.
TEST_F(ConsoleWindowTest, ConsoleAndPipeAsTheFileTakeEveryByte) {
  {
    SCOPED_TRACE("CON");
    OwnConsole console;
    ASSERT_TRUE(console.ready());
    Child dummygen(DUMMYGEN_PROGRAM, "CON 10", 0, folder_.path(), &console.handles);
    ASSERT_TRUE(dummygen.started());
    ASSERT_TRUE(dummygen.ended_within(end_limit_ms));
    EXPECT_EQ(dummygen.exit_code(), 0u);
    const std::string screen = screen_text();
    EXPECT_NE(screen.find(filled(dummygen_announcement, {"10", "CON"})), std::string::npos)
        << screen;
  }
  {
    SCOPED_TRACE("a named pipe");
    const std::wstring pipe =
        L"\\\\.\\pipe\\v2tools-test-" + std::to_wstring(GetCurrentProcessId());
    HANDLE server = CreateNamedPipeW(pipe.c_str(), PIPE_ACCESS_INBOUND, PIPE_TYPE_BYTE | PIPE_WAIT,
                                     1, 0, 0, 0, nullptr);
    ASSERT_NE(server, INVALID_HANDLE_VALUE);
    Child dummygen(DUMMYGEN_PROGRAM, "\"" + narrow(pipe) + "\" 2000", CREATE_NO_WINDOW,
                   folder_.path());
    ASSERT_TRUE(dummygen.started());
    std::string received;
    if (ConnectNamedPipe(server, nullptr) || GetLastError() == ERROR_PIPE_CONNECTED) {
      char block[4096];
      DWORD count = 0;
      while (ReadFile(server, block, sizeof block, &count, nullptr) && count > 0) {
        received.append(block, count);
      }
    }
    CloseHandle(server);
    ASSERT_TRUE(dummygen.ended_within(end_limit_ms));
    EXPECT_EQ(dummygen.exit_code(), 0u);
    EXPECT_EQ(received, std::string(0x2000, '\0'));
  }
}

}  // namespace
