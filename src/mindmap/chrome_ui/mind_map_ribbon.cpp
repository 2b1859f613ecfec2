/*
 * Shows a strip of tabs and, under it, a scrolling row of command buttons, chips and a zoom
 * control for the current tab. itemsFor is the table of what each tab holds; rebuildRow turns it
 * into widgets, and refreshButtons then updates their texts, enabled and checked looks in place.
 * Command presses go through run, which sends table commands to the host and the others to the
 * bound scope. What was last drawn is remembered (shownTable_, shown_, texts_ and the command
 * states), so that a change rebuilds only what it must. Each host callback is tested before use,
 * since it may be missing.
 */
#include "mindmap/chrome_ui/mind_map_ribbon.h"

#include "engine/command_registry.h"
#include "kit/core/shortcut_text.h"
#include "kit/ui/kit_paint.h"
#include "kit/ui/widget_style.h"
#include "mindmap/chrome/style_gallery.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

namespace hz::mindmap {

namespace {

// The scrolling area is 8 taller than this (68) and a chip strip 8 shorter (52), so the strip fits
// inside the row.
constexpr int kContentHeight = 60;
constexpr QRgb kTableGreen = 0xFF059669;

// A ribbon icon: a short mark in a rounded frame.
kit::Glyph markGlyph(const QString& mark) {
  // The mark is captured by value because the glyph is called later, at paint time, when the
  // argument is long gone.
  return [mark](QPainter& p, const QRectF& r, const QColor& c) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(c, 1.4));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(r.adjusted(1.5, 1.5, -1.5, -1.5), 4, 4);
    // size() counts UTF-16 units, so a two-letter mark such as MD and a single emoji stored as a
    // surrogate pair both take the smaller font.
    p.setFont(kit::kitFont(mark.size() > 1 ? 8 : 11, 600));
    p.drawText(r, Qt::AlignCenter, mark);
  };
}

// The button's own colour `c` draws just the rim; the disc keeps the given ink colour whatever
// state the button is in.
kit::Glyph dotGlyph(QRgb color) {
  return [color](QPainter& p, const QRectF& r, const QColor& c) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(c, 1));
    p.setBrush(QColor::fromRgba(color));
    p.drawEllipse(r.center(), 8, 8);
  };
}

// A tab of the strip: its label on a background whose top corners are curved.
class RibbonTabButton : public QWidget {
 public:
  // Selection is fixed for the life of a tab widget; a change of tab replaces the widgets in
  // rebuildTabs.
  RibbonTabButton(const RibbonTabSpec& spec, bool selected, std::function<void()> onTap, QWidget* parent)
      : QWidget(parent), spec_(spec), selected_(selected), onTap_(std::move(onTap)) {
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(spec.label);
    setProperty("selected", selected);
    // Measured with the same font that paintEvent uses, so the bold of a selected or special tab
    // is already in the width. A special tab gets 16 more for its table icon.
    const QFontMetrics fm(font());
    setFixedSize(fm.horizontalAdvance(spec.label) + (spec.special ? 46 : 30), 30);
  }
  // Hides the non-virtual QWidget::font(): calls inside this class get this font, calls through a
  // QWidget pointer do not.
  QFont font() const { return kit::kitFont(14, selected_ || spec_.special ? 700 : 400); }

 protected:
  void mouseReleaseEvent(QMouseEvent* e) override {
    // The tap counts only when the pointer is still over the tab at release, so dragging off
    // cancels it.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onTap_) onTap_();
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const kit::KitStyle s = kit::styleFor(this);
    // The same two colours fill the row in MindMapRibbon::paintEvent, which makes the selected tab
    // merge with it; change both places together.
    const QColor strip = s.colors.dark ? QColor(0x2A, 0x2A, 0x2E) : QColor(0xF8, 0xFA, 0xFC);
    const QColor green = QColor::fromRgba(kTableGreen);
    if (selected_) {
      QPainterPath path;
      // The shape reaches 8 below the widget, so its lower rounded corners are clipped away and
      // the tab meets the row with a square edge.
      path.addRoundedRect(QRectF(rect()).adjusted(0, 0, 0, 8), 8, 8);
      p.fillPath(path, strip);
    } else if (spec_.special) {
      p.fillRect(rect(), QColor(green.red(), green.green(), green.blue(), 25));
      p.fillRect(QRectF(0, height() - 2, width(), 2), green);
    }
    QColor text = selected_ ? s.colors.text : s.colors.textCaption;
    if (spec_.special && !selected_) text = green;
    QRectF area = rect();
    if (spec_.special) {
      const QRectF icon(10, height() / 2.0 - 6, 12, 12);
      p.setPen(QPen(green, 1.2));
      p.drawRect(icon);
      p.drawLine(QPointF(icon.left(), icon.center().y()), QPointF(icon.right(), icon.center().y()));
      p.drawLine(QPointF(icon.center().x(), icon.top()), QPointF(icon.center().x(), icon.bottom()));
      // The label is centred in what is left of the icon's right side: the icon ends at 10 + 12 =
      // 22, so the text area starts at 24.
      area.setLeft(icon.right() + 2);
    }
    p.setFont(font());
    p.setPen(text);
    p.drawText(area, Qt::AlignCenter, spec_.label);
  }

 private:
  RibbonTabSpec spec_;
  bool selected_;
  std::function<void()> onTap_;
};

// A chip of the style tab's strips: tinted and framed in the theme colour while active.
class RibbonChip : public QWidget {
 public:
  RibbonChip(QString label, std::function<void()> onTap, QWidget* parent)
      : QWidget(parent), label_(std::move(label)), onTap_(std::move(onTap)) {
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(label_);
    // Measured in the heavier weight that an active chip uses, so the fixed width fits both states
    // and neighbours do not shift when one becomes active.
    const QFontMetrics fm(kit::kitFont(12, 600));
    setFixedSize(fm.horizontalAdvance(label_) + 20, 28);
  }
  // Called from refreshButtons, which runs at the end of each rebuildRow, so a new chip gets its
  // theme colour there; until then theme_ is an invalid colour.
  void setState(bool active, bool enabled, QColor theme) {
    active_ = active;
    enabled_ = enabled;
    theme_ = theme;
    setProperty("active", active);
    update();
  }
  bool isActive() const { return active_; }

 protected:
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (enabled_ && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onTap_) onTap_();
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const kit::KitStyle s = kit::styleFor(this);
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    if (active_) {
      QColor tint = theme_;
      tint.setAlphaF(0.14);
      p.setBrush(tint);
      p.setPen(QPen(theme_, 1.5));
    } else {
      p.setBrush(Qt::NoBrush);
      p.setPen(QPen(s.colors.menu.divider, 1));
    }
    p.drawRoundedRect(r, 14, 14);
    p.setFont(kit::kitFont(12, active_ ? 600 : 400));
    QColor text = active_ ? kit::readableOn(theme_, kit::pageBackground(this)) : s.colors.text;
    // The disabled grey wins over the active text colour, while a disabled chip that is active
    // keeps its tinted frame.
    if (!enabled_) text = QColor(0x9E, 0x9E, 0x9E);
    p.setPen(text);
    p.drawText(rect(), Qt::AlignCenter, label_);
  }

 private:
  QString label_;
  std::function<void()> onTap_;
  bool active_ = false;
  bool enabled_ = true;
  QColor theme_;
};

class RibbonDivider : public QWidget {
 public:
  explicit RibbonDivider(QWidget* parent) : QWidget(parent) { setFixedSize(13, 40); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setPen(QPen(kit::styleFor(this).colors.menu.divider, 1));
    p.drawLine(QPointF(6.5, 4), QPointF(6.5, height() - 4));
  }
};

}  // namespace

// Describes one entry of the row; no widget belongs to it. Kinds other than `button` are told
// apart by `kind` alone. itemsFor also fills this struct with positional braces, so the order of
// the first six fields matters.
struct MindMapRibbon::Item {
  enum Kind { button, divider, quickChips, layoutChips, zoom };
  Kind kind = button;
  QString id;
  QString label;
  QString tooltip;
  kit::Glyph glyph;
  bool dropdown = false;
  QString arrowId;  // a split button: the command of its arrow
  // The command whose keys the tooltip names; empty: the button's own.
  QString keysOf;
  // Shown and hidden by a button beside it: it keeps its room while hidden, so that the
  // centred row does not move under the pointer.
  bool keepsPlace = false;
};

MindMapRibbon::MindMapRibbon(RibbonHost host, QWidget* parent) : QWidget(parent), host_(std::move(host)) {
  setObjectName(QStringLiteral("MindMapRibbon"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 4, 0, 0);
  column->setSpacing(0);
  strip_ = new QWidget(this);
  strip_->setObjectName(QStringLiteral("RibbonTabStrip"));
  stripRow_ = new QHBoxLayout(strip_);
  stripRow_->setContentsMargins(8, 0, 8, 0);
  stripRow_->setSpacing(2);
  column->addWidget(strip_);
  scroll_ = new QScrollArea(this);
  scroll_->setObjectName(QStringLiteral("RibbonContentStrip"));
  scroll_->setFrameShape(QFrame::NoFrame);
  // Lets the row widen with the ribbon, so the stretches at both ends of it centre the buttons; a
  // ribbon narrower than the row scrolls instead.
  scroll_->setWidgetResizable(true);
  scroll_->setFixedHeight(kContentHeight + 8);
  scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  scroll_->viewport()->setAutoFillBackground(false);
  scroll_->setFocusPolicy(Qt::NoFocus);
  column->addWidget(scroll_);
  // Both need the strip and the scroll area made above. No command scope is bound yet, so
  // setCommands draws the states again.
  rebuildTabs();
  rebuildRow();
}

MindMapRibbon::~MindMapRibbon() = default;

void MindMapRibbon::setCommands(engine::CommandRegistry* registry, quint64 scope) {
  // The callback does the least work that fits the change: new tabs when table editing began or
  // ended, a new row when the set of offered buttons differs, otherwise an update in place.
  // rebuildRow ends with refreshButtons, hence the else.
  commands_.bind(registry, scope, [this] {
    const bool table = host_.editingTable && host_.editingTable();
    if (table != shownTable_) rebuildTabs();
    if (shownStates() != shown_) rebuildRow();
    // A caption changes with the document (the grid, the canvas colour) while the
    // command's state stays as it was.
    else if (commands_.changed(commandStates()) || buttonTexts() != texts_) refreshButtons();
  });
  refresh();
}

// Several widgets may lead the same tab; they appear in the order they were added. The QPointer
// turns null if the page deletes its widget, and rebuildRow skips such entries, as it does a null
// `widget`.
void MindMapRibbon::setLeadingWidget(RibbonTab tab, QWidget* widget) {
  leading_ << qMakePair(tab, QPointer<QWidget>(widget));
  if (widget) widget->hide();
  rebuildRow();
}

QWidget* MindMapRibbon::tabWidget(const QString& label) const {
  for (QWidget* w : tabWidgets_)
    if (w->accessibleName() == label) return w;
  return nullptr;
}

// Compares with the label as drawn now, so a button whose caption comes from the host is found by
// that caption and not by its fixed text.
kit::RibbonToolbarButton* MindMapRibbon::button(const QString& label) const {
  // A button that only keeps its room is not offered.
  for (kit::RibbonToolbarButton* b : buttons_)
    if (b->spec().label == label && !b->isHidden()) return b;
  return nullptr;
}

// `index` is the tab's RibbonTab value. tabs_.tap moves the state and answers whether table
// editing has to end; the host ends it before the rebuild, because rebuildTabs asks
// host_.editingTable afresh.
void MindMapRibbon::tapTab(int index) {
  const bool table = host_.editingTable && host_.editingTable();
  const bool endTable = tabs_.tap(index, table);
  if (endTable && host_.finishTable) host_.finishTable();
  rebuildTabs();
  rebuildRow();
}

// host_.editingTable should already answer true when this is called, since rebuildTabs takes from
// it which tabs to draw.
void MindMapRibbon::tableEditingStarted() {
  tabs_.tableEditingStarted();
  rebuildTabs();
  rebuildRow();
}

void MindMapRibbon::editingEnded() {
  const int before = tabs_.current();
  tabs_.editingEnded();
  // The strip may still be drawn for a table although the current tab stays the same, so
  // shownTable_ is checked as well; with neither true there is nothing to redraw.
  if (before != tabs_.current() || shownTable_) {
    rebuildTabs();
    rebuildRow();
  }
}

void MindMapRibbon::refresh() {
  rebuildTabs();
  if (shownStates() != shown_) rebuildRow();
  else refreshButtons();
}

// One entry for each button of the current tab, in table order, with dividers, chips and the zoom
// control left out: the drawing tab gives 11. Without host_.shown the list is empty, and equal to
// shown_ when that is empty too.
QList<bool> MindMapRibbon::shownStates() const {
  QList<bool> out;
  if (!host_.shown) return out;
  for (const Item& item : itemsFor(tabs_.shownContent()))
    if (item.kind == Item::button) out << host_.shown(item.id);
  return out;
}

void MindMapRibbon::rebuildTabs() {
  shownTable_ = host_.editingTable && host_.editingTable();
  // A tab may be rebuilding the strip from its own tap.
  for (QWidget* w : tabWidgets_) {
    // Hidden at once, because deleteLater takes effect only back in the event loop and the old tab
    // would stay visible beside the new ones.
    w->hide();
    w->deleteLater();
  }
  tabWidgets_.clear();
  while (QLayoutItem* item = stripRow_->takeAt(0)) delete item;
  // The loop above removed the stretches along with the tabs, so both are added again; together
  // they centre the tabs.
  stripRow_->addStretch(1);
  for (const RibbonTabSpec& spec : ribbonTabs(shownTable_)) {
    // The enum value, not the place in the strip, identifies a tab, so the numbers hold when
    // ribbonTabs returns a different set.
    const int index = static_cast<int>(spec.tab);
    auto* tab = new RibbonTabButton(spec, index == tabs_.current(), [this, index] { tapTab(index); }, strip_);
    // The editor's tour points at tabs by this name.
    tab->setObjectName(QStringLiteral("ribbonTab:") + spec.label);
    tabWidgets_ << tab;
    stripRow_->addWidget(tab);
  }
  stripRow_->addStretch(1);
}

// Table commands share a single answer from the host and are disabled together; other commands are
// asked one by one in the bound scope.
bool MindMapRibbon::enabledCommand(const QString& id) const {
  if (runsInTable(id)) return host_.tableCommandsEnabled && host_.tableCommandsEnabled();
  return commands_.isEnabled(id);
}

// The prefix alone decides the route. `insert_table` does not start with it and so runs in the
// page's scope, while `table_bold` goes to the host.
bool MindMapRibbon::runsInTable(const QString& id) const { return id.startsWith(QLatin1String("table_")); }

void MindMapRibbon::run(const QString& id) {
  // The table's commands live in the scope of the table being edited.
  if (runsInTable(id)) {
    if (host_.runTableCommand) host_.runTableCommand(id);
    return;
  }
  commands_.run(id);
}

// Two entries, enabled and checked, for each button and then for each chip: the 10 buttons of the
// home tab give 20 when all of them are offered. The order must be stable between calls, because
// the list is compared as a whole with the one passed to commands_.drawn.
QList<bool> MindMapRibbon::commandStates() const {
  QList<bool> out;
  for (const kit::RibbonToolbarButton* button : buttons_) {
    const QString id = button->property("command").toString();
    out << enabledCommand(id) << commands_.isChecked(id);
  }
  for (const auto& [id, chip] : chips_) out << commands_.isEnabled(id) << commands_.isChecked(id);
  return out;
}

// Caption and tooltip of each button, in pairs. As a tooltip names the bound key, a changed
// shortcut also shows up as a difference here.
QStringList MindMapRibbon::buttonTexts() const {
  QStringList out;
  for (const kit::RibbonToolbarButton* button : buttons_) {
    const QString id = button->property("command").toString();
    out << (host_.caption ? host_.caption(id) : QString()) << tooltipOf(button);
  }
  return out;
}

// A tooltip from the host is used as it is, with no key added. Otherwise the fixed text is joined
// with the first bound key of the command named by keysOf, which for `insert_child_topic` is
// `insert_child_node`.
QString MindMapRibbon::tooltipOf(const kit::RibbonToolbarButton* button) const {
  const QString id = button->property("command").toString();
  const QString tip = host_.tooltip ? host_.tooltip(id) : QString();
  if (!tip.isEmpty()) return tip;
  // The key as bound now (the user's own included), not as written down.
  const QString fixed = button->property("fixedTooltip").toString();
  const QString keysOf = button->property("keysOf").toString();
  const QList<QKeySequence> keys = !runsInTable(keysOf) ? commands_.shortcuts(keysOf)
                                   : host_.tableShortcuts ? host_.tableShortcuts(keysOf)
                                                          : QList<QKeySequence>();
  // An empty fixed tooltip, as `table_finish` has, stays empty even if the command has a key.
  return fixed.isEmpty() || keys.isEmpty() ? fixed : kit::withShortcut(fixed, keys.first());
}

void MindMapRibbon::refreshButtons() {
  // Stored before the buttons are updated from the same host answers, so the next comparison in
  // the setCommands callback is against what is on screen.
  texts_ = buttonTexts();
  for (kit::RibbonToolbarButton* button : buttons_) {
    const QString id = button->property("command").toString();
    // Starting from the button's present spec keeps its icon, dropdown mark and split arrow; only
    // the label, tooltip, tap and checked state are replaced.
    kit::RibbonButtonSpec spec = button->spec();
    // A dynamic text gone empty falls back to the fixed one.
    if (host_.caption) {
      const QString caption = host_.caption(id);
      spec.label = caption.isEmpty() ? button->property("fixedLabel").toString() : caption;
    }
    spec.tooltip = tooltipOf(button);
    // A disabled command is expressed by an empty onTap; no other field set here says so.
    spec.onTap = enabledCommand(id) ? std::function<void()>([this, id] { run(id); }) : std::function<void()>();
    spec.isSelected = commands_.isChecked(id);
    button->setSpec(spec);
  }
  const QColor theme = host_.themeColor ? host_.themeColor() : kit::styleFor(this).colors.primary;
  for (const auto& [id, chip] : chips_) {
    // chips_ stores plain QWidget pointers, but addChipStrip is the only place that fills it and
    // adds nothing but RibbonChip, which makes the cast valid.
    static_cast<RibbonChip*>(chip)->setState(commands_.isChecked(id), commands_.isEnabled(id), theme);
  }
  if (zoomSlider_ && host_.zoom) {
    const double scale = host_.zoom();
    // Without the blocker, setting the value would call back into host_.setZoom with the clamped
    // figure. At a scale of 2.5 the slider stops at 200 and the page would be pulled back to 2.0;
    // as it is, the label still reads 250%.
    const QSignalBlocker block(zoomSlider_);
    zoomSlider_->setValue(qRound(std::clamp(scale, 0.3, 2.0) * 100));
    zoomLabel_->setText(QString::number(qRound(scale * 100)) + QLatin1Char('%'));
  }
  // Comes last, to record the states that have just been drawn; the next commands_.changed is
  // judged against them.
  commands_.drawn(commandStates());
}

void MindMapRibbon::addZoomControl(QHBoxLayout* row) {
  auto* box = new QWidget(content_);
  auto* h = new QHBoxLayout(box);
  h->setContentsMargins(4, 0, 4, 0);
  h->setSpacing(4);
  zoomSlider_ = new QSlider(Qt::Horizontal, box);
  zoomSlider_->setObjectName(QStringLiteral("RibbonZoomSlider"));
  // Moves the slider's value from 0 to 30, which emits valueChanged. It must therefore stay ahead
  // of the connect below: after it, building the row would zoom the page to 30% and reach for
  // zoomLabel_ before it exists.
  zoomSlider_->setRange(30, 200);
  zoomSlider_->setFixedWidth(110);
  // Nothing of the ribbon takes the focus: a click on it leaves a card being typed open.
  zoomSlider_->setFocusPolicy(Qt::NoFocus);
  // Slider steps are percent, so 125 becomes a scale of 1.25. The label is then read back from the
  // host, and so shows the zoom the page really took.
  connect(zoomSlider_, &QSlider::valueChanged, this, [this](int v) {
    if (host_.setZoom) host_.setZoom(v / 100.0);
    if (host_.zoom) zoomLabel_->setText(QString::number(qRound(host_.zoom() * 100)) + QLatin1Char('%'));
  });
  zoomLabel_ = new QLabel(box);
  zoomLabel_->setObjectName(QStringLiteral("RibbonZoomLabel"));
  QFont f = kit::kitFont(12, 600);
  zoomLabel_->setFont(f);
  zoomLabel_->setFixedWidth(44);
  zoomLabel_->setCursor(Qt::PointingHandCursor);
  // A QLabel has no clicked signal, so eventFilter catches the release on it.
  zoomLabel_->installEventFilter(this);
  h->addWidget(zoomSlider_);
  h->addWidget(zoomLabel_);
  row->addWidget(box);
}

void MindMapRibbon::addChipStrip(QHBoxLayout* row, const QList<QPair<QString, QString>>& chips, int maxWidth) {
  auto* area = new QScrollArea(content_);
  area->setFrameShape(QFrame::NoFrame);
  area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  area->setWidgetResizable(true);
  area->viewport()->setAutoFillBackground(false);
  area->setFocusPolicy(Qt::NoFocus);
  auto* inner = new QWidget(area);
  inner->setAutoFillBackground(false);
  auto* h = new QHBoxLayout(inner);
  h->setContentsMargins(2, 0, 2, 0);
  h->setSpacing(6);
  // Adds up the natural width: 4 for the side margins, then each chip plus 6. Chips of 50, 60 and
  // 70 give 4 + 56 + 66 + 76 = 202; beyond maxWidth the strip is capped and scrolls on its own.
  int width = 4;
  for (const auto& entry : chips) {
    const QString& id = entry.first;
    const QString& label = entry.second;
    // `id` is a reference into a list that does not outlive rebuildRow, but the capture copies the
    // string, so the chip can use it later.
    auto* chip = new RibbonChip(label, [this, id] { run(id); }, inner);
    chip->setProperty("command", id);
    chips_ << qMakePair(id, static_cast<QWidget*>(chip));
    h->addWidget(chip);
    width += chip->width() + 6;
  }
  area->setWidget(inner);
  area->setFixedSize(std::min(width, maxWidth), kContentHeight - 8);
  row->addWidget(area);
}

// Replaces the whole row for the current tab. The pointers to the old widgets are dropped first,
// because those widgets go away after this call; zoomSlider_ then stays null on a tab without the
// zoom control, which refreshButtons tests.
void MindMapRibbon::rebuildRow() {
  buttons_.clear();
  chips_.clear();
  zoomSlider_.clear();
  zoomLabel_.clear();
  // Leading widgets stay: they belong to the page.
  for (auto& [tab, w] : leading_)
    if (w) {
      // Moved out of the old content widget, which would otherwise delete them with its other
      // children.
      w->hide();
      w->setParent(this);
    }
  // Has no parent for now; setWidget below hands it to the scroll area.
  content_ = new QWidget;
  content_->setAutoFillBackground(false);
  auto* row = new QHBoxLayout(content_);
  row->setContentsMargins(8, 2, 8, 2);
  row->setSpacing(2);
  row->addStretch(1);
  const RibbonTab tab = tabs_.shownContent();
  for (auto& [t, w] : leading_) {
    if (t != tab || !w) continue;
    w->setParent(content_);
    row->addWidget(w);
    // Needed because the widget was hidden when it was taken out of the previous row, and
    // setParent does not show it again.
    w->show();
    row->addWidget(new RibbonDivider(content_));
  }
  // The ids are built from the position in quickStyles(), starting at quick_style_0, so the
  // commands must be registered in the same order.
  QList<QPair<QString, QString>> quick;
  for (int i = 0; i < quickStyles().size(); ++i)
    quick << qMakePair(QStringLiteral("quick_style_%1").arg(i), quickStyles()[i].label);
  QList<QPair<QString, QString>> layouts;
  for (const LayoutChip& c : layoutChips())
    layouts << qMakePair(QStringLiteral("layout_") + QString::fromLatin1(layoutName(c.layout)), c.label);
  // Remembered for refresh and the setCommands callback, which rebuild the row only when the
  // answers differ from these.
  shown_ = shownStates();
  for (const Item& item : itemsFor(tab)) {
    // A hidden button is normally not created at all. One with keepsPlace is created and then
    // hidden, so it is in buttons_ and is kept up to date like the rest.
    const bool hidden = item.kind == Item::button && host_.shown && !host_.shown(item.id);
    if (hidden && !item.keepsPlace) continue;
    switch (item.kind) {
      case Item::divider:
        row->addWidget(new RibbonDivider(content_));
        break;
      case Item::quickChips:
        addChipStrip(row, quick, 420);
        break;
      case Item::layoutChips:
        addChipStrip(row, layouts, 480);
        break;
      case Item::zoom:
        addZoomControl(row);
        break;
      case Item::button: {
        kit::RibbonButtonSpec spec;
        spec.icon = item.glyph ? item.glyph : markGlyph(item.label.left(1));
        spec.label = item.label;
        spec.tooltip = item.tooltip;
        spec.hasDropdown = item.dropdown;
        if (!item.arrowId.isEmpty()) {
          spec.isSplit = true;
          // Whether the arrow's command is enabled is asked at the moment of the tap, because
          // commandStates does not cover arrow commands and the button is not redrawn for them.
          spec.onDropdownTap = [this, arrow = item.arrowId] {
            if (enabledCommand(arrow)) run(arrow);
          };
        }
        auto* b = new kit::RibbonToolbarButton(spec, content_);
        // refreshButtons, tooltipOf and commandStates work from these properties. The fixed texts
        // are kept apart from the spec because a host caption overwrites spec.label, and they are
        // the fallback once that caption is empty.
        b->setProperty("command", item.id);
        b->setProperty("fixedLabel", item.label);
        b->setProperty("fixedTooltip", item.tooltip);
        b->setProperty("keysOf", item.keysOf.isEmpty() ? item.id : item.keysOf);
        buttons_ << b;
        row->addWidget(b);
        if (hidden) {
          QSizePolicy keep = b->sizePolicy();
          keep.setRetainSizeWhenHidden(true);
          b->setSizePolicy(keep);
          b->hide();
        }
        break;
      }
    }
  }
  row->addStretch(1);
  // The old row is taken out first because setWidget deletes the widget it replaces at once, and
  // this may be running from a click on a button inside that row. deleteLater waits until the
  // click has been handled.
  QWidget* old = scroll_->takeWidget();
  scroll_->setWidget(content_);
  if (old) old->deleteLater();
  // Gives the new buttons and chips their taps, enabled and checked states; up to here they carry
  // just the fixed texts.
  refreshButtons();
}

// The table of the ribbon's contents, built anew for each call. The same command may stand in two
// tabs, as `ai_rewrite` does in home and learning. Whether an entry is offered is decided by
// host_.shown and not here.
QList<MindMapRibbon::Item> MindMapRibbon::itemsFor(RibbonTab tab) const {
  auto b = [](const char* id, const char* label, const char* tip, kit::Glyph g = {}, bool dropdown = false) {
    Item i;
    i.id = QString::fromLatin1(id);
    i.label = QString::fromUtf8(label);
    i.tooltip = QString::fromUtf8(tip);
    i.glyph = std::move(g);
    i.dropdown = dropdown;
    return i;
  };
  auto m = [](const char* mark) { return markGlyph(QString::fromUtf8(mark)); };
  // This helper and the two after it take an item by value and return the changed copy, so they
  // can be wrapped around b(...) inside the lists.
  auto split = [](Item i, const char* arrow) {
    i.arrowId = QString::fromLatin1(arrow);
    return i;
  };
  auto keysOf = [](Item i, const char* id) {
    i.keysOf = QString::fromLatin1(id);
    return i;
  };
  auto keep = [](Item i) {
    i.keepsPlace = true;
    return i;
  };
  // Positional: kind, id, label, tooltip, glyph, dropdown; the remaining fields keep their
  // defaults.
  const Item div{Item::divider, {}, {}, {}, {}, false};
  switch (tab) {
    case RibbonTab::file:
      return {b("new_mind_map", "新建", "新建思维导图", m("+")),
              b("open_file", "打开", "打开 .qmind 文件", m("↗")),
              b("import_markdown", "导入", "导入 Markdown 大纲", m("MD")),
              div,
              b("save_file", "保存", "保存", m("S")),
              b("save_as", "另存为", "另存为 .qmind 文件", m("S+")),
              div,
              b("export", "导出", "导出为图片、PDF 或 Markdown", m("↓")),
              b("export_png", "PNG", "导出 PNG 高清图片", m("P")),
              b("export_pdf", "PDF", "导出 PDF 文档", m("D")),
              b("export_markdown", "Markdown", "导出 Markdown 文档", m("M")),
              div,
              b("document_password", "加密", "设置或移除导图访问密码", m("🔒"))};
    case RibbonTab::home:
      // The paste and delete buttons are split: the button runs the command itself and its arrow
      // runs the matching menu command.
      return {split(b("paste", "粘贴", "粘贴节点", m("V")), "paste_menu"),
              div,
              b("insert_sibling_node", "同级主题", "插入同级主题", m("="), true),
              keysOf(b("insert_child_topic", "子主题", "插入子主题", m("↳")), "insert_child_node"),
              b("insert_parent_node", "父主题", "插入父主题", m("↰")),
              b("ai_rewrite", "AI 改写", "框选若干主题后，写一句要求让 AI 专项重做这一部分", m("AI")),
              b("add_floating_topic", "浮动主题", "添加浮动主题", m("◇")),
              b("add_multiple_topics", "多个主题", "批量添加多个主题", m("≡")),
              split(b("delete", "删除", "删除选中分支", m("✕")), "delete_menu"),
              div,
              b("relation_line", "关系线", "添加主题关联线", m("⤳"), true),
              b("add_summary", "概要", "添加括号概要", m("}"))};
    case RibbonTab::insert:
      return {b("edit_tags", "添加标签", "为节点添加/管理分类标签 (支持一键选用历史标签)", m("#")),
              b("tags_overview", "标签总览", "查看导图所有标签及关联节点", m("≡")),
              div,
              b("insert_image", "图片", "插入本地图片", m("▣")),
              b("insert_table", "表格", "插入/编辑结构化对比表格", m("▦")),
              b("insert_equation", "公式", "插入数学与医学公式 (LaTeX)", m("∑")),
              div,
              b("edit_hyperlink", "超链接", "插入超链接", m("⛓")),
              b("add_voice_memo", "语音备注", "录制并附加语音备注", m("♪")),
              b("add_attachment", "附件", "关联本地参考附件文档", m("📎"))};
    case RibbonTab::drawing:
      return {b("ink_pen", "钢笔", "钢笔：在画布上自由书写", m("✎")),
              b("ink_marker", "马克笔", "马克笔：粗笔标注", m("M")),
              b("ink_highlighter", "荧光笔", "荧光笔：半透明高亮", m("H")),
              b("ink_eraser", "橡皮擦", "橡皮擦：擦除笔迹", m("⌫")),
              b("ink_lasso", "套索", "套索：框选笔迹", m("◌")),
              div,
              b("ink_color_black", "黑色", "黑色", dotGlyph(0xFF000000)),
              b("ink_color_blue", "蓝色", "蓝色", dotGlyph(0xFF2563EB)),
              b("ink_color_green", "绿色", "绿色", dotGlyph(0xFF16A34A)),
              b("ink_color_red", "红色", "红色", dotGlyph(0xFFDC2626)),
              div,
              b("ink_undo_stroke", "撤销笔迹", "撤销最后一笔", m("↶")),
              b("ink_clear", "清空笔迹", "清空画布上的全部笔迹", m("✕"))};
    case RibbonTab::style:
      return {b("style_gallery", "风格画廊", "思维导图风格画廊", m("▚")),
              Item{Item::quickChips, {}, {}, {}, {}, false},
              div,
              b("shape_picker", "节点形状", "细调节点外框 (圆角/直角/胶囊/下划线/气泡)", m("▢")),
              b("connector_picker", "连线形态", "细调连接线 (平滑曲线/大括号折线/锐角直线)", m("∿")),
              b("rainbow_branches", "彩虹分支", "各主分支独立自动分配协调色彩", m("◐")),
              div,
              Item{Item::layoutChips, {}, {}, {}, {}, false}};
    case RibbonTab::view:
      return {b("zoom_reset", "适应画布", "缩放并居中，完整显示整张导图", m("⤢")),
              b("scroll_to_top", "回到顶部", "视野平滑回到导图顶部起始位置", m("⤒")),
              b("zoom_out", "缩小", "以当前屏幕中心为基准缩小视野 (-20%)", m("−")),
              Item{Item::zoom, {}, {}, {}, {}, false},
              b("zoom_in", "放大", "以当前屏幕中心为基准放大视野 (+20%)", m("+")),
              b("zoom_100", "100%", "恢复 100% 原始比例", m("1:1")),
              div,
              b("expand_all", "展开全部", "递归展开整张导图的所有分支", m("⊞")),
              b("collapse_all", "折叠全部", "仅保留中心主题，折叠所有子分支", m("⊟")),
              b("expand_level_1", "展开至1级", "折叠并仅展示一级主题分支", m("1")),
              b("expand_level_2", "展开至2级", "折叠并仅展示一二级分支", m("2")),
              b("expand_level_3", "展开至3级", "折叠并展示前三级分支", m("3")),
              div,
              b("toggle_outline", "大纲视图", "切换侧边大纲笔记树状列表", m("☰")),
              b("toggle_zen_mode", "全屏模式", "隐藏全部工具栏，全屏沉浸浏览导图 (Esc 退出)", m("⛶")),
              div,
              b("cycle_canvas_grid", "背景:纯净",
                "切换画布背景网格 (纯净 / 细密方格(20px) / 宽松方格(40px) / 点阵网格)", m("#")),
              b("canvas_color", "画布纯色", "自选画布纯色背景颜色或恢复默认", m("◩")),
              b("toggle_property_pane", "隐藏属性", "展开或收起右侧属性面板", m("▥"))};
    case RibbonTab::learning:
      // The two recitation buttons marked with keep hold their room while hidden; the other
      // buttons of this tab close up when they are not offered.
      return {b("ask_ai", "问 AI", "选定节点一键呼叫 AI 深入精讲", m("AI")),
              b("ai_rewrite", "AI 改写", "框选若干主题后，写一句要求让 AI 专项重做这一部分", m("✎")),
              b("ai_mnemonic", "助记口诀", "AI 智能生成趣味押韵顺口溜", m("♫")),
              b("ai_restructure", "AI 重排去重", "固定某一级及以上不动，下面的主题按复习逻辑重排、重新归属，可先去重整合", m("⇅")),
              b("ai_restructure_revert", "撤回 AI 重排", "一步回到最近一次 AI 重排之前", m("↺")),
              div,
              b("ai_questions", "AI 出题", "基于考点命制客观题", m("?")),
              b("ai_flashcards", "生成复习闪卡", "一键将思维簿抽取并转换为复习闪卡", m("❏")),
              b("open_flashcard_review", "进入闪卡复习", "开始艾宾浩斯间隔复习闪卡", m("▶")),
              b("quiz_hub", "我的题库", "打开本导图的题库", m("☷")),
              div,
              b("toggle_recitation", "背诵自测", "开启背诵遮挡自测模式，考点自动隐藏，点击节点揭晓答案", m("◑")),
              keep(b("recite_hide_all", "全部重新遮挡", "重新隐藏遮挡所有考点节点", m("◐"))),
              keep(b("recite_reveal_all", "一键全部显现", "临时揭晓当前所有遮挡考点", m("○"))),
              div,
              b("topic_lesson", "考点精讲", "针对当前选中的节点知识点呼叫芮可 AI 导师深度启发讲解", m("讲")),
              b("map_flashcard_doc", "闪卡笔记", "打开沉浸式闪卡笔记编辑器，支持 ==、<=>、{{挖空}} 极速制卡", m("卡")),
              b("pomodoro", "番茄专注", "开启 25 分钟沉浸医学复习计时", m("🍅")),
              b("speak_topic", "语音朗读", "语音朗读并精听当前选中的考点内容", m("♪")),
              div,
              b("qelt_add_vok", "衍生关联", "手写衍生关联 (衍)", m("衍")),
              b("qelt_add_tesk", "要点汇整", "手写要点汇整 (要/文字)", m("要")),
              b("qelt_add_kivrel", "发散构想", "手写发散构想 (散)", m("散")),
              b("qelt_add_ravel", "推理链条", "手动画推理链条 (推)", m("推"))};
    case RibbonTab::tableEdit:
      // Each id here starts with `table_`, which is what sends it to the table being edited. An
      // entry without that prefix would run in the page's scope.
      return {b("table_insert_row_above", "向上插入行", "在当前所在行上方插入一行", m("↑")),
              b("table_insert_row_below", "向下插入行", "在当前所在行下方插入一行", m("↓")),
              b("table_delete_row", "删除所在行", "删除当前光标所在的行", m("−")),
              div,
              b("table_insert_col_left", "向左插入列", "在当前所在列左侧插入一列", m("←")),
              b("table_insert_col_right", "向右插入列", "在当前所在列右侧插入一列", m("→")),
              b("table_delete_col", "删除所在列", "删除当前光标所在的列", m("|")),
              div,
              b("table_merge_cells", "合并单元格", "合并选中的多个单元格", m("⇥")),
              b("table_split_cells", "拆分单元格", "拆分当前选中的合并单元格", m("⇹")),
              div,
              b("table_bold", "加粗", "切换文字加粗", kit::glyphs::bold),
              b("table_italic", "斜体", "切换文字斜体", kit::glyphs::italic),
              b("table_underline", "下划线", "切换文字下划线", kit::glyphs::underline),
              b("table_text_color", "文字颜色", "设置选中文本或单元格文字颜色", m("A")),
              b("table_highlight", "背景高亮", "设置选中文本或框选单元格背景高亮底色", m("▤")),
              div,
              b("table_distribute_cols", "平分列宽", "平均分布所有列宽", m("⫼")),
              b("table_color", "表格颜色", "自定义表格主题配色", m("◧")),
              b("table_copy_markdown", "复制Markdown", "复制为 Markdown 表格文本", m("MD")),
              b("table_delete", "删除表格", "彻底删除整个表格", m("✕")),
              div,
              b("table_finish", "完成编辑", "", m("✓"))};
  }
  // Reached for a value that no case handles; the row is then empty apart from any leading
  // widgets.
  return {};
}

bool MindMapRibbon::eventFilter(QObject* watched, QEvent* event) {
  // Clicking the percentage restores 100 %.
  if (watched == zoomLabel_ && event->type() == QEvent::MouseButtonRelease) {
    // Goes through run like the 100% button. Returning true keeps the release from the label
    // itself.
    run(QStringLiteral("zoom_100"));
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void MindMapRibbon::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const kit::KitStyle s = kit::styleFor(this);
  const QColor strip = s.colors.dark ? QColor(0x2A, 0x2A, 0x2E) : QColor(0xF8, 0xFA, 0xFC);
  // Paints from the top of the scroll area down, leaving the tab strip on the page's own
  // background. It shows through because the viewport and the content widget do not fill theirs.
  p.fillRect(QRect(0, scroll_->y(), width(), height() - scroll_->y()), strip);
  p.setPen(QPen(s.colors.menu.divider, 1));
  // Half a pixel up, so that the line lies within the ribbon's last pixel row and is not cut off.
  p.drawLine(QPointF(0, height() - 0.5), QPointF(width(), height() - 0.5));
}

}  // namespace hz::mindmap
