/*
 * Edits inline markup as plain text and answers the new text with the selection to show in it. The
 * editing functions clamp the range, may widen it over tags or marks that enclose it, build the
 * replacement and hand both to one splice helper. Selections are computed in positions of the new
 * text and cover the content without the marks just added, so the same command can be applied
 * again to the same words.
 */
#include "richtext/core/markup_format_edits.h"

#include "kit/core/color_dropdown_model.h"

#include <QRegularExpression>

#include <algorithm>

namespace hz::richtext {

namespace {

struct Range {
  int start;
  int end;
};

// Guarantees 0 <= start <= end <= text.size(), which the slicing below depends on. A selection
// dragged backwards arrives with its ends reversed and is swapped.
Range clampRange(const QString& text, int start, int end) {
  const int n = static_cast<int>(text.size());
  start = std::clamp(start, 0, n);
  end = std::clamp(end, 0, n);
  if (start > end) std::swap(start, end);
  return {start, end};
}

// from and to are positions in the old text, selStart and selEnd in the new one; the caller has to
// allow for the change in length.
MarkupEdit replaced(const QString& text, int from, int to, const QString& with, int selStart, int selEnd) {
  QString out = text;
  out.replace(from, to - from, with);
  return {out, selStart, selEnd};
}

const QRegularExpression& openingTagAtEnd() {
  static const QRegularExpression re(QStringLiteral("<font\\s+([^>]*?)>$"), QRegularExpression::CaseInsensitiveOption);
  return re;
}
const QRegularExpression& closingTagAtStart() {
  static const QRegularExpression re(QStringLiteral("^</font>"), QRegularExpression::CaseInsensitiveOption);
  return re;
}

// Widens [s, e) over a font tag pair that encloses it exactly.
Range widenOverFontTags(const QString& text, Range r) {
  const QString before = text.left(r.start);
  const QString after = text.mid(r.end);
  const auto open = openingTagAtEnd().match(before);
  const auto close = closingTagAtStart().match(after);
  if (open.hasMatch() && close.hasMatch()) {
    // The opening match is found in a prefix of the text, so its position holds for the whole
    // text. The closing match is relative to r.end, so only its length is added.
    return {static_cast<int>(open.capturedStart()), r.end + static_cast<int>(close.capturedLength())};
  }
  return r;
}

QString stripFontTags(QString s) {
  static const QRegularExpression open(QStringLiteral("<font[^>]*>"), QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression close(QStringLiteral("</font>"), QRegularExpression::CaseInsensitiveOption);
  s.remove(open);
  s.remove(close);
  return s;
}

}  // namespace

MarkupEdit toggleMarkupMarks(const QString& text, int start, int end, const QString& open, const QString& close) {
  const Range r = clampRange(text, start, end);
  const QString sel = text.mid(r.start, r.end - r.start);
  const int lo = static_cast<int>(open.size()), lc = static_cast<int>(close.size());
  // The length test keeps the two marks from overlapping. A selection of just two stars starts and
  // ends with a two-star mark, yet is shorter than the four characters a pair needs.
  if (sel.startsWith(open) && sel.endsWith(close) && sel.size() >= lo + lc) {
    const QString inside = sel.mid(lo, sel.size() - lo - lc);
    return replaced(text, r.start, r.end, inside, r.start, r.start + static_cast<int>(inside.size()));
  }
  // The marks lie just outside the range. With marks of two characters around [3, 4), the text
  // from 1 to 6 is replaced and the selection becomes [1, 2).
  if (r.start >= lo && r.end + lc <= text.size() && QStringView(text).mid(r.start - lo, lo) == open &&
      QStringView(text).mid(r.end, lc) == close) {
    return replaced(text, r.start - lo, r.end + lc, sel, r.start - lo, r.start - lo + static_cast<int>(sel.size()));
  }
  // The selection moves by the opening mark's length and stays on the same words, so the next
  // toggle finds the marks outside it and removes them.
  return replaced(text, r.start, r.end, open + sel + close, r.start + lo, r.end + lo);
}

MarkupEdit applyMarkupColor(const QString& text, int start, int end, std::optional<QRgb> color, bool background) {
  // Takes in a tag pair right around the selection, so that its attributes are edited in place
  // instead of a second tag being nested inside.
  const Range r = widenOverFontTags(text, clampRange(text, start, end));
  const QString sel = text.mid(r.start, r.end - r.start);
  static const QRegularExpression whole(QStringLiteral("^<font\\s+([^>]*?)>(.*?)</font>$"),
                                        QRegularExpression::CaseInsensitiveOption |
                                            QRegularExpression::DotMatchesEverythingOption);
  const auto m = whole.match(sel);
  if (m.hasMatch()) {
    static const QRegularExpression attr(QStringLiteral("([A-Za-z_]+)\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)')"));
    std::optional<QString> fg, bg;
    auto it = attr.globalMatch(m.captured(1));
    while (it.hasNext()) {
      const auto a = it.next();
      const QString name = a.captured(1).toLower();
      // Group 2 is null when the value stands in single quotes; group 3 holds it then. An empty
      // value in double quotes is not null and is kept.
      const QString value = a.captured(2).isNull() ? a.captured(3) : a.captured(2);
      if (name == QLatin1String("color")) fg = value;
      if (name == QLatin1String("bgcolor")) bg = value;
    }
    // Only the attribute asked for is set or cleared; the other keeps the value read from the tag.
    // Clearing the text colour of a highlighted range therefore leaves the highlight.
    std::optional<QString>& own = background ? bg : fg;
    own = color ? std::optional<QString>(kit::colorToMarkupHex(*color)) : std::nullopt;
    const QString inside = m.captured(2);
    QString out;
    int insideAt = r.start;
    if (fg || bg) {
      QString tag = QStringLiteral("<font");
      if (fg) tag += QStringLiteral(" color=\"") + *fg + QLatin1Char('"');
      if (bg) tag += QStringLiteral(" bgcolor=\"") + *bg + QLatin1Char('"');
      tag += QLatin1Char('>');
      out = tag + inside + QStringLiteral("</font>");
      insideAt += static_cast<int>(tag.size());
    } else {
      // With neither colour left, the tag goes too and the content stands bare.
      out = inside;
    }
    return replaced(text, r.start, r.end, out, insideAt, insideAt + static_cast<int>(inside.size()));
  }
  // No single tag encloses the range, so there is none to rebuild: the font tags inside it are
  // removed instead.
  if (!color) {
    const QString bare = stripFontTags(sel);
    return replaced(text, r.start, r.end, bare, r.start, r.start + static_cast<int>(bare.size()));
  }
  const QString tag = QStringLiteral("<font ") + (background ? QStringLiteral("bgcolor") : QStringLiteral("color")) +
                      QStringLiteral("=\"") + kit::colorToMarkupHex(*color) + QStringLiteral("\">");
  const int at = r.start + static_cast<int>(tag.size());
  return replaced(text, r.start, r.end, tag + sel + QStringLiteral("</font>"), at, at + static_cast<int>(sel.size()));
}

MarkupEdit clearMarkupFormatting(const QString& text, int start, int end) {
  const Range inner = widenOverFontTags(text, clampRange(text, start, end));
  // Two ranges from here on: inner keeps the content, while r grows outwards over the marks to
  // delete.
  Range r = inner;
  // Each mark is tried once, longest first, against the text just outside r as widened so far.
  // Three stars on each side of [3, 8) widen it to [0, 11) in one step.
  for (const QString& mark : {QStringLiteral("***"), QStringLiteral("**"), QStringLiteral("*"), QStringLiteral("~~")}) {
    const int n = static_cast<int>(mark.size());
    if (r.start >= n && r.end + n <= text.size() && QStringView(text).mid(r.start - n, n) == mark &&
        QStringView(text).mid(r.end, n) == mark) {
      r = {r.start - n, r.end + n};
    }
  }
  // Runs after the loop, so an underline pair is found when it encloses the emphasis marks. 3 and
  // 4 are the lengths of its two tags.
  if (r.start >= 3 && r.end + 4 <= text.size() && QStringView(text).mid(r.start - 3, 3) == u"<u>" &&
      QStringView(text).mid(r.end, 4) == u"</u>") {
    r = {r.start - 3, r.end + 4};
  }
  // The marks and underline tags passed over lie outside `inner`: only its text remains,
  // without font and underline tags.
  QString bare = stripFontTags(text.mid(inner.start, inner.end - inner.start));
  bare.remove(QStringLiteral("<u>"));
  bare.remove(QStringLiteral("</u>"));
  return replaced(text, r.start, r.end, bare, r.start, r.start + static_cast<int>(bare.size()));
}

// Unlike the edits above, this does not clamp: an empty, reversed or out-of-bounds range is no
// cloze. For a four-letter word in double braces, both [0, 8) and [2, 6) answer true, but [3, 6)
// does not.
bool isClozeRange(const QString& text, int start, int end) {
  if (start < 0 || end <= start || end > text.size()) return false;
  const QStringView sel = QStringView(text).mid(start, end - start);
  if (sel.startsWith(u"{{") && sel.endsWith(u"}}")) return true;
  return start >= 2 && end + 2 <= text.size() && QStringView(text).mid(start - 2, 2) == u"{{" &&
         QStringView(text).mid(end, 2) == u"}}";
}

}  // namespace hz::richtext
