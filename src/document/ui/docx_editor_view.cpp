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

QString cardChip(const QString& type) {
  if (type == flashcards::kCardCloze) return QStringLiteral("挖空");
  if (type == flashcards::kCardTwoWay) return QStringLiteral("双向");
  return QStringLiteral("概念");
}

}  // namespace




void DocxEditorPage::buildUi() {
  text_ = &addModule(std::make_unique<DocxTextModule>(
      DocxTextModule::Context{*this, *ink_, services_.formulas, services_.prefs}));
  editor_ = text_->editor();
  // The ribbon in the toolbar row; under it the find bar, the banner of what a file loses,
  // and the paper between its drawers.
  ribbon_ = &addModule(std::make_unique<DocxRibbonModule>(DocxRibbonModule::Context{*text_, *this, *this}));
  title_ = ribbon_->titleField();
  setSlot(editing::FrameSlot::toolbar, ribbon_->header());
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
  inserts_ = &addModule(std::make_unique<DocxInsertModule>(DocxInsertModule::Context{
      *text_, *this, DocxInsertServices{services_.openPath, services_.askFormula, services_.askLink}}));
  // The text's model, and the outline drawer left of the paper.
  editing_ = std::make_unique<DocxPageEditing>(*this, services_.open);
  text_->attach(editing_->document());
  outline_ = &addModule(std::make_unique<DocxOutlineModule>(DocxOutlineContext{editing_->document(), *editor_, *this}));
  area->addWidget(outline_->drawer());
  area->addWidget(text_->paper(), 1);
  area->addWidget(buildCardDrawer());
  column->addLayout(area, 1);
  setSlot(editing::FrameSlot::body, body);
  kit::onThemeChange(this, [this] { applyTheme(); });
}




void DocxEditorPage::resizeEvent(QResizeEvent* event) {
  EditorPageFrame::resizeEvent(event);
  if (text_) text_->paperResized();
  if (!ribbon_) return;
  ribbon_->setCollapsed(ribbon_->collapsed());
  refreshChrome();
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
  head->addWidget(ribbon_->commandButton(cardDrawer_, QStringLiteral("docx_card_review"), QStringLiteral("▶ 开始复习"), QStringLiteral("开始复习")));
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
  if (!ribbon_) return;
  ribbon_->unsavedBadge()->setVisible(isModified());
  const bool narrow = ribbon_->isNarrow();
  QToolButton* cloud = ribbon_->cloudButton();
  const QString label = narrow ? QString() : store_->toCloud() ? QStringLiteral(" 同步至云端") : QStringLiteral(" 仅保存在本地");
  cloud->setText((store_->toCloud() ? QStringLiteral("☁✓") : QStringLiteral("☁✕")) + label);
  cloud->setToolTip(store_->toCloud() ? QStringLiteral("已开启云端同步（点击切换）") : QStringLiteral("仅保存在本地（点击切换）"));
  QToolButton* cards = ribbon_->cardButton();
  const size_t n = cards_.size();
  if (narrow) cards->setText(n ? QString::number(n) : QStringLiteral("▤"));
  else cards->setText(n ? QStringLiteral("闪卡 (%1)").arg(n) : QStringLiteral("闪卡"));
  cards->setToolTip(n ? QStringLiteral("文档闪卡 (%1张)").arg(n) : QStringLiteral("文档闪卡"));
  const bool dark = kit::styleFor(this).colors.dark;
  ribbon_->themeButton()->setText(dark ? QStringLiteral("☀") : QStringLiteral("☾"));
  ribbon_->themeButton()->setToolTip(dark ? QStringLiteral("切换浅色模式") : QStringLiteral("切换深色模式"));
  ribbon_->showButtons();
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
