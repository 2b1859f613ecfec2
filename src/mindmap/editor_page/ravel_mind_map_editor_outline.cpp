// The outline panel at the left of the canvas: a list of the map's rows kept in step with the
// document and the selection. Clicking a row brings its topic into view and selects it; the
// canvas's selection is highlighted in the outline. Expanding and collapsing are view
// settings: they take no undo step.
#include "engine/command_registry.h"
#include "kit/ui/glass_dialog.h"
#include "kit/ui/kit_paint.h"
#include "mindmap/editor/editor_tree.h"
#include "mindmap/editor_page/ravel_mind_map_editor.h"
#include "mindmap/outline/outline_model.h"
#include "mindmap/outline_ui/mind_map_outline_panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace hz::mindmap {

void RavelMindMapEditor::buildOutline(QHBoxLayout* body) {
  outline_ = new MindMapOutlinePanel(this);
  outline_->hide();
  body->insertWidget(0, outline_);
  connect(outline_, &MindMapOutlinePanel::nodeActivated, this, [this](const QString& id) {
    if (canvas_) canvas_->focusNode(id);
  });
  connect(outline_, &MindMapOutlinePanel::nodeDoubleClicked, this, [this](const QString& id) {
    if (!readOnly_) runCommandOn(QStringLiteral("edit_topic"), id);
  });
  connect(outline_, &MindMapOutlinePanel::expandToggled, this, [this](const QString& id) {
    RavelNode* node = document().findNode(id);
    if (!node || !canvas_) return;
    node->isExpanded = !node->isExpanded;
    outlineViewChanged();
  });
  connect(outline_, &MindMapOutlinePanel::expandAllRequested, this, [this] { runCommandOn(QStringLiteral("expand_all"), {}); });
  connect(outline_, &MindMapOutlinePanel::collapseAllRequested, this,
          [this] { runCommandOn(QStringLiteral("collapse_all"), {}); });
  connect(outline_, &MindMapOutlinePanel::closeRequested, this, [this] { setOutlineShown(false); });

  // Topics may have been added, moved, typed, expanded or replaced: the rows are read again
  // once the event loop is free (a burst of changes costs one walk).
  connect(&state_, &EditorDocumentState::historyChanged, this, &RavelMindMapEditor::scheduleOutlineRefresh);
  connect(&state_, &EditorDocumentState::documentReplaced, this, &RavelMindMapEditor::scheduleOutlineRefresh);
  connect(canvas_, &MindMapCanvas::documentModified, this, &RavelMindMapEditor::scheduleOutlineRefresh);
  connect(canvas_, &MindMapCanvas::nodeTextEdited, this, &RavelMindMapEditor::scheduleOutlineRefresh);
  connect(&selection_, &editing::SelectionOwner::selectionChanged, this, [this] {
    if (!outline_ || outline_->isHidden()) return;
    const QString id = selection_.primaryId();
    // A topic selected inside a branch the outline shows folded (the canvas expanded it).
    if (!id.isEmpty() && outline_->model().rowOf(id) < 0) refreshOutline();
    outline_->setSelectedId(id);
  });
}

void RavelMindMapEditor::outlineViewChanged() {
  // Expansion is stored with the map: no undo step, but the map is changed.
  canvas_->documentChanged();
  state_.changedOutsideHistory();
  refreshOutline();
}

void RavelMindMapEditor::setOutlineShown(bool shown) {
  if (!outline_ || outlineWanted_ == shown) return;
  outlineWanted_ = shown;
  updateOutline();
  commandsChanged();
}

bool RavelMindMapEditor::isOutlineShown() const { return outline_ && outlineWanted_ && kit::shouldUseDesktopLayout(this); }

void RavelMindMapEditor::updateOutline() {
  if (!outline_) return;
  const bool shown = isOutlineShown() && !awaitingPassword_;
  if (shown == outline_->isVisible()) return;
  if (shown) refreshOutline();
  outline_->setVisible(shown);
  if (shown) outline_->setSelectedId(selection_.primaryId());
  // The canvas changed its width: the toolbars over it are centred again once laid out.
  QTimer::singleShot(0, this, &RavelMindMapEditor::placeFloatingToolbars);
}

void RavelMindMapEditor::scheduleOutlineRefresh() {
  if (!outline_ || outline_->isHidden() || outlineRefreshQueued_) return;
  outlineRefreshQueued_ = true;
  QTimer::singleShot(0, this, [this] {
    outlineRefreshQueued_ = false;
    refreshOutline();
  });
}

void RavelMindMapEditor::refreshOutline() {
  if (!outline_) return;
  outline_->setThemeColor(chromeThemeColor());
  outline_->refresh(document());
  outline_->setSelectedId(selection_.primaryId());
}

void RavelMindMapEditor::buildOutlineCommands() {
  auto open = [this] { return canvas_ && !awaitingPassword_; };
  auto add = [this](const char* id, const QString& label, std::function<bool()> enabled, std::function<void()> run,
                    std::function<bool()> checked = {}) {
    addPageCommand(QString::fromLatin1(id), label, std::move(enabled), std::move(run), std::move(checked));
  };
  add("toggle_outline", QStringLiteral("大纲"), open, [this] { setOutlineShown(!outlineWanted_); },
      [this] { return isOutlineShown(); });
  add("show_outline_sheet", QStringLiteral("导图大纲"), open, [this] { showOutlineSheet(); });
  // expand_all and collapse_all are the view tab's level commands.
}

// The narrow window's outline: a bottom sheet over the map, 72 % of the window high. A tap on
// a row closes it and brings the topic into view.
void RavelMindMapEditor::showOutlineSheet() {
  if (!canvas_) return;
  if (!selection_.editingId().isEmpty()) finishEditing();
  auto* route = new kit::GlassSheetRoute(this);
  auto* panel = new MindMapOutlinePanel;
  panel->setMinimumWidth(0);
  panel->setMaximumWidth(QWIDGETSIZE_MAX);
  panel->setFixedHeight(std::max(240, static_cast<int>(window()->height() * 0.72)));
  panel->setAutoFillBackground(true);
  panel->setThemeColor(QColor::fromRgba(document().customThemeColor.value_or(params_.themeColor.rgba())));
  panel->refresh(document());
  // Counted once, when the sheet opens.
  panel->title()->setText(QStringLiteral("思维导图大纲 (%1)").arg(panel->model().topicCount()));
  panel->setSelectedId(selection_.primaryId());
  QPointer<kit::GlassSheetRoute> sheet(route);
  connect(panel, &MindMapOutlinePanel::nodeActivated, this, [this, sheet](const QString& id) {
    if (sheet) sheet->close();
    if (canvas_) canvas_->focusNode(id);
  });
  connect(panel, &MindMapOutlinePanel::expandToggled, this, [this, panel](const QString& id) {
    RavelNode* node = document().findNode(id);
    if (!node || !canvas_) return;
    node->isExpanded = !node->isExpanded;
    outlineViewChanged();
    panel->refresh(document());
  });
  connect(panel, &MindMapOutlinePanel::expandAllRequested, this, [this, panel] {
    runCommandOn(QStringLiteral("expand_all"), {});
    panel->refresh(document());
  });
  connect(panel, &MindMapOutlinePanel::collapseAllRequested, this, [this, panel] {
    runCommandOn(QStringLiteral("collapse_all"), {});
    panel->refresh(document());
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
