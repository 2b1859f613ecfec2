/*
 * Checks the auto-save intervals for mind maps and flashcards, held in seconds: their display
 * texts and how they are loaded, changed and stored. A service reads the store in init, so further
 * services over the same store stand for later starts of the application.
 */
#include "platform/pref_keys.h"
#include "platform/preference_store.h"
#include "shell/core/editor_preferences_service.h"
#include "support/prefs_fixture.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

using hz::platform::PreferenceStore;
using hz::shell::EditorPreferencesService;

using hz::test::PrefsFixture;

TEST(EditorPreferencesTexts, IntervalTextsAndDescriptions) {
  struct Case { int seconds; const char* text; };
  // Zero and below count as off. Minutes are rounded down, so 90 shows as 1 minute, but only
  // exactly 60 carries the default mark.
  const Case cases[] = {{0, "已关闭"}, {-5, "已关闭"}, {30, "30 秒"}, {60, "1 分钟 (默认)"}, {90, "1 分钟"}, {300, "5 分钟"}};
  for (const Case& c : cases) EXPECT_EQ(EditorPreferencesService::formatInterval(c.seconds), QString::fromUtf8(c.text)) << c.seconds;
  EXPECT_EQ(EditorPreferencesService::getIntervalDescription(0), QStringLiteral("不自动保存，仅在手动点击保存或退出时保存"));
  EXPECT_EQ(EditorPreferencesService::getIntervalDescription(60), QStringLiteral("每 1 分钟自动静默保存未保存内容（推荐平衡体验）"));
  EXPECT_EQ(EditorPreferencesService::getIntervalDescription(300), QStringLiteral("每 5 分钟自动静默保存未保存内容"));
}

TEST_F(PrefsFixture, EditorIntervalsLoadNotifyBeforeStoringAndSurviveBadValues) {
  EditorPreferencesService service(*prefs);
  service.init();
  EXPECT_EQ(service.mindMapInterval(), 60);
  EXPECT_EQ(service.flashcardInterval(), 60);

  std::optional<qint64> storedWhenNotified;
  QObject::connect(&service, &EditorPreferencesService::mindMapAutoSaveChanged, [&](int) {
    // -1 means that nothing was stored yet; had the listener not been called at all, the optional
    // would be empty instead.
    storedWhenNotified = prefs->getInt(hz::platform::prefs::kMindMapAutoSaveSeconds.key()).value_or(-1);
  });
  service.setMindMapAutoSaveInterval(300);
  EXPECT_EQ(storedWhenNotified, -1) << "listeners hear the change before it is written";
  EXPECT_EQ(prefs->getInt(hz::platform::prefs::kMindMapAutoSaveSeconds.key()), 300);
  service.setFlashcardAutoSaveInterval(0);

  EditorPreferencesService reloaded(*prefs);
  reloaded.init();
  EXPECT_EQ(reloaded.mindMapInterval(), 300);
  EXPECT_EQ(reloaded.flashcardInterval(), 0);

  prefs->setString(EditorPreferencesService::kFlashcardKey, QStringLiteral("soon"));
  EditorPreferencesService broken(*prefs);
  broken.init();
  // The mind-map value 300 is still stored and readable, yet the one unreadable flashcard value
  // sends both intervals back to 60.
  EXPECT_EQ(broken.mindMapInterval(), 60);
  EXPECT_EQ(broken.flashcardInterval(), 60);
}

