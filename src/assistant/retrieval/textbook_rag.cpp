/*
 * Finds textbook passages by asking the backend first and searching the local texts only when that
 * brings nothing. The subject is normalised once and the same value goes to both halves. Locally,
 * each book is cut into paragraphs and indexed by character pairs on first use, its paragraphs are
 * scored against the query's tokens, and the best of each book are merged by length. The mutex
 * covers only loading and the cache; a loaded book is const and shared, so scoring needs no lock.
 */
#include "assistant/retrieval/textbook_rag.h"

#include "assistant/retrieval/rag_service.h"
#include "base/await.h"
#include "base/lanes.h"
#include "base/log.h"
#include "platform/app_paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QMutexLocker>
#include <QRegularExpression>

#include <algorithm>
#include <exception>

namespace hz::assistant {

namespace {

const QString kTextbookTag = QStringLiteral("TextbookRagService");

// A book is named by a folder of the library, never by a path.
bool isBookName(const QString& name) {
  // The test for a leading dot also refuses "." and "..", which would otherwise step out of the
  // book's own folder.
  return !name.isEmpty() && !name.startsWith(QLatin1Char('.')) && !name.contains(QLatin1Char('/')) &&
         !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}

// The first character fills the high 16 bits, so order counts: "ab" gives 0x00610062 and "ba"
// 0x00620061.
quint32 charPairKey(QChar a, QChar b) { return (quint32(a.unicode()) << 16) | b.unicode(); }

}  // namespace

// A book's paragraphs, their lower-cased text laid end to end (one line break between two,
// which no token holds), and for each pair of adjacent characters where it occurs there
// (ascending): a token's matches are among the places of its rarest pair.
struct TextbookLibrary::Book {
  QStringList paragraphs;
  QString lowered;
  std::vector<qsizetype> starts;  // where each paragraph begins in `lowered`
  QHash<quint32, std::vector<qsizetype>> places;
};

QStringList TextbookLibrary::books() const {
  if (root_.isEmpty()) return {};
  QStringList out;
  const QStringList names = QDir(root_).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
  for (const QString& name : names)
    if (!name.startsWith(QLatin1Char('.'))) out << name;
  return out;
}

QStringList TextbookLibrary::tokens(const QString& query) {
  // Blanks as Unicode has them (the ideographic space too), not ASCII's alone.
  static const QRegularExpression separators(QStringLiteral(u"[\\s,，.。？?！!/、]+"),
                                             QRegularExpression::UseUnicodePropertiesOption);
  QStringList out;
  // One-character pieces are dropped, as the index holds only pairs and could not look them up.
  // Repeated pieces stay and score once for each repeat.
  for (const QString& piece : query.toLower().split(separators, Qt::SkipEmptyParts))
    if (piece.size() >= 2) out << piece;
  return out;
}

QStringList TextbookLibrary::paragraphs(const QString& text) {
  static const QRegularExpression blankLines(QStringLiteral("(?:\\r?\\n){2,}"));
  QStringList out;
  QString current;
  // A line holding only spaces is no break, so the text on both sides of it stays one piece.
  for (const QString& raw : text.split(blankLines)) {
    const QString piece = raw.trimmed();
    if (piece.isEmpty()) continue;
    // The size counts line breaks already added but not the one about to be: a `current` of 300
    // still takes a piece of 200, and at 501 takes no more.
    if (current.size() + piece.size() <= kParagraphChars) {
      current += QLatin1Char('\n') + piece;
      continue;
    }
    // Trimming removes the line break that stands before the very first piece. If that piece is
    // over the limit, `current` is still empty here and nothing is stored.
    const QString done = current.trimmed();
    if (!done.isEmpty()) out << done;
    current = piece;
  }
  // The last paragraph has no successor to push it out, so it is stored here.
  const QString done = current.trimmed();
  if (!done.isEmpty()) out << done;
  return out;
}

std::shared_ptr<const TextbookLibrary::Book> TextbookLibrary::load(const QString& name) {
  // Held through reading and indexing, so two searches cannot build the same book twice; a search
  // that needs another book waits meanwhile.
  QMutexLocker lock(&mutex_);
  if (auto it = cache_.constFind(name); it != cache_.constEnd()) return it.value();
  QFile file(root_ + QLatin1Char('/') + name + QLatin1Char('/') + name + QStringLiteral(".txt"));
  if (!file.open(QIODevice::ReadOnly)) return nullptr;
  auto book = std::make_shared<Book>();
  book->paragraphs = paragraphs(QString::fromUtf8(file.readAll()));
  book->starts.reserve(static_cast<size_t>(book->paragraphs.size()));
  for (const QString& paragraph : std::as_const(book->paragraphs)) {
    if (!book->lowered.isEmpty()) book->lowered += QLatin1Char('\n');
    // Measured in the lowered text, not summed from the paragraphs, because lower-casing can
    // change a text's length.
    book->starts.push_back(book->lowered.size());
    book->lowered += paragraph.toLower();
  }
  const QString& text = book->lowered;
  // Going upwards keeps each list of places ascending, which searchBook relies on to walk the
  // paragraphs forwards only.
  for (qsizetype i = 0; i + 1 < text.size(); ++i)
    if (text[i] != QLatin1Char('\n') && text[i + 1] != QLatin1Char('\n')) book->places[charPairKey(text[i], text[i + 1])].push_back(i);
  cache_.insert(name, book);
  return book;
}

SourceChunks TextbookLibrary::searchBook(const QString& name, const Book& book, const QStringList& tokens) const {
  std::vector<int> score(static_cast<size_t>(book.paragraphs.size()), 0);
  // Indexes of the paragraphs with a hit, so that only these are sorted.
  std::vector<int> scored;
  const QStringView text(book.lowered);
  for (const QString& token : tokens) {
    // Picks the pair with the fewest places, to compare as few candidates as possible. If "bc" is
    // the rarest pair of "abc", `offset` is 1 and a match would start one character before each of
    // its places.
    const std::vector<qsizetype>* fewest = nullptr;
    qsizetype offset = 0;
    for (qsizetype i = 0; i + 1 < token.size(); ++i) {
      auto it = book.places.constFind(charPairKey(token[i], token[i + 1]));
      // A pair the book lacks proves that the whole token is absent, so the token is skipped.
      if (it == book.places.constEnd()) {
        fewest = nullptr;
        break;
      }
      if (!fewest || it->size() < fewest->size()) {
        fewest = &it.value();
        offset = i;
      }
    }
    if (!fewest) continue;
    // Matches in text order; per paragraph, one counts only where the previous one ended.
    size_t paragraph = 0;
    int count = 0;
    qsizetype freeFrom = 0;
    // Books the current token's hits for one paragraph. It must run before `paragraph` moves on
    // and once more after the last place, or the final hits would be lost.
    auto close = [&] {
      if (count == 0) return;
      // Each booking adds at least 18, so a score of 0 means the paragraph is not listed yet and
      // none is listed twice.
      if (score[paragraph] == 0) scored.push_back(static_cast<int>(paragraph));
      // Finding different tokens outweighs repeating one: a token found twice gives 21, two tokens
      // found once each give 36.
      score[paragraph] += 15 + 3 * count;
      count = 0;
    };
    for (qsizetype place : *fewest) {
      const qsizetype at = place - offset;
      // The pair marks only a candidate; the bounds and the full token are checked here, for
      // instance when a pair lies too near the start of the text.
      if (at < 0 || at + token.size() > text.size() || text.mid(at, token.size()) != token) continue;
      if (paragraph + 1 < book.starts.size() && at >= book.starts[paragraph + 1]) {
        close();
        while (paragraph + 1 < book.starts.size() && at >= book.starts[paragraph + 1]) ++paragraph;
        freeFrom = 0;
      }
      // Overlapping matches count once: "aa" in "aaa" matches at 0 and 1, but the second lies
      // before `freeFrom`, which is 2.
      if (at < freeFrom) continue;
      ++count;
      freeFrom = at + token.size();
    }
    close();
  }
  // Equal scores go to the earlier paragraph; std::sort keeps no order of its own among equals.
  std::sort(scored.begin(), scored.end(), [&score](int a, int b) { return score[a] != score[b] ? score[a] > score[b] : a < b; });
  if (scored.size() > static_cast<size_t>(kPerBook)) scored.resize(kPerBook);
  SourceChunks out;
  for (size_t k = 0; k < scored.size(); ++k) {
    SourceChunk c;
    // `k` is the rank in this result, not the paragraph's place in the book, so another query can
    // give the same paragraph another id. The page below is that rank plus one.
    c.id = QStringLiteral("textbook_%1_%2").arg(name).arg(k);
    c.sourceId = QStringLiteral("ref_lib_") + name;
    c.pageOrSlide = static_cast<int>(k) + 1;
    c.text = book.paragraphs[scored[k]];
    c.sourceType = QStringLiteral("textbook");
    c.sourceTitle = QStringLiteral("人卫教材《") + name + QStringLiteral("》官方参考");
    c.sourceExtra = QStringLiteral("核心课本章节段落");
    out.push_back(std::move(c));
  }
  return out;
}

SourceChunks TextbookLibrary::search(bool isAllSubjects, const QString& query, const std::optional<QString>& subject) {
  if (root_.isEmpty() || !QFileInfo(root_).isDir()) return {};
  const QStringList listed = books();
  QStringList chosen;
  // A missing or empty subject searches the whole list, just as the all-subjects flag does.
  if (!isAllSubjects && subject && !subject->isEmpty()) {
    // The subject may come from stored or cloud data: only a book of the list is read.
    if (isBookName(*subject) && listed.contains(*subject)) chosen << *subject;
  } else {
    chosen = listed;
  }
  if (chosen.isEmpty()) return {};
  const QStringList words = tokens(query);
  if (words.isEmpty()) return {};
  SourceChunks all;
  for (const QString& name : chosen) {
    const auto book = load(name);
    if (!book) continue;
    for (SourceChunk& c : searchBook(name, *book, words)) all.push_back(std::move(c));
  }
  // Longest first, whatever their scores: kept as the assistant has always ranked them.
  // Positions are sorted, not the chunks: GCC's optimiser misreads moves of their optional
  // members in a stable sort (-Wmaybe-uninitialized).
  std::vector<size_t> order(all.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Among passages of equal length the order of collection stands: books by name, then by score
  // within a book.
  std::stable_sort(order.begin(), order.end(), [&all](size_t a, size_t b) { return all[a].text.size() > all[b].text.size(); });
  SourceChunks out;
  for (size_t i = 0; i < order.size() && out.size() < static_cast<size_t>(kResults); ++i) out.push_back(std::move(all[order[i]]));
  return out;
}

TextbookRagService::TextbookRagService(Deps deps)
    : rag_(deps.rag), lane_(deps.lane), library_(std::make_shared<TextbookLibrary>(std::move(deps.libraryRoot))) {}

const QStringList& TextbookRagService::subjects() {
  static const QStringList list{QStringLiteral("内科学"), QStringLiteral("外科学"), QStringLiteral("妇产科学"),
                                QStringLiteral("儿科学"), QStringLiteral("神经病学"), QStringLiteral("精神病学"),
                                QStringLiteral("传染病学"), QStringLiteral("药理学"), QStringLiteral("核医学"),
                                QStringLiteral("病理学")};
  return list;
}

std::optional<QString> TextbookRagService::normalizeSubject(const std::optional<QString>& subject) {
  if (!subject) return std::nullopt;
  const QString text = subject->trimmed();
  if (text.isEmpty()) return std::nullopt;
  if (text == QStringLiteral("全部") || text == QStringLiteral("医学综合") || text == QStringLiteral("全科目"))
    return std::nullopt;
  // Containment is tested both ways and the first subject in the list wins: "内科" becomes "内科学",
  // and a text naming both "外科学" and "内科学" gives "内科学".
  for (const QString& s : subjects())
    if (text.contains(s) || s.contains(text)) return s;
  // Must come before the looser test below, which would turn "儿科护理学" into "儿科学" because of its
  // "儿科".
  if (text.endsWith(QStringLiteral("学"))) return text;
  // Two leading characters are enough here, so "儿科护理" becomes "儿科学".
  for (const QString& s : subjects())
    if (text.contains(s.left(2))) return s;
  return text;
}

// Starts empty: textbook texts are data supplied apart from the program, which ships none.
QString TextbookRagService::defaultLibraryRoot() {
  return platform::AppPaths::dataDir() + QStringLiteral("/reference_library");
}

base::Task<SourceChunks> TextbookRagService::searchLocalLibrary(bool isAllSubjects, QString query,
                                                                std::optional<QString> subject) {
  // The lambda captures this copy and not `this`, along with its own copies of the arguments, so
  // the worker uses nothing of the service.
  auto library = library_;
  QFuture<SourceChunks> work = base::runOn(
      lane_, [library, isAllSubjects, query, subject] { return library->search(isAllSubjects, query, subject); });
  co_return co_await base::waitFor(std::move(work));
}

base::Task<SourceChunks> TextbookRagService::retrieveTextbookChunks(bool isAllSubjects, QString query,
                                                                    std::optional<QString> subject) {
  const QString trimmed = query.trimmed();
  if (trimmed.isEmpty()) co_return SourceChunks{};
  // A subject that normalises to none without the flag sends the backend neither subject nor flag,
  // while the local search then covers all books.
  const std::optional<QString> normalized = isAllSubjects ? std::nullopt : normalizeSubject(subject);
  QString failure;
  if (rag_) {
    try {
      RetrieveOptions options;
      options.isAllSubjects = isAllSubjects;
      options.subject = normalized;
      QStringList types;
      types << QStringLiteral("textbook") << QStringLiteral("reference_library");
      SourceChunks chunks = co_await rag_->retrieveRelevantChunks(trimmed, types, TextbookLibrary::kResults, options);
      // An empty list may also mean no session or a failed request; each of these falls through to
      // the local library.
      if (!chunks.empty()) co_return chunks;
    } catch (const std::exception& e) {
      failure = QString::fromUtf8(e.what());
    }
    if (!failure.isEmpty()) base::logLine(kTextbookTag, QStringLiteral("云端教材检索异常: ") + failure);
  }
  // Cleared so that a backend message is not logged a second time as a local failure.
  failure.clear();
  try {
    SourceChunks local = co_await searchLocalLibrary(isAllSubjects, trimmed, normalized);
    if (!local.empty()) co_return local;
  } catch (const std::exception& e) {
    failure = QString::fromUtf8(e.what());
  }
  if (!failure.isEmpty()) base::logLine(kTextbookTag, QStringLiteral("本地教材检索异常: ") + failure);
  co_return SourceChunks{};
}

}  // namespace hz::assistant
