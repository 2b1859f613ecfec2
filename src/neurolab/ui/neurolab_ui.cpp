/*
 * Ties NeuroLab to the engine and the window through three registrations: a factory that builds
 * the page, a toolbox module that points to it, and a mistake folder with its own practice player.
 * The factory turns engine services into the plain callbacks of NeuroLabPage::Deps, so the page
 * itself knows neither the window nor the installer. The mistake source and the folder look the
 * service up on each call and cope with its absence.
 */
#include "neurolab/ui/neurolab_ui.h"

#include "base/task.h"
#include "engine/command_registry.h"
#include "engine/engine.h"
#include "engine/ui/area_registries.h"
#include "engine/ui/navigator.h"
#include "engine/ui/window_ui.h"
#include "extensions/core/content_pack_installer.h"
#include "neurolab/core/neurolab_service.h"
#include "neurolab/ui/neurolab_page.h"
#include "neurolab/ui/practice_pages.h"
#include "seams/core/extension_seam.h"
#include "seams/ui/trainer_mistake_seams.h"

#include <QPointer>

#include <memory>

namespace hz::neurolab {

namespace {

// Returns a function that reads the installer's revision afresh on each call. The revision is 0
// when there is no installer, or once it has been destroyed.
std::function<int()> revisionOf(engine::Engine& e) {
  auto* installer = e.tryGet<extensions::ContentPackInstaller>();
  if (!installer) return [] { return 0; };
  QPointer<extensions::ContentPackInstaller> guard(installer);
  return [guard] { return guard ? guard->installRevision() : 0; };
}

}  // namespace

void registerUi(engine::Engine& engine, engine::ui::WindowUi& ui) {
  ui.registerPage(kNeuroLabPage, [](engine::Engine& e, engine::ui::WindowUi& w, const base::Json&) -> std::unique_ptr<QWidget> {
    // The push callback needs the page as its anchor, yet it must exist before the page does. This
    // shared holder is filled after construction, and its QPointer turns null when the page dies.
    auto holder = std::make_shared<QPointer<QWidget>>();
    ui::NeuroLabPage::Deps d;
    d.service = e.find<NeuroLabService>();
    d.toast = [win = &w](const QString& text) { win->showToast(text); };
    d.push = [win = &w, holder](QWidget* page) { win->pushNear(holder->data(), page); };
    d.pop = [](QWidget* page) { engine::ui::Navigator::popIfTop(page); };
    d.installRevision = revisionOf(e);
    d.commands = &e.get<engine::CommandRegistry>();
    // When no installer is provided, both pack callbacks stay empty, and the page then treats the
    // pack as present.
    if (e.services().isProvided<extensions::ContentPackInstaller>()) {
      QPointer<extensions::ContentPackInstaller> installer(e.find<extensions::ContentPackInstaller>());
      // Through the extension seam, which records it in the window's extension registry.
      seams::ExtensionSeam* registry = e.tryGet<seams::ExtensionSeam>();
      d.isPackInstalled = [installer] { return installer && installer->isInstalled(kPluginId); };
      d.installPack = [installer, registry](std::function<void(double)> onProgress) -> base::Task<> {
        // Thrown inside the coroutine when the installer has gone or no extension seam was found.
        // The page catches it and shows the text as the reason for the failure.
        if (!installer || !registry) throw std::runtime_error("扩展中心不可用");
        auto installing = registry->installOfficialPlugin(kPluginId, std::move(onProgress));
        co_await installing;
      };
    }
    auto page = std::make_unique<ui::NeuroLabPage>(std::move(d));
    *holder = page.get();
    ui::NeuroLabPage* shown = page.get();
    // The page is its own connection context, so the link ends with it.
    QObject::connect(shown, &ui::NeuroLabPage::closeRequested, shown, [shown] { engine::ui::Navigator::popIfTop(shown); });
    return page;
  });
  ui.registries().toolboxModules.add(QStringLiteral("neurolab_training"), {kNeuroLabPage});

  // The mistake book's NeuroLab folder: the practice questions last answered wrong, by group.
  engine::Engine* eng = &engine;
  engine::ui::WindowUi* win = &ui;
  engine::ui::TrainerFolderEntry folder;
  auto& mistakes = engine.get<engine::MistakeSourceRegistry>();
  mistakes.add({seams::trainer_modules::kNeuroLab, QStringLiteral("神经系统"), [eng]() -> base::Task<std::vector<engine::MistakeEntry>> {
    std::vector<engine::MistakeEntry> entries;
    if (auto* service = eng->find<NeuroLabService>()) {
      // Read at the time of the call, so the wrong answers are looked up against the revision
      // installed now.
      const int revision = revisionOf(*eng)();
      for (const NeuroLabPracticeQuestion& q : service->wrongPracticeQuestions(revision)) {
        std::vector<std::pair<QString, QString>> options;
        // Options are lettered by position, index 0 as A and index 2 as C. The correct answer
        // below uses the same mapping, so the two must stay in step.
        for (int i = 0; i < q.options.size(); ++i) options.emplace_back(QString(QChar(u'A' + i)), q.options[i]);
        entries.push_back({q.groupName,
                           engine::mistakeQuestion(q.id, QStringLiteral("神经系统"), q.groupName, q.topicName,
                                                   QStringLiteral("【神经系统】") + q.stem, options,
                                                   QString(QChar(u'A' + q.correctIndex)), q.explanation),
                           true});
      }
    }
    co_return entries;
  }});
  folder.wrongGroups = engine::ui::wrongGroupsFrom(&mistakes, seams::trainer_modules::kNeuroLab);
  // Builds a player from question ids in the order given. Ids not found in the bank are skipped,
  // and nullptr is returned when none is left or the service is missing.
  folder.openPractice = [eng, win](QWidget* from, QString title, std::vector<QString> ids) -> QWidget* {
    auto* service = eng->find<NeuroLabService>();
    if (!service) return nullptr;
    std::vector<NeuroLabPracticeQuestion> questions;
    // The outer loop runs over the ids to keep their order; the break takes the first match, so
    // one id adds at most one question.
    for (const QString& id : ids)
      for (const NeuroLabPracticeQuestion& q : service->bank().allQuestions())
        if (q.id == id) {
          questions.push_back(q);
          break;
        }
    if (questions.empty()) return nullptr;
    auto* player = new ui::PracticePlayerPage(title, std::move(questions), service, &eng->get<engine::CommandRegistry>());
    QObject::connect(player, &ui::PracticePlayerPage::closeRequested, player, [player] { engine::ui::Navigator::popIfTop(player); });
    win->pushNear(from, player);
    return player;
  };
  ui.registries().trainerFolders.add(seams::trainer_modules::kNeuroLab, std::move(folder));
}

}  // namespace hz::neurolab
