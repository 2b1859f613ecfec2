#include "mindmap/page_modules/map_text_reading.h"
#include "base/object_thread.h"

#include "base/lanes.h"
#include "editing/core/draft_keeper.h"

#include <QMutex>
#include <QWaitCondition>

#include <algorithm>
#include <exception>
#include <functional>
#include <memory>
#include <new>

namespace hz::mindmap {

namespace {
// Below this a map lays out in a few milliseconds: measuring ahead would not pay.
constexpr size_t kMeasureAheadTopics = 1000;
// Beyond this many threads the first layout gains nothing: its texts are shaped under Qt's
// font lock and its blocks allocated under the kernel's memory-map lock, which more threads
// only wait for (a 10,000-topic map took a third longer over 13 threads than over 4).
constexpr int kLayoutThreads = 4;

// A job for a worker of `lane` that the thread needing its end does itself when no worker has
// taken it yet: a reading that is itself a job of that lane never waits for one queued behind
// it. Without a lane (or once the lane is stopped) it runs when joined. What it throws is
// dropped with its result (the page then makes that part itself).
class SideJob {
 public:
  SideJob(base::Lane* lane, std::function<void()> work) : state_(std::make_shared<State>()) {
    state_->work = std::move(work);
    if (lane) lane->post([state = state_] { state->runOnce(); });
  }
  ~SideJob() { join(); }
  SideJob(const SideJob&) = delete;
  SideJob& operator=(const SideJob&) = delete;

  void join() {
    state_->runOnce();
    QMutexLocker lock(&state_->mutex);
    while (!state_->finished) state_->done.wait(&state_->mutex);
  }

 private:
  struct State {
    std::function<void()> work;
    QMutex mutex;
    QWaitCondition done;
    bool taken = false;
    bool finished = false;
    void runOnce() {
      {
        QMutexLocker lock(&mutex);
        if (taken) return;
        taken = true;
      }
      try {
        work();
      } catch (...) {
      }
      QMutexLocker lock(&mutex);
      finished = true;
      done.wakeAll();
    }
  };
  std::shared_ptr<State> state_;
};
}  // namespace

MapTextReading::MapTextReading(QString content, OpenOptions options, base::Executor* lanes, QByteArray utf8)
    : content_(std::move(content)), options_(std::move(options)) {
  read_.emplace(utf8.isNull() ? openDocument(content_, options_, &backup_) : openDocument(utf8, options_, &backup_));
  // Its pages go back to the allocator for the layout's blocks: fresh pages fault in one by one.
  utf8 = QByteArray();
  if (!read_->ok()) return;
  MindMapDocument& document = (*read_)->document;
  const size_t topics = shownTopicCount(document);
  const bool large = topics >= kMeasureAheadTopics;
  // These only read the document: the text is written by a job of its own meanwhile, which
  // also decodes it and takes its version for the page (tens of megabytes for a large map),
  // and a large map's topics are recorded by another, as the first state of its history.
  base::Lane* files = lanes ? &lanes->io() : nullptr;
  SideJob writer(large ? files : nullptr, [this, &document] {
    try {
      written_ = document.toJsonText();
    } catch (const std::exception&) {
      return;  // the page writes it itself
    }
    writtenString_ = QString::fromUtf8(written_);
    writtenVersion_ = editing::DraftKeeper::contentVersion(writtenString_);
  });
  std::optional<SharedTopics> recorded;
  std::optional<SideJob> recorder;
  const auto record = [&recorder, &recorded, &document, files] {
    recorder.emplace(files, [&recorded, &document] {
      try {
        recorded = recordTopics(document);
      } catch (const std::bad_alloc&) {
        recorded.reset();  // the page records it itself
      }
    });
  };
  // The layout measures the texts as it goes, both spread over every core up to a few: the
  // writer is done within the first fifth of the layout and the window's thread mostly waits
  // meanwhile, so leaving them a core each made a three-core machine lay out on one thread
  // (a 50,000-topic map drawn 0.7 s later). The topics are recorded while it is placed, not beside the layout's threads,
  // which it would hold up on a busy machine (cores, and the allocator's locks). Going out of
  // scope, the jobs are joined: they read the document until they are done, also when the
  // layout throws.
  if (large) {
    auto sizes = std::make_unique<QtTextMeasure>();
    sizes->fitToMap(static_cast<qsizetype>(topics));
    const int threads = std::clamp(base::idealThreadCount(), 1, kLayoutThreads);
    layout_ = std::make_unique<LayoutAhead>(document, std::move(sizes), lanes ? &lanes->layout() : nullptr, threads,
                                            record);
  }
  writer.join();
  // The rest of the record sets the trees aside for a moment: only once nothing else reads
  // the document. A small map is recorded by its page, in less time than a thread's start.
  if (large) {
    if (!recorder) record();  // none started by the layout
    recorder->join();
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
