// The guides' and the manual's word on v2gen's files, held to the table of tests/support/
// v2gen_files.h, which the end-to-end tests hold the program to: a file added, renamed, moved or
// resized there fails here with each guide line that still says otherwise. Every run of file names
// that stand together ("A, B and C", "A、B") is one of the table's lists: the inputs, the outputs
// of a mode, those of one step, or the outputs that the normal mode alone makes (and the banner's
// own line). The command tables of README.md and README.ja.md, and the commands of the .txt
// guides, give each mode's outputs; the manual's FILES section names the inputs and then the
// outputs in their order, says in which mode each is read or written, and gives each output's
// size.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "../v2gen/messages.h"
#include "v2gen_files.h"

namespace {

using Names = std::vector<std::string>;

const char* const guides[] = {"README.md", "README.ja.md", "cmake/package/windows/README.txt",
                              "cmake/package/windows/README.ja.txt", "v2gen/v2gen.1"};

std::string read_source(const std::string& file) {
  std::ifstream stream(std::string(SOURCE_DIR) + "/" + file, std::ios::binary);
  std::ostringstream text;
  text << stream.rdbuf();
  return text.str();
}

// A line of a manual page as its reader sees the names: without its request and quotes.
std::string readable_roff_line(const std::string& line) {
  return std::regex_replace(std::regex_replace(line, std::regex(R"(^\.[A-Z]+ ?)"), ""),
                            std::regex("\""), "");
}

// A guide's text as its reader sees the names.
std::string readable(const std::string& guide) {
  std::string text = read_source(guide);
  if (guide.compare(guide.size() - 2, 2, ".1") != 0) {
    return text;
  }
  std::istringstream lines(text);
  std::string shown;
  std::string line;
  while (std::getline(lines, line)) {
    shown += readable_roff_line(line) + "\n";
  }
  return shown;
}

std::string joined(const Names& names) {
  std::string text;
  for (const std::string& name : names) {
    text += (text.empty() ? "" : ", ") + name;
  }
  return text.empty() ? "(none)" : text;
}

bool in_table(const std::string& name) {
  return std::any_of(std::begin(expected_files), std::end(expected_files),
                     [&](const ExpectedFile& file) { return file.name == name; });
}

struct NameList {
  Names names;
  int line;
};

// Each run of file names with only spaces, line breaks, commas, 、 and "and", "or" or と between
// them, with the line where it begins.
std::vector<NameList> name_lists(const std::string& text) {
  const std::regex file_name(R"([A-Z0-9_]+\.(ROM|BIN))");
  const std::regex between(R"((\s|,|、|and|or|と)*)");
  std::vector<NameList> lists;
  std::size_t end = std::string::npos;
  for (auto match = std::sregex_iterator(text.begin(), text.end(), file_name);
       match != std::sregex_iterator(); ++match) {
    std::size_t at = static_cast<std::size_t>(match->position());
    if (end == std::string::npos || !std::regex_match(text.substr(end, at - end), between)) {
      int line = 1 + static_cast<int>(std::count(text.begin(), text.begin() + at, '\n'));
      lists.push_back({{}, line});
    }
    lists.back().names.push_back(match->str());
    end = at + match->str().size();
  }
  return lists;
}

// The lists of the table that a guide may give, and what each is.
std::vector<std::pair<std::string, Names>> table_lists() {
  std::vector<std::pair<std::string, Names>> lists = {{"the inputs", input_names()},
                                                      {"step 2's inputs", input_names(2)}};
  for (Mode mode : {Mode::normal, Mode::compatible}) {
    std::string name = mode == Mode::normal ? "the normal mode's" : "the compatible mode's";
    lists.push_back({name + " outputs", output_names(mode)});
    lists.push_back({name + " outputs of step 1", output_names(mode, 1)});
  }
  Names normal_only;
  for (const ExpectedFile& file : expected_files) {
    if (file.made == Made::in_normal_mode) {
      normal_only.push_back(file.name);
    }
  }
  lists.push_back({"the outputs of the normal mode alone", normal_only});
  lists.push_back({"the banner's", name_lists(banner_files).at(0).names});
  return lists;
}

TEST(GuideFiles, EveryListOfFilesIsOneOfTheTables) {
  const auto lists = table_lists();
  for (const char* guide : guides) {
    std::vector<NameList> found = name_lists(readable(guide));
    EXPECT_FALSE(found.empty()) << guide << " names no file: is it read at all?";
    for (const NameList& list : found) {
      for (const std::string& name : list.names) {
        EXPECT_TRUE(in_table(name)) << guide << ":" << list.line << " names " << name
                                    << ", which tests/support/v2gen_files.h does not have";
      }
      bool known = list.names.size() < 2 ||
                   std::any_of(lists.begin(), lists.end(),
                               [&](const auto& table) { return table.second == list.names; });
      std::string expected;
      for (const auto& [what, names] : lists) {
        expected += "\n  " + what + ": " + joined(names);
      }
      EXPECT_TRUE(known) << guide << ":" << list.line << " lists " << joined(list.names)
                         << ", none of the lists of tests/support/v2gen_files.h:" << expected;
    }
  }
}

TEST(GuideFiles, EachCommandWritesItsModesOutputs) {
  // README.md and README.ja.md: | `v2gen ...` | reads | writes |, reads empty for "the same".
  for (const char* guide : {"README.md", "README.ja.md"}) {
    std::istringstream text(read_source(guide));
    std::string line;
    int commands = 0;
    for (int number = 1; std::getline(text, line); ++number) {
      std::smatch row;
      if (!std::regex_match(line, row, std::regex(R"(\| `(v2gen[^`]*)` *\|([^|]*)\|([^|]*)\|)"))) {
        continue;
      }
      ++commands;
      Mode mode = row[1] == "v2gen" ? Mode::normal : Mode::compatible;
      std::vector<NameList> reads = name_lists(row[2]);
      std::vector<NameList> writes = name_lists(row[3]);
      EXPECT_TRUE(reads.empty() || reads[0].names == input_names())
          << guide << ":" << number << ": `" << row[1] << "` reads " << joined(input_names());
      EXPECT_EQ(writes.empty() ? Names() : writes[0].names, output_names(mode))
          << guide << ":" << number << ": `" << row[1] << "` writes " << joined(output_names(mode));
    }
    EXPECT_EQ(commands, 2) << guide << " has a row for each of v2gen's two commands";
  }
  // The .txt guides: "  v2gen[ -compatiblerom]   writes ..." and the lines that go on with it.
  for (const char* guide :
       {"cmake/package/windows/README.txt", "cmake/package/windows/README.ja.txt"}) {
    std::string text = read_source(guide);
    const std::regex command(R"(\n  (v2gen(?: -compatiblerom)?) {2,}([^\n]*(\n {20,}[^\n]*)*))");
    int commands = 0;
    for (auto match = std::sregex_iterator(text.begin(), text.end(), command);
         match != std::sregex_iterator(); ++match) {
      std::vector<NameList> writes = name_lists((*match)[2]);
      if (writes.empty()) {
        continue;  // an example of a command line, which names no file
      }
      ++commands;
      Mode mode = (*match)[1] == "v2gen" ? Mode::normal : Mode::compatible;
      int line = 2 + static_cast<int>(std::count(text.cbegin(), (*match)[0].first, '\n'));
      EXPECT_EQ(writes[0].names, output_names(mode)) << guide << ":" << line << ": " << (*match)[1]
                                                     << " writes " << joined(output_names(mode));
    }
    EXPECT_EQ(commands, 2) << guide << " shows each of v2gen's two commands";
  }
}

TEST(GuideFiles, TheManualsFilesAreTheTablesInItsOrder) {
  std::string text = read_source("v2gen/v2gen.1");
  std::size_t start = text.find("\n.SH FILES\n");
  ASSERT_NE(start, std::string::npos) << "v2gen/v2gen.1 has no FILES section";
  std::size_t end = text.find("\n.SH ", start + 1);
  int first_line = 2 + static_cast<int>(std::count(text.begin(), text.begin() + start, '\n'));
  std::istringstream section(text.substr(start, end - start));
  // Each entry: .TP, the line that names its files, and what it says of them up to the next one.
  struct Entry {
    Names names;
    std::string body;
    int line;
  };
  std::vector<Entry> entries;
  std::string line;
  bool tag = false;
  for (int number = first_line - 1; std::getline(section, line); ++number) {
    if (line == ".TP" || line == ".PP") {
      tag = line == ".TP";
      if (!tag) {
        entries.push_back({{}, "", number});
      }
      continue;
    }
    std::string shown = readable_roff_line(line);
    if (tag) {
      entries.push_back(
          {name_lists(shown).empty() ? Names() : name_lists(shown)[0].names, "", number});
      tag = false;
    } else if (!entries.empty()) {
      entries.back().body += shown + " ";
    }
  }
  Names listed;
  for (const Entry& entry : entries) {
    listed.insert(listed.end(), entry.names.begin(), entry.names.end());
    const V1Inputs inputs;
    for (const std::string& name : entry.names) {
      const ExpectedFile* file =
          std::find_if(std::begin(expected_files), std::end(expected_files),
                       [&](const ExpectedFile& row) { return row.name == name; });
      if (file == std::end(expected_files)) {
        continue;  // EveryListOfFilesIsOneOfTheTables names it
      }
      const char* says = file->made == Made::input    ? "Read in both modes"
                         : file->made == Made::always ? "Written in both modes"
                                                      : "Written in normal mode only";
      EXPECT_EQ(entry.body.find(says), 0u)
          << "v2gen/v2gen.1:" << entry.line << ": " << name << " is to begin \"" << says << "\"";
      if (file->made == Made::input) {
        continue;
      }
      // The size of an output: the largest count of bytes that its entry gives.
      std::size_t stated = 0;
      const std::regex count(R"((\d+) bytes)");
      for (auto match = std::sregex_iterator(entry.body.begin(), entry.body.end(), count);
           match != std::sregex_iterator(); ++match) {
        stated = std::max<std::size_t>(stated, std::stoul((*match)[1]));
      }
      EXPECT_EQ(stated, file->bytes(inputs).size())
          << "v2gen/v2gen.1:" << entry.line << ": the size of " << name;
    }
  }
  Names all = input_names();
  for (const std::string& output : output_names()) {
    all.push_back(output);
  }
  EXPECT_EQ(joined(listed), joined(all))
      << "v2gen/v2gen.1:" << first_line
      << ": the FILES section, one entry after the other: the inputs, then the outputs in the "
         "order in which they are written";
}

}  // namespace
