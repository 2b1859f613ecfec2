/* The boundary between the host program and the application library. Plain C, so that
   the two deliverables meet only through launch arguments and channel messages. */
#pragma once

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

#define HZ_ABI_VERSION 1

typedef struct HzProcess HzProcess;
typedef struct HzEngine HzEngine;

/* Answers a message exactly once. `not_implemented` non-zero means nobody handled it. */
typedef void (*HzReplyFn)(void* reply_ctx, const unsigned char* data, size_t len, int not_implemented);

/* A message from the application to the host on a named channel. */
typedef void (*HzSendFn)(void* host_ctx, const char* channel, const unsigned char* data, size_t len,
                         HzReplyFn reply, void* reply_ctx);

typedef struct HzHostInterface {
  int abi_version;
  void* host_ctx;
  HzSendFn send;
} HzHostInterface;

typedef enum HzErrorSource { HZ_FRAMEWORK_ERROR = 0, HZ_DISPATCHER_ERROR = 1 } HzErrorSource;

int hz_abi_version(void);

/* Process-wide state (the preference store, the crash log). Paths may be NULL. */
HzProcess* hz_process_create(const char* preference_store_path, const char* crash_log_path);
void hz_process_destroy(HzProcess* process);

/* An error that escaped an event handler of `engine`'s window (engine may be NULL).
   The trace of the throw is taken from the application's own record. */
void hz_process_report_uncaught(HzProcess* process, HzEngine* engine, HzErrorSource source, const char* what);

/* Starts one engine with its launch arguments; the host interface must outlive it. */
HzEngine* hz_engine_create(HzProcess* process, int argc, const char* const* argv, const HzHostInterface* host);
/* The engine's root widget (a QWidget*), owned by the engine until it is destroyed. */
void* hz_engine_root_widget(HzEngine* engine);
/* A message from the host to the application. */
void hz_engine_deliver(HzEngine* engine, const char* channel, const unsigned char* data, size_t len,
                       HzReplyFn reply, void* reply_ctx);
/* Asks whether the window may close; `done` is called once the engine's drafts are flushed. */
void hz_engine_request_exit(HzEngine* engine, void (*done)(void* ctx), void* ctx);
void hz_engine_destroy(HzEngine* engine);

#ifdef __cplusplus
}
#endif
