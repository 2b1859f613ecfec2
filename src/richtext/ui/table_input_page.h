#pragma once

// The comparison-table editor: header and cell texts, cell colours, the last row or column
// added or removed, flashcards made from the table, and the table saved as table JSON.
#include "base/async_scope.h"
#include "base/task.h"
#include "kit/ui/glass_route.h"
#include "richtext/core/table_input_model.h"

#include <QAbstractButton>
#include <QColor>
#include <QWidget>

#include <memory>
#include <optional>

namespace hz::engine::ui { class Navigator; }
namespace hz::kit { class GlassDialogRoute; }
namespace hz::seams {
class FlashcardPreviewSeam;
class TableVectorSeam;
}  // namespace hz::seams

namespace hz::richtext {

class TableCellGrid;
enum class RichIcon;

// What the page reaches of other areas; either may be missing (the feature is then not
// available: indexing is skipped, the flashcard command only logs).
struct TableInputServices {
  seams::TableVectorSeam* vectors = nullptr;
  seams::FlashcardPreviewSeam* flashcards = nullptr;
};

// A button of the tool strip: icon and label in one colour on an outline of that colour.
class TableToolButton : public QAbstractButton {
  Q_OBJECT
 public:
  TableToolButton(RichIcon icon, const QString& label, std::optional<QColor> color = std::nullopt,
                  QWidget* parent = nullptr);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  RichIcon icon_;
  std::optional<QColor> color_;
};

class TableInputPage : public QWidget {
  Q_OBJECT
 public:
  TableInputPage(QColor headerColor, QString bookTitle, QString nodeTitle, TableInputServices services = {},
                 std::optional<QString> initialTable = std::nullopt, QWidget* parent = nullptr);

  // Pushes the page and waits: the table JSON when saved, nothing when left by the back button.
  static base::Task<std::optional<QString>> open(engine::ui::Navigator* nav, QColor headerColor, QString bookTitle,
                                                 QString nodeTitle, TableInputServices services,
                                                 std::optional<QString> initialTable = std::nullopt);
  base::Task<std::optional<QVariant>> result() const { return kit::RouteResult::wait(result_); }
  bool isFinished() const { return result_->done; }

  const TableInputModel& model() const { return model_; }
  TableCellGrid* grid() const { return grid_; }
  QAbstractButton* backButton() const { return back_; }
  QAbstractButton* saveButton() const { return save_; }
  // "单元格底色", "添加列", "添加行", "删除列", "删除行", "转对比闪卡", in this order.
  const QList<TableToolButton*>& toolButtons() const { return tools_; }

  void addColumn();
  void addRow();
  void removeLastColumn();
  void removeLastRow();
  // The colour dialog for the selected cell; without one a message, and nullptr.
  kit::GlassDialogRoute* showColorPicker();
  void saveAndExit();
  void generateFlashcardsFromTable();
  void cancel();

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  void finish(std::optional<QString> json);
  void rebuild();

  QColor headerColor_;
  QString bookTitle_;
  QString nodeTitle_;
  TableInputServices services_;
  TableInputModel model_;
  std::shared_ptr<kit::RouteResult> result_ = std::make_shared<kit::RouteResult>();
  TableCellGrid* grid_ = nullptr;
  QAbstractButton* back_ = nullptr;
  QAbstractButton* save_ = nullptr;
  QList<TableToolButton*> tools_;
  // Last: the flashcard preview it runs ends with the page.
  base::AsyncScope scope_;
};

}  // namespace hz::richtext
