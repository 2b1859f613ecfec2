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

// The save-or-discard question of leaving, shown over `page`.
void addLeaveDialog(DocumentSessionServices& services, QWidget* page);

}  // namespace hz::editing
