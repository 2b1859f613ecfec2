#pragma once

// The mind-map editor page as the shell and the note lists open it. Provided by the mind-map
// area; while it is not, the opener logs why and opens nothing.
#include "base/task.h"
#include "seams/core/map_card_store.h"

#include <QByteArray>
#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace hz::editing { class DocumentStore; }

namespace hz::seams {

inline const QColor kStandardBlue = QColor::fromRgba(0xFF2196F3);

// Parameters of the mind-map editor page.
// A map text read once by an opener that must know what it holds before the page exists (a
// backup version opens read-only, without asking for the edit lease). The page takes the read
// document from it instead of reading the text again.
class MindMapReading {
 public:
  virtual ~MindMapReading() = default;
  virtual bool isBackup() const = 0;
};

struct MindMapEditorParams {
  // A file wrapper, a bare document JSON or Markdown; may be absent.
  std::optional<QString> content;
  QString title;
  std::optional<QString> nodeTitle;
  std::optional<QString> bookTitle;
  std::optional<QString> chapterTitle;
  QColor themeColor = kStandardBlue;
  // Neither edits nor saves.
  bool readOnly = false;
  // The edit-lease key: "file:" and the absolute path for a local file.
  std::optional<QString> documentKey;
  // The opener already holds the edit lease of `documentKey` with this token.
  std::optional<QString> editLeaseToken;
  bool isLocalFile = false;
  bool isFavorite = false;
  bool isNewGeneratedPreview = false;
  // The text of a topic to find, expand, select and centre once the page is shown (openers
  // pass the text of the topic they came from).
  std::optional<QString> focusNodeText;
  // `content` as read by MindMapEditorSeam::read() with `title`; may be absent.
  std::shared_ptr<MindMapReading> reading;
  // Where the map is stored (the editing frame's store port); none: nothing saves it.
  std::shared_ptr<editing::DocumentStore> store;
  // Run after leaving when the editing changed anything.
  std::function<void()> onAfterExit;
  // Given to the page of a logic sub-map: removes the sub-map and its annotation from the map
  // below. The page offers it, after asking, while it is writable.
  std::function<void()> onDeleteSubMap;
  // Where the map's cards are kept; none: the opener keeps no cards of it.
  std::shared_ptr<MapCardStore> cardStore;
  // The review the opener offers for this map (the editor prefers it to the note's card review).
  std::function<void()> onOpenFlashcardReview;
  // Keeps the map's bookmark; true when it was stored. Absent: the page keeps it for itself.
  std::function<base::Task<bool>(bool bookmarked)> onToggleFavorite;
};

class MindMapEditorSeam {
 public:
  virtual ~MindMapEditorSeam() = default;
  // The editor page, owned by the caller until it places it (a navigator takes it over).
  virtual std::unique_ptr<QWidget> createEditor(MindMapEditorParams params) = 0;
  // Reads a map text for an opener that asks what it holds before making the page: a
  // self-contained function that any thread may call, also after this editor is gone (an
  // opener reads a large map on a worker); empty when this editor cannot read ahead. `utf8`:
  // the same text as UTF-8 when the opener holds it so (the file's bytes), else null; handed
  // over, so that the reading frees it once parsed.
  using Reader = std::function<std::shared_ptr<MindMapReading>(const QString& content, QByteArray utf8)>;
  virtual Reader reader(const QString& title) {
    (void)title;
    return {};
  }
};

}  // namespace hz::seams
