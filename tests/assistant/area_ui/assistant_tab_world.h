#pragma once

// A window's engine with the AI and assistant areas registered, as the tests of the 芮可 tab
// build it: preferences in a temporary folder, the UI seams declared, the kit unwired.
#include "ai/core/ai_area.h"
#include "assistant/area/assistant_area.h"
#include "assistant/area_ui/assistant_ui.h"
#include "engine/engine.h"
#include "engine/process.h"
#include "engine/ui/window_ui.h"
#include "seams/ui/ui_seams.h"
#include "support/forward_messenger.h"
#include "support/unwired_kit.h"

#include <QTemporaryDir>

#include <memory>

namespace hz::assistant::test {

struct AssistantTabWorld {
  AssistantTabWorld() {
    o.preferenceStorePath = dir.filePath(QStringLiteral("prefs.sqlite"));
    o.crashLogPath = dir.filePath(QStringLiteral("crash.txt"));
    process = std::make_unique<engine::Process>(o);
    e = std::make_unique<engine::Engine>(*process, engine::parseLaunchArguments({}),
                                         std::make_unique<hz::test::ForwardMessenger>(pair.second()));
    seams::declareUiSeams(e->services());
    hz::test::declareKitUnwired(e->services());
    ai::registerCore(*e);
    registerCore(*e);
    ui = std::make_unique<engine::ui::WindowUi>(*e);
    registerUi(*e, *ui);
  }
  ~AssistantTabWorld() {
    ui.reset();
    e.reset();
  }
  std::unique_ptr<QWidget> createTab() { return std::unique_ptr<QWidget>(ui->createPage(engine::ui::pages::kAssistantTab)); }

  QTemporaryDir dir;
  engine::Process::Options o;
  std::unique_ptr<engine::Process> process;
  channel::MessengerPair pair;
  std::unique_ptr<engine::Engine> e;
  std::unique_ptr<engine::ui::WindowUi> ui;
};

}  // namespace hz::assistant::test
