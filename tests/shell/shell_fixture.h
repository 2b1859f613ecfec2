#pragma once

#include "channel/messenger.h"
#include "channel/method_channel.h"
#include "edit_lease_registry.h"
#include "engine/engine.h"
#include "engine/process.h"
#include "engine/ui/window_ui.h"
#include "seams/ui/document_editor_seam.h"
#include "seams/ui/mind_map_editor_seam.h"

#include <QMutex>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace hz::test {

// The mind-map editor as its area will provide it: a page that remembers its parameters.
struct RecordingMindMapEditors : hz::seams::MindMapEditorSeam {
  QList<hz::seams::MindMapEditorParams> opened;
  std::unique_ptr<QWidget> createEditor(hz::seams::MindMapEditorParams params) override;
};

// The same editor reading map texts ahead on any thread, as the real one does; records what
// it read and where. Its answer to "is this a backup" is whether the text mentions one, so a
// test sees whose answer the opener took.
struct ReadingMindMapEditors : RecordingMindMapEditors {
  struct Reading : hz::seams::MindMapReading {
    bool backup = false;
    bool isBackup() const override { return backup; }
  };
  struct Log {
    QMutex mutex;
    QStringList texts;
    QList<QByteArray> bytes;  // the UTF-8 handed with each text (null: none)
    QList<QThread*> threads;  // where each text was read
    int onPageThread = 0;
    std::function<void()> whileReading;  // run by each reading, outside the lock
  };
  std::shared_ptr<Log> log = std::make_shared<Log>();
  Reader reader(const QString& title) override;
  QStringList readTexts() const;
  QList<QByteArray> readBytes() const;
  QList<QThread*> readThreads() const;
};

struct RecordingDocumentEditors : hz::seams::DocumentEditorSeam {
  QList<hz::seams::DocumentEditorParams> opened;
  std::unique_ptr<QWidget> createEditor(hz::seams::DocumentEditorParams params) override;
};

// One window's engine with the shell registered, and the host's end of its messenger.
struct TestWindow {
  std::shared_ptr<channel::MessengerPair> pair;
  std::unique_ptr<engine::Engine> engine;
  engine::ui::WindowUi* ui = nullptr;
  QStringList toasts;
  // Host side: calls the engine made on the multi-window and window-action channels.
  QStringList hostCalls;
  // Stands for the window on the host's side (edit leases belong to it).
  std::unique_ptr<QWidget> hostWindow = std::make_unique<QWidget>();

  channel::BinaryMessenger& host() { return pair->first(); }
  engine::Engine& e() { return *engine; }
};

class ShellFixture : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  std::unique_ptr<engine::Process> process;
  // The host's edit leases, shared by every window of the test.
  runner::EditLeaseRegistry leases;

  void SetUp() override;
  void TearDown() override;
  // Creates an engine with the shell registered and a host that answers the multi-window
  // and window-action channels (recording them). The engine is not started.
  std::unique_ptr<TestWindow> makeWindow(const QStringList& args = {});
  QString writeFile(const QString& name, const QByteArray& data);
};

QString readAll(const QString& path);

}  // namespace hz::test
