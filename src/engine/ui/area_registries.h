#pragma once

// Lists that later areas extend, filled by each area's registration function: what a module
// card of the toolbox opens, the mistake book's trainer folders, and what a stored note opens
// as. An entry no area registered is "not available".
#include "base/json.h"
#include "base/task.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace hz::engine::ui {

// Entries by id; a later entry of the same id replaces the earlier one.
template <typename Entry>
class KeyedRegistry {
 public:
  void add(const QString& id, Entry entry) { entries_.insert_or_assign(id, std::move(entry)); }
  const Entry* find(const QString& id) const {
    auto it = entries_.find(id);
    return it == entries_.end() ? nullptr : &it->second;
  }
  bool contains(const QString& id) const { return entries_.count(id) > 0; }

 private:
  std::map<QString, Entry> entries_;
};

// The page a toolbox module's card opens, from the window's page table.
struct ToolboxModuleEntry {
  QString pageName;
  base::Json args = base::Json::object();
};
using ToolboxModuleRegistry = KeyedRegistry<ToolboxModuleEntry>;

// One group of a trainer's wrong questions: a body system, a category or a group name.
struct TrainerMistakeGroup {
  QString title;
  std::vector<QString> questionIds;  // in the trainer's order
};

// A trainer's folder of the mistake book, registered by the trainer's area.
struct TrainerFolderEntry {
  // The wrong questions by group, in the trainer's order; empty when its data is missing.
  std::function<base::Task<std::vector<TrainerMistakeGroup>>()> wrongGroups;
  // Pushes the trainer's practice page over `from` on these questions, in self-test mode at
  // the first one; the page, or nullptr when it could not be opened.
  std::function<QWidget*(QWidget* from, QString title, std::vector<QString> questionIds)> openPractice;
};
using TrainerFolderRegistry = KeyedRegistry<TrainerFolderEntry>;

// A stored note to open as one kind of page.
struct NoteOpenRequest {
  QString bookTitle;
  QString chapterTitle;
  QString nodeTitle;
  base::Json record;                        // the stored record
  std::optional<int> matchedQuestionIndex;  // a search hit's question, in the stored list
  QPointer<QWidget> from;                   // the page it is opened from
};
// True when a page opened.
using NoteOpener = std::function<bool(const NoteOpenRequest& request)>;
using NoteOpenKindRegistry = KeyedRegistry<NoteOpener>;

// The kinds a stored note opens as, besides the mind-map editor.
namespace note_open_kinds {
inline const QString kQuizPlayer = QStringLiteral("quiz_player");
inline const QString kQuizSheet = QStringLiteral("quiz_sheet");
inline const QString kFlashcardReview = QStringLiteral("flashcard_review");
}  // namespace note_open_kinds

// The registries of one window.
struct AreaRegistries {
  ToolboxModuleRegistry toolboxModules;
  TrainerFolderRegistry trainerFolders;
  NoteOpenKindRegistry noteOpenKinds;
};

}  // namespace hz::engine::ui
