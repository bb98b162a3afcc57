// The guides, as their readers meet them. README.md and README.ja.md show the same commands and
// tables: every code block the same, in the same order (an sh block's comments aside, which are in
// each guide's own language), and every table with the same rows, each cell holding the same
// commands, file names, statuses and quoted lines (its prose is in each guide's language). They
// quote the programs' lines as the programs print them: every quoted text that is a line of a
// program (or a part of one) must be one, as messages.h of each program spells it, and every line
// of a program is in its manual; a message changed in a program fails here with the guide and line
// that still quote the old one. And their Japanese is set as Japanese is: no paragraph broken
// beside a full-width character, whatever stands on the other side of the break (in a .txt guide
// but after 、, 。 or ：; a Markdown guide has one paragraph a line), and in a .txt guide no line
// wider than 78 columns and each title's underline as wide as its title. The zip's texts are these
// .txt guides with a byte-order mark and CR LF line ends, line for line, and the project's address
// in place of @V2TOOLS_HOMEPAGE@ (none in a build from the sources).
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
const std::set<std::string> not_program_lines = {"if errorlevel 1",
                                                 "if %ERRORLEVEL% NEQ 0",
                                                 "cmd",
                                                 "cd /d D:\\Korvel",
                                                 ".\\v2gen",
                                                 ".\\dummygen",
                                                 "v2gen /?",
                                                 ".\\",
                                                 "echo %ERRORLEVEL%",
                                                 "$LASTEXITCODE",
                                                 "cmd /c 'v2gen > log.txt'",
                                                 "v2gen > log.txt",
                                                 "C:\\Tools",
                                                 ";C:\\Tools",
                                                 "Path",
                                                 "This app can't run on your PC"};

// The lines that v2gen prints whole, as its messages.h lists them, and the wait line; the Japanese
// ones in the spelling that a guide can show.
std::vector<std::string> v2gen_lines_and_wait() {
  std::vector<std::string> lines(std::begin(v2gen_lines), std::end(v2gen_lines));
  lines.push_back(own_window_wait_line);
  return lines;
}

std::string escaped(const std::string& text) {
  return std::regex_replace(text, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)");
}

// dummygen's lines, as its messages.h lists their pieces, with anything between two pieces.
std::vector<std::regex> dummygen_line_patterns() {
  std::vector<std::regex> patterns;
  for (const auto& pieces : dummygen_lines) {
    std::string pattern = escaped(pieces[0]);
    for (std::size_t i = 1; i < std::size(pieces) && pieces[i] != nullptr; ++i) {
      pattern += ".+" + escaped(pieces[i]);
    }
    patterns.emplace_back(pattern);
  }
  return patterns;
}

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
  std::vector<std::string> texts = v2gen_lines_and_wait();
  for (const auto& pieces : dummygen_lines) {
    for (const char* piece : pieces) {
      if (piece != nullptr) {
        texts.push_back(piece);
      }
    }
  }
  for (const std::string& line : texts) {
    if (line.find(text) != std::string::npos) {
      return true;
    }
  }
  for (const std::regex& line : dummygen_line_patterns()) {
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

// What a table's cell holds that is no prose, in either guide's words: its code spans, file
// names, numbers that stand alone (statuses) and quoted program lines ("..." or 「...」).
std::string facts_of(const std::string& cell) {
  const std::regex fact(
      R"re(`[^`]*`|[A-Z0-9_]+\.(?:ROM|BIN)|^ *-?[0-9]+ *$|"([^"]*)"|「(.*?)」)re");
  std::string facts;
  for (auto match = std::sregex_iterator(cell.begin(), cell.end(), fact);
       match != std::sregex_iterator(); ++match) {
    std::string text = (*match)[1].matched ? (*match)[1].str()
                       : (*match)[2].matched
                           ? (*match)[2].str()
                           : std::regex_replace(match->str(), std::regex(" "), "");
    facts += (facts.empty() ? "" : " ") + text;
  }
  return facts;
}

// What a guide shows besides its prose: each code block, line by line (an sh block without its
// comments), and each table's rows as what their cells hold besides prose (the header row and
// the rule under it are in each guide's own words).
struct Shown {
  std::string text;
  int line;
};
std::vector<Shown> skeleton_of(const std::string& guide) {
  std::istringstream text(read_guide(guide));
  std::vector<Shown> skeleton;
  int number = 0;
  std::string line;
  std::string block;
  int table_rows = 0;
  std::smatch match;
  while (std::getline(text, line)) {
    ++number;
    if (std::regex_match(line, match, std::regex("```(.*)"))) {
      block = block.empty() ? "code" + match[1].str() : "";
      skeleton.push_back({block.empty() ? "--- end" : "--- " + block, number});
    } else if (!block.empty()) {
      skeleton.push_back(
          {block == "codesh" ? std::regex_replace(line, std::regex(" +#.*"), "") : line, number});
    } else if (std::regex_search(line, std::regex(R"(^\|.*\|$)"))) {
      if (++table_rows > 2) {
        std::string row = "row";
        std::istringstream cells(line.substr(1, line.size() - 2));
        std::string cell;
        while (std::getline(cells, cell, '|')) {
          row += " | " + facts_of(cell);
        }
        skeleton.push_back({row, number});
      }
    } else if (table_rows > 0) {
      skeleton.push_back({"--- table", number});
      table_rows = 0;
    }
  }
  return skeleton;
}

TEST(UserGuides, ShowTheSameCommandsAndTables) {
  std::vector<Shown> english = skeleton_of("README.md");
  std::vector<Shown> japanese = skeleton_of("README.ja.md");
  EXPECT_GT(english.size(), 10u);
  for (std::size_t i = 0; i < std::max(english.size(), japanese.size()); ++i) {
    ASSERT_EQ(i < english.size() ? english[i].text : "(nothing)",
              i < japanese.size() ? japanese[i].text : "(nothing)")
        << "README.md:" << (i < english.size() ? english[i].line : 0)
        << " and README.ja.md:" << (i < japanese.size() ? japanese[i].line : 0)
        << " show another command or table cell (its prose aside)";
  }
}

// The characters of a UTF-8 text, as code points.
std::vector<char32_t> characters(const std::string& text) {
  std::vector<char32_t> decoded;
  for (std::size_t i = 0; i < text.size();) {
    unsigned char lead = static_cast<unsigned char>(text[i]);
    int more = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
    char32_t character = more == 0 ? lead : lead & (0x3F >> more);
    for (++i; more > 0 && i < text.size(); --more, ++i) {
      character = character << 6 | (static_cast<unsigned char>(text[i]) & 0x3F);
    }
    decoded.push_back(character);
  }
  return decoded;
}

// Full-width: CJK, kana, their punctuation and the full-width forms, which take two columns.
bool is_full_width(char32_t c) {
  return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) ||
         (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
         (c >= 0xFFE0 && c <= 0xFFE6);
}

std::size_t columns(const std::vector<char32_t>& line) {
  std::size_t width = 0;
  for (char32_t c : line) {
    width += is_full_width(c) ? 2 : 1;
  }
  return width;
}

// The lines of a guide as characters, without byte-order mark and CR, and with a Markdown
// guide's code blocks emptied.
std::vector<std::vector<char32_t>> lines_of(const std::string& guide) {
  std::istringstream text(read_guide(guide));
  std::vector<std::vector<char32_t>> lines;
  std::string line;
  bool in_code = false;
  while (std::getline(text, line)) {
    line = std::regex_replace(line, std::regex("^\xEF\xBB\xBF|\r$"), "");
    bool fence = line.compare(0, 3, "```") == 0;
    in_code = in_code != fence;
    lines.push_back(in_code || fence ? std::vector<char32_t>() : characters(line));
  }
  return lines;
}

bool is_underline(const std::vector<char32_t>& line) {
  return line.size() >= 3 && std::all_of(line.begin(), line.end(), [&](char32_t c) {
           return c == line[0] && (c == U'=' || c == U'-');
         });
}

// Whether next goes on with the paragraph of the line before it: it is not empty, and begins no
// block of its own: no list item, no title's underline, no table row (in a .txt guide a line with
// a gap of two spaces or more in its text, in a Markdown guide a line in |), no title, no code.
bool goes_on(const std::vector<char32_t>& next, bool text) {
  std::u32string line(next.begin(), next.end());
  std::size_t start = line.find_first_not_of(U' ');
  if (start == std::u32string::npos || is_underline(next)) {
    return false;
  }
  std::u32string rest = line.substr(start);
  bool item = rest.compare(0, 2, U"- ") == 0 || (rest.size() > 2 && rest[0] >= U'1' &&
                                                 rest[0] <= U'9' && rest.compare(1, 2, U". ") == 0);
  if (item) {
    return false;
  }
  if (text) {
    std::size_t gap = rest.find(U"  ");
    return gap == std::u32string::npos || rest.find_first_not_of(U' ', gap) == std::u32string::npos;
  }
  return rest[0] != U'|' && rest[0] != U'#' && rest.compare(0, 3, U"```") != 0;
}

// Every guide, the English ones too: Japanese in any of them is broken only where Japanese is, and
// a .txt guide fits 78 columns with each underline as wide as its title.
TEST(GuideLines, BreakAsJapaneseDoesAndFitTheirColumns) {
  for (const char* guide : {"README.md", "README.ja.md", "cmake/package/windows/README.txt",
                            "cmake/package/windows/README.ja.txt"}) {
    bool text = std::string(guide).find(".txt") != std::string::npos;
    std::vector<std::vector<char32_t>> lines = lines_of(guide);
    ASSERT_FALSE(lines.empty()) << guide;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const std::vector<char32_t>& line = lines[i];
      std::string where = std::string(guide) + ":" + std::to_string(i + 1);
      if (i + 1 < lines.size() && !line.empty() && goes_on(lines[i + 1], text)) {
        char32_t first = *std::find_if(lines[i + 1].begin(), lines[i + 1].end(),
                                       [](char32_t c) { return c != U' '; });
        bool after_a_pause =
            text && (line.back() == U'、' || line.back() == U'。' || line.back() == U'：');
        EXPECT_FALSE((is_full_width(line.back()) || is_full_width(first)) && !after_a_pause)
            << where << " breaks a paragraph beside a full-width character";
      }
      if (!text) {
        continue;
      }
      EXPECT_LE(columns(line), 78u) << where << " is wider than 78 columns";
      if (is_underline(line) && i > 0 && !lines[i - 1].empty()) {
        EXPECT_EQ(line.size(), columns(lines[i - 1]))
            << where << " underlines a title of another width";
      }
    }
  }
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
  for (const std::string& line : v2gen_lines_and_wait()) {
    EXPECT_TRUE(is_japanese(line) || v2gen_manual.count(line) != 0)
        << "v2gen/v2gen.1 does not quote \"" << line << "\"";
  }
  std::set<std::string> dummygen_manual = quoted_in("dummygen/dummygen.1");
  std::vector<std::regex> patterns = dummygen_line_patterns();
  for (std::size_t i = 0; i < patterns.size(); ++i) {
    bool shown = false;
    for (const std::string& text : dummygen_manual) {
      shown = shown || std::regex_match(text, patterns[i]);
    }
    EXPECT_TRUE(shown) << "dummygen/dummygen.1 shows no example of the line that begins \""
                       << dummygen_lines[i][0] << "\"";
  }
}

// Each text that a messages.h defines must be in its list of lines, which the tests above read:
// a line added to the program but not to the list would be checked against no manual.
TEST(GuideQuotes, EveryTextOfMessagesIsInItsList) {
  for (const auto& [header, list] :
       {std::pair<const char*, const char*>{"v2gen/messages.h", "v2gen_lines"},
        {"dummygen/messages.h", "dummygen_lines"}}) {
    std::string text = read_guide(header);
    std::smatch listed;
    ASSERT_TRUE(std::regex_search(text, listed,
                                  std::regex(std::string(list) + R"(\[[^=]*= *\{([^;]*)\};)")))
        << header << " has no list " << list;
    std::istringstream lines(text);
    std::string line;
    const std::regex defined(R"(^constexpr (const char\*|JapaneseText) (\w+) =)");
    for (int number = 1; std::getline(lines, line); ++number) {
      std::smatch name;
      if (std::regex_search(line, name, defined) &&
          !std::regex_search(listed[1].str(), std::regex("\\b" + name[2].str() + "\\b"))) {
        ADD_FAILURE() << header << ":" << number << ": " << name[2] << " is not in " << list
                      << ", which the guides' test takes the lines from";
      }
    }
  }
}

}  // namespace
