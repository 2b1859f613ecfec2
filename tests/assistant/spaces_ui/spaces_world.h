/*
 * Wires a chat, its spaces and a preference file together and hands the same objects to the bar,
 * so a click in a test ends in state the test can read back. The constructor feeds store,
 * preferences and chat into the spaces; deps() packs them for a bar, and makeBar() puts that bar
 * at the top of the host. load() fills the store and runs the notebook load, before or after a bar
 * exists. Toasts raised through deps() collect in a list.
 */
#pragma once

// A themed window with a chat, its subject spaces over an in-memory notebook list and the
// workspace top bar, for driving the bar and the switcher offscreen.
#include "assistant/chat/assistant_chat.h"
#include "assistant/chat_fakes.h"
#include "engine/command_registry.h"
#include "assistant/spaces/subject_spaces.h"
#include "assistant/spaces_ui/workspace_top_bar.h"
#include "kit/kit_test_host.h"
#include "platform/preference_store.h"
#include "support/await_task.h"

#include <QTemporaryDir>
#include <QVBoxLayout>

#include <memory>
#include <vector>

namespace hz::assistant::test {

inline Notebook space(const QString& id, const QString& title, int sources = 0, int artifacts = 0) {
  Notebook n;
  n.id = id;
  n.title = title;
  // Item ids are the space id plus an index: space("a", t, 2, 1) holds sources a0 and a1 and
  // artifact a0.
  for (int i = 0; i < sources; ++i) n.sources.push_back(NotebookSourceItem{.id = id + QString::number(i)});
  for (int i = 0; i < artifacts; ++i) n.artifacts.push_back(NotebookStudioArtifact{.id = id + QString::number(i)});
  return n;
}

struct ShownToast {
  QString text;
  kit::ToastKind kind;
};

class SpacesWorld {
 public:
  explicit SpacesWorld(QSize size = QSize(1000, 700)) : host(false, size) {
    prefs = std::make_unique<platform::PreferenceStore>(dir.filePath(QStringLiteral("prefs.db")));
    chat = std::make_unique<AssistantChat>(AssistantChat::Deps{});
    SubjectSpaces::Deps d;
    d.chat = chat.get();
    d.store = &store;
    d.prefs = prefs.get();
    spaces = std::make_unique<SubjectSpaces>(std::move(d));
    auto* column = new QVBoxLayout(&host);
    column->setContentsMargins(0, 0, 0, 0);
    column->addStretch(1);
  }
  // Members die in reverse order, so spaces, chat and prefs go before host. Left to its parent
  // host, the bar would be destroyed after the objects it points to. A test that deletes the bar
  // itself must null the pointer or replace it.
  ~SpacesWorld() { delete bar; }

  WorkspaceTopBarDeps deps() {
    WorkspaceTopBarDeps d;
    d.commands = &pageCommands;
    d.chat = chat.get();
    d.spaces = spaces.get();
    d.prefs = prefs.get();
    d.toast = [this](const QString& text, kit::ToastKind kind) { toasts.push_back({text, kind}); };
    return d;
  }
  WorkspaceTopBar* makeBar(WorkspaceTopBarArgs args = {}, std::optional<WorkspaceTopBarDeps> d = std::nullopt) {
    // A second call destroys the earlier bar, so pointers to it from the first call dangle.
    delete bar;
    bar = new WorkspaceTopBar(std::move(args), d ? std::move(*d) : deps(), &host);
    static_cast<QVBoxLayout*>(host.layout())->insertWidget(0, bar);
    bar->show();
    settle();
    return bar;
  }
  void load(std::vector<Notebook> list, const QString& activeTitle = {}) {
    store.list = std::move(list);
    // The preference holds a title, not an id, and is written before the load that restores the
    // active space from it. An empty activeTitle leaves the stored value as it was.
    if (!activeTitle.isEmpty()) prefs->setString(SubjectSpaces::kPrefActive, activeTitle);
    hz::test::awaitTask(spaces->loadWorkspaceNotebook());
    settle();
  }
  void resizeWindow(int width) {
    host.resize(width, host.height());
    settle();
  }
  static void settle() {
    QCoreApplication::processEvents();
    QTest::qWait(10);
    QCoreApplication::processEvents();
  }
  QStringList toastTexts() const {
    QStringList out;
    for (const ShownToast& t : toasts) out << t.text;
    return out;
  }
  QString active() const { return chat->activeNotebook() ? chat->activeNotebook()->title : QString(); }

  // The window's registry and the page's scope, which the bar takes.
  engine::CommandRegistry windowCommands;
  engine::CommandScope pageCommands{windowCommands, QStringLiteral("tovik_page")};
  // Declared before prefs, so the folder is removed only after the store that has its file there
  // is destroyed.
  QTemporaryDir dir;
  kit::test::Host host;
  std::unique_ptr<platform::PreferenceStore> prefs;
  fakes::MemoryNotebookStore store;
  std::unique_ptr<AssistantChat> chat;
  std::unique_ptr<SubjectSpaces> spaces;
  WorkspaceTopBar* bar = nullptr;
  std::vector<ShownToast> toasts;
};

}  // namespace hz::assistant::test
