/*
 * Resolves a citation's titles to one usable note by running lookups in sequence until one
 * succeeds. lookup() cleans the titles, passes them through the alias service and then tries the
 * usable* helpers, which drop a record without a valid mind map, so a broken record counts as a
 * miss and the search goes on. A hit becomes a FoundNote through the free text helpers; a miss
 * returns the notes to choose from. rememberMapping() feeds that choice back to the alias service,
 * which lookup() asks first the next time.
 */
#include "assistant/citations/note_resolver.h"

#include "base/log.h"
#include "notes/core/cloud_storage_service.h"
#include "notes/core/note_alias_service.h"
#include "notes/core/note_record.h"
#include "notes/core/storage_service.h"

#include <QRegularExpression>
#include <QStringList>

namespace hz::assistant {

using base::Json;

namespace {

// Matches one leading run of heading marks, digits, Chinese numerals, dots and white space, so "##
// 3.2 心力衰竭" becomes "心力衰竭". It is static because compiling the pattern for every line would be
// wasteful.
const QRegularExpression& headingMarks() {
  static const QRegularExpression re(QStringLiteral("^[#*0-9一二三四五六七八九十、.．\\s]+"),
                                     QRegularExpression::UseUnicodePropertiesOption);
  return re;
}

// Section names that occur in many notes and so cannot identify a topic. They are compared as
// whole text: "治疗" is rejected, "治疗原则" is not.
const QStringList& genericSectionWords() {
  static const QStringList words{QStringLiteral("概述"), QStringLiteral("简介"), QStringLiteral("定义"),
                                 QStringLiteral("分类"), QStringLiteral("临床表现"), QStringLiteral("病因"),
                                 QStringLiteral("机制"), QStringLiteral("诊断"), QStringLiteral("治疗"),
                                 QStringLiteral("检查")};
  return words;
}

QString withoutHeadingMarks(const QString& text) {
  QString out = text;
  out.remove(headingMarks());
  return out.trimmed();
}

// Expects text already stripped of heading marks; with them, "# 诊断" would not match the generic
// word "诊断".
bool isKeywordCandidate(const QString& cleaned) {
  return cleaned.size() >= 3 && !genericSectionWords().contains(cleaned);
}

QString firstChars(const QString& text, int n) { return text.size() <= n ? text : text.left(n); }

bool usable(const std::optional<Json>& record) { return record && notes::hasValidMindMap(*record); }

// A title member for the editor: trimmed text, or nothing when missing or null.
std::optional<QString> titleMember(const Json& record, const char* key) {
  // A missing member and an empty one stay distinct here, which the fallbacks in lookup() rely on.
  const auto text = notes::memberText(record, key);
  if (!text) return std::nullopt;
  return text->trimmed();
}

}  // namespace

std::optional<QString> refineTargetKeyword(const std::optional<QString>& text) {
  if (!text) return std::nullopt;
  const QString trimmed = text->trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  // Short single-line text is taken as a title. If stripping leaves nothing, as with "12", the
  // trimmed text is kept, so non-blank input does not end up without a keyword.
  if (trimmed.size() <= 25 && !trimmed.contains(QLatin1Char('\n'))) {
    const QString cleaned = withoutHeadingMarks(trimmed);
    return cleaned.isEmpty() ? trimmed : cleaned;
  }
  // For longer text the first specific line wins: "# 概述\n## 二、心力衰竭的分型\n…" skips the generic "概述"
  // and yields "心力衰竭的分型". Lines over 30 characters are left for the sentence pass below.
  for (const QString& line : trimmed.split(QLatin1Char('\n'))) {
    const QString cleaned = withoutHeadingMarks(line);
    if (isKeywordCandidate(cleaned) && cleaned.size() <= 30) return cleaned;
  }
  static const QRegularExpression separators(QStringLiteral("[。！？\\n；;]"));
  // No line qualified, so the text is cut at sentence marks and the first specific piece is
  // shortened to 25 characters.
  for (const QString& piece : trimmed.split(separators)) {
    const QString cleaned = withoutHeadingMarks(piece);
    if (isKeywordCandidate(cleaned)) return firstChars(cleaned, 25);
  }
  return firstChars(trimmed, 25);
}

QString stripDocumentExtension(const QString& nodeTitle) {
  static const QRegularExpression extension(QStringLiteral("\\.(pptx|ppt|pdf|docx|doc|txt|md|qmind)$"),
                                            QRegularExpression::CaseInsensitiveOption);
  QString out = nodeTitle;
  // The pattern is anchored at the end, so one extension goes per call: "a.pdf.docx" becomes
  // "a.pdf".
  out.remove(extension);
  return out.trimmed();
}

QString noteDocumentText(const Json& record) {
  const Json ravel = notes::memberOrNull(record, "ravel");
  if (ravel.is_string()) return base::toQt(ravel.get<std::string>());
  if (ravel.is_null()) return base::dumpJsonText(record);
  return base::dumpJsonText(ravel);
}

NoteResolver::NoteResolver(notes::StorageService& store, notes::NoteAliasService& aliases,
                           notes::CloudStorageService* cloud)
    : store_(store), aliases_(aliases), cloud_(cloud) {}

// The titles are taken by value because a coroutine keeps its own copies across a suspension,
// while references to a caller's temporaries could dangle.
base::Task<std::optional<Json>> NoteResolver::usableLocal(QString book, QString chapter, QString node) {
  auto record = co_await store_.loadContent(book, chapter, node);
  if (usable(record)) co_return record;
  co_return std::nullopt;
}

base::Task<std::optional<Json>> NoteResolver::usableSmart(QString book, QString chapter, QString node) {
  auto record = co_await store_.findNoteSmart(book, chapter, node);
  if (usable(record)) co_return record;
  co_return std::nullopt;
}

base::Task<std::optional<Json>> NoteResolver::usableCloud(QString book, QString chapter, QString node) {
  if (!cloud_) co_return std::nullopt;
  auto record = co_await cloud_->loadContent(book, chapter, node);
  if (usable(record)) co_return record;
  co_return std::nullopt;
}

base::Task<NoteLookup> NoteResolver::lookup(QString bookTitle, QString chapterTitle, QString nodeTitle,
                                            std::optional<QString> targetNodeText) {
  const QString node = nodeTitle.trimmed();
  const QString chapter = chapterTitle.trimmed();
  QString book = bookTitle.trimmed();
  // A book equal to the node title carries no information; cleared, it does not restrict the
  // search.
  if (book == node) book.clear();

  // The alias service takes the node before the chapter, unlike the load calls below.
  const notes::NoteResolvedPath resolved = co_await aliases_.resolvePath(book, node, chapter);
  const QString rBook = resolved.bookTitle;
  const QString rChapter = resolved.chapterTitle;
  const QString rNode = resolved.nodeTitle;

  std::optional<Json> found;
  // Direct loads need a book. The cited chapter is tried first, then no chapter, then the default
  // one; the conditions skip combinations already tried.
  if (!rBook.isEmpty()) {
    found = co_await usableLocal(rBook, rChapter, rNode);
    if (!found && !rChapter.isEmpty()) found = co_await usableLocal(rBook, QString(), rNode);
    if (!found && rChapter != notes::kDefaultChapter) found = co_await usableLocal(rBook, notes::kDefaultChapter, rNode);
  }
  if (!found) found = co_await usableSmart(rBook, rChapter, rNode);
  if (!found) {
    const QString stripped = stripDocumentExtension(rNode);
    if (stripped != rNode && !stripped.isEmpty()) found = co_await usableSmart(rBook, rChapter, stripped);
  }
  // Retries the cited titles when an alias replaced the book or node, in case the recorded rename
  // leads nowhere.
  if (!found && (rBook != book || rNode != node)) found = co_await usableSmart(book, chapter, node);
  if (!found && !rBook.isEmpty()) {
    found = co_await usableCloud(rBook, rChapter, rNode);
    if (!found) found = co_await usableCloud(rBook, QString(), rNode);
    if (!found) found = co_await usableCloud(rBook, notes::kDefaultChapter, rNode);
  }

  NoteLookup out;
  out.preferredBook = book.isEmpty() ? node : book;
  out.citedNode = node;
  if (!found) {
    out.candidates = co_await store_.loadAllValidNotes();
    co_return out;
  }
  const Json& record = *found;
  FoundNote note;
  // An empty stored book falls through to the resolved book and then the fallback book. Chapter
  // and node differ: an empty stored title is kept, and only a missing or null one is replaced.
  const QString storedBook = titleMember(record, "bookTitle").value_or(QString());
  note.book = !storedBook.isEmpty() ? storedBook : rBook.isEmpty() ? kNoteFallbackBook : rBook;
  note.chapter = titleMember(record, "chapterTitle").value_or(rChapter);
  note.node = titleMember(record, "nodeTitle").value_or(titleMember(record, "title").value_or(rNode));
  note.content = noteDocumentText(record);
  note.focus = refineTargetKeyword(targetNodeText);
  note.record = record;
  out.found = std::move(note);
  co_return out;
}

base::Task<> NoteResolver::rememberMapping(QString pickedBook, QString pickedNode, QString preferredBook,
                                           QString citedNode) {
  // The picked titles come first and the cited ones second; swapping the pairs would record the
  // rename backwards.
  co_await aliases_.recordRenameNode(pickedBook, pickedNode, preferredBook, citedNode);
}

}  // namespace hz::assistant
