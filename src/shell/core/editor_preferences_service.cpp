/*
 * Holds the two autosave intervals in memory and keeps the preference store in step with them.
 * init() reads the stored values once, and from then on the getters answer from the fields without
 * going back to the store. Each setter passes its number on unchecked, so 0 and negative values
 * reach listeners and store as they are. The two static functions only turn seconds into display
 * text and touch no state.
 */
#include "shell/core/editor_preferences_service.h"

#include "base/log.h"
#include "platform/pref_keys.h"
#include "platform/preference_store.h"

#include <stdexcept>

namespace hz::shell {

namespace {

// An integer key, 60 when absent; a value of another type is an error.
int readInterval(const platform::PreferenceStore& prefs, const QString& key) {
  const auto type = prefs.typeOf(key);
  if (!type) return 60;
  if (*type != platform::PreferenceStore::Type::Int) {
    throw std::runtime_error("type mismatch for " + key.toStdString());
  }
  return static_cast<int>(prefs.getInt(key).value_or(60));
}

}  // namespace

EditorPreferencesService::EditorPreferencesService(platform::PreferenceStore& prefs, QObject* parent)
    : QObject(parent), prefs_(prefs) {}

void EditorPreferencesService::init() {
  try {
    // Both values are read into locals before either field is assigned. If the second key has the
    // wrong type, the exception leaves both fields as they were instead of loading only one.
    const int flashcard = readInterval(prefs_, kFlashcardKey);
    const int mindMap = readInterval(prefs_, platform::prefs::kMindMapAutoSaveSeconds.key());
    flashcard_ = flashcard;
    mindMap_ = mindMap;
  } catch (const std::exception& e) {
    base::logLine(QStringLiteral("EditorPreferencesService.init error: ") + QString::fromUtf8(e.what()));
  }
  // Sent after a failed read too, so listeners receive the current values in either case.
  Q_EMIT flashcardAutoSaveChanged(flashcard_);
  Q_EMIT mindMapAutoSaveChanged(mindMap_);
}

void EditorPreferencesService::setMindMapAutoSaveInterval(int seconds) {
  mindMap_ = seconds;
  Q_EMIT mindMapAutoSaveChanged(seconds);
  if (!platform::setPref(prefs_, platform::prefs::kMindMapAutoSaveSeconds, seconds)) {
    base::logLine(QStringLiteral("EditorPreferencesService.setMindMapAutoSaveInterval error: write failed"));
  }
}

void EditorPreferencesService::setFlashcardAutoSaveInterval(int seconds) {
  flashcard_ = seconds;
  Q_EMIT flashcardAutoSaveChanged(seconds);
  if (!prefs_.setInt(kFlashcardKey, seconds)) {
    base::logLine(QStringLiteral("EditorPreferencesService.setFlashcardAutoSaveInterval error: write failed"));
  }
}

QString EditorPreferencesService::formatInterval(int seconds) {
  if (seconds < 1) return QStringLiteral("已关闭");
  if (seconds < 60) return QString::number(seconds) + QStringLiteral(" 秒");
  if (seconds == 60) return QStringLiteral("1") + QStringLiteral(" 分钟 (默认)");
  // Whole minutes by integer division: 300 gives "5 分钟", and a remainder is dropped, so 90 gives
  // "1 分钟".
  return QString::number(seconds / 60) + QStringLiteral(" 分钟");
}

QString EditorPreferencesService::getIntervalDescription(int seconds) {
  if (seconds < 1) return QStringLiteral("不自动保存，仅在手动点击保存或退出时保存");
  // 60 has its own sentence because formatInterval(60) adds "(默认)", which would land in the middle
  // of the text below. Other values are built in, as in "每 30 秒自动静默保存未保存内容".
  if (seconds == 60) return QStringLiteral("每 1 分钟自动静默保存未保存内容（推荐平衡体验）");
  return QStringLiteral("每 ") + formatInterval(seconds) + QStringLiteral("自动静默保存未保存内容");
}

}  // namespace hz::shell

#include "moc_editor_preferences_service.cpp"
