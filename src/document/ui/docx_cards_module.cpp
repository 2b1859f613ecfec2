/*
 * Keeps a list of the flashcards written in the document's text and offers them in a drawer, for
 * review and for a quiz. A text change sets pending_ and starts the pause timer; when it fires,
 * reparse reads the editor's markup, replaces cards_, refills the drawer and emits cardsChanged.
 * Whoever needs the cards before that parses first if pending_ is set. pending_ says the cards are
 * behind the text and timer_ says a pause is running, and the two can differ. The module works on
 * references to the page's parts, which must outlive it.
 */
#include "document/ui/docx_cards_module.h"


#include "base/log.h"
#include "document/core/docx_document.h"
#include "document/core/docx_document_store.h"
#include "document/core/docx_text_bridge.h"
#include "document/core/paragraph_rules.h"
#include "document/ui/docx_ribbon_module.h"
#include "document/ui/docx_text_module.h"
#include "editing/ui/editor_page_frame.h"
#include "engine/command_registry.h"
#include "flashcards/core/card_syntax.h"
#include "flashcards/core/flashcard_service.h"
#include "kit/ui/tap_card.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace hz::document {

namespace {

// Any type other than cloze and two-way is labelled as a concept card, so an unknown type still
// gets a label.
QString cardKind(const QString& type) {
  if (type == flashcards::kCardCloze) return QStringLiteral("挖空");
  if (type == flashcards::kCardTwoWay) return QStringLiteral("双向");
  return QStringLiteral("概念");
}

}  // namespace

// The drawer is built at once and takes its review button from the ribbon, so the ribbon and the
// frame must exist before this module.
DocxCardsModule::DocxCardsModule(Context context) : c_(std::move(context)) { buildDrawer(); }

DocxCardsModule::~DocxCardsModule() = default;

const std::vector<review::RecallItem>& DocxCardsModule::currentCards() {
  // The timer is left running, so the text is parsed once more when it fires; parseNow is the call
  // that drops it.
  if (pending_) reparse();
  return cards_;
}

void DocxCardsModule::parseNow() {
  // Dropped before parsing, so the same text is not parsed a second time when the pause ends.
  timer_.reset();
  reparse();
}

void DocxCardsModule::flushPause() {
  // Tests the timer and not pending_: after currentCards has parsed early the pause still counts,
  // and this call ends it.
  if (timer_) parseNow();
}

void DocxCardsModule::textChanged() {
  pending_ = true;
  editing::EditorClock& clock = c_.services.clock ? *c_.services.clock : editing::EditorClock::system();
  // Assigning a new timer drops the one before, so each keystroke starts the pause again: changes
  // at 0 and 300 ms lead to one parse at about 800 ms.
  timer_ = clock.start(kParsePauseMs, false, [this] {
    timer_.reset();  // the clock lets a timer go inside its own run
    reparse();
  });
}

// Without this the timer could still fire while the page is being left.
void DocxCardsModule::leaving() { timer_.reset(); }

void DocxCardsModule::addCommands(engine::CommandScope& scope) {
  editing::EditorPageFrame* frame = &c_.frame;
  const auto open = [frame] { return !frame->hasLeft(); };
  // The check mark reads the drawer's visibility itself, so there is no second flag to keep in
  // step; setDrawerShown tells the frame when to ask again.
  scope.add(engine::Command{.id = QStringLiteral("docx_cards"), .label = QStringLiteral("闪卡清单"), .enabled = open,
                            .checked = [this] { return cardDrawer_->isVisible(); },
                            .run = [this] { setDrawerShown(!cardDrawer_->isVisible()); }});
  scope.add(engine::Command{.id = QStringLiteral("docx_card_review"), .label = QStringLiteral("开始复习"), .enabled = open,
                            .run = [this, frame] {
                              // The lambda captures nothing and gets the module as an argument. A
                              // coroutine copies its arguments into its frame, while captures
                              // would end with the temporary lambda.
                              frame->work().spawn([](DocxCardsModule* m) -> base::Task<> { co_await m->startReview(); }(this));
                            }});
  scope.add(engine::Command{.id = QStringLiteral("docx_quiz"), .label = QStringLiteral("智能测验"), .enabled = open,
                            .run = [this] { generateQuiz(); }});
}

QString DocxCardsModule::cardDocId() const {
  // The id depends on path, place and title, so a change to one of these, such as switching to the
  // cloud, can give the cards another id.
  return cardDocumentId(c_.document.filePath, c_.document.isLocal, c_.document.title);
}

void DocxCardsModule::reparse() {
  // Cleared first, so a page that has already left does not keep asking for a parse; its last list
  // of cards stays as it was.
  pending_ = false;
  if (c_.frame.hasLeft()) return;
  // The typed title wins, and a blank field falls back to the document's title. startReview uses
  // the same rule, so the cards and their review carry the same name.
  const QString t = c_.title.text().trimmed().isEmpty() ? c_.document.title : c_.title.text().trimmed();
  cards_ = flashcards::parseDocument(markupOf(*c_.text.editor()->document()), kDocCardsBook, cardDocId(), t);
  refreshList();
    Q_EMIT cardsChanged();
}

void DocxCardsModule::jumpTo(const review::RecallItem& card) {
  // Plain text has one character for each position of the document, so an index found in it can be
  // used as a cursor position below.
  const QString text = c_.text.editor()->document()->toPlainText();
  // A cloze card is sought by its marks, so the answer "细胞壁合成" is looked for as "{{细胞壁合成}}", and a
  // word that also occurs elsewhere is not hit first. Other cards are sought by their question.
  if (text.isEmpty()) return;
  const QString sought = card.cardType == flashcards::kCardCloze ? QStringLiteral("{{") + card.answer + QStringLiteral("}}")
                                                                  : card.question;
  qsizetype at = text.indexOf(sought);
  qsizetype len = sought.size();
  // If the words are not in the text in that form, the bare answer is tried. An empty answer is
  // left out because it would match at position 0.
  if (at < 0 && !card.answer.isEmpty()) {
    at = text.indexOf(card.answer);
    len = card.answer.size();
  }
  if (at < 0) return;
  QTextCursor c(c_.text.editor()->document());
  c.setPosition(static_cast<int>(at));
  c.setPosition(static_cast<int>(at + len), QTextCursor::KeepAnchor);
  c_.text.editor()->setTextCursor(c);
  c_.text.editor()->setFocus(Qt::OtherFocusReason);
  c_.frame.toast(QStringLiteral("已高亮定位到正文对应闪卡"));
}

base::Task<> DocxCardsModule::startReview() {
  QPointer<QObject> self(this);
  // The pause may not be over, and a review must not start with cards older than the text.
  if (pending_) reparse();
  if (cards_.empty()) {
    c_.frame.toast(QStringLiteral("当前文档暂未检测到闪卡，请使用 ==、<=> 或 {{挖空}} 制作闪卡"));
    co_return;
  }
  if (c_.services.cards) {
    try {
      // The cards are stored before the review opens, since the review is given only the document
      // id. A failed sync is logged and the review still opens.
      c_.services.cards->syncDocCards(cardDocId(), cards_);
    } catch (const std::exception& e) {
      base::logLine(QStringLiteral("[DocxEditor] 同步闪卡至数据库失败: ") + QString::fromUtf8(e.what()));
    }
  }
  if (!self) co_return;
  const QString t = c_.title.text().trimmed().isEmpty() ? c_.document.title : c_.title.text().trimmed();
  if (c_.services.openCardReview) c_.services.openCardReview(t, cardDocId());
  else c_.frame.toast(QStringLiteral("闪卡复习暂不可用"));
}

void DocxCardsModule::generateQuiz() {
  // Tests the plain text and not the markup, so a document of white space alone is refused before
  // any generation starts.
  if (c_.text.editor()->document()->toPlainText().trimmed().isEmpty()) {
    c_.frame.toast(QStringLiteral("文档内容为空，无法生成测验"), kit::ToastKind::Warning);
    return;
  }
  if (!c_.services.generateQuiz) {
    c_.frame.toast(QStringLiteral("智能测验暂不可用"), kit::ToastKind::Warning);
    return;
  }
  // The text as the editor keeps it (marks included) is what the questions are written from.
  c_.services.generateQuiz(&c_.frame, nodeTitleOf(c_.title.text()), markupOf(*c_.text.editor()->document()));
}

QWidget* DocxCardsModule::buildDrawer() {
  cardDrawer_ = new QWidget(&c_.frame);
  cardDrawer_->setObjectName(QStringLiteral("DocxCardDrawer"));
  cardDrawer_->setFixedWidth(340);
  auto* v = new QVBoxLayout(cardDrawer_);
  v->setContentsMargins(8, 8, 8, 8);
  auto* head = new QHBoxLayout;
  head->addWidget(kit::sizedLabel(QStringLiteral("文档闪卡清单"), 14, true, cardDrawer_));
  cardCount_ = kit::sizedLabel(QStringLiteral("0"), 12, true, cardDrawer_);
  head->addWidget(cardCount_);
  head->addStretch(1);
  head->addWidget(c_.ribbon.commandButton(cardDrawer_, QStringLiteral("docx_card_review"), QStringLiteral("▶ 开始复习"), QStringLiteral("开始复习")));
  auto* close = new QToolButton(cardDrawer_);
  close->setText(QStringLiteral("✕"));
  close->setToolTip(QStringLiteral("关闭抽屉"));
  close->setAutoRaise(true);
  connect(close, &QToolButton::clicked, this, [this] { setDrawerShown(false); });
  head->addWidget(close);
  v->addLayout(head);
  cardList_ = new QListWidget(cardDrawer_);
  cardList_->setFrameShape(QFrame::NoFrame);
  cardList_->setWordWrap(true);
  cardList_->setSpacing(4);
  connect(cardList_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
    const int i = item->data(Qt::UserRole).toInt();
    // The row carries its index into cards_. The bound check also turns away the guide row, which
    // carries -1.
    if (i >= 0 && i < static_cast<int>(cards_.size())) jumpTo(cards_[static_cast<size_t>(i)]);
  });
  v->addWidget(cardList_, 1);
  v->addWidget(kit::sizedLabel(QStringLiteral("✦ 实时提取 · 保存时自动同步复习进度"), 11, false, cardDrawer_));
  cardDrawer_->hide();
  return cardDrawer_;
}

void DocxCardsModule::refreshList() {
  if (!cardList_) return;
  cardList_->clear();
  // The list is rebuilt in the same step that replaces cards_, so the index in each row matches
  // the current cards.
  cardCount_->setText(QString::number(cards_.size()));
  if (cards_.empty()) {
    const QString guide = QStringLiteral(
        "当前文档尚未生成闪卡\n在正文任意位置键入行内语法，即可自动提炼为闪卡：\n\n"
        "单向卡 (==)：心肌梗死 == 冠状动脉急性缺血坏死\n"
        "双向卡 (<=>)：光合作用 <=> 叶绿体合成有机物\n"
        "挖空卡 ({{...}})：青霉素主要通过抑制{{细胞壁合成}}发挥作用\n\n"
        "笔记即闪卡：文档保存时自动持久化，艾宾浩斯复习进度自动继承。");
    auto* item = new QListWidgetItem(guide, cardList_);
    // Without flags the guide text can be neither selected nor clicked like a card.
    item->setFlags(Qt::NoItemFlags);
    item->setData(Qt::UserRole, -1);
    return;
  }
  for (size_t i = 0; i < cards_.size(); ++i) {
    const review::RecallItem& c = cards_[i];
    auto* item = new QListWidgetItem(QStringLiteral("[%1] 待复习\n%2\n→ %3").arg(cardKind(c.cardType), c.question, c.answer), cardList_);
    item->setData(Qt::UserRole, static_cast<int>(i));
  }
}

void DocxCardsModule::setDrawerShown(bool shown) {
  // A hidden drawer may be behind the text, so it is brought up to date before it shows.
  if (shown && pending_) reparse();
  cardDrawer_->setVisible(shown);
  // Lets the buttons bound to the drawer's command read its check mark again.
  c_.frame.commandsChanged();
}

}  // namespace hz::document
