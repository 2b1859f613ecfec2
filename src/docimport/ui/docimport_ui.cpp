/*
 * Wires document import into a window: one call provides the import entry as a service, adds the
 * command that runs it and registers the banner overlay. The entry receives its collaborators as
 * callbacks, so the file dialog, guest prompt, upload, specialty dialog, task start and toasts are
 * reached through lambdas built here. A finished task comes back through the banner, which hands
 * it to openFinishedMap; that pushes an editor page whose store writes to the same task manager by
 * task id. Engine, window and manager are captured as plain pointers and have to outlive whatever
 * holds them.
 */
#include "docimport/ui/docimport_ui.h"

#include "ai/core/specialties.h"
#include "ai/ui/specialty_confirm_dialog.h"
#include "docimport/core/ai_parsing_task_manager.h"
#include "docimport/ui/ai_import_entry.h"
#include "docimport/ui/sticky_banner.h"
#include "editing/core/document_store.h"
#include "engine/command_registry.h"
#include "engine/engine.h"
#include "engine/ui/navigator.h"
#include "engine/ui/window_ui.h"
#include "mindmap/dialogs/guest_prompt.h"
#include "seams/core/not_available.h"
#include "seams/ui/mind_map_editor_seam.h"

#include <QFileDialog>

namespace hz::docimport {

namespace {

// The map an import produced: saves store it as the import's note (with the annotations
// that finished meanwhile), and leaving indexes that note.
class ParsedMapStore : public editing::DocumentStore {
 public:
  // Holds the manager without owning it, so the manager must outlive each editor page that keeps
  // this store.
  ParsedMapStore(AiParsingTaskManager& manager, QString taskId) : manager_(&manager), taskId_(std::move(taskId)) {}
  // Has nothing to load: the editor gets its content from MindMapEditorParams::content instead.
  base::Task<std::optional<QString>> load() override { co_return std::nullopt; }
  base::Task<std::optional<QString>> save(QString json) override {
    base::Task<std::optional<QString>> saving = manager_->saveEditedMap(taskId_, std::move(json));
    co_return co_await std::move(saving);
  }
  void afterLeave() override { manager_->indexNote(taskId_); }

 private:
  AiParsingTaskManager* manager_;
  QString taskId_;
};


// A finished import's map as a new generated preview in the editor; its saves go to the
// task's note.
void openFinishedMap(engine::Engine& e, engine::ui::WindowUi& ui, AiParsingTaskManager& manager,
                     const AiParsingTask& task) {
  auto* nav = ui.rootNavigator();
  if (!nav) return;
  // The editor is optional; without it the user gets a toast and no page is pushed.
  auto* editors = e.tryGet<seams::MindMapEditorSeam>();
  if (!editors) {
    ui.showToast(seams::notAvailableYet(QStringLiteral("思维导图编辑器")));
    return;
  }
  seams::MindMapEditorParams p;
  p.content = task.resultJson;
  // An import without a root title is shown under its file name.
  p.title = task.rootTitle.isEmpty() ? task.fileName : task.rootTitle;
  p.themeColor = QColor::fromRgba(0xFF1976D2);
  p.isNewGeneratedPreview = true;
  const QString id = task.id;
  // The store keeps only the task id, so later saves do not depend on the `task` reference.
  p.store = std::make_shared<ParsedMapStore>(manager, id);
  // release() gives up ownership to the navigator; a null page is not pushed.
  if (std::unique_ptr<QWidget> page = editors->createEditor(std::move(p))) nav->push(page.release());
}

}  // namespace

void registerUi(engine::Engine& engine, engine::ui::WindowUi& ui) {
  engine.services().provide<AiImportEntry>([ui = &ui](engine::Engine& e) {
    auto& manager = e.get<AiParsingTaskManager>();
    AiImportEntry::Deps d;
    d.pickFile = [](QWidget* parent) -> std::optional<QString> {
      const QString path = QFileDialog::getOpenFileName(
          parent, QStringLiteral("选择要导入的文档"), QString(),
          QStringLiteral("文档 (*.pdf *.pptx *.docx *.xlsx *.xls *.txt *.md)"));
      // A cancelled dialog yields an empty path, which becomes nullopt here.
      if (path.isEmpty()) return std::nullopt;
      return path;
    };
    d.prefs = &e.preferences();
    d.guestPrompt = [en = &e, ui](QPointer<QWidget> context) {
      return mindmap::showGuestMindMapPromptIfNeeded(std::move(context), *en, *ui);
    };
    d.upload = [m = &manager](QString path, QString name, ai::ImportProgress* progress) {
      return m->uploadAndParse(std::move(path), std::move(name), progress);
    };
    d.confirmSpecialty = [en = &e](QWidget* context, QString text, std::optional<QString> preset) {
      ai::SpecialtyClassifier classifier;
      // Without the classifier seam the dialog is given an empty classifier.
      if (auto* seam = en->tryGet<ai::SpecialtyClassifierSeam>()) classifier = seam->classify;
      return ai::confirmImportSpecialty(context, std::move(text), std::move(preset), std::move(classifier));
    };
    d.startTask = [m = &manager](QString modelId, QString specialty, QString prompt, QString fileName, QString filePath,
                                 QString logicMode, QString text, std::optional<QString> folder) {
      m->startParsingTask(std::move(modelId), std::move(specialty), std::move(prompt), std::move(fileName),
                          std::move(filePath), std::move(logicMode), std::move(text), std::move(folder));
    };
    d.toast = [ui](const QString& text, kit::ToastKind kind) { ui->showToast(text, kind); };
    return std::make_unique<AiImportEntry>(std::move(d));
  });

  engine::Command command;
  command.id = QString::fromLatin1(kAiImportCommand);
  command.label = QStringLiteral("AI 导入文档");
  command.run = [e = &engine, ui = &ui] {
    // The QPointer turns null if the root widget is destroyed while the spawned import is still
    // running.
    e->spawn(e->get<AiImportEntry>().pickAndImport(QPointer<QWidget>(ui->rootWidget())));
  };
  engine.get<engine::CommandRegistry>().add(engine::CommandRegistry::kWindowScope, std::move(command));

  ui.registerOverlay(engine::ui::OverlaySlot::StickyBanner, [ui = &ui](engine::Engine& e, QWidget* parent) -> QWidget* {
    auto* manager = e.tryGet<AiParsingTaskManager>();
    // A window without the task manager gets no banner.
    if (!manager) return nullptr;
    return new GlobalStickyNotificationBanner(
        *manager, [en = &e, ui, manager](const AiParsingTask& task) { openFinishedMap(*en, *ui, *manager, task); },
        parent);
  });
}

}  // namespace hz::docimport
