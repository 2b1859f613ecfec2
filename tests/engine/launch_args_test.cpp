/*
 * Checks how launch arguments decide a window's start path and its read-only flag. Table rows go
 * through parseLaunchArguments one by one, and the lines after the table look at the parsed JSON
 * and at the two predicates.
 */
#include "engine/launch_args.h"

#include <gtest/gtest.h>

using namespace hz::engine;

TEST(LaunchArgs, ChoosesTheStartPath) {
  struct Case {
    QStringList args;
    StartPath path;
    bool readOnly;
  };
  const QString mw = QStringLiteral("multi_window");
  // Without multi_window in front the window is primary, even when a file path is given. With it,
  // a JSON object of type main gives the main path, and a missing, empty, broken or non-object
  // text falls back to the mind map. readOnly counts only as the boolean true on a main window:
  // the string "true" does not set it, nor does true on a mind_map window.
  const Case cases[] = {
      {{}, StartPath::PrimaryMain, false},
      {{QStringLiteral("/home/u/a.qmind")}, StartPath::PrimaryMain, false},
      {{mw, QStringLiteral("3"), QString()}, StartPath::SecondaryMindMap, false},
      {{mw, QStringLiteral("3"), QStringLiteral("{not json")}, StartPath::SecondaryMindMap, false},
      {{mw, QStringLiteral("3"), QStringLiteral("[1,2]")}, StartPath::SecondaryMindMap, false},
      {{mw, QStringLiteral("3")}, StartPath::SecondaryMindMap, false},
      {{mw, QStringLiteral("3"), QStringLiteral(R"({"type":"mind_map","readOnly":true})")},
       StartPath::SecondaryMindMap, false},
      {{mw, QStringLiteral("3"), QStringLiteral(R"({"type":"main"})")}, StartPath::ReadOnlyCapableMain, false},
      {{mw, QStringLiteral("3"), QStringLiteral(R"({"type":"main","readOnly":"true"})")},
       StartPath::ReadOnlyCapableMain, false},
      {{mw, QStringLiteral("3"), QStringLiteral(R"({"type":"main","readOnly":true})")},
       StartPath::ReadOnlyCapableMain, true},
  };
  for (const auto& c : cases) {
    const auto info = parseLaunchArguments(c.args);
    EXPECT_EQ(info.path, c.path) << c.args.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(info.isReadOnlyWindow, c.readOnly) << c.args.join(QLatin1Char(' ')).toStdString();
  }
  // Text that cannot be parsed gives an empty object, not null, so keys can be looked up without a
  // type check first.
  const auto broken = parseLaunchArguments({mw, QStringLiteral("3"), QStringLiteral("{not json")});
  EXPECT_TRUE(broken.windowArgs.is_object());
  EXPECT_TRUE(broken.windowArgs.empty());
  const auto main = parseLaunchArguments({mw, QStringLiteral("3"), QStringLiteral(R"({"type":"main"})")});
  // The predicates are not interchangeable: a window of type main opened with an id is main type
  // yet not primary.
  EXPECT_FALSE(main.isPrimary());
  EXPECT_TRUE(main.isMainType());
}
