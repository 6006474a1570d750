#include <gtest/gtest.h>

#include <clocale>

#include "util/wxstring_convert.h"

namespace {

TEST(WxstringConvert, StrictUtf8) {
  EXPECT_EQ(utf8_to_wxstring("Setup"), wxString(L"Setup"));
  EXPECT_EQ(utf8_to_wxstring("caf\xc3\xa9"), wxString(L"caf\u00e9"));
  EXPECT_EQ(utf8_to_wxstring(std::string("ab\0cd", 5)), wxString(L"ab"));
  EXPECT_EQ(utf8_to_wxstring(""), wxString());
  // A Latin-1 byte, a truncated sequence and an overlong form are not UTF-8.
  for (const char* bad : {"caf\xe9", "ab\xc3", "\xc0\xaf"}) EXPECT_TRUE(utf8_to_wxstring(bad).empty()) << bad;
}

TEST(WxstringConvert, WideToNarrowOneBytePerCharacter) {
  EXPECT_EQ(wide_to_narrow(wxString(L"1920x1080")), "1920x1080");
  EXPECT_EQ(wide_to_narrow(wxString()), "");
  // The C locale has no 8-bit form for anything beyond ASCII.
  std::setlocale(LC_CTYPE, "C");
  EXPECT_EQ(wide_to_narrow(wxString(L"caf\u00e9 \u4e16")), "caf? ?");
}

}  // namespace
