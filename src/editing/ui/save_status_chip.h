#pragma once

#include "editing/core/save_status_rules.h"

#include <QWidget>

namespace hz::editing {

// The save status chip beside the editor's title: a 13-pixel icon, a 4-pixel gap and the
// label in 11-pixel text, both in the muted caption grey; the tooltip repeats the label.
class SaveStatusChip : public QWidget {
  Q_OBJECT
 public:
  explicit SaveStatusChip(QWidget* parent = nullptr);

  void setInputs(const SaveStatusInputs& inputs);
  const SaveStatusInputs& inputs() const { return inputs_; }
  QString label() const { return saveStatusLabel(inputs_); }
  SaveStatusIcon icon() const { return saveStatusIcon(inputs_); }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  SaveStatusInputs inputs_;
};

// Paints one chip icon into `box` (exposed for the chip and its screenshots).
void paintSaveStatusIcon(class QPainter& p, SaveStatusIcon icon, const QRectF& box, const QColor& color);

}  // namespace hz::editing
