// The catalog page offscreen over the shipped ECG bank: figures and cards, the search that
// hides rows without rebuilding cards, ticks and counts, and what each way of starting opens.
#include "banks/core/bank_library.h"
#include "banks/core/bank_service.h"
#include "banks/ui/bank_catalog_page.h"
#include "banks/ui/catalog_topic_list.h"
#include "support/prefs_fixture.h"
#include "support/test_env.h"

#include <QLabel>

#include <algorithm>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace hz::banks;

namespace {

// A click on a topic's row (its tick) or on its play button, where the list draws it.
void clickTopic(BankCatalogPage& page, const QString& id, bool play = false) {
  CatalogTopicList* list = page.topicList(id);
  ASSERT_NE(list, nullptr) << id.toStdString();
  // A closed card opens first, as a user would open it by its header.
  if (!list->isVisible()) {
    QWidget* card = list->parentWidget();
    const QPoint header(card->width() / 2, 20);
    QWidget* under = card->childAt(header);
    ASSERT_NE(under, nullptr);
    QTest::mouseClick(under, Qt::LeftButton, {}, under->mapFrom(card, header));
  }
  ASSERT_TRUE(list->isVisible()) << id.toStdString();
  // Laid out as the window would have it before the next click.
  ASSERT_TRUE(hz::test::waitUntil([&] { return list->height() == list->sizeHint().height(); }));
  const int row = list->indexOf(id);
  const QRect spot = play ? list->playRect(size_t(row)) : list->rowRect(size_t(row));
  ASSERT_FALSE(spot.isEmpty()) << id.toStdString();
  // Scrolled into view, as the user would scroll to it: the click lands where the row is drawn.
  auto* scroll = page.findChild<QScrollArea*>(QStringLiteral("catalogScroll"));
  ASSERT_NE(scroll, nullptr);
  const QPoint inContent = list->mapTo(scroll->widget(), spot.center());
  scroll->ensureVisible(inContent.x(), inContent.y(), 10, CatalogTopicList::kRowHeight);
  QTest::mouseClick(list, Qt::LeftButton, {}, spot.center());
}

bool topicShown(BankCatalogPage& page, const QString& id) {
  CatalogTopicList* list = page.topicList(id);
  return list && list->isVisible() && list->isShown(size_t(list->indexOf(id)));
}

class BankCatalogPageTest : public hz::test::PrefsFixture {
 protected:
  std::unique_ptr<BankLibrary> banks;
  std::unique_ptr<BankCatalogPage> page;
  std::vector<PlayerRequest> opened;
  QStringList toasts;
  std::unique_ptr<QWidget> player;

  void SetUp() override {
    PrefsFixture::SetUp();
    banks = std::make_unique<BankLibrary>(*prefs, BankLibrary::Folders{dir.filePath("s"), dir.filePath("d")});
  }
  void open(BankKind kind = BankKind::Ecg) {
    BankCatalogPage::Deps d;
    d.banks = banks.get();
    d.toast = [this](const QString& t, hz::kit::ToastKind) { toasts << t; };
    d.openPlayer = [this](const PlayerRequest& r) {
      opened.push_back(r);
      player = std::make_unique<QWidget>();
      return player.get();
    };
    d.shuffle = [](std::vector<QString>& ids) { std::reverse(ids.begin(), ids.end()); };
    page = std::make_unique<BankCatalogPage>(kind, std::move(d));
    page->resize(480, 900);
    page->show();
    ASSERT_TRUE(hz::test::waitUntil([this] { return !page->isLoading(); }));
  }
};

}  // namespace

TEST_F(BankCatalogPageTest, ShowsTheBanksFiguresAndOneCardPerChapter) {
  // Every figure is counted from the catalog the page shows.
  struct Case {
    BankKind kind;
    const char* unit;
  } cases[] = {{BankKind::Ecg, "大章节"}, {BankKind::Atlas, "大系统"}, {BankKind::Pathology, "大篇章"}};
  for (const Case& c : cases) {
    open(c.kind);
    const auto catalog = shippedCatalog(c.kind);
    qint64 topics = 0, pictures = 0;
    for (const BankCategory& system : catalog) {
      topics += qint64(system.topics.size());
      pictures += system.totalQuestions();
    }
    EXPECT_EQ(page->figure(0)->text(), QStringLiteral("%1 %2").arg(catalog.size()).arg(QString::fromUtf8(c.unit)));
    EXPECT_EQ(page->figure(1)->text(), QString::number(topics) + catalogTexts(c.kind).figureTwoUnit);
    EXPECT_EQ(page->figure(2)->text(), QStringLiteral("%1 张图谱").arg(pictures));
  }
  open();
  const auto ecgCatalog = shippedCatalog(BankKind::Ecg);
  const BankCategory& arrhythmiaChapter = *std::find_if(ecgCatalog.begin(), ecgCatalog.end(), [](const BankCategory& c) {
    return c.systemDisplayName == QStringLiteral("心律失常与传导异常");
  });
  EXPECT_EQ(page->cardSubtitle(QStringLiteral("心律失常与传导异常"))->text(),
            QStringLiteral("%1 门病变 · 共 %2 张切片").arg(arrhythmiaChapter.topics.size()).arg(arrhythmiaChapter.totalQuestions()));
  EXPECT_FALSE(page->resumeBanner()->isVisible());
  EXPECT_FALSE(page->startButton()->isEnabled());
  EXPECT_EQ(page->startButton()->text(), QStringLiteral("请在上方勾选要学习的专题"));
  EXPECT_EQ(page->toolbarLabel()->text(), QStringLiteral("已选 0 门专题 · 共 0 张切片"));
}

TEST_F(BankCatalogPageTest, TheSearchHidesRowsAndCardsButKeepsTheTicks) {
  open();
  QWidget* arrhythmia = page->systemCard(QStringLiteral("心律失常与传导异常"));
  clickTopic(*page, QStringLiteral("ecg_sinus"));
  page->searchField()->setText(QStringLiteral("心房"));
  EXPECT_EQ(page->systemCard(QStringLiteral("心律失常与传导异常")), arrhythmia);  // the same card, not rebuilt
  EXPECT_TRUE(arrhythmia->isVisible());
  EXPECT_FALSE(page->systemCard(QStringLiteral("正常心电图与电轴测量"))->isVisible());
  EXPECT_TRUE(topicShown(*page, QStringLiteral("ecg_af")));
  EXPECT_FALSE(topicShown(*page, QStringLiteral("ecg_pvc")));
  EXPECT_EQ(page->cardSubtitle(QStringLiteral("心律失常与传导异常"))->text(), QStringLiteral("2 门病变 · 共 4 张切片"));
  EXPECT_EQ(page->toolbarLabel()->text(), QStringLiteral("已选 1 门专题 · 共 2 张切片"));

  // The card's chip ticks only what the search shows.
  page->cardChip(QStringLiteral("心律失常与传导异常"))->click();
  EXPECT_TRUE(page->selection().isTicked("ecg_af"));
  EXPECT_TRUE(page->selection().isTicked("ecg_flutter"));
  EXPECT_FALSE(page->selection().isTicked("ecg_pvc"));
  EXPECT_EQ(page->cardChip(QStringLiteral("心律失常与传导异常"))->text(), QStringLiteral("取消本类"));

  page->searchField()->setText(QStringLiteral("无此疾病"));
  EXPECT_FALSE(arrhythmia->isVisible());
  EXPECT_EQ(page->selection().tickedCount(), 3);
  page->searchField()->clear();
  EXPECT_TRUE(page->systemCard(QStringLiteral("正常心电图与电轴测量"))->isVisible());
  EXPECT_TRUE(topicShown(*page, QStringLiteral("ecg_pvc")));
}

TEST_F(BankCatalogPageTest, StartingOpensThePlayerOnTheTickedTopicsInCatalogOrder) {
  open();
  clickTopic(*page, QStringLiteral("ecg_avb1"));
  clickTopic(*page, QStringLiteral("ecg_sinus"));
  EXPECT_EQ(page->startButton()->text(), QStringLiteral("📖 开始学习 (4 张切片 · 带答案)"));
  page->startButton()->click();
  ASSERT_EQ(opened.size(), 1u);
  // Catalog order, whatever the order of ticking: the sinus strips, then those of the block.
  QStringList inOrder;
  for (const char* topic : {"ecg_sinus", "ecg_avb1"})
    for (const BankCategory& c : shippedCatalog(BankKind::Ecg))
      for (const BankTopic& t : c.topics)
        if (t.topicId == QLatin1String(topic))
          for (const BankQuestion& q : t.questions) inOrder << q.id;
  ASSERT_EQ(inOrder.size(), 4);
  EXPECT_EQ(opened[0].questionIds, inOrder);
  EXPECT_EQ(opened[0].title, QStringLiteral("心电图谱 (2专题·4切片)"));
  EXPECT_TRUE(opened[0].studyOnly);
  EXPECT_EQ(opened[0].scope, ProgressScope::BankPosition);

  page->modeButton(StudyMode::Quiz)->click();
  page->shuffleButton()->click();
  EXPECT_EQ(page->startButton()->text(), QStringLiteral("▶ 开始练习 (4 张切片 · 练习模式)"));
  page->startButton()->click();
  std::reverse(inOrder.begin(), inOrder.end());  // the test's shuffle
  EXPECT_EQ(opened[1].questionIds, inOrder);
  EXPECT_EQ(opened[1].initialMode, StudyMode::Quiz);
  EXPECT_FALSE(opened[1].studyOnly);

  // One topic from its row leaves the ticks and the bank's resume point alone.
  clickTopic(*page, QStringLiteral("ecg_pvc"), true);
  EXPECT_EQ(opened[2].title, QStringLiteral("室性早搏"));
  EXPECT_EQ(opened[2].scope, ProgressScope::ThisListOnly);
  EXPECT_EQ(page->selection().tickedCount(), 2);

  page->toolbarButton()->click();
  EXPECT_EQ(page->toolbarButton()->text(), QStringLiteral("清空全选"));
  page->toolbarButton()->click();
  EXPECT_EQ(page->selection().tickedCount(), 0);
}

TEST_F(BankCatalogPageTest, FavouritesAndTheResumePointFollowTheService) {
  open();
  page->favoritesButton()->click();
  EXPECT_TRUE(opened.empty());
  EXPECT_EQ(toasts.value(0), QStringLiteral("暂无收藏切片，可在看图时点击右上角星标收藏"));

  BankService& service = banks->service(BankKind::Ecg);
  service.toggleFavorite("ecg_005");
  page->favoritesButton()->click();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].title, QStringLiteral("心电收藏夹"));
  EXPECT_EQ(opened[0].questionIds, QStringList{"ecg_005"});

  // The player saves a position and closes: the banner shows it and resumes it.
  service.saveProgress(1, "study", service.resolveQuestions({"ecg_003", "ecg_004"}), "复习一");
  player.reset();
  EXPECT_TRUE(page->resumeBanner()->isVisible());
  EXPECT_TRUE(page->resumeBanner()->findChildren<QLabel*>().size() >= 2);
  page->resumeButton()->click();
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[1].title, QStringLiteral("复习一"));
  EXPECT_EQ(opened[1].initialIndex, 1);
  EXPECT_TRUE(opened[1].studyOnly);
  EXPECT_EQ(opened[1].initialMode, StudyMode::Browse);
}

TEST_F(BankCatalogPageTest, TicksWithoutPicturesSaySo) {
  open(BankKind::Pathology);
  clickTopic(*page, QStringLiteral("path_tb"));
  EXPECT_TRUE(page->startButton()->isEnabled());
  page->startButton()->click();
  EXPECT_EQ(opened.back().title, QStringLiteral("结核结节"));
}

TEST_F(BankCatalogPageTest, AChaptersRowsAreOneWidgetWhateverTheirNumber) {
  open();
  // Many topics and few: the same widgets, so a keystroke touches no widget per row.
  QWidget* many = page->systemCard(QStringLiteral("心律失常与传导异常"));
  QWidget* few = page->systemCard(QStringLiteral("正常心电图与电轴测量"));
  ASSERT_NE(many, nullptr);
  ASSERT_NE(few, nullptr);
  ASSERT_GE(page->topicList(QStringLiteral("ecg_af"))->count(), 10u);
  ASSERT_LT(page->topicList(QStringLiteral("ecg_sinus"))->count(), page->topicList(QStringLiteral("ecg_af"))->count());
  EXPECT_EQ(many->findChildren<QWidget*>().size(), few->findChildren<QWidget*>().size());

  // A search shortens the list to its shown rows; the drawn ticks follow the selection.
  CatalogTopicList* list = page->topicList(QStringLiteral("ecg_af"));
  page->searchField()->setText(QStringLiteral("心房"));
  QCoreApplication::processEvents();
  EXPECT_EQ(list->shownCount(), 2);
  EXPECT_EQ(list->height(), 2 * CatalogTopicList::kRowHeight);
  page->toolbarButton()->click();
  for (size_t i = 0; i < list->count(); ++i) EXPECT_TRUE(list->isTicked(i)) << i;
  page->toolbarButton()->click();
  for (size_t i = 0; i < list->count(); ++i) EXPECT_FALSE(list->isTicked(i)) << i;
}

TEST_F(BankCatalogPageTest, TheKeyboardWalksTheShownRowsTicksAndPlays) {
  open();
  page->searchField()->setText(QStringLiteral("心房"));
  CatalogTopicList* list = page->topicList(QStringLiteral("ecg_af"));
  list->setFocus();
  ASSERT_TRUE(hz::test::waitUntil([&] { return list->hasFocus(); }));
  // Focus lands on the first shown row; Down goes to the next shown one, past hidden rows.
  QTest::keyClick(list, Qt::Key_Space);
  QTest::keyClick(list, Qt::Key_Down);
  QTest::keyClick(list, Qt::Key_Space);
  QTest::keyClick(list, Qt::Key_Down);  // no shown row below: stays
  QTest::keyClick(list, Qt::Key_Space);
  EXPECT_EQ(page->selection().tickedCount(), 1);
  EXPECT_TRUE(page->selection().isTicked("ecg_af"));
  EXPECT_TRUE(list->isTicked(size_t(list->indexOf(QStringLiteral("ecg_af")))));
  QTest::keyClick(list, Qt::Key_Up);
  QTest::keyClick(list, Qt::Key_Return);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].title, QStringLiteral("心房颤动"));
  EXPECT_EQ(opened[0].scope, ProgressScope::ThisListOnly);
}

TEST_F(BankCatalogPageTest, WhatASearchLeavesOnScreenIsWhatTheCatalogDrawsAfresh) {
  open();
  page->setFocus();
  // Only what moved is drawn again after a keystroke; the window's pixels must still match a
  // full drawing of the page after the list grew, shrank and grew again.
  for (const QString& typed : {QStringLiteral("心"), QStringLiteral("心房"), QStringLiteral("无此疾病"), QStringLiteral("窦"), QString()}) {
    page->searchField()->setText(typed);
    page->setFocus();
    QScreen* screen = page->screen();
    ASSERT_NE(screen, nullptr);
    // Once the layouts have settled, the pixels shown are those of a full drawing.
    QImage onScreen, afresh;
    const bool same = hz::test::waitUntil([&] {
      onScreen = screen->grabWindow(page->winId()).toImage().convertToFormat(QImage::Format_RGB32);
      afresh = page->grab().toImage().convertToFormat(QImage::Format_RGB32);
      return onScreen == afresh;
    }, 3000);
    if (!same && qEnvironmentVariableIsSet("HZ_SHOTS_DIR")) {
      onScreen.save(qEnvironmentVariable("HZ_SHOTS_DIR") + QStringLiteral("/catalog_on_screen.png"));
      afresh.save(qEnvironmentVariable("HZ_SHOTS_DIR") + QStringLiteral("/catalog_afresh.png"));
    }
    EXPECT_TRUE(same) << "after typing " << typed.toStdString();
  }
}
