#pragma once

#include "update/core/app_update_controller.h"
#include "update/core/app_version_info.h"

#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QVBoxLayout;

namespace hz::update {

class NoteDot;
class UpdateMainButton;
class UpdateProgressBar;
class UpdateTextButton;
class VersionChip;

// The update dialog: the new version with its notes, the progress of its download and
// install, and the buttons that drive them.
class AppUpdateDialog : public QWidget {
  Q_OBJECT
 public:
  struct Params {
    AppVersionInfo info;
    bool isForce = false;
    // Runs after the dialog closed itself through "稍后再说" or "取消下载".
    std::function<void()> onLater;
    // The controller to show and drive; null for a mandatory dialog, which makes its own.
    AppUpdateController* controller = nullptr;
    std::function<std::unique_ptr<AppUpdateController>()> makeController;
    // Closes the dialog so the download goes on in the background (not mandatory only).
    std::function<void()> onBackground;
    // Forgets the background controller ("取消下载" while busy).
    std::function<void()> cancelBackground;
    // Closes the dialog's route.
    std::function<void()> close;
    // A development build cannot install itself: the dialog says so and offers this page.
    std::optional<QUrl> downloadPage;
    std::function<void(const QUrl&)> openUrl;
  };

  explicit AppUpdateDialog(Params params, QWidget* parent = nullptr);
  ~AppUpdateDialog() override;

  AppUpdateController* controller() const { return controller_; }
  bool isForce() const { return params_.isForce; }
  // Escape (and back) leave a mandatory dialog, or one whose controller is busy, open.
  bool mayCloseByGesture() const;

  UpdateMainButton* mainButton() const { return main_; }
  UpdateTextButton* laterButton() const { return later_; }
  QLabel* subtitleLabel() const { return subtitle_; }
  QLabel* statusLabel() const { return status_; }
  QLabel* errorLabel() const { return error_; }
  UpdateProgressBar* progressBar() const { return bar_; }
  QWidget* progressSection() const { return section_; }
  const QList<QLabel*>& noteLabels() const { return notes_; }

  QSize sizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int w) const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void changeEvent(QEvent* e) override;

 private:
  void refresh();
  void applyColours();
  void onUpgrade();
  void onLaterPressed();
  QWidget* buildNotes();

  Params params_;
  std::unique_ptr<AppUpdateController> own_;
  QPointer<AppUpdateController> controller_;
  QLabel* title_ = nullptr;
  VersionChip* chip_ = nullptr;
  QLabel* subtitle_ = nullptr;
  QLabel* heading_ = nullptr;
  QList<QLabel*> notes_;
  QWidget* section_ = nullptr;
  UpdateProgressBar* bar_ = nullptr;
  QLabel* status_ = nullptr;
  QLabel* error_ = nullptr;
  QLabel* devNote_ = nullptr;
  UpdateTextButton* later_ = nullptr;
  UpdateMainButton* main_ = nullptr;
};

}  // namespace hz::update
