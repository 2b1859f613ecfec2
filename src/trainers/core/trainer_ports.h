#pragma once

// What the trainers' services need from the window around them, as plain functions so that
// tests hand in their own.
#include "base/task.h"

#include <QString>

#include <functional>
#include <optional>

namespace hz::trainers {

// The installed official content packs: the extension centre's install counter and the
// folder each pack is unpacked into (<extensionsRoot>/<pack id>).
struct PackView {
  std::function<int()> installRevision;
  QString extensionsRoot;
};

using ByteProgress = std::function<void(qint64 received, qint64 total)>;

// Signed media addresses and the streamed download of one of them.
struct MediaPorts {
  // A signed address of `key` in `collection`; none when the signing service gives none.
  std::function<base::Task<std::optional<QString>>(QString collection, QString key)> signedUrl;
  // Streams `url` into `file` (created or truncated) and reports the bytes received; throws
  // on a transport error or a status other than 2xx.
  std::function<base::Task<>(QString url, QString file, ByteProgress progress)> download;
};

}  // namespace hz::trainers
