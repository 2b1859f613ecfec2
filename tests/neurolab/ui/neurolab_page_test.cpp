// NeuroLab's page and tabs driven offscreen as a user would: presets, sides, cuts, cases and
// examinations, checking what they show and what reaches the learner profile.
#include "kit/kit_test_host.h"
#include "engine/command_registry.h"
#include "neurolab/core/lesion_rules.h"
#include "neurolab/core/neurolab_service.h"
#include "neurolab/core/sample_pack.h"
#include "neurolab/ui/neurolab_page.h"
#include "neurolab/ui/tabs.h"
#include "neurolab/ui/views.h"
#include "support/prefs_fixture.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "support/pixel_contrast.h"

#include <gtest/gtest.h>

using namespace hz;
using namespace hz::neurolab;
using namespace hz::neurolab::ui;

namespace {

// Does nothing unless HZ_SHOTS_DIR is set, so normal runs neither wait nor write files.
void saveShot(QWidget* w, const QString& name) {
  const QByteArray dir = qgetenv("HZ_SHOTS_DIR");
  if (dir.isEmpty()) return;
  QTest::qWait(100);  // only for the picture: the layout settles as it would on screen
  if (!dir.isEmpty()) w->grab().save(QString::fromLocal8Bit(dir) + QLatin1Char('/') + name);
}

// Finds a chip by its exact label, counts such as "(25)" included. isHidden() is true only for a
// chip that is hidden itself, so one inside a hidden parent is still found. Returns null if there
// is none.
ChoiceChip* chipWithText(QWidget* in, const QString& text) {
  for (auto* c : in->findChildren<ChoiceChip*>())
    if (c->text() == text && !c->isHidden()) return c;
  return nullptr;
}

// Stricter than the chip search: isVisible() also needs every parent to be shown, so a button of a
// hidden section is passed over. Buttons that change their label must be asked for by the current
// one.
QPushButton* buttonWithText(QWidget* in, const QString& text) {
  for (auto* b : in->findChildren<QPushButton*>())
    if (b->text() == text && b->isVisible()) return b;
  return nullptr;
}

// Holds the service that the tabs and the page share. The hosts are locals of each test, so they
// and their widgets are gone before the service is.
class NeuroLabPageTest : public test::PrefsFixture {
 protected:
  engine::CommandRegistry windowCommands;  // the window's registry, which the pages take
  void SetUp() override {
    // The base has to run first: it provides the preference store that the service is built on.
    PrefsFixture::SetUp();
    service = std::make_unique<NeuroLabService>(*prefs, dir.filePath(QStringLiteral("plugin")));
  }
  std::unique_ptr<NeuroLabService> service;
};

TEST_F(NeuroLabPageTest, LesionTabShowsThePresetOnTheBodyAndInTheDetails) {
  kit::test::Host host(false, QSize(1000, 900));
  auto* tab = new LesionSimulatorTab(&host);
  auto* v = new QVBoxLayout(&host);
  // Without margins the tab is exactly as wide as the host, which the checks at 839 and 840 px
  // rely on.
  v->setContentsMargins(0, 0, 0, 0);
  v->addWidget(tab);
  QCoreApplication::processEvents();
  EXPECT_EQ(tab->selectedSiteId(), QStringLiteral("medulla_lateral_wallenberg"));
  EXPECT_EQ(tab->badgeText(), QStringLiteral("左侧病灶"));
  // The crossed pattern of a left lateral medullary lesion: pain and temperature are lost on the
  // left of the face but on the right of trunk and limbs.
  EXPECT_EQ(tab->bodyMap()->input().painTemperatureRegions,
            (RegionSet{BodyRegion::faceLeft, BodyRegion::trunkRight, BodyRegion::upperLimbRight, BodyRegion::lowerLimbRight}));
  EXPECT_TRUE(tab->bodyMap()->input().motorRegions.empty());
  EXPECT_EQ(tab->shownPresetIds().size(), 25);
  EXPECT_TRUE(tab->sideBySide()) << "1000 px wide";
  ASSERT_TRUE(chipWithText(tab, QStringLiteral("全部经典疾病 (25)"))->isSelected());
  saveShot(&host, QStringLiteral("neurolab_lesion_light.png"));

  QTest::mouseClick(chipWithText(tab, QStringLiteral("脊髓节段与脊髓病 (7)")), Qt::LeftButton);
  // Narrowing to a category that lacks the current preset moves the choice to one inside it. Going
  // back to all has no such need and keeps the choice.
  EXPECT_EQ(tab->selectedSiteId(), QStringLiteral("spinal_lateral_corticospinal"));
  EXPECT_EQ(tab->shownPresetIds().size(), 7);
  // A cut of the lateral corticospinal tract lies below the crossing, so the weakness is on the
  // side of the lesion: left for left.
  EXPECT_EQ(tab->bodyMap()->input().motorRegions, RegionSet{BodyRegion::lowerLimbLeft});
  QTest::mouseClick(chipWithText(tab, QStringLiteral("全部经典疾病 (25)")), Qt::LeftButton);
  EXPECT_EQ(tab->selectedSiteId(), QStringLiteral("spinal_lateral_corticospinal")) << "all keeps the preset";

  QTest::mouseClick(chipWithText(tab, QStringLiteral("内囊后肢梗死 (三偏综合征)")), Qt::LeftButton);
  QTest::mouseClick(chipWithText(tab, QStringLiteral("右侧病灶")), Qt::LeftButton);
  EXPECT_EQ(tab->badgeText(), QStringLiteral("右侧病灶"));
  // Above the crossing the signs change sides: a lesion on the right takes fine touch from the
  // left arm and leg.
  EXPECT_EQ(tab->bodyMap()->input().fineTouchRegions, (RegionSet{BodyRegion::upperLimbLeft, BodyRegion::lowerLimbLeft}));
  EXPECT_FALSE(tab->bilateralNoteShown());
  // Titles and order are both fixed. A section without findings is left out, which the next preset
  // shows with four titles instead of six.
  EXPECT_EQ(tab->sectionTitles(), (QStringList{QStringLiteral("✔ 符合综合征：内囊三偏综合征 (对侧偏瘫、对侧偏身感觉障碍、对侧同向偏盲)"),
                                               QStringLiteral("受累神经通路与核团"), QStringLiteral("运动功能障碍"),
                                               QStringLiteral("感觉功能障碍"), QStringLiteral("颅神经受累"),
                                               QStringLiteral("✦ 规则引擎第一性原理解析")}));
  tab->selectPreset(QStringLiteral("wernicke_area"));
  EXPECT_EQ(tab->sectionTitles().size(), 4) << "of the sign sections only the sensory one";
  EXPECT_TRUE(tab->sectionTitles().contains(QStringLiteral("感觉功能障碍")));
  tab->selectPreset(QStringLiteral("spinal_thoracic_transverse"));
  EXPECT_TRUE(tab->bilateralNoteShown());
  // A transverse lesion hits both sides, so choosing a side may change the badge but must not
  // change the regions on the body.
  const RegionSet before = tab->bodyMap()->input().motorRegions;
  tab->selectSide(QStringLiteral("left"));
  EXPECT_EQ(tab->bodyMap()->input().motorRegions, before);
  EXPECT_EQ(tab->badgeText(), QStringLiteral("左侧病灶"));

  // The two widths sit on either side of the switch: 839 px stacks the parts, 840 px puts them
  // side by side. The wait is needed because the layout passes the new width on later.
  host.resize(839, 900);
  EXPECT_TRUE(test::waitUntil([&] { return tab->width() == 839; }));
  EXPECT_FALSE(tab->sideBySide());
  host.resize(840, 900);
  EXPECT_TRUE(test::waitUntil([&] { return tab->width() == 840; }));
  EXPECT_TRUE(tab->sideBySide());
  host.setDark(true);
  QCoreApplication::processEvents();
  saveShot(&host, QStringLiteral("neurolab_lesion_dark.png"));
}

TEST_F(NeuroLabPageTest, PathwayLabCutsSegmentsAndShowsTheFields) {
  kit::test::Host host(false, QSize(900, 1400));
  auto* tab = new PathwayLabTab(&host);
  auto* v = new QVBoxLayout(&host);
  v->addWidget(tab);
  QCoreApplication::processEvents();
  EXPECT_EQ(tab->selectedPathway(), 0);
  EXPECT_TRUE(tab->flow()->isPlaying());
  EXPECT_FALSE(tab->fields()->isVisible()) << "no field view for a motor pathway";
  EXPECT_TRUE(tab->resultText().startsWith(QStringLiteral("在上方节点点击“制造病灶”")));

  QWidget* card3 = tab->findChild<QWidget*>(QStringLiteral("segment_3"));
  ASSERT_NE(card3, nullptr);
  // Each segment card has a button named "cut", so the search starts from the card and not from
  // the tab.
  QTest::mouseClick(card3->findChild<QPushButton*>(QStringLiteral("cut")), Qt::LeftButton);
  EXPECT_EQ(tab->lesionLevel(), std::optional<int>(3));
  EXPECT_EQ(tab->flow()->lesionLevel(), std::optional<int>(3));
  ASSERT_TRUE(tab->lesionResult().has_value());
  EXPECT_EQ(tab->lesionResult()->sideLabel, QStringLiteral("左侧"));
  EXPECT_EQ(tab->lesionResult()->structureName, QStringLiteral("中脑大脑脚底 (Crus Cerebri)"));
  EXPECT_TRUE(tab->resultText().startsWith(QStringLiteral("⚠ 病灶切断后果分析 (中脑大脑脚底 (Crus Cerebri))")));
  EXPECT_FALSE(tab->resultText().contains(QStringLiteral("视野缺损与临床考点")));
  // Only one cut exists at a time: cutting level 6 replaces the cut at level 3. The side changes
  // with it, since level 3 lies above the crossing at level 5 and level 6 below it.
  tab->toggleLesion(6);
  EXPECT_EQ(tab->lesionResult()->sideLabel, QStringLiteral("右侧"));
  EXPECT_EQ(tab->lesionResult()->structureName, QStringLiteral("皮质脊髓侧束 (Lateral Corticospinal Tract)"));
  tab->toggleLesion(5);
  EXPECT_EQ(tab->lesionResult()->sideLabel, QStringLiteral("左侧")) << "a crossing station counts as left";
  QWidget* card5 = tab->findChild<QWidget*>(QStringLiteral("segment_5"));
  QTest::mouseClick(card5->findChild<QPushButton*>(QStringLiteral("cut")), Qt::LeftButton);
  EXPECT_FALSE(tab->lesionLevel().has_value()) << "恢复 on the cut card restores";

  QTest::mouseClick(chipWithText(tab, QStringLiteral("脑神经与反射弧 (4)")), Qt::LeftButton);
  // The motor pathway is not in this group, so another one is chosen. The field title below also
  // shows that it starts without a cut.
  EXPECT_EQ(pathways()[static_cast<size_t>(tab->selectedPathway())].id, QStringLiteral("visual_pathway"));
  EXPECT_EQ(tab->shownPathwayIds().size(), 4);
  EXPECT_TRUE(tab->fields()->isVisible());
  EXPECT_EQ(tab->fields()->titleText(), QStringLiteral("双眼全视野正常 (通路畅通)"));
  tab->toggleLesion(2);
  EXPECT_EQ(tab->fields()->titleText(), QStringLiteral("双颞侧偏盲")) << "Chinese only on screen";
  // At the chiasm each eye loses its outer half: the left half for the left eye, the right half
  // for the right eye. One quadrant of each is checked.
  EXPECT_TRUE(tab->fields()->leftEye()->field().upperLeftBlind && tab->fields()->rightEye()->field().lowerRightBlind);
  EXPECT_TRUE(tab->fields()->subtitleText().startsWith(QStringLiteral("常见病因：")));
  EXPECT_TRUE(tab->resultText().contains(QStringLiteral("👁️ 视野缺损与临床考点：\n  • 诊断：双颞侧偏盲\n")));
  tab->toggleLesion(4);  // the right optic tract: the left half of both fields
  EXPECT_EQ(tab->fields()->titleText(), QStringLiteral("左侧同向偏盲"));
  for (const auto* eye : {tab->fields()->leftEye(), tab->fields()->rightEye()}) {
    EXPECT_TRUE(eye->field().upperLeftBlind && eye->field().lowerLeftBlind);
    // The right halves have to stay clear, or a fully blind field would pass as well.
    EXPECT_FALSE(eye->field().upperRightBlind || eye->field().lowerRightBlind);
  }
  tab->toggleLesion(8);
  EXPECT_TRUE(tab->fields()->badgeShown());
  saveShot(&host, QStringLiteral("neurolab_pathway_light.png"));
  // The badge and the blind fields belong to the cut, so restoring has to clear all of them at
  // once.
  QTest::mouseClick(buttonWithText(tab, QStringLiteral("⟲ 恢复完整")), Qt::LeftButton);
  EXPECT_FALSE(tab->lesionLevel().has_value());
  EXPECT_FALSE(tab->fields()->badgeShown());
  EXPECT_TRUE(tab->fields()->leftEye()->field().isNormal());

  // Side by side from 820 px on.
  host.resize(819, 1400);
  // The layout keeps its margins here, so the tab is narrower than the host, and the waits compare
  // with a bound instead of an exact width.
  EXPECT_TRUE(test::waitUntil([&] { return tab->width() <= 819; }));
  EXPECT_FALSE(tab->sideBySide());
  host.resize(1200, 1400);
  EXPECT_TRUE(test::waitUntil([&] { return tab->width() >= 820; }));
  EXPECT_TRUE(tab->sideBySide());

  // The opposite of the earlier change of group: this pathway belongs to the group being chosen,
  // so neither it nor its cut may be dropped.
  tab->switchPathway(4);
  tab->toggleLesion(2);
  QTest::mouseClick(chipWithText(tab, QStringLiteral("运动下行系统 (2)")), Qt::LeftButton);
  EXPECT_EQ(tab->selectedPathway(), 4) << "the corticonuclear tract is motor: kept with its cut";
  EXPECT_EQ(tab->lesionLevel(), std::optional<int>(2));

  // Frames of the animation draw only the impulse over the cached still layers.
  host.setDark(true);
  QCoreApplication::processEvents();
  // Counted after the theme change has been painted, since that change rightly redraws the still
  // layers once.
  const int still = tab->flow()->stillLayerPaints();
  for (double p : {0.1, 0.2, 0.3}) {
    tab->flow()->setProgress(p);
    // repaint() draws at once. With update() the three steps could be merged into a single paint
    // and the check would prove less.
    tab->flow()->repaint();
  }
  EXPECT_EQ(tab->flow()->stillLayerPaints(), still);
  saveShot(&host, QStringLiteral("neurolab_pathway_dark.png"));
  // isPlaying() tells whether the animation is wanted, not whether it is running now, so it stays
  // true for a hidden tab.
  tab->hide();
  EXPECT_TRUE(tab->flow()->isPlaying()) << "paused while hidden, wanted again when shown";
}

TEST_F(NeuroLabPageTest, LocalizerGradesSideAndSiteAndRecordsTheAttempt) {
  kit::test::Host host(false, QSize(900, 1300));
  // Loads the profile before the tab exists, so that the attempts below are recorded on top of the
  // default scores.
  service->ensureInitialized();
  auto* tab = new LocalizerTab(service.get(), &host);
  auto* v = new QVBoxLayout(&host);
  v->addWidget(tab);
  QCoreApplication::processEvents();
  // Six cases without a content pack; with one installed the total grows, as a later test shows.
  EXPECT_EQ(tab->headerText(), QStringLiteral("神经定位实战案例 (1/6)"));
  EXPECT_FALSE(tab->submitEnabled());
  EXPECT_FALSE(tab->fieldsShown());
  // One chip for each of the four steps, from the division of the nervous system down to the
  // structure. Submitting becomes possible only with the steps answered. The site is right here
  // and the side is wrong, which is enough to fail.
  for (const char* label : {"中枢神经系统", "大脑深部/皮质", "右侧病灶", "内囊后肢"}) QTest::mouseClick(chipWithText(tab, QString::fromUtf8(label)), Qt::LeftButton);
  ASSERT_TRUE(tab->submitEnabled());
  QTest::mouseClick(buttonWithText(tab, QStringLiteral("✔ 提交定位推导诊断")), Qt::LeftButton);
  EXPECT_EQ(tab->verdictText(), QStringLiteral("❌ 定位有偏差，请复盘解剖规律"));
  EXPECT_EQ(service->profile().mistakeQuizIds, QStringList{QStringLiteral("loc_q_001")});
  // One wrong attempt costs 3 points: 45 becomes 42.
  EXPECT_EQ(service->profile().brainstemScore, 42);
  QTest::mouseClick(chipWithText(tab, QStringLiteral("左侧病灶")), Qt::LeftButton);
  // Step 2 is the side, counting from 0. The click on the left chip must not change an answer that
  // has already been graded.
  EXPECT_EQ(tab->session().choice(2), std::optional<QString>(QStringLiteral("右侧"))) << "locked after submission";
  QTest::mouseClick(buttonWithText(tab, QStringLiteral("⟲ 重新推导这道题")), Qt::LeftButton);
  // The first two steps are wrong on purpose: the verdict depends on side and site alone, so the
  // attempt still counts as right.
  for (const char* label : {"周围神经系统", "脊髓各节段", "左侧病灶", "内囊后肢"}) QTest::mouseClick(chipWithText(tab, QString::fromUtf8(label)), Qt::LeftButton);
  QTest::mouseClick(buttonWithText(tab, QStringLiteral("✔ 提交定位推导诊断")), Qt::LeftButton);
  EXPECT_EQ(tab->verdictText(), QStringLiteral("🎉 定位推断完全正确！"));
  EXPECT_TRUE(service->profile().mistakeQuizIds.isEmpty());
  // Solving the case after a failure takes its id off the mistakes and lists it once as completed.
  EXPECT_EQ(service->profile().completedQuizIds, QStringList{QStringLiteral("loc_q_001")});

  // Four steps on from the first case is the fifth, which has visual field findings; the first
  // case had none and showed no fields.
  for (int i = 0; i < 4; ++i) tab->goForward();
  EXPECT_EQ(tab->headerText(), QStringLiteral("神经定位实战案例 (5/6)"));
  EXPECT_TRUE(tab->fieldsShown());
  EXPECT_TRUE(tab->fields()->leftEye()->field().upperLeftBlind);
  // choose() takes the stored value, such as "双侧", and not the label of the chip. Side and site
  // are set before the first two steps, so setting an earlier step must not wipe a later one.
  tab->choose(2, QStringLiteral("双侧"));
  tab->choose(3, QStringLiteral("optic_chiasm"));
  tab->choose(0, QStringLiteral("中枢"));
  tab->choose(1, QStringLiteral("大脑"));
  tab->submit();
  EXPECT_EQ(tab->verdictText(), QStringLiteral("🎉 定位推断完全正确！"));
  saveShot(&host, QStringLiteral("neurolab_localizer_light.png"));
}

TEST_F(NeuroLabPageTest, ClinicalCaseRevealsExamsAndRaisesTheScore) {
  kit::test::Host host(false, QSize(800, 1300));
  service->ensureInitialized();
  auto* tab = new ClinicalSimulatorTab(service.get(), &host);
  auto* v = new QVBoxLayout(&host);
  v->addWidget(tab);
  QCoreApplication::processEvents();
  EXPECT_EQ(tab->counterText(), QStringLiteral("已查体: 0/8"));
  // Submitting needs at least one examination; the reset further down brings this state back.
  EXPECT_FALSE(tab->submitEnabled());
  QTest::mouseClick(chipWithText(tab, QStringLiteral("深腱反射 (肱二/三头肌、膝反射、跟腱反射)")), Qt::LeftButton);
  QTest::mouseClick(chipWithText(tab, QStringLiteral("颅神经专项检查 (眼动瞳孔/面瘫额纹/声音吞咽/伸舌)")), Qt::LeftButton);
  // The same examination a second time: it must neither add another record nor take the first one
  // away.
  QTest::mouseClick(chipWithText(tab, QStringLiteral("深腱反射 (肱二/三头肌、膝反射、跟腱反射)")), Qt::LeftButton);
  const QStringList records = tab->recordTexts();
  ASSERT_EQ(records.size(), 2);
  // Records stand in the order of the clicks. A normal finding has no mark, an abnormal one starts
  // with ⚠.
  EXPECT_EQ(records[0], QStringLiteral("深腱反射 (肱二/三头肌、膝反射、跟腱反射)：双侧深腱反射对称活跃 (++)，无亢进或减弱。"));
  EXPECT_TRUE(records[1].startsWith(QStringLiteral("⚠ 颅神经专项检查 (眼动瞳孔/面瘫额纹/声音吞咽/伸舌)：左侧上睑完全下垂")));
  EXPECT_EQ(tab->counterText(), QStringLiteral("已查体: 2/8"));
  QTest::mouseClick(buttonWithText(tab, QStringLiteral("➤ 完成查体并提交病例定位复盘")), Qt::LeftButton);
  EXPECT_TRUE(tab->reviewShown());
  // A submitted case adds 8 points: the default 50 becomes 58.
  EXPECT_EQ(service->profile().clinicalCaseScore, 58);
  // Examining goes on after the submission: the counter rises and the review stays open.
  tab->reveal(QStringLiteral("exam_motor_power"));
  EXPECT_EQ(tab->counterText(), QStringLiteral("已查体: 3/8"));
  EXPECT_TRUE(tab->reviewShown());
  saveShot(&host, QStringLiteral("neurolab_clinical_light.png"));
  QTest::mouseClick(buttonWithText(tab, QStringLiteral("⟲ 重置重新练习该病例")), Qt::LeftButton);
  EXPECT_TRUE(tab->recordTexts().isEmpty());
  EXPECT_FALSE(tab->submitEnabled());
  // The reset clears the records of the case but takes back no points already earned.
  EXPECT_EQ(service->profile().clinicalCaseScore, 58);
  tab->reveal(QStringLiteral("exam_babinski"));
  tab->submit();
  // Submitting the same case again after a reset earns the points again: 58 and 8 make 66.
  EXPECT_EQ(service->profile().clinicalCaseScore, 66);
}

TEST_F(NeuroLabPageTest, ThePacksCasesFollowTheBuiltInOnesInBothTabs) {
  // QFile creates files but no folders, so the folder has to be there first.
  QDir().mkpath(dir.filePath(QStringLiteral("plugin")));
  for (const auto& [name, bytes] : samplePackFiles()) {
    // The file is closed at the end of each round, so its bytes are written out before the service
    // reads the folder.
    QFile f(dir.filePath(QStringLiteral("plugin/") + name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  ASSERT_TRUE(service->pluginInstalled(1));
  // The pack brings one case for each lesion site, so both tabs grow by this number: the localizer
  // from 6, the clinical tab from 1.
  const int sites = static_cast<int>(lesionSiteIds().size());
  kit::test::Host host(false, QSize(900, 1400));
  auto* v = new QVBoxLayout(&host);
  auto* localizer = new LocalizerTab(service.get(), &host);
  v->addWidget(localizer);
  QCoreApplication::processEvents();
  EXPECT_EQ(localizer->headerText(), QStringLiteral("神经定位实战案例 (1/%1)").arg(6 + sites));
  // The last case: a right occipital infarct, answered with the structure the tree now offers.
  for (int i = 0; i < 5 + sites; ++i) localizer->goForward();
  EXPECT_EQ(localizer->session().currentCase().answerSiteId, QStringLiteral("visual_cortex_v1"));
  EXPECT_TRUE(localizer->fieldsShown());
  for (const char* label : {"中枢神经系统", "大脑深部/皮质", "右侧病灶", "枕叶初级视皮层"})
    QTest::mouseClick(chipWithText(localizer, QString::fromUtf8(label)), Qt::LeftButton);
  QTest::mouseClick(buttonWithText(localizer, QStringLiteral("✔ 提交定位推导诊断")), Qt::LeftButton);
  EXPECT_EQ(localizer->verdictText(), QStringLiteral("🎉 定位推断完全正确！"));
  saveShot(&host, QStringLiteral("neurolab_localizer_pack_light.png"));
  // Both tabs stand in the same layout; hiding this one leaves the whole height to the next.
  localizer->hide();

  auto* clinical = new ClinicalSimulatorTab(service.get(), &host);
  v->addWidget(clinical);
  QCoreApplication::processEvents();
  EXPECT_EQ(clinical->headerText(), QStringLiteral("临床病例 (1/%1)").arg(1 + sites));
  // Done in the first case only so that the count of 0 in the next one proves that records are not
  // carried over.
  clinical->reveal(QStringLiteral("exam_motor_power"));
  clinical->goForward();  // the first case of the pack: a left internal capsule lesion
  EXPECT_EQ(clinical->headerText(), QStringLiteral("临床病例 (2/%1)").arg(1 + sites));
  EXPECT_EQ(clinical->counterText(), QStringLiteral("已查体: 0/8")) << "a new case starts unexamined";
  clinical->reveal(QStringLiteral("exam_motor_power"));
  clinical->reveal(QStringLiteral("exam_babinski"));
  const QStringList records = clinical->recordTexts();
  ASSERT_EQ(records.size(), 2);
  // A left capsule lesion gives its signs on the right: weak right limbs here, and a right
  // Babinski sign in the next record.
  EXPECT_TRUE(records[0].startsWith(QStringLiteral("⚠ 四肢肌力测定：右上肢、右下肢肌力下降"))) << records[0].toStdString();
  EXPECT_TRUE(records[1].startsWith(QStringLiteral("⚠ 病理反射 (Babinski & Chaddock征)：右侧 Babinski 征阳性"))) << records[1].toStdString();
  saveShot(&host, QStringLiteral("neurolab_clinical_pack_light.png"));
}

TEST_F(NeuroLabPageTest, PageHasSixTabsLoadsTheProfileAndOpensTheGuide) {
  kit::test::Host host(false, QSize(1100, 900));
  QStringList toasts;
  // Only these three callbacks are set. With nothing to install or push a page with, the practice
  // button can only answer with a message.
  NeuroLabPage::Deps d;
  d.commands = &windowCommands;
  d.service = service.get();
  d.toast = [&](const QString& t) { toasts << t; };
  auto* page = new NeuroLabPage(std::move(d), &host);
  auto* v = new QVBoxLayout(&host);
  v->setContentsMargins(0, 0, 0, 0);
  v->addWidget(page);
  QCoreApplication::processEvents();
  // The test has not initialised the service itself, so the page must have done it.
  EXPECT_TRUE(service->isInitialized());
  EXPECT_EQ(NeuroLabPage::tabLabels().size(), 6);
  EXPECT_EQ(page->currentTab(), 0);
  QTest::mouseClick(chipWithText(page, QStringLiteral("病灶模拟")), Qt::LeftButton);
  EXPECT_EQ(page->currentTab(), 3);
  EXPECT_NE(qobject_cast<LesionSimulatorTab*>(page->tabPage(3)), nullptr);
  saveShot(&host, QStringLiteral("neurolab_page_light.png"));
  QTest::mouseClick(page->findChild<QAbstractButton*>(QStringLiteral("neurolabPractice")), Qt::LeftButton);
  // Comparing the whole list also shows that nothing else was announced since the page was opened.
  EXPECT_EQ(toasts, QStringList{QStringLiteral("「练一练」暂未开放，敬请期待")});
  EXPECT_EQ(page->currentTab(), 3);

  // A change of the profile reaches the page.
  const int before = page->serviceUpdates();
  service->toggleFavoriteStructure(QStringLiteral("optic_chiasm"));
  // Exactly one update for one change; a page connected twice would count two.
  EXPECT_EQ(page->serviceUpdates(), before + 1);

  auto* route = qobject_cast<kit::GlassRoute*>(page->showGuide());
  ASSERT_TRUE(kit::test::routeOpen(route));
  // Searched from the window, because the guide lies over the page and need not be among its
  // children.
  auto* ok = host.window()->findChild<QPushButton*>(QStringLiteral("guideOk"));
  ASSERT_NE(ok, nullptr);
  // The route may delete itself when it closes. The guarded pointer turns null then, and the wait
  // accepts a deleted route as well as a hidden one.
  QPointer<kit::GlassRoute> watch(route);
  QTest::mouseClick(ok, Qt::LeftButton);
  EXPECT_TRUE(test::waitUntil([&] { return !watch || !watch->isVisible(); }, 3000));
  host.setDark(true);
  page->setCurrentTab(1);
  QCoreApplication::processEvents();
  saveShot(&host, QStringLiteral("neurolab_page_dark.png"));
}

}  // namespace

// A chosen chip's words read at 4.5:1 on the tint it is filled with, in both themes, whatever
// accent its tab gives it (the theme colour, the torch's amber and grey, the signs' red and green).
TEST(NeuroLabNames, TheEnglishGlossesAfterAChineseNameAreNotShown) {
  using hz::neurolab::ui::withoutEnglishGloss;
  // A bracket with only English goes, one with only Chinese stays, and a mixed one keeps the part
  // before the slash. The slash in "1/4" stands outside the bracket and must not be taken for such
  // a separator.
  const std::pair<const char*, const char*> cases[] = {
      {"左侧同向偏盲 (Left Homonymous Hemianopia)", "左侧同向偏盲"},
      {"右侧同向上 1/4 象限盲 (Right Superior Quadrantanopia / \"Pie in the sky\")", "右侧同向上 1/4 象限盲"},
      {"左眼全盲 (单眼盲 / Monocular Anopia)", "左眼全盲 (单眼盲)"},
      {"双眼全视野正常 (通路畅通)", "双眼全视野正常 (通路畅通)"},
      {"右侧同向偏盲伴黄斑回避 (Macular Sparing)", "右侧同向偏盲伴黄斑回避"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(withoutEnglishGloss(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
}

TEST(NeuroLabChips, AChosenChipReadsOnItsTintInBothThemes) {
  for (bool dark : {false, true}) {
    hz::kit::test::Host host(dark, QSize(900, 200));
    auto* row = new QHBoxLayout(&host);
    std::vector<hz::neurolab::ui::ChoiceChip*> chips;
    // The empty first entry leaves the chip with its default accent; the others are set
    // explicitly.
    for (std::optional<QColor> accent : {std::optional<QColor>{}, std::optional<QColor>{QColor(0xF5, 0x9E, 0x0B)},
                                         std::optional<QColor>{QColor(0x64, 0x74, 0x8B)}, std::optional<QColor>{QColor(0xEF, 0x44, 0x44)},
                                         std::optional<QColor>{QColor(0x10, 0xB9, 0x81)}}) {
      auto* chip = new hz::neurolab::ui::ChoiceChip(QStringLiteral("全部经典疾病 (25)"), {}, {}, &host);
      chip->setAccent(accent);
      chip->setSelected(true);
      row->addWidget(chip);
      chips.push_back(chip);
    }
    QCoreApplication::processEvents();
    // The host is grabbed as a whole, not chip by chip, so that a translucent tint is measured
    // over the background it really lies on.
    const QImage shot = host.grab().toImage();
    for (auto* chip : chips) {
      // Leaves out the border and the rounded corners, whose colours would otherwise be measured
      // along with the text and its tint.
      const QRect inner = hz::test::inWindow(chip, chip->rect().adjusted(6, 4, -6, -4));
      EXPECT_GE(hz::test::textContrast(shot, inner), 4.5) << (dark ? "dark" : "light");
    }
  }
}

// The lesion's findings stand in tinted boxes under coloured headings, and the side badge on
// the figure's card: each reads at 4.5:1 in either theme.
TEST(NeuroLabSections, EveryColouredHeadingReadsInBothThemes) {
  for (bool dark : {false, true}) {
    // Tall enough to show the findings without scrolling; what lies outside the view would not be
    // in the picture.
    hz::kit::test::Host host(dark, QSize(1000, 2400));
    auto* tab = new LesionSimulatorTab(&host);
    auto* v = new QVBoxLayout(&host);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(tab);
    QCoreApplication::processEvents();
    const QImage shot = host.grab().toImage();
    std::vector<const QLabel*> headings;
    for (const SectionBox* box : tab->findChildren<SectionBox*>())
      if (box->isVisible()) headings.push_back(box->findChild<QLabel*>());
    ASSERT_GE(headings.size(), 5u) << "Wallenberg's findings: the syndrome, the pathways and three kinds of deficit";
    for (const QLabel* l : headings) {
      // Limited to the width of the text, since a label can be far wider than its words and the
      // empty rest says nothing about them.
      const QRect r = hz::test::inWindow(l, QRect(0, 0, l->fontMetrics().horizontalAdvance(l->text()), l->height()));
      EXPECT_GE(hz::test::textContrast(shot, r), 4.5) << (dark ? "dark " : "light ") << l->text().toStdString();
    }
    const QLabel* badge = nullptr;
    for (const QLabel* l : tab->findChildren<QLabel*>())
      if (l->text() == QStringLiteral("左侧病灶") && l->isVisible()) badge = l;
    // The tab opens with the left side chosen, so a visible label with this text has to exist;
    // without the check the next line would read through a null pointer.
    ASSERT_NE(badge, nullptr);
    EXPECT_GE(hz::test::textContrast(shot, hz::test::inWindow(badge, badge->rect())), 4.5) << (dark ? "dark" : "light");
  }
}
