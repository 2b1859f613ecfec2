#pragma once

#include "base/task.h"

#include <QWidget>

#include <functional>

class QLabel;
class QVBoxLayout;

namespace hz::engine { class Engine; }
namespace hz::engine::ui { class WindowUi; }
namespace hz::kit { class AppGlassTextFormField; }

namespace hz::accounts {

class AccountButton;

// Completes an account: nickname, login password, optional gender and avatar; then the
// home frame as a new user. Going back signs out and shows the login page.
class ProfileSetupPage : public QWidget {
  Q_OBJECT
 public:
  // Answers the picture file the user chose, or "" (default: the system file dialog).
  using ImagePicker = std::function<QString(QWidget* parent)>;

  ProfileSetupPage(engine::Engine& engine, engine::ui::WindowUi& ui, QString email, QWidget* parent = nullptr);

  void setImagePicker(ImagePicker picker) { picker_ = std::move(picker); }
  const QString& email() const { return email_; }
  const QString& gender() const { return gender_; }
  const QString& avatarFile() const { return avatarFile_; }
  bool isSaving() const { return saving_; }

  // The avatar: picks a picture and frames it on the cropper.
  base::Task<> pickAvatar();
  // The main button.
  base::Task<> completeRegistration();
  // The back arrow and Escape: sign out, then the login page.
  base::Task<> leave();

 protected:
  void paintEvent(QPaintEvent*) override;
  void showEvent(QShowEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void changeEvent(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  // The page's sections, top to bottom.
  void buildHeader(QVBoxLayout* v);
  void buildFields(QVBoxLayout* v);
  void buildGender(QVBoxLayout* v);
  void buildBackArrow();
  void refresh();
  void chooseGender(const QString& gender);

  engine::Engine& engine_;
  engine::ui::WindowUi& ui_;
  QString email_;
  QString gender_;
  QString avatarFile_;
  bool saving_ = false;
  bool focused_ = false;
  bool passwordObscured_ = true;
  bool confirmObscured_ = true;
  ImagePicker picker_;

  QWidget* column_ = nullptr;
  QWidget* avatar_ = nullptr;
  QLabel* title_ = nullptr;
  QLabel* subtitle_ = nullptr;
  QLabel* genderLabel_ = nullptr;
  kit::AppGlassTextFormField* nickname_ = nullptr;
  kit::AppGlassTextFormField* password_ = nullptr;
  kit::AppGlassTextFormField* confirm_ = nullptr;
  AccountButton* passwordEye_ = nullptr;
  AccountButton* confirmEye_ = nullptr;
  AccountButton* male_ = nullptr;
  AccountButton* female_ = nullptr;
  AccountButton* main_ = nullptr;
};

}  // namespace hz::accounts
