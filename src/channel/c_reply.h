#pragma once

#include "channel/messenger.h"

#include <cstddef>

namespace hz::channel {

// Bridges a BinaryReply across the C boundary between the application and its host:
// `box` wraps the reply as a context pointer, `trampoline` is the C callback that
// delivers the answer from the event loop (never inside the call) and frees the box.
void* boxReply(BinaryReply reply);
void replyTrampoline(void* box, const unsigned char* data, size_t len, int notImplemented);

}  // namespace hz::channel
