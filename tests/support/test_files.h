// Fixture folders and files for the tests.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

// A new, empty folder that is removed, with everything in it, when the object goes.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// Makes a folder the working folder for as long as the object lives.
class WorkingFolder {
 public:
  explicit WorkingFolder(const std::filesystem::path& folder);
  ~WorkingFolder();
  WorkingFolder(const WorkingFolder&) = delete;
  WorkingFolder& operator=(const WorkingFolder&) = delete;

 private:
  std::filesystem::path previous_;
};

std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const std::string& bytes);

// The names of the entries in a folder, sorted.
std::vector<std::string> folder_names(const std::filesystem::path& folder);

// What a folder holds, by name: a file's bytes, "<folder>" for a folder, "<fifo>" for a FIFO,
// "<link to T>" for a symbolic link (which is not followed).
std::map<std::string, std::string> folder_contents(const std::filesystem::path& folder);

// Success when the folder holds exactly the expected entries, as folder_contents gives them.
::testing::AssertionResult folder_holds(const std::filesystem::path& folder,
                                        const std::map<std::string, std::string>& expected);

// size bytes that look random and differ with seed, so that a byte taken from the wrong offset or
// the wrong file shows.
std::string pattern_bytes(std::size_t size, unsigned seed);

// Success when both hold the same bytes; otherwise says the lengths and the first difference.
::testing::AssertionResult same_bytes(const std::string& actual, const std::string& expected);
