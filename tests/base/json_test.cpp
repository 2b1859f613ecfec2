#include "base/json.h"
#include "base/json_depth.h"

#include <gtest/gtest.h>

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
  auto nested = [](int depth) { return QByteArray(depth, '[') + QByteArray(depth, ']'); };
  struct Case {
    QByteArray text;
    int deepest;
    bool parsed;
  };
  const Case cases[] = {
      {nested(hz::base::kDeepestJson), hz::base::kDeepestJson, true},
      {nested(hz::base::kDeepestJson + 1), hz::base::kDeepestJson, false},
      {"{\"a\":" + nested(100000) + "}", hz::base::kDeepestJson, false},
      {"{\"a\":" + nested(100000) + "}", hz::base::kDeepestDocumentJson, false},
      {nested(2000), hz::base::kDeepestDocumentJson, true},  // a map a thousand levels deep
      // Brackets inside texts, escaped quotes included, do not count.
      {"{\"a\":\"" + QByteArray(200, '[') + "\\\"" + QByteArray(200, '{') + "\"}", hz::base::kDeepestJson, true},
  };
  for (const Case& c : cases) {
    const auto value = c.deepest == hz::base::kDeepestJson ? hz::base::parseJson(c.text) : hz::base::parseDocumentJson(c.text);
    EXPECT_EQ(value.has_value(), c.parsed) << c.text.left(40).toStdString() << " within " << c.deepest;
    if (value) EXPECT_EQ(hz::base::dumpJson(*value), c.text);  // printed back: nothing recursed off the stack
  }
  EXPECT_FALSE(hz::base::parseJsonObject(QString::fromUtf8("{\"a\":" + nested(100) + "}")));
  EXPECT_TRUE(hz::base::parseDocumentJsonObject(QString::fromUtf8("{\"a\":" + nested(100) + "}")));
}
