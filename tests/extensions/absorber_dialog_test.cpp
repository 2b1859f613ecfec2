// The knowledge absorber dialog driven as a user would, over a small map of our own.
#include "extensions/ui/knowledge_absorber_dialog.h"
#include "kit/core/app_theme.h"
#include "kit/core/theme_color_source.h"
#include "kit/ui/glass_dialog.h"
#include "kit/ui/widget_style.h"
#include "support/test_env.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace hz::extensions;
using hz::base::Json;
using hz::mindmap::RavelNode;
using hz::test::waitUntil;
using Record = std::tuple<QString, QString, QString, Json>;

namespace {

// Runs the dialog over a single record held in memory. Searching reads it through listNotes,
// confirming writes the changed map back through saveMap, and toasts and close requests are
// recorded instead of shown or obeyed.
class AbsorberDialog : public ::testing::Test {
 protected:
  std::vector<Record> store;
  std::unique_ptr<KnowledgeAbsorberService> service;
  std::unique_ptr<QWidget> host;
  // Owned by host through the widget tree, so it must not be used after TearDown.
  KnowledgeAbsorberDialog* dialog = nullptr;
  QStringList toasts;
  QString clipboard;
  int closes = 0;

  void SetUp() override {
    RavelNode root(QStringLiteral("d0"), QStringLiteral("小儿腹泻"));
    root.children = {RavelNode(QStringLiteral("d1"), QStringLiteral("病因：轮状病毒")), RavelNode(QStringLiteral("d2"), QStringLiteral("治疗"))};
    // The map is stored as dumped JSON text inside the record's JSON, so a reader has to parse it
    // a second time.
    store = {{"儿科学", "", "小儿腹泻", Json{{"ravel", Json{{"rootNode", root.toJson()}}.dump()}}}};
    KnowledgeAbsorberService::Ports p;
    // The ports read store when they are called, so a test may clear or replace it after SetUp and
    // the next search sees the change.
    p.listNotes = [this]() -> hz::base::Task<std::vector<Record>> { co_return store; };
    // Ignores which record is asked for and returns the first, as saveMap writes to the first, so
    // store must not be empty when a candidate is absorbed.
    p.loadRecord = [this](QString, QString, QString) -> hz::base::Task<std::optional<Json>> { co_return std::get<3>(store[0]); };
    p.saveMap = [this](QString, QString, QString, Json ravel) -> hz::base::Task<> {
      std::get<3>(store[0])["ravel"] = ravel;
      co_return;
    };
    service = std::make_unique<KnowledgeAbsorberService>(p);
    host = std::make_unique<QWidget>();
    host->resize(700, 800);
    auto* layout = new QVBoxLayout(host.get());
    KnowledgeAbsorberDialog::Deps d;
    d.service = service.get();
    d.toast = [this](const QString& t, bool) { toasts << t; };
    d.clipboardText = [this] { return clipboard; };
    // Only counts the request; the dialog stays in place and can still be examined afterwards.
    d.close = [this] { ++closes; };
    dialog = new KnowledgeAbsorberDialog(std::move(d), host.get());
    layout->addWidget(dialog);
    host->show();
  }
  // toasts and clipboard are declared after host and would be destroyed before it. Resetting host
  // here ends the dialog while the members its callbacks use still exist.
  void TearDown() override { host.reset(); }
  // Presses a button of the confirmation by its text, after waiting for that button to appear. A
  // failed assertion ends this helper but not the calling test.
  void clickAction(const QString& text) {
    hz::kit::AppGlassDialogAction* action = nullptr;
    ASSERT_TRUE(waitUntil([&] {
      // The search starts at the window because the confirmation need not be a child of the
      // dialog. Hidden buttons are passed over, so one left from an earlier confirmation is not
      // picked.
      for (auto* a : host->window()->findChildren<hz::kit::AppGlassDialogAction*>())
        if (a->isVisible() && a->text() == text) action = a;
      return action != nullptr;
    }));
    QTest::mouseClick(action, Qt::LeftButton);
  }
};

}  // namespace

TEST_F(AbsorberDialog, ScoresAndModes) {
  struct Case {
    double score;
    const char* text;
  };
  // The percentage is cut, not rounded: 0.58 * 100 is just under 58 in floating point and shows as
  // 57%.
  for (const Case& c : {Case{0.58, "57% 契合"}, Case{0.99, "99% 契合"}, Case{0.4, "40% 契合"}})
    EXPECT_EQ(KnowledgeAbsorberDialog::scoreText(c.score), QString::fromUtf8(c.text));
  EXPECT_EQ(KnowledgeAbsorberDialog::subtitleOf(QStringLiteral("经典口诀")), QStringLiteral("分配到「散」知识框"));
  // An unknown mode falls back to the 「联」 text.
  EXPECT_EQ(KnowledgeAbsorberDialog::subtitleOf(QStringLiteral("别的")), QStringLiteral("分配到「联」知识框"));
  EXPECT_EQ(KnowledgeAbsorberDialog::colorOf(QStringLiteral("老师划重点")), QColor(0x8B, 0x5C, 0xF6));
}

// The line under the targets says what 「联」 and 「散」 are, following the chosen target.
TEST_F(AbsorberDialog, TheChosenTargetIsExplainedInWords) {
  // Read before a mode is chosen, so this also fixes 「联」 as the default target.
  EXPECT_TRUE(dialog->hintText().startsWith(QStringLiteral("「联」知识框是导图节点上的关联延展批注")));
  dialog->selectTag(QStringLiteral("经典口诀"));
  EXPECT_TRUE(dialog->hintText().startsWith(QStringLiteral("「散」知识框是导图节点上的发散记忆批注")));
  dialog->selectTag(QStringLiteral("老师划重点"));
  EXPECT_EQ(dialog->hintText(), QStringLiteral("老师划的重点会作为所选节点的一个新子节点加进导图。"));
  auto* hint = dialog->findChild<QLabel*>(QStringLiteral("absorberTagHint"));
  ASSERT_NE(hint, nullptr);
  EXPECT_TRUE(hint->isVisibleTo(dialog));
}

TEST_F(AbsorberDialog, SearchChooseAndAbsorbAfterConfirming) {
  // Blank text and an empty clipboard search nothing.
  dialog->field()->setPlainText(QStringLiteral("   "));
  QTest::mouseClick(dialog->searchButton(), Qt::LeftButton);
  EXPECT_EQ(toasts.last(), QStringLiteral("请先输入或粘贴知识碎片内容"));
  EXPECT_FALSE(dialog->findChild<QWidget*>(QStringLiteral("absorberResults"))->isVisible());
  QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("absorberPaste")), Qt::LeftButton);
  EXPECT_EQ(toasts.last(), QStringLiteral("剪贴板中没有文本内容"));

  clipboard = QStringLiteral("  轮状病毒秋冬季多见，蛋花汤样便  ");
  // No click on the search button follows: pasting fills the field with the trimmed text and
  // starts the search by itself.
  QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("absorberPaste")), Qt::LeftButton);
  // Both conditions are needed, since isMatching() is also false before a search has begun; the
  // cards show that results have arrived.
  ASSERT_TRUE(waitUntil([&] { return !dialog->isMatching() && !dialog->candidateCards().isEmpty(); }));
  EXPECT_EQ(dialog->field()->toPlainText(), QStringLiteral("轮状病毒秋冬季多见，蛋花汤样便"));
  EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("absorberCount"))->text(),
            QStringLiteral("共找到 %1 个候选").arg(dialog->candidates().size()));
  // The pasted text shares 轮状病毒 with node d1 and nothing with d2, whose title is 治疗, so d1 ranks
  // first.
  EXPECT_EQ(dialog->candidates()[0].nodeId, QStringLiteral("d1"));
  EXPECT_FALSE(dialog->candidateCards()[0]->findChild<QLabel*>(QStringLiteral("absorberRagBadge")));  // a local match

  // The mode chosen after the search is the one used; "取消" writes nothing.
  dialog->selectTag(QStringLiteral("经典口诀"));
  ASSERT_FALSE(dialog->candidateCards().isEmpty());
  // A dumped copy of the record, compared after the cancel to show that not one byte was written.
  const QByteArray before = QByteArray::fromStdString(std::get<3>(store[0]).dump());
  QTest::mouseClick(dialog->candidateCards()[0], Qt::LeftButton);
  clickAction(QStringLiteral("取消"));
  // Lets work queued by the cancel run first, so a late write would still be noticed.
  QCoreApplication::processEvents();
  EXPECT_EQ(QByteArray::fromStdString(std::get<3>(store[0]).dump()), before);
  EXPECT_EQ(closes, 0);

  QTest::mouseClick(dialog->candidateCards()[0], Qt::LeftButton);
  clickAction(QStringLiteral("确认吸附"));
  // Absorbing runs through asynchronous loads and saves, so the toast and the stored map are read
  // after the close request has come.
  ASSERT_TRUE(waitUntil([&] { return closes == 1; }));
  EXPECT_EQ(toasts.last(), QStringLiteral("已吸附至【病因：轮状病毒】的「散」知识框！"));
  const Json doc = Json::parse(std::get<3>(store[0])["ravel"].get<std::string>());
  const RavelNode root = RavelNode::fromJson(doc["rootNode"]);
  // The absorbed text becomes one annotation on d1, and the chosen mode is added to the node as a
  // tag. The assertion guards the [0] in the next line.
  ASSERT_EQ(root.children[0].qeltAnnotations.size(), 1u);
  EXPECT_EQ(root.children[0].qeltAnnotations[0].content, QStringLiteral("轮状病毒秋冬季多见，蛋花汤样便"));
  EXPECT_EQ(root.children[0].tags, QStringList{QStringLiteral("经典口诀")});
}

TEST_F(AbsorberDialog, NothingNearSaysSo) {
  // With no notes left nothing can match, whatever the text says.
  store.clear();
  dialog->field()->setPlainText(QStringLiteral("今天天气很好"));
  QTest::mouseClick(dialog->searchButton(), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return dialog->findChild<QLabel*>(QStringLiteral("absorberNone")) != nullptr; }));
  EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("absorberCount"))->text(), QStringLiteral("共找到 0 个候选"));
}

// Opened over the page, the dialog stands on its own card in both themes: its margin shows
// the card colour, not the dimmed page under it.
TEST_F(AbsorberDialog, OpenedOverThePageItDrawsItsCard) {
  for (const bool dark : {false, true}) {
    // A new window for each theme, so the lookups below cannot find the dialog of the previous
    // round.
    QWidget window;
    hz::kit::setThemeIsDark(&window, dark);
    window.setPalette(hz::kit::buildAppTheme(hz::kit::themeSeed(nullptr, dark), dark).palette());
    window.setAutoFillBackground(true);
    window.resize(900, 800);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    KnowledgeAbsorberDialog::Deps d;
    // The other callbacks stay empty, as this test neither searches nor closes.
    d.service = service.get();
    showKnowledgeAbsorberDialog(&window, std::move(d));
    KnowledgeAbsorberDialog* shown = nullptr;
    // The assignment inside the condition repeats the lookup until the dialog exists and is
    // visible.
    ASSERT_TRUE(waitUntil([&] { return (shown = window.findChild<KnowledgeAbsorberDialog*>()) && shown->isVisible(); }));
    auto* route = window.findChild<hz::kit::GlassDialogRoute*>();
    ASSERT_NE(route, nullptr);
    // The pixel has to be taken after the opening has finished, or it could show the card half-way
    // through its transition.
    ASSERT_TRUE(waitUntil([&] { return route->isOpenFinished(); }));
    QTest::qWait(50);
    const QImage shot = window.grab().toImage();
    // Inside the card's left margin, half way down.
    const QPoint at = shown->mapTo(&window, QPoint(8, shown->height() / 2));
    const QColor card = hz::kit::styleFor(shown).colors.card;
    const QColor seen = shot.pixelColor(at);
    // Adds up the differences of the three channels and allows 12 in all, so a pixel off by 4 in
    // each channel still passes.
    EXPECT_LE(std::abs(seen.red() - card.red()) + std::abs(seen.green() - card.green()) + std::abs(seen.blue() - card.blue()), 12)
        << (dark ? "dark " : "light ") << seen.name().toStdString() << " vs " << card.name().toStdString();
  }
}

// Long titles and paths wrap inside the dialog's width: the list never scrolls sideways, each
// card is as wide as the list and shows its whole text, and with room the candidates all show.
TEST_F(AbsorberDialog, TheResultsUseTheDialogsWidthAndWrapLongTexts) {
  const QString longTitle = QStringLiteral("心力衰竭的临床表现、并发症与鉴别诊断要点总结（内科学循环系统篇复习提纲）");
  RavelNode root(QStringLiteral("h0"), longTitle);
  RavelNode group(QStringLiteral("h1"), QStringLiteral("心力衰竭的临床表现与体征分型（左心衰竭、右心衰竭及全心衰竭）"));
  // All four titles of this map contain 心力衰竭, as does the text searched for, which gives the
  // search enough matches for the three cards awaited below.
  group.children = {RavelNode(QStringLiteral("h2"), QStringLiteral("心力衰竭的体循环淤血：下肢水肿、颈静脉怒张、肝颈静脉回流征阳性")),
                    RavelNode(QStringLiteral("h3"), QStringLiteral("心力衰竭的肺循环淤血：夜间阵发性呼吸困难、端坐呼吸与咳粉红色泡沫痰"))};
  root.children = {group};
  // Replaces the record made in SetUp; the service picks it up through its ports at the next
  // search.
  store = {{"内科学", "", longTitle, Json{{"ravel", Json{{"rootNode", root.toJson()}}.dump()}}}};
  for (const bool dark : {false, true}) {
    QWidget window;
    hz::kit::setThemeIsDark(&window, dark);
    window.setPalette(hz::kit::buildAppTheme(hz::kit::themeSeed(nullptr, dark), dark).palette());
    window.resize(900, 1000);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    KnowledgeAbsorberDialog::Deps d;
    d.service = service.get();
    showKnowledgeAbsorberDialog(&window, std::move(d));
    KnowledgeAbsorberDialog* shown = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (shown = window.findChild<KnowledgeAbsorberDialog*>()) && shown->isVisible(); }));
    shown->field()->setPlainText(QStringLiteral("心力衰竭的临床表现：下肢水肿与夜间阵发性呼吸困难"));
    QTest::mouseClick(shown->searchButton(), Qt::LeftButton);
    // Waiting for three cards also makes the uses of cards[1] and cards.last() below valid.
    ASSERT_TRUE(waitUntil([&] { return !shown->isMatching() && shown->candidateCards().size() >= 3; }));
    auto* list = shown->findChild<QWidget*>(QStringLiteral("absorberResults"))->findChild<QScrollArea*>();
    ASSERT_NE(list, nullptr);
    const QList<QAbstractButton*> cards = shown->candidateCards();
    // Placed once the new cards have been laid out.
    ASSERT_TRUE(waitUntil([&] { return cards.last()->isVisible() && cards.last()->width() > 0; }));
    // Lets pending layout work run, so that the sizes and the scroll range read next are final.
    QCoreApplication::processEvents();
    const char* theme = dark ? "dark" : "light";
    EXPECT_EQ(list->horizontalScrollBar()->maximum(), 0) << theme << ": the list scrolls sideways";
    // With room, the list is tall enough for the first candidates whole.
    EXPECT_LE(cards[1]->geometry().bottom(), list->viewport()->height()) << theme << ": the list is too small";
    // Allows a 20-pixel margin on each side and 2 pixels of slack: a dialog 600 wide needs a list
    // of at least 558.
    EXPECT_GE(list->width(), shown->width() - 2 * 20 - 2) << theme << ": the list is narrower than the dialog";
    // The two width checks hold each card to the viewport's width with 2 pixels of slack, so a
    // viewport of 500 accepts 498 to 500.
    for (QAbstractButton* card : cards) {
      EXPECT_LE(card->width(), list->viewport()->width()) << theme;
      EXPECT_GE(card->width(), list->viewport()->width() - 2) << theme;
      // The title wraps whole; the path is one line cut to fit.
      for (const char* name : {"absorberNode", "absorberPath"}) {
        auto* label = card->findChild<QLabel*>(QLatin1String(name));
        ASSERT_NE(label, nullptr);
        EXPECT_LE(label->geometry().right(), card->width()) << theme << " " << name << " runs out of its card";
        // heightForWidth() gives the height the wrapped text needs at the label's present width,
        // so a lower label would hide lines. A label without wrapping is measured by the text it
        // holds, which must fit on one line.
        if (label->wordWrap()) EXPECT_GE(label->height(), label->heightForWidth(label->width())) << theme << " " << name << " is cut";
        else EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->contentsRect().width()) << theme << " " << name;
      }
    }
  }
}

// Writes one picture per theme for a person to look at and checks nothing about their appearance.
// It runs only when HZ_SHOT_DIR is set, and that directory must already exist because saving does
// not create it.
TEST_F(AbsorberDialog, ScreenshotsLightAndDark) {
  const QString out = qEnvironmentVariable("HZ_SHOT_DIR");
  if (out.isEmpty()) GTEST_SKIP() << "HZ_SHOT_DIR not set";
  for (bool dark : {false, true}) {
    hz::kit::setThemeIsDark(host.get(), dark);
    host->setPalette(hz::kit::buildAppTheme(hz::kit::themeSeed(nullptr, dark), dark).palette());
    dialog->field()->setPlainText(QStringLiteral("轮状病毒秋冬季多见，蛋花汤样便"));
    dialog->selectTag(QStringLiteral("老师划重点"));
    QTest::mouseClick(dialog->searchButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !dialog->isMatching() && !dialog->candidateCards().isEmpty(); }));
    QTest::qWait(100);
    host->grab().save(out + (dark ? "/absorber_dark.png" : "/absorber_light.png"));
  }
}
