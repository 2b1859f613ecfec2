#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace hz::kit {

// Keeps a page's list fresh: a change reported while the page is shown refreshes it once the
// events of this turn are done (several changes, one refresh); one reported while it is hidden
// (under another page, on another tab) refreshes it when it shows again.
class RefreshWhenShown : public QObject {
 public:
  RefreshWhenShown(QWidget* page, std::function<void()> refresh);
  // What the page shows may have changed.
  void changed();
  bool isStale() const { return stale_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void refreshSoon();
  QPointer<QWidget> page_;
  std::function<void()> refresh_;
  bool stale_ = false;
  bool queued_ = false;
};

}  // namespace hz::kit
