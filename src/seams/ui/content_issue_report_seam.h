#pragma once

// The content issue report dialog ("报告问题与纠错"), which the study-material area provides;
// the trainers, the picture banks and the flashcards open it for their content.
#include <QString>

class QWidget;

namespace hz::seams {

class ContentIssueReportSeam {
 public:
  virtual ~ContentIssueReportSeam() = default;
  // Opens the dialog over `context` for `module` and, when not empty, the item it concerns;
  // the dialog sends the report and tells the user itself.
  virtual void open(QWidget* context, QString module, QString itemTitle) = 0;
};

}  // namespace hz::seams
