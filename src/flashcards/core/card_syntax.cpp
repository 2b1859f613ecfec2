/*
 * Turns a document's text into cards, line by line. Headings maintain a stack that gives later
 * cards their node and path; any other line loses its list marker and is tried as a two-way, then
 * a basic, then a cloze card, and the first form that fits wins. Ids are hashed from the content
 * and the card's position, so parsing unchanged text under the same docId yields the same ids.
 */
#include "flashcards/core/card_syntax.h"

#include <QCryptographicHash>
#include <QStringList>
#include <QStringView>

namespace hz::flashcards {

namespace {

// The first place where one of `separators` begins (tried in their order at that place).
struct SplitLine {
  QString front;
  QString back;
};

// The earliest position wins whichever separator stands there: "a == b >> c" gives "a" and "b >>
// c". Either side may come back empty, so callers check both.
std::optional<SplitLine> splitAtFirst(QStringView line, std::initializer_list<QStringView> separators) {
  for (qsizetype i = 0; i < line.size(); ++i) {
    for (QStringView sep : separators) {
      if (line.mid(i).startsWith(sep))
        return SplitLine{line.left(i).trimmed().toString(), line.mid(i + sep.size()).trimmed().toString()};
    }
  }
  return std::nullopt;
}

bool isAsciiDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// The line less one leading bullet ("- ", "* ", "+ ") and then one leading number ("1. ", "1、 ").
QStringView stripListMarker(QStringView s) {
  auto skipSpaces = [&s](qsizetype from) -> qsizetype {
    qsizetype j = from;
    while (j < s.size() && s[j].isSpace()) ++j;
    return j;
  };
  if (!s.isEmpty() && (s[0] == QLatin1Char('-') || s[0] == QLatin1Char('*') || s[0] == QLatin1Char('+'))) {
    const qsizetype j = skipSpaces(1);
    // Space after the bullet is required, so "-5" and "**bold**" keep their first character.
    if (j > 1) s = s.mid(j);
  }
  qsizetype d = 0;
  while (d < s.size() && isAsciiDigit(s[d])) ++d;
  if (d > 0 && d < s.size() && (s[d] == QLatin1Char('.') || s[d] == QChar(0x3001))) {
    const qsizetype j = skipSpaces(d + 1);
    // The same rule keeps "1.5" whole, while "- 1. a" loses both markers and becomes "a".
    if (j > d + 1) s = s.mid(j);
  }
  return s;
}

// The inner texts of the "{{…}}" spans, trimmed, empty ones dropped.
QStringList clozeSpans(QStringView s) {
  QStringList out;
  qsizetype from = 0;
  while (true) {
    const qsizetype open = s.indexOf(u"{{", from);
    if (open < 0) break;
    const qsizetype close = s.indexOf(u"}}", open + 2);
    // An unclosed span ends the scan; the spans found before it are kept.
    if (close < 0) break;
    const QString inner = s.mid(open + 2, close - open - 2).trimmed().toString();
    if (!inner.isEmpty()) out.push_back(inner);
    from = close + 2;
  }
  return out;
}

}  // namespace

QString cardIdFor(const QString& docId, const QString& front, const QString& back, const QString& cardType,
                  int ordinal) {
  // The ordinal gives two identical lines in one document different ids. It also means that
  // inserting a card changes the ids of the cards after it.
  const QString key = docId + u"::" + front + u"::" + back + u"::" + cardType + u"::" + QString::number(ordinal);
  const QByteArray digest = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Md5).toHex();
  return QStringLiteral("card_") + QString::fromLatin1(digest.left(16));
}

std::vector<RecallItem> parseDocument(const QString& text, const QString& bookTitle, const QString& docId,
                                      const QString& docTitle, base::Timestamp now) {
  std::vector<RecallItem> cards;
  std::vector<QString> headings;
  // Counts cards only, so adding headings or plain lines leaves the ids unchanged.
  int ordinal = 0;
  auto addCard = [&](const QString& front, const QString& back, const QString& type) {
    RecallItem c;
    c.id = cardIdFor(docId, front, back, type, ordinal++);
    c.question = front;
    c.answer = back;
    c.bookTitle = bookTitle;
    c.nodeTitle = headings.empty() ? docTitle : headings.back();
    QStringList path;
    if (!docTitle.isEmpty()) path.push_back(docTitle);
    for (const QString& h : headings) path.push_back(h);
    c.pathContext = path.join(QStringLiteral(" > "));
    c.cardType = type;
    c.docId = docId;
    c.docTitle = docTitle;
    c.nextReview = now;
    cards.push_back(std::move(c));
  };

  for (QStringView raw : QStringView(text).split(u'\n')) {
    const QStringView line = raw.trimmed();
    if (line.isEmpty()) continue;
    if (line[0] == QLatin1Char('#')) {
      qsizetype level = 0;
      while (level < line.size() && line[level] == QLatin1Char('#')) ++level;
      // Seven or more marks, or no space after them, is not a heading; the line goes on and may
      // still become a card. For a real heading, entries at its depth or deeper are popped first:
      // "# A", "## B", "## C" leaves A and C.
      if (level <= 6 && level < line.size() && line[level].isSpace()) {
        while (headings.size() >= static_cast<size_t>(level)) headings.pop_back();
        headings.push_back(line.mid(level).trimmed().toString());
        continue;
      }
    }
    const QStringView content = stripListMarker(line);
    // Two-way separators win over basic ones even further along the line: "a == b <> c" has the
    // front "a == b". A split with an empty side falls through to the next form.
    if (auto two = splitAtFirst(content, {u"<=>", u"<->", u"<>"}); two && !two->front.isEmpty() && !two->back.isEmpty()) {
      addCard(two->front, two->back, kCardTwoWay);
      continue;
    }
    if (auto basic = splitAtFirst(content, {u"==", u">>"}); basic && !basic->front.isEmpty() && !basic->back.isEmpty()) {
      addCard(basic->front, basic->back, kCardBasic);
      continue;
    }
    const QStringList spans = clozeSpans(content);
    // The question keeps its braces; "{{x}} and {{y}}" gets the answer "x、y".
    if (!spans.isEmpty()) addCard(content.toString(), spans.join(QChar(0x3001)), kCardCloze);
  }
  return cards;
}

}  // namespace hz::flashcards
