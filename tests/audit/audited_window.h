#pragma once

// A main window composed as the application composes it, over the stand-in with its official
// packages and a signed-in student whose sample data is stored: a note with cards and
// questions, a question set, installed packs.
#include "channel/messenger.h"
#include "edit_lease_registry.h"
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

// Plays the running transitions of `o` (a dialog's entrance or exit, a toast's fade) to their
// end at once: the audit looks at what they end on, and need not wait the time they take.
void finishTransitions(QObject* o);

class AuditedWindow {
 public:
  // The main window, or a mind-map window on the sample note.
  enum class Kind { Main, MindMap };
  explicit AuditedWindow(const AuditTheme& theme, Kind kind = Kind::Main);
  ~AuditedWindow();

  engine::Engine& engine() { return *engine_; }
  engine::ui::WindowUi& ui() { return *ui_; }
  // The window's root: the main window's root application, or the mind-map window's root.
  QWidget& root() { return root_ ? static_cast<QWidget&>(*root_) : static_cast<QWidget&>(*subRoot_); }
  engine::ui::Navigator* navigator() const;
  // A folder of the window's own for files the audit writes (a PDF to read).
  QString folder() const { return dir_.path(); }
  // The home frame at the bottom of the root navigator.
  QWidget* home() const { return home_; }
  bool ready() const { return ready_; }

  // The desktop's fingerprint reader: none, as on the desktops the program runs on, unless an
  // entry switches it on (the passkey's offer after a password sign-in asks for one).
  void setBiometricsSupported(bool on) { *biometrics_ = on; }

  // Waits until the window shows a still picture: no toast, no route moving, renderings alike
  // (busy indicators left out); whether it came before the wait's limit.
  bool settle();

 private:
  void signInAndStoreSamples();
  QTemporaryDir dir_;
  std::shared_ptr<bool> biometrics_ = std::make_shared<bool>(false);
  channel::MessengerPair pair_;
  // The host's side, as the host program answers: the edit leases of the window's documents.
  runner::EditLeaseRegistry leases_;
  std::unique_ptr<QWidget> hostWindow_ = std::make_unique<QWidget>();
  std::unique_ptr<engine::Process> process_;
  std::unique_ptr<engine::Engine> engine_;
  std::unique_ptr<engine::ui::WindowUi> ui_;
  std::unique_ptr<engine::ui::RootApplication> root_;
  std::unique_ptr<engine::ui::SubWindowRoot> subRoot_;
  QWidget* home_ = nullptr;
  bool ready_ = false;
};

}  // namespace hz::audit
