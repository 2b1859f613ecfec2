/*
 * Shows a document session's state on the two title bar chips, exactly one of them visible, and
 * supplies the session's leave question as a dialog over the page.
 */
#include "editing/ui/session_chrome.h"

#include "editing/core/document_session.h"
#include "editing/ui/editor_leave_dialog.h"
#include "editing/ui/save_status_chip.h"

#include <QLabel>
#include <QPointer>

namespace hz::editing {

void showSessionState(const DocumentSession& session, SaveStatusChip& chip, QLabel& readOnlyChip) {
  const bool readOnly = session.isReadOnly();
  chip.setVisible(!readOnly);
  readOnlyChip.setVisible(readOnly);
  readOnlyChip.setToolTip(session.readOnlyTooltip());
  chip.setInputs(session.statusInputs());
}

void addLeaveDialog(DocumentSessionServices& services, QWidget* page) {
  QPointer<QWidget> context(page);
  services.askSave = [context](QString name) -> base::Task<std::optional<LeaveChoice>> {
    // The session may ask after the page is destroyed; the guarded pointer then gives no choice
    // instead of a dangling parent.
    if (!context) co_return std::nullopt;
    base::Task<std::optional<LeaveChoice>> shown = showLeaveDialog(context, std::move(name));
    co_return co_await std::move(shown);
  };
}

}  // namespace hz::editing
