#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

class QStackedWidget;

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
  };
  explicit NeuroLabPage(Deps deps, QWidget* parent = nullptr);
  ~NeuroLabPage() override;

  static QStringList tabLabels();
  int currentTab() const;
  void setCurrentTab(int index);
  QWidget* tabPage(int index) const;
  // Opens the guide dialog; the dialog's route.
  QWidget* showGuide();
  void openPractice();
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
