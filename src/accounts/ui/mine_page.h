#pragma once

#include <QWidget>

class QLabel;

namespace hz::engine { class Engine; }
namespace hz::engine::ui { class WindowUi; }

namespace hz::accounts {

class ProfileRow;
class SwitchButton;

// The first page of the 我的 tab, for now: who is signed in, the way to the account data
// and privacy pages, and the switches of the desktop notices.
class MinePage : public QWidget {
  Q_OBJECT
 public:
  MinePage(engine::Engine& engine, engine::ui::WindowUi& ui, QWidget* parent = nullptr);
  // Re-reads the cached profile and the notice settings.
  void refresh();
  // "账号与数据": the account page with a login, else the login page in register mode.
  void openAccountData();
  void openPrivacy();

 protected:
  void paintEvent(QPaintEvent*) override;
  void showEvent(QShowEvent*) override;

 private:
  void setDailyReminder(bool on);
  void setCategory(const QString& key, bool on);

  engine::Engine& engine_;
  engine::ui::WindowUi& ui_;
  QLabel* name_ = nullptr;
  QLabel* detail_ = nullptr;
  SwitchButton* daily_ = nullptr;
  SwitchButton* system_ = nullptr;
  SwitchButton* aiReply_ = nullptr;
  ProfileRow* dailyRow_ = nullptr;
};

}  // namespace hz::accounts
