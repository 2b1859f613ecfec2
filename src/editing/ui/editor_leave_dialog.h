#pragma once

#include "base/task.h"
#include "editing/core/editor_leave.h"

#include <QString>

#include <optional>

class QWidget;

namespace hz::editing {

// "是否将更改保存到「name」？…"
QString leaveDialogText(const QString& name);

// The save-or-discard dialog of leaving with unsaved changes: "取消", "不保存" and
// "保存并退出". A tap outside does not close it; nothing when it closed otherwise.
base::Task<std::optional<LeaveChoice>> showLeaveDialog(QWidget* context, QString name);

}  // namespace hz::editing
