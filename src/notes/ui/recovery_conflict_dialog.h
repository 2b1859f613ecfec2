#pragma once

#include "base/task.h"
#include "base/time.h"

#include <QString>

#include <optional>

class QWidget;

namespace hz::editing { struct DocumentSessionServices; }

namespace hz::notes {

// The dialog's text for a draft of `kind` ("导图", "Word 笔记", "闪卡笔记") written at `updatedAt`.
QString recoveryConflictText(const QString& kind, base::Timestamp updatedAt);

// Asks whether a leftover draft that is based on another version replaces the open one:
// true restores the draft, false keeps the current version, nothing when the dialog closed
// otherwise. A tap outside does not close it.
base::Task<std::optional<bool>> showRecoveryConflictDialog(QWidget* context, QString kind, base::Timestamp updatedAt);

// A document session asks this dialog, over `page`, whether to restore a draft of another
// version (`noun` names the document in it).
void addDraftQuestion(editing::DocumentSessionServices& services, QWidget* page, const QString& noun);

}  // namespace hz::notes
