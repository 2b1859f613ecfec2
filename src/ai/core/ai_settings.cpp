/*
 * Reads and writes the custom instructions and the per-subject prompts in the preference store,
 * filling in defaults for absent values. Nothing is held in memory, so each call sees what is
 * stored at that moment.
 */
#include "ai/core/ai_settings.h"

#include "platform/preference_store.h"

namespace hz::ai {

QStringList settings::defaultSavedInstructions() {
  return {QStringLiteral("你是一个资深的医学教授，请用专业且严谨的口吻回答我的问题。"),
          QStringLiteral("请作为我的学习搭子，用轻松幽默的方式解释复杂的概念。")};
}

QStringList InstructionStore::saved() const {
  return prefs_.getStringList(settings::kSavedInstructions).value_or(settings::defaultSavedInstructions());
}

QString InstructionStore::current() const { return prefs_.getString(settings::kCurrentInstruction).value_or(QString()); }

// Blank text clears the current instruction and leaves the history's entries as they were. A text
// already listed keeps its place. The first save also stores the default entries, because saved()
// supplies them.
void InstructionStore::save(const QString& text) {
  const QString trimmed = text.trimmed();
  QStringList list = saved();
  if (!trimmed.isEmpty() && !list.contains(trimmed)) list.prepend(trimmed);
  prefs_.setStringList(settings::kSavedInstructions, list);
  prefs_.setString(settings::kCurrentInstruction, trimmed);
}

bool InstructionStore::remove(const QString& entry, const QString& fieldText) {
  QStringList list = saved();
  list.removeOne(entry);
  prefs_.setStringList(settings::kSavedInstructions, list);
  if (fieldText != entry) return false;
  prefs_.setString(settings::kCurrentInstruction, QString());
  return true;
}

QString shownSpecialtyPrompt(const platform::PreferenceStore& prefs, const QString& subject) {
  return prefs.getString(settings::kSpecialtyPromptPrefix + subject).value_or(settings::kShownDefaultPrompt);
}

// Unlike shownSpecialtyPrompt(), which returns a stored blank as it is, this trims the text and
// treats a blank one as absent.
QString importSpecialtyPrompt(const platform::PreferenceStore& prefs, const QString& subject) {
  const QString stored = prefs.getString(settings::kSpecialtyPromptPrefix + subject).value_or(QString()).trimmed();
  return stored.isEmpty() ? settings::kImportDefaultPrompt : stored;
}

}  // namespace hz::ai
