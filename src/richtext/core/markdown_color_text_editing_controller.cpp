/*
 * Holds editable text beside a list with one CharStyle per position and keeps the two in step. New
 * text enters through setValue, which works out the changed stretch and moves the styles with it,
 * or through setMarkdownText, which replaces both. Most format commands share modifySelected,
 * which aligns the list, edits the selected entries and emits changed(). For display,
 * buildTextSpan cuts text, styles and selection into runs, and applyEditorSpans puts those on a
 * QTextDocument that holds the same text.
 */
#include "richtext/core/markdown_color_text_editing_controller.h"

#include "richtext/core/text_block_layout.h"

#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace hz::richtext {
namespace {

bool isLineBreak(QChar c) { return c == QLatin1Char('\n') || c == QLatin1Char('\r'); }

// Besides the ASCII blanks, the no-break space (0x00A0) and the ideographic space (0x3000) count.
bool isTrailingBlank(QChar c) {
  const char16_t u = c.unicode();
  return u == ' ' || u == '\t' || u == '\n' || u == '\r' || u == 0x00A0 || u == 0x3000;
}

// Source-over of `top` on `bottom`, both ARGB.
QRgb compositeOver(QRgb top, QRgb bottom) {
  const double ta = qAlpha(top) / 255.0, ba = qAlpha(bottom) / 255.0;
  const double a = ta + ba * (1 - ta);
  // Two fully transparent colours would otherwise divide by zero below.
  if (a <= 0) return 0;
  // Mean of both channels weighted by coverage. With a top alpha of 119 over opaque white, a red
  // of 29 gives 29 * 0.467 + 255 * 0.533, about 150.
  auto channel = [&](int t, int b) { return qRound((t * ta + b * ba * (1 - ta)) / a); };
  return qRgba(channel(qRed(top), qRed(bottom)), channel(qGreen(top), qGreen(bottom)),
               channel(qBlue(top), qBlue(bottom)), qRound(a * 255));
}

const CharStyle& emptyStyle() {
  // Static, so callers may keep a reference to it, as buildTextSpan does.
  static const CharStyle s;
  return s;
}

}  // namespace

MarkdownColorTextEditingController::MarkdownColorTextEditingController(const QString& markup, QObject* parent)
    : RichTextTarget(parent) {
  if (!markup.isEmpty()) setMarkdownText(markup);
}

// Cuts surplus entries or adds empty styles at the end. Code that writes styles_[i] across a
// selection relies on this having run, since the range is checked against the text and not against
// the list.
void MarkdownColorTextEditingController::alignStyles() {
  const qsizetype n = value_.text.size();
  if (styles_.size() > n) styles_.resize(n);
  else if (styles_.size() < n) styles_.insert(styles_.size(), n - styles_.size(), CharStyle{});
}

void MarkdownColorTextEditingController::storeValue(const TextEditingValue& value) {
  // Compared before the assignment, after which the two would always be equal.
  const bool differs = !(value == value_);
  value_ = value;
  alignStyles();
  if (differs) Q_EMIT changed();
}

void MarkdownColorTextEditingController::setValue(const TextEditingValue& incoming) {
  // A reference into value_, so value_ must stay untouched until storeValue at the end.
  const QString& oldText = value_.text;
  const QString& newText = incoming.text;
  if (newText != oldText) {
    const int oldLen = int(oldText.size()), newLen = int(newText.size());
    int removeStart = -1, removeLen = 0, inserted = 0;
    const TextSelection sigma = value_.selection;
    if (sigma.isValid()) {
      const int s = std::clamp(sigma.start(), 0, oldLen), e = std::clamp(sigma.end(), 0, oldLen);
      // First guess: the old selection was replaced and the text on both sides of it stayed. With
      // "bc" selected in "abcd" and "aXd" coming in, "a" and "d" are kept and k is 1. Going by the
      // caret also places a typed letter correctly among equal ones: "a" typed in the middle of
      // "aa" is inserted at 1, where a comparison of the texts alone would say 2.
      const QStringView before = QStringView(oldText).left(s), after = QStringView(oldText).mid(e);
      const int k = newLen - int(before.size()) - int(after.size());
      // A negative count means the kept ends overlap (a deleted character equal to its
      // neighbour); the common prefix and suffix place that deletion correctly.
      if (k >= 0 && newText.startsWith(before) && newText.endsWith(after)) {
        removeStart = s;
        removeLen = e - s;
        inserted = k;
      }
    }
    if (removeStart < 0) {
      // Fallback: the longest common prefix, then the longest common suffix that does not overlap
      // it. Backspace at the end of "abb" gives k = -1 above and lands here with p = 2 and q = 0,
      // so one style is removed at 2.
      int p = 0;
      const int maxP = qMin(oldLen, newLen);
      while (p < maxP && oldText[p] == newText[p]) ++p;
      int q = 0;
      while (q < oldLen - p && q < newLen - p && oldText[oldLen - 1 - q] == newText[newLen - 1 - q]) ++q;
      removeStart = p;
      removeLen = oldLen - q - p;
      inserted = newLen - p - q;
    }
    const int sSize = int(styles_.size());
    removeLen = std::clamp(removeLen, 0, oldLen);
    // Clamped to the style list, not the text, because these are indices into styles_.
    const int c = std::clamp(removeStart, 0, sSize);
    const int cEnd = std::clamp(removeStart + removeLen, 0, sSize);
    styles_.remove(c, cEnd - c);
    if (inserted > 0) {
      // New characters continue the style on their left; at the very start they take that of the
      // character now there, and in an empty list they stay unstyled. The removal came first, so
      // replaced characters do not pass on their style.
      CharStyle tpl;
      if (c > 0 && c - 1 < styles_.size()) tpl = styles_[c - 1];
      else if (c < styles_.size()) tpl = styles_[c];
      styles_.insert(c, inserted, tpl);
    }
    const qsizetype n = newText.size();
    if (styles_.size() > n) styles_.resize(n);
    else if (styles_.size() < n) styles_.insert(styles_.size(), n - styles_.size(), CharStyle{});
  }

  TextEditingValue next = incoming;
  const TextSelection sel = incoming.selection;
  if (sel.isUsable()) {
    const int len = int(newText.size());
    const int s = std::clamp(sel.start(), 0, len);
    int e = std::clamp(sel.end(), 0, len);
    // Line breaks at the end are dropped from the selection: with "ab\n" selected, 0..3 becomes
    // 0..2. The loop stops at s, so a selection of nothing but breaks collapses there.
    const int e0 = e;
    while (s < e && isLineBreak(newText[e - 1])) --e;
    if (e != e0) {
      // The direction is kept, so a selection dragged backwards from 3 to 0 becomes 2 to 0.
      const bool forward = sel.baseOffset <= sel.extentOffset;
      next.selection = forward ? TextSelection{s, e} : TextSelection{e, s};
    }
  }
  storeValue(next);
}

void MarkdownColorTextEditingController::setSelection(TextSelection selection) {
  TextEditingValue v = value_;
  v.selection = selection;
  // Goes through setValue for its trimming of line breaks; with the text unchanged the styles are
  // not moved.
  setValue(v);
}

QString MarkdownColorTextEditingController::markdownText() const { return writeMarkup(value_.text, styles_); }

void MarkdownColorTextEditingController::setMarkdownText(const QString& markup) {
  StyledText parsed = parseMarkup(markup);
  // Styles go in before storeValue, so alignment compares the new list with the new text and
  // listeners of changed() see both. The fresh value also resets selection and composing range.
  styles_ = std::move(parsed.styles);
  TextEditingValue v;
  v.text = std::move(parsed.text);
  storeValue(v);
}

void MarkdownColorTextEditingController::setPersistentSelection(std::optional<TextSelection> selection) {
  if (selection == persistentSelection_) return;
  persistentSelection_ = selection;
  Q_EMIT changed();
}

// Clamped to the text and never empty: a caret gives nullopt, which turns the format commands into
// no-ops.
std::optional<MarkdownColorTextEditingController::Range> MarkdownColorTextEditingController::selectedRange() const {
  const TextSelection sel = value_.selection;
  if (!sel.isUsable()) return std::nullopt;
  const int n = int(value_.text.size());
  const Range r{std::clamp(sel.start(), 0, n), std::clamp(sel.end(), 0, n)};
  if (r.start >= r.end) return std::nullopt;
  return r;
}

template <typename Fn>
void MarkdownColorTextEditingController::modifySelected(Fn&& fn) {
  const auto r = selectedRange();
  if (!r) return;
  // The callbacks index styles_ without checks, so the list must cover the text first.
  alignStyles();
  fn(*r);
  Q_EMIT changed();
}

template <typename Pred>
bool MarkdownColorTextEditingController::everySelected(const Range& r, Pred&& pred) const {
  // Positions without an entry count as unstyled, so one of them is enough to fail a test for a
  // set flag.
  for (int i = r.start; i < r.end; ++i)
    if (!pred(i < styles_.size() ? styles_[i] : emptyStyle())) return false;
  return true;
}

// One matching character is enough, unlike everySelected, which decides the toggles. With only "a"
// bold in "ab", isSelectionBold() is true, yet toggleBold() first makes both bold and only a
// second call clears them.
template <typename Pred>
bool MarkdownColorTextEditingController::anySelected(Pred&& pred) const {
  const auto r = selectedRange();
  if (!r || value_.text.isEmpty() || styles_.isEmpty()) return false;
  for (int i = r->start; i < r->end; ++i)
    if (pred(i < styles_.size() ? styles_[i] : emptyStyle())) return true;
  return false;
}

void MarkdownColorTextEditingController::toggleFlag(bool CharStyle::*flag) {
  modifySelected([&](Range r) {
    // Decided for the whole range before the first write, since the loop changes the flags being
    // tested.
    const bool all = everySelected(r, [&](const CharStyle& s) { return s.*flag; });
    for (int i = r.start; i < r.end; ++i) styles_[i].*flag = !all;
  });
}

void MarkdownColorTextEditingController::toggleBold() { toggleFlag(&CharStyle::isBold); }
void MarkdownColorTextEditingController::toggleItalic() { toggleFlag(&CharStyle::isItalic); }
void MarkdownColorTextEditingController::toggleUnderline() { toggleFlag(&CharStyle::isUnderline); }
void MarkdownColorTextEditingController::toggleStrikethrough() { toggleFlag(&CharStyle::isStrikethrough); }

void MarkdownColorTextEditingController::toggleTagSpan(const QString& mark) {
  // A mark that is not listed here changes nothing.
  if (mark == QLatin1StringView("**")) toggleBold();
  else if (mark == QLatin1StringView("*")) toggleItalic();
  else if (mark == QLatin1StringView("~~")) toggleStrikethrough();
  else if (mark == QLatin1StringView("<u>")) toggleUnderline();
  else if (mark == QLatin1StringView("***")) {
    modifySelected([&](Range r) {
      // Both flags are cleared only when each selected character has both; bold text that is not
      // italic gains italic first.
      const bool all = everySelected(r, [](const CharStyle& s) { return s.isBold && s.isItalic; });
      for (int i = r.start; i < r.end; ++i) styles_[i].isBold = styles_[i].isItalic = !all;
    });
  } else if (mark == QLatin1StringView("<sup>") || mark == QLatin1StringView("<sub>")) {
    const bool sup = mark == QLatin1StringView("<sup>");
    modifySelected([&](Range r) {
      const bool all = everySelected(r, [&](const CharStyle& s) { return sup ? s.isSuperscript : s.isSubscript; });
      for (int i = r.start; i < r.end; ++i) {
        CharStyle& s = styles_[i];
        if (all) {
          (sup ? s.isSuperscript : s.isSubscript) = false;
        } else {
          // Setting one clears the other, so a character is never raised and lowered at once.
          s.isSuperscript = sup;
          s.isSubscript = !sup;
        }
      }
    });
  } else if (mark == QLatin1StringView("{{")) {
    toggleCloze();
  }
}

// Takes the braces away when they are the ends of the selection or stand right outside it, and
// adds them otherwise. Text and styles are edited side by side, and afterwards the selection
// covers the inner text, so a second call undoes the first.
void MarkdownColorTextEditingController::toggleCloze() {
  const auto r = selectedRange();
  if (!r) return;
  alignStyles();
  const QString& t = value_.text;
  const int s = r->start, e = r->end;
  const QStringView sel = QStringView(t).mid(s, e - s);
  const auto open = QLatin1StringView("{{"), close = QLatin1StringView("}}");
  TextEditingValue next = value_;
  if (sel.size() >= 4 && sel.startsWith(open) && sel.endsWith(close)) {
    // In "x{{ab}}" with 1..7 selected, the text becomes "xab" with 1..3 selected.
    next.text = t.left(s) + sel.mid(2, sel.size() - 4) + t.mid(e);
    // The later pair goes first, so that s still points at the opening braces.
    styles_.remove(e - 2, 2);
    styles_.remove(s, 2);
    next.selection = {s, e - 4};
  } else if (s >= 2 && e + 2 <= t.size() && QStringView(t).mid(s - 2, 2) == open &&
             QStringView(t).mid(e, 2) == close) {
    // In "{{ab}}" with 2..4 selected, the text becomes "ab" with 0..2 selected.
    next.text = t.left(s - 2) + sel + t.mid(e + 2);
    styles_.remove(e, 2);
    styles_.remove(s - 2, 2);
    next.selection = {s - 2, e - 2};
  } else {
    // Inserted braces take what a typed character would take there.
    const CharStyle before = s > 0 ? styles_[s - 1] : styles_[s];
    const CharStyle after = styles_[e - 1];
    // Closing braces first again, as inserting at s would shift e. Both styles were copied above,
    // before the list changes.
    styles_.insert(e, 2, after);
    styles_.insert(s, 2, before);
    next.text = t.left(s) + open + sel + close + t.mid(e);
    next.selection = {s + 2, e + 2};
  }
  // The composing offsets refer to the old text.
  next.composing = {};
  // Stored directly, not through setValue, which would compare the texts and move the styles a
  // second time.
  value_ = next;
  alignStyles();
  Q_EMIT changed();
}

void MarkdownColorTextEditingController::applyColorSpan(QRgb color) {
  modifySelected([&](Range r) {
    for (int i = r.start; i < r.end; ++i) styles_[i].color = color;
  });
}

void MarkdownColorTextEditingController::applyBgColorSpan(QRgb color) {
  modifySelected([&](Range r) {
    for (int i = r.start; i < r.end; ++i) styles_[i].bgColor = color;
  });
}

void MarkdownColorTextEditingController::clearColorSpan(bool background) {
  modifySelected([&](Range r) {
    // An empty optional rather than a default colour, so writeMarkup leaves the attribute out.
    for (int i = r.start; i < r.end; ++i) (background ? styles_[i].bgColor : styles_[i].color).reset();
  });
}

void MarkdownColorTextEditingController::applyFontSize(double size) {
  modifySelected([&](Range r) {
    for (int i = r.start; i < r.end; ++i) styles_[i].fontSize = size;
  });
}

void MarkdownColorTextEditingController::adjustFontSize(double step) {
  modifySelected([&](Range r) {
    // Each character steps from its own size, or from 15 when it has none, so mixed sizes keep
    // their differences until they reach 9 or 96: 94 plus 4 stops at 96.
    for (int i = r.start; i < r.end; ++i)
      styles_[i].fontSize = std::clamp(styles_[i].fontSize.value_or(15.0) + step, 9.0, 96.0);
  });
}

bool MarkdownColorTextEditingController::applyFontFamily(const QString& family) {
  // Refuses names that the markup writer would drop, so the editor shows no family that is lost on
  // saving. True means the name was accepted, even when nothing was selected.
  if (!isWritableFontFamily(family)) return false;
  modifySelected([&](Range r) {
    for (int i = r.start; i < r.end; ++i) styles_[i].fontFamily = family;
  });
  return true;
}

void MarkdownColorTextEditingController::clearAllFormatting() {
  modifySelected([&](Range r) {
    for (int i = r.start; i < r.end; ++i) styles_[i] = CharStyle{};
  });
}

bool MarkdownColorTextEditingController::isSelectionBold() const {
  return anySelected([](const CharStyle& s) { return s.isBold; });
}
bool MarkdownColorTextEditingController::isSelectionItalic() const {
  return anySelected([](const CharStyle& s) { return s.isItalic; });
}
bool MarkdownColorTextEditingController::isSelectionUnderline() const {
  return anySelected([](const CharStyle& s) { return s.isUnderline; });
}
bool MarkdownColorTextEditingController::isSelectionStrikethrough() const {
  return anySelected([](const CharStyle& s) { return s.isStrikethrough; });
}

namespace {
// Reads only the first selected character, so a mixed selection reports the value at its start. A
// start at the very end of the text has no character and gives nullopt, the same answer as for a
// style without that value.
template <typename T, typename Get>
std::optional<T> styleAtSelectionStart(const TextEditingValue& v, const QList<CharStyle>& styles, Get get) {
  if (!v.selection.isUsable() || v.text.isEmpty()) return std::nullopt;
  const int p = std::clamp(v.selection.start(), 0, int(v.text.size()));
  if (p >= styles.size()) return std::nullopt;
  return get(styles[p]);
}
}  // namespace

std::optional<QRgb> MarkdownColorTextEditingController::selectionColor() const {
  return styleAtSelectionStart<QRgb>(value_, styles_, [](const CharStyle& s) { return s.color; });
}
std::optional<QRgb> MarkdownColorTextEditingController::selectionBgColor() const {
  return styleAtSelectionStart<QRgb>(value_, styles_, [](const CharStyle& s) { return s.bgColor; });
}
std::optional<double> MarkdownColorTextEditingController::selectionFontSize() const {
  return styleAtSelectionStart<double>(value_, styles_, [](const CharStyle& s) { return s.fontSize; });
}
std::optional<QString> MarkdownColorTextEditingController::selectionFontFamily() const {
  return styleAtSelectionStart<QString>(value_, styles_, [](const CharStyle& s) { return s.fontFamily; });
}

// Recognises the same two layouts that toggleCloze unwraps: braces inside the selection at its
// ends, or directly around it.
bool MarkdownColorTextEditingController::isSelectionCloze() const {
  const TextSelection sel = value_.selection;
  const QString& t = value_.text;
  if (!sel.isValid() || sel.isCollapsed() || sel.end() > t.size()) return false;
  const int s = sel.start(), e = sel.end();
  const QStringView selected = QStringView(t).mid(s, e - s);
  if (selected.startsWith(QLatin1StringView("{{")) && selected.endsWith(QLatin1StringView("}}"))) return true;
  return s >= 2 && e + 2 <= t.size() && QStringView(t).mid(s - 2, 2) == QLatin1StringView("{{") &&
         QStringView(t).mid(e, 2) == QLatin1StringView("}}");
}

void MarkdownColorTextEditingController::activateFormatPainter() {
  const auto r = selectedRange();
  if (!r || value_.text.isEmpty()) return;
  alignStyles();
  // A copy of the first selected character's style, so later edits to that text do not change what
  // gets painted.
  painterStyle_ = r->start < styles_.size() ? styles_[r->start] : CharStyle{};
  painterActive_ = true;
  Q_EMIT changed();
}

void MarkdownColorTextEditingController::applyFormatPainter() {
  if (!painterActive_ || !painterStyle_) return;
  const auto r = selectedRange();
  // Without a selection the painter stays active and waits for the next call.
  if (!r) return;
  alignStyles();
  // The whole style is replaced, not merged, so painting from unstyled text clears formatting. One
  // use then ends the painter.
  for (int i = r->start; i < r->end; ++i) styles_[i] = *painterStyle_;
  painterActive_ = false;
  painterStyle_.reset();
  Q_EMIT changed();
}

void MarkdownColorTextEditingController::cancelFormatPainter() {
  painterActive_ = false;
  painterStyle_.reset();
  Q_EMIT changed();
}

bool MarkdownColorTextEditingController::trimSelectedTrailingWhitespace() {
  const TextSelection sel = value_.selection;
  if (!sel.isUsable()) return false;
  const QString& t = value_.text;
  const int start = sel.start(), oldEnd = sel.end();
  int e = oldEnd;
  while (e > start && e <= t.size() && isTrailingBlank(t[e - 1])) --e;
  // Nothing to trim, or nothing but blanks: the selection stays as it was in both cases.
  if (e == oldEnd || e == start) return false;
  TextSelection next = sel;
  // Moves whichever offset was the later one, so the direction survives: "ab  " selected from 4 to
  // 0 becomes 2 to 0.
  if (next.baseOffset == oldEnd) next.baseOffset = e;
  else next.extentOffset = e;
  setSelection(next);
  return true;
}

QList<EditorSpan> MarkdownColorTextEditingController::buildTextSpan() const {
  const QString& t = value_.text;
  const int n = int(t.size());
  if (t.isEmpty() || styles_.isEmpty()) return {EditorSpan{0, n, {}, {}}};
  const TextSelection live = value_.selection;
  const bool liveUsable = live.isUsable();
  // The persistent selection is shown only while the live one is not usable.
  const std::optional<TextSelection> chosen = liveUsable ? std::optional(live) : persistentSelection_;
  // With both at -1 no position counts as inside, which means no highlight.
  int hs = -1, he = -1;
  if (chosen && chosen->isUsable()) {
    hs = std::clamp(chosen->start(), 0, n);
    he = std::clamp(chosen->end(), 0, n);
    while (hs < he && isLineBreak(t[he - 1])) --he;
    if (hs >= he) hs = he = -1;
  }
  const bool persistentShown = !liveUsable && persistentSelection_.has_value();
  QList<EditorSpan> spans;
  int i = 0;
  while (i < n) {
    const CharStyle& s = i < styles_.size() ? styles_[i] : emptyStyle();
    const bool inside = i >= hs && i < he;
    // A run ends where the style changes and also at the edges of the highlight: "abcd" in one
    // style with 1..3 chosen gives the spans 0..1, 1..3 and 3..4.
    int j = i + 1;
    while (j < n && j < styles_.size() && styles_[j].isSame(s) && (j >= hs && j < he) == inside) ++j;
    EditorSpan span{i, j - i, s, {}};
    if (inside) {
      // The persistent selection gets its own translucent colour. A live one gets a highlight here
      // only over text with a background colour, blended so that both remain visible.
      if (persistentShown) span.highlight = 0x663B82F6u;
      else if (s.bgColor) span.highlight = compositeOver(0x771D4ED8u, *s.bgColor);
    }
    spans.append(span);
    i = j;
  }
  return spans;
}

void applyEditorSpans(QTextDocument& document, const MarkdownColorTextEditingController& controller,
                      double baseFontSize, double scale) {
  for (const EditorSpan& span : controller.buildTextSpan()) {
    QTextCharFormat f = toTextFormat(span.style, baseFontSize);
    // Scaled after the style is resolved and kept at 1 pixel or more: 15 at scale 1.5 gives 23.
    if (f.hasProperty(QTextFormat::FontPixelSize))
      f.setProperty(QTextFormat::FontPixelSize, std::max(1, qRound(f.intProperty(QTextFormat::FontPixelSize) * scale)));
    if (span.style.isSuperscript) f.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    if (span.style.isSubscript) f.setVerticalAlignment(QTextCharFormat::AlignSubScript);
    if (span.highlight) f.setBackground(QColor::fromRgba(*span.highlight));
    QTextCursor c(&document);
    // Span offsets serve directly as document positions, so the document must already hold the
    // controller's text.
    c.setPosition(span.start);
    c.setPosition(span.start + span.length, QTextCursor::KeepAnchor);
    // Merging overwrites only the properties set in f and leaves the others of the document as
    // they are.
    c.mergeCharFormat(f);
  }
}

QTextCursor controllerCursor(QTextDocument& document, const MarkdownColorTextEditingController& controller) {
  QTextCursor cursor(&document);
  const TextSelection sel = controller.selection();
  const int length = static_cast<int>(controller.text().size());
  // The anchor is placed first and the second call moves only the position, so a backward
  // selection stays backward. Without a valid selection the caret goes to the end of the text.
  cursor.setPosition(std::clamp(sel.isValid() ? sel.baseOffset : length, 0, length));
  cursor.setPosition(std::clamp(sel.isValid() ? sel.extentOffset : length, 0, length), QTextCursor::KeepAnchor);
  return cursor;
}

}  // namespace hz::richtext

#include "moc_markdown_color_text_editing_controller.cpp"
