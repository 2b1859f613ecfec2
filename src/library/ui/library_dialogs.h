#pragma once

// The library's small glass dialogs: a one-line text and a confirmation.
#include "base/task.h"

#include <QString>
#include <QWidget>

#include <optional>

namespace hz::library {

// The trimmed text, or nothing when cancelled.
base::Task<std::optional<QString>> askText(QWidget* context, QString title, QString hint, QString initial, QString ok);
// True only when the user chose `ok`.
base::Task<bool> confirmAction(QWidget* context, QString title, QString text, QString ok, bool destructive);

}  // namespace hz::library
