#pragma once

#include "base/task.h"

#include <QTimer>
#include <QWidget>

#include <functional>

namespace hz::engine { class Engine; }
namespace hz::engine::ui { class WindowUi; }
namespace hz::kit { class AppGlassTextFormField; }

namespace hz::accounts {

class AccountButton;
class CodeCountdownButton;

// "更改昵称": one field; "完成" hands the trimmed nickname back and closes the page.
class EditNicknamePage : public QWidget {
  Q_OBJECT
 public:
  EditNicknamePage(const QString& currentNickname, std::function<void(const QString&)> onSaved, QWidget* parent = nullptr);
  kit::AppGlassTextFormField* field() const { return field_; }
  void save();

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  std::function<void(const QString&)> onSaved_;
  kit::AppGlassTextFormField* field_ = nullptr;
};

// Binds or moves the login e-mail by a code sent to the new address.
class ChangeEmailPage : public QWidget {
  Q_OBJECT
 public:
  ChangeEmailPage(engine::Engine& engine, engine::ui::WindowUi& ui, QString currentEmail,
                  std::function<void(const QString&)> onEmailChanged, QWidget* parent = nullptr);
  int countdown() const;
  bool codeSent() const { return codeSent_; }
  bool countdownRunning() const;
  base::Task<> sendOtp();
  base::Task<> handleSave();

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  void refresh();

  engine::Engine& engine_;
  engine::ui::WindowUi& ui_;
  QString currentEmail_;
  std::function<void(const QString&)> onEmailChanged_;
  bool codeSent_ = false;
  bool sending_ = false;
  bool saving_ = false;
  kit::AppGlassTextFormField* address_ = nullptr;
  kit::AppGlassTextFormField* code_ = nullptr;
  CodeCountdownButton* send_ = nullptr;
  AccountButton* save_ = nullptr;
};

// Sets or replaces the login password; the account proves itself first by its current
// password, or by a code sent to its own address.
class ChangePasswordPage : public QWidget {
  Q_OBJECT
 public:
  ChangePasswordPage(engine::Engine& engine, engine::ui::WindowUi& ui, QWidget* parent = nullptr);
  bool byCode() const { return byCode_; }
  void useCode(bool byCode);
  base::Task<> sendCode();
  base::Task<> handleSave();

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  void refresh();

  engine::Engine& engine_;
  engine::ui::WindowUi& ui_;
  bool byCode_ = false;
  bool saving_ = false;
  bool passwordObscured_ = true;
  bool confirmObscured_ = true;
  kit::AppGlassTextFormField* current_ = nullptr;
  kit::AppGlassTextFormField* code_ = nullptr;
  AccountButton* sendCode_ = nullptr;
  AccountButton* switchProof_ = nullptr;
  kit::AppGlassTextFormField* password_ = nullptr;
  kit::AppGlassTextFormField* confirm_ = nullptr;
  AccountButton* passwordEye_ = nullptr;
  AccountButton* confirmEye_ = nullptr;
  AccountButton* save_ = nullptr;
};

}  // namespace hz::accounts
