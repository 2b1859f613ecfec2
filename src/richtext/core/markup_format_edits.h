#pragma once

// Character formatting written straight into inline markup: for text fields whose text is
// the markup itself (no per-character styles). Positions count UTF-16 code units.
#include <QRgb>

#include <QString>

#include <optional>

namespace hz::richtext {

struct MarkupEdit {
  QString text;
  int selectionStart = 0;
  int selectionEnd = 0;
  friend bool operator==(const MarkupEdit&, const MarkupEdit&) = default;
};

// Puts the marks `open` … `close` around [start, end), or takes them away when the range
// holds them at its ends or sits right between them.
MarkupEdit toggleMarkupMarks(const QString& text, int start, int end, const QString& open, const QString& close);

// Sets (or with no colour, removes) the text colour or the highlight of [start, end) as a
// font tag; a range that is already one font tag keeps one tag with both attributes.
MarkupEdit applyMarkupColor(const QString& text, int start, int end, std::optional<QRgb> color, bool background);

// Removes font and underline tags and the emphasis marks around [start, end).
MarkupEdit clearMarkupFormatting(const QString& text, int start, int end);

// [start, end) is a flash-card cloze: it holds the braces at its ends or sits between them.
bool isClozeRange(const QString& text, int start, int end);

}  // namespace hz::richtext
