// Any bytes as a fetched web page: decoded by its labels and its article extracted.
#include "assistant/notebooks/web_source_fetcher.h"

#include <QCoreApplication>

#include <cstddef>
#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  static std::unique_ptr<QCoreApplication> app = std::make_unique<QCoreApplication>(*argc, *argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray body(reinterpret_cast<const char*>(data), qsizetype(size));
  // The first line stands for the Content-Type header.
  const qsizetype eol = body.indexOf('\n');
  const QByteArray type = eol < 0 ? QByteArray("text/html") : body.left(qMin<qsizetype>(eol, 200));
  const QString text = hz::assistant::WebSourceFetcher::decodeBody(type, eol < 0 ? body : body.mid(eol + 1));
  try {
    (void)hz::assistant::WebSourceFetcher::extractArticle(text, QStringLiteral("example.org"));
  } catch (const hz::assistant::WebSourceException&) {
  }
  return 0;
}
