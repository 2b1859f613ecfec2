#pragma once

#include "base/task.h"

#include <QString>

class QWidget;

namespace hz::practice {

// The ask before a paper or a practice run is handed in ("交卷确认" with "继续答题" and
// "确认交卷"): true when the user confirmed, false otherwise or when `over` went.
base::Task<bool> askHandIn(QWidget* over, QString text);

}  // namespace hz::practice
