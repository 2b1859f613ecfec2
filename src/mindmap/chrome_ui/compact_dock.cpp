/*
 * Builds the widgets of the compact chrome, the quick style bar, the toolbar and the docked panel,
 * and paints the cards behind them. Buttons are not updated in place: refresh drops them and
 * rebuilds all three parts from CompactDockState and the host's callbacks, and a tap changes that
 * state or runs a command and then refreshes again. While the buttons are made, shownCommands_
 * collects their commands; the states of these are handed to commands_ at the end and decide
 * whether a later notification needs another rebuild. The host's callbacks may be unset, so each
 * use tests them first.
 */
#include "mindmap/chrome_ui/compact_dock.h"

#include "mindmap/chrome_ui/compact_save_as_page.h"

#include "kit/ui/box_look.h"
#include "kit/ui/kit_paint.h"
#include "kit/ui/widget_style.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace hz::mindmap {

namespace {

constexpr int kDockBarHeight = 56;
constexpr int kStyleBarHeight = 42;
constexpr int kTabStripHeight = 42;
// The panel's height: its remembered 300, kept within 240..420 (no on-screen keyboard here).
constexpr int kDockPanelHeight = std::clamp(300, 240, 420);
constexpr int kPanelColumns = 3;

// The circle spans 2.5 to 19.5, so even the 3 wide ring, which adds 1.5 on each side, stays within
// the 22 pixels. Without a colour the inside stays transparent and a slash is drawn across it.
QIcon swatchIcon(std::optional<Argb> color, bool ringed, const QColor& ring) {
  QPixmap pm(22, 22);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r(2.5, 2.5, 17, 17);
  p.setPen(QPen(ringed ? ring : QColor(128, 128, 128, 140), ringed ? 3 : 1));
  p.setBrush(color ? QColor::fromRgba(*color) : QColor(Qt::transparent));
  p.drawEllipse(r);
  if (!color) {
    // The swatch that clears: a prohibition sign.
    p.setPen(QPen(QColor(128, 128, 128), 1.5));
    p.drawLine(QPointF(6, 16), QPointF(16, 6));
  }
  return QIcon(pm);
}

QWidget* styledBox(const QString& name, QWidget* parent) {
  auto* w = new QWidget(parent);
  w->setObjectName(name);
  // A plain QWidget does not paint a style sheet background without this attribute.
  w->setAttribute(Qt::WA_StyledBackground);
  return w;
}

void dropButtons(QList<QAbstractButton*>& buttons) {
  // A button may be rebuilding the chrome from its own tap.
  for (QAbstractButton* b : buttons) {
    // Deleting at once could destroy the button whose clicked signal is still being delivered.
    // deleteLater waits for the event loop, and hiding keeps the old button from showing beside
    // its replacement until then.
    b->hide();
    b->deleteLater();
  }
  // Emptying the list keeps the lookups by label from returning a button that is about to go.
  buttons.clear();
}

// takeAt hands over the item, and deleting an item does not delete its widget, so the widget is
// let go separately. Nested layouts, such as the panel's grids, are emptied first; the delete then
// removes the layout itself, which is its own item. Buttons that went through dropButtons arrive
// here a second time, which deleteLater allows.
void clearLayout(QLayout* layout) {
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->deleteLater();
    }
    if (QLayout* inner = item->layout()) clearLayout(inner);
    delete item;
  }
}

}  // namespace

// The containers and their layouts made here live as long as the chrome, and the rebuild functions
// only refill them. The closing refresh already calls the host, so its callbacks must work before
// the constructor returns, while the commands are bound later by setCommands.
MindMapCompactChrome::MindMapCompactChrome(CompactChromeHost host, QWidget* parent)
    : QWidget(parent), host_(std::move(host)) {
  setObjectName(QStringLiteral("MindMapCompactChrome"));
  // The height is taken from the size hint and does not stretch, which is why refresh ends with
  // updateGeometry when the style bar or the panel has come or gone.
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 6, 0, 0);
  column->setSpacing(6);
  styleBar_ = styledBox(QStringLiteral("CompactStyleBar"), this);
  styleBar_->setFixedHeight(kStyleBarHeight);
  // A layout constructed on a widget installs itself there, so the pointer is not kept. The
  // rebuild functions cast layout() back to this exact type; changing it here means changing the
  // casts.
  new QHBoxLayout(styleBar_);
  toolbar_ = styledBox(QStringLiteral("CompactToolbar"), this);
  toolbar_->setFixedHeight(kDockBarHeight);
  new QHBoxLayout(toolbar_);
  column->addWidget(styleBar_, 0, Qt::AlignHCenter);
  column->addWidget(toolbar_, 0, Qt::AlignHCenter);
  panel_ = styledBox(QStringLiteral("CompactDockPanel"), this);
  panel_->setFixedHeight(kDockPanelHeight);
  auto* panelColumn = new QVBoxLayout(panel_);
  panelColumn->setContentsMargins(0, 0, 0, 0);
  panelColumn->setSpacing(0);
  tabStrip_ = new QWidget(panel_);
  tabStrip_->setFixedHeight(kTabStripHeight);
  new QHBoxLayout(tabStrip_);
  panelColumn->addWidget(tabStrip_);
  // The panel has a fixed height, so a tab with more sections than fit scrolls inside it.
  auto* scroll = new QScrollArea(panel_);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->viewport()->setAutoFillBackground(false);
  body_ = new QWidget(scroll);
  body_->setAutoFillBackground(false);
  new QVBoxLayout(body_);
  scroll->setWidget(body_);
  panelColumn->addWidget(scroll, 1);
  column->addWidget(panel_);
  refresh();
}

MindMapCompactChrome::~MindMapCompactChrome() = default;

// The bound callback rebuilds only if the toolbar kind or the state of a shown command differs
// from what was last drawn. Other notifications leave the buttons alone.
void MindMapCompactChrome::setCommands(engine::CommandRegistry* registry, quint64 scope) {
  commands_.bind(registry, scope, [this] {
    const RavelNode* target = host_.target ? host_.target() : nullptr;
    const CompactToolbar wanted = compactToolbarFor(host_.multiSelectMode && host_.multiSelectMode(),
                                                    host_.selectedCount ? host_.selectedCount() : 0, target != nullptr);
    if (wanted != shown_ || commands_.changed(commandStates())) refresh();
  });
  refresh();
}

// A host without this callback counts as writable.
bool MindMapCompactChrome::writable() const { return !host_.writable || host_.writable(); }

// The states follow the order of shownCommands_, which changes only during a refresh, so between
// refreshes old and new states compare position by position.
QList<bool> MindMapCompactChrome::commandStates() const { return commands_.states(shownCommands_); }

void MindMapCompactChrome::selectionCleared() {
  state_.selectionCleared();
  refresh();
}

// Closes the panel only: its tab is remembered and the style bar stays. With the panel already
// closed there is nothing to rebuild.
void MindMapCompactChrome::editingStarted() {
  if (!state_.panelOpen()) return;
  state_.collapse();
  refresh();
}

void MindMapCompactChrome::refresh() {
  // makeButton appends to this list, so it is emptied before the rebuilds, or commands of dropped
  // buttons would stay in it. For the same reason the states are reported only after all three
  // rebuilds, when the list is complete.
  shownCommands_.clear();
  rebuildToolbar();
  rebuildStyleBar();
  rebuildPanel();
  commands_.drawn(commandStates());
  updateGeometry();
}

// Enabling, the checked look, running and the recorded state all pass through this mapping, so a
// button shows the state of the very command it would run. Commands other than the three below
// stay the same while typing.
QString MindMapCompactChrome::typedFormat(const QString& command) const {
  if (!host_.typing || !host_.typing()) return command;
  // While a topic is typed, B, I and U format its selected characters.
  if (command == QLatin1String("topic_bold")) return QStringLiteral("format_bold");
  if (command == QLatin1String("topic_italic")) return QStringLiteral("format_italic");
  if (command == QLatin1String("topic_underline")) return QStringLiteral("format_underline");
  return command;
}

// A button without a command, which switches the panel, the style bar or a file page, needs only a
// writable map.
bool MindMapCompactChrome::buttonEnabled(const CompactButton& button) const {
  if (!button.command.isEmpty()) return commands_.isEnabled(typedFormat(button.command));
  return writable();
}

// The style button is lit by the style bar or by the panel on the format tab, either one being
// enough. A tab button is lit only while the panel is open, although the tab itself is remembered
// when it closes.
bool MindMapCompactChrome::buttonActive(const CompactButton& button) const {
  if (button.styleBar)
    return state_.styleBarWanted() || (state_.panelOpen() && state_.tab() == static_cast<int>(CompactTab::format));
  if (button.panelTab >= 0) return state_.panelOpen() && state_.tab() == button.panelTab;
  return commands_.isChecked(typedFormat(button.command));
}

void MindMapCompactChrome::tap(const CompactButton& button) {
  // Checked again at the tap, since the state may have changed after the button was drawn.
  if (!buttonEnabled(button)) return;
  // The order decides what a button does: a file page comes before a command, and only a button
  // with neither toggles the style bar or the panel.
  if (button.filePage >= 0) {
    state_.openFilePage(button.filePage);
  } else if (!button.command.isEmpty()) {
    // The command may change the selection or the map; the refresh at the end reads the target
    // afresh.
    commands_.run(typedFormat(button.command));
    if (button.closesPanel) state_.collapse();
  } else {
    // Text being typed is finished before the panel or the style bar is toggled. Command buttons
    // skip this, so that a format command can still act on the characters selected in the editor.
    if (host_.finishTyping) host_.finishTyping();
    if (button.styleBar) state_.toggleStyleBar();
    else state_.togglePanel(button.panelTab);
  }
  refresh();
}

namespace {

// Matches the accessible name, which makeButton sets to the label or, for the style bar's colour
// dots without one, to the tooltip. The first match wins, and the result is null when no such
// button is shown.
QAbstractButton* buttonNamed(const QList<QAbstractButton*>& buttons, const QString& label) {
  for (QAbstractButton* b : buttons)
    if (b->accessibleName() == label) return b;
  return nullptr;
}

}  // namespace

QAbstractButton* MindMapCompactChrome::toolbarButton(const QString& label) const { return buttonNamed(toolbarButtons_, label); }
QAbstractButton* MindMapCompactChrome::styleBarButton(const QString& label) const { return buttonNamed(styleButtons_, label); }
QAbstractButton* MindMapCompactChrome::panelTabButton(const QString& label) const { return buttonNamed(tabButtons_, label); }
QAbstractButton* MindMapCompactChrome::panelButton(const QString& label) const { return buttonNamed(panelButtons_, label); }

// Makes one button for any of the three parts. compact gives the tighter look of the toolbar and
// the style bar, framed adds the border of the panel's ordinary buttons, and a valid textOverride
// replaces the text colour chosen from the state. The caller adds the result to a layout and to
// the list that dropButtons later empties.
QAbstractButton* MindMapCompactChrome::makeButton(const CompactButton& button, QWidget* parent, bool compact, bool framed,
                                                  QColor textOverride) {
  const kit::KitStyle style = kit::styleFor(this);
  const QColor theme = host_.themeColor ? host_.themeColor() : style.colors.primary;
  auto* b = new QToolButton(parent);
  // The host may supply another visible text for a command. The accessible name still comes from
  // the button itself, so lookups by label are not affected.
  const QString caption = host_.caption && !button.command.isEmpty() ? host_.caption(button.command) : QString();
  b->setText(caption.isEmpty() ? button.label : caption);
  b->setToolTip(button.tooltip);
  b->setAccessibleName(button.label.isEmpty() ? button.tooltip : button.label);
  // A tap leaves the keyboard focus where it was, for instance in the topic being typed.
  b->setFocusPolicy(Qt::NoFocus);
  b->setCursor(Qt::PointingHandCursor);
  b->setProperty("command", button.command);
  const bool enabled = buttonEnabled(button);
  // A disabled button is never drawn as active, even if its command is checked. For the text, the
  // later test wins: danger or plain, then active, then disabled, then the override.
  const bool active = enabled && buttonActive(button);
  b->setEnabled(enabled);
  QColor text = button.danger ? style.colors.danger : style.colors.pageText;
  if (active) text = theme;
  if (!enabled) text = style.colors.pageTextFaint;
  QColor fill = Qt::transparent;
  if (active) {
    fill = theme;
    fill.setAlphaF(0.16);
  }
  if (const TopicStyleAction* a = topicStyleAction(button.command);
      a && (a->kind == TopicStyleKind::textColor || a->kind == TopicStyleKind::fill)) {
    b->setIcon(swatchIcon(a->swatch, active, theme));
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // In the panel the ring around the swatch is mark enough, so the tinted background is dropped;
    // the compact dots keep both.
    if (!compact) fill = Qt::transparent;
  }
  if (textOverride.isValid()) text = textOverride;
  kit::BoxLook look;
  look.text = kit::fixedColor(text);
  look.textAsGiven = true;  // the dock's own colours, chosen for its surface
  if (fill.alpha() > 0) look.fill = kit::fixedColor(fill);
  if (framed) look.border = kit::fixedColor(style.colors.disabledFill);
  look.radius = 10;
  look.padding = compact ? QMargins(8, 4, 8, 4) : QMargins(10, 6, 10, 6);
  look.hoverFill = kit::fixedColor(style.colors.disabledFill);
  kit::useBoxLook(b, look);
  b->setFont(kit::kitFont(compact ? 13 : 12, active ? 600 : 400));
  // Captured by value, because the button lists are local to the rebuild functions and gone by the
  // time of a tap.
  connect(b, &QAbstractButton::clicked, this, [this, button] { tap(button); });
  // The mapped command is recorded: during typing, a change of "format_bold" rather than
  // "topic_bold" has to trigger the redraw.
  if (!button.command.isEmpty()) shownCommands_ << typedFormat(button.command);
  return b;
}

void MindMapCompactChrome::rebuildToolbar() {
  const RavelNode* target = host_.target ? host_.target() : nullptr;
  const int count = host_.selectedCount ? host_.selectedCount() : 0;
  // Remembered for the callback in setCommands, which compares the wanted toolbar with this one.
  shown_ = compactToolbarFor(host_.multiSelectMode && host_.multiSelectMode(), count, target != nullptr);
  dropButtons(toolbarButtons_);
  auto* row = static_cast<QHBoxLayout*>(toolbar_->layout());
  clearLayout(row);
  row->setContentsMargins(10, 4, 10, 4);
  row->setSpacing(2);
  // The old badge sat in the row just cleared and is about to be deleted. Only the multi-selection
  // toolbar makes a new one, so in the other cases the pointer has to stay null.
  badge_ = nullptr;
  QList<CompactButton> buttons;
  switch (shown_) {
    case CompactToolbar::global: buttons = globalDockButtons(); break;
    case CompactToolbar::node: buttons = nodeToolbarButtons(host_.targetIsRoot && host_.targetIsRoot()); break;
    case CompactToolbar::multiSelect: {
      buttons = multiSelectButtons();
      badge_ = new QLabel(QStringLiteral("已选 %1").arg(count), toolbar_);
      badge_->setObjectName(QStringLiteral("CompactSelectionBadge"));
      const QColor theme = host_.themeColor ? host_.themeColor() : kit::styleFor(this).colors.primary;
      {
        kit::BoxLook look;
        look.fill = kit::fixedColor(theme);
        look.text = kit::fixedColor(Qt::white);
        look.radius = 9;
        look.padding = QMargins(8, 3, 8, 3);
        kit::useBoxLook(badge_, look);
        kit::setFontWeight(badge_, QFont::DemiBold);
      }
      row->addWidget(badge_);
      break;
    }
  }
  for (const CompactButton& button : buttons) {
    QAbstractButton* b = makeButton(button, toolbar_, true);
    toolbarButtons_ << b;
    row->addWidget(b);
  }
}

void MindMapCompactChrome::rebuildStyleBar() {
  dropButtons(styleButtons_);
  auto* row = static_cast<QHBoxLayout*>(styleBar_->layout());
  clearLayout(row);
  row->setContentsMargins(10, 2, 10, 2);
  row->setSpacing(2);
  const RavelNode* target = host_.target ? host_.target() : nullptr;
  // Without a topic the bar is hidden but the wish for it is kept, so it returns with the next
  // target unless selectionCleared has ended it.
  const bool shown = state_.styleBarWanted() && target;
  styleBar_->setVisible(shown);
  if (!shown) return;
  auto add = [&](const CompactButton& b) {
    QAbstractButton* button = makeButton(b, styleBar_, true);
    styleButtons_ << button;
    row->addWidget(button);
  };
  // These ids must exist in topicStyleActions(), as the result is used without a null test. The
  // smaller-font button comes last so that the size label added after the loop stands between it
  // and the bigger-font button.
  for (const char* id : {"topic_bold", "topic_italic", "topic_underline", "topic_font_smaller"}) {
    const TopicStyleAction* a = topicStyleAction(QString::fromLatin1(id));
    add({a->label, a->label, a->command});
  }
  auto* size = new QLabel(QString::number(topicFontSize(*target)), styleBar_);
  size->setObjectName(QStringLiteral("CompactFontSize"));
  row->addWidget(size);
  const TopicStyleAction* bigger = topicStyleAction(QStringLiteral("topic_font_bigger"));
  add({bigger->label, bigger->label, bigger->command});
  // The first five text colours are the bar's dots.
  for (int i = 0; i < 5; ++i) {
    const TopicStyleAction* a = topicStyleAction(QStringLiteral("topic_text_color_%1").arg(i));
    add({{}, a->label, a->command});
  }
  CompactButton detail{QStringLiteral("详细样式面板"), QStringLiteral("详细样式面板")};
  const QColor panelTheme = host_.themeColor ? host_.themeColor() : kit::styleFor(this).colors.primary;
  // The accent colour marks an open panel; an invalid QColor means no override. The connection
  // made by makeButton would end in togglePanel(-1), since this button has no tab, so it is
  // replaced below.
  QAbstractButton* panelButton = makeButton(detail, styleBar_, true, false, state_.panelOpen() ? panelTheme : QColor());
  // Not a panel tab: opens or closes the panel on the tab it had.
  disconnect(panelButton, &QAbstractButton::clicked, this, nullptr);
  connect(panelButton, &QAbstractButton::clicked, this, [this] {
    state_.toggleDetailPanel();
    refresh();
  });
  styleButtons_ << panelButton;
  row->addWidget(panelButton);
}

// Empty unless the save-as page is showing, since rebuildPanel clears the cards and only that page
// fills them.
QList<QAbstractButton*> MindMapCompactChrome::saveAsOptions() const {
  QList<QAbstractButton*> out;
  for (SaveAsOptionCard* c : saveAsCards_) out << c;
  return out;
}

void MindMapCompactChrome::rebuildPanel() {
  // The cards belong to the page that clearLayout removes below, so their pointers are dropped
  // first.
  saveAsCards_.clear();
  // A map that is not writable hides the panel without touching the state, so it shows again once
  // writing is possible.
  const bool open = state_.panelOpen() && writable();
  panel_->setVisible(open);
  dropButtons(tabButtons_);
  dropButtons(panelButtons_);
  clearLayout(tabStrip_->layout());
  clearLayout(body_->layout());
  // The old contents are gone by now, so a closed panel leaves no buttons behind for lookups to
  // find.
  if (!open) return;
  const kit::KitStyle style = kit::styleFor(this);
  const QColor theme = host_.themeColor ? host_.themeColor() : style.colors.primary;
  auto* strip = static_cast<QHBoxLayout*>(tabStrip_->layout());
  strip->setContentsMargins(12, 0, 8, 0);
  strip->setSpacing(4);
  const QStringList labels = compactTabLabels();
  // The index of a label is used as the tab number, so compactTabLabels has to keep the order of
  // CompactTab.
  for (int i = 0; i < labels.size(); ++i) {
    auto* tab = new QToolButton(tabStrip_);
    tab->setText(labels[i]);
    tab->setAccessibleName(labels[i]);
    tab->setFocusPolicy(Qt::NoFocus);
    const bool current = i == state_.tab();
    {
      kit::BoxLook look;
      look.text = kit::fixedColor(current ? theme : style.colors.pageText);
      look.textAsGiven = true;
      if (current) {
        look.border = kit::fixedColor(theme);
        look.borderWidth = 2.5;
        look.bottomBorderOnly = true;
      }
      look.padding = QMargins(10, 6, 10, 6);
      kit::useBoxLook(tab, look);
      tab->setFont(kit::kitFont(14, current ? 600 : 400));
    }
    connect(tab, &QAbstractButton::clicked, this, [this, i] {
      state_.tapTab(i);
      refresh();
    });
    tabButtons_ << tab;
    strip->addWidget(tab);
  }
  strip->addStretch(1);
  auto* collapse = new QToolButton(tabStrip_);
  collapse->setText(QStringLiteral("⌄"));
  collapse->setAccessibleName(QStringLiteral("收起详细面板"));
  collapse->setToolTip(QStringLiteral("收起详细面板"));
  collapse->setFocusPolicy(Qt::NoFocus);
  {
    kit::BoxLook look;
    look.text = kit::fixedColor(style.colors.pageText);
    look.textAsGiven = true;
    look.padding = QMargins(10, 4, 10, 4);
    kit::useBoxLook(collapse, look);
    collapse->setFont(kit::kitFont(18));
  }
  connect(collapse, &QAbstractButton::clicked, this, [this] {
    state_.collapse();
    refresh();
  });
  // Listed with the tabs, so dropButtons removes it and panelTabButton finds it under its
  // accessible name.
  tabButtons_ << collapse;
  strip->addWidget(collapse);

  auto* column = static_cast<QVBoxLayout*>(body_->layout());
  column->setContentsMargins(14, 6, 14, 12);
  column->setSpacing(6);
  // The save-as page replaces the file tab's sections and has its own layout, so the section loop
  // is skipped.
  if (state_.tab() == static_cast<int>(CompactTab::file) && state_.filePage() == kCompactSaveAsPage) {
    rebuildSaveAsPage(column, theme);
    return;
  }
  const RavelNode* target = host_.target ? host_.target() : nullptr;
  for (const CompactSection& section : compactTabSections(state_.tab())) {
    auto* title = new QLabel(section.title, body_);
    kit::setTextColor(title, style.colors.pageTextSecondary);
    title->setFont(kit::kitFont(13));
    column->addWidget(title);
    auto* grid = new QGridLayout;
    grid->setSpacing(6);
    const bool swatches = std::any_of(section.buttons.begin(), section.buttons.end(), [](const CompactButton& b) {
      const TopicStyleAction* a = topicStyleAction(b.command);
      return a && (a->kind == TopicStyleKind::textColor || a->kind == TopicStyleKind::fill);
    });
    // A section with any colour swatch goes into a single row with one column per button; others
    // get three columns. The count cannot be 0 in the divisions below, because swatches is true
    // only if the section has a button.
    const int columns = swatches ? static_cast<int>(section.buttons.size()) : kPanelColumns;
    int cell = 0;
    for (const CompactButton& button : section.buttons) {
      QAbstractButton* b = makeButton(button, body_, false, !swatches);
      if (!swatches) b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
      panelButtons_ << b;
      // Cells fill row by row: with three columns, cell 4 lands in row 1, column 1.
      grid->addWidget(b, cell / columns, cell % columns);
      ++cell;
      // The size a topic has, between its minus and plus.
      if (button.command == QLatin1String("topic_font_smaller")) {
        // The label takes a cell of its own: with the smaller-font button in cell 0 it goes into
        // cell 1 and the next button into cell 2. Without a topic it shows 14, the same default
        // topicFontSize uses.
        auto* size = new QLabel(QStringLiteral("%1 pt").arg(target ? topicFontSize(*target) : 14), body_);
        size->setObjectName(QStringLiteral("CompactPanelFontSize"));
        size->setAlignment(Qt::AlignCenter);
        kit::setTextColor(size, style.colors.pageText);
        grid->addWidget(size, cell / columns, cell % columns);
        ++cell;
      }
    }
    column->addLayout(grid);
  }
  // The stretch takes the spare height, keeping a short tab's sections at the top.
  column->addStretch(1);
}

void MindMapCompactChrome::rebuildSaveAsPage(QVBoxLayout* column, const QColor& theme) {
  CompactSaveAsChoices choices;
  choices.includeStudyContent = state_.saveAsIncludesStudyContent();
  choices.accent = theme;
  // The pointer turns null when the chrome is destroyed, so the queued calls test it again when
  // they run.
  QPointer<MindMapCompactChrome> self(this);
  // Deferred: the tapped widget goes with the page it rebuilds.
  choices.back = [self] {
    QMetaObject::invokeMethod(self, [self] {
      if (!self) return;
      self->state_.openFilePage(kCompactFileSections);
      self->refresh();
    }, Qt::QueuedConnection);
  };
  // A new choice needs a refresh of the page, because the save button's label and command below
  // depend on it.
  choices.choose = [self](bool include) {
    QMetaObject::invokeMethod(self, [self, include] {
      if (!self) return;
      self->state_.setSaveAsIncludesStudyContent(include);
      self->refresh();
    }, Qt::QueuedConnection);
  };
  saveAsCards_ = addCompactSaveAsPage(column, body_, choices);
  const bool include = choices.includeStudyContent;
  const QString label = include ? QStringLiteral("另存为完整工程 (.qmind)") : QStringLiteral("另存为纯导图工程 (.qmind)");
  CompactButton save{label, label, include ? kSaveAsWithStudyContent : kSaveAsStructureOnly};
  // Being made by makeButton, it is enabled by its command and runs through tap like the others.
  // The look set below then gives it a solid fill: the accent colour when enabled, grey when not,
  // with white text in both cases.
  QAbstractButton* button = makeButton(save, body_, false, false, QColor(Qt::white));
  button->setObjectName(QStringLiteral("CompactSaveAsButton"));
  button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  button->setMinimumHeight(40);
  {
    kit::BoxLook look;
    look.text = kit::fixedColor(Qt::white);
    look.textAsGiven = true;
    look.fill = kit::fixedColor(button->isEnabled() ? theme : kit::styleFor(this).colors.disabledFill);
    look.radius = 10;
    look.padding = QMargins(12, 8, 12, 8);
    kit::useBoxLook(button, look);
    button->setFont(kit::kitFont(14, 600));
  }
  panelButtons_ << button;
  column->addSpacing(4);
  column->addWidget(button);
  column->addStretch(1);
}

// The cards are painted here and not by the bars themselves, because a shadow reaches past the
// bar's own rectangle, where a child widget cannot draw.
void MindMapCompactChrome::paintEvent(QPaintEvent*) {
  const kit::KitStyle style = kit::styleFor(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QColor card = style.colors.card;
  card.setAlphaF(0.96);
  const QColor border = style.colors.dark ? style.colors.cardBorder : QColor(0, 0, 0, 28);
  auto box = [&](QWidget* w, double radius) {
    if (!w->isVisible()) return;
    // The half-pixel inset puts the 1 wide border on pixel centres, so it stays sharp.
    const QRectF r = QRectF(w->geometry()).adjusted(0.5, 0.5, -0.5, -0.5);
    kit::paintBoxShadow(p, r, radius, style.colors.cardShadow, QPointF(0, 2), 10);
    p.setPen(QPen(border, 1));
    p.setBrush(card);
    p.drawRoundedRect(r, radius, radius);
  };
  box(styleBar_, 14);
  box(toolbar_, 18);
  // The rectangle runs 20 past the panel's bottom, more than the corner radius of 16. The panel
  // ends at the chrome's lower edge, so the lower corners are clipped away and only the top ones
  // look round.
  if (panel_->isVisible()) {
    // A sheet with rounded top corners across the whole width.
    const QRectF r = QRectF(panel_->geometry()).adjusted(0, 0.5, 0, 20);
    p.setPen(QPen(border, 1));
    p.setBrush(card);
    p.drawRoundedRect(r, 16, 16);
  }
}

}  // namespace hz::mindmap
