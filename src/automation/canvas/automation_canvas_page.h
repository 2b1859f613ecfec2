#pragma once

#include "automation/canvas/canvas_sheets.h"
#include "automation/canvas/node_inspector_dialog.h"
#include "automation/core/automation_graph.h"
#include "automation/core/workflow_engine.h"
#include "base/task.h"
#include "editing/core/editor_leave.h"
#include "editing/ui/editor_page_frame.h"
#include "engine/command_binding.h"
#include "engine/engine_fwd.h"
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

namespace hz::extensions {
class ExtensionManager;
}
namespace hz::automation {
class AutomationGraphDocument;
class CustomBlockService;
}  // namespace hz::automation

namespace hz::automation::canvas {

class AutomationCanvasView;

enum class CanvasSidePanel { none, nodeLibrary, officialTemplates };

// "自动化工作台": the node-graph editor of one automation, on the editor-page frame: its graph is
// the document of the frame's session, stored in the user's automations; every action is a
// command of the page's scope; every edit of the graph is one undo step; every road away with
// unsaved edits asks (the back arrow, a pop of the page's navigator, the window closing).
class AutomationCanvasPage : public editing::EditorPageFrame {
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
  // Stores the graph in the user's automations (nothing without the extension manager).
  void save();
  base::Task<> runSimulation();
  void editName();

 Q_SIGNALS:
  void runFinished(std::shared_ptr<hz::automation::WorkflowExecutionRecord> record);

 protected:
  void resizeEvent(QResizeEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void buildTopBar(QHBoxLayout* bar);
  void openDocumentSession();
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
  void showKeyHints();

  Deps deps_;
  AutomationGraph graph_;
  // The graph as the session stores it.
  std::unique_ptr<AutomationGraphDocument> document_;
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
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace hz::automation::canvas
