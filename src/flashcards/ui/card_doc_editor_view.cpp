// The page's widgets: the app bar with the category, the card count and the save state; the
// syntax toolbar over the title and the text; the preview drawer; the syntax guide.
#include "flashcards/ui/card_doc_editor_page.h"

#include "engine/command_registry.h"
#include "kit/ui/glass_dialog.h"
#include "kit/ui/widget_style.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace hz::flashcards {

namespace {

// Plain text keeps markup in a category or a syntax sample as typed: "<b>" shows as those three
// characters. A pixelSize of 0 keeps the label's default size.
QLabel* cardDocText(const QString& text, QWidget* parent, int pixelSize = 0, bool bold = false) {
  auto* l = new QLabel(text, parent);
  l->setTextFormat(Qt::PlainText);
  QFont f = l->font();
  if (pixelSize > 0) f.setPixelSize(pixelSize);
  f.setBold(bold);
  l->setFont(f);
  return l;
}

// The buttons take no focus, so a click leaves the keyboard and the selection with the text field,
// where the syntax tools need them.
QToolButton* cardDocButton(const QString& text, const QString& tip, QWidget* parent) {
  auto* b = new QToolButton(parent);
  b->setText(text);
  b->setToolTip(tip);
  b->setAutoRaise(true);
  b->setFocusPolicy(Qt::NoFocus);
  b->setCursor(Qt::PointingHandCursor);
  return b;
}

// An unknown type is labelled as a one-way card. cardTypeColor falls back the same way, so a new
// type needs a branch in both.
QString cardTypeLabel(const QString& type) {
  if (type == kCardTwoWay) return QStringLiteral("双向卡");
  if (type == kCardCloze) return QStringLiteral("填空卡");
  return QStringLiteral("单向卡");
}

QColor cardTypeColor(const QString& type) {
  if (type == kCardTwoWay) return QColor::fromRgba(0xFF9333EA);
  if (type == kCardCloze) return QColor::fromRgba(0xFFF97316);
  return QColor::fromRgba(0xFF2563EB);
}

}  // namespace

// Stacks the app bar over a row of two parts: the toolbar with the title and text on the left, the
// drawer on the right. The bar and the drawer must both be built before setPreviewShown runs, as
// it uses widgets of each without a check.
void CardDocEditorPage::buildUi() {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(buildAppBar());

  auto* body = new QHBoxLayout;
  body->setContentsMargins(0, 0, 0, 0);
  body->setSpacing(0);
  auto* left = new QVBoxLayout;
  left->setContentsMargins(0, 0, 0, 0);
  left->setSpacing(0);
  left->addWidget(buildToolbar());

  auto* editorColumn = new QWidget(this);
  // On a wide page the column stops here and the two stretches share the rest: 1000 pixels of room
  // leave about 70 on either side.
  editorColumn->setMaximumWidth(860);
  auto* ev = new QVBoxLayout(editorColumn);
  ev->setContentsMargins(20, 12, 20, 0);
  ev->setSpacing(8);
  title_ = new QLineEdit(editorColumn);
  title_->setObjectName(QStringLiteral("CardDocTitle"));
  title_->setPlaceholderText(QStringLiteral("给闪卡笔记起个标题..."));
  title_->setFrame(false);
  QFont tf = title_->font();
  tf.setPixelSize(28);
  tf.setBold(true);
  title_->setFont(tf);
  ev->addWidget(title_);
  auto* line = new QFrame(editorColumn);
  line->setFrameShape(QFrame::HLine);
  ev->addWidget(line);
  content_ = new QPlainTextEdit(editorColumn);
  content_->setObjectName(QStringLiteral("CardDocContent"));
  content_->setFrameShape(QFrame::NoFrame);
  // The page's history holds the steps; the field's own would be a second one.
  content_->setUndoRedoEnabled(false);
  content_->setPlaceholderText(QStringLiteral("在此像 Word 一样记录笔记...\n输入 概念 == 解释 快速制卡\n"
                                              "输入 单词 <=> 释义 双向互考\n划选文字点击上方「挖空」即可生成填空卡..."));
  QFont cf = content_->font();
  cf.setPixelSize(16);
  content_->setFont(cf);
  ev->addWidget(content_, 1);
  title_->installEventFilter(this);
  content_->installEventFilter(this);
  // A scroll area gets its mouse events through the viewport, so the filter on the field alone
  // would miss clicks in the text.
  content_->viewport()->installEventFilter(this);

  auto* centre = new QHBoxLayout;
  centre->addStretch(0);
  centre->addWidget(editorColumn, 1);
  centre->addStretch(0);
  left->addLayout(centre, 1);
  body->addLayout(left, 1);
  // No stretch: the drawer has a fixed width and takes no room while hidden, so opening it narrows
  // the text by 360 pixels.
  body->addWidget(buildDrawer());
  column->addLayout(body, 1);
}

// Each button runs a command by its id instead of calling the page, so clicks go through the
// registry like other ways of running it. The count and status labels start empty and are filled
// by refreshCards and refreshStatus.
QWidget* CardDocEditorPage::buildAppBar() {
  auto* bar = new QWidget(this);
  bar->setObjectName(QStringLiteral("CardDocAppBar"));
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(8, 4, 8, 4);
  row->setSpacing(8);
  auto* back = cardDocButton(QStringLiteral("‹ 返回"), QStringLiteral("返回"), bar);
  connect(back, &QToolButton::clicked, this, [this] { commands_->run(commandIdBack()); });
  row->addWidget(back);
  categoryLabel_ = cardDocText(category_, bar, 12);
  categoryLabel_->setObjectName(QStringLiteral("CardDocCategory"));
  row->addWidget(categoryLabel_);
  countLabel_ = cardDocText(QString(), bar, 12);
  countLabel_->setObjectName(QStringLiteral("CardDocCount"));
  row->addWidget(countLabel_);
  statusLabel_ = cardDocText(QString(), bar, 12);
  statusLabel_->setObjectName(QStringLiteral("CardDocStatus"));
  row->addWidget(statusLabel_);
  row->addStretch(1);
  auto* saveButton = cardDocButton(QStringLiteral("保存"), QStringLiteral("保存"), bar);
  saveButton_ = saveButton;
  saveButton->setObjectName(QStringLiteral("CardDocSave"));
  connect(saveButton, &QToolButton::clicked, this, [this] { commands_->run(commandIdSave()); });
  row->addWidget(saveButton);
  auto* help = cardDocButton(QStringLiteral("?"), QStringLiteral("查看闪卡快捷语法"), bar);
  help->setObjectName(QStringLiteral("CardDocHelp"));
  connect(help, &QToolButton::clicked, this, [this] { commands_->run(commandIdHelp()); });
  row->addWidget(help);
  previewButton_ = cardDocButton(QStringLiteral("预览"), QStringLiteral("展开实时闪卡预览"), bar);
  previewButton_->setObjectName(QStringLiteral("CardDocPreviewToggle"));
  // A click flips a checkable button before the command runs; setPreviewShown then sets the mark
  // from the drawer's real state.
  previewButton_->setCheckable(true);
  connect(previewButton_, &QToolButton::clicked, this, [this] { commands_->run(commandIdPreview()); });
  row->addWidget(previewButton_);
  auto* review = cardDocButton(QStringLiteral("▶ 开始复习"), QStringLiteral("开始复习"), bar);
  reviewButton_ = review;
  review->setObjectName(QStringLiteral("CardDocStartReview"));
  connect(review, &QToolButton::clicked, this, [this] { commands_->run(commandIdReview()); });
  row->addWidget(review);
  return bar;
}

// The strip has a fixed height and scrolls sideways when the window is too narrow for the tools,
// so no button is squeezed or wrapped.
QWidget* CardDocEditorPage::buildToolbar() {
  auto* scroll = new QScrollArea(this);
  scroll->setFixedHeight(44);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Lets the strip grow to the full width; the stretch at its end then keeps the buttons on the
  // left.
  scroll->setWidgetResizable(true);
  auto* strip = new QWidget(scroll);
  auto* row = new QHBoxLayout(strip);
  row->setContentsMargins(12, 4, 12, 4);
  row->setSpacing(6);
  const auto& tools = cardSyntaxTools();
  for (size_t i = 0; i < tools.size(); ++i) {
    // The headings and the list start a group of their own.
    if (i == 3) {
      auto* divider = new QFrame(strip);
      divider->setFrameShape(QFrame::VLine);
      row->addWidget(divider);
    }
    const CardSyntaxTool& tool = tools[i];
    auto* b = cardDocButton(tool.label, tool.tooltip, strip);
    b->setObjectName(tool.id);
    // The tool's id is both the object name and the command to run. The handler holds its own
    // copy, as it runs long after this loop has ended.
    const QString id = tool.id;
    connect(b, &QToolButton::clicked, this, [this, id] { commands_->run(id); });
    row->addWidget(b);
    toolButtons_ << b;
  }
  row->addStretch(1);
  scroll->setWidget(strip);
  return scroll;
}

// The list and the empty notice share the space under the header, and refreshCards shows one of
// them at a time. The drawer starts hidden and unfilled.
QWidget* CardDocEditorPage::buildDrawer() {
  drawer_ = new QFrame(this);
  drawer_->setObjectName(QStringLiteral("CardDocPreview"));
  // drawer_ is held as a plain widget; the cast is valid because a QFrame was created just above.
  static_cast<QFrame*>(drawer_)->setFrameShape(QFrame::StyledPanel);
  drawer_->setFixedWidth(360);
  auto* v = new QVBoxLayout(drawer_);
  v->setContentsMargins(12, 8, 12, 8);
  v->setSpacing(6);
  auto* header = new QHBoxLayout;
  header->addWidget(cardDocText(QStringLiteral("👁 闪卡实时预览"), drawer_, 14, true));
  header->addStretch(1);
  auto* close = cardDocButton(QStringLiteral("✕"), QStringLiteral("关闭"), drawer_);
  // Hides directly instead of running the toggle command, so the result does not depend on the
  // current state.
  connect(close, &QToolButton::clicked, this, [this] { setPreviewShown(false); });
  header->addWidget(close);
  v->addLayout(header);
  auto* line = new QFrame(drawer_);
  line->setFrameShape(QFrame::HLine);
  v->addWidget(line);
  previewList_ = new QListWidget(drawer_);
  previewList_->setObjectName(QStringLiteral("CardDocPreviewList"));
  previewList_->setFrameShape(QFrame::NoFrame);
  previewList_->setWordWrap(true);
  previewList_->setSelectionMode(QAbstractItemView::NoSelection);
  // Cards wrap to different heights, so the view must measure each item and not reuse the size of
  // the first.
  previewList_->setUniformItemSizes(false);
  v->addWidget(previewList_, 1);
  previewEmpty_ = new QWidget(drawer_);
  auto* ev = new QVBoxLayout(previewEmpty_);
  ev->addStretch(1);
  for (const QString& text : {QStringLiteral("🃏"), QStringLiteral("暂无生成的闪卡"), QStringLiteral("在左侧文档中使用 == 或 {{挖空}}"),
                              QStringLiteral("即可实时在此处预览生成的卡片")}) {
    QLabel* l = cardDocText(text, previewEmpty_);
    l->setAlignment(Qt::AlignCenter);
    ev->addWidget(l);
  }
  ev->addStretch(1);
  v->addWidget(previewEmpty_, 1);
  drawer_->hide();
  return drawer_;
}

// The flag is set before refreshCards, which would otherwise return early and leave the opened
// drawer with old cards. Calling it again with true just fills the list anew.
void CardDocEditorPage::setPreviewShown(bool shown) {
  previewShown_ = shown;
  drawer_->setVisible(shown);
  // setChecked does not emit clicked, so this cannot run the preview command again.
  previewButton_->setChecked(shown);
  previewButton_->setToolTip(shown ? QStringLiteral("收起闪卡预览") : QStringLiteral("展开实时闪卡预览"));
  if (shown) refreshCards();
  if (commands_) commands_->notifyChanged();
}

// Shows the reparser's latest result and parses nothing itself. The count is updated even while
// the drawer is closed; the list is rebuilt only when it is open.
void CardDocEditorPage::refreshCards() {
  const std::vector<RecallItem>& cards = reparser_->cards();
  countLabel_->setText(QString::number(cards.size()) + QStringLiteral(" 张闪卡"));
  // A closed drawer is filled when it opens.
  if (!previewShown_) return;
  // Painting is held back while the list is rebuilt, to avoid flicker. A return added before
  // updates are enabled again would leave the list frozen.
  previewList_->setUpdatesEnabled(false);
  previewList_->clear();
  // Numbering starts at 1, as the counter is raised before use. A first one-way card with path
  // "P", question "x" and answer "y" gives the lines "#1  ·  单向卡", "P", "Q: x" and "A: y".
  int n = 0;
  for (const RecallItem& card : cards) {
    // Plain text only: nothing in a card can become a link or run anything.
    QString text = QLatin1Char('#') + QString::number(++n) + QStringLiteral("  ·  ") + cardTypeLabel(card.cardType);
    // A card without a path gets no blank line in its place.
    if (!card.pathContext.isEmpty()) text += QLatin1Char('\n') + card.pathContext;
    text += QStringLiteral("\nQ: ") + card.question + QStringLiteral("\nA: ") + card.answer;
    // Passing the list as parent appends the item and gives the list ownership, so clear() deletes
    // it at the next refresh.
    auto* item = new QListWidgetItem(text, previewList_);
    // The raw type is kept beside the text, so it can be read without taking the translated label
    // apart.
    item->setData(Qt::UserRole, card.cardType);
    item->setForeground(kit::styleFor(this).colors.text);
    // The default item delegate paints a colour in this role as a small swatch beside the text.
    item->setData(Qt::DecorationRole, cardTypeColor(card.cardType));
  }
  previewList_->setUpdatesEnabled(true);
  // With no cards the list gives way to the notice on how to write one.
  previewList_->setVisible(!cards.empty());
  previewEmpty_->setVisible(cards.empty());
}

// Does nothing until both the label and the session exist, so a call during construction is
// harmless. Read-only replaces the status text and brings the session's tooltip; otherwise the
// tooltip is cleared.
void CardDocEditorPage::refreshStatus() {
  if (!statusLabel_ || !session_) return;
  const CardDocStatus s = status();
  // The last branch takes every state not named before it, Saved among them. Editing shows "● " in
  // the warning colour, Saved "✓ " in the primary one, while Saving and AutoSaved share the
  // caption colour.
  const QString mark = s == CardDocStatus::Saving    ? QStringLiteral("⟳ ")
                       : s == CardDocStatus::Editing ? QStringLiteral("● ")
                       : s == CardDocStatus::AutoSaved ? QStringLiteral("☁ ")
                                                       : QStringLiteral("✓ ");
  statusLabel_->setText(isReadOnly() ? QStringLiteral("只读") : mark + cardDocStatusText(s));
  statusLabel_->setToolTip(isReadOnly() ? session_->readOnlyTooltip() : QString());
  const kit::KitStyle style = kit::styleFor(this);
  kit::setTextColor(statusLabel_, kit::readableTextOn(statusLabel_, s == CardDocStatus::Editing ? style.colors.warning
                                                                  : s == CardDocStatus::Saved ? style.colors.primary
                                                                                              : style.colors.textCaption));
}

// Describes the dialog in a builder and starts a task that shows it, so the command returns
// without waiting for the reader. The builder captures nothing of the page and takes its colours
// from the route it is given.
void CardDocEditorPage::showSyntaxHelp() {
  kit::GlassDialogBuilder builder = [](kit::GlassDialogRoute& route) -> QWidget* {
    auto* body = new QWidget;
    body->setFixedWidth(480);
    auto* v = new QVBoxLayout(body);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(12);
    struct Item {
      QString heading, example, explanation;
    };
    // These strings go through cardDocText, so "<=>" and "{{前降支}}" appear exactly as the user has
    // to type them.
    const Item items[] = {
        {QStringLiteral("1. 单向闪卡 (== 或 >>)"), QStringLiteral("线粒体 == 细胞有氧呼吸能量工厂"),
         QStringLiteral("在词条后输入两次等号，自动将左侧作为正面，右侧作为反面。")},
        {QStringLiteral("2. 双向互考闪卡 (<=> 或 <>)"), QStringLiteral("hypertension <=> 高血压"),
         QStringLiteral("适用于单词、术语与英汉互译。一次录入，自动生成「英译汉」和「汉译英」两张卡片！")},
        {QStringLiteral("3. 填空挖空卡 ({{内容}})"), QStringLiteral("心肌梗死最常见的闭塞冠状动脉是{{前降支}}"),
         QStringLiteral("选中文本点击「挖空」或直接用双花括号包裹，复习时被挖空词将变为遮罩，支持单句多次挖空。")},
        {QStringLiteral("4. 大纲层级继承 (# 标题)"), QStringLiteral("# 循环系统 \\n## 冠心病"),
         QStringLiteral("系统自动将上方的大纲标题作为卡片的面包屑路径，复习时一目了然，再也不怕盲猜！")},
    };
    const QColor accent = kit::styleFor(&route).colors.primaryText;
    for (const Item& item : items) {
      v->addWidget(cardDocText(item.heading, body, 14, true));
      QLabel* example = cardDocText(item.example, body, 13);
      QFont mono = example->font();
      // The hint steers the font choice to a fixed-width face where no family called "monospace"
      // is installed.
      mono.setStyleHint(QFont::Monospace);
      mono.setFamily(QStringLiteral("monospace"));
      example->setFont(mono);
      kit::setTextColor(example, accent);
      v->addWidget(example);
      QLabel* explanation = cardDocText(item.explanation, body, 13);
      explanation->setWordWrap(true);
      v->addWidget(explanation);
    }
    // The button's handler may outlive the route, so it holds a guarded pointer and does nothing
    // once the route is gone.
    QPointer<kit::GlassDialogRoute> r(&route);
    auto* ok = new kit::AppGlassDialogAction(QStringLiteral("我知道了"), [r] {
      if (r) r->close();
    }, true);
    return new kit::AppGlassAlertDialog(QStringLiteral("📖 极速闪卡语法指南"), body, QList<QWidget*>{ok});
  };
  // The lambda captures nothing and takes its values as parameters: these are moved into the
  // coroutine's frame, while captures would die with the temporary lambda at the end of this
  // statement.
  scope_.spawn([](QPointer<QWidget> context, kit::GlassDialogBuilder b) -> base::Task<> {
    // The page may be destroyed before the task gets to run; there is then nothing to show the
    // dialog over.
    if (!context) co_return;
    base::Task<std::optional<QVariant>> shown = kit::showAppGlassDialog(context, std::move(b));
    // The dialog's result is dropped, as the guide asks nothing.
    co_await std::move(shown);
  }(QPointer<QWidget>(this), std::move(builder)));
}

}  // namespace hz::flashcards
