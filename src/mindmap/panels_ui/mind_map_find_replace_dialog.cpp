/*
 * Builds the find, replace and locate panel of a mind map and keeps its widgets in step with a
 * FindPanelModel. Input goes one way: a signal from a field, tick, tile or button calls a model
 * method, and calls that return a task are handed to the model's spawn. Output comes back the
 * other way: the model's changed signal runs refresh, which rereads the model, sets texts, colours
 * and visibility, and ends by rebuilding the result rows in refreshResults. The builder methods
 * make the widgets once, in the constructor, and refresh relies on them being there. Event filters
 * handle dragging by the header, the tab underline and the memory of which field last had the
 * focus.
 */
#include "mindmap/panels_ui/mind_map_find_replace_dialog.h"

#include "kit/ui/app_toast.h"
#include "kit/ui/glass_dialog.h"
#include "kit/ui/glass_dropdown.h"
#include "kit/ui/kit_paint.h"
#include "kit/ui/widget_style.h"
#include "mindmap/panels_ui/panel_parts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace hz::mindmap {

using namespace findpanel;

// ------------------------------------------------------------------ panel

MindMapFindReplacePanel::MindMapFindReplacePanel(FindPanelHost host, FindSearchEngine* engine,
                                                 platform::PreferenceStore* store, FindReplaceTab initialTab,
                                                 std::function<void()> onClose, std::function<void(QPoint)> onDrag,
                                                 QWidget* parent)
    : QWidget(parent), onClose_(std::move(onClose)), onDrag_(std::move(onDrag)) {
  // The callbacks below go into the host that is moved into the model, so they hold a guarded
  // pointer instead of a bare this and check it before use.
  QPointer<MindMapFindReplacePanel> self(this);
  // The defaults are filled in just where the host left a callback empty, and this has to happen
  // before the host is moved into the model.
  if (!host.toast) {
    host.toast = [self](const QString& message, bool success) {
      if (self) kit::AppToast::show(self, message, success ? kit::ToastKind::Success : kit::ToastKind::Normal);
    };
  }
  if (!host.confirmReplaceAll) {
    host.confirmReplaceAll = [self](ReplaceAllSummary summary) -> base::Task<bool> {
      // With the panel gone there is nobody to ask, so the answer is no and nothing gets replaced.
      if (!self) co_return false;
      co_return co_await self->confirmReplaceAll(std::move(summary));
    };
  }
  model_ = std::make_unique<FindPanelModel>(std::move(host), engine, FindHistory(store), initialTab);
  // Runs before changed is connected and before any widget exists; what it puts into the model
  // reaches the fields through the explicit refresh at the end.
  model_->takeSelectedTopicText();
  setFixedWidth(kWidth);
  build();
  // Connected only after build, because refresh dereferences the widgets that build creates. The
  // direct call that follows brings them to the model's starting state.
  connect(model_.get(), &FindPanelModel::changed, this, &MindMapFindReplacePanel::refresh);
  refresh();
}

// Defined in the source file, where FindPanelModel is a complete type that the owning pointer can
// delete.
MindMapFindReplacePanel::~MindMapFindReplacePanel() = default;

// The same colour in light and dark themes. It serves for fills and marks such as the tab
// underline, the filled buttons and the tint of the current row.
QColor MindMapFindReplacePanel::accent() const { return QColor::fromRgba(kAccentLight); }

// Follows the theme, unlike accent(): the brighter tone is taken on dark backgrounds, where the
// header glyph, the mode links and the badges need it.
QColor MindMapFindReplacePanel::highlightAccent() const {
  return QColor::fromRgba(kit::styleFor(this).colors.dark ? kAccentDark : kAccentLight);
}

void MindMapFindReplacePanel::build() {
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(10, 6, 10, 8);
  v->setSpacing(4);
  // The panel takes exactly the size its layout asks for, so it shrinks or grows by itself when
  // the results are folded or the option grid is shown.
  v->setSizeConstraint(QLayout::SetFixedSize);
  v->addWidget(buildHeader());
  v->addWidget(buildTabBar());
  stack_ = new QStackedWidget(this);
  // Both bodies live in one stack, and the find and replace tabs share the first of them; refresh
  // picks the body and shows or hides the replace row.
  findBody_ = buildFindReplaceBody();
  locateBody_ = buildLocateBody();
  stack_->addWidget(findBody_);
  stack_->addWidget(locateBody_);
  v->addWidget(stack_);
  v->addWidget(buildActionBar());
  v->addWidget(buildResults());
}

QWidget* MindMapFindReplacePanel::buildHeader() {
  const kit::KitStyle s = kit::styleFor(this);
  header_ = new QWidget(this);
  // Full inner width: kWidth less the left and right margins of 10 each. Since the layout sets the
  // panel's size from its contents, this fixed width also holds the panel at kWidth or more.
  header_->setFixedSize(kWidth - 20, 32);
  header_->setCursor(Qt::SizeAllCursor);
  // The header is a plain widget without handlers of its own; eventFilter turns its mouse events
  // into drag steps.
  header_->installEventFilter(this);
  auto* h = new QHBoxLayout(header_);
  h->setContentsMargins(2, 0, 0, 0);
  h->setSpacing(6);
  h->addWidget(new GlyphLabel(PanelGlyph::search, 16, highlightAccent(), header_));
  h->addWidget(label(QStringLiteral("查找和替换"), 14, 700, s.colors.text, header_), 1);
  close_ = new PanelButton(QString(), PanelButton::Look::icon, 24, header_);
  close_->setGlyph(PanelGlyph::close);
  close_->setDanger(true);
  close_->setToolTip(QStringLiteral("关闭"));
  connect(close_, &QAbstractButton::clicked, this, [this] {
    if (onClose_) onClose_();
  });
  h->addWidget(close_);
  return header_;
}

QWidget* MindMapFindReplacePanel::buildTabBar() {
  auto* bar = new QWidget(this);
  bar->setFixedHeight(28);
  auto* h = new QHBoxLayout(bar);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(14);
  // The order must match the numeric values of FindReplaceTab, because tabButton, refresh and the
  // underline painting index tabs_ by the enum cast to int.
  const std::pair<FindReplaceTab, QString> tabs[] = {{FindReplaceTab::find, QStringLiteral("查找(D)")},
                                                     {FindReplaceTab::replace, QStringLiteral("替换(P)")},
                                                     {FindReplaceTab::locate, QStringLiteral("定位(G)")}};
  for (const auto& [tab, text] : tabs) {
    auto* b = new PanelButton(text, PanelButton::Look::link, 26, bar);
    // The tab is copied by an init-capture, since a structured binding can't be captured by its
    // plain name before C++20.
    connect(b, &QAbstractButton::clicked, this, [this, tab = tab] { model_->setTab(tab); });
    tabs_.append(b);
    h->addWidget(b);
  }
  h->addStretch(1);
  bar->installEventFilter(this);  // paints the underline of the current tab
  return bar;
}

QWidget* MindMapFindReplacePanel::buildFindReplaceBody() {
  const kit::KitStyle s = kit::styleFor(this);
  auto* body = new QWidget(this);
  auto* v = new QVBoxLayout(body);
  v->setContentsMargins(0, 4, 0, 4);
  v->setSpacing(5);

  auto* findRow = new QHBoxLayout();
  findRow->setSpacing(4);
  auto* findLabel = label(QStringLiteral("查找(N)"), 12, 500, s.colors.textSecondary, body);
  findLabel->setFixedWidth(56);
  findRow->addWidget(findLabel);
  findField_ = new FindHistoryField(QStringLiteral("输入要查找的内容"), body);
  findRow->addWidget(findField_, 1);
  v->addLayout(findRow);
  // textEdited fires for the user's typing but not for setText, so when refresh writes the model's
  // text into the field it doesn't come back here as an edit.
  connect(findField_->edit(), &QLineEdit::textEdited, this, [this](const QString& t) { model_->setFindText(t); });
  connect(findField_->edit(), &QLineEdit::returnPressed, this, [this] { model_->spawn(model_->navigateToNext()); });
  // The flag names the field: false is the find field here and in takeHistory, true the replace
  // field further down.
  connect(findField_, &FindHistoryField::cleared, this, [this] { model_->spawn(model_->clearField(false)); });
  connect(findField_, &FindHistoryField::historyChosen, this,
          [this](const QString& e) { model_->spawn(model_->takeHistory(e, false)); });

  optionsLine_ = label(QString(), 11, 400, s.colors.textCaption, body);
  // The indent of 60 is the 56 px row label plus the 4 px spacing, so the summary starts right
  // under the find field.
  optionsLine_->setContentsMargins(60, 0, 0, 0);
  optionsLine_->setFixedWidth(kWidth - 20);
  v->addWidget(optionsLine_);

  replaceRow_ = new QWidget(body);
  auto* rr = new QHBoxLayout(replaceRow_);
  rr->setContentsMargins(0, 0, 0, 0);
  rr->setSpacing(4);
  auto* replaceLabel = label(QStringLiteral("替换为(I)"), 12, 500, s.colors.textSecondary, replaceRow_);
  replaceLabel->setFixedWidth(56);
  rr->addWidget(replaceLabel);
  replaceField_ = new FindHistoryField(QStringLiteral("输入替换后的内容"), replaceRow_);
  rr->addWidget(replaceField_, 1);
  // Hidden on the find tab but keeping its room, so both tabs have one height.
  QSizePolicy keep = replaceRow_->sizePolicy();
  keep.setRetainSizeWhenHidden(true);
  replaceRow_->setSizePolicy(keep);
  v->addWidget(replaceRow_);
  connect(replaceField_->edit(), &QLineEdit::textEdited, this, [this](const QString& t) { model_->setReplaceText(t); });
  // Return replaces the current match here, while in the find field it moves on to the next one.
  connect(replaceField_->edit(), &QLineEdit::returnPressed, this, [this] { model_->spawn(model_->replaceCurrent()); });
  connect(replaceField_, &FindHistoryField::cleared, this, [this] { model_->spawn(model_->clearField(true)); });
  connect(replaceField_, &FindHistoryField::historyChosen, this,
          [this](const QString& e) { model_->spawn(model_->takeHistory(e, true)); });

  auto* controls = new QWidget();
  auto* ch = new QHBoxLayout(controls);
  ch->setContentsMargins(0, 0, 0, 0);
  ch->setSpacing(6);
  advanced_ = new PanelButton(QStringLiteral("高级(M)"), PanelButton::Look::outlined, 22, controls);
  connect(advanced_, &QAbstractButton::clicked, this, [this] { model_->toggleAdvancedOptions(); });
  ch->addWidget(advanced_);

  kit::GlassDropdownOptions scopeOptions;
  scopeOptions.menuWidth = 120;
  scopeOptions.itemHeight = 28;
  scopeOptions.tooltip = QStringLiteral("范围筛选");
  scopeFace_ = new PanelButton(QStringLiteral("格式(O)"), PanelButton::Look::outlined, 22, nullptr);
  // The button is just the face of the drop-down. Mouse events pass through it, so the drop-down
  // around it gets the click.
  scopeFace_->setAttribute(Qt::WA_TransparentForMouseEvents);
  // The values 0, 1 and 2 go to setScope as they are, and refresh uses the same numbers to index
  // its list of scope names; the two lists must keep one order.
  scope_ = new kit::GlassDropdownButton({{0, QStringLiteral("全图节点")}, {1, QStringLiteral("当前分支")},
                                         {2, QStringLiteral("浮动主题")}},
                                        0, scopeFace_, std::nullopt, scopeOptions, controls);
  scope_->setToolTip(QStringLiteral("范围筛选"));
  connect(scope_, &kit::GlassDropdownButton::changed, this,
          [this](const QVariant& v) { model_->spawn(model_->setScope(v.toInt())); });
  ch->addWidget(scope_);

  kit::GlassDropdownOptions specialOptions;
  specialOptions.menuWidth = 150;
  specialOptions.itemHeight = 28;
  specialOptions.tooltip = QStringLiteral("插入特殊格式");
  auto* specialFace = new PanelButton(QStringLiteral("特殊(E)"), PanelButton::Look::outlined, 22, nullptr);
  specialFace->setAttribute(Qt::WA_TransparentForMouseEvents);
  // Each value is the text to be inserted, not an id: the handler passes it on as a string. The
  // empty start value means that no entry is the current one.
  special_ = new kit::GlassDropdownButton({{FindPanelModel::specialLineBreak(), QStringLiteral("换行符 (\\n)")},
                                           {FindPanelModel::specialTab(), QStringLiteral("制表符 (\\t)")},
                                           {FindPanelModel::examPoints(), QStringLiteral("核心考点 (⭐⭐⭐)")}},
                                          QVariant(), specialFace, std::nullopt, specialOptions, controls);
  special_->setToolTip(QStringLiteral("插入特殊格式"));
  connect(special_, &kit::GlassDropdownButton::changed, this, [this](const QVariant& v) {
    // The menu takes the focus while it is open: the field that had it last counts.
    const bool replaceFocused = replaceField_->edit()->hasFocus() || replaceField_->property("lastFocused").toBool();
    model_->spawn(model_->insertSpecial(v.toString(), replaceFocused));
  });
  ch->addWidget(special_);
  ch->addStretch(1);
  v->addWidget(sideways(controls, 26, body));
  for (FindHistoryField* f : {findField_, replaceField_}) {
    // This filter is what records the last focused field; without it the special menu would have
    // to rely on hasFocus alone.
    f->edit()->installEventFilter(this);
  }

  grid_ = new QWidget(body);
  auto* gv = new QVBoxLayout(grid_);
  gv->setContentsMargins(0, 2, 0, 0);
  gv->setSpacing(2);
  auto* line = new QWidget(grid_);
  line->setFixedHeight(1);
  line->setAutoFillBackground(true);
  QPalette pal = line->palette();
  pal.setColor(QPalette::Window, s.colors.menu.divider);
  line->setPalette(pal);
  gv->addWidget(line);
  // Pointers to members let one handler serve all four ticks, and let refresh read each state back
  // with the same key.
  const std::pair<bool FindOptions::*, QString> options[] = {
      {&FindOptions::caseSensitive, QStringLiteral("区分大小写")},
      {&FindOptions::wholeWord, QStringLiteral("全字匹配")},
      {&FindOptions::useRegex, QStringLiteral("正则表达式")},
      {&FindOptions::searchTags, QStringLiteral("考点与标签")}};
  QHBoxLayout* row = nullptr;
  for (int i = 0; i < 4; ++i) {
    // Two ticks to a row: i = 0 and 2 open a new row, i = 1 and 3 close it with a stretch. Four
    // options thus give two rows.
    if (i % 2 == 0) {
      row = new QHBoxLayout();
      row->setSpacing(12);
      gv->addLayout(row);
    }
    auto* tick = new OptionTick(options[i].second, grid_);
    tick->setMinimumWidth(130);
    const auto option = options[i].first;
    // clicked comes from the user and not from setChecked, so the setChecked calls in refresh
    // don't start another setOption.
    connect(tick, &QAbstractButton::clicked, this, [this, option](bool on) {
      model_->spawn(model_->setOption(option, on));
    });
    boxes_.append({option, tick});
    row->addWidget(tick);
    if (i % 2 == 1) row->addStretch(1);
  }
  v->addWidget(grid_);
  return body;
}

QWidget* MindMapFindReplacePanel::buildLocateBody() {
  const kit::KitStyle s = kit::styleFor(this);
  auto* body = new QWidget(this);
  auto* v = new QVBoxLayout(body);
  v->setContentsMargins(0, 4, 0, 4);
  v->setSpacing(6);
  struct Tile {
    PanelGlyph glyph;
    QString title;
    QString note;
    std::function<void()> run;
  };
  const Tile tiles[] = {
      {PanelGlyph::target, QStringLiteral("定位至中心根节点"), QStringLiteral("全图中心"), [this] { model_->locateRoot(); }},
      {PanelGlyph::star, QStringLiteral("定位至核心考点 (⭐⭐⭐)"), QStringLiteral("高频考点"),
       [this] { model_->spawn(model_->locateExamPoints()); }},
      {PanelGlyph::floating, QStringLiteral("定位至浮动自由主题"), QString(), [this] { model_->locateFloating(); }},
  };
  for (const Tile& t : tiles) {
    // The fill is nearly transparent, white on dark and black on light, so a tile stands out a
    // little from the glass in either theme.
    auto* row = new PanelRow(t.run, s.colors.dark ? QColor(255, 255, 255, 12) : QColor(0, 0, 0, 8), body);
    row->setFixedHeight(30);
    row->setAccessibleName(t.title);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(8, 0, 6, 0);
    h->setSpacing(8);
    h->addWidget(new GlyphLabel(t.glyph, 16, accent(), row));
    h->addWidget(label(t.title, 12, 500, s.colors.text, row), 1);
    QLabel* note = label(t.note, 11, 400, s.colors.textCaption, row);
    // The tile with an empty note is the one whose text changes; refresh writes the number of
    // floating topics there. A second tile with an empty note would take over this pointer.
    if (t.note.isEmpty()) floatingNote_ = note;
    h->addWidget(note);
    h->addWidget(new GlyphLabel(PanelGlyph::chevron, 14, s.colors.textCaption, row));
    tiles_.append(row);
    v->addWidget(row);
  }
  v->addStretch(1);
  return body;
}

QWidget* MindMapFindReplacePanel::buildActionBar() {
  auto* bar = new QWidget();
  auto* h = new QHBoxLayout(bar);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(6);
  // Makes a button, adds it to its group and lists it in allActions_ for lookup. The parent must
  // already have a layout, which is why groups are made by the helper below.
  const auto button = [&](const QString& text, QWidget* parent, std::function<void()> run,
                          PanelButton::Look look = PanelButton::Look::outlined) {
    auto* b = new PanelButton(text, look, 24, parent);
    connect(b, &QAbstractButton::clicked, this, std::move(run));
    if (look == PanelButton::Look::filled) b->setAccent(accent());
    allActions_.append(b);
    parent->layout()->addWidget(b);
    return b;
  };
  const auto group = [&](QWidget* parent) {
    auto* g = new QWidget(parent);
    auto* gh = new QHBoxLayout(g);
    gh->setContentsMargins(0, 0, 0, 0);
    gh->setSpacing(6);
    return g;
  };
  // One left-hand group per tab. They are all built here and refresh shows the one that fits,
  // while the right-hand group stays for every tab.
  leftFind_ = group(bar);
  highlight_ = button(QStringLiteral("突出高亮"), leftFind_, [this] { model_->spawn(model_->highlightAll()); });
  button(QStringLiteral("范围"), leftFind_, [this] { model_->spawn(model_->cycleScope()); });
  leftReplace_ = group(bar);
  button(QStringLiteral("替换"), leftReplace_, [this] { model_->spawn(model_->replaceCurrent()); });
  button(QStringLiteral("全部替换"), leftReplace_, [this] { model_->spawn(model_->replaceAll()); });
  leftLocate_ = group(bar);
  button(QStringLiteral("根节点"), leftLocate_, [this] { model_->locateRoot(); });
  button(QStringLiteral("考点"), leftLocate_, [this] { model_->spawn(model_->locateExamPoints()); });
  h->addWidget(leftFind_);
  h->addWidget(leftReplace_);
  h->addWidget(leftLocate_);
  h->addStretch(1);
  auto* right = group(bar);
  button(QStringLiteral("上一处"), right, [this] { model_->spawn(model_->navigateToPrevious()); });
  button(QStringLiteral("下一处"), right, [this] { model_->spawn(model_->navigateToNext()); });
  // One button with two jobs: the handler asks for the tab at click time, and refresh changes the
  // caption to match.
  primary_ = button(
      QStringLiteral("AI检索"), right,
      [this] {
        if (model_->currentTab() == FindReplaceTab::locate) model_->locateNow();
        else model_->spawn(model_->runAiSearch());
      },
      PanelButton::Look::filled);
  h->addWidget(right);
  return sideways(bar, 28, this);
}

QWidget* MindMapFindReplacePanel::buildResults() {
  const kit::KitStyle s = kit::styleFor(this);
  auto* box = new QWidget(this);
  auto* v = new QVBoxLayout(box);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(4);
  auto* line = new QWidget(box);
  line->setFixedHeight(1);
  line->setAutoFillBackground(true);
  QPalette pal = line->palette();
  pal.setColor(QPalette::Window, s.colors.menu.divider);
  line->setPalette(pal);
  v->addWidget(line);
  auto* head = new QHBoxLayout();
  head->setSpacing(4);
  auto* toggle = new PanelRow([this] { model_->toggleResults(); }, std::nullopt, box);
  auto* th = new QHBoxLayout(toggle);
  th->setContentsMargins(2, 0, 2, 0);
  th->setSpacing(2);
  count_ = label(QString(), 12, 600, s.colors.textSecondary, toggle);
  th->addWidget(count_);
  expand_ = new PanelButton(QString(), PanelButton::Look::icon, 18, toggle);
  // Lets a click on the arrow fall through to the row around it, so the count and the arrow act as
  // one toggle.
  expand_->setAttribute(Qt::WA_TransparentForMouseEvents);
  th->addWidget(expand_);
  toggle->setFixedHeight(22);
  head->addWidget(toggle);
  head->addStretch(1);
  exact_ = new PanelButton(QStringLiteral("精确"), PanelButton::Look::link, 22, box);
  connect(exact_, &QAbstractButton::clicked, this, [this] { model_->spawn(model_->setAiMode(false)); });
  head->addWidget(exact_);
  head->addWidget(new GlyphLabel(PanelGlyph::sparkle, 10, highlightAccent(), box));
  ai_ = new PanelButton(QStringLiteral("AI模糊"), PanelButton::Look::link, 22, box);
  connect(ai_, &QAbstractButton::clicked, this, [this] { model_->spawn(model_->setAiMode(true)); });
  head->addWidget(ai_);
  auto* ring = new ProgressRing(box);
  ring->setColor(accent());
  ring_ = ring;
  QSizePolicy keep = ring_->sizePolicy();
  // The hidden ring keeps its place, so the mode links beside it don't jump when a search starts
  // or ends.
  keep.setRetainSizeWhenHidden(true);
  ring_->setSizePolicy(keep);
  head->addWidget(ring_);
  v->addLayout(head);

  auto* scroll = new QScrollArea(box);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->viewport()->setAutoFillBackground(false);
  scroll->setFixedHeight(110);
  auto* inner = new QWidget();
  inner->setAutoFillBackground(false);
  rows_ = new QVBoxLayout(inner);
  rows_->setContentsMargins(0, 0, 4, 0);
  rows_->setSpacing(1);
  scroll->setWidget(inner);
  makeSeeThrough(scroll);
  list_ = scroll;
  v->addWidget(scroll);
  // Made once as a child of the list's inner widget but not yet in the layout. refreshResults puts
  // it in when there are no matches and must never delete it along with the rows.
  noResults_ = label(QStringLiteral("未匹配到结果"), 12, 400, s.colors.hint, inner);
  noResults_->setAlignment(Qt::AlignCenter);
  noResults_->setMinimumHeight(100);
  return box;
}

// Gives null for a value outside the list, as QList::value returns a default-built pointer.
PanelButton* MindMapFindReplacePanel::tabButton(FindReplaceTab tab) const { return tabs_.value(static_cast<int>(tab)); }

QAbstractButton* MindMapFindReplacePanel::optionBox(bool FindOptions::*option) const {
  for (const auto& [o, b] : boxes_) {
    if (o == option) return b;
  }
  return nullptr;
}

// Visibility is asked relative to the panel, so the answer also holds while the panel itself isn't
// shown yet. Buttons in the groups of the other tabs drop out because refresh hides those groups.
QList<PanelButton*> MindMapFindReplacePanel::actionButtons() const {
  QList<PanelButton*> out;
  for (PanelButton* b : allActions_) {
    if (b->isVisibleTo(const_cast<MindMapFindReplacePanel*>(this)) && b->parentWidget()->isVisibleTo(const_cast<MindMapFindReplacePanel*>(this))) out.append(b);
  }
  return out;
}

// Looks among the buttons of the current tab by exact caption, so the primary button is found
// under the caption it has at the moment; null if there is none.
PanelButton* MindMapFindReplacePanel::actionButton(const QString& text) const {
  for (PanelButton* b : actionButtons()) {
    if (b->text() == text) return b;
  }
  return nullptr;
}

QList<QWidget*> MindMapFindReplacePanel::resultRows() const {
  QList<QWidget*> out;
  for (int i = 0; i < rows_->count(); ++i) {
    // The stretch at the end has no widget, and the label for an empty list is not a result; both
    // are passed over.
    if (QWidget* w = rows_->itemAt(i)->widget(); w && w != noResults_) out.append(w);
  }
  return out;
}

// Safe to repeat, since it reads the model and doesn't count on what the widgets showed before.
void MindMapFindReplacePanel::refresh() {
  const kit::KitStyle s = kit::styleFor(this);
  const FindPanelModel& m = *model_;
  const FindReplaceTab tab = m.currentTab();
  for (int i = 0; i < tabs_.size(); ++i) {
    const bool current = static_cast<int>(tab) == i;
    tabs_[i]->setAccent(current ? accent() : s.colors.textCaption);
    tabs_[i]->setFont(kit::kitFont(kit::FontSpec{13, current ? 700 : 500}));
  }
  // The underline is painted by the event filter on the bar, so the bar has to be repainted when
  // the tab changes.
  if (tabs_.value(0)) tabs_[0]->parentWidget()->update();
  stack_->setCurrentWidget(tab == FindReplaceTab::locate ? locateBody_ : findBody_);
  replaceRow_->setVisible(tab == FindReplaceTab::replace);
  // Written only when it differs: setText moves the cursor to the end, which would disturb someone
  // typing in the middle of the term.
  if (findField_->edit()->text() != m.findText()) findField_->edit()->setText(m.findText());
  if (replaceField_->edit()->text() != m.replaceText()) replaceField_->edit()->setText(m.replaceText());
  findField_->setHistory(m.findHistory());
  replaceField_->setHistory(m.replaceHistory());
  // Cut to kWidth - 80, which is the label's width of kWidth - 20 less its indent of 60.
  optionsLine_->setText(QFontMetrics(optionsLine_->font())
                            .elidedText(QStringLiteral("选项: ") + m.optionsSummaryText(), Qt::ElideRight, kWidth - 80));
  advanced_->setGlyph(m.showAdvancedOptions() ? PanelGlyph::arrowUp : PanelGlyph::arrowDown);
  scope_->setValue(m.searchScope());
  static const QString kScopes[] = {QStringLiteral("全图节点"), QStringLiteral("当前分支"), QStringLiteral("浮动主题")};
  // The clamp keeps the index inside the three names: scope 1 shows the second name, and a value
  // of 5 would show the third.
  scopeFace_->setText(QStringLiteral("格式(O) · ") + kScopes[std::clamp(m.searchScope(), 0, 2)]);
  // The new caption may be wider or narrower, so both the face and the drop-down tell their
  // layouts to ask for the size again.
  scopeFace_->updateGeometry();
  scope_->updateGeometry();
  grid_->setVisible(m.showAdvancedOptions());
  for (const auto& [o, b] : boxes_) b->setChecked(m.options().*o);
  const int floating = m.floatingCount();
  if (floatingNote_) floatingNote_->setText(floating > 0 ? QStringLiteral("%1个").arg(floating) : QStringLiteral("无"));

  leftFind_->setVisible(tab == FindReplaceTab::find);
  leftReplace_->setVisible(tab == FindReplaceTab::replace);
  leftLocate_->setVisible(tab == FindReplaceTab::locate);
  highlight_->setLook(m.highlightAllEnabled() ? PanelButton::Look::filled : PanelButton::Look::outlined);
  highlight_->setAccent(accent());
  primary_->setText(tab == FindReplaceTab::locate ? QStringLiteral("立即定位") : QStringLiteral("AI检索"));
  primary_->updateGeometry();
  refreshResults();
}

void MindMapFindReplacePanel::refreshResults() {
  const kit::KitStyle s = kit::styleFor(this);
  const FindPanelModel& m = *model_;
  count_->setText(QStringLiteral("匹配: %1").arg(m.matches().size()));
  expand_->setGlyph(m.resultsExpanded() ? PanelGlyph::arrowUp : PanelGlyph::arrowDown);
  exact_->setAccent(m.aiSemanticMode() ? s.colors.textCaption : highlightAccent());
  exact_->setFont(kit::kitFont(kit::FontSpec{12, m.aiSemanticMode() ? 400 : 700}));
  ai_->setAccent(m.aiSemanticMode() ? highlightAccent() : s.colors.textCaption);
  ai_->setFont(kit::kitFont(kit::FontSpec{12, m.aiSemanticMode() ? 700 : 400}));
  ring_->setVisible(m.isSearching());
  list_->setVisible(m.resultsExpanded());

  // The rows are rebuilt from nothing on each refresh, so their indices always belong to the match
  // list just read.
  while (rows_->count() > 0) {
    QLayoutItem* item = rows_->takeAt(0);
    if (QWidget* w = item->widget(); w && w != noResults_) {
      w->hide();
      // Deletion waits for the event loop, because a click on a row can lead back here while that
      // row is still running its own mouse handler. Hiding it first keeps the old row from showing
      // among the new ones.
      w->deleteLater();
    }
    // takeAt hands the layout item over to the caller. Deleting the item leaves its widget alone,
    // which is what keeps noResults_ alive.
    delete item;
  }
  if (m.matches().empty()) {
    rows_->addWidget(noResults_);
    noResults_->show();
    // Returns before the closing stretch is added, so the label can fill the list and centre its
    // text.
    return;
  }
  noResults_->hide();
  const QColor tint = kit::withAlpha(accent(), s.colors.dark ? 0.35 : 0.15);
  for (int i = 0; i < static_cast<int>(m.matches().size()); ++i) {
    const FindMatch& r = m.matches()[i];
    const bool current = i == m.currentMatchIndex();
    // The index is captured by value. Only the current match gets a fill; the other rows pass no
    // colour.
    auto* row = new PanelRow([this, i] { model_->selectResult(i); }, current ? std::optional(tint) : std::nullopt,
                             rows_->parentWidget());
    row->setFixedHeight(24);
    row->setAccessibleName(r.nodeId);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(6, 0, 6, 0);
    h->setSpacing(6);
    auto* num = label(QStringLiteral("#%1").arg(i + 1), 11, 600, s.colors.textCaption, row);
    num->setFixedWidth(28);
    h->addWidget(num);
    QString text = m.resultText(r);
    // A row is one line high, so line breaks in a topic become spaces.
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    auto* t = label(QString(), 12, current ? 700 : 400, s.colors.text, row);
    const bool ai = r.matchType.startsWith(QStringLiteral("AI"));
    // The text gets what is left of kWidth after 20 for the panel margins, 28 for the number and
    // 24 for the gaps in the row; an AI match gives up 96 more for its badge. It is cut by hand
    // because a label doesn't elide.
    const int room = kWidth - 20 - 28 - 24 - (ai ? 96 : 0);
    t->setText(QFontMetrics(t->font()).elidedText(text, Qt::ElideRight, room));
    h->addWidget(t, 1);
    if (ai) h->addWidget(new Badge(FindPanelModel::badgeText(r.matchType), highlightAccent(), row));
    rows_->addWidget(row);
  }
  // Takes up the spare height, so a few rows stay at the top and are not spread over the list.
  rows_->addStretch(1);
}

void MindMapFindReplacePanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const kit::KitStyle s = kit::styleFor(this);
  // Half a pixel inwards, so the 1 px outline lies on whole pixels and isn't clipped at the edge.
  const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  const QPainterPath path = kit::roundedPath(r, 14);
  // The backdrop goes first; the fill drawn over it is slightly transparent and lets it shine
  // through.
  kit::paintGlassBackdrop(p, this, path, 16);
  p.setPen(QPen(s.colors.dark ? QColor(255, 255, 255, 30) : QColor(0, 0, 0, 22), 1));
  p.setBrush(s.colors.dark ? QColor(30, 30, 34, 235) : QColor(255, 255, 255, 240));
  p.drawPath(path);
}

void MindMapFindReplacePanel::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // Showing the panel again after hiding it must not take the focus, select the text or repeat the
  // search.
  if (firstShown_) return;
  firstShown_ = true;
  QPointer<MindMapFindReplacePanel> self(this);
  // After the first frame: the field of the tab takes the focus and a given term is searched.
  QTimer::singleShot(0, this, [self] {
    if (!self) return;
    self->focusField();
    // A term the panel opened with is selected: typing replaces it, as in any find field.
    if (self->model_->currentTab() != FindReplaceTab::replace) self->findField_->edit()->selectAll();
    // A term of nothing but blanks counts as empty and starts no search.
    if (!self->model_->findText().trimmed().isEmpty()) self->model_->spawn(self->model_->performSearch());
  });
}

void MindMapFindReplacePanel::focusField() {
  (model_->currentTab() == FindReplaceTab::replace ? replaceField_ : findField_)->edit()->setFocus(Qt::OtherFocusReason);
}

bool MindMapFindReplacePanel::eventFilter(QObject* watched, QEvent* e) {
  if (watched == header_) {
    if (e->type() == QEvent::MouseButtonPress) {
      dragging_ = true;
      // Global coordinates, because the header may move along with the panel while it is dragged,
      // and local ones would shift under the cursor.
      dragFrom_ = static_cast<QMouseEvent*>(e)->globalPosition().toPoint();
      return true;
    }
    if (e->type() == QEvent::MouseMove && dragging_) {
      const QPoint now = static_cast<QMouseEvent*>(e)->globalPosition().toPoint();
      if (onDrag_) onDrag_(now - dragFrom_);
      // Moving the start point along makes each call carry just the last step. A press at (100,
      // 100) followed by moves to (103, 100) and (105, 101) reports (3, 0) and then (2, 1).
      dragFrom_ = now;
      return true;
    }
    if (e->type() == QEvent::MouseButtonRelease) dragging_ = false;
  }
  if (e->type() == QEvent::FocusIn && (watched == findField_->edit() || watched == replaceField_->edit())) {
    // Either field writes the flag: focus in the replace field sets it to true, focus in the find
    // field back to false.
    replaceField_->setProperty("lastFocused", watched == replaceField_->edit());
  }
  if (e->type() == QEvent::Paint && !tabs_.isEmpty() && watched == tabs_[0]->parentWidget()) {
    // The current tab's 2 px underline.
    QWidget* bar = tabs_[0]->parentWidget();
    PanelButton* current = tabs_.value(static_cast<int>(model_->currentTab()));
    if (current) {
      QPainter p(bar);
      // Inset by 2 px on each side: a button at x = 40 with a width of 60 gets a line from x = 42
      // that is 56 wide. The event then goes on to the bar, a plain widget that draws nothing over
      // it.
      p.fillRect(QRect(current->x() + 2, bar->height() - 2, current->width() - 4, 2), accent());
    }
  }
  return QWidget::eventFilter(watched, e);
}

// Suspends until the dialog closes and gives true only for the confirm button. Cancel closes with
// false, and a dialog that ends without an answer counts as false too.
base::Task<bool> MindMapFindReplacePanel::confirmReplaceAll(ReplaceAllSummary summary) {
  // A named builder: a capturing lambda made inside the awaited call would not outlive it safely.
  const kit::GlassDialogBuilder builder = [summary, this](kit::GlassDialogRoute& route) -> QWidget* {
    const kit::KitStyle s = kit::styleFor(&route);
    // The two buttons outlive this call and may be pressed later, so they hold the route by a
    // guarded pointer.
    QPointer<kit::GlassDialogRoute> r(&route);
    auto* title = new QWidget();
    auto* th = new QHBoxLayout(title);
    th->setContentsMargins(0, 0, 0, 0);
    th->setSpacing(8);
    th->addWidget(new GlyphLabel(PanelGlyph::search, 22, accent(), title));
    th->addWidget(label(QStringLiteral("全部替换确认"), 18, 700, s.colors.text, title), 1);
    auto* content = new QWidget();
    auto* cv = new QVBoxLayout(content);
    cv->setContentsMargins(0, 0, 0, 0);
    cv->setSpacing(6);
    auto* l1 = label(QStringLiteral("是否将当前匹配的 %1 处内容全部替换？").arg(summary.matchCount), 15, 500,
                     s.colors.text, content);
    l1->setWordWrap(true);
    cv->addWidget(l1);
    cv->addWidget(label(QStringLiteral("涉及 %1 个思维导图节点，操作将批量应用。").arg(summary.topicCount), 12, 400,
                        s.colors.textCaption, content));
    // A PanelRow with an empty callback serves as a plain filled box; the arrow cursor shows that
    // it can't be clicked.
    auto* frame = new PanelRow({}, s.colors.dark ? QColor(255, 255, 255, 14) : QColor(0, 0, 0, 10), content);
    frame->setCursor(Qt::ArrowCursor);
    auto* fv = new QVBoxLayout(frame);
    fv->setContentsMargins(10, 8, 10, 8);
    fv->setSpacing(4);
    auto* target = label(QString(), 13, 500, s.colors.text, frame);
    // The search term is cut to one line of 320 px, while the replacement below wraps, so the text
    // about to be written in can be read in full.
    target->setText(QFontMetrics(target->font())
                        .elidedText(QStringLiteral("查找目标：") + summary.term, Qt::ElideRight, 320));
    fv->addWidget(target);
    auto* with = new QHBoxLayout();
    with->setSpacing(0);
    with->addWidget(label(QStringLiteral("替换为："), 13, 500, s.colors.text, frame));
    // An empty replacement deletes the matched text, so it is spelled out in orange instead of
    // leaving a blank after the caption.
    if (summary.replacement.isEmpty()) {
      with->addWidget(label(QStringLiteral("（空内容/删除）"), 13, 600, QColor::fromRgba(kOrange), frame));
    } else {
      auto* rep = label(summary.replacement, 13, 500, s.colors.text, frame);
      rep->setWordWrap(true);
      with->addWidget(rep);
    }
    with->addStretch(1);
    fv->addLayout(with);
    cv->addWidget(frame);
    auto* cancel = new kit::AppGlassDialogAction(QStringLiteral("取消"), [r] {
      if (r) r->close(QVariant(false));
    });
    auto* ok = new kit::AppGlassDialogAction(
        QStringLiteral("确定替换 (%1处)").arg(summary.matchCount),
        [r] {
          if (r) r->close(QVariant(true));
        },
        true);
    return new kit::AppGlassAlertDialog(title, content, {cancel, ok});
  };
  const std::optional<QVariant> answer = co_await kit::showAppGlassDialog(this, builder, true);
  // A missing answer is tested first, so toBool is not called on an empty optional.
  co_return answer && answer->toBool();
}

}  // namespace hz::mindmap
