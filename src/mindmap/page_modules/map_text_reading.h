#pragma once

#include "mindmap/editor/editor_snapshot.h"
#include "mindmap/layout/card_measure.h"
#include "mindmap/layout/layout_ahead.h"
#include "mindmap/model/document_reader.h"
#include "seams/ui/mind_map_editor_seam.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>
#include <utility>

namespace hz::base {
class Executor;
}

namespace hz::mindmap {

// A map text read ahead for its opener (MindMapEditorSeam::read). The page it is handed to
// takes the read document instead of reading the text again, once, when it was read the
// way that page reads.
class MapTextReading : public seams::MindMapReading {
 public:
  // Also measures the texts of a large map's cards and lays it out (on the reading's thread,
  // which is a worker's for an opener), spread over jobs of the window's `lanes` (none: all on
  // the reading's thread).
  // `utf8`, when not null, is `content` as UTF-8: it is parsed instead of encoding the text
  // again (tens of megabytes for a large map), and freed once parsed.
  MapTextReading(QString content, OpenOptions options, base::Executor* lanes = nullptr, QByteArray utf8 = {});
  bool isBackup() const override { return backup_; }

  // The document read from `content` with `options`, the first time it is asked for; none
  // for another text or other options.
  std::optional<ReadResult<OpenedDocument>> take(const QString& content, const OpenOptions& options);
  bool taken() const { return !read_; }
  // The first layout, with the text sizes measured for it, once; none when nothing was
  // measured (a small map).
  std::unique_ptr<LayoutAhead> takeLayout() { return std::move(layout_); }
  // The text the read document writes (what its later states are compared with), written
  // beside the measuring; once, null when it was not written.
  QByteArray takeWrittenText() { return std::exchange(written_, QByteArray()); }
  // The same text decoded, and its draft version (DraftKeeper::contentVersion),
  // made beside the measuring too; once, null when the text was not written.
  QString takeWrittenString() { return std::exchange(writtenString_, QString()); }
  QString takeWrittenVersion() { return std::exchange(writtenVersion_, QString()); }
  // The read document recorded as the first state of its history, made beside the measuring
  // too for a large map; once, none when it was not made.
  std::optional<SharedDocument> takeRecord() { return std::exchange(record_, std::nullopt); }

 private:
  QString content_;
  OpenOptions options_;
  bool backup_ = false;
  std::optional<ReadResult<OpenedDocument>> read_;
  std::unique_ptr<LayoutAhead> layout_;
  QByteArray written_;
  QString writtenString_;
  QString writtenVersion_;
  std::optional<SharedDocument> record_;
};

}  // namespace hz::mindmap
