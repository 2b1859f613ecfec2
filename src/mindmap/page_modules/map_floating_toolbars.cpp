/*
 * Fills, shows and places the two toolbars that float over the mind map canvas. Signals from the
 * canvas, the selection and the document state queue one refresh; update then decides which bar
 * has a subject, rebuilds that bar's controls and calls place, which stacks whatever is showing.
 * The controls change a relationship line through editSelectedConnection, run page commands by id,
 * or hand over to the numbering and menu modules. The bars are children of the canvas, so they are
 * held by QPointer and can go away before this object does.
 */
#include "mindmap/page_modules/map_floating_toolbars.h"

#include "mindmap/keys/editor_key_table.h"

#include "engine/command_registry.h"
#include "kit/ui/kit_paint.h"
#include "kit/ui/widget_style.h"
#include "mindmap/edit/edit_numbering.h"
#include "mindmap/canvas/mind_map_canvas.h"
#include "mindmap/page_modules/map_edit_commands.h"
#include "mindmap/page_modules/map_menus.h"
#include "mindmap/page_modules/map_outline_module.h"
#include "mindmap/widgets/mind_map_selection_toolbar.h"
#include "kit/ui/toolbar_parts.h"

#include <QPointer>
#include <QTimer>

namespace hz::mindmap {

namespace {

constexpr int kFloatingBarTop = 16;
constexpr int kFloatingBarGap = 8;

// The offered values of a line's fields, with their labels.
const std::vector<MindMapSelectionToolbar::Option>& lineStyleOptions() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid. The first text of a pair is the value for the line's field, the second is what the user
  // reads: a label can be reworded freely, but a changed value leaves lines that hold the old one
  // without a matching option.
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

MapFloatingToolbars::MapFloatingToolbars(Context context)
    : page_(context.page), edits_(context.edits), menus_(context.menus) {
  const MapPageContext& p = page_;
  lineBar_ = new MindMapSelectionToolbar(p.canvas);
  lineBar_->hide();
  multiBar_ = new MindMapSelectionToolbar(p.canvas);
  multiBar_->hide();
  // One action can raise several of these signals. The first starts a zero timer and the rest
  // return at queued_, so three signals in a row end in one update once control is back in the
  // event loop. The flag is cleared before update runs, so a signal raised during update can queue
  // another round.
  auto later = [this] {
    if (queued_) return;
    queued_ = true;
    QTimer::singleShot(0, this, [this] {
      queued_ = false;
      update();
    });
  };
  connect(p.canvas, &MindMapCanvas::connectionSelected, this, later);
  connect(p.canvas, &MindMapCanvas::editingChanged, this, later);
  connect(&p.selection, &editing::SelectionOwner::selectionChanged, this, later);
  connect(&p.state, &EditorDocumentState::historyChanged, this, later);
  connect(&p.state, &EditorDocumentState::documentReplaced, this, later);
  // A new outline width changes only where the bars belong, so they are moved at once and not
  // rebuilt.
  connect(&context.outline, &MapOutlineModule::widthChanged, this, &MapFloatingToolbars::place);
}

MindMapSelectionToolbar* MapFloatingToolbars::lineToolbar() const { return lineBar_.data(); }
MindMapSelectionToolbar* MapFloatingToolbars::multiSelectionToolbar() const { return multiBar_.data(); }

// Looks up the selected line when a control is used, not when the bar was filled, so the change
// goes to the line selected at that moment. Without a canvas the index is -1, the same as no
// selection, and nothing happens.
void MapFloatingToolbars::editSelectedConnection(const std::function<void(RavelConnection&)>& change) {
  const int index = page_.canvas ? page_.canvas->selectedConnection() : -1;
  if (index < 0) return;
  page_.applyEdit([&](MindMapDocument& doc, editing::SelectionOwner&) {
    // The selection is only a position in the list, so it is checked against the document being
    // edited: with three connections, index 3 is refused and the edit reports no change.
    if (index >= static_cast<int>(doc.connections.size())) return EditOutcome::none();
    change(doc.connections[static_cast<size_t>(index)]);
    // The same value again records nothing: the history skips a state equal to the last.
    return EditOutcome::changedWith();
  });
  // Refreshes the bar straight away, without waiting for a refresh queued by the edit's signals.
  update();
}

void MapFloatingToolbars::update() {
  if (!lineBar_ || !page_.canvas) return;
  const int index = page_.canvas->selectedConnection();
  // The index says nothing about the list's present length, so it must fall inside the current
  // document before it is used to read a connection below.
  const bool lineShown = !page_.readOnly() && index >= 0 && index < static_cast<int>(page_.document().connections.size());
  const QStringList ids = page_.selection.ids();
  // Independent of lineShown: both bars may show together, and place then stacks them. A topic
  // whose text is being edited keeps this one away.
  const bool multiShown = !page_.readOnly() && kit::shouldUseDesktopLayout(&page_.page()) && ids.size() >= 2 && page_.selection.editingId().isEmpty();
  // The button callbacks test this guard, because the buttons belong to the canvas and can outlive
  // this object.
  QPointer<MapFloatingToolbars> self(this);
  const QColor theme = page_.themeColor();

  if (lineShown) {
    const RavelConnection line = page_.document().connections[static_cast<size_t>(index)];
    lineBar_->clear();
    // A line without a colour of its own takes the theme colour. fromRgba keeps the stored alpha,
    // which the plain QColor constructor would ignore.
    lineBar_->addTitle(QStringLiteral("关系线"), line.colorValue ? QColor::fromRgba(*line.colorValue) : theme);
    // Makes the callback for one text field of the line: field(&RavelConnection::arrowStyle),
    // called with "both", stores "both" in arrowStyle. The pointer to member lets the three
    // segments share one piece of code.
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
    // The theme dot carries no value, so choosing it empties colorValue and the line has no colour
    // of its own again. The other dots name their colour twice, as the number to store and as the
    // QColor.
    lineBar_->addColorDots({{QStringLiteral("主题色"), std::nullopt, theme},
                            {QStringLiteral("朱红"), 0xFFEF4444u, QColor(0xFFEF4444)},
                            {QStringLiteral("翠绿"), 0xFF10B981u, QColor(0xFF10B981)},
                            {QStringLiteral("琥珀橙"), 0xFFF59E0Bu, QColor(0xFFF59E0B)},
                            {QStringLiteral("罗兰紫"), 0xFF8B5CF6u, QColor(0xFF8B5CF6)}},
                           line.colorValue, [this](std::optional<Argb> color) {
                             editSelectedConnection([&](RavelConnection& c) { c.colorValue = color; });
                           });
    lineBar_->addDivider();
    lineBar_->addButton(QStringLiteral("删除"), keys::withKeyHint(page_.commands(), QStringLiteral("删除此关系线"), QStringLiteral("delete_connection")), [self] {
      if (self && self->page_.commands()) self->page_.commands()->run(QStringLiteral("delete_connection"));
    }, kit::styleFor(&page_.page()).colors.danger);
    // Index -1 stands for no selected line, so this closes the bar without touching the document.
    lineBar_->addButton(QStringLiteral("✕"), QStringLiteral("完成 / 取消选中"), [self] {
      if (self && self->page_.canvas) self->page_.canvas->setSelectedConnection(-1);
    });
  }
  // Comes after the filling, so the bar is not shown with the controls of an earlier line. While
  // hidden it keeps its old content, which is cleared before the next showing.
  lineBar_->setVisible(lineShown);

  if (multiShown) {
    multiBar_->clear();
    multiBar_->addTitle(QStringLiteral("已选 %1 个主题").arg(ids.size()), theme);
    multiBar_->addDivider();
    multiBar_->addButton(QStringLiteral("{ } 概要"),
                         keys::withKeyHint(page_.commands(), QStringLiteral("为选中的主题添加大括号概要"), QStringLiteral("add_summary")),
                         [self] {
                           if (self && self->page_.commands()) self->page_.commands()->run(QStringLiteral("add_summary"));
                         },
                         theme);
    multiBar_->addDivider();
    const std::pair<NumberingStyle, const char*> chips[] = {
        {NumberingStyle::arabicDot, "1. 2. 3."},
        {NumberingStyle::arabicDun, "1、2、3、"},
        {NumberingStyle::arabicParen, "（1）（2）"},
        {NumberingStyle::chineseDun, "一、二、"},
    };
    for (const auto& [style, label] : chips) {
      // A plain copy for the callback, which runs after the loop and its array are gone.
      const NumberingStyle s = style;
      const QString text = QString::fromUtf8(label);
      multiBar_->addButton(text, QStringLiteral("按顺序添加 %1 编号").arg(text), [self, s] {
        if (self) self->edits_.applyNumbering(s);
      });
    }
    // The tooltip text is also the key by which control finds this button at click time, to give
    // the menu its anchor. Both texts have to change together.
    multiBar_->addButton(QStringLiteral("更多 ▾"), QStringLiteral("更多编号样式"), [self] {
      if (self) self->menus_.showMoreNumbering(self->multiBar_->control(QStringLiteral("更多编号样式")));
    });
    multiBar_->addButton(QStringLiteral("清除"), QStringLiteral("清除已有编号前缀"), [self] {
      if (self) self->edits_.applyNumbering(NumberingStyle::clear);
    }, kit::styleFor(&page_.page()).colors.danger);
    multiBar_->addDivider();
    // Escape clears the whole selection (another command): the hint names only this one's key.
    multiBar_->addButton(QStringLiteral("✕"), keys::withKeyHint(page_.commands(), QStringLiteral("取消多选"), QStringLiteral("leave_multi_selection")), [self] {
      if (self && self->page_.commands()) self->page_.commands()->run(QStringLiteral("leave_multi_selection"));
    });
  }
  multiBar_->setVisible(multiShown);
  place();
}

void MapFloatingToolbars::place() {
  if (!lineBar_ || !page_.canvas) return;
  int top = kFloatingBarTop;
  for (MindMapSelectionToolbar* bar : {lineBar_.data(), multiBar_.data()}) {
    // isHidden is true only for a bar that was hidden itself; one that is due to show on a canvas
    // not yet on screen is still placed.
    if (!bar || bar->isHidden()) continue;
    bar->adjustSize();
    // Uses the width adjustSize has just set. A 400 pixel bar on a 1000 pixel canvas starts at
    // 300. If the line bar is 40 high, the next one gets top 16 + 40 + 8 = 64; with the line bar
    // hidden it gets 16.
    bar->move((page_.canvas->width() - bar->width()) / 2, top);
    bar->raise();
    top += bar->height() + kFloatingBarGap;
  }
}

void MapFloatingToolbars::addCommands(engine::CommandScope&) {
  // The lambdas capturing p refer to the page context itself, not to a local variable, so they
  // stay usable after this method returns for as long as that context lives.
  const MapPageContext& p = page_;
  auto writable = [&p] { return p.writable(); };
  auto add = [&p](const char* id, const QString& label, std::function<bool()> enabled, std::function<void()> run) {
    p.add(QString::fromLatin1(id), label, std::move(enabled), std::move(run));
  };
  // delete_connection is the keyboard table's command; the toolbar calls it too.
  // The selection shrinks to its current topic.
  add("leave_multi_selection", QStringLiteral("取消多选"), [&p, writable] { return writable() && p.selection.ids().size() >= 2; },
      [&p] {
        // With a, b and c selected and b current, only b stays selected. Without a current topic
        // the selection becomes empty. Either way fewer than two remain, so the next update hides
        // the bar.
        const QString primary = p.selection.primaryId();
        p.selection.set(primary.isEmpty() ? QStringList() : QStringList{primary}, primary);
      });
}

}  // namespace hz::mindmap
