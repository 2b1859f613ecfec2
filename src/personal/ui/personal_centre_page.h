#pragma once

#include "base/task.h"
#include "engine/engine_fwd.h"

#include <QWidget>

#include <functional>

class QLabel;
class QAbstractButton;

namespace hz::kit { class SettingsRow; }

namespace hz::personal {

// The 我的 tab: who is signed in (avatar, nickname, contact, UID, gender) and the ways into the
// personal pages: 学习档案, 我的智能学习, 收藏, 帮助与反馈 and 设置. A tap on the avatar picks a
// picture, shows it at once and uploads it in the background.
class PersonalCentrePage : public QWidget {
  Q_OBJECT
 public:
  // Answers the picture file the user chose, or "" (default: the system file dialog).
  using ImagePicker = std::function<QString(QWidget* parent)>;
  PersonalCentrePage(engine::Engine& engine, engine::ui::WindowUi& ui, QWidget* parent = nullptr);

  void setImagePicker(ImagePicker picker) { picker_ = std::move(picker); }
  // Reads the cached profile and the session again.
  void refresh();
  QString nickname() const;
  QString contactLine() const;
  // The UID chip (hidden without a display UID) and the gender chip's text ("" without one).
  QAbstractButton* uidChip() const { return uid_; }
  QString genderText() const;
  QWidget* avatar() const { return avatar_; }
  kit::SettingsRow* entry(const QString& pageName) const;
  // The contact line for a cached e-mail, the session's phone and the placeholder address.
  static QString contactFor(const QString& email, const QString& phone);
  // "♀" for 女/female/F, "♂" for 男/male/M, else "".
  static QString genderSymbol(const QString& gender);
  static QString placeholderEmail() { return QStringLiteral("user@example.com"); }

  base::Task<> pickAndUploadImage();

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  void openEntry(const QString& pageName, const QString& title);
  void loadLocalAvatar();

  engine::Engine& engine_;
  engine::ui::WindowUi& ui_;
  ImagePicker picker_;
  QWidget* avatar_ = nullptr;
  QLabel* name_ = nullptr;
  QLabel* contact_ = nullptr;
  QAbstractButton* uid_ = nullptr;
  QLabel* gender_ = nullptr;
};

}  // namespace hz::personal
