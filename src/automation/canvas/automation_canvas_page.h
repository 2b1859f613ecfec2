#pragma once

#include "automation/canvas/canvas_sheets.h"
#include "automation/canvas/node_inspector_dialog.h"
#include "automation/core/automation_graph.h"
#include "automation/core/workflow_engine.h"
#include "base/async_scope.h"
#include "base/task.h"
#include "editing/core/editor_leave.h"
#include "engine/command_binding.h"
#include "extensions/core/extension_item.h"

#include <QPointer>
#include <QSet>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QToolButton;
class QHBoxLayout;

namespace hz::engine {
class CommandRegistry;
class CommandScope;
}  // namespace hz::engine
namespace hz::extensions {
class ExtensionManager;
}
namespace hz::automation {
class CustomBlockService;
}

namespace hz::automation::canvas {

class AutomationCanvasView;

enum class CanvasSidePanel { none, nodeLibrary, officialTemplates };

// "自动化工作台": the node-graph editor of one automation. Every action is a command of the
// page's scope; every edit of the graph is one undo step; leaving with unsaved edits asks.
class AutomationCanvasPage : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kWideWidth = 640;
  static constexpr int kPanelWidth = 380;
  // The height a narrow window's library sheet asks for (the window may cap it).
  static constexpr int kSheetHeight = 540;
  using RunFunction = std::function<base::Task<WorkflowRunResult>(extensions::ExtensionItem item, WorkflowRunOptions options)>;

  struct Deps {
    engine::CommandRegistry* commands = nullptr;
    extensions::ExtensionManager* manager = nullptr;
    // The automation to edit; none opens a new one (the first official template).
    std::optional<extensions::ExtensionItem> item;
    RunFunction run;
    std::function<void(std::shared_ptr<WorkflowExecutionRecord>)> openRunDetail;
    // The user's custom blocks, listed first in the library, and their editor.
    CustomBlockService* customBlocks = nullptr;
    std::function<base::Task<>(QWidget* context, std::optional<WorkflowNode> block, std::optional<WorkflowNodeCategory> category)>
        createCustomBlock;
    AutomationGraph::Clock clock;
    // The save-or-discard question (the editing frame's dialog unless replaced).
    std::function<base::Task<std::optional<editing::LeaveChoice>>(QWidget* context, QString name)> askLeave;
    // Closes the page (pops it unless replaced).
    std::function<void()> close;
  };

  explicit AutomationCanvasPage(Deps deps, QWidget* parent = nullptr);
  ~AutomationCanvasPage() override;

  AutomationGraph& graph() { return graph_; }
  AutomationCanvasView* view() const { return view_; }
  engine::CommandScope& commands() const { return *scope_; }
  CanvasSidePanel sidePanel() const { return sidePanel_; }
  CanvasSheet* dockedSheet() const;
  bool isRunning() const { return running_; }
  const QSet<QString>& completedNodeIds() const { return completed_; }
  QString statusText() const;
  // The inspector open now, if any.
  NodeInspectorDialog* inspector() const;

  // ---- What buttons, keys and cards call
  void toggleNodeLibrary(std::optional<QString> connectFrom);
  void toggleOfficialTemplates();
  void addBlock(const WorkflowNode& block, std::optional<QString> connectFrom);
  void loadTemplate(const extensions::ExtensionItem& item);
  void openInspector(const QString& nodeId);
  void zoomIn();
  void zoomOut();
  void resetZoom(bool withMessage);
  void handleEscape();
  void save();
  base::Task<> runSimulation();
  // Leaving: asks first when there are unsaved edits; true when the page closed. Every road
  // away asks the same: the back arrow, a pop of the page's navigator (a close event the page
  // ignores while it asks) and the window closing.
  base::Task<bool> leave();
  void editName();

 Q_SIGNALS:
  void runFinished(std::shared_ptr<hz::automation::WorkflowExecutionRecord> record);

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void buildTopBar(QHBoxLayout* bar);
  void registerCommands();
  void refresh();
  void toast(const GraphMessage& m);
  void toast(const std::optional<GraphMessage>& m) {
    if (m) toast(*m);
  }
  void showPanel();
  void placeOverlays();
  void showShortcutHelp();
  bool wide() const;
  std::function<void(std::optional<WorkflowNode>, std::optional<WorkflowNodeCategory>)> createBlock();
  // True when the page may go now; otherwise asks (once) and then runs `then`.
  bool mayGoOrAsk(std::function<void()> then);
  // Asks about unsaved edits and saves when told; true when the page may go.
  base::Task<bool> confirmLeave();
  void watchWindow();
  void showKeyHints();

  Deps deps_;
  AutomationGraph graph_;
  std::unique_ptr<engine::CommandScope> scope_;
  AutomationCanvasView* view_ = nullptr;
  QWidget* canvasArea_ = nullptr;
  QWidget* banner_ = nullptr;
  QWidget* controls_ = nullptr;
  QWidget* panelHost_ = nullptr;
  QPointer<CanvasSheet> docked_;
  QPointer<NodeInspectorDialog> inspector_;
  QToolButton* undo_ = nullptr;
  QToolButton* redo_ = nullptr;
  QPushButton* keysChip_ = nullptr;
  // The tooltips and the keys chip follow the bindings.
  engine::CommandBinding hintBinding_;
  QPushButton* name_ = nullptr;
  QPushButton* templatesButton_ = nullptr;
  QPushButton* libraryButton_ = nullptr;
  QPushButton* runButton_ = nullptr;
  QLabel* status_ = nullptr;
  QLabel* statusDot_ = nullptr;
  QLabel* hint_ = nullptr;

  CanvasSidePanel sidePanel_ = CanvasSidePanel::none;
  std::optional<QString> pendingConnectFrom_;
  bool running_ = false;
  std::optional<QString> runningNodeId_;
  QSet<QString> completed_;
  bool leaving_ = false;
  // Set once the user let the page go: the close that follows passes.
  bool leaveConfirmed_ = false;
  QPointer<QWidget> watchedWindow_;
  base::AsyncScope tasks_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace hz::automation::canvas
