#include "mindmap/export/map_file_read.h"

#include "base/await.h"
#include "base/lanes.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace hz::mindmap {

namespace {

QString megabytes(qint64 bytes, int decimals) { return QString::number(double(bytes) / (1024.0 * 1024.0), 'f', decimals); }

}  // namespace

QString mapFileTooLargeText(qint64 bytes, qint64 maxBytes) {
  return QStringLiteral("导图文件过大（%1 MB），可打开的导图最大为 %2 MB").arg(megabytes(bytes, 1), megabytes(maxBytes, 0));
}

MapFileRead readMapFile(const QString& path, qint64 maxBytes, const std::function<QString(const QByteArray&)>& decode) {
  MapFileRead out;
  const QFileInfo info(path);
  if (info.isFile() && info.size() > maxBytes) {
    out.error = mapFileTooLargeText(info.size(), maxBytes);
    return out;
  }
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    out.error = f.errorString();
    return out;
  }
  // The size said first may change, and pipes and devices have none: the limit holds for
  // what is actually read.
  // Read into one buffer of the size said (tens of megabytes for a large map), not piece by
  // piece into a growing one.
  QByteArray bytes;
  if (info.isFile()) bytes.reserve(std::min(info.size(), maxBytes) + 1);
  for (;;) {
    const qint64 room = maxBytes + 1 - bytes.size();
    if (room <= 0) break;
    const qsizetype at = bytes.size();
    const qint64 left = bytes.capacity() - at;  // as much as the buffer holds, then in pieces
    const qint64 want = std::min<qint64>(room, left > 0 ? left : 4 * 1024 * 1024);
    bytes.resize(at + want);
    const qint64 got = f.read(bytes.data() + at, want);
    bytes.resize(at + std::max<qint64>(got, 0));
    if (got <= 0) break;
  }
  if (bytes.size() > maxBytes) {
    out.error = mapFileTooLargeText(info.isFile() ? std::max(info.size(), qint64(bytes.size())) : bytes.size(), maxBytes);
    return out;
  }
  if (f.error() != QFileDevice::NoError) {
    out.error = f.errorString();
    return out;
  }
  out.text = decode ? decode(bytes) : QString::fromUtf8(bytes);
  return out;
}

base::Task<MapFileRead> readMapFileInBackground(base::Lane* lane, QString path, qint64 maxBytes,
                                                std::function<QString(const QByteArray&)> decode) {
  // One job with one result; the wait wakes on this thread's event loop. The job is held in
  // a local: no temporary lives across the wait.
  QFuture<MapFileRead> job = base::runOn(lane, [path, maxBytes, decode] { return readMapFile(path, maxBytes, decode); });
  MapFileRead result = co_await base::waitFor(std::move(job));
  co_return result;
}

}  // namespace hz::mindmap
