/*
 * Gives the tests throwaway folders, a temporary change of working folder, whole-file reads and
 * writes, and comparisons that explain a mismatch. folder_holds takes a snapshot through
 * folder_contents, compares the names, then passes each entry's bytes to same_bytes, whose message
 * ends up in the test's failure text. Reads and writes are binary, so bytes pass unchanged on
 * every platform, and a file that cannot be opened or written throws rather than yielding a wrong
 * comparison.
 */
#include "test_files.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <stdexcept>

#include "platform.h"

TempFolder::TempFolder() {
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::filesystem::path candidate =
        std::filesystem::temp_directory_path() / ("v2tools-test-" + std::to_string(random()));
    // create_directory returns false when the folder already exists, so a name in use leads to
    // another attempt and an existing folder is never adopted. Other errors throw at once.
    if (std::filesystem::create_directory(candidate)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("cannot create a temporary folder");
}

TempFolder::~TempFolder() {
  // The error_code overload keeps a failed permission change from throwing out of the destructor.
  std::error_code ignored;
  // Tests may leave folders without write permission behind.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  remove_folder_tree(path_);
}

WorkingFolder::WorkingFolder(const std::filesystem::path& folder)
    : previous_(std::filesystem::current_path()) {
  // previous_ is already saved here. If this throws, the destructor does not run and the working
  // folder stays as it was.
  std::filesystem::current_path(folder);
}

WorkingFolder::~WorkingFolder() { std::filesystem::current_path(previous_); }

std::string read_file(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    throw std::runtime_error("cannot read " + path.string());
  }
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void write_file(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Flushing brings out errors of buffered bytes here; the stream's destructor would swallow them.
  if (!file.flush()) {
    throw std::runtime_error("cannot write " + path.string());
  }
}

std::vector<std::string> folder_names(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(name_text(entry.path().filename()));
  }
  // directory_iterator gives no particular order.
  std::sort(names.begin(), names.end());
  return names;
}

std::map<std::string, std::string> folder_contents(const std::filesystem::path& folder) {
  std::map<std::string, std::string> contents;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    std::string& content = contents[name_text(entry.path().filename())];
    // Links must be tested first, since is_directory and is_fifo follow them. FIFOs must be caught
    // before read_file, which could block on opening one.
    if (entry.is_symlink()) {
      content = "<link to " + std::filesystem::read_symlink(entry.path()).string() + ">";
    } else if (entry.is_directory()) {
      content = "<folder>";
    } else if (entry.is_fifo()) {
      content = "<fifo>";
    } else {
      content = read_file(entry.path());
    }
  }
  return contents;
}

::testing::AssertionResult folder_holds(const std::filesystem::path& folder,
                                        const std::map<std::string, std::string>& expected) {
  const std::map<std::string, std::string> actual = folder_contents(folder);
  std::ostringstream names;
  for (const auto& entry : actual) {
    names << ' ' << entry.first;
  }
  std::ostringstream expected_names;
  for (const auto& entry : expected) {
    expected_names << ' ' << entry.first;
  }
  if (names.str() != expected_names.str()) {
    return ::testing::AssertionFailure() << "the folder holds" << names.str() << " where"
                                         << expected_names.str() << " were expected";
  }
  for (const auto& entry : expected) {
    ::testing::AssertionResult same = same_bytes(actual.at(entry.first), entry.second);
    if (!same) {
      return ::testing::AssertionFailure() << entry.first << ": " << same.message();
    }
  }
  return ::testing::AssertionSuccess();
}

std::string pattern_bytes(std::size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  // A zero state would stay zero through the shifts below; adding 1 keeps seed 0 from starting
  // there.
  std::uint32_t state = 0x9E3779B9u * (seed + 1);
  for (char& byte : bytes) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    byte = static_cast<char>(state >> 24);
  }
  return bytes;
}

::testing::AssertionResult same_bytes(const std::string& actual, const std::string& expected) {
  std::size_t common = std::min(actual.size(), expected.size());
  std::size_t offset = 0;
  while (offset < common && actual[offset] == expected[offset]) {
    ++offset;
  }
  // Equal prefixes are not enough: "abc" against "abcd" stops at offset 3 with sizes 3 and 4, so
  // only the lengths are reported.
  if (offset == common && actual.size() == expected.size()) {
    return ::testing::AssertionSuccess();
  }
  std::ostringstream message;
  message << actual.size() << " bytes where " << expected.size() << " were expected";
  if (offset < common) {
    // std::hex stays in force once set, so the decimal offset goes first: offset 26 shows as 26
    // (0x1a). The masks drop the sign extension of a negative char, giving 0xff rather than
    // 0xffffffff.
    message << "; first difference at offset " << offset << " (0x" << std::hex << offset << "): 0x"
            << (static_cast<unsigned>(actual[offset]) & 0xFF) << " where 0x"
            << (static_cast<unsigned>(expected[offset]) & 0xFF) << " was expected";
  }
  return ::testing::AssertionFailure() << message.str();
}
