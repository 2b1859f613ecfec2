#pragma once

#include "channel/messenger.h"
#include "engine/app_abi.h"

#include <QLibrary>
#include <QPointer>
#include <QWidget>

#include <memory>

namespace hz::runner {

// The functions of the application library, resolved once.
class AppLibrary {
 public:
  // Loads libApp.so from `path` (or next to the program when empty).
  bool load(const QString& path = {});
  // The file `load` takes for `path`.
  static QString fileFor(const QString& path);
  QString errorString() const { return error_; }

  decltype(&hz_process_create) processCreate = nullptr;
  decltype(&hz_process_destroy) processDestroy = nullptr;
  decltype(&hz_process_report_uncaught) reportUncaught = nullptr;
  decltype(&hz_engine_create) engineCreate = nullptr;
  decltype(&hz_engine_root_widget) engineRootWidget = nullptr;
  decltype(&hz_engine_deliver) engineDeliver = nullptr;
  decltype(&hz_engine_request_exit) engineRequestExit = nullptr;
  decltype(&hz_engine_destroy) engineDestroy = nullptr;

 private:
  QLibrary lib_;
  QString error_;
};

// One window's engine as the host sees it: a messenger whose far side is the engine.
class HostEngine : public channel::BinaryMessenger {
 public:
  HostEngine(AppLibrary& lib, HzProcess* process, const QStringList& arguments);
  ~HostEngine() override;

  bool isValid() const { return engine_ != nullptr; }
  HzEngine* handle() const { return engine_; }
  // The engine's view; owned by the engine.
  QWidget* view() const;

  void send(const QString& channel, const QByteArray& message, channel::BinaryReply reply) override;
  void setHandler(const QString& channel, channel::BinaryHandler handler) override;

  // Lets the engine flush its drafts, then calls `done`.
  void requestExit(std::function<void()> done);

 private:
  static void onAppSend(void* hostCtx, const char* channel, const unsigned char* data, size_t len, HzReplyFn reply,
                        void* replyCtx);

  AppLibrary& lib_;
  HzHostInterface host_{};
  HzEngine* engine_ = nullptr;
  channel::HandlerTable handlers_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace hz::runner
