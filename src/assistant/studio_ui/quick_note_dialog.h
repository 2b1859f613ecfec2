#pragma once

// The "创建研读笔记" dialog: a title and a Markdown text, saved as a note of the study space
// (studio list and text source) through QuickNotes.
#include "assistant/studio/quick_notes.h"
#include "base/task.h"
#include "kit/core/toast_kind.h"

#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace hz::assistant {

struct QuickNoteDialogRequest {
  std::optional<Notebook> active;  // none: the default workspace space
  int selectedCount = 0;
  QString initialTitle;
  QString initialContent;
};

// Shows the dialog over `context`; a confirmed note is saved and its toast shown (through
// `toast`, default the window's toasts). Returns the outcome (nothing when cancelled, blank or
// the page went away meanwhile); the caller reloads its space on `saved`/`savedWithoutSource`.
base::Task<QuickNoteOutcome> showCreateQuickNoteDialog(QWidget* context, QuickNotes& notes, QuickNoteDialogRequest request,
                                                      std::function<void(kit::ToastKind, const QString&)> toast = {});

}  // namespace hz::assistant
