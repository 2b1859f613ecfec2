#pragma once

#include "accounts/core/account_profile_service.h"
#include "base/json_fwd.h"
#include "base/task.h"

#include <QWidget>

#include <functional>

class QLabel;

namespace hz::engine { class Engine; }
namespace hz::engine::ui { class WindowUi; }

namespace hz::kit { class SettingsRow; }

namespace hz::accounts {

class AccountButton;

// "账号与数据": the signed-in user's avatar, nickname, gender, login e-mail, password, bound
// mobile number and Apple ID; sign-out and deletion of the account. Changes go to every
// place the field lives; a change the backend did not take is said, not shown as done.
class AccountDataPage : public QWidget {
  Q_OBJECT
 public:
  // Answers the picture file the user chose, or "" (default: the system file dialog).
  using ImagePicker = std::function<QString(QWidget* parent)>;

  AccountDataPage(engine::Engine& engine, engine::ui::WindowUi& ui, QWidget* parent = nullptr);

  void setImagePicker(ImagePicker picker) { picker_ = std::move(picker); }
  const AccountProfile& profile() const { return profile_; }
  bool isLoading() const { return loading_; }
  bool isDeleting() const { return deleting_; }
  // The rows, by their object names: avatarRow, nicknameRow, genderRow, emailRow,
  // passwordRow, phoneRow, appleRow.
  kit::SettingsRow* row(const QString& name) const;

  base::Task<> loadProfileData();
  // Changes among "nickname", "gender", "avatar_url".
  base::Task<> updateProfile(base::Json changes);
  base::Task<> pickAndUploadImage();
  base::Task<> selectGender();
  base::Task<> managePhone();
  base::Task<> handleUnbindPhone();
  base::Task<> linkAppleAccount();
  base::Task<> handleLogout();
  base::Task<> handleDeleteAccount();
  void openNicknameEditor();
  void openEmailEditor();
  void openPasswordEditor();

 Q_SIGNALS:
  // After each change made here (the home frame re-reads the cached profile).
  void profileUpdated();

 protected:
  void paintEvent(QPaintEvent*) override;
  void showEvent(QShowEvent*) override;

 private:
  void initFromMemory();
  void refresh();
  void notifyProfileUpdated();
  void push(QWidget* page);
  void toLoginPage(const char* mode);
  base::Task<> runAccountDeletion();
  base::Task<> showDeletionFailed(QString message);

  engine::Engine& engine_;
  engine::ui::WindowUi& ui_;
  AccountProfileService& service_;
  AccountProfile profile_;
  QString localAvatar_;
  bool loading_ = true;
  bool deleting_ = false;
  bool leaving_ = false;
  ImagePicker picker_;

  QWidget* list_ = nullptr;
  QLabel* loadingLabel_ = nullptr;
  QWidget* avatar_ = nullptr;
  kit::SettingsRow* nicknameRow_ = nullptr;
  kit::SettingsRow* genderRow_ = nullptr;
  kit::SettingsRow* emailRow_ = nullptr;
  kit::SettingsRow* phoneRow_ = nullptr;
  kit::SettingsRow* appleRow_ = nullptr;
};

}  // namespace hz::accounts
