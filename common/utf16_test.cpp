#include "utf16.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::u16string utf16(const std::string& utf8) { return utf16_from_utf8(utf8.data(), utf8.size()); }

std::string utf8(const std::u16string& text) { return utf8_from_utf16(text.data(), text.size()); }

TEST(Utf16, TextGoesBothWaysUnchanged) {
  struct Case {
    std::string utf8;
    std::u16string utf16;
  };
  const Case cases[] = {
      {"", u""},
      {"save.dat", u"save.dat"},
      {u8"café", u"caf\u00e9"},
      {u8"セーブ.dat", u"\u30bb\u30fc\u30d6.dat"},
      {u8"ｓａｖｅ", u"\uff53\uff41\uff56\uff45"},
      {"\xF0\x9F\x92\xBE", u"\U0001F4BE"},  // beyond the 16-bit plane: a surrogate pair
      // Pairs at the edges of the surrogate ranges: low surrogate U+DC00 and U+DFFF.
      {"\xF0\x90\x80\x80", u"\U00010000"},
      {"\xF0\x90\x90\x80", u"\U00010400"},
      {"\xF4\x8F\xB0\x80", u"\U0010FC00"},
      {"\xF0\x90\x8F\xBF", u"\U000103FF"},
      {"\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\xF4\x8F\xBF\xBF",
       u"\u007f\u0080\u07ff\u0800\uffff\U0010FFFF"},  // the edges of each length
  };
  for (const Case& c : cases) {
    EXPECT_EQ(utf16(c.utf8), c.utf16) << c.utf8;
    EXPECT_EQ(utf8(c.utf16), c.utf8) << c.utf8;
  }
}

// Windows allows names with unpaired surrogates; they must reach the same file.
TEST(Utf16, UnpairedSurrogatesComeBackAsThemselves) {
  const std::u16string names[] = {
      {u'a', char16_t(0xD800), u'b'},
      {char16_t(0xDC00)},
      {char16_t(0xDBFF), char16_t(0xDBFF), char16_t(0xDFFF)},
      {char16_t(0xDFFF), char16_t(0xD800)},
  };
  for (const std::u16string& name : names) {
    EXPECT_EQ(utf16(utf8(name)), name);
  }
  EXPECT_EQ(utf8(std::u16string{char16_t(0xD800)}), "\xED\xA0\x80");
}

TEST(Utf16, BytesThatAreNoUtf8BecomeReplacementCharacters) {
  const std::u16string replacement(1, char16_t(0xFFFD));
  struct Case {
    std::string bytes;
    std::u16string utf16;
  };
  const Case cases[] = {
      {"\x80", replacement},                                      // a lone continuation byte
      {"a\xE3\x81", u"a" + replacement + replacement},            // cut short
      {"\xC0\xAF", replacement + replacement},                    // too long a form of '/'
      {"\xE0\x80\xAF", replacement + replacement + replacement},  // the same, three bytes
      {"\xF4\x90\x80\x80", replacement + replacement + replacement + replacement},  // > U+10FFFF
      {"\xFF"
       "b",
       replacement + u"b"},
      {"\x82\xb1", replacement + replacement},  // Shift-JIS
      // A lead byte where a continuation byte belongs ends its character: the second begins anew.
      {"\xC3\xC3\xA9", replacement + u"\u00e9"},
      {"\xE3\xE3\x81\x82", replacement + u"\u3042"},
      {"\xF0\xF0\x9F\x92\xBE", replacement + u"\U0001F4BE"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(utf16(c.bytes), c.utf16);
  }
}

}  // namespace
