// The catalog page offscreen over the shipped ECG bank: figures and cards, the search that
// hides rows without rebuilding cards, ticks and counts, and what each way of starting opens.
#include "banks/core/bank_library.h"
#include "banks/ui/bank_catalog_page.h"
#include "support/prefs_fixture.h"
#include "support/test_env.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace hz::banks;

namespace {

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
  open();
  EXPECT_EQ(page->figure(0)->text(), QStringLiteral("6 大章节"));
  EXPECT_EQ(page->figure(1)->text(), QStringLiteral("10 门病变"));
  EXPECT_EQ(page->figure(2)->text(), QStringLiteral("10 张图谱"));
  EXPECT_EQ(page->cardSubtitle(QStringLiteral("心律失常与传导异常"))->text(), QStringLiteral("7 门病变 · 共 7 张切片"));
  EXPECT_FALSE(page->resumeBanner()->isVisible());
  EXPECT_FALSE(page->startButton()->isEnabled());
  EXPECT_EQ(page->startButton()->text(), QStringLiteral("请在上方勾选要学习的专题"));
  EXPECT_EQ(page->toolbarLabel()->text(), QStringLiteral("已选 0 门专题 · 共 0 张切片"));
}

TEST_F(BankCatalogPageTest, TheSearchHidesRowsAndCardsButKeepsTheTicks) {
  open();
  QWidget* arrhythmia = page->systemCard(QStringLiteral("心律失常与传导异常"));
  page->topicCheck(QStringLiteral("ecg_sinus"))->click();
  page->searchField()->setText(QStringLiteral("心房"));
  EXPECT_EQ(page->systemCard(QStringLiteral("心律失常与传导异常")), arrhythmia);  // the same card, not rebuilt
  EXPECT_TRUE(arrhythmia->isVisible());
  EXPECT_FALSE(page->systemCard(QStringLiteral("正常心电图与电轴测量"))->isVisible());
  EXPECT_TRUE(page->topicCheck(QStringLiteral("ecg_af"))->isVisible());
  EXPECT_FALSE(page->topicCheck(QStringLiteral("ecg_pvc"))->isVisible());
  EXPECT_EQ(page->cardSubtitle(QStringLiteral("心律失常与传导异常"))->text(), QStringLiteral("2 门病变 · 共 2 张切片"));
  EXPECT_EQ(page->toolbarLabel()->text(), QStringLiteral("已选 1 门专题 · 共 1 张切片"));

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
  EXPECT_TRUE(page->topicCheck(QStringLiteral("ecg_pvc"))->isVisible());
}

TEST_F(BankCatalogPageTest, StartingOpensThePlayerOnTheTickedTopicsInCatalogOrder) {
  open();
  page->topicCheck(QStringLiteral("ecg_avb1"))->click();
  page->topicCheck(QStringLiteral("ecg_sinus"))->click();
  EXPECT_EQ(page->startButton()->text(), QStringLiteral("📖 开始学习 (2 张切片 · 带答案)"));
  page->startButton()->click();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].questionIds, (QStringList{"ecg_001", "ecg_007"}));
  EXPECT_EQ(opened[0].title, QStringLiteral("心电图谱 (2专题·2切片)"));
  EXPECT_TRUE(opened[0].studyOnly);
  EXPECT_EQ(opened[0].scope, ProgressScope::BankPosition);

  page->modeButton(StudyMode::Quiz)->click();
  page->shuffleButton()->click();
  EXPECT_EQ(page->startButton()->text(), QStringLiteral("▶ 开始练习 (2 张切片 · 练习模式)"));
  page->startButton()->click();
  EXPECT_EQ(opened[1].questionIds, (QStringList{"ecg_007", "ecg_001"}));
  EXPECT_EQ(opened[1].initialMode, StudyMode::Quiz);
  EXPECT_FALSE(opened[1].studyOnly);

  // One topic from its row leaves the ticks and the bank's resume point alone.
  page->topicPlay(QStringLiteral("ecg_pvc"))->click();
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
  EXPECT_EQ(page->figure(0)->text(), QStringLiteral("15 大篇章"));
  page->topicCheck(QStringLiteral("path_tb"))->click();
  EXPECT_TRUE(page->startButton()->isEnabled());
  page->startButton()->click();
  EXPECT_EQ(opened.back().title, QStringLiteral("结核结节"));
}
