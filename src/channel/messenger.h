#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace hz::channel {

// Answers a message exactly once; an empty answer means "not implemented".
using BinaryReply = std::function<void(const QByteArray&)>;
using BinaryHandler = std::function<void(const QByteArray& message, BinaryReply reply)>;

// One side of a window's connection between the application and its host.
class BinaryMessenger {
 public:
  virtual ~BinaryMessenger() = default;
  // Sends a message to the other side; `reply` (may be empty) gets the answer later,
  // never inside this call.
  virtual void send(const QString& channel, const QByteArray& message, BinaryReply reply) = 0;
  // Handles messages arriving from the other side on `channel`; an empty handler removes it.
  virtual void setHandler(const QString& channel, BinaryHandler handler) = 0;
};

// The receiving half shared by every messenger: a table of handlers by channel.
class HandlerTable {
 public:
  void set(const QString& channel, BinaryHandler handler);
  // Calls the handler, or answers "not implemented" when none is registered.
  void dispatch(const QString& channel, const QByteArray& message, BinaryReply reply) const;
  bool has(const QString& channel) const { return handlers_.contains(channel); }

 private:
  QHash<QString, BinaryHandler> handlers_;
};

// Two messengers joined in one process; tests and the host's own wiring use it.
class MessengerPair {
 public:
  MessengerPair();
  ~MessengerPair();
  BinaryMessenger& first();
  BinaryMessenger& second();

 private:
  class End;
  std::unique_ptr<End> a_;
  std::unique_ptr<End> b_;
};

// Guarantees one answer: answers "not implemented" if dropped unanswered.
BinaryReply onceReply(BinaryReply reply);

}  // namespace hz::channel
