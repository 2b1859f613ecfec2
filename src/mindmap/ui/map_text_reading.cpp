#include "mindmap/ui/map_text_reading.h"

namespace hz::mindmap {

MapTextReading::MapTextReading(QString content, OpenOptions options)
    : content_(std::move(content)), options_(std::move(options)) {
  read_.emplace(openDocument(content_, options_, &backup_));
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
