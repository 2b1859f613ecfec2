#include "mindmap/page_modules/map_canvas_overlays.h"

#include "mindmap/keys/editor_key_table.h"

#include "kit/ui/widget_style.h"
#include "mindmap/canvas/mind_map_canvas.h"
#include "mindmap/page_modules/map_frame_part.h"
#include "mindmap/settings/mind_map_preferences.h"
#include "mindmap/widgets/mind_map_selection_toolbar.h"

#include <QMouseEvent>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace hz::mindmap {

namespace {

constexpr int kPillGap = 6;
// The pill is placed as if it were 180 wide and 28 high, whatever its buttons make it.
constexpr double kPillPlacedWidth = 180;
constexpr double kPillPlacedHeight = 28;
constexpr int kOverlayInset = 16;

// Watches the canvas: a topic drag hides the pill while it runs, and every frame painted
// (a topic laid out anew) places it at its topic again.
class CanvasPillWatch : public QObject {
 public:
  CanvasPillWatch(QObject* parent, std::function<void()> onPointer, std::function<void()> onPaint)
      : QObject(parent), onPointer_(std::move(onPointer)), onPaint_(std::move(onPaint)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type t = event->type();
    if (t == QEvent::MouseButtonRelease || (t == QEvent::MouseMove && static_cast<QMouseEvent*>(event)->buttons()))
      onPointer_();
    else if (t == QEvent::Paint)
      onPaint_();
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<void()> onPointer_;
  std::function<void()> onPaint_;
};

}  // namespace

MapCanvasOverlays::MapCanvasOverlays(Context context)
    : page_(context.page), frame_(context.frame), prefs_(context.prefs) {
  const MapPageContext& p = page_;
  pill_ = new MindMapSelectionToolbar(page_.canvas);
  pill_->setObjectName(QStringLiteral("NodeActionPill"));
  pill_->setBarHeight(static_cast<int>(kPillPlacedHeight));
  pill_->hide();
  zenExit_ = new MindMapSelectionToolbar(page_.canvas);
  zenExit_->setObjectName(QStringLiteral("ZenExitButton"));
  zenExit_->addButton(QStringLiteral("✕ 退出全屏模式"), QStringLiteral("退出全屏模式"), [&p] {
    if (p.commands()) p.commands()->run(QStringLiteral("exit_zen_mode"));
  });
  zenExit_->hide();
  // The pill follows its topic as the view moves; other changes are settled first (a new
  // topic is laid out, a drag has started or ended).
  connect(p.canvas, &MindMapCanvas::transformChanged, this, &MapCanvasOverlays::update);
  auto later = [this] { QTimer::singleShot(0, this, &MapCanvasOverlays::update); };
  connect(p.canvas, &MindMapCanvas::editingChanged, this, later);
  connect(&p.selection, &editing::SelectionOwner::selectionChanged, this, later);
  connect(&p.state, &EditorDocumentState::historyChanged, this, later);
  connect(&p.state, &EditorDocumentState::documentReplaced, this, later);
  p.canvas->installEventFilter(new CanvasPillWatch(this, later, [this] {
    if (pill_ && pill_->isVisible()) placePill();
  }));
  // They follow the bar and zen mode.
  connect(&frame_, &MapFramePart::barUpdated, this, &MapCanvasOverlays::update);
  connect(&frame_, &MapFramePart::zenModeChanged, this, &MapCanvasOverlays::update);
}

bool MapCanvasOverlays::pillWanted() const {
  if (!page_.canvas || !prefs_ || !prefs_->showActionPill()) return false;
  if (page_.readOnly() || page_.awaitingPassword()) return false;
  const QString id = page_.selection.primaryId();
  if (id.isEmpty() || page_.selection.ids().size() != 1 || !page_.selection.editingId().isEmpty()) return false;
  const CanvasPaintSource* painted = page_.canvas;
  if (page_.canvas->isDragging() || !painted->draggedNodeIds().isEmpty() || painted->isReciting()) return false;
  return page_.canvas->ink().tool() == DrawingTool::none;
}

void MapCanvasOverlays::showCommands(const engine::CommandScope&) {
  if (std::exchange(keysShown_, true)) return;
  // A pill drawn before the keys were bound is drawn again with its hints.
  pillNodeId_.clear();
  update();
}

void MapCanvasOverlays::update() {
  if (!pill_ || !zenExit_ || !page_.canvas) return;
  const bool zen = frame_.isZenMode();
  zenExit_->setVisible(zen);
  if (zen) {
    zenExit_->adjustSize();
    zenExit_->move(page_.canvas->width() - zenExit_->width() - kOverlayInset, kOverlayInset);
    zenExit_->raise();
  }
  const QString id = page_.selection.primaryId();
  const std::optional<QRectF> card = pillWanted() ? page_.canvas->nodeSceneRect(id) : std::nullopt;
  if (!card) {
    pill_->hide();
    pillNodeId_.clear();
    return;
  }
  if (pillNodeId_ != id || pill_->isHidden()) {
    pillNodeId_ = id;
    const bool root = id == page_.document().rootNode.id;
    QPointer<MapCanvasOverlays> self(this);
    auto run = [self, id](const char* command) {
      return [self, id, command] {
        if (!self || !self->page_.canvas) return;
        self->page_.canvas->setFocus(Qt::OtherFocusReason);
        self->page_.runOn(QString::fromLatin1(command), id);
      };
    };
    const kit::KitStyle s = kit::styleFor(&page_.page());
    pill_->clear();
    pill_->addButton(QStringLiteral("↳"), keys::withKeyHint(page_.commands(), QStringLiteral("添加子主题"), QStringLiteral("insert_child_node")), run("insert_child_node"));
    if (!root) pill_->addButton(QStringLiteral("⊕"), keys::withKeyHint(page_.commands(), QStringLiteral("添加同级主题"), QStringLiteral("insert_sibling_node")), run("insert_sibling_node"));
    pill_->addDivider();
    pill_->addButton(QStringLiteral("⋯"), QStringLiteral("操作菜单 (模拟右键)"), run("node_action_menu"),
                     QColor(0xFF2563EB));
    if (!root) pill_->addButton(QStringLiteral("🗑"), keys::withKeyHint(page_.commands(), QStringLiteral("删除"), QStringLiteral("delete")), run("delete"), s.colors.danger);
    pill_->adjustSize();
  }
  placePill();
  pill_->show();
  pill_->raise();
}

void MapCanvasOverlays::placePill() {
  const std::optional<QRectF> card = page_.canvas ? page_.canvas->nodeSceneRect(pillNodeId_) : std::nullopt;
  if (!card) return;
  // Above the card's top edge, or below the card (its height before the zoom) when that
  // leaves no room; kept inside the canvas.
  const scene::ViewTransform& v = page_.canvas->viewTransform();
  const QPointF top = v.map(QPointF(card->center().x(), card->top()));
  double y = top.y() - kPillPlacedHeight - kPillGap;
  if (y < 10) y = top.y() + card->height() + kPillGap;
  double x = std::max(8.0, top.x() - kPillPlacedWidth / 2);
  // The right edge wins over the left one.
  if (x + kPillPlacedWidth > page_.canvas->width() - 8) x = page_.canvas->width() - kPillPlacedWidth - 8;
  pill_->move(qRound(x), qRound(y));
}

MindMapSelectionToolbar* MapCanvasOverlays::actionPill() const { return pill_.data(); }
MindMapSelectionToolbar* MapCanvasOverlays::zenExitButton() const { return zenExit_.data(); }

}  // namespace hz::mindmap
