#pragma once

#include "platform/pref_keys.h"

#include <QString>
#include <QStringList>

namespace hz::platform { class PreferenceStore; }

namespace hz::ai {

// The AI preferences the settings pages write and the features read at the moment of use
// (global, not per account).
namespace settings {
// The assistant's switches; a missing value counts as on.
inline constexpr platform::PrefKey<bool> kUseKnowledgeBasePref{"ai_use_knowledge_base", true};
inline constexpr platform::PrefKey<bool> kGenerateQuizPref{"ai_generate_quiz", true};
inline constexpr platform::PrefKey<bool> kAskIncludeParentContextPref{"ai_ask_include_parent_context", true};
inline const QString kUseKnowledgeBase = kUseKnowledgeBasePref.key();
inline const QString kGenerateQuiz = kGenerateQuizPref.key();
inline const QString kAskIncludeParentContext = kAskIncludeParentContextPref.key();
inline const QString kCurrentInstruction = QStringLiteral("current_instruction");
inline const QString kSavedInstructions = QStringLiteral("saved_instructions");
inline const QString kSpecialtyPromptPrefix = QStringLiteral("specialty_prompt_");

QStringList defaultSavedInstructions();
// What the prompts page shows for a subject without a stored prompt.
inline const QString kShownDefaultPrompt = QStringLiteral("遵循标准的医学系统化归纳逻辑。");
// What the local tree build uses when the stored prompt is empty or absent.
inline const QString kImportDefaultPrompt = QStringLiteral("请遵循标准的医学系统化归纳逻辑。");
}  // namespace settings

// The custom-instruction history and the current instruction.
class InstructionStore {
 public:
  explicit InstructionStore(platform::PreferenceStore& prefs) : prefs_(prefs) {}
  QStringList saved() const;
  QString current() const;
  // Saves the trimmed text as the current instruction; a new non-empty text goes to the
  // front of the history.
  void save(const QString& text);
  // Removes one history entry; clears the current instruction when `fieldText` is that entry.
  // Answers whether the field must be cleared.
  bool remove(const QString& entry, const QString& fieldText);

 private:
  platform::PreferenceStore& prefs_;
};

// The prompts page's text for a subject.
QString shownSpecialtyPrompt(const platform::PreferenceStore& prefs, const QString& subject);
// The prompt the local knowledge-tree build uses for a subject.
QString importSpecialtyPrompt(const platform::PreferenceStore& prefs, const QString& subject);

}  // namespace hz::ai
