// A window's extension registry is the signed-in account's: one made before a sign-in takes
// that user's registry on signing in (what the user then changes is kept under their account,
// there after a restart) and the guest's again on signing out.
#include "engine/ui/window_ui.h"
#include "extensions/area/extensions_area.h"
#include "extensions/core/extension_manager.h"
#include "extensions/ui/extensions_ui.h"
#include "notes/notes_fixture.h"

#include <gtest/gtest.h>

using namespace hz::extensions;

TEST(RegistryAccount, TheWindowsRegistryFollowsTheSignedInAccount) {
  hz::test::NotesFixture fx;
  hz::engine::ui::WindowUi ui{fx.engine()};
  registerCore(fx.engine());
  registerUi(fx.engine(), ui);
  auto& registry = fx.engine().get<ExtensionManager>();
  const QString guest = registry.scope();
  const QString skill = QStringLiteral("official.skill.mechanism_analysis");
  ASSERT_TRUE(registry.isEnabled(skill));
  registry.toggleExtension(skill, false);  // as the guest

  fx.signIn();
  EXPECT_EQ(registry.scope(), QStringLiteral("u1"));
  EXPECT_TRUE(registry.isEnabled(skill)) << "the guest's choice is not the user's";
  const QString other = QStringLiteral("official.skill.core_exam_points");
  ASSERT_NE(registry.getById(other), nullptr);
  registry.toggleExtension(other, false);  // as u1

  // The next start, signed in: u1's registry holds what u1 changed.
  ExtensionManager restarted(ExtensionStorageService(fx.prefs(), QStringLiteral("u1")), {});
  restarted.init();
  EXPECT_FALSE(restarted.isEnabled(other));
  EXPECT_TRUE(restarted.isEnabled(skill));

  fx.signOut();
  EXPECT_EQ(registry.scope(), guest);
  EXPECT_FALSE(registry.isEnabled(skill));
  EXPECT_TRUE(registry.isEnabled(other));
}
