#include "mindmap/editor/title_similarity.h"

#include <QSet>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <vector>

namespace hz::mindmap {

namespace {

const QSet<QString>& similarityGenericWords() {
  static const QSet<QString> words = [] {
    QSet<QString> out;
    for (const char* w : {"概述", "简介", "定义", "分类", "病因", "机制", "病理", "生理", "病理生理", "发病机制",
                          "临床表现", "表现", "症状", "体征", "诊断", "检查", "辅助检查", "实验室检查", "鉴别诊断",
                          "治疗", "治疗原则", "原则", "药物治疗", "手术治疗", "预防", "预后", "总结", "复习", "考点",
                          "重点", "导图", "思维导图", "总论", "一", "二", "三", "四", "五", "六", "七", "八", "九",
                          "十"})
      out.insert(QString::fromUtf8(w));
    for (int i = 1; i <= 10; ++i) out.insert(QString::number(i));
    return out;
  }();
  return words;
}

// The numbering a title may start with: digits or the numerals one to ten, then one or more
// of "、", ".", "．" or white space. Only a prefix followed by such a mark counts.
QString similarityWithoutNumbering(const QString& text) {
  static const QString numerals = QString::fromUtf8("一二三四五六七八九十");
  static const QString marks = QString::fromUtf8("、.．");
  qsizetype i = 0;
  while (i < text.size() && ((text[i] >= u'0' && text[i] <= u'9') || numerals.contains(text[i]))) ++i;
  if (i == 0) return text;
  const qsizetype digitsEnd = i;
  while (i < text.size() && (marks.contains(text[i]) || text[i].isSpace())) ++i;
  return i == digitsEnd ? text : text.mid(i);
}

// White space, and ",，.。;；:：!！?？()（）[]【】/、-_#". Written out: this runs for every
// character of every topic's note when a large map is searched.
bool similarityIsSeparator(char16_t c) {
  if (c >= 0x3400 && c <= 0x9FFF) return false;  // ideographs, most of every text
  if (c < 0x80) {
    switch (c) {
      case u' ': case u'\t': case u'\n': case u'\v': case u'\f': case u'\r': case u',': case u'.': case u';':
      case u':': case u'!': case u'?': case u'(': case u')': case u'[': case u']': case u'/': case u'-': case u'_':
      case u'#':
        return true;
      default:
        return false;
    }
  }
  switch (c) {
    case 0x85: case 0xA0: case 0x1680: case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
    case u'，': case u'。': case u'；': case u'：': case u'！': case u'？': case u'（': case u'）': case u'【':
    case u'】': case u'、':
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

// The first index from `i` on whose code unit lies outside [lo, hi], sixteen at a time while
// none does (the compiler makes each group one vector compare).
template <char16_t lo, char16_t hi>
qsizetype similaritySkipRange(const char16_t* chars, qsizetype i, qsizetype size) {
  while (i + 16 <= size) {
    bool outside = false;
    for (int k = 0; k < 16; ++k) outside |= static_cast<char16_t>(chars[i + k] - lo) > hi - lo;
    if (outside) break;
    i += 16;
  }
  while (i < size && static_cast<char16_t>(chars[i] - lo) <= hi - lo) ++i;
  return i;
}

// Pieces between runs of separators, two or more long (written out by hand: a regular
// expression per topic is the slowest part of a walk over a large map). Only pieces of at
// most `longest` code units are kept: a longer one can be neither a piece of the focus nor
// inside it, and a note is mostly one long piece that would only be copied and hashed.
QSet<QString> similarityTokens(const QString& text, qsizetype longest) {
  QSet<QString> out;
  qsizetype start = -1;
  const char16_t* const chars = reinterpret_cast<const char16_t*>(text.constData());
  const qsizetype size = text.size();
  for (qsizetype i = 0; i <= size; ++i) {
    if (start >= 0) i = similaritySkipRange<0x3400, 0x9FFF>(chars, i, size);  // inside a piece
    const bool sep = i == size || similarityIsSeparator(chars[i]);
    if (!sep && start < 0) start = i;
    if (sep && start >= 0) {
      if (i - start >= 2 && i - start <= longest) out.insert(text.mid(start, i - start));
      start = -1;
    }
  }
  return out;
}

// Lower case as QString::toLower gives it, without its per-character table walk over the
// CJK text most topics are made of: ideographs, kana, hangul and CJK marks have no case.
QString similarityLower(const QString& text) {
  const char16_t* const chars = reinterpret_cast<const char16_t*>(text.constData());
  const qsizetype size = text.size();
  for (qsizetype i = similaritySkipRange<0x4E00, 0x9FFF>(chars, 0, size); i < size;
       i = similaritySkipRange<0x4E00, 0x9FFF>(chars, i + 1, size)) {
    const char16_t u = chars[i];
    if (u < 0x80) {
      if (u >= u'A' && u <= u'Z') return text.toLower();
      continue;
    }
    const bool caseless = (u >= 0x3000 && u <= 0x30FF) || (u >= 0x3400 && u <= 0x4DBF) || (u >= 0x4E00 && u <= 0x9FFF) ||
                          (u >= 0xAC00 && u <= 0xD7A3) || (u >= 0xFF01 && u <= 0xFF20) || (u >= 0xFF3B && u <= 0xFF40) ||
                          (u >= 0xFF5B && u <= 0xFF65);
    if (!caseless) return text.toLower();
  }
  return text;
}

void similarityCodePoints(const QString& text, std::vector<char32_t>& out) {
  out.clear();
  out.reserve(static_cast<size_t>(text.size()));
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
      out.push_back(QChar::surrogateToUcs4(c, text[i + 1]));
      ++i;
    } else {
      out.push_back(c.unicode());
    }
  }
}

// What a focus text yields for every topic it is scored against, worked out once.
struct SimilarityTarget {
  QString text;  // as given
  QString lower;  // trimmed, lower case
  QSet<QString> tokens;
  std::vector<bool> genericTokens;  // for `tokens` in their order
  // The focus as the rows of the common-run programme when it is the shorter text (1 to 64
  // code points): its cells by the low ten bits of a code point, and the one code point of
  // a bucket (kMixed when two share it and each match must be checked).
  static constexpr char32_t kMixed = 0xFFFFFFFF;
  std::vector<char32_t> points;
  std::array<quint64, 1024> cells{};
  std::array<char32_t, 1024> owner{};

  // longestCommonSubstringLength(text, lower) for a text at least as long as the focus.
  int commonRunIn(const QString& text) const {
    const size_t m = points.size();
    const char16_t* at = reinterpret_cast<const char16_t*>(text.constData());
    const char16_t* const end = at + text.size();
    std::array<quint64, 66> run{};
    int top = 0, best = 0;
    while (at != end) {
      char32_t xi = *at++;
      if (QChar::isHighSurrogate(xi) && at != end && QChar::isLowSurrogate(*at)) xi = QChar::surrogateToUcs4(xi, *at++);
      const size_t bucket = xi & 1023;
      quint64 match = cells[bucket];
      if (match && owner[bucket] != xi) {
        quint64 exact = 0;
        if (owner[bucket] == kMixed)
          for (quint64 bits = match; bits; bits &= bits - 1)
            if (points[static_cast<size_t>(std::countr_zero(bits))] == xi) exact |= quint64(1) << std::countr_zero(bits);
        match = exact;
      }
      // run[k] above `top` counts as empty: nothing is cleared, most characters match nothing.
      int k = 1;
      for (quint64 carry = match; carry; ++k) {
        const quint64 next = k <= top ? match & (run[static_cast<size_t>(k)] << 1) : 0;
        run[static_cast<size_t>(k)] = carry;
        carry = next;
      }
      top = k - 1;
      best = std::max(best, top);
      if (static_cast<size_t>(best) == m) break;  // nothing can be longer
    }
    return best;
  }

  // How far a search for `lower` may move on, by the low byte of the text's code unit under
  // its last character (Horspool's rule; a class's shortest move serves all its characters).
  std::array<qsizetype, 256> shift{};

  // Whether `text` holds `lower`, as QString::contains tells: a note is read in steps of up
  // to the focus's length instead of one code unit at a time.
  bool heldIn(const QString& text) const {
    const qsizetype n = lower.size();
    const qsizetype end = text.size();
    if (n == 0) return true;
    const char16_t* hay = reinterpret_cast<const char16_t*>(text.constData());
    const char16_t* needle = reinterpret_cast<const char16_t*>(lower.constData());
    const char16_t last = needle[n - 1];
    for (qsizetype at = 0; at + n <= end;) {
      const char16_t c = hay[at + n - 1];
      if (c == last && std::equal(needle, needle + n - 1, hay + at)) return true;
      at += shift[c & 0xFF];
    }
    return false;
  }
};

const SimilarityTarget& similarityTarget(const QString& target) {
  thread_local SimilarityTarget cached;
  thread_local bool filled = false;
  if (!filled || cached.text.size() != target.size() || cached.text != target) {
    cached.text = target;
    cached.lower = similarityLower(target.trimmed());
    cached.tokens = similarityTokens(cached.lower, cached.lower.size());
    cached.genericTokens.clear();
    for (const QString& t : cached.tokens) cached.genericTokens.push_back(isGenericOutlineKeyword(t));
    similarityCodePoints(cached.lower, cached.points);
    cached.cells.fill(0);
    if (cached.points.size() > 64) cached.points.clear();
    for (size_t j = 0; j < cached.points.size(); ++j) {
      const char32_t c = cached.points[j];
      const size_t bucket = c & 1023;
      cached.owner[bucket] = cached.cells[bucket] && cached.owner[bucket] != c ? SimilarityTarget::kMixed : c;
      cached.cells[bucket] |= quint64(1) << j;
    }
    const qsizetype n = cached.lower.size();
    cached.shift.fill(std::max<qsizetype>(n, 1));
    for (qsizetype i = 0; i + 1 < n; ++i) cached.shift[cached.lower[i].unicode() & 0xFF] = n - 1 - i;
    filled = true;
  }
  return cached;
}

// A text longer than every generic heading is none of them: a note is not hashed to learn it.
bool similarityGeneric(const QString& text) {
  static const qsizetype longest = [] {
    qsizetype n = 0;
    for (const QString& w : similarityGenericWords()) n = std::max(n, w.size());
    return n;
  }();
  return text.size() <= longest && isGenericOutlineKeyword(text);
}


// Nearest whole number, halves away from zero (std::round).
int similarityRounded(double v) { return static_cast<int>(std::round(v)); }

}  // namespace

bool isGenericOutlineKeyword(const QString& text) { return similarityGenericWords().contains(text); }

int longestCommonSubstringLength(const QString& a, const QString& b) {
  if (a.isEmpty() || b.isEmpty()) return 0;
  // The rows run over the shorter text, held as code points; the longer one is read in place.
  const QString& longer = a.size() >= b.size() ? a : b;
  thread_local std::vector<char32_t> shorter;
  similarityCodePoints(a.size() >= b.size() ? b : a, shorter);
  const std::vector<char32_t>& y = shorter;
  const size_t m = y.size();
  const char16_t* at = reinterpret_cast<const char16_t*>(longer.constData());
  const char16_t* const end = at + longer.size();
  auto nextCodePoint = [&at, end]() -> char32_t {
    const char16_t c = *at++;
    if (QChar::isHighSurrogate(c) && at != end && QChar::isLowSurrogate(*at)) return QChar::surrogateToUcs4(c, *at++);
    return c;
  };
  int best = 0;
  if (m <= 64) {
    // The same programme with a row as bits: run[k] holds the cells whose common run is at
    // least k long. A row costs as many steps as its longest run, and a character that the
    // short text lacks (most of a long note) costs one look-up.
    thread_local std::array<quint64, 1024> byLowBits{};
    for (size_t j = 0; j < m; ++j) byLowBits[y[j] & 1023] |= quint64(1) << j;
    std::array<quint64, 66> run{};
    int top = 0;  // run[1..top] may be non-zero
    while (at != end) {
      const char32_t xi = nextCodePoint();
      quint64 match = byLowBits[xi & 1023];
      if (match) {
        quint64 exact = 0;
        for (quint64 bits = match; bits; bits &= bits - 1) {
          const int j = std::countr_zero(bits);
          if (y[static_cast<size_t>(j)] == xi) exact |= quint64(1) << j;
        }
        match = exact;
      }
      int k = 0;
      quint64 carry = match;
      // run[k] of this row from run[k - 1] of the row before, top down in place.
      for (k = 1; carry; ++k) {
        const quint64 next = match & (run[static_cast<size_t>(k)] << 1);
        run[static_cast<size_t>(k)] = carry;
        carry = next;
      }
      for (int z = k; z <= top; ++z) run[static_cast<size_t>(z)] = 0;
      top = k - 1;
      best = std::max(best, top);
    }
    for (size_t j = 0; j < m; ++j) byLowBits[y[j] & 1023] = 0;
    return best;
  }
  thread_local std::vector<int> prev, cur;
  prev.assign(m + 1, 0);
  cur.assign(m + 1, 0);
  while (at != end) {
    const char32_t xi = nextCodePoint();
    for (size_t j = 0; j < m; ++j) {
      const int v = xi == y[j] ? prev[j] + 1 : 0;
      cur[j + 1] = v;
      best = v > best ? v : best;
    }
    std::swap(prev, cur);
    if (static_cast<size_t>(best) == m) break;  // nothing can be longer
  }
  return best;
}

int titleSimilarity(const QString& candidate, const QString& target, int depth, bool isRoot) {
  const SimilarityTarget& focus = similarityTarget(target);
  const QString& B = focus.lower;
  const QString A = similarityLower(candidate.trimmed());
  if (A.isEmpty() || B.isEmpty()) return 0;
  if (A == B) return isRoot ? 50000 : 1000000;
  const QString bare = similarityWithoutNumbering(A).trimmed();
  if (!bare.isEmpty() && bare == B) return 900000;
  const bool generic = similarityGeneric(bare);

  double score = 0;
  // The focus is the rows when it is the shorter text, as in longestCommonSubstringLength.
  const int common = bare.size() >= B.size() && !focus.points.empty() && !bare.isEmpty() ? focus.commonRunIn(bare)
                                                                                         : longestCommonSubstringLength(bare, B);
  if (common >= 2) {
    if (generic) {
      score += 8.0 * common;
    } else {
      score += (common < 4 ? 60.0 : 100.0) * common;
      if (!bare.isEmpty() && static_cast<double>(common) / bare.size() >= 0.7) score += 200;
    }
  }

  // Searched once: B is often its own only token.
  const bool aHoldsB = focus.heldIn(A);
  if (aHoldsB) {
    score += 150.0 * B.size();
  } else if (A.size() <= B.size() && B.contains(A)) {
    score += (generic ? 10.0 : 80.0) * A.size();
    if (!generic && A.size() >= 4) score += 120;
  }

  // Only pieces of A no longer than B can be pieces of B or inside it.
  const QSet<QString> tokensA = similarityTokens(A, B.size());
  for (const QString& t : tokensA) {
    const bool g = similarityGeneric(t);
    if (focus.tokens.contains(t))
      score += t.size() * (g ? 2.0 : 15.0);
    else if (B.contains(t))
      score += t.size() * (g ? 1.0 : 8.0);
  }
  size_t k = 0;
  for (const QString& t : focus.tokens) {
    const bool g = focus.genericTokens[k++];
    if (!tokensA.contains(t) && (t == B ? aHoldsB : A.contains(t))) score += t.size() * (g ? 2.0 : 15.0);
  }

  if (isRoot) return similarityRounded(score * 0.05);
  int out = similarityRounded(depth >= 1 ? score * (1 + 0.35 * (depth - 1)) : score);
  if (generic && depth <= 1) out = similarityRounded(out * 0.3);
  return out;
}

}  // namespace hz::mindmap
