/*
 * Finds the topics in a user's mind maps that fit a text fragment, and writes the fragment into
 * the topic chosen. For a search, stored records become notes, the notes' trees are flattened into
 * one list, and retrieved chunks and a local point score both feed one candidate table, which is
 * ranked and cut to a few results. For a write, the record is loaded anew, its tree changed, and
 * the document saved with the rest of its content kept. Flattened items and candidate entries
 * point into the notes, so the notes must outlive them and keep their shape during a search.
 */
#include "extensions/core/knowledge_absorber.h"

#include "base/await.h"
#include "base/lanes.h"
#include "base/log.h"
#include "mindmap/model/map_event_reader.h"

#include <QFuture>
#include <QHash>
#include <QPointer>
#include <QUuid>

#include <algorithm>
#include <array>

namespace hz::extensions {

namespace absorber {

namespace {

using mindmap::RavelNode;

// The order counts, because tokens takes the first word that fits: "随着" stands before "随", or a
// lone "着" would be left in the text.
const QStringList& connectorWords() {
  static const QStringList words = {"是因为", "由于", "导致", "引起", "通过", "造成", "提示", "表现", "排出", "破坏",
                                    "减少", "增加", "以及", "并且", "可以", "产生", "随着", "伴有", "随"};
  return words;
}

// Filters whole tokens and the pieces cut from them in keywords; words added from the expansion
// table are not checked against it.
const QStringList& stopWords() {
  static const QStringList words = {"是因为", "由于", "导致", "引起", "这个", "那个", "减少", "增加", "排出", "破坏", "等等",
                                    "可以", "并且", "以及", "一般", "通常", "造成", "提示", "表现", "如果", "出现"};
  return words;
}

// A row applies when a token contains its key, so "轮状病毒" pulls in the row of "病毒". The table also
// tells Needles which keywords are real words.
const std::vector<std::pair<QString, QStringList>>& expansions() {
  static const std::vector<std::pair<QString, QStringList>> table = {
      {"肠炎", {"消化系统", "腹泻", "小儿腹泻", "儿科", "消化"}},
      {"病毒", {"病毒性肠炎", "轮状病毒", "感染"}},
      {"腹泻", {"消化系统", "肠道", "排便", "脱水"}},
      {"吸收", {"消化吸收", "吸收不良", "小肠", "营养"}},
      {"脂肪", {"脂肪泻", "脂肪吸收", "胰腺", "消化"}},
      {"绒毛", {"小肠绒毛", "黏膜", "肠壁"}},
      {"大便", {"粪便", "腹泻", "消化道"}},
      {"心衰", {"循环系统", "心力衰竭", "水肿", "内科"}},
      {"肺炎", {"呼吸系统", "肺部感染", "咳嗽", "儿科"}},
  };
  return table;
}

bool isSeparator(QChar c) {
  static const QString separators = QStringLiteral("->→=~_,./\\|()[]{}+，。！？、；：“”‘’（）");
  return c.isSpace() || separators.contains(c);
}

// One node of one note, flattened for matching. Its path (the note title, then the titles
// down to it) is made only for the few candidates shown: the parent's place leads to it.
struct FlatItem {
  int note = 0;
  // Borrowed from the note's tree; adding or removing topics there while items exist would leave
  // this pointer dangling.
  const RavelNode* node = nullptr;
  int parent = -1;  // the parent's place among the items; -1 for a root
  int depth = 0;
};

void flattenInto(std::vector<FlatItem>& out, int note, const RavelNode& node, int parent, int depth) {
  // The place is taken before the push and handed to the children as an index, since the vector
  // may move its elements as it grows.
  const int at = static_cast<int>(out.size());
  out.push_back({note, &node, parent, depth});
  for (const RavelNode& child : node.children) flattenInto(out, note, child, at, depth + 1);
}

// Every note's nodes in pre-order: a parent comes before its children, a note's nodes together.
std::vector<FlatItem> flatten(const std::vector<AbsorberNote>& notes) {
  std::vector<FlatItem> out;
  for (int n = 0; n < static_cast<int>(notes.size()); ++n)
    if (notes[n].root) flattenInto(out, n, *notes[n].root, -1, 0);
  return out;
}

// A root contributes the note title and not its own text: for the note "A" with the root "B" and
// its child "C", the child's path is "A > C".
QString pathOf(const std::vector<FlatItem>& items, const std::vector<AbsorberNote>& notes, size_t at) {
  const FlatItem& item = items[at];
  if (item.parent < 0) return notes[item.note].noteTitle;
  return pathOf(items, notes, size_t(item.parent)) + QStringLiteral(" > ") + item.node->text.trimmed();
}

// The candidates of one search, keyed by node id in order of first insertion. A search over a
// large library keeps thousands: each is held as its topic and score, and only those handed
// out are made into full candidates.
class Candidates {
 public:
  struct Entry {
    const AbsorberNote* note = nullptr;
    const FlatItem* item = nullptr;
    QString matchType;
    QString reason;
    double score = 0;
  };
  // A second hit on an id is merged into the first. The better score gains 0.05 up to 0.99, so
  // 0.50 and 0.60 give 0.65; differing match types become "hybrid". An old reason that names RAG
  // is kept as it is, otherwise the new reason is put in front of it.
  void upsert(const AbsorberNote& note, const FlatItem& item, const QString& matchType, const QString& reason, double score) {
    const QString& id = item.node->id;
    if (const auto at = index_.constFind(id); at != index_.constEnd()) {
      Entry& old = list_[*at];
      Entry next{&note, &item, old.matchType == matchType ? matchType : QStringLiteral("hybrid"),
                 old.reason.contains(QStringLiteral("RAG")) ? old.reason : reason + QStringLiteral(" / ") + old.reason,
                 std::min(std::max(old.score, score) + 0.05, 0.99)};
      old = std::move(next);
      return;
    }
    // The index holds the place the entry is about to take, so it must be read before the push.
    index_.insert(id, list_.size());
    list_.push_back({&note, &item, matchType, reason, score});
  }
  void reserve(size_t more) {
    list_.reserve(list_.size() + more);
    index_.reserve(qsizetype(list_.size() + more));
  }
  const std::vector<Entry>& entries() const { return list_; }
  static QString nodeTextOf(const Entry& e) { return e.item->node->text.isEmpty() ? QStringLiteral("主主题") : e.item->node->text; }
  static KnowledgeCandidate candidateOf(const Entry& e, const std::vector<FlatItem>& items, const std::vector<AbsorberNote>& notes) {
    KnowledgeCandidate c;
    c.bookTitle = e.note->bookTitle;
    c.storedBookTitle = e.note->storedBookTitle;
    c.chapterTitle = e.note->chapterTitle;
    c.noteTitle = e.note->noteTitle;
    c.nodeId = e.item->node->id;
    c.nodeText = nodeTextOf(e);
    // The item's place is found by pointer subtraction, so the entry must point into this very
    // vector, unchanged since the search.
    c.path = pathOf(items, notes, size_t(e.item - items.data()));
    // Hands on the note's own tree and not a copy of its topics; absorbToNode later writes the
    // saved state through this pointer.
    c.rootNode = e.note->root;
    c.score = e.score;
    c.matchType = e.matchType;
    c.reason = e.reason;
    return c;
  }

 private:
  std::vector<Entry> list_;
  QHash<QString, size_t> index_;
};

// Ties retrieved chunks to topics in two ways. A source id with the note prefix picks the one best
// topic of the notes it names, and a source title takes each topic that the chunk text also holds.
// One chunk can do both, and upsert then merges the hits.
void alignChunks(const QString& fragment, const std::vector<AbsorberNote>& notes, const std::vector<FlatItem>& items,
                 const std::vector<RetrievedChunk>& chunks, const QStringList& entities, Candidates& out) {
  static const QString notePrefix = QStringLiteral("我的笔记 - ");
  Q_UNUSED(fragment);
  for (int i = 0; i < static_cast<int>(chunks.size()); ++i) {
    const QString sourceId = chunks[i].sourceId.trimmed();
    const QString sourceTitle = chunks[i].sourceTitle.trimmed();
    const QString text = chunks[i].text.trimmed();
    if (sourceId.startsWith(notePrefix)) {
      QString rest = sourceId;
      rest.remove(rest.indexOf(notePrefix), notePrefix.size());
      // The first piece is the book and the last the note, with anything between ignored:
      // "内科/循环/心衰" gives "内科" and "心衰". Without a slash, both are the same text.
      const QStringList pieces = rest.trimmed().split(QLatin1Char('/'));
      const QString book = pieces.first().trimmed();
      const QString title = pieces.last().trimmed();
      const FlatItem* best = nullptr;
      double bestScore = 0;
      for (const FlatItem& item : items) {
        const AbsorberNote& note = notes[item.note];
        if (!note.bookTitle.contains(book) || !note.noteTitle.contains(title)) continue;
        const QString nodeText = item.node->text.trimmed();
        const QString content = item.node->content.trimmed();
        const QString path = pathOf(items, notes, size_t(&item - items.data()));
        double score = 0;
        // An entity scores once per topic, in the best place it is found: 10 in the title with
        // three or more characters, 5 with two, 3 in the path alone.
        for (const QString& e : entities) {
          if (e.size() >= 3 && nodeText.contains(e)) score += 10;
          else if (e.size() == 2 && nodeText.contains(e)) score += 5;
          else if (path.contains(e)) score += 3;
        }
        if (!nodeText.isEmpty() && text.contains(nodeText)) score += 2;
        if (!content.isEmpty() && text.contains(content.left(20))) score += 1.5;
        // The strict comparison keeps the earlier topic on a tie, which in pre-order is the one
        // nearer the start of the note.
        if (!best || score > bestScore) {
          best = &item;
          bestScore = score;
        }
      }
      // A title overlap (2) or a content overlap (1.5) alone is too weak, but together they make
      // 3.5 and pass, as does a single entity in the path. The score handed on follows the chunk's
      // rank and not these points: 0.98 for the first chunk, 0.97 for the second, never below
      // 0.90.
      if (best && bestScore >= 3)
        out.upsert(notes[best->note], *best, QStringLiteral("rag"),
                   QStringLiteral("云空间已有 RAG 命中导图《") + title + QStringLiteral("》+ 实体对齐"),
                   std::clamp(0.98 - 0.01 * i, 0.90, 0.99));
    }
    if (!sourceTitle.isEmpty()) {
      for (const FlatItem& item : items) {
        const AbsorberNote& note = notes[item.note];
        if (!note.bookTitle.contains(sourceTitle) && !note.noteTitle.contains(sourceTitle)) continue;
        const QString nodeText = item.node->text.trimmed();
        const bool entity = std::any_of(entities.begin(), entities.end(),
                                        [&](const QString& e) { return e.size() >= 3 && nodeText.contains(e); });
        // The entity test also rules out empty titles, which the chunk text would otherwise always
        // contain. By rank the score is 0.92, 0.90, 0.88 and so on, down to a floor of 0.85.
        if (entity && text.contains(nodeText))
          out.upsert(note, item, QStringLiteral("rag"), QStringLiteral("匹配云端教材《") + sourceTitle + QStringLiteral("》知识切片"),
                     std::clamp(0.92 - 0.02 * i, 0.85, 0.95));
      }
    }
  }
}

// The local score of one topic, with the hits that made it; none below the threshold.
struct LocalHit {
  // Raw points, not yet the 0 to 1 score of a candidate; matchLocally divides them by 25.
  double total = 0;
  QString reason;
};

// Which characters a text holds, folded into 256 bits: a needle with a character the text
// lacks cannot be in it, so most comparisons end without a search (64 bits were too few for
// the many characters of a Chinese content).
struct CharMask {
  std::array<quint64, 4> bits{};
  // A "no" is certain, a "yes" is not: characters whose codes differ by a multiple of 256 share a
  // bit, so a covered needle must still be searched for.
  bool covers(const CharMask& needle) const {
    return (needle.bits[0] & ~bits[0]) == 0 && (needle.bits[1] & ~bits[1]) == 0 && (needle.bits[2] & ~bits[2]) == 0 &&
           (needle.bits[3] & ~bits[3]) == 0;
  }
};

CharMask charMask(const QString& text) {
  CharMask mask;
  for (QChar c : text) {
    // "A" has the code 65 and so sets bit 1 of the second word.
    const unsigned bit = c.unicode() % 256;
    mask.bits[bit / 64] |= quint64(1) << (bit % 64);
  }
  return mask;
}

// The texts looked for in every topic: the fragment's entities, then its keywords, then the
// words of a mechanism. None holds a space or ">", so a needle lies in a path exactly when it
// lies in one of the titles the path joins: a topic's path hits are its parent's and its own.
class Needles {
 public:
  // Keeps pointers to the strings and does not copy them, so the three lists must stay alive and
  // unchanged as long as this object.
  Needles(const QStringList& entities, const QStringList& words, const QStringList& mechanism) {
    for (const QStringList* list : {&entities, &words, &mechanism})
      for (const QString& t : *list) list_.push_back({&t, charMask(t)});
    entities_ = size_t(entities.size());
    words_ = size_t(words.size());
    // Bits are packed 64 to a word, rounded up: 64 needles need one word, 65 need two.
    blocks_ = (list_.size() + 63) / 64;
    // Asked of every keyword of every topic scored: judged once here.
    namedWords_.reserve(list_.size());
    // Must come last, as judgeWord reads the finished list and both counts.
    for (size_t i = 0; i < list_.size(); ++i) namedWords_.push_back(judgeWord(i));
  }
  size_t blocks() const { return blocks_; }
  size_t entities() const { return entities_; }
  size_t words() const { return words_; }
  size_t mechanismFrom() const { return entities_ + words_; }
  size_t count() const { return list_.size(); }
  const QString& text(size_t i) const { return *list_[i].text; }
  // Sets the bit of every needle the text holds.
  void mark(const QString& text, quint64* bits) const {
    // Bits are only added and never cleared, so the caller passes zeroed words when it wants the
    // hits of this text alone.
    if (text.isEmpty()) return;
    const CharMask mask = charMask(text);
    for (size_t i = 0; i < list_.size(); ++i)
      if (mask.covers(list_[i].mask) && text.contains(*list_[i].text)) bits[i / 64] |= quint64(1) << (i % 64);
  }
  static bool has(const quint64* bits, size_t i) { return (bits[i / 64] >> (i % 64)) & 1; }
  // Whether a hit of this needle may be named in a reason: a whole token, a mechanism word or
  // a word of the expansion table; a 2- or 3-character piece cut from a token ("性黄") is not.
  bool isWord(size_t i) const { return namedWords_[i]; }

 private:
  bool judgeWord(size_t i) const {
    // Entities and mechanism words can always be named; the checks below concern the keywords
    // between them.
    if (i < entities_ || i >= mechanismFrom()) return true;
    const QString& t = *list_[i].text;
    for (size_t e = 0; e < entities_; ++e)
      if (*list_[e].text == t) return true;
    for (const auto& [key, more] : expansions())
      if (key == t || more.contains(t)) return true;
    return false;
  }

  struct Needle {
    const QString* text;
    CharMask mask;
  };
  std::vector<Needle> list_;
  size_t entities_ = 0, words_ = 0, blocks_ = 0;
  std::vector<bool> namedWords_;
};

// Holds references to the fragment and the needles, so it must not outlive the search that made
// it.
struct LocalQuery {
  const QString& fragment;
  const Needles& needles;
  bool causal = false;
};

// The first three different hits, in the order found: all a reason shows.
class FirstHits {
 public:
  // Stores the address and not the text, so a string passed in must live until reason has been
  // called.
  void add(const QString& h) {
    if (count_ == 3) return;
    for (int i = 0; i < count_; ++i)
      if (*hits_[i] == h) return;
    hits_[count_++] = &h;
  }
  QString reason() const {
    // A topic can score without a nameable hit, for instance through cut pieces alone; the reason
    // is then a general phrase.
    if (count_ == 0) return QStringLiteral("医学特征语义契合");
    QString joined = *hits_[0];
    for (int i = 1; i < count_; ++i) joined += QStringLiteral("、") + *hits_[i];
    return QStringLiteral("命中「") + joined + QStringLiteral("」等医学核心特征");
  }

 private:
  std::array<const QString*, 3> hits_{};
  int count_ = 0;
};

// One topic scored from the needles its title, content and path hold. `titleWord` is the
// first keyword in the note's title, if any.
std::optional<LocalHit> scoreLocally(const LocalQuery& q, const FlatItem& item, const quint64* text, const quint64* content,
                                     const quint64* path, const QString* titleWord) {
  static const QString causalChain = QStringLiteral("因果推导链");
  const Needles& n = q.needles;
  const QString nodeText = item.node->text.trimmed();
  qsizetype cut = nodeText.size();
  // The heading ends at the earliest colon or opening bracket of either width: "心衰：病因" has the
  // heading "心衰".
  for (QChar c : QStringLiteral(":：(（")) {
    const qsizetype at = nodeText.indexOf(c);
    if (at >= 0) cut = std::min(cut, at);
  }
  const QString head = nodeText.left(cut).trimmed();
  double total = 0;
  FirstHits hits;
  bool entityInNode = false;
  bool entityInPath = false;
  // Each entity takes the first rung it reaches: 32 for three or more characters in the title, 20
  // for a shorter one in the heading, 10 for a longer one in the path alone. A two-character
  // entity elsewhere earns nothing here but still sets the flags used below.
  for (size_t e = 0; e < n.entities(); ++e) {
    const QString& entity = n.text(e);
    const qsizetype size = entity.size();
    const bool inText = Needles::has(text, e);
    const bool inPath = Needles::has(path, e);
    entityInNode = entityInNode || inText || inPath;
    entityInPath = entityInPath || inPath;
    // The heading is part of the title: only a needle of the title can be in it.
    if (size >= 3 && inText) total += 32, hits.add(entity);
    else if (size >= 2 && inText && head.contains(entity)) total += 20, hits.add(entity);
    else if (size >= 3 && inPath) total += 10, hits.add(entity);
  }
  // The opposite direction: here the fragment holds the topic's title, or at least its heading.
  // One-character titles are left out, as they would match nearly anything.
  if (nodeText.size() >= 2) {
    if (q.fragment.contains(nodeText)) total += 12, hits.add(nodeText);
    else if (head.size() >= 2 && q.fragment.contains(head)) total += 10, hits.add(head);
  }
  // A keyword counts once, where it weighs most: title 2.5, content 1.5, path 0.8. Cut pieces add
  // points but are not named. For the fragment "轮状病毒" and a topic with just that title, the entity
  // gives 32, the title inside the fragment 12, and six keywords 15, together 59 before any note
  // title bonus.
  for (size_t w = n.entities(); w < n.mechanismFrom(); ++w) {
    const bool named = n.isWord(w);
    if (Needles::has(text, w)) total += 2.5, named ? hits.add(n.text(w)) : void();
    else if (Needles::has(content, w)) total += 1.5, named ? hits.add(n.text(w)) : void();
    else if (Needles::has(path, w)) total += 0.8, named ? hits.add(n.text(w)) : void();
  }
  // Added once per topic however many keywords the note title holds, so a well-named note lifts
  // its topics only slightly.
  if (titleWord) total += 1.2, hits.add(*titleWord);
  // The bonus needs all three: a causal fragment, an entity in the path, and a mechanism word in
  // the topic's own title.
  if (q.causal && entityInPath) {
    bool mechanism = false;
    for (size_t m = n.mechanismFrom(); m < n.count() && !mechanism; ++m) mechanism = Needles::has(text, m);
    if (mechanism) total += 5, hits.add(causalChain);
  }
  // Below 2 points a topic is dropped. From 2 up to 5 it stays only when an entity lies in its
  // title or path: one keyword in the title (2.5) needs that support, two (5) do not.
  if (total < 2 || (total < 5 && !entityInNode)) return std::nullopt;
  return LocalHit{total, hits.reason()};
}

void matchLocally(const QString& fragment, const std::vector<AbsorberNote>& notes, const std::vector<FlatItem>& items,
                  const QStringList& entities, const QStringList& words, Candidates& out, base::Lane* lane) {
  static const QStringList causalWords = {"是因为", "由于", "导致", "引起", "破坏", "减少", "增加", "受损", "排出"};
  static const QStringList mechanismWords = {"机制", "病理", "病因", "吸收", "生理"};
  // Borrows the strings of both parameters and of the static list, all of which outlive this call.
  const Needles needles(entities, words, mechanismWords);
  LocalQuery q{fragment, needles};
  q.causal = std::any_of(causalWords.begin(), causalWords.end(), [&](const QString& w) { return fragment.contains(w); });
  // Each character of the list counts by itself, so a lone "-" or ">" already makes the fragment
  // causal.
  for (QChar c : QStringLiteral("->→=~"))
    if (fragment.contains(c)) q.causal = true;
  // Whole notes in blocks spread over the lane (the calling thread takes part, so this also
  // finishes when the lane is busy); the hits are then kept in topic order.
  constexpr size_t kBlock = 2048;
  std::vector<std::pair<size_t, size_t>> blocks;
  // A block closes at the first root at or after 2048 items: if one note covers places 2000 to
  // 2600, the first block ends before 2601. A single large note can therefore make a block much
  // longer than 2048.
  for (size_t from = 0; from < items.size();) {
    size_t to = std::min(items.size(), from + kBlock);
    while (to < items.size() && items[to].parent >= 0) ++to;  // a note is not split
    blocks.emplace_back(from, to);
    from = to;
  }
  using Hits = std::vector<std::pair<size_t, LocalHit>>;
  const size_t width = needles.blocks();
  const std::function<Hits(const std::pair<size_t, size_t>&)> scoreBlock = [&](const std::pair<size_t, size_t>& block) {
    Hits hits;
    const size_t from = block.first, count = block.second - block.first;
    // One row of zeroed words per topic, in flat arrays: the bits of topic k start at k * width.
    // The title row is reused from note to note, hence the reset at each root.
    std::vector<quint64> text(count * width), content(count * width), path(count * width), title(width);
    const QString* titleWord = nullptr;
    for (size_t k = 0; k < count; ++k) {
      const FlatItem& item = items[from + k];
      quint64* t = &text[k * width];
      quint64* p = &path[k * width];
      needles.mark(item.node->text, t);
      needles.mark(item.node->content, &content[k * width]);
      if (item.parent < 0) {
        // A root's path is the note's title; its own title is not in it.
        std::fill(title.begin(), title.end(), 0);
        needles.mark(notes[item.note].noteTitle, title.data());
        std::copy(title.begin(), title.end(), p);
        // Looked up once per note and then shared by its topics. A block starts with a root, so
        // this is set before a child is scored.
        titleWord = nullptr;
        for (size_t w = needles.entities(); w < needles.mechanismFrom() && !titleWord; ++w)
          if (Needles::has(title.data(), w)) titleWord = &needles.text(w);
      } else {
        // Places are global but rows count from the start of the block: in a block from 2601, the
        // parent 2605 has row 4. The parent comes earlier in the same block, so its row is already
        // filled, and its bits joined with the topic's title bits make the path bits.
        const quint64* up = &path[(size_t(item.parent) - from) * width];
        for (size_t b = 0; b < width; ++b) p[b] = up[b] | t[b];
      }
      if (std::optional<LocalHit> h = scoreLocally(q, item, t, &content[k * width], p, titleWord))
        hits.emplace_back(from + k, std::move(*h));
    }
    return hits;
  };
  // Each block writes to its own slot, so the threads need no lock, and the merge below does not
  // depend on which block finishes first.
  std::vector<Hits> scored(blocks.size());
  base::forEachPiece(lane, lane ? lane->size() : 0, blocks.size(),
                     [&](int, size_t i) { scored[i] = scoreBlock(blocks[i]); });
  // The sum is an upper bound for the new entries, since hits on an id already present are merged.
  size_t total = 0;
  for (const Hits& hits : scored) total += hits.size();
  out.reserve(total);
  const QString local = QStringLiteral("local");
  // 25 points stand for a full score: 20 points give 0.8, 5 points would give 0.2 and are raised
  // to 0.5, and from 24.75 on the result stays at 0.99. Entries left by alignChunks merge with
  // these hits in upsert.
  for (const Hits& hits : scored)
    for (const auto& [i, h] : hits) out.upsert(notes[items[i].note], items[i], local, h.reason, std::clamp(h.total / 25.0, 0.5, 0.99));
}

}  // namespace

// Works in three passes: separators become single spaces, connector words become spaces, and the
// rest is split into pieces of two or more characters. "肠炎导致腹泻" gives "肠炎" and "腹泻".
QStringList tokens(const QString& fragment) {
  QString spaced;
  for (QChar c : fragment) {
    if (isSeparator(c)) {
      if (!spaced.endsWith(QLatin1Char(' '))) spaced += QLatin1Char(' ');
    } else {
      spaced += c;
    }
  }
  QString cleaned;
  for (qsizetype at = 0; at < spaced.size();) {
    bool replaced = false;
    // The first listed word that fits at this place wins, and the scan goes on behind it; without
    // a fit, one character is copied.
    for (const QString& w : connectorWords()) {
      if (QStringView(spaced).mid(at).startsWith(w)) {
        cleaned += QLatin1Char(' ');
        at += w.size();
        replaced = true;
        break;
      }
    }
    if (!replaced) cleaned += spaced[at++];
  }
  QStringList out;
  for (const QString& piece : cleaned.split(QLatin1Char(' '))) {
    const QString t = piece.trimmed();
    if (t.size() >= 2) out << t;
  }
  return out;
}

// Longest first, with equal lengths in the order of the text. The scoring walks this order and a
// reason names only its first three hits, so the most specific entities are the ones shown.
QStringList coreEntities(const QString& fragment) {
  QStringList unique;
  for (const QString& t : tokens(fragment.trimmed()))
    if (!unique.contains(t)) unique << t;
  std::stable_sort(unique.begin(), unique.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
  return unique;
}

QStringList keywords(const QString& fragment) {
  QStringList set;
  // Keeps the order of first insertion without duplicates, which matters because of the cut at the
  // end.
  const auto add = [&set](const QString& w, bool checkStop) {
    if (checkStop && stopWords().contains(w)) return;
    if (!set.contains(w)) set << w;
  };
  for (const QString& t : tokens(fragment.trimmed())) {
    add(t, true);
    // A token of four characters gives three pieces of two and two pieces of three, inserted by
    // starting place.
    for (qsizetype i = 0; i + 1 < t.size(); ++i) {
      add(t.mid(i, 2), true);
      if (i + 3 <= t.size()) add(t.mid(i, 3), true);
    }
    for (const auto& [key, more] : expansions()) {
      if (!t.contains(key)) continue;
      add(key, false);
      for (const QString& m : more) add(m, false);
    }
  }
  // Caps the needles compared with each topic. Words come in token order, so in a long fragment
  // the later tokens are the ones cut off.
  return set.mid(0, 30);
}

// Where a stored document keeps its root: a document's "rootNode", or that of the map in a
// .qmind wrapper (the guide map every account receives is stored so); none for a bare node.
template <class J>
J* rootNodeIn(J& doc) {
  // A root at the top level wins over one inside a wrapper. The pointer leads into the document
  // passed in, so withRoot can assign through it, and it must not be used after that document is
  // gone.
  if (auto it = doc.find("rootNode"); it != doc.end() && it->is_object()) return &*it;
  if (auto f = doc.find("format"); f != doc.end() && *f == "qmind")
    if (auto m = doc.find("mindMap"); m != doc.end() && m->is_object())
      if (auto it = m->find("rootNode"); it != m->end() && it->is_object()) return &*it;
  return nullptr;
}

namespace {

// "skipped" is final and leaves the record out, while "slowPath" asks the caller to parse the text
// again as a JSON value.
enum class FastRead { taken, skipped, slowPath };

// A stored map text read straight into its tree, without a JSON value in between (the map
// reader's own events). Only a clean document or bare topic is taken here; anything else goes
// the way of the JSON value, so both readings agree.
FastRead readMapText(const std::string& text, RavelNode& root) {
  // The byte array borrows the characters of the text without copying, so the text must stay in
  // place while it is parsed.
  mindmap::detail::ParsedMapText parsed =
      mindmap::detail::parseMapText(QByteArray::fromRawData(text.data(), static_cast<qsizetype>(text.size())), true);
  if (!parsed.isJson || !parsed.topIsObject) return FastRead::skipped;
  if (parsed.format == "qmind") return FastRead::slowPath;  // a .qmind file: its map lies under "mindMap"
  mindmap::detail::MapCandidate& c = parsed.top;
  // With a root node present, the document is judged by its own error flag; without one, the whole
  // object is read as a bare topic. The output is assigned only when the text is taken.
  if (c.hasRootNode) {
    if (c.documentError) return FastRead::slowPath;
    root = std::move(c.root);
    return FastRead::taken;
  }
  if (c.nodeError) return FastRead::skipped;
  root = std::move(c.node);
  return FastRead::taken;
}

}  // namespace

// The first three fields of a record are the book, the chapter and the title. Deleted records,
// those without a map and unreadable ones are skipped silently, so the result can be shorter than
// the input and places in the two lists do not correspond.
std::vector<AbsorberNote> notesFromListing(const std::vector<std::tuple<QString, QString, QString, base::Json>>& records) {
  std::vector<AbsorberNote> out;
  for (const auto& [book, chapter, title, record] : records) {
    if (!record.is_object()) continue;
    if (auto d = record.find("is_deleted"); d != record.end() && d->is_boolean() && d->get<bool>()) continue;
    auto ravel = record.find("ravel");
    if (ravel == record.end() || ravel->is_null()) continue;
    if (ravel->is_string()) {
      RavelNode root;
      const FastRead read = readMapText(ravel->get_ref<const std::string&>(), root);
      if (read == FastRead::skipped) continue;
      if (read == FastRead::taken) {
        AbsorberNote note;
        note.root = std::make_shared<RavelNode>(std::move(root));
        // The shown name gets a placeholder for an empty book, while the stored name below stays
        // as it came, because absorbToNode loads and saves by it.
        note.bookTitle = book.isEmpty() ? QStringLiteral("未分类") : book;
      note.storedBookTitle = book;
        note.chapterTitle = chapter;
        // An untitled note is shown under the text of its root topic.
        note.noteTitle = title.isEmpty() ? note.root->text : title;
        out.push_back(std::move(note));
        continue;
      }
    }
    // Reached by maps stored as objects and by texts the fast reader sent on; other types leave
    // the document empty and are skipped.
    std::optional<base::Json> doc;
    if (ravel->is_string()) doc = base::parseJson(QByteArray::fromStdString(ravel->get<std::string>()));
    else if (ravel->is_object()) doc = *ravel;
    if (!doc || !doc->is_object()) continue;
    const base::Json* rootJson = rootNodeIn(*doc);
    const base::Json& nodeJson = rootJson ? *rootJson : *doc;
    try {
      AbsorberNote note;
      note.root = std::make_shared<RavelNode>(RavelNode::fromJson(nodeJson));
      note.bookTitle = book.isEmpty() ? QStringLiteral("未分类") : book;
      note.storedBookTitle = book;
      note.chapterTitle = chapter;
      note.noteTitle = title.isEmpty() ? note.root->text : title;
      out.push_back(std::move(note));
    } catch (const std::exception&) {
      continue;  // an unreadable map is left out
    }
  }
  return out;
}

// Gives the same notes in the same order as notesFromListing: the records are read in pieces of 32
// and the parts joined by piece number. 70 records make pieces of 32, 32 and 6; up to 32 are read
// directly, without the lane.
std::vector<AbsorberNote> notesFromListingInParallel(const std::vector<std::tuple<QString, QString, QString, base::Json>>& records,
                                                     base::Lane* lane) {
  using Record = std::tuple<QString, QString, QString, base::Json>;
  constexpr size_t kPiece = 32;
  if (records.size() <= kPiece) return notesFromListing(records);
  std::vector<std::pair<size_t, size_t>> pieces;
  for (size_t from = 0; from < records.size(); from += kPiece) pieces.emplace_back(from, std::min(records.size(), from + kPiece));
  const std::function<std::vector<AbsorberNote>(const std::pair<size_t, size_t>&)> read = [&records](const std::pair<size_t, size_t>& p) {
    return notesFromListing(std::vector<Record>(records.begin() + p.first, records.begin() + p.second));
  };
  std::vector<std::vector<AbsorberNote>> parts(pieces.size());
  base::forEachPiece(lane, lane ? lane->size() : 0, pieces.size(), [&](int, size_t i) { parts[i] = read(pieces[i]); });
  std::vector<AbsorberNote> out;
  for (const std::vector<AbsorberNote>& piece : parts) out.insert(out.end(), piece.begin(), piece.end());
  return out;
}

// Ranks topics for a fragment and returns at most five, or at most three whole maps when no topic
// matched. A blank fragment gives an empty result.
std::vector<KnowledgeCandidate> match(const QString& rawFragment, const std::vector<AbsorberNote>& notes,
                                      const std::vector<RetrievedChunk>& chunks, base::Lane* lane) {
  const QString fragment = rawFragment.trimmed();
  if (fragment.isEmpty()) return {};
  const std::vector<FlatItem> items = flatten(notes);
  const QStringList entities = coreEntities(fragment);
  const QStringList words = keywords(fragment);
  Candidates found;
  // Runs before the local scoring so that its entries are already in the table; a local hit on the
  // same topic then turns it into "hybrid", and a reason naming RAG survives.
  if (!chunks.empty()) alignChunks(fragment, notes, items, chunks, entities, found);
  matchLocally(fragment, notes, items, entities, words, found, lane);

  const std::vector<Candidates::Entry>& list = found.entries();
  // Strong means that the shown title holds an entity of three or more characters. This outranks
  // the score: a strong candidate at 0.60 comes before another at 0.99.
  const auto strong = [&entities](const Candidates::Entry& c) {
    const QString text = Candidates::nodeTextOf(c);
    return std::any_of(entities.begin(), entities.end(), [&](const QString& e) { return e.size() >= 3 && text.contains(e); });
  };
  if (!list.empty()) {
    // Ranked once per candidate, and only the first five are put in order.
    std::vector<std::pair<bool, size_t>> order;
    order.reserve(list.size());
    for (size_t i = 0; i < list.size(); ++i) order.emplace_back(strong(list[i]), i);
    const auto before = [&list](const std::pair<bool, size_t>& a, const std::pair<bool, size_t>& b) {
      if (a.first != b.first) return a.first;
      if (list[a.second].score != list[b.second].score) return list[a.second].score > list[b.second].score;
      return a.second < b.second;  // as a stable sort keeps them
    };
    // The bound is limited by the size, as partial_sort must not be given a middle beyond the end.
    const size_t keep = std::min<size_t>(5, order.size());
    std::partial_sort(order.begin(), order.begin() + keep, order.end(), before);
    std::vector<KnowledgeCandidate> top;
    for (size_t i = 0; i < keep; ++i) top.push_back(Candidates::candidateOf(list[order[i].second], items, notes));
    return top;
  }
  if (items.empty()) return {};
  // Nothing matched: whole maps whose title shares characters with the fragment.
  Candidates fallback;
  for (const FlatItem& item : items) {
    // Only roots stand for whole maps, so a note is proposed at most once here.
    if (item.depth != 0) continue;
    const QString title = notes[item.note].noteTitle.trimmed();
    // Counts the title's characters that occur anywhere in the fragment, repeats included. One of
    // four gives a ratio of 0.25 and a score of 0.475; two of ten give 0.2, pass by count, and
    // score 0.46.
    int k = 0;
    for (QChar c : title)
      if (fragment.contains(c)) ++k;
    const double ratio = title.isEmpty() ? 0 : double(k) / double(title.size());
    if (ratio >= 0.25 || k >= 2)
      fallback.upsert(notes[item.note], item, QStringLiteral("local"), QStringLiteral("相关主题导图智能推荐"),
                      std::clamp(0.4 + 0.3 * ratio, 0.4, 0.7));
  }
  std::vector<Candidates::Entry> proposals = fallback.entries();
  // Stable, so maps with equal scores stay in library order before the list is cut to three.
  std::stable_sort(proposals.begin(), proposals.end(),
                   [](const Candidates::Entry& a, const Candidates::Entry& b) { return a.score > b.score; });
  if (proposals.size() > 3) proposals.resize(3);
  std::vector<KnowledgeCandidate> out;
  for (const Candidates::Entry& e : proposals) out.push_back(Candidates::candidateOf(e, items, notes));
  return out;
}

// Changes the tree in place and answers whether it did. An unknown topic or a blank text returns
// false before anything is touched, so the caller can skip saving.
bool absorbInto(RavelNode& root, const QString& nodeId, const QString& tag, const QString& rawText,
                const std::function<QString()>& newId) {
  RavelNode* node = root.findNode(nodeId);
  if (!node) return false;
  const QString text = rawText.trimmed();
  if (text.isEmpty()) return false;
  if (!node->tags.contains(tag)) node->tags << tag;
  // A highlight becomes a new child topic, while the other tags go into an annotation of the topic
  // itself.
  if (tag == kTagHighlight) {
    QString title = text.split(QLatin1Char('\n')).first().trimmed();
    // A first line of 25 characters is cut to 18 plus three dots. Nothing is lost, as the child's
    // content holds the full text.
    if (title.size() > 18) title = title.left(18) + QStringLiteral("...");
    if (!title.startsWith(QStringLiteral("⭐")) && !title.contains(QStringLiteral("重点")))
      title = QStringLiteral("⭐ 老师重点：") + title;
    RavelNode child(newId(), title);
    child.content = text;
    child.colorIndex = node->colorIndex;
    child.isExpanded = true;
    child.tags = {tag};
    node->children.push_back(std::move(child));
    // Opens the parent so that the new child is visible.
    node->isExpanded = true;
    return true;
  }
  // The mnemonic tag has its own annotation kind; any other tag reaching this point shares the
  // second one.
  const mindmap::QeltType kind = tag == kTagMnemonic ? mindmap::QeltType::kivrel : mindmap::QeltType::vok;
  // The first annotation of the kind is extended, with a blank line between old and new text, so
  // absorbing repeatedly does not pile up annotations of one kind. It is marked as edited by the
  // user, like a new one below.
  for (mindmap::QeltAnnotation& a : node->qeltAnnotations) {
    if (a.type != kind) continue;
    const QString old = a.content.trimmed();
    a.content = old.isEmpty() ? text : old + QStringLiteral("\n\n") + text;
    a.isUserEdited = true;
    return true;
  }
  mindmap::QeltAnnotation a(newId(), kind, text);
  a.isAutoGenerated = false;
  a.isUserEdited = true;
  node->qeltAnnotations.push_back(std::move(a));
  return true;
}

// Puts the changed tree back where rootNodeIn finds it, so the document's other fields survive.
// The result is JSON text even when the stored map was an object; a bare topic or an unreadable
// document is replaced by the tree alone.
base::Json withRoot(const base::Json& storedRavel, const RavelNode& root) {
  std::optional<base::Json> doc;
  if (storedRavel.is_string()) doc = base::parseJson(QByteArray::fromStdString(storedRavel.get<std::string>()));
  else if (storedRavel.is_object()) doc = storedRavel;
  if (doc && doc->is_object()) {
    if (base::Json* at = rootNodeIn(*doc)) {
      *at = root.toJson();
      return base::Json(base::dumpJson(*doc).toStdString());
    }
  }
  return base::Json(root.toJsonText().toStdString());
}

}  // namespace absorber

KnowledgeAbsorberService::KnowledgeAbsorberService(Ports ports, QObject* parent) : QObject(parent), ports_(std::move(ports)) {}

// An error from the listing goes to the caller, while a failed retrieval is logged and the search
// goes on with local matching alone. The retrieval port is optional.
base::Task<std::vector<KnowledgeCandidate>> KnowledgeAbsorberService::findCandidates(QString fragment) {
  const QString text = fragment.trimmed();
  if (text.isEmpty()) co_return std::vector<KnowledgeCandidate>{};
  auto listing = ports_.listNotes();
  auto records = co_await listing;
  std::vector<RetrievedChunk> chunks;
  if (ports_.retrieve) {
    try {
      auto retrieving = ports_.retrieve(text);
      chunks = co_await retrieving;
    } catch (const std::exception& e) {
      base::logLine(QStringLiteral("[KnowledgeAbsorber] 云空间 RAG 接口响应超时或不可用: ") + QString::fromUtf8(e.what()));
      chunks.clear();
    }
  }
  // Every map is read and every node compared: off the window's thread.
  base::Lane* lane = ports_.lane;
  // Captures values and the lane pointer but not the service, so the work in the background does
  // not depend on the service's members.
  auto job = [text, records = std::move(records), chunks, lane]() {
    const std::vector<AbsorberNote> notes = absorber::notesFromListingInParallel(records, lane);
    return absorber::match(text, notes, chunks, lane);
  };
  QFuture<std::vector<KnowledgeCandidate>> matching = base::runOn(lane, std::move(job));  // moved: no copy of the maps here
  std::vector<KnowledgeCandidate> found = co_await base::waitFor(std::move(matching));
  co_return found;
}

// Loads the record, changes its tree and saves it, answering false when the text is blank, the
// record or topic is not found, or the map cannot be read. In these cases nothing is saved; errors
// thrown by the ports go to the caller.
base::Task<bool> KnowledgeAbsorberService::absorbToNode(KnowledgeCandidate candidate, QString tag, QString text) {
  if (text.trimmed().isEmpty()) co_return false;
  QPointer<KnowledgeAbsorberService> self(this);
  // The map as stored now, not as read at search time: an edit made meanwhile stays.
  // Addressed by the book it is stored under: a note without one shows "未分类" but is kept under "".
  const QString book = candidate.storedBookTitle.isEmpty() && candidate.bookTitle != QStringLiteral("未分类")
                           ? candidate.bookTitle
                           : candidate.storedBookTitle;
  auto loading = ports_.loadRecord(book, candidate.chapterTitle, candidate.noteTitle);
  const std::optional<base::Json> record = co_await loading;
  if (!record || !record->is_object()) co_return false;
  // Kept beside the parsed note, which holds the tree alone: withRoot needs the stored document
  // for its other fields.
  const base::Json storedRavel = record->value("ravel", base::Json());
  // Uses the same reader as the search, so a record deleted since then yields no note and the
  // write is refused.
  std::vector<AbsorberNote> fresh =
      absorber::notesFromListing({{book, candidate.chapterTitle, candidate.noteTitle, *record}});
  if (fresh.empty()) co_return false;
  mindmap::RavelNode& root = *fresh.front().root;
  // Without a port for ids, new topics and annotations get random UUIDs.
  const std::function<QString()> newId =
      ports_.newId ? ports_.newId : std::function<QString()>([] { return QUuid::createUuid().toString(QUuid::WithoutBraces); });
  if (!absorber::absorbInto(root, candidate.nodeId, tag, text, newId)) co_return false;
  const base::Json ravel = absorber::withRoot(storedRavel, root);
  auto saving = ports_.saveMap(book, candidate.chapterTitle, candidate.noteTitle, ravel);
  co_await saving;
  // The map is already saved, so the answer is true even when the service is gone; the counter and
  // the signal below need it alive.
  if (!self) co_return true;
  // Brings the tree shown with the candidate up to date, after the save so that a failed one
  // leaves it as it was.
  if (candidate.rootNode) *candidate.rootNode = root;
  ++records_;
  Q_EMIT changed();
  co_return true;
}

}  // namespace hz::extensions
