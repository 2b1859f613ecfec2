#pragma once

#include "editing/core/selection_owner.h"
#include "kit/core/toast_kind.h"
#include "mindmap/model/mind_map_document.h"

#include <QSet>
#include <QString>

#include <functional>
#include <optional>

namespace hz::mindmap {

// What one command did: whether the document changed (the page then records one undo
// step) and the toast to show, if any.
struct EditOutcome {
  bool changed = false;
  QString toast;  // empty: no toast
  kit::ToastKind toastKind = kit::ToastKind::Normal;
  // Plain text for the system clipboard (copy and cut); the page writes it without waiting.
  std::optional<QString> systemClipboardText;
  // When the command knows them: the only topics whose own fields it may have changed (it
  // moved, added and removed none). Recording the step then compares no other topic.
  std::optional<QSet<QString>> changedTopics;

  static EditOutcome none() { return {}; }
  static EditOutcome changedWith(QString text = {}, kit::ToastKind kind = kit::ToastKind::Normal) {
    return {true, std::move(text), kind, {}};
  }
  static EditOutcome message(QString text, kit::ToastKind kind = kit::ToastKind::Normal) {
    return {false, std::move(text), kind, {}};
  }
};

// One editing command: it changes the document and the one selection of it.
using EditCommand = std::function<EditOutcome(MindMapDocument& doc, editing::SelectionOwner& sel)>;

}  // namespace hz::mindmap
