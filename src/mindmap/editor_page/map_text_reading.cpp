#include "mindmap/editor_page/map_text_reading.h"

#include <QThread>

#include <algorithm>
#include <exception>
#include <thread>

namespace hz::mindmap {

namespace {
// Below this a map lays out in a few milliseconds: measuring ahead would not pay.
constexpr size_t kMeasureAheadTopics = 1000;
}  // namespace

MapTextReading::MapTextReading(QString content, OpenOptions options)
    : content_(std::move(content)), options_(std::move(options)) {
  read_.emplace(openDocument(content_, options_, &backup_));
  if (!read_->ok()) return;
  const MindMapDocument& document = (*read_)->document;
  // Both only read the document: the text is written on a thread of its own meanwhile.
  std::thread writer([this, &document] {
    try {
      written_ = document.toJsonText();
    } catch (const std::exception&) {
      written_ = QByteArray();  // the page writes it itself
    }
  });
  auto sizes = std::make_unique<QtTextMeasure>();
  const bool measured =
      measureCardTextsAhead(document, *sizes, std::max(1, QThread::idealThreadCount() - 2), kMeasureAheadTopics);
  writer.join();
  if (measured) sizes_ = std::move(sizes);
}

std::optional<ReadResult<OpenedDocument>> MapTextReading::take(const QString& content, const OpenOptions& options) {
  // A sub-map builder cannot be compared: a reading made with one, or asked for with one,
  // is never taken.
  if (!read_ || options.buildSubMap || options_.buildSubMap || options.title != options_.title ||
      options.fallbackTitle != options_.fallbackTitle || options.requestedLayout != options_.requestedLayout ||
      content != content_)
    return std::nullopt;
  std::optional<ReadResult<OpenedDocument>> out = std::move(read_);
  read_.reset();
  return out;
}

}  // namespace hz::mindmap
