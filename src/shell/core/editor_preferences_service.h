#pragma once

#include <QObject>
#include <QString>

namespace hz::platform { class PreferenceStore; }

namespace hz::shell {

// Autosave intervals (seconds; 0 or less = off) of the mind-map editor and of the
// flashcard-document editor (also used by the Word-style editor), shared by all accounts.
class EditorPreferencesService : public QObject {
  Q_OBJECT
 public:
  static inline const QString kFlashcardKey = QStringLiteral("editor_flashcard_autosave_interval");

  explicit EditorPreferencesService(platform::PreferenceStore& prefs, QObject* parent = nullptr);

  // Loads both intervals (60 when missing); a bad stored value is logged and leaves 60.
  void init();
  int mindMapInterval() const { return mindMap_; }
  int flashcardInterval() const { return flashcard_; }
  // Set, notify, then store; a failed write is logged and the value stays for this run.
  void setMindMapAutoSaveInterval(int seconds);
  void setFlashcardAutoSaveInterval(int seconds);

  // "已关闭", "30 秒", "1 分钟 (默认)", "5 分钟".
  static QString formatInterval(int seconds);
  // The preferences page's sentence for an interval.
  static QString getIntervalDescription(int seconds);

 Q_SIGNALS:
  void mindMapAutoSaveChanged(int seconds);
  void flashcardAutoSaveChanged(int seconds);

 private:
  platform::PreferenceStore& prefs_;
  int mindMap_ = 60;
  int flashcard_ = 60;
};

}  // namespace hz::shell
