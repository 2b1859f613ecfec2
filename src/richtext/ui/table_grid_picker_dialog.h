#pragma once

// "插入表格": the size of a new table picked on a grid, typed in a small dialog, or left to
// the AI.
#include "base/task.h"
#include "richtext/core/table_grid.h"
#include "richtext/ui/frosted_card.h"

#include <QAbstractButton>
#include <QPointer>

#include <functional>
#include <optional>

class QLabel;

namespace hz::kit {
class AppGlassTextField;
class GlassDialogRoute;
}  // namespace hz::kit

namespace hz::richtext {

// The squares: hovering (r, c) marks the block from (1, 1); a click picks it.
class TableGridSquares : public QWidget {
  Q_OBJECT
 public:
  TableGridSquares(int rows, int columns, QWidget* parent = nullptr);
  int hoverRows() const { return hoverRows_; }
  int hoverColumns() const { return hoverColumns_; }
  bool isHighlighted(int row, int column) const { return row <= hoverRows_ && column <= hoverColumns_; }
  // The centre of square (row, column), counted from 1.
  QPoint squareCentre(int row, int column) const;
  QSize sizeHint() const override;

 Q_SIGNALS:
  void hoverChanged(int rows, int columns);
  void picked(int rows, int columns);

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void leaveEvent(QEvent* e) override;

 private:
  std::optional<std::pair<int, int>> squareAt(QPointF p) const;
  void setHover(int rows, int columns);
  int rows_, columns_;
  int hoverRows_ = 0, hoverColumns_ = 0;
};

class TableGridPickerDialog : public FrostedCard {
  Q_OBJECT
 public:
  // `close` ends the picker with a size, the AI answer or nothing.
  TableGridPickerDialog(std::function<void()> onAiGenerate, int gridRows, int gridColumns,
                        std::function<void(std::optional<TableGridResult>)> close, QWidget* parent = nullptr);

  QString title() const;
  TableGridSquares* squares() const { return squares_; }
  QAbstractButton* aiChip() const { return ai_; }
  QAbstractButton* moreEntry() const { return more_; }
  // Opens "自定义表格行列"; a confirmed size closes the picker with it.
  kit::GlassDialogRoute* showCustomSizeDialog();

 private:
  std::function<void()> onAiGenerate_;
  std::function<void(std::optional<TableGridResult>)> close_;
  QLabel* title_ = nullptr;
  TableGridSquares* squares_ = nullptr;
  QAbstractButton* ai_ = nullptr;
  QAbstractButton* more_ = nullptr;
  bool closed_ = false;
};

// The custom size dialog's content: two number fields and the sign between them.
class TableSizeFields : public QWidget {
  Q_OBJECT
 public:
  explicit TableSizeFields(QWidget* parent = nullptr);
  kit::AppGlassTextField* rows() const { return rows_; }
  kit::AppGlassTextField* columns() const { return columns_; }
  TableGridResult result() const;

 private:
  kit::AppGlassTextField* rows_ = nullptr;
  kit::AppGlassTextField* columns_ = nullptr;
};

// Shows the picker (8 × 10 squares, black barrier at 26 %). The size, or the AI answer
// (after which `onAiGenerate` runs), or nothing for a tap outside.
kit::GlassDialogRoute* openTableGridPickerDialog(QWidget* context, std::function<void()> onAiGenerate);
base::Task<std::optional<TableGridResult>> showTableGridPickerDialog(QWidget* context,
                                                                    std::function<void()> onAiGenerate);

}  // namespace hz::richtext
