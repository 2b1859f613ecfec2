// The JSON repair tools that every generator applies to a model's reply.
#include "ai/core/json_repair.h"
#include "base/json.h"

#include <gtest/gtest.h>

namespace hz::ai {
namespace {

TEST(JsonRepair, ExtractJsonBlock) {
  struct Case {
    const char* reply;
    const char* want;
  };
  const Case cases[] = {
      {"```json\n{\"a\": 1}\n```", "{\"a\": 1}"},
      {"说明如下：\n[1, 2]\n以上。", "[1, 2]"},
      {"```\n[{\"q\":1}]\n```", "[{\"q\":1}]"},
      // Only "]" before "[": the trimmed text itself.
      {"  a ] b [ c  ", "a ] b [ c"},
      {"  plain  ", "plain"},
      // One question object keeps its options inside: it is not read as a list of questions.
      {"{\"question\":\"q\",\"options\":[{\"label\":\"A\"},{\"label\":\"B\"}]}",
       "{\"question\":\"q\",\"options\":[{\"label\":\"A\"},{\"label\":\"B\"}]}"},
      {"```json\n{\"x\":[1,2]}\n```", "{\"x\":[1,2]}"},
      // A list of objects is still the list.
      {"[{\"o\":[1]},{\"o\":[2]}]", "[{\"o\":[1]},{\"o\":[2]}]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    EXPECT_EQ(extractJsonBlock(QString::fromUtf8(c.reply)), QString::fromUtf8(c.want));
  }
}

TEST(JsonRepair, FixUnescapedDoubleQuotes) {
  struct Case {
    const char* in;
    const char* want;
  };
  const Case cases[] = {
      {R"({"a": "say "hi" now"})", R"({"a": "say \"hi\" now"})"},
      {R"([{"question": "关于 "核心" 概念", "answer": "A"}])", R"([{"question": "关于 \"核心\" 概念", "answer": "A"}])"},
      // Valid JSON is left alone, also a string that ends with an escaped backslash.
      {R"({"path": "C:\\", "next": "x"})", R"({"path": "C:\\", "next": "x"})"},
      {R"({"tex": "a\\\\", "b": "\"q\""})", R"({"tex": "a\\\\", "b": "\"q\""})"},
      // Broken text with an escaped backslash before the closing quote keeps that quote closing.
      {R"({"p": "C:\\", "q": "say "x" y"})", R"({"p": "C:\\", "q": "say \"x\" y"})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    const QString out = fixUnescapedDoubleQuotes(QString::fromUtf8(c.in));
    EXPECT_EQ(out, QString::fromUtf8(c.want));
    EXPECT_TRUE(base::parseJson(out).has_value());
  }
}

TEST(JsonRepair, StripReasoningAndFence) {
  EXPECT_EQ(stripReasoningAndFence(QStringLiteral("<think>\n想一想\n</think>\n```json\n{\"a\":1}\n```")),
            QStringLiteral("{\"a\":1}"));
  EXPECT_EQ(stripReasoningAndFence(QStringLiteral("<think>a</think>x<think>b\nc</think>y")), QStringLiteral("xy"));
  EXPECT_EQ(stripReasoningAndFence(QStringLiteral("  ```\n[1]```  ")), QStringLiteral("[1]"));
}

}  // namespace
}  // namespace hz::ai
