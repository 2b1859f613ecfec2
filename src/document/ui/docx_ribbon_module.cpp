/*
 * Builds the editor's ribbon (title bar, tab bar and one scrolling row of tools per tab) and keeps
 * its buttons in step with the page's commands. Buttons made by commandButton() carry a command
 * id; a click runs that id in the frame's command scope, and showButtons() and showKeyHints() read
 * the scope back into enabled state, check mark and tooltip. Font, line spacing and colour choices
 * skip the scope and go to the text module directly. selectTab() and setCollapsed() hold which row
 * shows and whether the rows are folded.
 */
#include "document/ui/docx_ribbon_module.h"


#include "document/ui/docx_text_module.h"
#include "editing/ui/editor_page_frame.h"
#include "engine/command_registry.h"
#include "ink/ui/drawing_toolbar.h"
#include "kit/ui/tap_card.h"
#include "kit/ui/widget_style.h"

#include <QComboBox>
#include <QEvent>
#include <QFontComboBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace hz::document {

namespace {

// A plain QWidget paints no background of its own, so the line is its Window colour drawn through
// autoFillBackground. The colour is looked up again on a theme change, as a palette set by hand
// would otherwise keep the old theme's colour.
QWidget* ribbonDivider(QWidget* parent) {
  auto* w = new QWidget(parent);
  w->setFixedSize(1, 28);
  w->setAutoFillBackground(true);
  kit::onThemeChange(w, [w] {
    QPalette p = w->palette();
    p.setColor(QPalette::Window, kit::styleFor(w).colors.textFaint);
    w->setPalette(p);
  });
  return w;
}

QHBoxLayout* ribbonRowOf(QWidget* w) {
  auto* row = new QHBoxLayout(w);
  row->setContentsMargins(12, 4, 12, 4);
  row->setSpacing(4);
  return row;
}

}  // namespace

// The context must be stored before buildHeader() runs, because the builders read c_.frame,
// c_.text and c_.ink.
DocxRibbonModule::DocxRibbonModule(Context context) : c_(context) { header_ = buildHeader(); }

// The width is read at each call, so the answer can change between two calls when the window is
// resized.
bool DocxRibbonModule::isNarrow() const { return c_.frame.width() < kNarrowWidth; }

void DocxRibbonModule::showCommands(const engine::CommandScope&) { showKeyHints(); }

// The chip is shown or hidden in any case, but its tooltip needs a session to ask and keeps its
// former text when the frame has none.
void DocxRibbonModule::readOnlyChanged(bool readOnly) {
  title_->setReadOnly(readOnly);
  readOnlyChip_->setVisible(readOnly);
  if (c_.frame.hasSession()) readOnlyChip_->setToolTip(c_.frame.session().readOnlyTooltip());
}

// Works through the buttons, not the command ids, because two buttons may share one: docx_open has
// 打开 and 导入, docx_cards has the title bar's 闪卡 and the file tab's 闪卡清单. Each gets its command's
// present state; nothing is remembered here between calls.
void DocxRibbonModule::showButtons() {
  engine::CommandScope& commands = c_.frame.commands();
  for (QToolButton* b : buttons_) {
    const QString id = b->property("commandId").toString();
    const bool enabled = commands.isEnabled(id);
    b->setEnabled(enabled);
    // A button that cannot run names why in its tooltip, and its key hint again once it can.
    const QString text = b->property("tipText").toString();
    if (!text.isEmpty() && b != cloud_ && b != cardButton_ && b != themeButton_) {
      const QString tip = enabled ? kit::plainToolTip(commands.withShortcut(text, id))
                                  : kit::plainToolTip(text + QStringLiteral("\n现在不可用：") + whyNotNow(id));
      // setToolTip() sends the button a change event each time, so an equal tip is not set again.
      if (b->toolTip() != tip) b->setToolTip(tip);
    }
    // A command is a toggle when it has a `checked` callback; one that find() does not know leaves
    // the button plain. docx_outline has the callback, so its button stays down while the drawer
    // is visible.
    const engine::Command* c = commands.find(id);
    const bool checkable = c && c->checked;
    b->setCheckable(checkable);
    // Set from the command each time, because a checkable button also flips itself on a click,
    // whether or not the command changed anything.
    if (checkable) b->setChecked(c->checked());
  }
}

bool DocxRibbonModule::eventFilter(QObject* watched, QEvent* event) {
  // A disabled button gets no click: the press on it says why its command cannot run.
  if (event->type() == QEvent::MouseButtonRelease) {
    // Only buttons made by commandButton() are answered here; other watched objects pass on to the
    // base class.
    if (auto* b = qobject_cast<QToolButton*>(watched); b && !b->isEnabled() && buttons_.contains(b)) {
      c_.frame.toast(whyNotNow(b->property("commandId").toString()), kit::ToastKind::Warning);
      return true;
    }
  }
  // A double click is the continuous painter (its first click armed the single one).
  if (watched == painterButton_ && event->type() == QEvent::MouseButtonDblClick) {
    // Qt sends press, release, double click, release. Swallowing the double click keeps the button
    // from going down again, so the last release makes no second click, which would run the single
    // painter after the continuous one.
    c_.frame.commands().run(QStringLiteral("docx_format_painter_continuous"));
    return true;
  }
  return QObject::eventFilter(watched, event);
}

// The one place that ties a button to a command. The "commandId" property and the entry in
// buttons_ are what the state, tooltip and event code work from, so a button made any other way is
// not updated by them. `tip` is kept unchanged in "tipText", since the visible tooltip is rebuilt
// from it with a key or a reason added.
QToolButton* DocxRibbonModule::commandButton(QWidget* parent, const QString& id, const QString& text, const QString& tip) {
  auto* b = new QToolButton(parent);
  b->setText(text);
  b->setToolTip(kit::plainToolTip(tip));
  // The key is added from the command's binding (see showKeyHints), so a custom key shows.
  b->setProperty("tipText", tip);
  b->setAutoRaise(true);
  // Without focus of its own, the button leaves the keyboard in the text when it is clicked.
  b->setFocusPolicy(Qt::NoFocus);
  b->setCursor(Qt::PointingHandCursor);
  b->setObjectName(id);
  b->setProperty("commandId", id);
  // The scope is asked at the click, not here, so the buttons can be built before their commands
  // are added.
  connect(b, &QToolButton::clicked, this, [this, id] { c_.frame.commands().run(id); });
  // A press on the button of a command that cannot run says why (eventFilter).
  b->installEventFilter(this);
  buttons_ << b;
  return b;
}

// Called for commands that are disabled, and the first reason that fits wins. The page-wide ones
// come first: `cut` on a read-only page reports read-only, and asks for a selection only when the
// page could be written.
QString DocxRibbonModule::whyNotNow(const QString& id) const {
  if (c_.frame.hasLeft()) return QStringLiteral("页面正在关闭");
  if (c_.frame.isReadOnly()) return QStringLiteral("只读模式：") + c_.frame.session().readOnlyTooltip();
  if (id == QLatin1String("cut") || id == QLatin1String("copy")) return QStringLiteral("请先选中文字");
  return QStringLiteral("此命令现在不可用");
}

// Rebuilds the tooltips when the commands are shown. It applies the same rule as showButtons(), so
// a change to the wording of one has to be made in the other too, or the tip would switch with
// whichever ran last.
void DocxRibbonModule::showKeyHints() {
  for (QToolButton* b : std::as_const(buttons_)) {
    // These tooltips follow the page's state (refreshChrome) and name no key.
    if (b == cloud_ || b == cardButton_ || b == themeButton_) continue;
    const QString text = b->property("tipText").toString();
    // An empty tip marks a button that has no text to add a key to.
    if (text.isEmpty()) continue;
    const QString id = b->property("commandId").toString();
    const QString hint = c_.frame.commands().isEnabled(id)
                             ? kit::plainToolTip(c_.frame.commands().withShortcut(text, id))
                             : kit::plainToolTip(text + QStringLiteral("\n现在不可用：") + whyNotNow(id));
    if (b->toolTip() != hint) b->setToolTip(hint);
  }
  // The page's undo takes the last stroke back too.
  if (drawingBar_) drawingBar_->setUndoKey(c_.frame.commands().shortcutText(QStringLiteral("undo")));
}

// Stacks the title bar, the tab bar and the tool rows under one widget parented to the page frame.
// The builders it calls also fill members used later, such as painterButton_ and drawingBar_, so
// it is meant to run once, from the constructor.
QWidget* DocxRibbonModule::buildHeader() {
  auto* header = new QWidget(&c_.frame);
  header->setObjectName(QStringLiteral("DocxRibbon"));
  auto* v = new QVBoxLayout(header);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);

  auto* bar = new QWidget(header);
  auto* row = ribbonRowOf(bar);
  row->addWidget(commandButton(bar, QStringLiteral("docx_back"), QStringLiteral("‹"), QStringLiteral("返回上级")));
  auto* badge = kit::sizedLabel(QStringLiteral("DOCX"), 11, true, bar);
  badge->setContentsMargins(6, 2, 6, 2);
  kit::followTextColor(badge, [](const kit::KitStyle& s) { return s.colors.info; });
  row->addWidget(badge);
  title_ = new QLineEdit(bar);
  title_->setObjectName(QStringLiteral("DocxTitle"));
  title_->setPlaceholderText(QStringLiteral("未命名 Word 笔记"));
  title_->setFrame(false);
  QFont tf = title_->font();
  tf.setPixelSize(17);
  tf.setBold(true);
  title_->setFont(tf);
  row->addWidget(title_, 1);
  unsaved_ = kit::sizedLabel(QStringLiteral("✎ 未保存"), 12, true, bar);
  unsaved_->setToolTip(QStringLiteral("有未保存的修改"));
  kit::followTextColor(unsaved_, [](const kit::KitStyle& s) { return s.colors.warning; });
  row->addWidget(unsaved_);
  readOnlyChip_ = kit::sizedLabel(QStringLiteral("只读"), 12, true, bar);
  readOnlyChip_->setVisible(false);
  kit::followTextColor(readOnlyChip_, [](const kit::KitStyle& s) { return s.colors.textCaption; });
  row->addWidget(readOnlyChip_);
  // Built with neither text nor tip. It is also skipped by name in the tooltip code, which would
  // otherwise overwrite what is set for the page's state.
  cloud_ = commandButton(bar, QStringLiteral("docx_cloud"), QString(), QString());
  row->addWidget(cloud_);
  cardButton_ = commandButton(bar, QStringLiteral("docx_cards"), QStringLiteral("闪卡"), QStringLiteral("文档闪卡"));
  row->addWidget(cardButton_);
  themeButton_ = commandButton(bar, QStringLiteral("docx_theme"), QStringLiteral("☾"), QStringLiteral("切换深色模式"));
  row->addWidget(themeButton_);
  v->addWidget(bar);

  tabs_ = new QTabBar(header);
  tabs_->setObjectName(QStringLiteral("DocxRibbonTabs"));
  tabs_->setDrawBase(false);
  tabs_->setExpanding(false);
  // The tab names and the builders in the loop below share one order, as the same index picks
  // both: 0 is 文件, 3 is 绘图. A new tab goes into both lists at the same place.
  for (const char* t : {"文件", "开始", "插入", "绘图"}) tabs_->addTab(QString::fromUtf8(t));
  auto* tabRow = new QHBoxLayout;
  tabRow->setContentsMargins(0, 0, 12, 0);
  tabRow->addStretch(1);
  tabRow->addWidget(tabs_);
  tabRow->addStretch(1);
  collapse_ = new QToolButton(header);
  collapse_->setObjectName(QStringLiteral("DocxRibbonCollapse"));
  collapse_->setAutoRaise(true);
  collapse_->setFocusPolicy(Qt::NoFocus);
  connect(collapse_, &QToolButton::clicked, this, [this] { setCollapsed(!collapsed_); });
  tabRow->addWidget(collapse_);
  v->addLayout(tabRow);

  tabRows_ = new QStackedWidget(header);
  // Each row scrolls sideways when the window is narrower than it.
  int rowHeight = 0;
  for (QWidget* row : {buildFileTab(), buildHomeTab(), buildInsertTab(), buildDrawingTab()}) {
    auto* scroll = new QScrollArea(tabRows_);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // All rows share the height of the tallest plus 14, so the page does not jump when the tab
    // changes. Rows of 36, 40 and 52 would give 66.
    rowHeight = std::max(rowHeight, row->sizeHint().height() + 14);
    scroll->viewport()->setAutoFillBackground(false);
    row->setAutoFillBackground(false);
    scroll->setWidget(row);
    tabRows_->addWidget(scroll);
  }
  tabRows_->setFixedHeight(rowHeight);
  v->addWidget(tabRows_);
  // Bar and stack are set to the same index by hand, because nothing connects them; selectTab()
  // does the same later.
  tabs_->setCurrentIndex(tab_);
  tabRows_->setCurrentIndex(tab_);
  // A click on the tab shown also counts (narrow rows fold and unfold by it).
  connect(tabs_, &QTabBar::tabBarClicked, this, [this](int i) {
    // Qt reports -1 for a press on the bar beside the tabs.
    if (i < 0) return;
    // tab_ still names the row shown before this click, since selectTab() is what moves it. On a
    // narrow page showing tab 1, a click on 1 folds the rows, another unfolds them, and a click on
    // 2 switches and unfolds.
    if (isNarrow() && i == tab_) setCollapsed(!collapsed_);
    else selectTab(i);
  });
  return header;
}

// An index out of range is brought to the nearest tab: with four rows, 9 becomes 3 and -1 becomes
// 0. Choosing a tab also unfolds the rows, even when it was the current one, so its tools are
// visible afterwards. Setting the bar's index from here cannot loop back, as tabBarClicked comes
// from the mouse alone.
void DocxRibbonModule::selectTab(int index) {
  tab_ = std::clamp(index, 0, tabRows_->count() - 1);
  if (tabs_->currentIndex() != tab_) tabs_->setCurrentIndex(tab_);
  tabRows_->setCurrentIndex(tab_);
  setCollapsed(false);
}

// Folding hides the rows but keeps tab_, so the same row returns on unfolding. The fold button's
// visibility is worked out here as well, so after a resize it follows the new width once this
// runs.
void DocxRibbonModule::setCollapsed(bool collapsed) {
  collapsed_ = collapsed;
  tabRows_->setVisible(!collapsed);
  collapse_->setVisible(isNarrow());
  collapse_->setText(collapsed ? QStringLiteral("▼") : QStringLiteral("▲"));
  collapse_->setToolTip(collapsed ? QStringLiteral("展开工具条") : QStringLiteral("收起工具条"));
}

QWidget* DocxRibbonModule::buildFileTab() {
  // The frame is a parent for the time of building; in buildHeader() the scroll area takes the row
  // over with setWidget(). The other tab builders do the same.
  auto* w = new QWidget(&c_.frame);
  auto* row = ribbonRowOf(w);
  row->addStretch(1);
  row->addWidget(commandButton(w, QStringLiteral("save_file"), QStringLiteral("保存"), QStringLiteral("保存文档至本地或云端")));
  row->addWidget(commandButton(w, QStringLiteral("docx_new"), QStringLiteral("新建"), QStringLiteral("新建 Word 笔记")));
  row->addWidget(commandButton(w, QStringLiteral("docx_open"), QStringLiteral("打开"), QStringLiteral("打开本地 Word/Markdown 笔记")));
  // Runs the same command as 打开; only the label and the tooltip differ.
  row->addWidget(commandButton(w, QStringLiteral("docx_open"), QStringLiteral("导入"), QStringLiteral("导入外部 .docx 文档")));
  row->addWidget(commandButton(w, QStringLiteral("docx_save_as"), QStringLiteral("另存为"), QStringLiteral("另存为新文档")));
  // Made without commandButton() because it has no command itself, only a menu of three. It is
  // therefore not in buttons_: showButtons() never disables it and its tooltip stays as written
  // here.
  auto* exportButton = new QToolButton(w);
  exportButton->setText(QStringLiteral("导出"));
  exportButton->setToolTip(QStringLiteral("导出为 PDF / Markdown / 纯文本"));
  exportButton->setAutoRaise(true);
  exportButton->setFocusPolicy(Qt::NoFocus);
  exportButton->setPopupMode(QToolButton::InstantPopup);
  auto* menu = new QMenu(exportButton);
  for (const auto& [id, label] : {std::pair{"docx_export_pdf", "导出为 PDF 文档"}, std::pair{"docx_export_md", "导出为 Markdown (.md)"},
                                  std::pair{"docx_export_txt", "导出为纯文本 (.txt)"}}) {
    // Copied into a QString that the lambda keeps, as the loop's names are gone when the entry is
    // chosen.
    const QString cid = QString::fromUtf8(id);
    menu->addAction(QString::fromUtf8(label), this, [this, cid] { c_.frame.commands().run(cid); });
  }
  exportButton->setMenu(menu);
  row->addWidget(exportButton);
  row->addWidget(ribbonDivider(w));
  row->addWidget(commandButton(w, QStringLiteral("docx_print"), QStringLiteral("打印"), QStringLiteral("调起系统打印或预览")));
  row->addWidget(commandButton(w, QStringLiteral("docx_statistics"), QStringLiteral("文档信息"), QStringLiteral("查看字数统计、段落数与属性")));
  row->addWidget(ribbonDivider(w));
  // The same command as cardButton_, but an ordinary button: its tooltip does get the key hint and
  // the reason when it is disabled.
  row->addWidget(commandButton(w, QStringLiteral("docx_cards"), QStringLiteral("闪卡清单"),
                               QStringLiteral("查看与复习当前文档识别出的所有闪卡 (基于 ==、<=>、{{}} 语法)")));
  row->addWidget(commandButton(w, QStringLiteral("docx_quiz"), QStringLiteral("智能测验"), QStringLiteral("结合笔记命制全真医学考题并入库")));
  row->addStretch(1);
  return w;
}

QWidget* DocxRibbonModule::buildHomeTab() {
  auto* w = new QWidget(&c_.frame);
  auto* row = ribbonRowOf(w);
  row->addStretch(1);
  row->addWidget(commandButton(w, QStringLiteral("undo"), QStringLiteral("撤销"), QStringLiteral("撤销上一步操作")));
  row->addWidget(commandButton(w, QStringLiteral("redo"), QStringLiteral("重做"), QStringLiteral("重做")));
  painterButton_ = commandButton(w, QStringLiteral("docx_format_painter"), QStringLiteral("格式刷"), QStringLiteral("格式刷 (双击可连续格式化)"));
  // A double click is the continuous painter (its first click armed the single one).
  painterButton_->installEventFilter(this);
  row->addWidget(painterButton_);
  row->addWidget(ribbonDivider(w));
  auto* families = new QFontComboBox(w);
  families->setObjectName(QStringLiteral("DocxFontFamily"));
  // Editable, so a family that is not in the list can be typed in.
  families->setEditable(true);
  families->setFixedSize(132, 28);
  families->lineEdit()->setPlaceholderText(QStringLiteral("输入或选择字体"));
  families->setCurrentText(c_.text.baseFontFamily());
  // textActivated comes from the user's choice or Enter, not from setCurrentText(), so showing the
  // base family above does not write to the text.
  connect(families, &QComboBox::textActivated, this, [this](const QString& name) { c_.text.setFontFamily(name); });
  row->addWidget(families);
  auto* sizes = new QComboBox(w);
  sizes->setObjectName(QStringLiteral("DocxFontSize"));
  sizes->setFocusPolicy(Qt::NoFocus);
  // The label is for reading and the item data holds the number that is applied. QString::number()
  // drops a trailing zero, 15.0 giving "15" and 13.5 giving "13.5", which is why the text "15"
  // below finds its entry.
  for (double s : {10.0, 12.0, 13.0, 13.5, 14.0, 15.0, 16.0, 18.0, 22.0, 26.0, 32.0, 48.0})
    sizes->addItem(QString::number(s), s);
  sizes->setCurrentText(QStringLiteral("15"));
  connect(sizes, &QComboBox::activated, this, [this, sizes](int i) { c_.text.setBaseFontSize(sizes->itemData(i).toDouble()); });
  row->addWidget(sizes);
  row->addWidget(commandButton(w, QStringLiteral("docx_font_bigger"), QStringLiteral("A⁺"), QStringLiteral("增大字号")));
  row->addWidget(commandButton(w, QStringLiteral("docx_font_smaller"), QStringLiteral("A⁻"), QStringLiteral("减小字号")));
  row->addWidget(commandButton(w, QStringLiteral("docx_clear_format"), QStringLiteral("清除格式"), QStringLiteral("清除选中文字的排版与颜色")));
  row->addWidget(commandButton(w, QStringLiteral("docx_cloze"), QStringLiteral("闪卡挖空"),
                               QStringLiteral("为选中文字快速添加或剔除闪卡挖空 ({{...}})")));
  row->addWidget(ribbonDivider(w));
  auto* bold = commandButton(w, QStringLiteral("docx_bold"), QStringLiteral("B"), QStringLiteral("加粗"));
  kit::setFontWeight(bold, QFont::Bold);
  row->addWidget(bold);
  auto* italic = commandButton(w, QStringLiteral("docx_italic"), QStringLiteral("I"), QStringLiteral("斜体"));
  QFont itf = italic->font();
  itf.setItalic(true);
  italic->setFont(itf);
  row->addWidget(italic);
  auto* under = commandButton(w, QStringLiteral("docx_underline"), QStringLiteral("U"), QStringLiteral("下划线"));
  QFont uf = under->font();
  uf.setUnderline(true);
  under->setFont(uf);
  row->addWidget(under);
  auto* strike = commandButton(w, QStringLiteral("docx_strike"), QStringLiteral("S"), QStringLiteral("删除线"));
  QFont sf = strike->font();
  sf.setStrikeOut(true);
  strike->setFont(sf);
  row->addWidget(strike);
  row->addWidget(commandButton(w, QStringLiteral("docx_sup"), QStringLiteral("x²"), QStringLiteral("上标")));
  row->addWidget(commandButton(w, QStringLiteral("docx_sub"), QStringLiteral("x₂"), QStringLiteral("下标")));
  // The split colour buttons: a click applies the button's colour, the arrow picks another.
  const auto colorButton = [this, w](const QString& id, const QString& text, const QString& label, bool background) {
    auto* b = commandButton(w, id, text, label + QStringLiteral(" (点击直接换色)"));
    auto* menu = new QMenu(b);
    // Written as 0xAARRGGBB with full alpha: 0xFFE11D48 is opaque with red 225, green 29, blue 72.
    // The swatch and the applied colour come from the same value, so they cannot differ.
    static const std::pair<QRgb, const char*> colors[] = {{0xFFE11D48, "红"}, {0xFFF59E0B, "橙"}, {0xFFFEF08A, "黄"},
                                                          {0xFF16A34A, "绿"}, {0xFF2563EB, "蓝"}, {0xFF7C3AED, "紫"},
                                                          {0xFF111827, "黑"}};
    for (const auto& [rgb, name] : colors) {
      QPixmap swatch(14, 14);
      swatch.fill(QColor::fromRgba(rgb));
      const QRgb color = rgb;
      menu->addAction(QIcon(swatch), QString::fromUtf8(name), this, [this, color, background] {
        // `background` is fixed when the button is built, so one lambda serves both buttons: false
        // colours the letters, true the highlight.
        if (background) c_.text.applyHighlightColor(color);
        else c_.text.applyTextColor(color);
      });
    }
    menu->addSeparator();
    menu->addAction(QStringLiteral("清除颜色"), this, [this, background] {
      // Clearing passes no colour at all, which is not the same as choosing 黑, a colour like the
      // others.
      if (background) c_.text.applyHighlightColor(std::nullopt);
      else c_.text.applyTextColor(std::nullopt);
    });
    b->setMenu(menu);
    // Splits the button, so that the menu opens from the arrow only and the main part still
    // clicks.
    b->setPopupMode(QToolButton::MenuButtonPopup);
    return b;
  };
  row->addWidget(colorButton(QStringLiteral("docx_text_color"), QStringLiteral("A"), QStringLiteral("文字颜色"), false));
  row->addWidget(colorButton(QStringLiteral("docx_highlight"), QStringLiteral("▮"), QStringLiteral("文本高亮"), true));
  row->addWidget(ribbonDivider(w));
  row->addWidget(commandButton(w, QStringLiteral("docx_align_left"), QStringLiteral("⇤"), QStringLiteral("左对齐")));
  row->addWidget(commandButton(w, QStringLiteral("docx_align_center"), QStringLiteral("≡"), QStringLiteral("居中对齐")));
  row->addWidget(commandButton(w, QStringLiteral("docx_align_right"), QStringLiteral("⇥"), QStringLiteral("右对齐")));
  auto* spacing = new QComboBox(w);
  spacing->setFocusPolicy(Qt::NoFocus);
  // One fixed decimal keeps the labels alike: 2.0 reads "2.0x", where the default format would
  // give "2x".
  for (double s : {1.2, 1.4, 1.6, 1.8, 2.0}) spacing->addItem(QString::number(s, 'f', 1) + QLatin1Char('x'), s);
  // Index 2 is 1.6. Choosing it here does not call setLineHeight(), since activated is sent for
  // the user's choices only.
  spacing->setCurrentIndex(2);
  connect(spacing, &QComboBox::activated, this, [this, spacing](int i) { c_.text.setLineHeight(spacing->itemData(i).toDouble()); });
  row->addWidget(spacing);
  row->addWidget(ribbonDivider(w));
  row->addWidget(commandButton(w, QStringLiteral("docx_bullets"), QStringLiteral("项目符号"), QStringLiteral("插入无序项目列表")));
  auto* numbers = commandButton(w, QStringLiteral("docx_numbers"), QStringLiteral("编号列表"), QStringLiteral("插入数字有序编号"));
  auto* styles = new QMenu(numbers);
  // Each key is the tail of a command id: "circle" runs docx_numbering_circle. A key added here
  // needs a command registered under the joined name.
  for (const auto& [id, label] : {std::pair{"arabic_dot", "1. 2. 3."}, std::pair{"arabic_dun", "1、2、3、"},
                                  std::pair{"arabic_paren", "(1) (2) (3)"}, std::pair{"chinese_dun", "一、二、三、"},
                                  std::pair{"chinese_paren", "（一）（二）"}, std::pair{"alpha_dot", "a. b. c."},
                                  std::pair{"circle", "① ② ③"}, std::pair{"clear", "取消编号"}}) {
    const QString cid = QStringLiteral("docx_numbering_") + QString::fromUtf8(id);
    styles->addAction(QString::fromUtf8(label), this, [this, cid] { c_.frame.commands().run(cid); });
  }
  numbers->setMenu(styles);
  numbers->setPopupMode(QToolButton::MenuButtonPopup);
  row->addWidget(numbers);
  row->addWidget(commandButton(w, QStringLiteral("docx_tasks"), QStringLiteral("待办项"), QStringLiteral("插入待办复选框 [ ]")));
  row->addWidget(ribbonDivider(w));
  row->addWidget(commandButton(w, QStringLiteral("docx_find"), QStringLiteral("查找替换"), QStringLiteral("查找与替换")));
  row->addWidget(commandButton(w, QStringLiteral("docx_outline"), QStringLiteral("导航大纲"), QStringLiteral("展示/隐藏左侧大纲目录")));
  row->addStretch(1);
  return w;
}

QWidget* DocxRibbonModule::buildInsertTab() {
  auto* w = new QWidget(&c_.frame);
  auto* row = ribbonRowOf(w);
  row->addStretch(1);
  // Each entry is an id with its label and tooltip, in the order shown. A null id stands for a
  // divider, so the 13 entries make 11 buttons and 2 dividers.
  const std::pair<const char*, std::pair<const char*, const char*>> buttons[] = {
      {"docx_insert_table", {"表格", "插入多行多列对比表格"}},
      {"docx_insert_image", {"图片", "插入本地图片"}},
      {"docx_insert_formula", {"公式", "插入数学与医学公式 (LaTeX)"}},
      {nullptr, {}},
      {"docx_heading_1", {"一级标题", "插入 H1 大纲主标题 (#)"}},
      {"docx_heading_2", {"二级标题", "插入 H2 章节标题 (##)"}},
      {"docx_heading_3", {"三级标题", "插入 H3 小节标题 (###)"}},
      {nullptr, {}},
      {"docx_insert_divider", {"分割线", "插入段落横向分割线 (---)"}},
      {"docx_quote", {"引用块", "插入重点医学引言或机制引述 (> )"}},
      {"docx_insert_code", {"代码块", "插入多行代码或固定格式块"}},
      {"docx_insert_link", {"超链接", "插入外部参考链接"}},
      {"docx_insert_date", {"时间戳", "插入当前日期与时间"}},
  };
  for (const auto& [id, label] : buttons) {
    if (!id) {
      row->addWidget(ribbonDivider(w));
      // Skips the button code, which would otherwise make a button with an empty command id.
      continue;
    }
    row->addWidget(commandButton(w, QString::fromUtf8(id), QString::fromUtf8(label.first), QString::fromUtf8(label.second)));
  }
  row->addStretch(1);
  return w;
}

QWidget* DocxRibbonModule::buildDrawingTab() {
  auto* w = new QWidget(&c_.frame);
  auto* row = ribbonRowOf(w);
  row->addStretch(1);
  // The toolbar works on c_.ink itself. Its tools are not in buttons_, so the command state of
  // this module does not reach them.
  auto* bar = new ink::DrawingToolbar(c_.ink, w);
  bar->setObjectName(QStringLiteral("DocxDrawingTab"));
  // Kept so that showKeyHints() can pass on the key of the page's undo, the one thing the toolbar
  // is told from here after it is built.
  drawingBar_ = bar;
  row->addWidget(bar);
  row->addStretch(1);
  return w;
}

}  // namespace hz::document
