// The page's widgets: the ribbon header (title bar, tabs, command rows), the find bar, the
// outline and card drawers around the paper, and the theme they follow.
#include "document/ui/docx_editor_page.h"

#include "document/ui/docx_highlighter.h"
#include "document/ui/docx_outline_module.h"
#include "document/ui/docx_page_editing.h"
#include "document/core/docx_text_bridge.h"
#include "engine/command_registry.h"
#include "flashcards/core/card_syntax.h"
#include "ink/ui/drawing_toolbar.h"
#include "kit/ui/widget_style.h"

#include <QComboBox>
#include <QFontComboBox>
#include <QIcon>
#include <QPixmap>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace hz::document {

namespace {

QLabel* plainLabel(const QString& text, QWidget* parent, int px = 0, bool bold = false) {
  auto* l = new QLabel(text, parent);
  l->setTextFormat(Qt::PlainText);
  QFont f = l->font();
  if (px > 0) f.setPixelSize(px);
  f.setBold(bold);
  l->setFont(f);
  return l;
}

QWidget* vline(QWidget* parent) {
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

QHBoxLayout* rowOf(QWidget* w) {
  auto* row = new QHBoxLayout(w);
  row->setContentsMargins(12, 4, 12, 4);
  row->setSpacing(4);
  return row;
}

QString cardChip(const QString& type) {
  if (type == flashcards::kCardCloze) return QStringLiteral("挖空");
  if (type == flashcards::kCardTwoWay) return QStringLiteral("双向");
  return QStringLiteral("概念");
}

}  // namespace

QToolButton* DocxEditorPage::commandButton(QWidget* parent, const QString& id, const QString& text, const QString& tip) {
  auto* b = new QToolButton(parent);
  b->setText(text);
  b->setToolTip(kit::plainToolTip(tip));
  // The key is added from the command's binding (see showKeyHints), so a custom key shows.
  b->setProperty("tipText", tip);
  b->setAutoRaise(true);
  b->setFocusPolicy(Qt::NoFocus);
  b->setCursor(Qt::PointingHandCursor);
  b->setObjectName(id);
  b->setProperty("commandId", id);
  connect(b, &QToolButton::clicked, this, [this, id] { commands().run(id); });
  // A press on the button of a command that cannot run says why (eventFilter).
  b->installEventFilter(this);
  buttons_ << b;
  return b;
}

QString DocxEditorPage::whyNotNow(const QString& id) const {
  if (hasLeft()) return QStringLiteral("页面正在关闭");
  if (isReadOnly()) return QStringLiteral("只读模式：") + session().readOnlyTooltip();
  if (id == QLatin1String("cut") || id == QLatin1String("copy")) return QStringLiteral("请先选中文字");
  return QStringLiteral("此命令现在不可用");
}

void DocxEditorPage::showKeyHints() {
  for (QToolButton* b : std::as_const(buttons_)) {
    // These tooltips follow the page's state (refreshChrome) and name no key.
    if (b == cloud_ || b == cardButton_ || b == themeButton_) continue;
    const QString text = b->property("tipText").toString();
    if (text.isEmpty()) continue;
    const QString id = b->property("commandId").toString();
    const QString hint = commands().isEnabled(id)
                             ? kit::plainToolTip(commands().withShortcut(text, id))
                             : kit::plainToolTip(text + QStringLiteral("\n现在不可用：") + whyNotNow(id));
    if (b->toolTip() != hint) b->setToolTip(hint);
  }
  // The page's undo takes the last stroke back too.
  if (drawingBar_) drawingBar_->setUndoKey(commands().shortcutText(QStringLiteral("undo")));
}

void DocxEditorPage::buildUi() {
  text_ = &addModule(std::make_unique<DocxTextModule>(
      DocxTextModule::Context{*this, *ink_, services_.formulas, services_.prefs}));
  editor_ = text_->editor();
  // The ribbon in the toolbar row; under it the find bar, the banner of what a file loses,
  // and the paper between its drawers.
  setSlot(editing::FrameSlot::toolbar, buildHeader());
  auto* body = new QWidget(this);
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(kit::thinDivider(body));
  lossy_ = plainLabel(QString(), body, 13);
  lossy_->setWordWrap(true);
  lossy_->setContentsMargins(16, 6, 16, 6);
  lossy_->setObjectName(QStringLiteral("DocxLossyBanner"));
  lossy_->setAutoFillBackground(true);
  column->addWidget(lossy_);

  auto* area = new QHBoxLayout;
  area->setContentsMargins(0, 0, 0, 0);
  area->setSpacing(0);
  editor_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(editor_, &QTextEdit::customContextMenuRequested, this,
          [this](const QPoint& pos) { showContextMenu(editor_->viewport()->mapToGlobal(pos)); });
  // The text's model, and the outline drawer left of the paper.
  editing_ = std::make_unique<DocxPageEditing>(*this, services_.open);
  text_->attach(editing_->document());
  outline_ = &addModule(std::make_unique<DocxOutlineModule>(DocxOutlineContext{editing_->document(), *editor_, *this}));
  area->addWidget(outline_->drawer());
  area->addWidget(text_->paper(), 1);
  area->addWidget(buildCardDrawer());
  column->addLayout(area, 1);
  setSlot(editing::FrameSlot::body, body);
  title_->installEventFilter(this);
  kit::onThemeChange(this, [this] { applyTheme(); });
}

QWidget* DocxEditorPage::buildHeader() {
  auto* header = new QWidget(this);
  header->setObjectName(QStringLiteral("DocxRibbon"));
  auto* v = new QVBoxLayout(header);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);

  auto* bar = new QWidget(header);
  auto* row = rowOf(bar);
  row->addWidget(commandButton(bar, QStringLiteral("docx_back"), QStringLiteral("‹"), QStringLiteral("返回上级")));
  auto* badge = plainLabel(QStringLiteral("DOCX"), bar, 11, true);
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
  unsaved_ = plainLabel(QStringLiteral("✎ 未保存"), bar, 12, true);
  unsaved_->setToolTip(QStringLiteral("有未保存的修改"));
  kit::followTextColor(unsaved_, [](const kit::KitStyle& s) { return s.colors.warning; });
  row->addWidget(unsaved_);
  readOnlyChip_ = plainLabel(QStringLiteral("只读"), bar, 12, true);
  readOnlyChip_->setVisible(false);
  kit::followTextColor(readOnlyChip_, [](const kit::KitStyle& s) { return s.colors.textCaption; });
  row->addWidget(readOnlyChip_);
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
  connect(collapse_, &QToolButton::clicked, this, [this] { setRibbonCollapsed(!ribbonCollapsed_); });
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
    rowHeight = std::max(rowHeight, row->sizeHint().height() + 14);
    scroll->viewport()->setAutoFillBackground(false);
    row->setAutoFillBackground(false);
    scroll->setWidget(row);
    tabRows_->addWidget(scroll);
  }
  tabRows_->setFixedHeight(rowHeight);
  v->addWidget(tabRows_);
  tabs_->setCurrentIndex(ribbonTab_);
  tabRows_->setCurrentIndex(ribbonTab_);
  // A click on the tab shown also counts (narrow rows fold and unfold by it).
  connect(tabs_, &QTabBar::tabBarClicked, this, [this](int i) {
    if (i < 0) return;
    if (isNarrow() && i == ribbonTab_) setRibbonCollapsed(!ribbonCollapsed_);
    else selectRibbonTab(i);
  });
  return header;
}

void DocxEditorPage::selectRibbonTab(int index) {
  ribbonTab_ = std::clamp(index, 0, tabRows_->count() - 1);
  if (tabs_->currentIndex() != ribbonTab_) tabs_->setCurrentIndex(ribbonTab_);
  tabRows_->setCurrentIndex(ribbonTab_);
  setRibbonCollapsed(false);
}

void DocxEditorPage::setRibbonCollapsed(bool collapsed) {
  ribbonCollapsed_ = collapsed;
  tabRows_->setVisible(!collapsed);
  collapse_->setVisible(isNarrow());
  collapse_->setText(collapsed ? QStringLiteral("▼") : QStringLiteral("▲"));
  collapse_->setToolTip(collapsed ? QStringLiteral("展开工具条") : QStringLiteral("收起工具条"));
}

void DocxEditorPage::resizeEvent(QResizeEvent* event) {
  EditorPageFrame::resizeEvent(event);
  if (text_) text_->paperResized();
  if (!collapse_) return;
  setRibbonCollapsed(ribbonCollapsed_);
  refreshChrome();
}

QWidget* DocxEditorPage::buildFileTab() {
  auto* w = new QWidget(this);
  auto* row = rowOf(w);
  row->addStretch(1);
  row->addWidget(commandButton(w, QStringLiteral("save_file"), QStringLiteral("保存"), QStringLiteral("保存文档至本地或云端")));
  row->addWidget(commandButton(w, QStringLiteral("docx_new"), QStringLiteral("新建"), QStringLiteral("新建 Word 笔记")));
  row->addWidget(commandButton(w, QStringLiteral("docx_open"), QStringLiteral("打开"), QStringLiteral("打开本地 Word/Markdown 笔记")));
  row->addWidget(commandButton(w, QStringLiteral("docx_open"), QStringLiteral("导入"), QStringLiteral("导入外部 .docx 文档")));
  row->addWidget(commandButton(w, QStringLiteral("docx_save_as"), QStringLiteral("另存为"), QStringLiteral("另存为新文档")));
  auto* exportButton = new QToolButton(w);
  exportButton->setText(QStringLiteral("导出"));
  exportButton->setToolTip(QStringLiteral("导出为 PDF / Markdown / 纯文本"));
  exportButton->setAutoRaise(true);
  exportButton->setFocusPolicy(Qt::NoFocus);
  exportButton->setPopupMode(QToolButton::InstantPopup);
  auto* menu = new QMenu(exportButton);
  for (const auto& [id, label] : {std::pair{"docx_export_pdf", "导出为 PDF 文档"}, std::pair{"docx_export_md", "导出为 Markdown (.md)"},
                                  std::pair{"docx_export_txt", "导出为纯文本 (.txt)"}}) {
    const QString cid = QString::fromUtf8(id);
    menu->addAction(QString::fromUtf8(label), this, [this, cid] { commands().run(cid); });
  }
  exportButton->setMenu(menu);
  row->addWidget(exportButton);
  row->addWidget(vline(w));
  row->addWidget(commandButton(w, QStringLiteral("docx_print"), QStringLiteral("打印"), QStringLiteral("调起系统打印或预览")));
  row->addWidget(commandButton(w, QStringLiteral("docx_statistics"), QStringLiteral("文档信息"), QStringLiteral("查看字数统计、段落数与属性")));
  row->addWidget(vline(w));
  row->addWidget(commandButton(w, QStringLiteral("docx_cards"), QStringLiteral("闪卡清单"),
                               QStringLiteral("查看与复习当前文档识别出的所有闪卡 (基于 ==、<=>、{{}} 语法)")));
  row->addWidget(commandButton(w, QStringLiteral("docx_quiz"), QStringLiteral("智能测验"), QStringLiteral("结合笔记命制全真医学考题并入库")));
  row->addStretch(1);
  return w;
}

QWidget* DocxEditorPage::buildHomeTab() {
  auto* w = new QWidget(this);
  auto* row = rowOf(w);
  row->addStretch(1);
  row->addWidget(commandButton(w, QStringLiteral("undo"), QStringLiteral("撤销"), QStringLiteral("撤销上一步操作")));
  row->addWidget(commandButton(w, QStringLiteral("redo"), QStringLiteral("重做"), QStringLiteral("重做")));
  painterButton_ = commandButton(w, QStringLiteral("docx_format_painter"), QStringLiteral("格式刷"), QStringLiteral("格式刷 (双击可连续格式化)"));
  // A double click is the continuous painter (its first click armed the single one).
  painterButton_->installEventFilter(this);
  row->addWidget(painterButton_);
  row->addWidget(vline(w));
  auto* families = new QFontComboBox(w);
  families->setObjectName(QStringLiteral("DocxFontFamily"));
  families->setEditable(true);
  families->setFixedSize(132, 28);
  families->lineEdit()->setPlaceholderText(QStringLiteral("输入或选择字体"));
  families->setCurrentText(text_->baseFontFamily());
  connect(families, &QComboBox::textActivated, this, [this](const QString& name) { text_->setFontFamily(name); });
  row->addWidget(families);
  auto* sizes = new QComboBox(w);
  sizes->setObjectName(QStringLiteral("DocxFontSize"));
  sizes->setFocusPolicy(Qt::NoFocus);
  for (double s : {10.0, 12.0, 13.0, 13.5, 14.0, 15.0, 16.0, 18.0, 22.0, 26.0, 32.0, 48.0})
    sizes->addItem(QString::number(s), s);
  sizes->setCurrentText(QStringLiteral("15"));
  connect(sizes, &QComboBox::activated, this, [this, sizes](int i) { text_->setBaseFontSize(sizes->itemData(i).toDouble()); });
  row->addWidget(sizes);
  row->addWidget(commandButton(w, QStringLiteral("docx_font_bigger"), QStringLiteral("A⁺"), QStringLiteral("增大字号")));
  row->addWidget(commandButton(w, QStringLiteral("docx_font_smaller"), QStringLiteral("A⁻"), QStringLiteral("减小字号")));
  row->addWidget(commandButton(w, QStringLiteral("docx_clear_format"), QStringLiteral("清除格式"), QStringLiteral("清除选中文字的排版与颜色")));
  row->addWidget(commandButton(w, QStringLiteral("docx_cloze"), QStringLiteral("闪卡挖空"),
                               QStringLiteral("为选中文字快速添加或剔除闪卡挖空 ({{...}})")));
  row->addWidget(vline(w));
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
    static const std::pair<QRgb, const char*> colors[] = {{0xFFE11D48, "红"}, {0xFFF59E0B, "橙"}, {0xFFFEF08A, "黄"},
                                                          {0xFF16A34A, "绿"}, {0xFF2563EB, "蓝"}, {0xFF7C3AED, "紫"},
                                                          {0xFF111827, "黑"}};
    for (const auto& [rgb, name] : colors) {
      QPixmap swatch(14, 14);
      swatch.fill(QColor::fromRgba(rgb));
      const QRgb color = rgb;
      menu->addAction(QIcon(swatch), QString::fromUtf8(name), this, [this, color, background] {
        if (background) text_->applyHighlightColor(color);
        else text_->applyTextColor(color);
      });
    }
    menu->addSeparator();
    menu->addAction(QStringLiteral("清除颜色"), this, [this, background] {
      if (background) text_->applyHighlightColor(std::nullopt);
      else text_->applyTextColor(std::nullopt);
    });
    b->setMenu(menu);
    b->setPopupMode(QToolButton::MenuButtonPopup);
    return b;
  };
  row->addWidget(colorButton(QStringLiteral("docx_text_color"), QStringLiteral("A"), QStringLiteral("文字颜色"), false));
  row->addWidget(colorButton(QStringLiteral("docx_highlight"), QStringLiteral("▮"), QStringLiteral("文本高亮"), true));
  row->addWidget(vline(w));
  row->addWidget(commandButton(w, QStringLiteral("docx_align_left"), QStringLiteral("⇤"), QStringLiteral("左对齐")));
  row->addWidget(commandButton(w, QStringLiteral("docx_align_center"), QStringLiteral("≡"), QStringLiteral("居中对齐")));
  row->addWidget(commandButton(w, QStringLiteral("docx_align_right"), QStringLiteral("⇥"), QStringLiteral("右对齐")));
  auto* spacing = new QComboBox(w);
  spacing->setFocusPolicy(Qt::NoFocus);
  for (double s : {1.2, 1.4, 1.6, 1.8, 2.0}) spacing->addItem(QString::number(s, 'f', 1) + QLatin1Char('x'), s);
  spacing->setCurrentIndex(2);
  connect(spacing, &QComboBox::activated, this, [this, spacing](int i) { text_->setLineHeight(spacing->itemData(i).toDouble()); });
  row->addWidget(spacing);
  row->addWidget(vline(w));
  row->addWidget(commandButton(w, QStringLiteral("docx_bullets"), QStringLiteral("项目符号"), QStringLiteral("插入无序项目列表")));
  auto* numbers = commandButton(w, QStringLiteral("docx_numbers"), QStringLiteral("编号列表"), QStringLiteral("插入数字有序编号"));
  auto* styles = new QMenu(numbers);
  for (const auto& [id, label] : {std::pair{"arabic_dot", "1. 2. 3."}, std::pair{"arabic_dun", "1、2、3、"},
                                  std::pair{"arabic_paren", "(1) (2) (3)"}, std::pair{"chinese_dun", "一、二、三、"},
                                  std::pair{"chinese_paren", "（一）（二）"}, std::pair{"alpha_dot", "a. b. c."},
                                  std::pair{"circle", "① ② ③"}, std::pair{"clear", "取消编号"}}) {
    const QString cid = QStringLiteral("docx_numbering_") + QString::fromUtf8(id);
    styles->addAction(QString::fromUtf8(label), this, [this, cid] { commands().run(cid); });
  }
  numbers->setMenu(styles);
  numbers->setPopupMode(QToolButton::MenuButtonPopup);
  row->addWidget(numbers);
  row->addWidget(commandButton(w, QStringLiteral("docx_tasks"), QStringLiteral("待办项"), QStringLiteral("插入待办复选框 [ ]")));
  row->addWidget(vline(w));
  row->addWidget(commandButton(w, QStringLiteral("docx_find"), QStringLiteral("查找替换"), QStringLiteral("查找与替换")));
  row->addWidget(commandButton(w, QStringLiteral("docx_outline"), QStringLiteral("导航大纲"), QStringLiteral("展示/隐藏左侧大纲目录")));
  row->addStretch(1);
  return w;
}

QWidget* DocxEditorPage::buildInsertTab() {
  auto* w = new QWidget(this);
  auto* row = rowOf(w);
  row->addStretch(1);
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
      row->addWidget(vline(w));
      continue;
    }
    row->addWidget(commandButton(w, QString::fromUtf8(id), QString::fromUtf8(label.first), QString::fromUtf8(label.second)));
  }
  row->addStretch(1);
  return w;
}

QWidget* DocxEditorPage::buildDrawingTab() {
  auto* w = new QWidget(this);
  auto* row = rowOf(w);
  row->addStretch(1);
  auto* bar = new ink::DrawingToolbar(*this, w);
  bar->setObjectName(QStringLiteral("DocxDrawingTab"));
  drawingBar_ = bar;
  row->addWidget(bar);
  row->addStretch(1);
  return w;
}

QWidget* DocxEditorPage::buildCardDrawer() {
  cardDrawer_ = new QWidget(this);
  cardDrawer_->setObjectName(QStringLiteral("DocxCardDrawer"));
  cardDrawer_->setFixedWidth(340);
  auto* v = new QVBoxLayout(cardDrawer_);
  v->setContentsMargins(8, 8, 8, 8);
  auto* head = new QHBoxLayout;
  head->addWidget(plainLabel(QStringLiteral("文档闪卡清单"), cardDrawer_, 14, true));
  cardCount_ = plainLabel(QStringLiteral("0"), cardDrawer_, 12, true);
  head->addWidget(cardCount_);
  head->addStretch(1);
  head->addWidget(commandButton(cardDrawer_, QStringLiteral("docx_card_review"), QStringLiteral("▶ 开始复习"), QStringLiteral("开始复习")));
  auto* close = new QToolButton(cardDrawer_);
  close->setText(QStringLiteral("✕"));
  close->setToolTip(QStringLiteral("关闭抽屉"));
  close->setAutoRaise(true);
  connect(close, &QToolButton::clicked, this, [this] { setCardDrawerShown(false); });
  head->addWidget(close);
  v->addLayout(head);
  cardList_ = new QListWidget(cardDrawer_);
  cardList_->setFrameShape(QFrame::NoFrame);
  cardList_->setWordWrap(true);
  cardList_->setSpacing(4);
  connect(cardList_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
    const int i = item->data(Qt::UserRole).toInt();
    if (i >= 0 && i < static_cast<int>(cards_.size())) jumpToCard(cards_[static_cast<size_t>(i)]);
  });
  v->addWidget(cardList_, 1);
  v->addWidget(plainLabel(QStringLiteral("✦ 实时提取 · 保存时自动同步复习进度"), cardDrawer_, 11));
  cardDrawer_->hide();
  return cardDrawer_;
}

void DocxEditorPage::refreshCardList() {
  if (!cardList_) return;
  cardList_->clear();
  cardCount_->setText(QString::number(cards_.size()));
  if (cards_.empty()) {
    const QString guide = QStringLiteral(
        "当前文档尚未生成闪卡\n在正文任意位置键入行内语法，即可自动提炼为闪卡：\n\n"
        "单向卡 (==)：心肌梗死 == 冠状动脉急性缺血坏死\n"
        "双向卡 (<=>)：光合作用 <=> 叶绿体合成有机物\n"
        "挖空卡 ({{...}})：青霉素主要通过抑制{{细胞壁合成}}发挥作用\n\n"
        "笔记即闪卡：文档保存时自动持久化，艾宾浩斯复习进度自动继承。");
    auto* item = new QListWidgetItem(guide, cardList_);
    item->setFlags(Qt::NoItemFlags);
    item->setData(Qt::UserRole, -1);
    return;
  }
  for (size_t i = 0; i < cards_.size(); ++i) {
    const review::RecallItem& c = cards_[i];
    auto* item = new QListWidgetItem(QStringLiteral("[%1] 待复习\n%2\n→ %3").arg(cardChip(c.cardType), c.question, c.answer), cardList_);
    item->setData(Qt::UserRole, static_cast<int>(i));
  }
}

void DocxEditorPage::setCardDrawerShown(bool shown) {
  if (shown && cardsPending_) reparseCards();
  cardDrawer_->setVisible(shown);
  commandsChanged();
}

void DocxEditorPage::refreshLossyBanner() {
  if (!lossy_) return;
  lossy_->setVisible(lossy_parts_.any());
  if (lossy_parts_.any()) lossy_->setText(QStringLiteral("⚠ ") + lossyWarning(lossy_parts_));
}

void DocxEditorPage::refreshChrome() {
  if (!unsaved_) return;
  unsaved_->setVisible(isModified());
  if (cloud_) {
    const QString label = isNarrow() ? QString() : store_->toCloud() ? QStringLiteral(" 同步至云端") : QStringLiteral(" 仅保存在本地");
    cloud_->setText((store_->toCloud() ? QStringLiteral("☁✓") : QStringLiteral("☁✕")) + label);
    cloud_->setToolTip(store_->toCloud() ? QStringLiteral("已开启云端同步（点击切换）") : QStringLiteral("仅保存在本地（点击切换）"));
  }
  if (cardButton_) {
    const size_t n = cards_.size();
    if (isNarrow()) cardButton_->setText(n ? QString::number(n) : QStringLiteral("▤"));
    else cardButton_->setText(n ? QStringLiteral("闪卡 (%1)").arg(n) : QStringLiteral("闪卡"));
    cardButton_->setToolTip(n ? QStringLiteral("文档闪卡 (%1张)").arg(n) : QStringLiteral("文档闪卡"));
  }
  if (themeButton_) {
    const bool dark = kit::styleFor(this).colors.dark;
    themeButton_->setText(dark ? QStringLiteral("☀") : QStringLiteral("☾"));
    themeButton_->setToolTip(dark ? QStringLiteral("切换浅色模式") : QStringLiteral("切换深色模式"));
  }
  {
    for (QToolButton* b : buttons_) {
      const QString id = b->property("commandId").toString();
      const bool enabled = commands().isEnabled(id);
      b->setEnabled(enabled);
      // A button that cannot run names why in its tooltip, and its key hint again once it can.
      const QString text = b->property("tipText").toString();
      if (!text.isEmpty() && b != cloud_ && b != cardButton_ && b != themeButton_) {
        const QString tip = enabled ? kit::plainToolTip(commands().withShortcut(text, id))
                                    : kit::plainToolTip(text + QStringLiteral("\n现在不可用：") + whyNotNow(id));
        if (b->toolTip() != tip) b->setToolTip(tip);
      }
      const engine::Command* c = commands().find(id);
      const bool checkable = c && c->checked;
      b->setCheckable(checkable);
      if (checkable) b->setChecked(c->checked());
    }
  }
}

void DocxEditorPage::applyTheme() {
  const kit::KitStyle st = kit::styleFor(this);
  const kit::KitColors& c = st.colors;
  QPalette banner = lossy_->palette();
  banner.setColor(QPalette::Window, c.dark ? c.warning.darker(300) : c.warning.lighter(180));
  banner.setColor(QPalette::WindowText, c.text);
  lossy_->setPalette(banner);
  if (ink_) ink_->setDarkTheme(c.dark);
  for (QWidget* drawer : {outline_->drawer(), cardDrawer_}) {
    QPalette p = drawer->palette();
    p.setColor(QPalette::Window, c.card);
    drawer->setAutoFillBackground(true);
    drawer->setPalette(p);
  }
  refreshChrome();
}



}  // namespace hz::document
