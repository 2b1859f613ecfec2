// The anatomy explorer driven offscreen: regions, structures, the detail card and the star.
#include "kit/kit_test_host.h"
#include "neurolab/core/neurolab_service.h"
#include "neurolab/ui/anatomy_tab.h"
#include "support/prefs_fixture.h"

#include <QToolButton>
#include <QWheelEvent>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace hz;
using namespace hz::neurolab;
using namespace hz::neurolab::ui;

namespace {

// Gives each test its own preference store and folder, so a favourite set in one test cannot show
// up in another.
class AnatomyTabTest : public test::PrefsFixture {};

// For looking at the tab: saved only when HZ_SHOTS_DIR names a folder.
void saveAnatomyShot(QWidget* w, const QString& name) {
  // The result of saving is not checked: a picture that cannot be written must not fail the test.
  if (const QByteArray dir = qgetenv("HZ_SHOTS_DIR"); !dir.isEmpty()) w->grab().save(QString::fromLocal8Bit(dir) + QLatin1Char('/') + name);
}

TEST_F(AnatomyTabTest, RegionsStructuresCardAndFavourites) {
  NeuroLabService service(*prefs, dir.filePath(QStringLiteral("plugin")));
  service.ensureInitialized();
  kit::test::Host host(false, QSize(900, 1200));
  auto* tab = new AnatomyExplorerTab(&service, &host);
  auto* v = new QVBoxLayout(&host);
  v->addWidget(tab);
  // Lets the posted layout and show events run before the tab is questioned.
  QCoreApplication::processEvents();
  EXPECT_EQ(tab->selectedCategory(), NeuroSubsystem::spinalCord);
  EXPECT_EQ(tab->listedIds().size(), 9);
  // The pill shows the name without its bracketed part, unlike the Broca name further down, which
  // has no bracket to drop.
  EXPECT_EQ(tab->pillText(), QStringLiteral("高亮: 皮质脊髓侧束"));
  EXPECT_EQ(tab->selectedStructure()->id, QStringLiteral("spinal_lateral_corticospinal"));
  // Five items, the crossing note among them; a structure without that note has four.
  EXPECT_EQ(tab->infoTitles().size(), 5);

  tab->selectCategory(NeuroSubsystem::cerebrum);
  // Changing the region also moves the choice to a structure of that region, so the card never
  // describes one that is no longer listed.
  EXPECT_EQ(tab->selectedStructure()->id, QStringLiteral("precentral_gyrus"));
  EXPECT_EQ(tab->sectionTitle(), QStringLiteral("大脑水平截面与内囊“> <”形纤维束"));
  tab->selectStructure(QStringLiteral("broca_area"));
  EXPECT_EQ(tab->pillText(), QStringLiteral("高亮: Broca 运动性语言区")) << "a name without a bracket stays whole";
  EXPECT_EQ(tab->infoTitles().size(), 4) << "no crossing note, no crossing item";
  tab->selectCategory(NeuroSubsystem::cranialNerves);
  EXPECT_EQ(tab->selectedStructure()->id, QStringLiteral("cn_3_oculomotor"));

  EXPECT_FALSE(tab->favoriteShown());
  // The click goes through the real button, the later toggle through the method; both must reach
  // the shown star and the stored profile alike.
  tab->findChild<QToolButton*>(QStringLiteral("favoriteStar"))->click();
  EXPECT_TRUE(tab->favoriteShown());
  EXPECT_EQ(service.profile().favoriteStructureIds, QStringList{QStringLiteral("cn_3_oculomotor")});
  tab->toggleFavorite();
  EXPECT_FALSE(tab->favoriteShown());
  EXPECT_TRUE(service.profile().favoriteStructureIds.isEmpty());

  for (const QString& id : tab->listedIds()) EXPECT_NE(findStructure(id)->subsystem, NeuroSubsystem::peripheralNerves);
}

// The section box draws the region's schematic with the chosen id, keeps the drawing while
// nothing it depends on changed, follows the theme, and zooms within 0.8 to 4.
TEST_F(AnatomyTabTest, TheSectionDrawingFollowsTheChoiceAndTheTheme) {
  NeuroLabService service(*prefs, dir.filePath(QStringLiteral("plugin")));
  kit::test::Host host(false, QSize(700, 1200));
  auto* tab = new AnatomyExplorerTab(&service, &host);
  auto* v = new QVBoxLayout(&host);
  v->addWidget(tab);
  QCoreApplication::processEvents();
  SectionViewer* viewer = tab->sectionViewer();
  ASSERT_NE(viewer, nullptr);
  EXPECT_EQ(viewer->height(), 320);
  EXPECT_EQ(viewer->kind(), SectionKind::spinalCord);
  EXPECT_EQ(viewer->input().selectedStructureId, std::optional<QString>(QStringLiteral("spinal_lateral_corticospinal")));
  EXPECT_EQ(tab->sectionCaption(), QStringLiteral("自绘教学示意图，非教材插图 · 支持双指缩放拖拽"));
  viewer->grab();
  // The count is taken after a first grab, and later checks are relative to it, because the number
  // of paints before this point is not fixed.
  const int first = viewer->renders();
  EXPECT_GE(first, 1);
  viewer->grab();
  EXPECT_EQ(viewer->renders(), first) << "the same id and theme reuse the drawing";
  EXPECT_FALSE(viewer->input().isDark);
  saveAnatomyShot(&host, QStringLiteral("anatomy_spinal_light.png"));

  host.setDark(true);
  QCoreApplication::processEvents();
  // This grab and the one for the picture both paint the viewer, yet only one new drawing is
  // allowed: the theme changed once.
  viewer->grab();
  saveAnatomyShot(&host, QStringLiteral("anatomy_spinal_dark.png"));
  EXPECT_EQ(viewer->renders(), first + 1);
  EXPECT_TRUE(viewer->input().isDark);

  tab->selectStructure(QStringLiteral("anterior_spinal_artery"));
  viewer->grab();
  EXPECT_EQ(viewer->renders(), first + 2);
  const struct {
    NeuroSubsystem region;
    SectionKind kind;
  } regions[] = {{NeuroSubsystem::cerebrum, SectionKind::brain},
                 {NeuroSubsystem::brainstem, SectionKind::brainstem},
                 {NeuroSubsystem::cranialNerves, SectionKind::cranialNerves},
                 {NeuroSubsystem::spinalCord, SectionKind::spinalCord}};
  for (const auto& r : regions) {
    tab->selectCategory(r.region);
    EXPECT_EQ(viewer->kind(), r.kind);
    // Kind and id have to change together; an id left over from the former region would highlight
    // nothing in the new drawing.
    EXPECT_EQ(viewer->input().selectedStructureId, std::optional<QString>(tab->selectedStructure()->id));
  }

  const QPointF at(100, 100);
  for (int i = 0; i < 20; ++i) {
    // 240 is two notches of a common mouse wheel, at 120 each. Twenty such events are more than
    // enough to run into the upper limit.
    QWheelEvent up(at, viewer->mapToGlobal(at), {}, QPoint(0, 240), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(viewer, &up);
  }
  EXPECT_DOUBLE_EQ(viewer->zoom(), 4.0);
  // Twice as many events as on the way up, because the zoom now has to cross the whole range from
  // 4 to 0.8.
  for (int i = 0; i < 40; ++i) {
    QWheelEvent down(at, viewer->mapToGlobal(at), {}, QPoint(0, -240), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(viewer, &down);
  }
  // Both limits are compared as exact values, so the zoom has to be clamped to them and not merely
  // stop somewhere near.
  EXPECT_DOUBLE_EQ(viewer->zoom(), 0.8);
}

}  // namespace
