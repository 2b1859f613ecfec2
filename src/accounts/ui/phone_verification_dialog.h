#pragma once

#include "accounts/core/phone_verification_service.h"
#include "base/task.h"
#include "seams/ui/phone_binding_seam.h"

#include <QPointer>
#include <QWidget>

namespace hz::engine { class Engine; }
namespace hz::engine::ui { class WindowUi; }
namespace hz::kit {
class AppGlassDialogAction;
class AppGlassTextFormField;
class GlassDialogRoute;
}  // namespace hz::kit

namespace hz::accounts {

class CodeCountdownButton;

// Binds, changes or re-verifies the account's mobile number by an SMS code, as a glass
// dialog; answers true when the number was verified.
class PhoneVerificationDialog : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kCountdownSeconds = 60;

  PhoneVerificationDialog(engine::Engine& engine, engine::ui::WindowUi& ui, kit::GlassDialogRoute& route,
                          PhoneVerificationMode mode, QString oldPhone, QWidget* parent = nullptr);

  // Shows the dialog above `context`; a tap outside closes it without an answer (false).
  static base::Task<bool> show(engine::Engine& engine, engine::ui::WindowUi& ui, QWidget* context,
                               PhoneVerificationMode mode = PhoneVerificationMode::Bind, QString oldPhone = {});

  static QString titleFor(PhoneVerificationMode mode);
  static QString noticeFor(PhoneVerificationMode mode, const QString& oldPhone);

  int countdown() const;
  bool isBusy() const { return busy_; }
  bool countdownRunning() const;
  base::Task<> sendCode();
  base::Task<> verifyAndProceed();

 private:
  void refresh();

  engine::Engine& engine_;
  engine::ui::WindowUi& ui_;
  QPointer<kit::GlassDialogRoute> route_;
  PhoneVerificationMode mode_;
  QString oldPhone_;
  bool busy_ = false;
  kit::AppGlassTextFormField* number_ = nullptr;
  kit::AppGlassTextFormField* code_ = nullptr;
  CodeCountdownButton* send_ = nullptr;
  kit::AppGlassDialogAction* primary_ = nullptr;
};

// What the home frame and the editors reach: whether the account has a verified number of
// its own, and the binding dialog.
class PhoneBinding : public seams::PhoneBindingSeam {
 public:
  PhoneBinding(engine::Engine& engine, engine::ui::WindowUi& ui) : engine_(engine), ui_(ui) {}
  bool isPhoneBound() override;
  base::Task<bool> shouldPromptBindPhone() override;
  base::Task<bool> show(QWidget* parent) override;

 private:
  engine::Engine& engine_;
  engine::ui::WindowUi& ui_;
};

}  // namespace hz::accounts
