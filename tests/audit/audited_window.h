#pragma once

// A main window composed as the application composes it, over the stand-in with its official
// packages and a signed-in student whose sample data is stored: a note with cards and
// questions, a question set, installed packs.
#include "channel/messenger.h"
#include "engine/engine.h"
#include "engine/process.h"
#include "engine/ui/root_application.h"
#include "engine/ui/window_ui.h"
#include "net/backend_harness.h"

#include <QColor>
#include <QTemporaryDir>

#include <memory>

namespace hz::audit {

// The stand-in of one test program, its data folder holding the official packages and the
// picture banks' media; the program's installer trusts its key.
hz::test::StandInBackend& auditServer();

struct AuditTheme {
  const char* name;
  bool dark;
  QRgb colour;
};

// The sample note every page that lists notes shows.
inline const QString kSampleBook = QStringLiteral("内科学");
inline const QString kSampleNode = QStringLiteral("心力衰竭");
inline const QString kSampleSet = QStringLiteral("心衰练习");

class AuditedWindow {
 public:
  explicit AuditedWindow(const AuditTheme& theme);
  ~AuditedWindow();

  engine::Engine& engine() { return *engine_; }
  engine::ui::WindowUi& ui() { return *ui_; }
  engine::ui::RootApplication& root() { return *root_; }
  // The home frame at the bottom of the root navigator.
  QWidget* home() const { return home_; }
  bool ready() const { return ready_; }

  // Waits until the window shows a still picture: no toast, no route moving, two renderings alike.
  void settle();

 private:
  void signInAndStoreSamples();
  QTemporaryDir dir_;
  channel::MessengerPair pair_;
  std::unique_ptr<engine::Process> process_;
  std::unique_ptr<engine::Engine> engine_;
  std::unique_ptr<engine::ui::WindowUi> ui_;
  std::unique_ptr<engine::ui::RootApplication> root_;
  QWidget* home_ = nullptr;
  bool ready_ = false;
};

}  // namespace hz::audit
