#pragma once

// The sheet that asks why a generated map is unsatisfactory before its preview is left.
#include "base/task.h"

#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

namespace hz::mindmap {

struct DiscardFeedbackChoice {
  QStringList reasons;  // in the order offered
  QString comment;
};

// None when the user stays (a tap outside, "留在此页"); the reasons and comment given when
// the user leaves with "放弃并提交反馈".
base::Task<std::optional<DiscardFeedbackChoice>> showDiscardFeedbackSheet(QWidget* context);

}  // namespace hz::mindmap
