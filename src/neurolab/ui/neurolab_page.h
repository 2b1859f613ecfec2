#pragma once

#include "base/async_scope.h"
#include "base/task.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

class QLabel;
class QPushButton;
class QStackedWidget;

namespace hz::engine {
class CommandRegistry;
}

namespace hz::neurolab {
class NeuroLabService;
}

namespace hz::neurolab::ui {

class ChoiceChip;

// NeuroLab's host page: header, disclaimer, six tabs.
class NeuroLabPage : public QWidget {
  Q_OBJECT
 public:
  struct Deps {
    NeuroLabService* service = nullptr;
    std::function<void(const QString&)> toast;
    // Shows a page over this one, and takes it away again.
    std::function<void(QWidget* page)> push;
    std::function<void(QWidget* page)> pop;
    std::function<int()> installRevision;
    engine::CommandRegistry* commands = nullptr;
    // The official NeuroLab content pack (the practice bank): whether the extension centre
    // has it, and its install with progress (0 to 1); the install throws with the user's
    // message. Without them the page offers no install.
    std::function<bool()> isPackInstalled;
    std::function<base::Task<>(std::function<void(double)> onProgress)> installPack;
  };
  explicit NeuroLabPage(Deps deps, QWidget* parent = nullptr);
  ~NeuroLabPage() override;

  static QStringList tabLabels();
  int currentTab() const;
  void setCurrentTab(int index);
  QWidget* tabPage(int index) const;
  // Opens the guide dialog; the dialog's route.
  QWidget* showGuide();
  // Pushes the practice selection page; the page, or nullptr when pages cannot be pushed here.
  QWidget* openPractice();
  int serviceUpdates() const { return updates_; }
  // Whether the content pack is there (always, when the page cannot install it).
  bool packPresent() const;
  // The learner asked for the pack: downloads and installs it, showing the progress.
  base::Task<bool> installPack();
  bool isInstalling() const { return installing_; }

 Q_SIGNALS:
  void closeRequested();

 private:
  void refreshInstallBox();

  Deps deps_;
  QWidget* installBox_ = nullptr;
  QLabel* installText_ = nullptr;
  QPushButton* installButton_ = nullptr;
  bool installing_ = false;
  QStackedWidget* stack_ = nullptr;
  std::vector<ChoiceChip*> tabs_;
  int updates_ = 0;
  base::AsyncScope scope_;  // last: ends the install before the widgets go
};

}  // namespace hz::neurolab::ui
