// A topic's text recoloured as a whole: every font tag goes, one colour tag wraps the rest.
#include "mindmap/edit/edit_text_color.h"

#include <gtest/gtest.h>

using namespace hz::mindmap;

// Each row compares the whole resulting markup, so a leftover font tag or a second wrapper fails
// as clearly as a wrong colour.
TEST(RecoloredTopicText, DropsEveryFontTagAndWrapsOnce) {
  struct Case {
    const char* name;
    const char* text;
    // Unset means no wrapper: the row with size, face and background tags ends as the bare text
    // 大字底.
    std::optional<Argb> color;
    const char* expected;
  };
  // The top byte of a colour is alpha and never reaches the tag: 0x80000A0B gives #000a0b, six
  // digits in lower case.
  const Case cases[] = {
      {"plain text", "心衰", 0xFFEF4444, "<font color=\"#ef4444\">心衰</font>"},
      {"alpha dropped, leading zeros kept", "a", 0x80000A0B, "<font color=\"#000a0b\">a</font>"},
      {"an older colour replaced", "<font color=\"#112233\">心</font>衰", 0xFF10B981,
       "<font color=\"#10b981\">心衰</font>"},
      {"size, face and background tags go as well", "<FONT size=\"18\">大</FONT><font face=\"宋体\">字</font><font bg=\"#fff\">底</font>",
       std::nullopt, "大字底"},
      {"other markup stays", "**粗**<u>下</u>", std::nullopt, "**粗**<u>下</u>"},
      {"percent signs are text", "50%1 <font color=\"#000000\">%2</font>", 0xFF000001,
       "<font color=\"#000001\">50%1 %2</font>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(recoloredTopicText(QString::fromUtf8(c.text), c.color), QString::fromUtf8(c.expected));
  }
}
