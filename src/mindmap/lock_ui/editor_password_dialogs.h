#pragma once

#include "base/task.h"

#include <QColor>
#include <QString>

class QWidget;

namespace hz::mindmap {

class EditorPasswordLock;

// The lock command: the set-password dialog on an unlocked map, else the dialog that offers
// to remove the password. Neither saves; the page's modified flag does the rest. `lock`
// must outlive the call (spawn it with the page as owner).
base::Task<> handleDocumentEncryption(QWidget* page, EditorPasswordLock* lock, QColor actionColor);

// The set-password dialog alone: the digest of the accepted password, or nothing.
base::Task<std::optional<QString>> showSetPasswordDialog(QWidget* context, QColor actionColor);
// The dialog of a locked map: true when the user removes the password.
base::Task<bool> showPasswordProtectionDialog(QWidget* context);
// Asks for the password of a locked map before it is shown: true when an entered password
// matches `digest`, false when the user gave up. A wrong password may be tried again.
base::Task<bool> askDocumentPassword(QWidget* context, QString digest);

}  // namespace hz::mindmap
