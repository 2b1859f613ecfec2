#include "mindmap/page_modules/map_outline_module.h"

#include "kit/ui/glass_dialog.h"
#include "kit/ui/kit_paint.h"
#include "mindmap/canvas/mind_map_canvas.h"
#include "mindmap/outline/outline_model.h"
#include "mindmap/outline_ui/mind_map_outline_panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace hz::mindmap {

MapOutlineModule::MapOutlineModule(Context context) : page_(context.page) {}

void MapOutlineModule::build(QHBoxLayout* body) {
  const MapPageContext& p = page_;
  panel_ = new MindMapOutlinePanel(&p.page());
  panel_->hide();
  body->insertWidget(0, panel_);
  connect(panel_, &MindMapOutlinePanel::nodeActivated, this, [&p](const QString& id) {
    if (p.canvas) p.canvas->focusNode(id);
  });
  connect(panel_, &MindMapOutlinePanel::nodeDoubleClicked, this, [&p](const QString& id) {
    if (!p.readOnly()) p.runOn(QStringLiteral("edit_topic"), id);
  });
  connect(panel_, &MindMapOutlinePanel::expandToggled, this, [this, &p](const QString& id) {
    RavelNode* node = p.document().findNode(id);
    if (!node || !p.canvas) return;
    node->isExpanded = !node->isExpanded;
    viewChanged();
  });
  connect(panel_, &MindMapOutlinePanel::expandAllRequested, this, [&p] { p.runOn(QStringLiteral("expand_all"), {}); });
  connect(panel_, &MindMapOutlinePanel::collapseAllRequested, this,
          [&p] { p.runOn(QStringLiteral("collapse_all"), {}); });
  connect(panel_, &MindMapOutlinePanel::closeRequested, this, [this] { setShown(false); });

  // Topics may have been added, moved, typed, expanded or replaced: the rows are read again
  // once the event loop is free (a burst of changes costs one walk).
  connect(&p.state, &EditorDocumentState::historyChanged, this, &MapOutlineModule::scheduleRefresh);
  connect(&p.state, &EditorDocumentState::documentReplaced, this, &MapOutlineModule::scheduleRefresh);
  connect(p.canvas, &MindMapCanvas::documentModified, this, &MapOutlineModule::scheduleRefresh);
  connect(p.canvas, &MindMapCanvas::nodeTextEdited, this, &MapOutlineModule::scheduleRefresh);
  connect(&p.selection, &editing::SelectionOwner::selectionChanged, this, [this, &p] {
    if (!panel_ || panel_->isHidden()) return;
    const QString id = p.selection.primaryId();
    // A topic selected inside a branch the outline shows folded (the canvas expanded it).
    if (!id.isEmpty() && panel_->model().rowOf(id) < 0) refresh();
    panel_->setSelectedId(id);
  });
}

void MapOutlineModule::viewChanged() {
  // Expansion is stored with the map: no undo step, but the map is changed.
  page_.canvas->documentChanged();
  page_.state.changedOutsideHistory();
  refresh();
}

void MapOutlineModule::setShown(bool shown) {
  if (!panel_ || wanted_ == shown) return;
  wanted_ = shown;
  update();
  page_.commandsChanged();
}

bool MapOutlineModule::isShown() const { return panel_ && wanted_ && kit::shouldUseDesktopLayout(&page_.page()); }

void MapOutlineModule::update() {
  if (!panel_) return;
  const bool shown = isShown() && !page_.awaitingPassword();
  if (shown == panel_->isVisible()) return;
  if (shown) refresh();
  panel_->setVisible(shown);
  if (shown) panel_->setSelectedId(page_.selection.primaryId());
  // The canvas changed its width: the toolbars over it are centred again once laid out.
  QTimer::singleShot(0, this, &MapOutlineModule::widthChanged);
}

void MapOutlineModule::scheduleRefresh() {
  if (!panel_ || panel_->isHidden() || refreshQueued_) return;
  refreshQueued_ = true;
  QTimer::singleShot(0, this, [this] {
    refreshQueued_ = false;
    refresh();
  });
}

void MapOutlineModule::refresh() {
  if (!panel_) return;
  panel_->setThemeColor(page_.themeColor());
  panel_->refresh(page_.document());
  panel_->setSelectedId(page_.selection.primaryId());
}

void MapOutlineModule::addCommands(engine::CommandScope&) {
  const MapPageContext& p = page_;
  auto open = [&p] { return p.open(); };
  p.add(QStringLiteral("toggle_outline"), QStringLiteral("大纲"), open, [this] { setShown(!wanted_); },
        [this] { return isShown(); });
  p.add(QStringLiteral("show_outline_sheet"), QStringLiteral("导图大纲"), open, [this] { showSheet(); });
  // expand_all and collapse_all are the view tab's level commands.
}

// 72 % of the window high. A tap on a row closes it and brings the topic into view.
void MapOutlineModule::showSheet() {
  const MapPageContext& p = page_;
  if (!p.canvas) return;
  if (!p.selection.editingId().isEmpty()) p.editing.finishEditing();
  auto* route = new kit::GlassSheetRoute(&p.page());
  auto* panel = new MindMapOutlinePanel;
  panel->setMinimumWidth(0);
  panel->setMaximumWidth(QWIDGETSIZE_MAX);
  panel->setFixedHeight(std::max(240, static_cast<int>(p.page().window()->height() * 0.72)));
  panel->setAutoFillBackground(true);
  panel->setThemeColor(p.themeColor());
  panel->refresh(p.document());
  // Counted once, when the sheet opens.
  panel->title()->setText(QStringLiteral("思维导图大纲 (%1)").arg(panel->model().topicCount()));
  panel->setSelectedId(p.selection.primaryId());
  QPointer<kit::GlassSheetRoute> sheet(route);
  connect(panel, &MindMapOutlinePanel::nodeActivated, this, [&p, sheet](const QString& id) {
    if (sheet) sheet->close();
    if (p.canvas) p.canvas->focusNode(id);
  });
  connect(panel, &MindMapOutlinePanel::expandToggled, this, [this, &p, panel](const QString& id) {
    RavelNode* node = p.document().findNode(id);
    if (!node || !p.canvas) return;
    node->isExpanded = !node->isExpanded;
    viewChanged();
    panel->refresh(p.document());
  });
  connect(panel, &MindMapOutlinePanel::expandAllRequested, this, [&p, panel] {
    p.runOn(QStringLiteral("expand_all"), {});
    panel->refresh(p.document());
  });
  connect(panel, &MindMapOutlinePanel::collapseAllRequested, this, [&p, panel] {
    p.runOn(QStringLiteral("collapse_all"), {});
    panel->refresh(p.document());
  });
  connect(panel, &MindMapOutlinePanel::closeRequested, this, [sheet] {
    if (sheet) sheet->close();
  });
  // The sheet sizes its content by the size hint; a holder makes that the panel's height.
  auto* holder = new QWidget;
  auto* column = new QVBoxLayout(holder);
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(panel);
  route->setContent(holder);
  route->open();
}

}  // namespace hz::mindmap
