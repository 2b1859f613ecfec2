/*
 * Shows the document's parsed cards in a side drawer and starts a review of them. The reparser
 * owns the card list; its change signal refills the drawer, but only while the drawer is open. The
 * flag shown_ is the one record of that, and setPreviewShown changes it together with the widget
 * and the command state. startReview stores the document, brings the parse up to date, and only
 * then calls the review opener from the context, so each step relies on the one before it.
 */
#include "flashcards/ui/card_doc_cards.h"

#include "editing/ui/editor_page_frame.h"
#include "flashcards/core/card_document.h"
#include "flashcards/ui/card_doc_text.h"
#include "flashcards/ui/card_doc_widgets.h"
#include "kit/ui/flat_tool_button.h"
#include "kit/ui/widget_style.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

namespace hz::flashcards {

namespace {

// Any type other than two-way and cloze is labelled one-way. cardTypeColor falls back in the same
// way, so label and colour agree.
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

CardDocCards::CardDocCards(Context context) : c_(std::move(context)) {
  // The drawer is built before the signal is connected, because showCards uses its list and
  // placeholder.
  c_.frame.setSlot(editing::FrameSlot::side, buildDrawer());
  connect(&c_.reparser, &CardDocReparser::cardsChanged, this, &CardDocCards::showCards);
}

QWidget* CardDocCards::buildDrawer() {
  auto* drawer = new QFrame(&c_.frame);
  drawer_ = drawer;
  drawer->setObjectName(QStringLiteral("CardDocPreview"));
  drawer->setFrameShape(QFrame::StyledPanel);
  drawer->setFixedWidth(360);
  auto* v = new QVBoxLayout(drawer);
  v->setContentsMargins(12, 8, 12, 8);
  v->setSpacing(6);
  auto* header = new QHBoxLayout;
  header->addWidget(cardDocLabel(QStringLiteral("👁 闪卡实时预览"), drawer, 14, true));
  header->addStretch(1);
  auto* close = kit::flatToolButton(QStringLiteral("✕"), QStringLiteral("关闭"), drawer);
  // Closing goes through setPreviewShown rather than hiding the drawer directly; otherwise shown_
  // would stay true and the next toggle would seem to do nothing.
  connect(close, &QToolButton::clicked, this, [this] { setPreviewShown(false); });
  header->addWidget(close);
  v->addLayout(header);
  auto* line = new QFrame(drawer);
  line->setFrameShape(QFrame::HLine);
  v->addWidget(line);
  list_ = new QListWidget(drawer);
  list_->setObjectName(QStringLiteral("CardDocPreviewList"));
  list_->setFrameShape(QFrame::NoFrame);
  list_->setWordWrap(true);
  list_->setSelectionMode(QAbstractItemView::NoSelection);
  list_->setUniformItemSizes(false);
  v->addWidget(list_, 1);
  // The placeholder shares the drawer's free space with the list, and showCards makes exactly one
  // of the two visible.
  empty_ = new QWidget(drawer);
  auto* ev = new QVBoxLayout(empty_);
  ev->addStretch(1);
  for (const QString& text : {QStringLiteral("🃏"), QStringLiteral("暂无生成的闪卡"), QStringLiteral("在左侧文档中使用 == 或 {{挖空}}"),
                              QStringLiteral("即可实时在此处预览生成的卡片")}) {
    QLabel* l = cardDocLabel(text, empty_);
    l->setAlignment(Qt::AlignCenter);
    ev->addWidget(l);
  }
  ev->addStretch(1);
  v->addWidget(empty_, 1);
  drawer->hide();
  return drawer;
}

void CardDocCards::addCommands(engine::CommandScope&) {
  editing::EditorPageFrame& f = c_.frame;
  const auto open = [&f] { return !f.hasLeft(); };
  // The last function reports the checked state, which the title bar reads for its preview button.
  f.addCommand(commandIdPreview(), QStringLiteral("实时闪卡预览"), {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P)},
               [this] { setPreviewShown(!shown_); }, open, [this] { return shown_; });
  f.addCommand(commandIdReview(), QStringLiteral("开始复习"), {QKeySequence(Qt::CTRL | Qt::Key_Return)}, [this] {
    c_.frame.work().spawn([](CardDocCards& cards) -> base::Task<> { co_await cards.startReview(); }(*this));
  }, open);
}

void CardDocCards::setPreviewShown(bool shown) {
  // Set before showCards runs, since that returns at once while the flag is false.
  shown_ = shown;
  drawer_->setVisible(shown);
  if (shown) showCards();
  c_.frame.commandsChanged();
}

void CardDocCards::showCards() {
  // A closed drawer is filled when it opens.
  if (!shown_) return;
  const std::vector<RecallItem>& cards = c_.reparser.cards();
  // Painting is held back during the rebuild, so a long list is not redrawn for each added card.
  list_->setUpdatesEnabled(false);
  list_->clear();
  int n = 0;
  for (const RecallItem& card : cards) {
    // Plain text only: nothing in a card can become a link or run anything.
    QString text = QLatin1Char('#') + QString::number(++n) + QStringLiteral("  ·  ") + cardTypeLabel(card.cardType);
    if (!card.pathContext.isEmpty()) text += QLatin1Char('\n') + card.pathContext;
    text += QStringLiteral("\nQ: ") + card.question + QStringLiteral("\nA: ") + card.answer;
    // Creating the item with the list as parent also appends it and gives the list ownership;
    // clear() deletes it on the next refill.
    auto* item = new QListWidgetItem(text, list_);
    item->setData(Qt::UserRole, card.cardType);
    item->setForeground(kit::styleFor(&c_.frame).colors.text);
    // Given a colour as decoration, Qt's default delegate paints a small swatch beside the text.
    item->setData(Qt::DecorationRole, cardTypeColor(card.cardType));
  }
  list_->setUpdatesEnabled(true);
  list_->setVisible(!cards.empty());
  empty_->setVisible(cards.empty());
}

base::Task<> CardDocCards::startReview() {
  editing::EditorPageFrame& f = c_.frame;
  if (f.hasLeft()) co_return;
  QPointer<editing::EditorPageFrame> self(&f);
  // Pending text is flushed before hasUnsavedWork is asked, so that the latest typing counts in
  // the answer.
  c_.text.flushPendingText(true);
  // The review reads the stored cards: what is on screen is stored first.
  editing::DocumentSession& session = f.session();
  // A new document may have no unsaved work and still be absent from the store, so it is saved in
  // that case too. A read-only document skips the save and is reviewed as stored.
  const bool neverStored = !c_.document.storedAtOpening() && !session.saveSession().hasSavedThisSession();
  if (!f.isReadOnly() && (neverStored || session.hasUnsavedWork())) {
    base::Task<editing::SaveOutcome> saving = c_.text.save(false);
    const editing::SaveOutcome outcome = co_await std::move(saving);
    // The page can be closed or destroyed during the save. The guarded pointer is tested first
    // because the frame reference may dangle by then. Any outcome but Saved ends the start without
    // opening a review.
    if (!self || f.hasLeft() || outcome != editing::SaveOutcome::Saved) co_return;
  }
  // Parsed at once rather than scheduled, since the emptiness test below needs the cards of the
  // current text.
  if (c_.reparser.isStale()) c_.reparser.parseNow(c_.text.parseInput());
  if (c_.reparser.cards().empty()) {
    f.toast(QStringLiteral("当前文档尚未生成任何闪卡，输入 ==、<=> 或 {{挖空}} 即可自动生成！"));
    co_return;
  }
  if (!c_.openReview) {
    f.toast(QStringLiteral("闪卡复习暂不可用"));
    co_return;
  }
  const QString title = c_.text.displayName();
  QWidget* review = c_.openReview(CardDocReviewRequest{c_.document.category(), title, title, c_.document.id()});
  if (review) {
    // Parsed again once the review has gone, beside the UI thread like any change.
    connect(review, &QObject::destroyed, this, [this] {
      if (!c_.frame.hasLeft()) c_.reparser.schedule([this] { return c_.text.parseInput(); });
    });
  }
}

}  // namespace hz::flashcards
