#include "notes/core/search_index.h"

#include "base/hash.h"
#include "notes/core/note_search_text.h"

#include <sqlite3.h>

#include <algorithm>
#include <unordered_set>

namespace hz::notes {

namespace {

int utf8Length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead >> 5) == 0x6) return 2;
  if ((lead >> 4) == 0xE) return 3;
  if ((lead >> 3) == 0x1E) return 4;
  return 1;
}

int gramCreate(void*, const char**, int, Fts5Tokenizer** out) {
  // Stateless: any non-null handle will do.
  static int handle = 0;
  *out = reinterpret_cast<Fts5Tokenizer*>(&handle);
  return SQLITE_OK;
}

void gramDelete(Fts5Tokenizer*) {}

// A text is indexed as its trigrams, one per character position, so that a phrase of a
// query's trigrams finds it anywhere; a character outside ASCII is also indexed alone at its
// position (beside its trigram), so that one or two Chinese characters are a phrase too.
// ASCII letters alone would make very long lists for nothing a user searches for.
int gramTokenize(Fts5Tokenizer*, void* ctx, int flags, const char* text, int size,
                 int (*token)(void*, int, const char*, int, int, int)) {
  std::vector<int> starts;
  starts.reserve(static_cast<std::size_t>(size) + 1);
  for (int i = 0; i < size;) {
    starts.push_back(i);
    i = std::min(size, i + utf8Length(static_cast<unsigned char>(text[i])));
  }
  const int count = static_cast<int>(starts.size());
  starts.push_back(size);
  auto emit = [&](int tflags, int from, int chars) {
    return token(ctx, tflags, text + starts[from], starts[from + chars] - starts[from], starts[from], starts[from + chars]);
  };
  int rc = SQLITE_OK;
  if (flags & FTS5_TOKENIZE_QUERY) {
    const int width = count >= 3 ? 3 : 1;
    for (int k = 0; k + width <= count && rc == SQLITE_OK; ++k) rc = emit(0, k, width);
    return rc;
  }
  for (int k = 0; k < count && rc == SQLITE_OK; ++k) {
    const bool wide = static_cast<unsigned char>(text[starts[k]]) >= 0x80;
    const bool trigram = k + 3 <= count;
    // Every position gets one token of its own, so that positions stay those of the text.
    if (wide || !trigram) {
      rc = emit(0, k, 1);
      if (rc == SQLITE_OK && trigram) rc = emit(FTS5_TOKEN_COLOCATED, k, 3);
    } else {
      rc = emit(0, k, 3);
    }
  }
  return rc;
}

fts5_api* fts5Api(sqlite3* db) {
  fts5_api* api = nullptr;
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT fts5(?1)", -1, &st, nullptr) != SQLITE_OK) return nullptr;
  sqlite3_bind_pointer(st, 1, static_cast<void*>(&api), "fts5_api_ptr", nullptr);
  sqlite3_step(st);
  sqlite3_finalize(st);
  return api;
}

}  // namespace

bool registerSearchTokenizer(sqlite3* db) {
  fts5_api* api = fts5Api(db);
  if (!api) return false;
  fts5_tokenizer tokenizer{gramCreate, gramDelete, gramTokenize};
  return api->xCreateTokenizer(api, kSearchTokenizer, nullptr, &tokenizer, nullptr) == SQLITE_OK;
}

bool indexAnswers(const QString& foldedQuery) {
  const QList<uint> chars = foldedQuery.toUcs4();
  if (chars.size() >= 3) return true;
  return !chars.isEmpty() && std::all_of(chars.begin(), chars.end(), [](uint c) { return c >= 0x80; });
}

QString indexPhrase(const QString& foldedQuery) {
  return QLatin1Char('"') + QString(foldedQuery).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

std::vector<SearchChunk> searchChunks(const QStringList& fields) {
  // About sixteen fields a chunk: a map's edit rewrites a few hundred characters of index.
  constexpr quint64 kCutMask = 15;
  constexpr qsizetype kMaxChunkBytes = 4096;
  std::vector<SearchChunk> out;
  std::unordered_set<qint64> seen;
  QByteArray current;
  auto flush = [&] {
    if (current.isEmpty()) return;
    const auto hash = static_cast<qint64>(base::fnv1a64(current));
    if (seen.insert(hash).second) out.push_back(SearchChunk{hash, current});
    current.clear();
  };
  for (const QString& field : fields) {
    if (field.isEmpty()) continue;
    const QByteArray bytes = field.toUtf8();
    current += bytes;
    current += kFieldEnd;
    if ((base::fnv1a64(bytes) & kCutMask) == kCutMask || current.size() >= kMaxChunkBytes) flush();
  }
  flush();
  return out;
}

}  // namespace hz::notes
