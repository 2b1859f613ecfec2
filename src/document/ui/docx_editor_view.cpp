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
#include "kit/ui/tap_card.h"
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




// Builds the widgets in dependency order. Each module's context holds references to earlier parts,
// so the text comes first and the cards, which need title, text and ribbon, come last. `ink_` and
// `inkPart_` are dereferenced here and must be set before the call.
void DocxEditorPage::buildUi() {
  // `addModule` takes over the `unique_ptr` and gives back a reference; the page's module pointers
  // only observe.
  text_ = &addModule(std::make_unique<DocxTextModule>(
      DocxTextModule::Context{*this, *ink_, services_.formulas, services_.prefs}));
  editor_ = text_->editor();
  // The ribbon in the toolbar row; under it the find bar, the banner of what a file loses,
  // and the paper between its drawers.
  ribbon_ = &addModule(std::make_unique<DocxRibbonModule>(DocxRibbonModule::Context{*text_, *inkPart_, *this}));
  title_ = ribbon_->titleField();
  setSlot(editing::FrameSlot::toolbar, ribbon_->header());
  auto* body = new QWidget(this);
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(kit::thinDivider(body));
  lossy_ = kit::sizedLabel(QString(), 13, false, body);
  lossy_->setWordWrap(true);
  lossy_->setContentsMargins(16, 6, 16, 6);
  lossy_->setObjectName(QStringLiteral("DocxLossyBanner"));
  // Without this the label would not paint the Window colour that `applyTheme` puts in its
  // palette.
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
  // The stretch of 1 gives spare width to the paper, while the drawers on both sides are added
  // without any.
  area->addWidget(text_->paper(), 1);
  cardsPart_ = &addModule(std::make_unique<DocxCardsModule>(DocxCardsModule::Context{
      document_, *title_, *text_, *ribbon_, *this,
      DocxCardsServices{services_.cards, services_.openCardReview, services_.generateQuiz, services_.clock}}));
  connect(cardsPart_, &DocxCardsModule::cardsChanged, this, [this] {
    // The card count on the button is brought up to date before listeners of the page's own signal
    // run.
    refreshChrome();
    Q_EMIT cardsChanged();
  });
  area->addWidget(cardsPart_->drawer());
  column->addLayout(area, 1);
  setSlot(editing::FrameSlot::body, body);
  // Registered last because `applyTheme` uses the banner and both drawers without null checks.
  kit::onThemeChange(this, [this] { applyTheme(); });
}




void DocxEditorPage::resizeEvent(QResizeEvent* event) {
  EditorPageFrame::resizeEvent(event);
  // A resize may arrive before `buildUi` has run, so the text and the ribbon are each checked.
  if (text_) text_->paperResized();
  if (!ribbon_) return;
  // Hands the ribbon its current state again, so a resize by itself neither opens nor collapses
  // it.
  ribbon_->setCollapsed(ribbon_->collapsed());
  refreshChrome();
}








void DocxEditorPage::refreshLossyBanner() {
  if (!lossy_) return;
  lossy_->setVisible(lossy_parts_.any());
  // With nothing lost the old text stays in the hidden label; it is replaced before the banner is
  // needed again.
  if (lossy_parts_.any()) lossy_->setText(QStringLiteral("⚠ ") + lossyWarning(lossy_parts_));
}

void DocxEditorPage::refreshChrome() {
  // Past this guard `store_` and `cardsPart_` are used directly, so both must exist by then.
  if (!ribbon_) return;
  ribbon_->unsavedBadge()->setVisible(isModified());
  const bool narrow = ribbon_->isNarrow();
  QToolButton* cloud = ribbon_->cloudButton();
  // Narrow drops the words and keeps the sign: with cloud on, "☁✓" instead of "☁✓ 同步至云端". The
  // tooltip carries the full meaning at either width.
  const QString label = narrow ? QString() : store_->toCloud() ? QStringLiteral(" 同步至云端") : QStringLiteral(" 仅保存在本地");
  cloud->setText((store_->toCloud() ? QStringLiteral("☁✓") : QStringLiteral("☁✕")) + label);
  cloud->setToolTip(store_->toCloud() ? QStringLiteral("已开启云端同步（点击切换）") : QStringLiteral("仅保存在本地（点击切换）"));
  QToolButton* cards = ribbon_->cardButton();
  const size_t n = cardsPart_->cards().size();
  // Three cards read "3" when narrow and "闪卡 (3)" when wide; with none, "▤" or "闪卡".
  if (narrow) cards->setText(n ? QString::number(n) : QStringLiteral("▤"));
  else cards->setText(n ? QStringLiteral("闪卡 (%1)").arg(n) : QStringLiteral("闪卡"));
  cards->setToolTip(n ? QStringLiteral("文档闪卡 (%1张)").arg(n) : QStringLiteral("文档闪卡"));
  const bool dark = kit::styleFor(this).colors.dark;
  // The sign shows the theme a click leads to, not the current one: a sun while dark.
  ribbon_->themeButton()->setText(dark ? QStringLiteral("☀") : QStringLiteral("☾"));
  ribbon_->themeButton()->setToolTip(dark ? QStringLiteral("切换浅色模式") : QStringLiteral("切换深色模式"));
  ribbon_->showButtons();
}

void DocxEditorPage::applyTheme() {
  const kit::KitStyle st = kit::styleFor(this);
  const kit::KitColors& c = st.colors;
  QPalette banner = lossy_->palette();
  // `darker(300)` cuts the brightness to a third, so a value of 240 becomes 80 behind the text;
  // `lighter(180)` raises it by 80 percent for the light theme.
  banner.setColor(QPalette::Window, c.dark ? c.warning.darker(300) : c.warning.lighter(180));
  banner.setColor(QPalette::WindowText, c.text);
  lossy_->setPalette(banner);
  if (ink_) ink_->setDarkTheme(c.dark);
  for (QWidget* drawer : {outline_->drawer(), cardsPart_->drawer()}) {
    QPalette p = drawer->palette();
    p.setColor(QPalette::Window, c.card);
    drawer->setAutoFillBackground(true);
    drawer->setPalette(p);
  }
  // The theme button's sign and tooltip depend on the theme too, so they are renewed here.
  refreshChrome();
}



}  // namespace hz::document
