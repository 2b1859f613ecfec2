#pragma once

#include "base/task.h"
#include "channel/messenger.h"
#include "channel/method_codec.h"

#include <QString>

#include <functional>

namespace hz::channel {

using MethodReply = std::function<void(const MethodResult&)>;
using MethodHandler = std::function<void(const MethodCall& call, MethodReply reply)>;

// A named channel with the standard method encoding over one messenger.
class MethodChannel {
 public:
  MethodChannel(BinaryMessenger& messenger, QString name);

  const QString& name() const { return name_; }

  // Installs the handler of calls arriving on this channel; an empty one removes it.
  // Calls that are not valid method calls are answered as not implemented.
  void setMethodCallHandler(MethodHandler handler);

  // Sends a call; `onResult` (may be empty for fire-and-forget) gets the answer.
  void invokeMethod(const QString& method, const QCborValue& arguments = {},
                    std::function<void(const MethodResult&)> onResult = {});

  // The same as a coroutine.
  base::Task<MethodResult> call(QString method, QCborValue arguments = {});

 private:
  BinaryMessenger& messenger_;
  QString name_;
};

}  // namespace hz::channel
