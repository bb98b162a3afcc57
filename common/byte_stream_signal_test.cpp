// The byte streams with a FIFO and a timer signal that interrupts every call that waits: a
// handler without SA_RESTART makes a blocked read or write return EINTR, or a write return with
// only part of its bytes taken. POSIX only: Windows has neither.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "byte_stream.h"
#include "test_files.h"

namespace {

void ignore_signal(int) {}

// Interrupts the process every millisecond for as long as it lives.
class InterruptingTimer {
 public:
  InterruptingTimer() {
    struct sigaction action {};
    action.sa_handler = ignore_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: waiting calls return
    sigaction(SIGALRM, &action, &previous_);
    itimerval every_millisecond{{0, 1000}, {0, 1000}};
    setitimer(ITIMER_REAL, &every_millisecond, nullptr);
  }
  ~InterruptingTimer() {
    itimerval stopped{};
    setitimer(ITIMER_REAL, &stopped, nullptr);
    sigaction(SIGALRM, &previous_, nullptr);
  }
  InterruptingTimer(const InterruptingTimer&) = delete;
  InterruptingTimer& operator=(const InterruptingTimer&) = delete;

 private:
  struct sigaction previous_ {};
};

constexpr std::size_t chunk = 4096;

bool ended_well(pid_t child) {
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class ByteStreamSignals : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(mkfifo(fifo_.c_str(), 0600), 0); }

  TempFolder folder_;
  const std::string fifo_ = (folder_ / "fifo").string();
  const std::string bytes_ = pattern_bytes(64 * chunk + 100, 60);
};

TEST_F(ByteStreamSignals, ReadsFromASlowWriterAreFinished) {
  pid_t writer = fork();
  if (writer == 0) {
    int fifo = open(fifo_.c_str(), O_WRONLY);
    for (std::size_t at = 0; at < bytes_.size(); at += chunk) {
      usleep(at == 0 ? 20000 : 200);
      if (write(fifo, bytes_.data() + at, std::min(chunk, bytes_.size() - at)) < 0) {
        _exit(1);
      }
    }
    _exit(0);
  }
  std::string read;
  {
    InterruptingTimer timer;
    Stream source = open_read(fifo_.c_str());
    ASSERT_TRUE(source) << std::strerror(errno);
    Stream copy = open_write((folder_ / "copy").string().c_str());
    ASSERT_TRUE(copy) << std::strerror(errno);
    copy_to_end(*source, *copy);
    EXPECT_TRUE(close_stream(std::move(source)));
    EXPECT_TRUE(close_stream(std::move(copy)));
    read = read_file(folder_ / "copy");
  }
  EXPECT_TRUE(ended_well(writer));
  EXPECT_TRUE(same_bytes(read, bytes_));
}

TEST_F(ByteStreamSignals, WritesToASlowReaderAreFinished) {
  const std::filesystem::path received = folder_ / "received";
  pid_t reader = fork();
  if (reader == 0) {
    int fifo = open(fifo_.c_str(), O_RDONLY);
    std::string got;
    char block[chunk];
    for (ssize_t count; (count = ::read(fifo, block, sizeof block)) != 0;) {
      if (count > 0) {
        got.append(block, static_cast<std::size_t>(count));
      }
      usleep(200);
    }
    write_file(received, got);
    _exit(0);
  }
  // A write open does not wait for a reader: one that reads nothing is there from the start.
  int idle_reader = open(fifo_.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(idle_reader, 0) << std::strerror(errno);
  {
    InterruptingTimer timer;
    Stream destination = open_write(fifo_.c_str());
    ASSERT_TRUE(destination) << std::strerror(errno);
    write_bytes(*destination, reinterpret_cast<const unsigned char*>(bytes_.data()), bytes_.size());
    EXPECT_TRUE(close_stream(std::move(destination)));
  }
  close(idle_reader);
  EXPECT_TRUE(ended_well(reader));
  EXPECT_TRUE(same_bytes(read_file(received), bytes_));
}

}  // namespace
