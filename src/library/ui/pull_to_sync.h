#pragma once

// Pulling a page down past its top (the wheel or the touchpad) runs the cloud sync; a line
// under the page's head says that it runs and, when it fails, why.
#include "base/async_scope.h"
#include "base/task.h"

#include <QObject>
#include <QPointer>

#include <functional>

class QAbstractScrollArea;
class QLabel;

namespace hz::library {

class PullToSync : public QObject {
  Q_OBJECT
 public:
  // How far past the top a pull must go (wheel angle, eighths of a degree).
  static constexpr int kPullDistance = 360;

  // `sync` throws its failure; none: a pull does nothing.
  PullToSync(QAbstractScrollArea* area, QLabel* status, std::function<base::Task<>()> sync, QObject* parent = nullptr);
  ~PullToSync() override;

  // What a pull runs; a pull while one runs is ignored.
  base::Task<> run();
  bool isRunning() const { return running_; }

 Q_SIGNALS:
  void finished(bool ok);

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void show(const QString& text);

  QPointer<QAbstractScrollArea> area_;
  QPointer<QLabel> status_;
  std::function<base::Task<>()> sync_;
  int pulled_ = 0;
  bool running_ = false;
  base::AsyncScope scope_;
};

}  // namespace hz::library
