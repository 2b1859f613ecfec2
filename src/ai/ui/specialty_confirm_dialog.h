#pragma once

#include "base/task.h"
#include "ai/core/specialties.h"

#include <QWidget>

#include <optional>

namespace hz::ai {

// A 22 px circular progress spinner in the theme colour.
class GlassSpinner : public QWidget {
  Q_OBJECT
 public:
  explicit GlassSpinner(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent*) override;
  void timerEvent(QTimerEvent*) override;

 private:
  int angle_ = 0;
};

// Confirms the specialty of a document before an AI import. A `preset` from the list is
// taken as detected; otherwise `classifier` is asked (first 500 characters) while a
// progress dialog shows, any failure giving "综合医学". Answers the confirmed name (one of
// the sixty), or nullopt when the user cancels or `context` has gone away.
base::Task<std::optional<QString>> confirmImportSpecialty(QWidget* context, QString documentText,
                                                          std::optional<QString> preset,
                                                          SpecialtyClassifier classifier);

}  // namespace hz::ai
