#include "base/json.h"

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
