// The official-order helper: its title keys, and its comparisons, which the empty tables
// this build installs make all equal.
#include "notes/core/sort_helper.h"

#include <gtest/gtest.h>

using hz::notes::SortHelper;

TEST(SortHelper, TitleKeys) {
  const std::vector<std::pair<QString, QString>> cases = {
      {"1.2 心力衰竭", "心力衰竭"},         {"（三）休克", "休克"},
      {"第一章 绪论", "第一章绪论"},        {"Chapter 3 Heart", "chapter3heart"},
      {"十二指肠溃疡", "指肠溃疡"},         {"、。", "。"},
      {"12、（）一 ", ""},                  {"\u3000二、 肺 炎", "肺炎"},
  };
  for (const auto& [title, key] : cases) EXPECT_EQ(SortHelper::normalizeTitle(title), key) << title.toStdString();
}

TEST(SortHelper, EveryComparisonIsEqualBeforeAndAfterInit) {
  SortHelper::reset();
  EXPECT_EQ(SortHelper::compareChapters("第一章", "第二章"), 0);
  EXPECT_EQ(SortHelper::compareByOfficialOrder("a", "b", "c", "d"), 0);
  SortHelper::init();
  EXPECT_EQ(SortHelper::compareNodes("1.1 甲", "2.1 乙"), 0);
  EXPECT_EQ(SortHelper::compareByOfficialOrder("", "", "x", "y"), 0);
}
