#pragma once

#include "extensions/core/extension_item.h"
#include "workflow/workflow_definition.h"

#include <QAbstractButton>
#include <QColor>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QLineEdit;
class QVBoxLayout;
class QGridLayout;

namespace hz::automation {
class CustomBlockService;
}

namespace hz::automation::canvas {

// The blocks the library lists: custom blocks first, then the catalogue, in the stored order
// when there is one, filtered by category, custom-only and a search of name or description.
struct LibraryFilter {
  std::optional<WorkflowNodeCategory> category;
  bool customOnly = false;
  QString query;  // trimmed and compared in lower case
};
bool isCustomBlock(const WorkflowNode& node);
std::vector<WorkflowNode> libraryEntries(const std::vector<WorkflowNode>& custom, const QStringList& order,
                                         const LibraryFilter& filter);
// The official templates whose name or summary holds the query.
std::vector<extensions::ExtensionItem> templatesMatching(const QString& query);

// One row of a sheet: a glyph tile, a bold title with a badge, a description.
class SheetEntry : public QAbstractButton {
  Q_OBJECT
 public:
  SheetEntry(QString glyph, QString title, QString badge, QString detail, QColor accent, QWidget* parent = nullptr);
  QSize sizeHint() const override { return {320, 76}; }
  // A drag handle on the right edge; dragging it reports where it was let go.
  void setReorderable(bool on) { reorderable_ = on; }
  // Room kept free at the right for buttons of the entry's own (the texts end before it).
  void setReservedRight(int px) {
    reservedRight_ = px;
    update();
  }
  // Where the title and the detail are drawn.
  double textRight() const;

 Q_SIGNALS:
  void handleReleased(QPoint globalPos);

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  bool onHandle(QPoint at) const { return reorderable_ && at.x() >= width() - 30; }
  QString glyph_, badge_, detail_;
  QColor accent_;
  bool reorderable_ = false;
  bool dragging_ = false;
  int reservedRight_ = 0;
};

// The frame both sheets share: title row with a close button, a search field, the list.
class CanvasSheet : public QWidget {
  Q_OBJECT
 public:
  CanvasSheet(const QString& glyph, QColor accent, const QString& title, const QString& subtitle, const QString& hint,
              QWidget* parent = nullptr);
  QLineEdit* search() const { return search_; }
  // The height the sheet asks for when it stands alone (a bottom sheet); 0: its layout's.
  void setPreferredHeight(int h) { preferredHeight_ = h; updateGeometry(); }
  QSize sizeHint() const override;

 Q_SIGNALS:
  void closeRequested();

 protected:
  void paintEvent(QPaintEvent*) override;
  QVBoxLayout* list_ = nullptr;
  QGridLayout* chips_ = nullptr;
  QLineEdit* search_ = nullptr;
  int preferredHeight_ = 0;
};

// "组块仓库": picks a block for the canvas.
class NodeLibrarySheet : public CanvasSheet {
  Q_OBJECT
 public:
  // Opens the custom block editor on a block, or on a new one of the category filtered on.
  using CreateBlock = std::function<void(std::optional<WorkflowNode> block, std::optional<WorkflowNodeCategory> category)>;
  explicit NodeLibrarySheet(CustomBlockService* store = nullptr, CreateBlock create = {}, QWidget* parent = nullptr);
  const LibraryFilter& filter() const { return filter_; }
  const QStringList& order() const { return order_; }
  void resetOrder();
  // Moves the shown entry at `from` to `to` (indexes of the list as shown) and stores the
  // shown ids as the order.
  void moveEntry(int from, int to);
  // Asks before deleting a custom block; blocks already on a canvas stay.
  void confirmDelete(const WorkflowNode& block);
  void setFilter(LibraryFilter filter);
  int shownCount() const { return shown_; }
  void refresh();

 Q_SIGNALS:
  void picked(const hz::automation::WorkflowNode& block);

 private:
  void rebuildChips();
  CustomBlockService* store_;
  CreateBlock create_;
  QStringList order_;
  QStringList shownIds_;
  QWidget* reset_ = nullptr;
  LibraryFilter filter_;
  int shown_ = 0;
};

// "官方自动化模板": picks a template to load.
class OfficialTemplatesSheet : public CanvasSheet {
  Q_OBJECT
 public:
  explicit OfficialTemplatesSheet(QWidget* parent = nullptr);
  int shownCount() const { return shown_; }
  void refresh();

 Q_SIGNALS:
  void picked(const hz::extensions::ExtensionItem& item);

 private:
  int shown_ = 0;
};

}  // namespace hz::automation::canvas
