#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <optional>

namespace hz::notify {

// The icons a top notice can carry.
enum class TopNoticeIcon { Campaign, Celebration, Info, Check };

struct TopNotificationItem {
  QString title;
  QString message;
  TopNoticeIcon icon = TopNoticeIcon::Campaign;
};

// The one notice shown at the top of the window: a new one replaces it at once, and each
// goes after four seconds unless dismissed earlier.
class InAppTopNotificationManager : public QObject {
  Q_OBJECT
 public:
  static constexpr int kShowMs = 4000;
  explicit InAppTopNotificationManager(QObject* parent = nullptr);

  void show(TopNoticeIcon icon, const QString& message, const QString& title);
  void dismiss();
  const std::optional<TopNotificationItem>& current() const { return current_; }
  bool timerActive() const { return timer_.isActive(); }
  int remainingMs() const { return timer_.remainingTime(); }

 Q_SIGNALS:
  void currentChanged();

 private:
  std::optional<TopNotificationItem> current_;
  QTimer timer_;
};

}  // namespace hz::notify
