// The guides and the manuals quote the programs' lines as the programs print them: every quoted
// text that is a line of a program (or a part of one) must be one, as messages.h of each program
// spells it, and every line of a program is in its manual. A message changed in the program
// fails here with the guide and line that still quote the old one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "../dummygen/messages.h"
#include "../v2gen/messages.h"
#include "console.h"

namespace {

const char* const guides[] = {"README.md",
                              "README.ja.md",
                              "cmake/package/windows/README.txt",
                              "cmake/package/windows/README.ja.txt",
                              "v2gen/v2gen.1",
                              "dummygen/dummygen.1"};

// Quoted texts of the guides that are no line of a program.
const std::set<std::string> not_program_lines = {
    "if errorlevel 1", "if %ERRORLEVEL% NEQ 0", "cmd",      "cd /d D:\\Korvel",
    ".\\v2gen",        ".\\dummygen",           "v2gen /?", ".\\"};

// The lines that v2gen prints whole; the Japanese ones in the spelling that a guide can show.
std::vector<std::string> v2gen_lines() {
  return {mode_line,    banner_title, banner_purpose.utf8, banner_requirement.utf8,
          banner_files, failure_line, success_line,        own_window_wait_line};
}

std::string escaped(const std::string& text) {
  return std::regex_replace(text, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)");
}

// dummygen's lines, with the count and the name or size that go between their pieces.
const std::regex dummygen_lines[] = {
    std::regex(escaped(announce_before_count) + "[0-9a-f]+" + escaped(announce_before_name) + ".*" +
               escaped(announce_after_name)),
    std::regex(escaped(invalid_size_before) + ".*" + escaped(invalid_size_after))};

// What dummygen prints for a file that it cannot open or write: the system's text.
bool is_system_text(const std::string& text) {
  for (int error = 1; error < 256; ++error) {
    if (text == std::strerror(error)) {
      return true;
    }
  }
  return false;
}

bool is_program_line_or_part(const std::string& text) {
  std::vector<std::string> texts = v2gen_lines();
  texts.insert(texts.end(), {announce_before_count, announce_before_name, invalid_size_before,
                             invalid_size_after});
  for (const std::string& line : texts) {
    if (line.find(text) != std::string::npos) {
      return true;
    }
  }
  for (const std::regex& line : dummygen_lines) {
    if (std::regex_match(text, line)) {
      return true;
    }
  }
  return is_system_text(text);
}

bool is_japanese(const std::string& text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return (c & 0x80) != 0; });
}

// text with each match of pattern emptied, its line ends kept, so that lines keep their numbers.
std::string without(const std::string& text, const std::regex& pattern) {
  std::string kept;
  auto end = text.cbegin();
  for (auto match = std::sregex_iterator(text.begin(), text.end(), pattern);
       match != std::sregex_iterator(); ++match) {
    kept.append(end, (*match)[0].first);
    kept.append(static_cast<std::size_t>(std::count((*match)[0].first, (*match)[0].second, '\n')),
                '\n');
    end = (*match)[0].second;
  }
  return kept.append(end, text.cend());
}

struct Quote {
  std::string text;
  int line;
};

std::string read_guide(const std::string& guide) {
  std::ifstream file(std::string(SOURCE_DIR) + "/" + guide, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// A manual page as its reader sees it: the roff escapes of its quotes, hyphens and spaces
// resolved, and no request but for its quotes (\(dq) and its examples (.EX to .EE).
std::string as_shown(const std::string& guide, const std::string& text) {
  if (guide.size() < 2 || guide.compare(guide.size() - 2, 2, ".1") != 0) {
    return text;
  }
  std::istringstream lines(text);
  std::string shown;
  std::string line;
  while (std::getline(lines, line)) {
    line = std::regex_replace(line, std::regex(R"re(\\\(dq\s*"?([^"\\]*?)"?\s*\\\(dq)re"),
                              "\u201c$1\u201d");
    line = std::regex_replace(line, std::regex(R"(\\-)"), "-");
    line = std::regex_replace(line, std::regex(R"(\\~)"), " ");
    line = std::regex_replace(line, std::regex(R"(\\e)"), "\\");
    if (!line.empty() && line[0] == '.') {
      line = std::regex_replace(line, std::regex("\""), "");
    }
    shown += line + "\n";
  }
  return std::regex_replace(shown, std::regex("\u201c|\u201d"), "\"");
}

// Every text between double quotes or 「」, its line breaks and indents as one space, and every
// line of an example that begins as a line of dummygen does; code spans of Markdown are no quotes.
std::vector<Quote> quotes_in(const std::string& guide) {
  std::string text = as_shown(guide, read_guide(guide));
  std::vector<Quote> quotes;
  std::istringstream lines(text);
  std::string line;
  for (int number = 1; std::getline(lines, line); ++number) {
    std::smatch example;
    if (std::regex_match(line, example, std::regex(R"(\s*((Genarating|dummygen:) .*?)\s*)"))) {
      quotes.push_back({example[1], number});
    }
  }
  std::string prose = without(text, std::regex("```[^`]*```|`[^`\n]*`"));
  const std::regex quoted("\"([^\"]{1,80})\"|\u300c((?:.|\n){1,240}?)\u300d");
  for (auto match = std::sregex_iterator(prose.begin(), prose.end(), quoted);
       match != std::sregex_iterator(); ++match) {
    std::string inner = (*match)[1].matched ? (*match)[1].str() : (*match)[2].str();
    inner = std::regex_replace(inner, std::regex(R"(\s*\n\s*)"), " ");
    int number =
        1 + static_cast<int>(std::count(prose.begin(), prose.begin() + match->position(), '\n'));
    quotes.push_back({inner, number});
  }
  return quotes;
}

TEST(GuideQuotes, EveryQuotedLineIsTheProgramsOwn) {
  int checked = 0;
  for (const char* guide : guides) {
    std::vector<Quote> quotes = quotes_in(guide);
    EXPECT_FALSE(quotes.empty()) << guide << " quotes nothing: is it read at all?";
    for (const Quote& quote : quotes) {
      // Japanese quotes are the guides' own words: the programs' Japanese lines are quoted nowhere.
      if (not_program_lines.count(quote.text) != 0 || is_japanese(quote.text)) {
        continue;
      }
      ++checked;
      EXPECT_TRUE(is_program_line_or_part(quote.text))
          << guide << ":" << quote.line << " quotes \"" << quote.text
          << "\", which no program prints";
    }
  }
  EXPECT_GT(checked, 0);
}

TEST(GuideQuotes, EveryLineOfAProgramIsInItsManual) {
  auto quoted_in = [](const char* manual) {
    std::set<std::string> texts;
    for (const Quote& quote : quotes_in(manual)) {
      texts.insert(quote.text);
    }
    return texts;
  };
  std::set<std::string> v2gen_manual = quoted_in("v2gen/v2gen.1");
  for (const std::string& line : v2gen_lines()) {
    EXPECT_TRUE(is_japanese(line) || v2gen_manual.count(line) != 0)
        << "v2gen/v2gen.1 does not quote \"" << line << "\"";
  }
  std::set<std::string> dummygen_manual = quoted_in("dummygen/dummygen.1");
  for (const std::regex& line : dummygen_lines) {
    bool shown = false;
    for (const std::string& text : dummygen_manual) {
      shown = shown || std::regex_match(text, line);
    }
    EXPECT_TRUE(shown) << "dummygen/dummygen.1 shows no example of each of dummygen's lines";
  }
}

}  // namespace
