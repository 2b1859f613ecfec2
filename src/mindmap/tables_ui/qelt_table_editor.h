#pragma once

// The editor of one annotation table: every cell a real text field over the drawn table,
// range selection with the mouse, resize handles, the table commands (engine commands while
// it edits) and the floating text toolbar over a selection inside a cell.
#include "engine/command_registry.h"
#include "mindmap/tables/table_edit_state.h"
#include "mindmap/tables/table_measure.h"
#include "kit/ui/context_menu.h"

#include <QPointer>
#include <QTextEdit>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>

namespace hz::kit {
class ColorDropdown;
}  // namespace hz::kit

namespace hz::mindmap {

class MindMapFloatingTextToolbar;
class TableCellField;

class QeltTableEditor : public QWidget {
  Q_OBJECT
 public:
  // The annotation's table with the focus on the given cell (row none: the header row), else
  // on the first body cell.
  QeltTableEditor(const QeltAnnotation& annotation, const TableFont& font, bool dark, QWidget* parent = nullptr,
                  std::optional<int> focusRow = std::nullopt, std::optional<int> focusCol = std::nullopt);
  ~QeltTableEditor() override;

  // The table's commands in a scope below `parent`, active while the table is edited.
  void attachCommands(engine::CommandRegistry& registry, engine::CommandRegistry::ScopeId parent);
  // Ids of the commands, in the order of the table's menu.
  static QStringList commandIds();
  bool runCommand(const QString& id);
  // The keys the command is bound to now, the user's own included (none before the commands
  // are attached).
  QList<QKeySequence> shortcuts(const QString& id) const;
  // The table's menu (the card's menu while the table is edited).
  QList<kit::ContextMenuItem> menuItems();

  // Over the drawn table: its frame's top-left corner in the parent's coordinates and the
  // canvas's zoom. Cells, fonts and handles follow the zoom; the table keeps canvas units.
  void placeOver(QPointF frameTopLeft, double scale);
  double scale() const { return scale_; }
  // The table's frame in this widget's coordinates.
  QRectF frameRect() const;

  // A stored document shown again (after an undo or redo); not committed.
  void reload(const QString& tableJson);
  // Writes what was typed as one step when it changed, then reports finished().
  void finish();
  // What was typed since the last step: taken back (kept for a redo), or put back again.
  bool hasPendingTyping() const { return currentJson() != lastCommitted_; }
  bool revertTyping();
  bool redoTyping();
  // Tab and Shift+Tab: the focus to the next or the previous drawn cell (header row first,
  // then the rows), staying at either end.
  void moveFocus(int step);
  void setReadOnly(bool readOnly);

  // The format and colour commands with an argument (the floating toolbar and the pickers).
  void applyTextColor(QRgb color);
  void applyHighlight(std::optional<QRgb> color);
  void applyFontSize(double size);
  void applyTextAlign(const QString& word);
  void setTableColor(std::optional<QRgb> color);

  // The three colour pickers of the table: the colour dropdown hung 4 below the control's
  // lower-left corner (without a laid-out control: half across the screen, 100 from its top).
  enum class Picker { textColor, highlight, tableColor };
  kit::ColorDropdown* openColorPicker(Picker which, QWidget* control = nullptr);
  // The colour a picker shows as current.
  std::optional<QRgb> pickerCurrent(Picker which) const;

  const TableEditState& state() const { return state_; }
  const AnnotationTable& shownTable() const { return table_; }
  const TableGeometry& gridGeometry() const;
  QTextEdit* cellField(const QString& key) const;
  // A cell's box in this widget's coordinates (row -1: header).
  QRectF cellRect(int row, int col) const;
  MindMapFloatingTextToolbar* floatingToolbar() const;
  QString lastCommitted() const { return lastCommitted_; }
  // The table as it stands, typing included (not committed).
  QString currentJson() const;

  QSize sizeHint() const override;
  // For tests: a cell's running hold runs out now, as its timer would (false: none runs).
  bool runOutHold();

 Q_SIGNALS:
  // One document step: the table's new JSON.
  void committed(const QString& tableJson);
  void finished();
  // 删除表格: the host removes the annotation.
  void removeTableRequested();
  void noticeShown(const QString& text);
  // Ctrl+Z, and Ctrl+Shift+Z or Ctrl+Y, in a cell: the host undoes inside the table.
  void undoRequested();
  void redoRequested();

 protected:
  void paintEvent(QPaintEvent*) override;
  bool eventFilter(QObject* watched, QEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  // A press held still on a cell selects it (a merge whole); moves then widen the range.
  void longPressFired();
  struct Handle {
    bool column = true;
    int index = 0;
  };
  struct CommandEntry {
    const char* id;
    QString label;
    QList<QKeySequence> keys;
    std::function<void()> run;
  };
  std::vector<CommandEntry> commandEntries();
  void rebuildFields();
  void reloadField(const QString& key);
  // Every field shows its controller again; the fields (and the toolbar over one) stay.
  void reloadFields();
  void afterFormat(const TableCommandResult& result);
  void placeToolbar();
  // Between this widget's pixels and the table's canvas units.
  QPointF toTable(QPointF widgetPos) const { return (widgetPos - origin_) / scale_; }
  QRectF toWidget(const QRectF& table) const;
  QRectF unitCellRect(int row, int col) const;
  void relayout();
  void refreshTable();
  void writeTable();
  void afterCommand(const TableCommandResult& result, bool rebuild);
  void notice(const QString& text);
  void focusField(const QString& key);
  void noteFocus(const QString& key);
  void copyMarkdown();
  void cellTextChanged(const QString& key);
  void cellSelectionChanged(const QString& key);
  void hideToolbar();
  std::optional<Handle> handleAt(QPointF pos) const;
  std::optional<std::pair<int, int>> hitCell(QPointF pos) const;
  bool pointerPress(QPointF pos, Qt::MouseButton button, Qt::MouseButtons buttons, const QString& key);
  bool pointerMove(QPointF pos, Qt::MouseButtons buttons);
  bool pointerRelease(QPointF pos);
  void updateCursor(QPointF pos, QWidget* on);
  bool cellKey(QKeyEvent* e);

  TableEditState state_;
  AnnotationTable table_;
  TableFont font_;
  bool dark_ = false;
  bool readOnly_ = false;
  QString lastCommitted_;
  // The typing an undo took back, until something else is typed or done.
  std::optional<QString> revertedTyping_;
  std::map<QString, TableCellField*> fields_;
  std::unique_ptr<engine::CommandScope> scope_;
  QPointer<MindMapFloatingTextToolbar> toolbar_;
  // Mouse range selection and resizing.
  std::optional<QRectF> pressedCell_;
  bool dragStarted_ = false;
  QTimer longPress_;
  QPointF pressedAt_;
  bool longPressing_ = false;
  std::optional<Handle> resizing_;
  QPointF resizeFrom_;
  double scale_ = 1;
  QPointF origin_;  // the frame's corner inside the widget (under a pixel)
};

}  // namespace hz::mindmap
