#pragma once

#include "accounts/core/sign_in_service.h"
#include "base/task.h"
#include "kit/core/toast_kind.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <optional>

class QCheckBox;
class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace hz::engine { class Engine; }
namespace hz::engine::ui { class WindowUi; }
namespace hz::kit { class AppGlassTextFormField; }

namespace hz::accounts {

class AccountButton;
class CodeCountdownButton;

// The sign-in screen: password or code login, registration, password reset and the new
// password after a reset, plus Apple, quick login and the guest entry.
class LoginPage : public QWidget {
  Q_OBJECT
 public:
  LoginPage(engine::Engine& engine, engine::ui::WindowUi& ui, AuthMode initialMode, QWidget* parent = nullptr);
  ~LoginPage() override;

  static std::optional<AuthMode> parseMode(const QString& name);
  // The address of a page on the maker's web site (HZ_WEB_URL overrides the host).
  static QUrl webPage(const QString& path);

  AuthMode mode() const { return mode_; }
  bool codeLogin() const { return codeLogin_; }
  bool codeSent() const { return codeSent_; }
  bool isBusy() const { return busy_; }
  int countdown() const;
  // The back arrow and the Escape key.
  void goBack();
  bool backArrowShown() const;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void changeEvent(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  // The page's sections, top to bottom.
  void build();
  void buildHeader(QVBoxLayout* v);
  void buildFields(QVBoxLayout* v);
  void buildAgreement(QVBoxLayout* v);
  void buildActions(QVBoxLayout* v);
  void buildSwitches(QVBoxLayout* v);
  void buildBackArrow();
  AccountButton* makeEye();
  void setCodeLogin(bool on);
  void refresh();
  void applyColours();
  void setMode(AuthMode mode);
  void setBusy(bool busy);
  void startTimer60();
  // The code field takes the keyboard once it is shown and the page is idle again.
  void focusCodeWhenIdle();
  void toast(const QString& text, kit::ToastKind kind);
  bool canGoBack() const;

  base::Task<> handleMainAction();
  base::Task<> runMainStep();
  base::Task<> resend();
  base::Task<> signInWithApple();
  base::Task<> loginWithPasskey();
  base::Task<> checkProfileAndNavigate(QString userId);
  base::Task<bool> showAddPasskeyDialog();
  void guestEntry();
  void onSignedIn(const QString& userId);

  engine::Engine& engine_;
  engine::ui::WindowUi& ui_;
  SignInService& service_;
  AuthMode mode_;
  bool codeLogin_ = false;
  bool codeSent_ = false;
  bool busy_ = false;
  bool passwordVisible_ = false;
  bool passkeyAvailable_ = false;
  QString passkeyAccount_;
  bool navigating_ = false;
  bool mainRunning_ = false;
  bool readyNotified_ = false;
  bool focusCode_ = false;
  QTimer browserTimeout_;

  QScrollArea* scroll_ = nullptr;
  QWidget* column_ = nullptr;
  QWidget* icon_ = nullptr;
  QLabel* title_ = nullptr;
  QLabel* subtitle_ = nullptr;
  kit::AppGlassTextFormField* account_ = nullptr;
  kit::AppGlassTextFormField* password_ = nullptr;
  kit::AppGlassTextFormField* confirm_ = nullptr;
  kit::AppGlassTextFormField* code_ = nullptr;
  AccountButton* passwordEye_ = nullptr;
  AccountButton* confirmEye_ = nullptr;
  QWidget* toPasswordRow_ = nullptr;    // "密码登录" under the account field
  QWidget* toCodeRow_ = nullptr;        // "验证码登录" under the password field
  QWidget* codeRow_ = nullptr;          // "密码登录" + resend under the code field
  AccountButton* codeRowPasswordLink_ = nullptr;
  CodeCountdownButton* resend_ = nullptr;
  QWidget* agreementRow_ = nullptr;
  QCheckBox* agreed_ = nullptr;
  QLabel* agreementText_ = nullptr;
  AccountButton* main_ = nullptr;
  AccountButton* passkey_ = nullptr;
  QLabel* divider_ = nullptr;
  AccountButton* apple_ = nullptr;
  QLabel* appleWaiting_ = nullptr;
  QWidget* switchRow_ = nullptr;
  AccountButton* guest_ = nullptr;
  AccountButton* backToLogin_ = nullptr;
  AccountButton* backArrow_ = nullptr;
};

}  // namespace hz::accounts
