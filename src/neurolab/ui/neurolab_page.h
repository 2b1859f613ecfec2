#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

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

 Q_SIGNALS:
  void closeRequested();

 private:
  Deps deps_;
  QStackedWidget* stack_ = nullptr;
  std::vector<ChoiceChip*> tabs_;
  int updates_ = 0;
};

}  // namespace hz::neurolab::ui
