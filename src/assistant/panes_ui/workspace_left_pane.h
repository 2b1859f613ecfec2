#pragma once

// The workspace's left pane: the chat history on top, a draggable splitter (the split is
// remembered), and the active space's sources below with their selection, removal, the
// add and create-note buttons and the preview dialog; also the narrow layout's tab bar.
#include "assistant/notebooks/notebook.h"
#include "base/async_scope.h"
#include "base/task.h"
#include "kit/core/toast_kind.h"

#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QAbstractButton;
class QPushButton;
class QToolButton;
class QPlainTextEdit;
class QVariantAnimation;

namespace hz::engine { class CommandRegistry; class CommandScope; }
namespace hz::kit { class AdaptiveTitleText; }
namespace hz::platform { class PreferenceStore; }

namespace hz::assistant {

class LazyRowList;
class WorkspaceSources;

namespace pane_commands {
inline const QString kAddSource = QStringLiteral("tovik_sources_add");
inline const QString kCreateNote = QStringLiteral("tovik_sources_create_note");
inline const QString kToggleAll = QStringLiteral("tovik_sources_toggle_all");
inline const QString kToggle = QStringLiteral("tovik_source_toggle");
inline const QString kRemove = QStringLiteral("tovik_source_remove");
inline const QString kPreview = QStringLiteral("tovik_source_preview");
inline const QString kOpenLink = QStringLiteral("tovik_source_open_link");
inline const QString kOpenMap = QStringLiteral("tovik_source_open_map");
}  // namespace pane_commands

// The square check box of the pane and the pickers.
class CheckToggle : public QWidget {
  Q_OBJECT
 public:
  CheckToggle(int size, QWidget* parent = nullptr);
  bool isChecked() const { return checked_; }
  void setChecked(bool on);
  void setColor(const QColor& color) { color_ = color; update(); }

 Q_SIGNALS:
  void tapped();

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  int size_;
  bool checked_ = false;
  QColor color_;
};

// The 22×22 tile of a source's kind.
class SourceTypeTile : public QWidget {
  Q_OBJECT
 public:
  explicit SourceTypeTile(const QString& fileType, QWidget* parent = nullptr);
  QColor color() const;
  QString fileType() const { return fileType_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString fileType_;
};

// A small spinning ring (work under way).
class BusyRing : public QWidget {
  Q_OBJECT
 public:
  explicit BusyRing(int size, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent*) override;
  void timerEvent(QTimerEvent*) override;

 private:
  int angle_ = 0;
  int timer_ = 0;
};

// One source: tile, title (and subject), then a ring while processing, else × and the toggle.
class WorkspaceSourceRow : public QWidget {
  Q_OBJECT
 public:
  WorkspaceSourceRow(NotebookSourceItem source, QWidget* parent = nullptr);
  // The row's height at a width, from its title as `list` measures it.
  static int heightFor(const NotebookSourceItem& source, int width, LazyRowList& list);
  const NotebookSourceItem& source() const { return source_; }
  bool isProcessing() const { return source_.status == u"processing"; }
  QToolButton* removeButton() const { return remove_; }
  CheckToggle* toggle() const { return toggle_; }
  BusyRing* ring() const { return ring_; }
  QLabel* subjectLabel() const { return subject_; }
  QString titleText() const;

 Q_SIGNALS:
  void tapped();
  void removeTapped();
  void toggleTapped();

 protected:
  void mouseReleaseEvent(QMouseEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void paintEvent(QPaintEvent*) override;

 private:
  NotebookSourceItem source_;
  kit::AdaptiveTitleText* title_ = nullptr;
  QLabel* subject_ = nullptr;
  QToolButton* remove_ = nullptr;
  CheckToggle* toggle_ = nullptr;
  BusyRing* ring_ = nullptr;
};

// The strip between history and sources.
class LeftPaneSplitter : public QWidget {
  Q_OBJECT
 public:
  LeftPaneSplitter(std::function<void(double dy)> onDrag, std::function<void(bool)> setDragging, QWidget* parent);
  bool isDragging() const { return dragging_; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  std::function<void(double)> onDrag_;
  std::function<void(bool)> setDragging_;
  bool dragging_ = false;
  double lastY_ = 0;
};

// The preview dialog's content.
class SourcePreview : public QWidget {
  Q_OBJECT
 public:
  SourcePreview(NotebookSourceItem source, QString text, QWidget* parent = nullptr);
  const NotebookSourceItem& source() const { return source_; }
  QPlainTextEdit* textView() const { return text_; }
  QWidget* guideSection() const { return guide_; }
  // The action buttons' labels in order.
  QStringList actionLabels() const;

 Q_SIGNALS:
  void closeRequested();
  void openLinkRequested();
  void openMapRequested();
  void questionTapped(const QString& question);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  NotebookSourceItem source_;
  QPlainTextEdit* text_ = nullptr;
  QWidget* guide_ = nullptr;
  QList<QAbstractButton*> actions_;
};

struct WorkspacePaneDeps {
  WorkspaceSources* sources = nullptr;           // required
  engine::CommandRegistry* commands = nullptr;   // the window's (required)
  platform::PreferenceStore* prefs = nullptr;    // null: the split is not remembered
  // The history list on top; none leaves the section empty.
  std::function<QWidget*(QWidget* parent)> buildHistory;
  // "添加来源": the add-source dialog.
  std::function<void(QWidget* pane)> addSource;
  // "创建笔记": the quick-note dialog (also signalled).
  std::function<void()> createNote;
  // "打开导图编辑器": book, chapter ("" when none), node.
  std::function<void(const QString&, const QString&, const QString&)> openNote;
  // A suggested question of the preview.
  std::function<void(const QString&)> askQuestion;
  // Default: the desktop's browser.
  std::function<bool(const QUrl&)> openUrl;
  // Default: the window's toasts.
  std::function<void(kit::ToastKind, const QString&)> toast;
};

class WorkspaceLeftPane : public QWidget {
  Q_OBJECT
 public:
  WorkspaceLeftPane(WorkspacePaneDeps deps, QWidget* parent = nullptr);
  ~WorkspaceLeftPane() override;

  // ---- What the pane shows ----
  QString headerText() const;
  bool hasSelectAll() const;
  CheckToggle* selectAllToggle() const { return selectAll_; }
  QLabel* selectAllLabel() const { return selectAllLabel_; }
  QPushButton* addButton() const { return add_; }
  QPushButton* createNoteButton() const { return createNote_; }
  BusyRing* addRing() const { return addRing_; }
  QWidget* emptyState() const { return empty_; }
  QLabel* emptyText() const { return emptyText_; }
  // The rows of the active space's sources; a row's widget is made as it scrolls into view.
  int rowCount() const;
  // The row, built now when it was not.
  WorkspaceSourceRow* row(int i) const;
  // The row only when it is built.
  WorkspaceSourceRow* builtRow(int i) const;
  int builtRowCount() const;
  LazyRowList* rowList() const { return rows_; }
  QWidget* historySection() const { return history_; }
  QWidget* sourcesSection() const { return sourcesBox_; }
  LeftPaneSplitter* splitter() const { return splitter_; }
  double split() const { return split_; }
  engine::CommandScope& commands() const { return *commands_; }

  // ---- What its controls do (through the commands) ----
  void tapRow(const QString& sourceId);
  void removeRow(const QString& sourceId);
  void toggleRow(const QString& sourceId);
  void toggleAll();
  // A splitter step and its end (what the splitter calls).
  void dragSplit(double dy);
  void setDragging(bool on);

  // The preview of a source; nullptr when none opened (no active space, pane gone).
  base::Task<SourcePreview*> openPreview(NotebookSourceItem source);

 Q_SIGNALS:
  void createNoteRequested();
  void previewShown(hz::assistant::SourcePreview* preview);

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void buildCommands(engine::CommandRegistry* commands);
  void runOn(const QString& command, const QString& sourceId);
  std::optional<NotebookSourceItem> sourceById(const QString& id) const;
  void rebuild();
  QWidget* makeRow(int index, QWidget* parent);
  void syncBusy();
  void place();
  void showToast(kit::ToastKind kind, const QString& text);

  WorkspacePaneDeps deps_;
  std::unique_ptr<engine::CommandScope> commands_;
  QString actionSource_;
  std::optional<NotebookSourceItem> previewSource_;
  double split_;
  bool dragging_ = false;

  QWidget* history_ = nullptr;
  LeftPaneSplitter* splitter_ = nullptr;
  QWidget* sourcesBox_ = nullptr;
  QLabel* header_ = nullptr;
  QLabel* selectAllLabel_ = nullptr;
  CheckToggle* selectAll_ = nullptr;
  QPushButton* add_ = nullptr;
  BusyRing* addRing_ = nullptr;
  QPushButton* createNote_ = nullptr;
  QWidget* empty_ = nullptr;
  QLabel* emptyText_ = nullptr;
  LazyRowList* rows_ = nullptr;
  std::vector<NotebookSourceItem> shown_;  // the sources the rows show
  base::AsyncScope scope_;  // last: previews end before the pane's parts go
};

// The narrow layout's segmented bar: "来源与历史", "对话", "工作室".
class NarrowTabBar : public QWidget {
  Q_OBJECT
 public:
  explicit NarrowTabBar(QWidget* parent = nullptr);
  int currentIndex() const { return index_; }
  void setCurrentIndex(int index);
  QStringList labels() const;
  QRect segmentRect(int index) const;
  QSize sizeHint() const override;

 Q_SIGNALS:
  void tabTapped(int index);

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  int index_ = 1;
  double shown_ = 1;  // where the selection's fill is drawn, sliding between segments
  QVariantAnimation* slide_ = nullptr;
};

}  // namespace hz::assistant
