// v2gen and dummygen, the real programs, in the corners of a POSIX system where a careless program
// harms files or hangs: a folder deeper than PATH_MAX, a folder whose parent the user cannot
// search, a limit on the memory that the process may map, and an output that is a FIFO.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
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

#include "platform.h"
#include "run_process.h"
#include "test_files.h"
#include "v2gen_files.h"

namespace {

namespace fs = std::filesystem;

const std::string failure_out_end = "Error!\n";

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

// A refusal removes what the opens of the refused step created, by its name in the working folder:
// wherever that folder is, and whether or not the user could find the way to it from the root.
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
  // closed. Another user closes the parent once inside.
  Redirection as_user;
  as_user.unprivileged = can_run_unprivileged();
  fs::permissions(folder, fs::perms::all);
  for (const auto& [name, bytes] : inputs.files()) {
    fs::permissions(folder / name, fs::perms::all & ~fs::perms::others_exec &
                                       ~fs::perms::group_exec & ~fs::perms::owner_exec);
  }
  ProcessResult result;
  {
    WorkingFolder inside(folder);
    fs::permissions(parent.path(), as_user.unprivileged ? fs::perms::owner_all : fs::perms::none);
    result = run_process(V2GEN_PROGRAM, {}, ".", as_user);
    fs::permissions(parent.path(), fs::perms::owner_all);
  }
  EXPECT_TRUE(ends_with(result.out, failure_out_end)) << result.out;
  EXPECT_EQ(result.status, 1);
  Contents expected = inputs.files();
  expected["SUBSYS_B.ROM"] = inputs.initiator;
  EXPECT_TRUE(folder_holds(folder, expected));
}

// Finds the smallest limit on the memory that a process may map, in steps of a page, for which
// starts(limit) holds: below it the program cannot even be loaded.
template <typename Starts>
std::uint64_t smallest_limit(Starts starts) {
  constexpr std::uint64_t page = 4096;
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

// Runs attempt(limit) for every limit from the smallest at which the program starts (run alone
// in an empty folder, it ends with started_status) up to the first for which attempt says that
// the run succeeded, a page further each time.
template <typename Attempt>
void sweep_memory_limits(const char* program, int started_status, Attempt attempt) {
  const std::uint64_t start = smallest_limit([&](std::uint64_t limit) {
    TempFolder empty;
    return run_process(program, {}, empty.path(), with_memory(limit)).status == started_status;
  });
  int runs = 0;
  for (std::uint64_t limit = start;; limit += 4096, ++runs) {
    SCOPED_TRACE("a limit of " + std::to_string(limit / 1024) + " KiB");
    ASSERT_LT(runs, 4096) << "no limit up to here let the program succeed";
    if (attempt(limit)) {
      return;
    }
  }
}

// From the smallest limit at which v2gen starts up to the first at which it succeeds, every run
// ends as the rules say: no signal, and either the whole set or "Error!" with no file harmed.
TEST(PosixCorners, V2genUnderEveryMemoryLimitSucceedsOrFailsCleanly) {
  if (!can_limit_address_space()) {
    GTEST_SKIP() << "the sanitizers or an emulator map more memory than any limit allows";
  }
  V1Inputs inputs;
  sweep_memory_limits(V2GEN_PROGRAM, 1, [&](std::uint64_t limit) {
    TempFolder folder;
    inputs.write_to(folder.path());
    write_file(folder / "INITIATE.ROM", "an earlier image");
    ProcessResult result = run_process(V2GEN_PROGRAM, {}, folder.path(), with_memory(limit));
    if (result.status == 0) {
      EXPECT_TRUE(folder_holds(folder.path(), inputs.everything()));
      return true;
    }
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_TRUE(ends_with(result.out, failure_out_end)) << result.out;
    Contents before = inputs.files();
    before["INITIATE.ROM"] = "an earlier image";
    Contents after_first_step = inputs.with_subsystem_set();
    after_first_step["INITIATE.ROM"] = "an earlier image";
    const Contents found = folder_contents(folder.path());
    EXPECT_TRUE(found == before || found == after_first_step) << "a file harmed";
    return result.status != 1;
  });
}

TEST(PosixCorners, DummygenUnderEveryMemoryLimitSucceedsOrFailsCleanly) {
  if (!can_limit_address_space()) {
    GTEST_SKIP() << "the sanitizers or an emulator map more memory than any limit allows";
  }
  sweep_memory_limits(DUMMYGEN_PROGRAM, 255, [](std::uint64_t limit) {
    TempFolder folder;
    write_file(folder / "save.dat", "an earlier file");
    ProcessResult result =
        run_process(DUMMYGEN_PROGRAM, {"save.dat", "100"}, folder.path(), with_memory(limit));
    if (result.status == 0) {
      EXPECT_EQ(result.out, "Genarating 0x100 bytes of dummy file 'save.dat'.\n");
      EXPECT_TRUE(folder_holds(folder.path(), {{"save.dat", std::string(256, '\0')}}));
      return true;
    }
    EXPECT_EQ(result.status, 255) << result.err;
    EXPECT_NE(result.err, "");
    EXPECT_TRUE(folder_holds(folder.path(), {{"save.dat", "an earlier file"}}));
    return result.status != 255;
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
  EXPECT_EQ(result.status, 255);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, std::string(std::strerror(ENXIO)) + "\n");
}

// An ext2 file system on a loop device whose backing file lives on a tmpfs too small for it: what
// is written is taken at once, and lost when the kernel writes it back, as on a failing card.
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
    if (std::system(("mkfs.ext2 -q -F '" + image + "' >/dev/null 2>&1").c_str()) != 0) {
      why_not_ = "needs mkfs.ext2 (e2fsprogs)";
    } else if (std::system(("mount -o loop '" + image + "' '" + folder_.path().string() +
                            "' >/dev/null 2>&1")
                               .c_str()) != 0) {
      why_not_ = "cannot mount a loop device here";
    } else {
      mounted_ = true;
    }
  }
  ~DeviceThatLosesWrites() {
    if (mounted_) {
      std::system(("umount '" + folder_.path().string() + "'").c_str());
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
    GTEST_SKIP() << device.why_not();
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

// Starts the program in folder, its standard streams on the null device (or closed), and a limit on
// the size of its files and on its descriptors when given.
pid_t start_program(const char* program, const std::vector<std::string>& arguments,
                    const fs::path& folder, rlim_t file_size_limit = 0, rlim_t descriptors = 0,
                    bool streams_closed = false) {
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
    if (streams_closed) {
      close(0);
      close(1);
      close(2);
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

// A file that the run made but could not give a descriptor above the standard streams (they are
// closed, and the limit on descriptors is reached) is taken back: no empty output is left.
TEST(V2genWhileOthersAct, MadeFileWithoutADescriptorIsNotLeftBehind) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizers' runtime needs descriptors of its own";
#endif
  const V1Inputs inputs;
  const Contents everything = inputs.everything();
  for (rlim_t limit = 3; limit <= 8; ++limit) {
    SCOPED_TRACE("at most " + std::to_string(limit) + " descriptors");
    TempFolder folder;
    inputs.write_to(folder.path());
    status_of(start_program(V2GEN_PROGRAM, {}, folder.path(), 0, limit, true));
    for (const auto& [name, bytes] : folder_contents(folder.path())) {
      EXPECT_TRUE(same_bytes(bytes, everything.at(name))) << name;
    }
  }
}

}  // namespace
