// v2gen and dummygen, the real programs, in the corners of a POSIX system where a careless program
// harms files or hangs: a folder deeper than PATH_MAX, a folder whose parent the user cannot
// search, a limit on the memory that the process may map, and an output that is a FIFO.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/loop.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "expected_lines.h"
#include "platform.h"
#include "run_process.h"
#include "test_files.h"
#include "v2gen_files.h"

namespace {

namespace fs = std::filesystem;

const std::string failure_out_end = v2gen_failure_line + std::string(line_end);

bool ends_with(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// A folder whose path is longer than PATH_MAX, reached as a user would, one cd at a time; it is
// the working folder while the object lives, and is removed the same way.
class DeepFolder {
 public:
  static constexpr int levels = 18;  // of 255 bytes each: 4608 in all

  DeepFolder() : previous_(open(".", O_RDONLY | O_DIRECTORY)) {
    const std::string level(255, 'd');
    if (chdir(base_.path().c_str()) != 0) {
      throw std::runtime_error("cannot enter " + base_.path().string());
    }
    for (int at = 0; at < levels; ++at) {
      if (mkdir(level.c_str(), 0755) != 0 || chdir(level.c_str()) != 0) {
        throw std::runtime_error(std::string("cannot make a deep folder: ") + std::strerror(errno));
      }
    }
  }
  ~DeepFolder() {
    for (const auto& entry : fs::directory_iterator(".")) {
      unlink(entry.path().filename().c_str());
    }
    const std::string level(255, 'd');
    for (int at = 0; at < levels; ++at) {
      if (chdir("..") != 0 || rmdir(level.c_str()) != 0) {
        break;
      }
    }
    if (fchdir(previous_) != 0) {
      std::perror("cannot go back to the working folder");
    }
    close(previous_);
  }
  DeepFolder(const DeepFolder&) = delete;
  DeepFolder& operator=(const DeepFolder&) = delete;

 private:
  int previous_;
  TempFolder base_;
};

// A copy of a program that every user may run, in a new folder of its own, for a test that runs
// it as another user: the build's own may lie where only its owner can go (a clone under /root,
// or in a home folder of mode 700).
class ProgramForEveryone {
 public:
  explicit ProgramForEveryone(const fs::path& program)
      : path_(folder_ / program.filename().string()) {
    const fs::perms everyone_runs = fs::perms::owner_all | fs::perms::group_read |
                                    fs::perms::group_exec | fs::perms::others_read |
                                    fs::perms::others_exec;
    fs::copy_file(program, path_);
    fs::permissions(path_, everyone_runs);
    fs::permissions(folder_.path(), everyone_runs);
    struct statvfs where {};
    if (statvfs(path_.c_str(), &where) == 0 && (where.f_flag & ST_NOEXEC) != 0) {
      why_not_ = fs::temp_directory_path().string() + " does not let programs run";
    }
    // The temporary folder's own parents (TMPDIR may name one of the user's).
    for (fs::path folder = folder_.path(); folder.has_relative_path();
         folder = folder.parent_path()) {
      if ((fs::status(folder).permissions() & fs::perms::others_exec) == fs::perms::none) {
        why_not_ = "other users may not search " + folder.string();
      }
    }
  }
  ProgramForEveryone(const ProgramForEveryone&) = delete;
  ProgramForEveryone& operator=(const ProgramForEveryone&) = delete;

  const fs::path& path() const { return path_; }
  // Why other users cannot run the copy after all, or "" when they can.
  const std::string& why_not() const { return why_not_; }

 private:
  TempFolder folder_;
  fs::path path_;
  std::string why_not_;
};

// A refusal leaves no file made, wherever the working folder is and whether or not the user could
// find the way to it from the root: no output is made before its turn.
TEST(PosixCorners, RefusalLeavesNothingInADeepFolder) {
  V1Inputs inputs;
  DeepFolder deep;
  ASSERT_GT(fs::current_path().string().size(), std::size_t{PATH_MAX});
  inputs.write_to(".");
  fs::create_hard_link("INITIATE.BIN", "SUBSYS_B.ROM");
  ProcessResult result = run_process(V2GEN_PROGRAM, {}, ".");
  EXPECT_TRUE(ends_with(result.out, failure_out_end)) << result.out;
  EXPECT_EQ(result.status, 1);
  Contents expected = inputs.files();
  expected["SUBSYS_B.ROM"] = inputs.initiator;
  EXPECT_TRUE(folder_holds(".", expected));
}

TEST(PosixCorners, RefusalLeavesNothingInAFolderWhoseParentCannotBeSearched) {
  V1Inputs inputs;
  TempFolder parent;
  const fs::path folder = parent / "work";
  fs::create_directory(folder);
  inputs.write_to(folder);
  fs::create_hard_link(folder / "INITIATE.BIN", folder / "SUBSYS_B.ROM");
  // Root may search any folder: the program then runs as another user, for whom the parent is
  // closed, from a copy that user can reach (the build may lie in root's home folder). Another
  // user closes the parent once inside.
  Redirection as_user;
  as_user.unprivileged = can_run_unprivileged();
  const ProgramForEveryone v2gen(V2GEN_PROGRAM);
  if (as_user.unprivileged && !v2gen.why_not().empty()) {
    GTEST_SKIP() << "runs v2gen as another user, but " << v2gen.why_not();
  }
  fs::permissions(folder, fs::perms::all);
  for (const auto& [name, bytes] : inputs.files()) {
    fs::permissions(folder / name, fs::perms::all & ~fs::perms::others_exec &
                                       ~fs::perms::group_exec & ~fs::perms::owner_exec);
  }
  ProcessResult result;
  {
    WorkingFolder inside(folder);
    fs::permissions(parent.path(), as_user.unprivileged ? fs::perms::owner_all : fs::perms::none);
    result = run_process(v2gen.path().string(), {}, ".", as_user);
    fs::permissions(parent.path(), fs::perms::owner_all);
  }
  EXPECT_TRUE(ends_with(result.out, failure_out_end)) << result.out;
  EXPECT_EQ(result.status, 1);
  Contents expected = inputs.files();
  expected["SUBSYS_B.ROM"] = inputs.initiator;
  EXPECT_TRUE(folder_holds(folder, expected));
}

constexpr std::uint64_t page = 4096;

// Finds the smallest limit on the memory that a process may map, in steps of a page, for which
// starts(limit) holds: below it the program cannot even be loaded.
template <typename Starts>
std::uint64_t smallest_limit(Starts starts) {
  std::uint64_t low = 64 * page;
  std::uint64_t high = std::uint64_t{256} << 20;
  while (high - low > page) {
    std::uint64_t middle = (low + high) / 2 / page * page;
    (starts(middle) ? high : low) = middle;
  }
  return high;
}

Redirection with_memory(std::uint64_t limit) {
  Redirection redirection;
  redirection.address_space_limit = limit;
  return redirection;
}

// A run under a limit: how it ended, and whether the folder then held what a successful run
// leaves, or still what it held before.
struct LimitedRun {
  ProcessResult result;
  bool succeeded;
  bool untouched;
};

// Both programs hold what they work on in memory that is mapped when they are loaded, and ask for
// no more: at the smallest limit at which one starts (run alone in an empty folder, it ends with
// started_status) and above, a whole run of attempt(limit) succeeds; just below it, the system's
// loader refuses to start the program (127, its reason on standard error) and no file is touched.
// So no limit lets a run start and then end otherwise: by a signal (the C++ runtime's abort, a
// stack that cannot grow) or by a failure. (Below about 1 MiB, before the loader runs, the kernel
// cannot even build the process and ends it by SIGSEGV.)
template <typename Attempt>
void expect_success_from_the_first_limit_that_starts(const char* program, int started_status,
                                                     Attempt attempt) {
  const std::uint64_t start = smallest_limit([&](std::uint64_t limit) {
    TempFolder empty;
    return run_process(program, {}, empty.path(), with_memory(limit)).status == started_status;
  });
  constexpr std::uint64_t pages_each_side = 8;
  for (std::uint64_t limit = start - pages_each_side * page;
       limit <= start + pages_each_side * page; limit += page) {
    SCOPED_TRACE("a limit of " + std::to_string(limit / 1024) + " KiB, " +
                 std::to_string(start / 1024) + " KiB the first at which it starts");
    const LimitedRun run = attempt(limit);
    if (limit < start) {
      EXPECT_EQ(run.result.status, 127) << run.result.out;
      EXPECT_EQ(run.result.out, "");
      EXPECT_NE(run.result.err, "") << "the loader says why it cannot start the program";
      EXPECT_TRUE(run.untouched);
    } else {
      EXPECT_EQ(run.result.status, 0) << run.result.out << run.result.err;
      EXPECT_TRUE(run.succeeded);
    }
  }
}

TEST(PosixCorners, V2genSucceedsUnderTheFirstMemoryLimitThatStartsIt) {
  if (!can_limit_address_space()) {
    GTEST_SKIP() << "the sanitizers or an emulator map more memory than any limit allows";
  }
  V1Inputs inputs;
  Contents before = inputs.files();
  before["INITIATE.ROM"] = "an earlier image";
  expect_success_from_the_first_limit_that_starts(V2GEN_PROGRAM, 1, [&](std::uint64_t limit) {
    TempFolder folder;
    inputs.write_to(folder.path());
    write_file(folder / "INITIATE.ROM", "an earlier image");
    ProcessResult result = run_process(V2GEN_PROGRAM, {}, folder.path(), with_memory(limit));
    const bool succeeded = ends_with(result.out, v2gen_success_line + std::string(line_end)) &&
                           folder_holds(folder.path(), inputs.everything());
    return LimitedRun{result, succeeded, folder_holds(folder.path(), before)};
  });
}

TEST(PosixCorners, DummygenSucceedsUnderTheFirstMemoryLimitThatStartsIt) {
  if (!can_limit_address_space()) {
    GTEST_SKIP() << "the sanitizers or an emulator map more memory than any limit allows";
  }
  expect_success_from_the_first_limit_that_starts(
      DUMMYGEN_PROGRAM, seen_status(-1), [](std::uint64_t limit) {
        TempFolder folder;
        write_file(folder / "save.dat", "an earlier file");
        ProcessResult result =
            run_process(DUMMYGEN_PROGRAM, {"save.dat", "100"}, folder.path(), with_memory(limit));
        const bool succeeded =
            result.out == filled(dummygen_announcement, {"100", "save.dat"}) + line_end &&
            folder_holds(folder.path(), {{"save.dat", std::string(256, '\0')}});
        return LimitedRun{result, succeeded,
                          folder_holds(folder.path(), {{"save.dat", "an earlier file"}})};
      });
}

// An output that is a FIFO is written when somebody reads it, and fails at once when nobody does,
// instead of waiting for a reader that never comes.
TEST(PosixCorners, OutputThatIsAFifoFailsAtOnceWithoutAReaderAndIsWrittenWithOne) {
  V1Inputs inputs;
  TempFolder folder;
  inputs.write_to(folder.path());
  ASSERT_EQ(mkfifo((folder / "SUBSYS_A.ROM").c_str(), 0644), 0);
  ProcessResult alone = run_process(V2GEN_PROGRAM, {}, folder.path());
  EXPECT_TRUE(ends_with(alone.out, failure_out_end)) << alone.out;
  EXPECT_EQ(alone.status, 1);
  Contents expected = inputs.files();
  expected["SUBSYSCG.ROM"] = expected_character_image(inputs.subsys_c);
  expected["SUBSYS_A.ROM"] = "<fifo>";
  EXPECT_TRUE(folder_holds(folder.path(), expected));

  // A reader that takes the bytes once v2gen is done: a FIFO holds the 8192 of SUBSYS_A.ROM.
  int reader = open((folder / "SUBSYS_A.ROM").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0) << std::strerror(errno);
  ProcessResult read = run_process(V2GEN_PROGRAM, {}, folder.path());
  std::string received;
  char block[4096];
  for (ssize_t count; (count = ::read(reader, block, sizeof block)) > 0;) {
    received.append(block, static_cast<std::size_t>(count));
  }
  close(reader);
  EXPECT_EQ(read.status, 0) << read.out;
  EXPECT_TRUE(same_bytes(received, expected_program_image(inputs.subsys_c)));
}

TEST(PosixCorners, DummygenIntoAFifoWithoutAReaderFailsAtOnce) {
  TempFolder folder;
  ASSERT_EQ(mkfifo((folder / "save.dat").c_str(), 0644), 0);
  ProcessResult result = run_process(DUMMYGEN_PROGRAM, {"save.dat", "10"}, folder.path());
  EXPECT_EQ(result.status, seen_status(-1));
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, std::strerror(ENXIO) + std::string(line_end));
}

// Attaches the file to a free loop device, which lets go of it once nothing holds the device open
// or mounted; "" then, else why not. loop is the device, open, or -1.
std::string attach_to_loop_device(const std::string& file, int& loop, std::string& device) {
  const int control = open("/dev/loop-control", O_RDWR | O_CLOEXEC);
  const int number = control < 0 ? -1 : ioctl(control, LOOP_CTL_GET_FREE);
  if (number < 0) {
    std::string why_not =
        std::string("no loop device here (/dev/loop-control: ") + std::strerror(errno) + ")";
    close(control);
    return why_not;
  }
  close(control);
  device = "/dev/loop" + std::to_string(number);
  loop = open(device.c_str(), O_RDWR | O_CLOEXEC);
  const int backing = open(file.c_str(), O_RDWR | O_CLOEXEC);
  loop_info64 autoclear{};
  autoclear.lo_flags = LO_FLAGS_AUTOCLEAR;
  std::string why_not;
  if (loop < 0 || backing < 0 || ioctl(loop, LOOP_SET_FD, backing) != 0 ||
      ioctl(loop, LOOP_SET_STATUS64, &autoclear) != 0) {
    why_not = "cannot attach " + device + ": " + std::strerror(errno);
    ioctl(loop, LOOP_CLR_FD, 0);
  }
  close(backing);
  return why_not;
}

// An ext2 file system on a loop device whose backing file lives on a tmpfs too small for it: what
// is written is taken at once, and lost when the kernel writes it back, as on a failing card. It
// needs root, mkfs.ext2 and a loop device (containers often have none).
class DeviceThatLosesWrites {
 public:
  DeviceThatLosesWrites() : backing_(5 << 20) {
    if (!backing_.mounted()) {
      why_not_ = backing_.why_not();
      return;
    }
    const std::string image = (backing_.path() / "image").string();
    write_file(image, "");
    fs::resize_file(image, std::uint64_t{64} << 20);
    const int made = std::system(("mkfs.ext2 -q -F '" + image + "' >/dev/null 2>&1").c_str());
    if (made != 0) {
      why_not_ = WIFEXITED(made) && WEXITSTATUS(made) == 127 ? "needs mkfs.ext2 (e2fsprogs)"
                                                             : "mkfs.ext2 failed";
      return;
    }
    int loop = -1;
    std::string device;
    why_not_ = attach_to_loop_device(image, loop, device);
    if (why_not_.empty() && mount(device.c_str(), path().c_str(), "ext2", 0, nullptr) != 0) {
      why_not_ = "cannot mount " + device + ": " + std::strerror(errno);
    }
    mounted_ = why_not_.empty();
    if (loop >= 0) {
      close(loop);
    }
  }
  ~DeviceThatLosesWrites() {
    if (mounted_ && umount(path().c_str()) != 0) {
      umount2(path().c_str(), MNT_DETACH);
    }
  }
  DeviceThatLosesWrites(const DeviceThatLosesWrites&) = delete;
  DeviceThatLosesWrites& operator=(const DeviceThatLosesWrites&) = delete;

  const std::string& why_not() const { return why_not_; }
  const fs::path& path() const { return folder_.path(); }

 private:
  SmallFileSystem backing_;
  TempFolder folder_;
  std::string why_not_;
  bool mounted_ = false;
};

// "Succeed" only once the bytes are on the device: a write-back that fails is an error.
TEST(PosixCorners, WriteBackThatFailsIsAnError) {
  DeviceThatLosesWrites device;
  if (!device.why_not().empty()) {
    GTEST_SKIP() << "not run: " << device.why_not();
  }
  V1Inputs inputs;
  inputs.initiator = pattern_bytes(3 << 20, 74);
  inputs.write_to(device.path());
  ASSERT_EQ(std::system("sync"), 0);
  ProcessResult result = run_process(V2GEN_PROGRAM, {}, device.path());
  EXPECT_TRUE(ends_with(result.out, failure_out_end)) << result.out;
  EXPECT_EQ(result.status, 1);
}

}  // namespace

// v2gen while something else happens: an input that arrives through a FIFO in pieces, a run that
// is stopped by a signal, another run in the same folder, a lease that another program holds on an
// output. These runs are started and watched here, not through run_process, which waits for them.
namespace {

// Starts the program in folder, its standard streams on the null device but those of closed, and a
// limit on the size of its files and on its descriptors when given.
pid_t start_program(const char* program, const std::vector<std::string>& arguments,
                    const fs::path& folder, rlim_t file_size_limit = 0, rlim_t descriptors = 0,
                    const std::vector<int>& closed = {}) {
  std::vector<char*> argv{const_cast<char*>(program)};
  for (const std::string& argument : arguments) {
    argv.push_back(const_cast<char*>(argument.c_str()));
  }
  argv.push_back(nullptr);
  pid_t child = fork();
  if (child == 0) {
    int null = open("/dev/null", O_RDWR);
    if (chdir(folder.c_str()) != 0 || null < 0 || dup2(null, 0) < 0 || dup2(null, 1) < 0 ||
        dup2(null, 2) < 0) {
      _exit(126);
    }
    close(null);
    struct rlimit size {
      file_size_limit, file_size_limit
    };
    struct rlimit files {
      descriptors, descriptors
    };
    if ((file_size_limit != 0 && setrlimit(RLIMIT_FSIZE, &size) != 0) ||
        (descriptors != 0 && setrlimit(RLIMIT_NOFILE, &files) != 0)) {
      _exit(126);
    }
    for (int descriptor : closed) {
      close(descriptor);
    }
    alarm(run_time_limit_seconds);  // a run that hangs is stopped, as run_process stops it
    execv(program, argv.data());
    _exit(127);
  }
  return child;
}

// The status as a shell shows it: 128 + the signal for a run that a signal ended.
int status_of(pid_t child) {
  int status = 0;
  if (waitpid(child, &status, 0) != child) {
    return -1;
  }
  return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

void write_all(int file, const std::string& bytes) {
  for (std::size_t at = 0; at < bytes.size();) {
    ssize_t written = ::write(file, bytes.data() + at, bytes.size() - at);
    ASSERT_GT(written, 0) << std::strerror(errno);
    at += static_cast<std::size_t>(written);
  }
}

// Time for a started run to reach the read that waits for the rest of its input.
void let_it_reach_its_read() { std::this_thread::sleep_for(std::chrono::milliseconds(300)); }

// The name as a FIFO; the writing end, once the program has opened the other.
int fifo_writer(const fs::path& fifo) {
  fs::remove(fifo);
  if (mkfifo(fifo.c_str(), 0644) != 0) {
    return -1;
  }
  return open(fifo.c_str(), O_WRONLY);
}

// Any input that can be read gives the same images as a file, in whatever pieces it comes.
TEST(V2genWhileOthersAct, InputThroughAFifoInPiecesGivesTheSameImages) {
  const V1Inputs inputs;
  for (const std::string& name : input_names()) {
    SCOPED_TRACE(name + " is a FIFO fed in two pieces with a pause");
    TempFolder folder;
    inputs.write_to(folder.path());
    const std::string bytes = inputs.files().at(name);
    ASSERT_EQ(mkfifo((folder / (name + ".fifo")).c_str(), 0644), 0);
    fs::remove(folder / name);
    fs::rename(folder / (name + ".fifo"), folder / name);
    pid_t run = start_program(V2GEN_PROGRAM, {}, folder.path());
    int writer = open((folder / name).c_str(), O_WRONLY);
    ASSERT_GE(writer, 0) << std::strerror(errno);
    const std::size_t first = std::min<std::size_t>(100, bytes.size());
    write_all(writer, bytes.substr(0, first));
    let_it_reach_its_read();
    write_all(writer, bytes.substr(first));
    close(writer);
    EXPECT_EQ(status_of(run), 0);
    Contents expected = inputs.everything();
    expected[name] = "<fifo>";
    EXPECT_TRUE(folder_holds(folder.path(), expected));
  }
}

// Compatible mode reads only the character region of SUBSYS_C.ROM: a FIFO that sends those 2048
// bytes and stays open must not keep the run waiting for bytes that it does not need.
TEST(V2genWhileOthersAct, CompatibleModeReadsNoMoreOfItsSourceThanItNeeds) {
  const V1Inputs inputs;
  TempFolder folder;
  inputs.write_to(folder.path());
  fs::remove(folder / "SUBSYS_C.ROM");
  ASSERT_EQ(mkfifo((folder / "SUBSYS_C.ROM").c_str(), 0644), 0);
  pid_t run = start_program(V2GEN_PROGRAM, {"-compatiblerom"}, folder.path());
  int writer = open((folder / "SUBSYS_C.ROM").c_str(), O_WRONLY);
  ASSERT_GE(writer, 0) << std::strerror(errno);
  write_all(writer, inputs.subsys_c.substr(0, 2048));
  EXPECT_EQ(status_of(run), 0) << "a run that waits is stopped after " << run_time_limit_seconds
                               << " s";
  close(writer);
  Contents expected = inputs.everything(Mode::compatible);
  expected["SUBSYS_C.ROM"] = "<fifo>";
  EXPECT_TRUE(folder_holds(folder.path(), expected));
}

// A run stopped while it waits for its input leaves no file that it had not begun, and every
// output that was there as it was.
TEST(V2genWhileOthersAct, StoppedRunLeavesNothingItHadNotBegun) {
  const V1Inputs inputs;
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGKILL}) {
    SCOPED_TRACE(strsignal(signal));
    TempFolder folder;
    inputs.write_to(folder.path());
    const std::string earlier = output_names().back();
    write_file(folder / earlier, "an earlier image");
    pid_t run = start_program(V2GEN_PROGRAM, {}, folder.path());
    int writer = fifo_writer(folder / "SUBSYS_C.ROM");
    ASSERT_GE(writer, 0) << std::strerror(errno);
    write_all(writer, inputs.subsys_c.substr(0, 1000));
    let_it_reach_its_read();
    kill(run, signal);
    EXPECT_EQ(status_of(run), 128 + signal);
    close(writer);
    Contents expected = inputs.files();
    expected["SUBSYS_C.ROM"] = "<fifo>";
    expected[earlier] = "an earlier image";
    EXPECT_TRUE(folder_holds(folder.path(), expected));
  }
}

// While the first run waits for its input, a second writes the whole set and succeeds; the first
// then fails at its first output (a file-size limit) and must leave what the second wrote.
TEST(V2genWhileOthersAct, FailingRunLeavesWhatAnotherRunWroteMeanwhile) {
  const V1Inputs inputs;
  TempFolder folder;
  inputs.write_to(folder.path());
  pid_t first = start_program(V2GEN_PROGRAM, {}, folder.path(), 4096);
  int writer = fifo_writer(folder / "SUBSYS_C.ROM");
  ASSERT_GE(writer, 0) << std::strerror(errno);
  write_all(writer, inputs.subsys_c.substr(0, 1000));
  let_it_reach_its_read();
  fs::remove(folder / "SUBSYS_C.ROM");
  write_file(folder / "SUBSYS_C.ROM", inputs.subsys_c);

  ProcessResult second = run_process(V2GEN_PROGRAM, {}, folder.path());
  ASSERT_EQ(second.status, 0);
  write_all(writer, inputs.subsys_c.substr(1000));
  close(writer);

  EXPECT_EQ(status_of(first), 1);
  Contents expected = inputs.everything();
  const std::string first_output = output_names().front();
  expected[first_output] = read_file(folder / first_output);  // the first run's own, cut short
  EXPECT_TRUE(folder_holds(folder.path(), expected));
}

// An output that another program holds a read lease on (as a file server holds an oplock) is
// waited for, as the shell's > waits, until that program lets it go.
TEST(V2genWhileOthersAct, OutputUnderALeaseIsWaitedFor) {
  const V1Inputs inputs;
  struct Case {
    const char* program;
    std::vector<std::string> arguments;
    std::string output;
  };
  const Case cases[] = {
      {V2GEN_PROGRAM, {}, output_names().back()},
      {DUMMYGEN_PROGRAM, {"save.dat", "10"}, "save.dat"},
  };
  signal(SIGIO, SIG_IGN);  // the signal that says that the lease is wanted back
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    TempFolder folder;
    inputs.write_to(folder.path());
    write_file(folder / c.output, "an earlier file");
    int leased = open((folder / c.output).c_str(), O_RDONLY);
    ASSERT_GE(leased, 0);
    if (fcntl(leased, F_SETLEASE, F_RDLCK) != 0) {
      close(leased);
      GTEST_SKIP() << "no leases here: " << std::strerror(errno);
    }
    pid_t run = start_program(c.program, c.arguments, folder.path());
    bool wanted_back = false;
    for (int wait = 0; wait < 100 && !wanted_back; ++wait) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      wanted_back = fcntl(leased, F_GETLEASE) == F_UNLCK;
    }
    EXPECT_TRUE(wanted_back) << "the program did not wait for the lease";
    fcntl(leased, F_SETLEASE, F_UNLCK);
    close(leased);
    EXPECT_EQ(status_of(run), 0);
    if (c.program == std::string(V2GEN_PROGRAM)) {
      EXPECT_TRUE(folder_holds(folder.path(), inputs.everything()));
    } else {
      EXPECT_EQ(read_file(folder / c.output), std::string(16, '\0'));
    }
  }
}

// The inputs are opened before any output: with SUBSYS_C.ROM missing, the run ends without
// touching SUBSYSCG.ROM, whose lease another program keeps.
TEST(V2genWhileOthersAct, MissingInputCostsNoLeaseOnAnOutput) {
  const V1Inputs inputs;
  TempFolder folder;
  inputs.write_to(folder.path());
  fs::remove(folder / "SUBSYS_C.ROM");
  write_file(folder / "SUBSYSCG.ROM", "an earlier file");
  signal(SIGIO, SIG_IGN);
  int leased = open((folder / "SUBSYSCG.ROM").c_str(), O_RDONLY);
  ASSERT_GE(leased, 0);
  if (fcntl(leased, F_SETLEASE, F_RDLCK) != 0) {
    close(leased);
    GTEST_SKIP() << "no leases here: " << std::strerror(errno);
  }
  EXPECT_EQ(status_of(start_program(V2GEN_PROGRAM, {}, folder.path())), 1);
  EXPECT_EQ(fcntl(leased, F_GETLEASE), F_RDLCK) << "the run asked for the lease back";
  fcntl(leased, F_SETLEASE, F_UNLCK);
  close(leased);
  EXPECT_EQ(read_file(folder / "SUBSYSCG.ROM"), "an earlier file");
}

// With standard streams closed, an open would take the place of the first of them, and an open
// that empties its file would do so before anything could move it. The null device takes their
// place first: with no descriptor left above them the open fails, before it makes or empties a
// file, and "Invalid argument" is no longer what the user is told.
TEST(V2genWhileOthersAct, ClosedStandardStreamsNeverBecomeAFileOfTheRun) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizers' runtime needs descriptors of its own";
#endif
  const V1Inputs inputs;
  const Contents everything = inputs.everything();
  const std::vector<std::vector<int>> closings = {{0}, {1}, {2}, {0, 2}, {0, 1, 2}};
  for (const std::vector<int>& closed : closings) {
    std::string shown;
    for (int descriptor : closed) {
      shown += " " + std::to_string(descriptor);
    }
    // None left above them, or no limit (0); the descriptors that the test itself inherited make
    // any limit in between uncertain.
    for (rlim_t limit : {3, 0}) {
      SCOPED_TRACE("descriptors" + shown + " closed, at most " + std::to_string(limit));
      TempFolder folder;
      write_file(folder / "keep.dat", "a file to keep");
      int status = status_of(
          start_program(DUMMYGEN_PROGRAM, {"keep.dat", "10"}, folder.path(), 0, limit, closed));
      const std::string kept = read_file(folder / "keep.dat");
      if (limit == 3) {
        EXPECT_EQ(kept, "a file to keep");
        EXPECT_EQ(status, seen_status(-1));
      } else {
        EXPECT_EQ(kept, std::string(16, '\0'));
        bool stdout_closed = std::find(closed.begin(), closed.end(), 1) != closed.end();
        EXPECT_EQ(status, stdout_closed ? seen_status(-1) : 0);
      }

      inputs.write_to(folder.path());
      status_of(start_program(V2GEN_PROGRAM, {}, folder.path(), 0, limit, closed));
      for (const auto& [name, bytes] : folder_contents(folder.path())) {
        EXPECT_TRUE(name == "keep.dat" || same_bytes(bytes, everything.at(name))) << name;
      }
    }
  }
}

}  // namespace
