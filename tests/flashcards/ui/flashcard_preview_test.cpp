// The preview of generated cards as a real page: what is ticked, what the button stores,
// turning a card over, and links in generated text that stay inert.
#include "flashcards/ui/flashcard_preview.h"

#include "flashcards/ui/hub_world.h"
#include "richtext/ui/rich_text_views.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace hz;
using namespace hz::flashcards;
using base::Json;
using test::HubWorld;

namespace {

// Stands in for the browser.
class PreviewUrlRecorder : public QObject {
  Q_OBJECT
 public:
  // Filled only through the slot below, so an empty list after a click on a link means nothing was
  // sent to the browser.
  QList<QUrl> opened;
 public Q_SLOTS:
  // Qt calls this slot through the name "open" passed to setUrlHandler, so renaming it breaks the
  // link without any compile error.
  void open(const QUrl& url) { opened << url; }
};

// With no question given, the text is derived from the id: "c1" asks "问题 c1" and answers "答案 c1".
// The type "cloze", the document id and the cleared inReview flag all differ from what a saved
// card must hold, so the checks after saving can tell that these fields were rewritten.
RecallItem generated(const QString& id, const QString& question = {}) {
  RecallItem c;
  c.id = id;
  c.question = question.isEmpty() ? QStringLiteral("问题 ") + id : question;
  c.answer = QStringLiteral("答案 ") + id;
  c.pathContext = QStringLiteral("心衰 › 治疗");
  c.cardType = QStringLiteral("cloze");
  c.docId = QStringLiteral("not-a-doc");
  c.inReview = false;
  return c;
}

// Holds one preview page laid over the world's host. Declare it after the HubWorld it is given:
// the page's callbacks and its operations pointer refer into that world, and reverse destruction
// then removes the page first.
struct Preview {
  Preview(HubWorld& w, std::vector<RecallItem> cards) {
    FlashcardPreviewPage::Deps d;
    d.operations = &w.operations;
    d.toast = [&w](const QString& text, kit::ToastKind) { w.toast(text); };
    // Captures this object's address, so a Preview must stay where it was built and not be copied.
    d.close = [this] { ++closed; };
    page = new FlashcardPreviewPage(std::move(cards), QStringLiteral("内科"), QStringLiteral("心衰"), std::move(d), &w.host);
    page->setGeometry(w.host.rect());
    page->show();
    // Lets the pending show and layout events run, so that the clicks that follow meet widgets in
    // their final places.
    QApplication::processEvents();
  }
  // Deleting the page here also takes it off the host's child list, so the host does not delete it
  // a second time.
  ~Preview() { delete page; }
  SelectableFlipCard* card(int i) const { return page->flipCards().at(i); }
  // A real click on the tick box, which toggles: on a fresh page, where every card starts ticked,
  // the first call clears the card. Indexes count from 0.
  void tick(int i) { QTest::mouseClick(card(i)->checkBox(), Qt::LeftButton); }

  FlashcardPreviewPage* page = nullptr;
  int closed = 0;
};

}  // namespace

// Follows a choice from the tick boxes through the button to the store, and checks that the cards
// left unticked are not saved.
TEST(FlashcardPreview, TheTickedCardsJoinTheReviewPlan) {
  HubWorld w;
  std::vector<RecallItem> five;
  for (int i = 1; i <= 5; ++i) five.push_back(generated(QStringLiteral("c%1").arg(i)));
  Preview p(w, five);
  EXPECT_EQ(p.page->saveButton()->text(), QStringLiteral("加入复习计划 (5/5)"));
  // Indexes 1 and 3 are c2 and c4. Clearing them leaves c1, c3 and c5, hence 3/5 on the button and
  // the three ids looked up below.
  p.tick(1);
  p.tick(3);
  EXPECT_EQ(p.page->saveButton()->text(), QStringLiteral("加入复习计划 (3/5)"));
  ASSERT_TRUE(p.page->saveButton()->isEnabled());
  QTest::mouseClick(p.page->saveButton(), Qt::LeftButton);

  EXPECT_EQ(w.toasts, QStringList{QStringLiteral("已将 3 张卡片加入复习库")});
  EXPECT_EQ(p.closed, 1);
  EXPECT_EQ(w.cards->db().getTotalCardsCount(), 3);
  const std::vector<RecallItem> stored = w.cards->db().getCardsByIds({QStringLiteral("c1"), QStringLiteral("c3"), QStringLiteral("c5")});
  ASSERT_EQ(stored.size(), 3u);
  for (const RecallItem& c : stored) {
    EXPECT_EQ(c.bookTitle, QStringLiteral("内科"));
    EXPECT_EQ(c.nodeTitle, QStringLiteral("心衰"));
    EXPECT_EQ(c.question, QStringLiteral("问题 ") + c.id);
    EXPECT_EQ(c.pathContext, QStringLiteral("心衰 › 治疗"));
    // The cards went in as "cloze", with a document id and outside the review; saving has to
    // replace all three values.
    EXPECT_EQ(c.cardType, QStringLiteral("basic"));
    EXPECT_TRUE(c.docId.isEmpty());
    EXPECT_TRUE(c.inReview);
  }
  EXPECT_EQ(w.cards->db().getInReviewCardsCount(), 3);
}

TEST(FlashcardPreview, SelectionDecidesTheButton) {
  HubWorld w;
  {
    // The block ends this page's life before the next page is put on the same host.
    Preview none(w, {});
    EXPECT_EQ(none.page->findChild<QLabel*>(QStringLiteral("previewEmpty"))->text(), QStringLiteral("没有提取到相关的闪卡。"));
    EXPECT_EQ(none.page->saveButton()->text(), QStringLiteral("加入复习计划 (0/0)"));
    EXPECT_FALSE(none.page->saveButton()->isEnabled());
  }
  // Two cards share an id: they are ticked and cleared together.
  Preview p(w, {generated(QStringLiteral("a")), generated(QStringLiteral("same")), generated(QStringLiteral("same"))});
  struct Step {
    int card;
    const char* label;
    bool enabled;
    // Expected state of cards 1 and 2 alike, since both carry the id "same".
    bool sharedTicked;
  };
  // The steps build on each other, starting from 3/3: clearing the shared id takes two away (1/3),
  // clearing "a" takes the last (0/3, button off), and ticking the shared id brings two back
  // (2/3). Reordering them changes every label.
  const Step steps[] = {
      {1, "加入复习计划 (1/3)", true, false},  // clears both "same" cards
      {0, "加入复习计划 (0/3)", false, false},
      {2, "加入复习计划 (2/3)", true, true},   // ticks both again
  };
  for (const Step& s : steps) {
    p.tick(s.card);
    EXPECT_EQ(p.page->saveButton()->text(), QString::fromUtf8(s.label));
    EXPECT_EQ(p.page->saveButton()->isEnabled(), s.enabled) << s.label;
    EXPECT_EQ(p.card(1)->isSelected(), s.sharedTicked) << s.label;
    EXPECT_EQ(p.card(2)->isSelected(), s.sharedTicked) << s.label;
  }
  QTest::mouseClick(p.page->saveButton(), Qt::LeftButton);
  // The button counted two cards, but both have one id and so end up as a single stored card; "a"
  // was left unticked.
  EXPECT_EQ(w.cards->db().getTotalCardsCount(), 1);
  EXPECT_EQ(w.cards->db().getCardsByIds({QStringLiteral("same")}).size(), 1u);
}

TEST(FlashcardPreview, ACardStoredBeforeKeepsItsProgress) {
  HubWorld w;
  // Shares its id with the new card but has another question and some review progress, so each
  // field checked below shows which of the two it came from.
  RecallItem old = generated(QStringLiteral("k"), QStringLiteral("旧问题"));
  old.cardType = QStringLiteral("basic");
  old.docId.clear();
  old.repetitions = 3;
  old.interval = 6;
  old.easinessFactor = 2.7;
  w.cards->insertCards({old});
  Preview p(w, {generated(QStringLiteral("k"), QStringLiteral("新问题"))});
  QTest::mouseClick(p.page->saveButton(), Qt::LeftButton);
  const std::vector<RecallItem> stored = w.cards->db().getCardsByIds({QStringLiteral("k")});
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(w.cards->db().getTotalCardsCount(), 1);
  EXPECT_EQ(stored[0].question, QStringLiteral("新问题"));
  // The new card sets no progress of its own, so 3, 6 and 2.7 must have survived from the earlier
  // card while the question was replaced.
  EXPECT_EQ(stored[0].repetitions, 3);
  EXPECT_EQ(stored[0].interval, 6);
  EXPECT_NEAR(stored[0].easinessFactor, 2.7, 1e-9);
  EXPECT_TRUE(stored[0].inReview);
}

TEST(FlashcardPreview, TurningAndTickingAreApartAndLinksStayInert) {
  HubWorld w;
  PreviewUrlRecorder browser;
  // The handler counts for the whole process, not just this page, which is why it is unset at the
  // end of the test.
  QDesktopServices::setUrlHandler(QStringLiteral("https"), &browser, "open");
  Preview p(w, {generated(QStringLiteral("x"), QStringLiteral("[官网官网官网官网](https://example.com/a)"))});
  SelectableFlipCard* card = p.card(0);
  ASSERT_TRUE(card->showingFront());
  EXPECT_EQ(card->questionBody()->content(), QStringLiteral("[官网官网官网官网](https://example.com/a)"));

  // Ticking does not turn the card.
  p.tick(0);
  EXPECT_TRUE(card->showingFront());
  EXPECT_FALSE(card->isSelected());

  // A click on the link turns the card and opens nothing.
  richtext::ColoredMarkdownBody* q = card->questionBody();
  // The question is nothing but the link, and its label is long enough for a point 10 pixels in to
  // land on it.
  const QPoint onLink(10, q->height() / 2);
  // Without this check a click that missed the link would also open nothing, and the test would
  // pass without proving anything.
  ASSERT_TRUE(q->linkAt(onLink).has_value());
  QTest::mouseClick(q, Qt::LeftButton, {}, onLink);
  // The turn is animated, so the faces are compared only once it has finished.
  ASSERT_TRUE(test::waitUntil([&] { return !card->isTurning(); }, 3000));
  EXPECT_FALSE(card->showingFront());
  EXPECT_EQ(card->shownFace(), card->backFace());
  EXPECT_TRUE(card->backFace()->isVisible());
  EXPECT_FALSE(card->frontFace()->isVisible());
  EXPECT_TRUE(browser.opened.isEmpty());

  // A click elsewhere turns it back; the selection stays as it was.
  QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(card->width() / 2, card->height() - 8));
  ASSERT_TRUE(test::waitUntil([&] { return !card->isTurning(); }, 3000));
  EXPECT_TRUE(card->showingFront());
  EXPECT_FALSE(card->isSelected());
  QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
}

TEST(FlashcardPreview, ThePageParametersCarryCardsAndTitles) {
  HubWorld w;
  int closed = 0;
  FlashcardPreviewPage::Deps d;
  d.operations = &w.operations;
  // No toast callback is set here, so saving has to work without one.
  d.close = [&closed] { ++closed; };
  // Covers both spellings of a card, front/back and question/answer. The middle entry has text
  // where a number belongs and is dropped by itself, so three entries give two cards.
  const Json args = Json::parse(R"({"cards":[{"id":"t1","front":"甲","back":"乙","path_context":"表"},
                                             {"id":"bad","repetitions":"many"},
                                             {"id":"t2","question":"丙","answer":"丁"}],
                                    "bookTitle":"生理","nodeTitle":"表格"})");
  // Created without a parent, so the unique_ptr is the sole owner; it is declared after the world
  // and the counter its callbacks use, and goes before them.
  std::unique_ptr<FlashcardPreviewPage> page(FlashcardPreviewPage::fromArgs(args, std::move(d)));
  EXPECT_EQ(page->cardCount(), 2);
  page->saveSelected();
  EXPECT_EQ(closed, 1);
  const std::vector<RecallItem> stored = w.cards->db().getCardsByIds({QStringLiteral("t1"), QStringLiteral("t2")});
  ASSERT_EQ(stored.size(), 2u);
  for (const RecallItem& c : stored) {
    EXPECT_EQ(c.bookTitle, QStringLiteral("生理"));
    EXPECT_EQ(c.nodeTitle, QStringLiteral("表格"));
  }
}

#include "flashcard_preview_test.moc"
