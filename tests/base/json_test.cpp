#include "base/json.h"
#include "base/json_depth.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using hz::base::Json;

TEST(Json, KeepsKeyOrderAndRealNumbers) {
  Json j = Json::object();
  j["zeta"] = 1;
  j["alpha"] = 60.0;
  j["mid"] = "文本";
  EXPECT_EQ(hz::base::dumpJsonText(j), QStringLiteral(R"({"zeta":1,"alpha":60.0,"mid":"文本"})"));
}

TEST(Json, TypedReadsFallBackOnWrongTypes) {
  const auto j = hz::base::parseJsonObject(QStringLiteral(R"({"s":"x","n":3,"b":true,"d":1.5})"));
  ASSERT_TRUE(j);
  EXPECT_EQ(hz::base::jsonString(*j, "s"), QStringLiteral("x"));
  EXPECT_EQ(hz::base::jsonString(*j, "n", QStringLiteral("fb")), QStringLiteral("fb"));
  EXPECT_EQ(hz::base::jsonInt(*j, "n"), 3);
  EXPECT_TRUE(hz::base::jsonBool(*j, "b"));
  EXPECT_FALSE(hz::base::jsonBool(*j, "s"));
  EXPECT_DOUBLE_EQ(hz::base::jsonDouble(*j, "d"), 1.5);
  EXPECT_FALSE(hz::base::parseJsonObject(QStringLiteral("[1,2]")));
  EXPECT_FALSE(hz::base::parseJson(QStringLiteral("{broken")));
}

TEST(Json, NestingBeyondTheLimitIsRefusedWithoutRecursion) {
  auto nested = [](int depth) { return std::string(static_cast<size_t>(depth), '[') + std::string(static_cast<size_t>(depth), ']'); };
  struct Case {
    std::string text;
    bool document;  // read as a mind-map document
    bool parsed;
  };
  const std::vector<Case> cases = {
      {nested(hz::base::kDeepestJson), false, true},
      {nested(hz::base::kDeepestJson + 1), false, false},
      {"{\"a\":" + nested(100000) + "}", false, false},
      {"{\"a\":" + nested(100000) + "}", true, false},
      {nested(2000), true, true},  // a map a thousand levels deep
      // Brackets inside texts, escaped quotes included, do not count.
      {"{\"a\":\"" + std::string(200, '[') + "\\\"" + std::string(200, '{') + "\"}", false, true},
  };
  for (const Case& c : cases) {
    const QByteArray text = QByteArray::fromStdString(c.text);
    const auto value = c.document ? hz::base::parseDocumentJson(text) : hz::base::parseJson(text);
    EXPECT_EQ(value.has_value(), c.parsed) << c.text.substr(0, 40) << (c.document ? " as a document" : "");
    if (value) {
      EXPECT_EQ(hz::base::dumpJson(*value), text);  // printed back: nothing recursed off the stack
    }
  }
  const QString deepObject = QString::fromStdString("{\"a\":" + nested(100) + "}");
  EXPECT_FALSE(hz::base::parseJsonObject(deepObject));
  EXPECT_TRUE(hz::base::parseDocumentJsonObject(deepObject));
}

// The reader indexes the keys of large objects; what it reads must be what the library's
// own reader gives, repeated keys and errors included.
TEST(Json, ReadsAsTheLibraryReaderDoes) {
  auto object = [](int keys, const std::string& tail) {
    std::string s = "{";
    for (int i = 0; i < keys; ++i) s += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
    return s + tail + "}";
  };
  const std::vector<std::string> texts = {
      R"({"b":1,"a":2,"b":3})",
      object(300, R"("k7":"again","k299":{"x":[1,-2,3.5,-0.0,18446744073709551615,null,true]})"),
      "[" + object(200, R"("k0":[)" + object(150, R"("k149":0)") + "]") + "," + object(2, R"("k1":"文本")") + "]",
      object(500, R"("end":"\u00e9\n")"),
      object(130, R"("k3":1)") + " trailing",
      "\"\xff\"",
      "",
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text.substr(0, 80));
    const Json expected = Json::parse(text, nullptr, false);
    const auto read = hz::base::parseJson(QByteArray::fromStdString(text));
    ASSERT_EQ(read.has_value(), !expected.is_discarded());
    if (read) {
      EXPECT_EQ(read->dump(), expected.dump());
    }
  }
}

namespace {
// Every value's type, in order, so that 5 and 5u or 1.0 and 1 differ.
void typesOf(const Json& v, std::string& out) {
  out += std::to_string(static_cast<int>(v.type()));
  if (v.is_structured())
    for (const Json& item : v) typesOf(item, out);
}
}  // namespace

// The quick reading gives the values the library's reader gives, or fails where it fails, up to
// the documents' depth; past it, nothing is read, however well formed.
TEST(Json, DocumentsReadWhatTheLibraryReaderReadsUpToTheirDepth) {
  const std::string deepArray = std::string(2400, '[') + "1" + std::string(2400, ']');
  std::string deepObject;
  for (int i = 0; i < 1100; ++i) deepObject += R"({"children":[)";
  deepObject += R"({"text":"叶"})";
  for (int i = 0; i < 1100; ++i) deepObject += "]}";
  const std::vector<std::string> texts = {
      R"({"b":1,"a":2,"b":3})",
      R"({"ravel":"{\"rootNode\":{\"id\":\"r\",\"text\":\"心\\n力\"}}","n":5,"u":18446744073709551615,"r":60.0,"z":-0.0})",
      R"({"e":"\u00e9\ud83d\ude00\/\b\f\r\t\"\\","big":1e308,"small":-1.5e-300,"i":-9223372036854775808})",
      R"(  {"a" : [ true , false , null ] }  )",
      deepArray,
      deepObject,
      deepObject.substr(0, deepObject.size() - 1),  // not closed
      R"({"over":1e999})",
      R"({"lone":"\ud800"})",
      std::string("{\"nul\":\"a\0b\"}", 13),
      "{\"ctl\":\"a\x01\"}",
      "\"\xff\"",
      "\"\xed\xa0\x80\"",  // a surrogate written as UTF-8
      R"({"a":1} {"b":2})",
      R"({"a":01})",
      "",
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text.substr(0, 60));
    const Json expected = Json::parse(text, nullptr, false);
    const auto read = hz::base::parseDocumentJson(std::string_view(text));
    ASSERT_EQ(read.has_value(), !expected.is_discarded());
    if (!read) continue;
    EXPECT_EQ(read->dump(), expected.dump());
    std::string want, got;
    typesOf(expected, want);
    typesOf(*read, got);
    EXPECT_EQ(got, want);
  }
  // Deeper than the documents' limit: nothing, by every reader, with the fault said.
  std::string deeper;
  for (int i = 0; i < 1300; ++i) deeper += R"({"children":[)";
  deeper += R"({"text":"叶"})";
  for (int i = 0; i < 1300; ++i) deeper += "]}";
  EXPECT_FALSE(hz::base::parseDocumentJson(QByteArray::fromStdString(deeper)));
  EXPECT_FALSE(hz::base::parseDocumentJson(std::string_view(deeper)));
  hz::base::JsonFault fault;
  EXPECT_FALSE(hz::base::parseJsonReporting(deeper, &fault, hz::base::kDeepestDocumentJson));
  EXPECT_EQ(fault.byte, 13u * 1200);  // the bracket that goes past the limit
  EXPECT_FALSE(hz::base::parseDocumentJson(std::string_view(std::string(2401, '[') + "1" + std::string(2401, ']'))));
  EXPECT_EQ(fault.what, "nested deeper than 2400 levels");
  EXPECT_FALSE(hz::base::parseJsonReporting(R"({"a":[1,2})", &fault));
  EXPECT_EQ(fault.byte, 10u);
  EXPECT_NE(fault.what.find("parse error"), std::string::npos);
}
