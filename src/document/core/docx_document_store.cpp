#include "document/core/docx_document_store.h"

#include "base/atomic_file.h"
#include "base/json.h"
#include "base/log.h"
#include "document/core/docx_document.h"
#include "document/core/paragraph_rules.h"
#include "flashcards/core/flashcard_service.h"
#include "notes/core/note_document_store.h"
#include "seams/core/edit_lease_key.h"
#include "seams/core/recent_files_seam.h"

#include <QFileInfo>

namespace hz::document {

std::optional<QString> writeDocumentFile(const QString& path, const QString& text) {
  QString error;
  if (!base::writeTextFileAtomic(path, text, &error)) return error.isEmpty() ? QStringLiteral("写入失败") : error;
  return std::nullopt;
}

namespace {

std::optional<QString> writeLocalFiles(const QString& path, const QString& text) {
  const QString target = saveTargetFor(path);
  if (auto error = writeDocumentFile(target, text)) return QStringLiteral("无法写入 ") + target + QStringLiteral(": ") + *error;
  if (!isWordPackagePath(path)) (void)writeDocumentFile(path + QStringLiteral(".md"), text);
  return std::nullopt;
}

// A Word note is named after its title, and is no map.
notes::NoteDocumentOptions wordNoteOptions(bool isNew) {
  notes::NoteDocumentOptions o;
  o.isNew = isNew;
  o.shape = notes::NoteDocumentShape::wordDocument;
  o.nameOf = [](const QString& text) {
    const std::optional<base::Json> doc = base::parseJsonObject(text);
    return nodeTitleOf(doc ? base::jsonString(*doc, "title") : QString());
  };
  return o;
}

}  // namespace

QString nodeTitleOf(const QString& title) {
  const QString t = title.trimmed();
  return t.isEmpty() ? QStringLiteral("未命名Word笔记") : t;
}

DocxDocumentStore::DocxDocumentStore(Services services, DocxStoredParts& parts, bool toCloud, std::optional<QString> path,
                                     const std::optional<notes::NoteAddress>& note)
    : services_(services), parts_(parts), toCloud_(toCloud), path_(std::move(path)) {
  if (note && services_.documents) note_ = services_.documents->open(*note, wordNoteOptions(false));
}

std::shared_ptr<notes::NoteDocumentStore> DocxDocumentStore::noteStore() {
  if (!note_ && services_.documents)
    note_ = services_.documents->open(notes::NoteAddress{notes::kWordNotesBook, QString(), nodeTitleOf(parts_.noteTitle())},
                                      wordNoteOptions(true));
  return note_;
}

std::optional<notes::NoteAddress> DocxDocumentStore::storedNote() const {
  if (!toCloud_ || !note_ || !note_->holdsDocument()) return std::nullopt;
  return note_->address();
}

std::optional<QString> DocxDocumentStore::leaseKey() const {
  // The same keys as the other editors use for a file and a note: two kinds of window on
  // one document still edit it one at a time.
  if (path_) return QStringLiteral("file:") + QFileInfo(*path_).absoluteFilePath();
  if (toCloud_ && note_) {
    const notes::NoteAddress& at = note_->address();
    return seams::cloudNoteLeaseKey(at.bookTitle, at.chapterTitle, at.nodeTitle);
  }
  if (toCloud_) return seams::cloudNoteLeaseKey(notes::kWordNotesBook, QString(), nodeTitleOf(parts_.noteTitle()));
  return std::nullopt;
}

// The cards first, then the note and/or this device's file.
base::Task<std::optional<QString>> DocxDocumentStore::save(QString json) {
  const QString text = parts_.fileTextOf(json);
  const bool toCloud = toCloud_;
  const std::optional<QString> path = path_;
  if (!toCloud && !path) {
    co_return QStringLiteral("没有可写入的位置：请开启“同步至云端”，或用“另存为”选择本地文件");
  }
  if (services_.cards) {
    try {
      services_.cards->syncDocCards(parts_.cardDocId(), parts_.currentCards());
    } catch (const std::exception& e) {
      base::logLine(QStringLiteral("[DocxEditor] 同步闪卡至数据库失败: ") + QString::fromUtf8(e.what()));
    }
  }
  seams::RecentFilesSeam* recent = services_.recent;
  if (toCloud) {
    // A changed title renames the note it is stored as.
    std::shared_ptr<notes::NoteDocumentStore> note = noteStore();
    if (!note) co_return QStringLiteral("笔记库不可用");
    base::Task<std::optional<QString>> saving = note->save(json);
    if (std::optional<QString> failure = co_await std::move(saving)) co_return failure;
  }
  if (path) {
    if (auto error = writeLocalFiles(*path, text)) co_return error;
    if (recent) {
      base::Task<> recording = recent->recordFileOpen(*path);
      co_await std::move(recording);
    }
  }
  co_return std::nullopt;
}

// A Word note is watched as every note document is: a newer version saved on another
// computer loads (or is kept apart while this page has changes).
std::unique_ptr<editing::DocumentWatch> DocxDocumentStore::watch(editing::DocumentWatchParams params,
                                                                 editing::DocumentWatchHost host, editing::EditorSaveSession& save) {
  if (!note_ || !toCloud_) return nullptr;
  return note_->watch(std::move(params), std::move(host), save);
}

base::Task<std::optional<QString>> DocxDocumentStore::renamedTitle(QString shownTitle) {
  std::shared_ptr<notes::NoteDocumentStore> note = note_;
  if (!note) co_return std::nullopt;
  base::Task<std::optional<QString>> resolving = note->renamedTitle(std::move(shownTitle));
  co_return co_await std::move(resolving);
}

// A Word note renamed or deleted elsewhere: the page hears of it as every note document does.
void DocxDocumentStore::follow(editing::DocumentStoreEvents events) {
  if (note_) note_->follow(std::move(events));
}

QString DocxDocumentStore::retitled(const QString& text) const { return note_ ? note_->retitled(text) : text; }

}  // namespace hz::document
