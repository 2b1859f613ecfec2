#pragma once

// Quick notes of a study space: a Markdown note kept as a "note" artifact in the studio list
// and as a text source the assistant retrieves from.
#include "assistant/notebooks/notebook.h"
#include "assistant/sources/notebook_sources.h"
#include "base/task.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

namespace hz::assistant {

class NotebookStore;

struct QuickNoteOutcome {
  enum class Result { nothing, saved, savedWithoutSource, failed };
  Result result = Result::nothing;
  QString spaceTitle;  // the space the note went to (the page switches to it)
  QString noteTitle;
  // The toast to show; empty when nothing is said (blank note).
  bool isError = false;
  bool isWarning = false;
  QString message;
};

struct QuickNotesDeps {
  NotebookStore* store = nullptr;
  // NotebookSources::ingestText (asks the AI-data consent itself).
  std::function<base::Task<std::optional<NotebookSourceItem>>(QString notebookId, QString text, QString title)> ingestText;
  std::function<QDateTime()> now;  // default: the clock
};

class QuickNotes {
 public:
  static inline const QString kSourcePrefix = QStringLiteral("【笔记】");

  explicit QuickNotes(QuickNotesDeps deps) : deps_(std::move(deps)) {}

  // "研读笔记 <n>" with n one past the space's artifact count, raised while a note artifact or
  // a note source of the space already has that title.
  static QString defaultTitle(const Notebook& space);

  // Saves a confirmed note into `active` (else the default workspace space). Blank content
  // saves nothing and says nothing.
  base::Task<QuickNoteOutcome> save(std::optional<Notebook> active, QString title, QString content, int selectedCount);

 private:
  QuickNotesDeps deps_;
};

}  // namespace hz::assistant
