#pragma once

#include "base/task.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace hz::base {
class Lane;
}

namespace hz::mindmap {

// The largest map file that is opened. A .qmind file of 50,000 topics takes about 28 MB
// (written indented), about 60 MB when every topic carries a note, tags and styles, and one
// of 200,000 topics about 92 MB; larger files are refused before they are read, as they
// would hold the window for minutes and take gigabytes.
inline constexpr qint64 kMaxMapFileBytes = 128LL * 1024 * 1024;

// The refusal of a file above the limit, for the user.
QString mapFileTooLargeText(qint64 bytes, qint64 maxBytes = kMaxMapFileBytes);

struct MapFileRead {
  QString text;
  std::optional<QString> error;  // for the user; the text is empty then
};

// Reads a map file of at most `maxBytes` and decodes it (UTF-8 unless `decode` is given).
// Never reads more than `maxBytes` + 1 bytes, also from a file whose size is not known
// beforehand (a pipe, a device). Safe on any thread.
MapFileRead readMapFile(const QString& path, qint64 maxBytes = kMaxMapFileBytes,
                        const std::function<QString(const QByteArray&)>& decode = {});

// The same on a job of `lane`: the caller's event loop runs on while the file is read (without
// a lane, read at once on this thread).
base::Task<MapFileRead> readMapFileInBackground(base::Lane* lane, QString path, qint64 maxBytes = kMaxMapFileBytes,
                                                std::function<QString(const QByteArray&)> decode = {});

}  // namespace hz::mindmap
