/*
 * Pulls an HTTP body piece by piece into a file, as a coroutine. The status is checked before the
 * file is opened, so a non-2xx answer leaves an existing file untouched. Stream and file errors
 * alike surface as DownloadError.
 */
#include "materials/core/pdf_download.h"

#include "net/http_stream.h"

#include <QFile>
#include <QUrl>

#include <memory>

namespace hz::materials {

base::Task<> streamToFile(QNetworkAccessManager& nam, QString url, QString file, ByteProgress progress,
                          DownloadLimits limits) {
  auto stream = std::make_unique<net::HttpStream>(nam, QUrl(url), net::HeaderList{},
                                                  net::HttpStream::Limits{limits.connectMs, limits.receiveMs, 0});
  try {
    co_await stream->waitForHead();
  } catch (const net::HttpStreamError& e) {
    throw DownloadError(e.what());
  }
  const int status = stream->status();
  if (status < 200 || status >= 300) throw DownloadError("HTTP " + std::to_string(status));
  const qint64 total = stream->contentLength();
  QFile out(file);
  if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) throw DownloadError(out.errorString().toStdString());
  qint64 received = 0;
  for (;;) {
    QByteArray chunk;
    try {
      chunk = co_await stream->nextChunk();
    } catch (const net::HttpStreamError& e) {
      throw DownloadError(e.what());
    }
    if (chunk.isEmpty()) break;
    if (out.write(chunk) != chunk.size()) throw DownloadError(out.errorString().toStdString());
    received += chunk.size();
    if (progress) progress(received, total);
  }
  // QFile buffers its writes, so a full disk may show here rather than at write().
  if (!out.flush()) throw DownloadError(out.errorString().toStdString());
  out.close();
  // A negative total skips the comparison. With 1000 bytes announced and 600 received it throws,
  // and the partial file stays on disk for the caller to remove.
  if (total >= 0 && received != total)
    throw DownloadError("body cut short: " + std::to_string(received) + " of " + std::to_string(total) + " bytes");
}

}  // namespace hz::materials
