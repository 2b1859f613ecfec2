#pragma once

#include <QWidget>

#include <functional>

namespace hz::engine::ui { class WindowUi; }
namespace hz::kit { class SettingsRow; }

namespace hz::personal {

// "权限管理": what this desktop really asks of the user. Notices go through the desktop's
// notification service, so that permission is whether the service is there; the program
// uses no camera and reads pictures only through the file dialog, so neither needs a grant.
class PermissionsPage : public QWidget {
  Q_OBJECT
 public:
  // Whether the desktop's notification service is there (default: asks the session bus).
  using ServiceProbe = std::function<bool()>;
  explicit PermissionsPage(engine::ui::WindowUi& ui, ServiceProbe notificationsAvailable = {}, QWidget* parent = nullptr);

  kit::SettingsRow* cameraRow() const { return camera_; }
  kit::SettingsRow* photosRow() const { return photos_; }
  kit::SettingsRow* notificationsRow() const { return notifications_; }
  // Reads the notification service again (also when the page is shown again).
  void refresh();

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  void explain();

  engine::ui::WindowUi& ui_;
  ServiceProbe probe_;
  kit::SettingsRow* camera_ = nullptr;
  kit::SettingsRow* photos_ = nullptr;
  kit::SettingsRow* notifications_ = nullptr;
};

}  // namespace hz::personal
