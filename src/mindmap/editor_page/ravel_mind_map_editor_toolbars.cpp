// The floating toolbars at the top of the canvas: one for the selected relationship line
// (style, arrows, curve, colour, delete, close) and, in the desktop layout, one for a
// selection of several topics (summary, numbering, clearing, leaving the selection). Both are
// filled afresh from the page whenever the selection or the document changes.
#include "engine/command_registry.h"
#include "kit/ui/kit_paint.h"
#include "kit/ui/widget_style.h"
#include "mindmap/edit/edit_numbering.h"
#include "mindmap/editor_page/ravel_mind_map_editor.h"
#include "mindmap/widgets/mind_map_selection_toolbar.h"
#include "kit/ui/toolbar_parts.h"

#include <QPointer>
#include <QTimer>

namespace hz::mindmap {

namespace {

// Pixels above the topmost visible bar, measured from the canvas's top edge.
constexpr int kFloatingBarTop = 16;
constexpr int kFloatingBarGap = 8;

// The offered values of a line's fields, with their labels.
const std::vector<MindMapSelectionToolbar::Option>& lineStyleOptions() {
  // Built on the first call and kept for the life of the program, which is why a reference can be
  // returned and each refill of the bar costs no new list. The other two option lists work the
  // same way.
  static const std::vector<MindMapSelectionToolbar::Option> kOptions = {
      {QStringLiteral("dashed"), QStringLiteral("虚线")},
      {QStringLiteral("solid"), QStringLiteral("实线")},
      {QStringLiteral("dotted"), QStringLiteral("点线")}};
  return kOptions;
}
const std::vector<MindMapSelectionToolbar::Option>& lineArrowOptions() {
  static const std::vector<MindMapSelectionToolbar::Option> kOptions = {
      {QStringLiteral("end"), QStringLiteral("单向 ➔")},
      {QStringLiteral("both"), QStringLiteral("双向 ⇄")},
      {QStringLiteral("none"), QStringLiteral("无箭头")}};
  return kOptions;
}
const std::vector<MindMapSelectionToolbar::Option>& lineCurveOptions() {
  static const std::vector<MindMapSelectionToolbar::Option> kOptions = {
      {QStringLiteral("bezier"), QStringLiteral("曲线")},
      {QStringLiteral("orthogonal"), QStringLiteral("折线")},
      {QStringLiteral("straight"), QStringLiteral("直线")}};
  return kOptions;
}

}  // namespace

void RavelMindMapEditor::buildFloatingToolbars() {
  // Both bars are built on the canvas, so placeFloatingToolbars works in canvas coordinates. They
  // stay hidden and empty until updateFloatingToolbars finds something to show.
  lineBar_ = new MindMapSelectionToolbar(canvas_);
  lineBar_->hide();
  multiBar_ = new MindMapSelectionToolbar(canvas_);
  multiBar_->hide();
  // One user action can raise several of the signals connected below. The flag folds all that
  // arrive before the timer fires into one refresh, and the zero delay runs it from the event
  // loop, after the emitting call has returned and the state has settled.
  auto later = [this] {
    if (toolbarsQueued_) return;
    toolbarsQueued_ = true;
    QTimer::singleShot(0, this, [this] {
      // Cleared before the refresh, so that a signal raised during it queues another one instead
      // of being lost.
      toolbarsQueued_ = false;
      updateFloatingToolbars();
    });
  };
  connect(canvas_, &MindMapCanvas::connectionSelected, this, later);
  connect(canvas_, &MindMapCanvas::editingChanged, this, later);
  connect(&selection_, &editing::SelectionOwner::selectionChanged, this, later);
  connect(&state_, &EditorDocumentState::historyChanged, this, later);
  connect(&state_, &EditorDocumentState::documentReplaced, this, later);
}

MindMapSelectionToolbar* RavelMindMapEditor::lineToolbar() const { return lineBar_.data(); }
MindMapSelectionToolbar* RavelMindMapEditor::multiSelectionToolbar() const { return multiBar_.data(); }

QColor RavelMindMapEditor::chromeThemeColor() const {
  // The document's own theme colour wins; without one the colour given to the page applies.
  return QColor::fromRgba(state_.document().customThemeColor.value_or(params_.themeColor.rgba()));
}

// Shared path for the line bar's style, arrow, curve and colour choices: it finds the selected
// line at click time and hands it to `change` inside applyEdit. With no line selected it does
// nothing.
void RavelMindMapEditor::editSelectedConnection(const std::function<void(RavelConnection&)>& change) {
  const int index = canvas_ ? canvas_->selectedConnection() : -1;
  if (index < 0) return;
  applyEdit([&](MindMapDocument& doc, EditSelection&) {
    // The index comes from the canvas, the list from the document being edited, so it is checked
    // against that list before use.
    if (index >= static_cast<int>(doc.connections.size())) return EditOutcome::none();
    change(doc.connections[static_cast<size_t>(index)]);
    // The same value again records nothing: the history skips a state equal to the last.
    return EditOutcome::changedWith();
  });
  // Refreshes at once rather than waiting for the queued update, so the bar shows the new value
  // straight away.
  updateFloatingToolbars();
}

void RavelMindMapEditor::updateFloatingToolbars() {
  if (!lineBar_ || !canvas_) return;
  const int index = canvas_->selectedConnection();
  // An index outside the list hides the bar instead of being read: index 2 with two lines left,
  // for example.
  const bool lineShown = !readOnly_ && index >= 0 && index < static_cast<int>(document().connections.size());
  const QStringList ids = selection_.ids();
  // While a topic's text is being edited the bar stays away, even with two or more topics
  // selected.
  const bool multiShown = !readOnly_ && kit::shouldUseDesktopLayout(this) && ids.size() >= 2 && selection_.editingId().isEmpty();
  // The button callbacks below hold this guarded pointer instead of `this`. It turns null when the
  // page is destroyed, and a late click then does nothing.
  QPointer<RavelMindMapEditor> self(this);
  const QColor theme = chromeThemeColor();

  if (lineShown) {
    const RavelConnection line = document().connections[static_cast<size_t>(index)];
    lineBar_->clear();
    lineBar_->addTitle(QStringLiteral("关系线"), line.colorValue ? QColor::fromRgba(*line.colorValue) : theme);
    // Makes the callback for one text field from a pointer to that member, so three segments share
    // one piece of code. Picking "dotted" in the first segment, for example, stores "dotted" in
    // lineStyle of whichever line is selected at that moment.
    auto field = [this](QString RavelConnection::* member) {
      return [this, member](const QString& value) {
        editSelectedConnection([&](RavelConnection& c) { c.*member = value; });
      };
    };
    lineBar_->addDivider();
    lineBar_->addSegment(QStringLiteral("线型"), lineStyleOptions(), line.lineStyle, field(&RavelConnection::lineStyle));
    lineBar_->addDivider();
    lineBar_->addSegment(QStringLiteral("箭头"), lineArrowOptions(), line.arrowStyle, field(&RavelConnection::arrowStyle));
    lineBar_->addDivider();
    lineBar_->addSegment(QStringLiteral("形态"), lineCurveOptions(), line.curveType, field(&RavelConnection::curveType));
    lineBar_->addDivider();
    // The first dot carries no value: choosing it empties colorValue, and the line's title colour
    // above falls back to the theme. The others store a fixed opaque ARGB colour that no longer
    // follows the theme.
    lineBar_->addColorDots({{QStringLiteral("主题色"), std::nullopt, theme},
                            {QStringLiteral("朱红"), 0xFFEF4444u, QColor(0xFFEF4444)},
                            {QStringLiteral("翠绿"), 0xFF10B981u, QColor(0xFF10B981)},
                            {QStringLiteral("琥珀橙"), 0xFFF59E0Bu, QColor(0xFFF59E0B)},
                            {QStringLiteral("罗兰紫"), 0xFF8B5CF6u, QColor(0xFF8B5CF6)}},
                           line.colorValue, [this](std::optional<Argb> color) {
                             editSelectedConnection([&](RavelConnection& c) { c.colorValue = color; });
                           });
    lineBar_->addDivider();
    lineBar_->addButton(QStringLiteral("删除"), QStringLiteral("删除此关系线 (Delete)"), [self] {
      if (self) self->commands_->run(QStringLiteral("delete_connection"));
    }, kit::styleFor(this).colors.danger);
    lineBar_->addButton(QStringLiteral("✕"), QStringLiteral("完成 / 取消选中"), [self] {
      // -1 means no selected line, so the next refresh hides the bar.
      if (self && self->canvas_) self->canvas_->setSelectedConnection(-1);
    });
  }
  lineBar_->setVisible(lineShown);

  if (multiShown) {
    multiBar_->clear();
    multiBar_->addTitle(QStringLiteral("已选 %1 个主题").arg(ids.size()), theme);
    multiBar_->addDivider();
    // Asked for at each refill, so the tooltip names the current shortcut; the fixed text stands
    // in only when the registry returns none.
    const QString summaryKey = commands_->shortcutText(QStringLiteral("add_summary"));
    multiBar_->addButton(QStringLiteral("{ } 概要"),
                         QStringLiteral("为选中的主题添加大括号概要 (%1)").arg(summaryKey.isEmpty() ? QStringLiteral("Shift+]") : summaryKey),
                         [self] {
                           if (self) self->commands_->run(QStringLiteral("add_summary"));
                         },
                         theme);
    multiBar_->addDivider();
    // The labels are plain char strings holding UTF-8, hence the fromUtf8 below.
    const std::pair<NumberingStyle, const char*> chips[] = {
        {NumberingStyle::arabicDot, "1. 2. 3."},
        {NumberingStyle::arabicDun, "1、2、3、"},
        {NumberingStyle::arabicParen, "（1）（2）"},
        {NumberingStyle::chineseDun, "一、二、"},
    };
    for (const auto& [style, label] : chips) {
      // A plain copy for the lambda, since a structured binding cannot be captured before C++20.
      const NumberingStyle s = style;
      const QString text = QString::fromUtf8(label);
      multiBar_->addButton(text, QStringLiteral("按顺序添加 %1 编号").arg(text), [self, s] {
        if (self) self->applyNumbering(s);
      });
    }
    multiBar_->addButton(QStringLiteral("更多 ▾"), QStringLiteral("更多编号样式"), [self] {
      // The menu's anchor button is looked up when clicked, under the same text as its tooltip
      // above; change both strings together.
      if (self) self->showMoreNumberingMenu(self->multiBar_->control(QStringLiteral("更多编号样式")));
    });
    multiBar_->addButton(QStringLiteral("清除"), QStringLiteral("清除已有编号前缀"), [self] {
      if (self) self->applyNumbering(NumberingStyle::clear);
    }, kit::styleFor(this).colors.danger);
    multiBar_->addDivider();
    multiBar_->addButton(QStringLiteral("✕"), QStringLiteral("取消多选 (Esc)"), [self] {
      if (self) self->commands_->run(QStringLiteral("leave_multi_selection"));
    });
  }
  multiBar_->setVisible(multiShown);
  // Must follow both setVisible calls, because placing skips hidden bars.
  placeFloatingToolbars();
}

void RavelMindMapEditor::placeFloatingToolbars() {
  if (!lineBar_ || !canvas_) return;
  int top = kFloatingBarTop;
  for (MindMapSelectionToolbar* bar : {lineBar_.data(), multiBar_.data()}) {
    // isHidden rather than !isVisible: a bar that is due to show counts even while the page around
    // it is not on screen yet.
    if (!bar || bar->isHidden()) continue;
    // The content may have changed, so the size is settled before width and height are used to
    // centre and stack.
    bar->adjustSize();
    bar->move((canvas_->width() - bar->width()) / 2, top);
    bar->raise();
    // With only the line bar shown it sits at 16; if it is 40 high, a second bar goes to 16 + 40 +
    // 8 = 64. A hidden bar takes no room.
    top += bar->height() + kFloatingBarGap;
  }
}

void RavelMindMapEditor::buildToolbarCommands() {
  // Evaluated on each call, so commands follow later changes of the read-only and password states.
  auto writable = [this] { return canvas_ && !awaitingPassword_ && !readOnly_; };
  auto add = [this](const char* id, const QString& label, std::function<bool()> enabled, std::function<void()> run) {
    addPageCommand(QString::fromLatin1(id), label, std::move(enabled), std::move(run));
  };
  // delete_connection is the keyboard table's command; the toolbar calls it too.
  // The selection shrinks to its current topic.
  add("leave_multi_selection", QStringLiteral("取消多选"), [this, writable] { return writable() && selection_.ids().size() >= 2; },
      [this] {
        // Read before the selection is replaced. Without a primary topic the selection becomes
        // empty.
        const QString primary = selection_.primaryId();
        selection_.set(primary.isEmpty() ? QStringList() : QStringList{primary}, primary);
      });
}

}  // namespace hz::mindmap
