#pragma once

#include <QWidget>

class QLabel;

namespace hz::engine { class Engine; }
namespace hz::engine::ui { class WindowUi; }

namespace hz::kit {
class SwitchRow;
}  // namespace hz::kit

namespace hz::accounts {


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

  engine::Engine& engine_;
  engine::ui::WindowUi& ui_;
  QLabel* name_ = nullptr;
  QLabel* detail_ = nullptr;
  kit::SwitchRow* daily_ = nullptr;
  kit::SwitchRow* system_ = nullptr;
  kit::SwitchRow* aiReply_ = nullptr;
};

}  // namespace hz::accounts
