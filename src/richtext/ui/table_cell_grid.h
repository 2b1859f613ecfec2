#pragma once

// The table editor's grid: a header line and the data rows, each cell an editable text,
// inside a view that pans (drag on the background, scroll bars) and zooms (the wheel or the
// trackpad, 0.1 to 5 times).
#include "richtext/core/table_input_model.h"

#include <QScrollArea>
#include <QTextEdit>

#include <optional>

class QGridLayout;

namespace hz::richtext {

// One cell's text: as many lines as it needs, centred; Return breaks the line.
class CellEdit : public QTextEdit {
  Q_OBJECT
 public:
  CellEdit(const QString& text, QString hint, QWidget* parent = nullptr);
  void setScaledFont(const QFont& font);
  void fitHeight();
  // The cell's own fill behind the text (invalid: none); the ink is chosen to stand out on it.
  void setBackdrop(const QColor& fill);
  QColor ink() const;

 Q_SIGNALS:
  void focused();

 protected:
  void paintEvent(QPaintEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void changeEvent(QEvent* e) override;
  bool event(QEvent* e) override;

 private:
  void applyColours();
  QString hint_;
  QColor backdrop_;
};

class TableCellGrid : public QScrollArea {
  Q_OBJECT
 public:
  explicit TableCellGrid(QWidget* parent = nullptr);

  // Builds the cells anew; the cell that had the focus gets it back when it still exists.
  void rebuild(const TableInputModel& model);
  double scale() const { return scale_; }
  // Zooms about a point of the viewport (default: its top-left corner).
  void setScale(double scale, std::optional<QPointF> anchor = std::nullopt);

  CellEdit* headerEditor(int column) const;
  CellEdit* cellEditor(int row, int column) const;
  // The fill a data cell shows (invalid: none).
  QColor cellFill(int row, int column) const;

 Q_SIGNALS:
  void headerEdited(int column, const QString& text);
  void cellEdited(int row, int column, const QString& text);
  void cellFocused(int row, int column);

 protected:
  void wheelEvent(QWheelEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  class CellBox;
  CellBox* makeCell(const QString& text, bool header, std::optional<QString> color);
  void applyScale();

  QWidget* sheet_ = nullptr;
  QGridLayout* grid_ = nullptr;
  QList<CellBox*> headers_;
  QList<QList<CellBox*>> rows_;
  double scale_ = 1.0;
  std::optional<QPoint> panFrom_;
};

}  // namespace hz::richtext
