// Listings of the account's notes and the forgiving lookup of a note by outdated titles.
// Listings read the metadata columns; they never write.
#include "base/log.h"
#include "base/time.h"
#include "notes/core/note_alias_service.h"
#include "notes/core/storage_service.h"
#include "platform/preference_store.h"

#include <algorithm>
#include <set>

namespace hz::notes {

namespace {

// Books of other features ("_settings", "/…") are not notes.
bool isFeatureBook(const QString& book) { return book.startsWith(QLatin1Char('/')) || book.startsWith(QLatin1Char('_')); }

// Containment in either direction, so "Cell" and "Cell Biology" are similar while "Cells" and
// "Cell wall" are not. Empty titles are refused first, because an empty string is contained in
// every title and would match them all.
bool similar(const QString& title, const QString& wanted) {
  return !title.isEmpty() && !wanted.isEmpty() && (title.contains(wanted) || wanted.contains(title));
}

// Newer first by instant (texts from other zones included); readable times before unreadable ones.
bool laterThan(const QString& a, const QString& b) {
  const auto ta = base::Timestamp::parse(a);
  const auto tb = base::Timestamp::parse(b);
  // When just one of the two times can be read, that one goes first. Equal instants and two
  // unreadable times fall through to comparing the texts, which keeps the strict order that the
  // sort requires.
  if (ta.has_value() != tb.has_value()) return ta.has_value();
  if (ta && *ta != *tb) return *ta > *tb;
  return a > b;
}

}  // namespace

// Tombstones are included, since only feature books and rows whose record cannot be read are left
// out. Callers that want live notes must test the record themselves.
base::Task<std::vector<ListingEntry>> StorageService::getAllLocalContent() {
  std::vector<ListingEntry> out;
  for (StoredNote& note : db_.listAll()) {
    if (isFeatureBook(note.address.bookTitle)) continue;
    auto record = note.record();
    if (!record) continue;
    out.push_back(ListingEntry{note.address, note.key, std::move(*record)});
  }
  co_return out;
}

// Only the feature-book filter applies here, so deleted notes stay in the result and are told
// apart by isDeleted.
base::Task<std::vector<MetaEntry>> StorageService::getAllLocalContentMeta() {
  std::vector<MetaEntry> out;
  for (NoteMeta& m : db_.listMeta()) {
    if (isFeatureBook(m.address.bookTitle)) continue;
    out.push_back(std::move(m));
  }
  co_return out;
}

base::Task<std::vector<Json>> StorageService::loadAllValidNotes() {
  std::vector<Json> out;
  for (const NoteMeta& m : db_.listMeta()) {
    // The metadata flag is tested first so that a record is read and parsed only for notes that
    // can be in the result.
    if (!m.validMap) continue;
    if (auto record = readLocal(m.key)) out.push_back(std::move(*record));
  }
  co_return out;
}

int StorageService::countPending() { return db_.countPending(); }

// The flag picks which metadata column counts: quizData when true, cardData when false. A book is
// listed once it has at least one note that is not deleted and has such data.
base::Task<std::vector<FolderEntry>> StorageService::loadSubjectsWithCondition(bool quizzes) {
  QStringList books;
  std::set<QString> seen;
  for (const NoteMeta& m : db_.listMeta()) {
    if (m.isDeleted || !(quizzes ? m.quizData : m.cardData)) continue;
    // Trimmed before the duplicate test, so "Math" and " Math" become one folder, and the pinned
    // preference is looked up under the trimmed title.
    const QString book = m.address.bookTitle.trimmed();
    // Records without a book (left-over examples among them) are simply not listed.
    if (book.isEmpty()) continue;
    if (seen.insert(book).second) books << book;
  }
  // Pins are read after the titles are collected, one preference lookup for each book instead of
  // one for each note.
  std::vector<FolderEntry> out;
  for (const QString& book : books)
    out.push_back(FolderEntry{book, prefs_.getBool(QStringLiteral("pinned_folder_") + book).value_or(false)});
  std::stable_sort(out.begin(), out.end(), [](const FolderEntry& a, const FolderEntry& b) {
    if (a.isPinned != b.isPinned) return a.isPinned;
    return a.name < b.name;
  });
  co_return out;
}

base::Task<std::vector<FolderEntry>> StorageService::loadSubjectsWithFlashcards() {
  co_return co_await loadSubjectsWithCondition(false);
}

base::Task<std::vector<FolderEntry>> StorageService::loadSubjectsWithQuizzes() {
  co_return co_await loadSubjectsWithCondition(true);
}

// The title is taken by value because a coroutine may resume after the caller's string is gone;
// its frame has to own the copy.
base::Task<std::vector<NodeEntry>> StorageService::loadNodesWithCondition(QString book, bool quizzes) {
  std::vector<NodeEntry> out;
  // Only the book's rows are read, not every note of the account.
  for (const NoteMeta& m : db_.listBookMeta(book)) {
    if (m.isDeleted || m.address.bookTitle != book || !(quizzes ? m.quizData : m.cardData)) continue;
    out.push_back(NodeEntry{m.address.nodeTitle, m.address.chapterTitle, m.isPinned, m.updatedAt.value_or(QString())});
  }
  // Pinned notes come first, and within each group laterThan puts the most recently updated on
  // top.
  std::stable_sort(out.begin(), out.end(), [](const NodeEntry& a, const NodeEntry& b) {
    if (a.isPinned != b.isPinned) return a.isPinned;
    return laterThan(a.updatedAt, b.updatedAt);
  });
  co_return out;
}

base::Task<std::vector<NodeEntry>> StorageService::loadNodesWithFlashcards(QString book) {
  co_return co_await loadNodesWithCondition(book, false);
}

base::Task<std::vector<NodeEntry>> StorageService::loadNodesWithQuizzes(QString book) {
  co_return co_await loadNodesWithCondition(book, true);
}

// Tries ever looser matches and stops at the first hit: the path after aliases are applied, the
// same without its chapter, local notes by metadata, then the book's notes in the cloud. The first
// two steps accept only a record with a valid mind map, so an empty note under the right titles
// does not end the search.
base::Task<std::optional<Json>> StorageService::findNoteSmart(QString book, QString chapter, QString node) {
  const NoteResolvedPath resolved = co_await aliases_.resolvePath(book, node, chapter);
  std::optional<Json> direct = co_await loadContent(resolved.bookTitle, resolved.chapterTitle, resolved.nodeTitle);
  if (direct && hasValidMindMap(*direct)) co_return direct;
  if (!resolved.chapterTitle.isEmpty()) {
    direct = co_await loadContent(resolved.bookTitle, QString(), resolved.nodeTitle);
    if (direct && hasValidMindMap(*direct)) co_return direct;
  }
  const QString wantedBook = resolved.bookTitle.trimmed();
  const QString wantedNode = resolved.nodeTitle.trimmed();
  struct Candidate {
    QString key;
    QString book;
    QString node;
  };
  // Candidates are copied out of the metadata with trimmed titles. The pointers that `first`
  // returns point into this vector, so it must not change while `found` is in use, the await below
  // included.
  std::vector<Candidate> valid;
  for (const NoteMeta& m : db_.listMeta())
    if (m.validMap) valid.push_back(Candidate{m.key, m.address.bookTitle.trimmed(), m.address.nodeTitle.trimmed()});

  auto first = [&](const std::function<bool(const Candidate&)>& pred) -> const Candidate* {
    for (const Candidate& c : valid)
      if (pred(c)) return &c;
    return nullptr;
  };
  // Same book and node under some other chapter. The titles asked for were right, so no alias is
  // recorded.
  if (const Candidate* c = first([&](const Candidate& c) { return c.book == wantedBook && c.node == wantedNode; }))
    co_return readLocal(c->key);

  // An exact node title in another book beats a similar one in the wanted book. For "Math /
  // Limits", the note "Physics / Limits" is taken before "Math / Limits of sequences".
  const Candidate* found = first([&](const Candidate& c) { return c.node == wantedNode; });
  if (!found) found = first([&](const Candidate& c) { return c.book == wantedBook && similar(c.node, wantedNode); });
  // No "only note of the book" guess: a book with one note would answer any title with it.
  if (!found) found = first([&](const Candidate& c) { return similar(c.node, wantedNode); });
  if (found) {
    auto record = readLocal(found->key);
    if (record) {
      // The alias is filed under the titles the caller passed, not the resolved ones, so that the
      // same outdated request can be resolved at the first step next time.
      co_await aliases_.recordRenameNode(found->book, found->node, book, node);
      co_return record;
    }
  }

  try {
    // Kept because the download suspends: notes fetched for one account must not be saved into the
    // next one's store.
    const QString scope = currentScope();
    const auto cloudNotes = co_await cloud_.loadBookContent(wantedBook);
    if (!cloudNotes || scope != currentScope()) co_return std::nullopt;
    for (const Json& record : *cloudNotes) {
      if (!hasValidMindMap(record)) continue;
      const QString title = memberText(record, "nodeTitle").value_or(QString()).trimmed();
      if (title != wantedNode && !similar(title, wantedNode)) continue;
      const QString foundChapter = memberText(record, "chapterTitle").value_or(QString());
      NotePatch patch;
      Json ravel = record["ravel"];
      // A map that arrives as an object is stored as its JSON text; one that is already text is
      // kept as it is.
      if (ravel.is_object()) ravel = base::toStd(base::dumpJsonText(ravel));
      patch.ravel = ravel;
      patch.hasRavel = true;
      // Only parts with a value enter the patch. A part left unset keeps its local value in
      // mergeSaveContent, whereas a null that was set would clear it.
      for (const char* part : {"vok", "tesk", "kivrel", "flashcards", "quiz"}) {
        const Json v = memberOrNull(record, part);
        if (!v.is_null()) {
          if (std::string(part) == "vok") patch.vok = v;
          else if (std::string(part) == "tesk") patch.tesk = v;
          else if (std::string(part) == "kivrel") patch.kivrel = v;
          else if (std::string(part) == "flashcards") patch.flashcards = v;
          else patch.quiz = v;
        }
      }
      co_await mergeSaveContent(wantedBook, foundChapter, title, std::move(patch));
      co_await aliases_.recordRenameNode(wantedBook, title, book, node);
      // Read back from the store, so the caller gets the merged record and not the bare cloud one.
      co_return co_await loadContent(wantedBook, foundChapter, title);
    }
  } catch (const std::exception& e) {
    base::logLine(QStringLiteral("StorageService"), QStringLiteral("云端查找笔记失败: ") + QString::fromUtf8(e.what()));
  }
  co_return std::nullopt;
}

}  // namespace hz::notes
