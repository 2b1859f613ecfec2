// Screenshots of the keyboard guide and of a step of the first-run tour, in the light and the
// dark theme (a tool for looking at them, not part of the product): editor_keys_shots <out dir>
#include "kit/kit_test_host.h"
#include "support/window_registry.h"
#include "kit/ui/onboarding_coach.h"
#include "mindmap/page_modules/map_keys_module.h"
#include "mindmap/editor_page/ravel_mind_map_editor.h"
#include "platform/preference_store.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

using namespace hz;
using namespace hz::mindmap;

namespace {

const QString kMap = QStringLiteral(
    R"({"rootNode":{"id":"r","text":"心力衰竭","children":[{"id":"a","text":"病因"},)"
    R"({"id":"b","text":"临床表现"},{"id":"c","text":"治疗"}]},"title":"心力衰竭"})");

void shoot(bool dark, const QString& path, bool tour) {
  QTemporaryDir dir;
  platform::PreferenceStore prefs(dir.filePath(QStringLiteral("p.sqlite")));
  kit::test::Host host(dark, QSize(1200, 800));
  auto* layout = new QVBoxLayout(&host);
  layout->setContentsMargins(0, 0, 0, 0);
  seams::MindMapEditorParams p;
  p.content = kMap;
  p.title = QStringLiteral("心力衰竭");
  EditorPageServices s;
  s.commands = &hz::test::windowRegistryOf(host);
  s.prefs = &prefs;
  s.showTour = tour;
  auto* page = new RavelMindMapEditor(std::move(p), std::move(s), &host);
  layout->addWidget(page);
  host.show();
  if (!QTest::qWaitForWindowExposed(&host)) qWarning("the window was not shown");
  QTest::qWait(2600);  // the tour has come up, the opening toast has gone
  if (tour) {
    if (kit::CoachRoute* r = kit::AppOnboardingManager::of(page).activeRoute()) {
      for (int i = 0; i < 3; ++i) r->overlay()->nextStep();  // the step with the long text
    }
  } else {
    page->keys().showShortcutGuide();
  }
  QTest::qWait(700);
  host.grab().save(path);
  delete page;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
  QDir().mkpath(out);
  shoot(false, out + QStringLiteral("/guide_light.png"), false);
  shoot(true, out + QStringLiteral("/guide_dark.png"), false);
  shoot(false, out + QStringLiteral("/tour_light.png"), true);
  shoot(true, out + QStringLiteral("/tour_dark.png"), true);
  return 0;
}
