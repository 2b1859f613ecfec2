#pragma once

#include <QObject>
#include <QPointer>
#include <QVariantMap>

namespace hz::channel {
class BinaryMessenger;
class MethodChannel;
struct MethodCall;
}  // namespace hz::channel

class QWindow;

namespace hz::ink {

// The pencil's double-tap and squeeze gestures, re-emitted as signals. Hosts that have such
// a pencil call "onDoubleTap" and "onSqueeze" on the channel "com.dravemo.qelt/apple_pencil";
// the desktop host has none, so here a tablet stylus's side button stands in for the
// squeeze. One per engine; pages that use it call initialize() when they start.
class ApplePencilService : public QObject {
  Q_OBJECT
 public:
  static inline const QString kChannel = QStringLiteral("com.dravemo.qelt/apple_pencil");

  explicit ApplePencilService(QObject* parent = nullptr);
  ~ApplePencilService() override;

  // Installs the channel handler the first time; later calls do nothing.
  void initialize(channel::BinaryMessenger& messenger);
  bool isInitialized() const { return channel_ != nullptr; }
  // Handles one call as it arrives on the channel (also for tests and other sources).
  void handleCall(const channel::MethodCall& call);
  // Watches a window for a stylus pressed with its side button: a squeeze at that point.
  void watchTabletSideButton(QWindow* window);

 Q_SIGNALS:
  // The pencil's preferred double-tap action (1 when the host gave none).
  void doubleTap(int preferredAction);
  // The squeeze's data as sent: "phase" (only 0 is acted on), "x" and "y" (global pixels).
  void squeeze(const QVariantMap& data);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  channel::MethodChannel* channel_ = nullptr;
  QPointer<QWindow> window_;
};

}  // namespace hz::ink
