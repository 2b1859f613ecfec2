#include "mindmap/editor_page/map_text_reading.h"

#include "editing/core/draft_keeper.h"

#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <exception>
#include <new>

namespace hz::mindmap {

namespace {
// Below this a map lays out in a few milliseconds: measuring ahead would not pay.
constexpr size_t kMeasureAheadTopics = 1000;
// Beyond this many threads the first layout gains nothing: its texts are shaped under Qt's
// font lock and its blocks allocated under the kernel's memory-map lock, which more threads
// only wait for (a 10,000-topic map took a third longer over 13 threads than over 4).
constexpr int kLayoutThreads = 4;
}  // namespace

MapTextReading::MapTextReading(QString content, OpenOptions options)
    : content_(std::move(content)), options_(std::move(options)) {
  read_.emplace(openDocument(content_, options_, &backup_));
  if (!read_->ok()) return;
  MindMapDocument& document = (*read_)->document;
  const size_t topics = shownTopicCount(document);
  const bool large = topics >= kMeasureAheadTopics;
  // These only read the document: the text is written by a job of its own meanwhile, which
  // also decodes it and takes its version for the page (tens of megabytes for a large map),
  // and a large map's topics are recorded by another, as the first state of its history.
  struct Written {
    QByteArray bytes;
    QString text;
    QString version;
  };
  QFuture<Written> writer = QtConcurrent::run([&document] {
    Written out;
    try {
      out.bytes = document.toJsonText();
    } catch (const std::exception&) {
      return out;  // the page writes it itself
    }
    out.text = QString::fromUtf8(out.bytes);
    out.version = editing::DraftKeeper::contentVersion(out.text);
    return out;
  });
  QFuture<std::optional<SharedTopics>> recorder;
  bool recording = false;
  const auto record = [&recorder, &recording, &document] {
    recording = true;
    recorder = QtConcurrent::run([&document]() -> std::optional<SharedTopics> {
      try {
        return recordTopics(document);
      } catch (const std::bad_alloc&) {
        return std::nullopt;  // the page records it itself
      }
    });
  };
  // Both read the document until they are done, also when the layout below throws.
  struct Joined {
    QFuture<Written>& writer;
    QFuture<std::optional<SharedTopics>>& recorder;
    ~Joined() {
      // A future whose result was taken is no longer valid: waiting on it never ends.
      if (writer.isValid()) writer.waitForFinished();
      if (recorder.isValid()) recorder.waitForFinished();
    }
  } joined{writer, recorder};
  // The layout measures the texts as it goes, both spread over a few of the cores the writer
  // leaves. The topics are recorded while it is placed, not beside the layout's threads,
  // which it would hold up on a busy machine (cores, and the allocator's locks).
  if (large) {
    auto sizes = std::make_unique<QtTextMeasure>();
    sizes->fitToMap(static_cast<qsizetype>(topics));
    const int threads = std::clamp(QThread::idealThreadCount() - 2, 1, kLayoutThreads);
    layout_ = std::make_unique<LayoutAhead>(document, std::move(sizes), threads, record);
  }
  Written written = writer.result();
  written_ = std::move(written.bytes);
  writtenString_ = std::move(written.text);
  writtenVersion_ = std::move(written.version);
  // The rest of the record sets the trees aside for a moment: only once nothing else reads
  // the document. A small map is recorded by its page, in less time than a thread's start.
  if (large) {
    if (!recording) record();  // none started by the layout
    std::optional<SharedTopics> recorded = recorder.takeResult();
    if (recorded) record_ = recordWithTopics(document, std::move(*recorded));
  }
}

namespace {
// Sub-map builders are alike only when both are none or the same plain function: a reading
// made with any other builder is never taken.
bool sameSubMapBuilder(const SubMapBuilder& a, const SubMapBuilder& b) {
  if (!a || !b) return !a && !b;
  using Plain = std::optional<RavelNode> (*)(const QString&, const QString&);
  const Plain* x = a.target<Plain>();
  const Plain* y = b.target<Plain>();
  return x && y && *x == *y;
}

// Whether opening the text asked the sub-map builder for a tree: a text with an arrow read as
// an outline, or a map that is one topic holding an arrow.
bool askedSubMapBuilder(const ReadResult<OpenedDocument>& read, const QString& content) {
  if (!read.ok()) return false;
  if (read->shape == OpenedShape::markdownOutline) return containsArrow(content);
  return read->document.rootNode.children.empty() && containsArrow(read->document.rootNode.text);
}
}  // namespace

std::optional<ReadResult<OpenedDocument>> MapTextReading::take(const QString& content, const OpenOptions& options) {
  if (!read_) return std::nullopt;
  // A reading made without a builder that opening never asked gives the same document.
  const bool sameBuild = sameSubMapBuilder(options.buildSubMap, options_.buildSubMap) ||
                         (!options_.buildSubMap && !askedSubMapBuilder(*read_, content_));
  if (!sameBuild || options.title != options_.title ||
      options.fallbackTitle != options_.fallbackTitle || options.requestedLayout != options_.requestedLayout ||
      content != content_)
    return std::nullopt;
  std::optional<ReadResult<OpenedDocument>> out = std::move(read_);
  read_.reset();
  return out;
}

}  // namespace hz::mindmap
