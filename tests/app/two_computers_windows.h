#pragma once

// One account on two computers: each a main window composed as the application composes it,
// with its own folder (preferences, databases, drafts, annotation files), both against one
// stand-in backend. A computer can be closed and started again on its folder.
#include "channel/messenger.h"
#include "engine/engine.h"
#include "engine/process.h"
#include "engine/ui/root_application.h"
#include "engine/ui/window_ui.h"
#include "edit_lease_registry.h"
#include "net/backend_harness.h"

#include <QStringList>
#include <QWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace hz::library { class FolderDetailPage; }
namespace hz::notes { class StorageService; }
namespace hz::shell { class HomePage; }

namespace hz::test {

class TwoComputersWindows : public ::testing::Test {
 public:
  struct Computer {
    explicit Computer(const QString& folder);
    ~Computer();
    Computer(const Computer&) = delete;
    Computer& operator=(const Computer&) = delete;

    engine::Engine& e() { return *engine; }
    engine::ui::WindowUi& windowUi() { return *ui; }
    // The home frame once the window shows it (null before).
    shell::HomePage* home() const;
    // Shows tab `index` and answers its navigator's top page.
    QWidget* showTab(int index);
    // The page on top of the navigator of tab `index`.
    QWidget* topOfTab(int index) const;
    // The page on top of the window's own navigator.
    QWidget* topOfRoot() const;
    // Starts a pull of the account's notes and waits for it.
    void pull();

    notes::StorageService& store();
    // Stores `document` as the note's document part (a map or a Word note).
    void saveDocument(const QString& book, const QString& node, const QString& document);
    // Whether the note reached the cloud (waits for it); without a node, every note.
    bool synced(const QString& book, const QString& node);
    bool allSynced();
    // The folder page of `book` on the 学习 tab once it lists `node`; null when it does not.
    library::FolderDetailPage* folderListing(const QString& book, const QString& node);
    // Opens the note from its folder (学习 → the folder → its row): the page it opened as,
    // on the tab or over the window, or null.
    template <class Page>
    Page* openFromFolder(const QString& book, const QString& node) {
      return qobject_cast<Page*>(openFromFolder(book, node, [](QWidget* w) { return qobject_cast<Page*>(w) != nullptr; }));
    }
    QWidget* openFromFolder(const QString& book, const QString& node, const std::function<bool(QWidget*)>& isPage);

    std::unique_ptr<engine::Process> process;
    channel::MessengerPair pair;
    // The host's edit leases of this computer, and the window the host keeps them for.
    runner::EditLeaseRegistry leases;
    std::unique_ptr<QWidget> hostWindow = std::make_unique<QWidget>();
    std::unique_ptr<engine::Engine> engine;
    std::unique_ptr<engine::ui::WindowUi> ui;
    std::unique_ptr<engine::ui::RootApplication> root;
    QStringList toasts;
  };

 protected:
  static inline std::unique_ptr<StandInBackend> server;
  static void SetUpTestSuite();
  static void TearDownTestSuite();

  // Study celebrations open over the windows (else they stay queued: nothing pops up over a
  // test that does not look at them).
  bool celebrations = false;

  void SetUp() override;
  void TearDown() override;

  // Signs the computer in with the account's e-mail (a one-time code) and waits until its
  // home frame shows.
  void signIn(Computer& c);
  // One text column of the rows the stand-in keeps (read beside the server), bound to `args`.
  static QStringList storedColumn(const char* sql, const QStringList& args);
  // Closes the computer's window and starts it again on its folder, signed in again.
  void restart(std::unique_ptr<Computer>& c, const QTemporaryDir& folder);

  QString email;
  QTemporaryDir folderA;
  QTemporaryDir folderB;
  std::unique_ptr<Computer> a;
  std::unique_ptr<Computer> b;

 private:
  bool profileDone_ = false;
};

}  // namespace hz::test
