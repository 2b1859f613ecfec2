#pragma once

// The content issue report dialog ("报告问题与纠错"), which the study-material area provides;
// the trainers, the picture banks and the flashcards open it for their content.
#include "engine/engine_fwd.h"

#include <QString>

#include <functional>

class QWidget;

namespace hz::seams {

class ContentIssueReportSeam {
 public:
  virtual ~ContentIssueReportSeam() = default;
  // Opens the dialog over `context` for `module` and, when not empty, the item it concerns;
  // the dialog sends the report and tells the user itself.
  virtual void open(QWidget* context, QString module, QString itemTitle) = 0;
};

// Opens the window's report for content of `module` (and the item, when not empty) from a
// widget, while the area that provides the report is there; otherwise the window says that
// `entry` is not available yet.
using IssueReportOpener = std::function<void(QWidget* from, const QString& module, const QString& item)>;
IssueReportOpener issueReportOpener(engine::Engine& engine, engine::ui::WindowUi& ui, const QString& entry);

}  // namespace hz::seams
