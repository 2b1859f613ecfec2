#pragma once

// The window's automation pages: the run history (also the page of the automation notices'
// link) and a run's detail, the study sessions that run an automation in front of the user
// and present its study tasks through the card review and the question player, and what the
// custom block editor needs.
#include "automation/ui/custom_block_editor.h"
#include "automation/ui/study_session_pages.h"
#include "base/async_scope.h"

#include <memory>

namespace hz::engine { class Engine; }
namespace hz::engine::ui { class WindowUi; }

namespace hz::automation::ui {

class AutomationWindow {
 public:
  AutomationWindow(engine::Engine& engine, engine::ui::WindowUi& ui);

  // The sessions of the account signed in now.
  StudySessions& sessions();
  // Runs `item` in front of the user over `from`; the run's result (its record as data), or
  // none (see StudySessions::run).
  base::Task<std::optional<ActionResult>> run(QWidget* from, extensions::ExtensionItem item,
                                              WorkflowStudySessionPage::Callbacks callbacks = {});
  // Pushes a run's detail over `from`; its button continues the run.
  void openRunDetail(QWidget* from, RecordPtr record);
  // The editor's services for the account signed in now.
  CustomBlockEditor::Deps editorDeps();
  base::AsyncScope& scope() { return scope_; }

 private:
  StudyPageDeps depsFor();

  engine::Engine& engine_;
  engine::ui::WindowUi& ui_;
  WorkflowEngine* engineUsed_ = nullptr;
  std::unique_ptr<StudySessions> sessions_;
  base::AsyncScope scope_;
};

void registerUi(engine::Engine& engine, engine::ui::WindowUi& ui);

}  // namespace hz::automation::ui
