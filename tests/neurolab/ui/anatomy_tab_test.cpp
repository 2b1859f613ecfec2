// The anatomy explorer driven offscreen: regions, structures, the detail card and the star.
#include "kit/kit_test_host.h"
#include "neurolab/core/neurolab_service.h"
#include "neurolab/ui/anatomy_tab.h"
#include "support/prefs_fixture.h"

#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace hz;
using namespace hz::neurolab;
using namespace hz::neurolab::ui;

namespace {

class AnatomyTabTest : public test::PrefsFixture {};

TEST_F(AnatomyTabTest, RegionsStructuresCardAndFavourites) {
  NeuroLabService service(*prefs, dir.filePath(QStringLiteral("plugin")));
  service.ensureInitialized();
  kit::test::Host host(false, QSize(900, 1200));
  auto* tab = new AnatomyExplorerTab(&service, &host);
  auto* v = new QVBoxLayout(&host);
  v->addWidget(tab);
  QCoreApplication::processEvents();
  EXPECT_EQ(tab->selectedCategory(), NeuroSubsystem::spinalCord);
  EXPECT_EQ(tab->listedIds().size(), 9);
  EXPECT_EQ(tab->pillText(), QStringLiteral("高亮: 皮质脊髓侧束"));
  EXPECT_EQ(tab->selectedStructure()->id, QStringLiteral("spinal_lateral_corticospinal"));
  EXPECT_EQ(tab->infoTitles().size(), 5);

  tab->selectCategory(NeuroSubsystem::cerebrum);
  EXPECT_EQ(tab->selectedStructure()->id, QStringLiteral("precentral_gyrus"));
  EXPECT_EQ(tab->sectionTitle(), QStringLiteral("大脑水平截面与内囊“> <”形纤维束"));
  tab->selectStructure(QStringLiteral("broca_area"));
  EXPECT_EQ(tab->pillText(), QStringLiteral("高亮: Broca 运动性语言区")) << "a name without a bracket stays whole";
  EXPECT_EQ(tab->infoTitles().size(), 4) << "no crossing note, no crossing item";
  tab->selectCategory(NeuroSubsystem::cranialNerves);
  EXPECT_EQ(tab->selectedStructure()->id, QStringLiteral("cn_3_oculomotor"));

  EXPECT_FALSE(tab->favoriteShown());
  tab->findChild<QToolButton*>(QStringLiteral("favoriteStar"))->click();
  EXPECT_TRUE(tab->favoriteShown());
  EXPECT_EQ(service.profile().favoriteStructureIds, QStringList{QStringLiteral("cn_3_oculomotor")});
  tab->toggleFavorite();
  EXPECT_FALSE(tab->favoriteShown());
  EXPECT_TRUE(service.profile().favoriteStructureIds.isEmpty());

  for (const QString& id : tab->listedIds()) EXPECT_NE(findStructure(id)->subsystem, NeuroSubsystem::peripheralNerves);
}

}  // namespace
