#pragma once

#include <QString>

class QLabel;
class QWidget;

namespace hz::editing {

class DocumentSession;
struct DocumentSessionServices;
class SaveStatusChip;

// The title bar's state of a document session: the save chip while the page is writable,
// the "只读" chip with its reason while it is not.
void showSessionState(const DocumentSession& session, SaveStatusChip& chip, QLabel& readOnlyChip);

// The session's dialogs shown over `page`: the question whether to restore a draft of
// another version (`noun` names the document in it) and the save-or-discard of leaving.
void addSessionDialogs(DocumentSessionServices& services, QWidget* page, const QString& noun);

}  // namespace hz::editing
