#pragma once

// The editor's text lives in a QTextDocument with character formats; its stored form is the
// rich-text controller's inline markup. These convert between the two; they read the whole
// document, so the page calls them after a pause in typing, never per keystroke.
#include "richtext/core/char_style.h"

#include <QList>
#include <QString>
#include <QTextCharFormat>

#include <functional>

class QTextCursor;
class QTextDocument;

namespace hz::document {

// An object drawn in the text in place of its line (an inserted picture, a typeset formula)
// keeps that line here; the markup holds the line, not the object.
inline constexpr int kSourceProperty = QTextFormat::UserProperty + 10;

// The character format of a style; sizes and families are kept as the style's own values
// beside what the field shows.
QTextCharFormat charFormatOf(const richtext::CharStyle& style);
// The style a character format stands for.
richtext::CharStyle styleOf(const QTextCharFormat& format);

// Replaces the document's text by the markup's characters with their styles.
void loadMarkup(QTextDocument& document, const QString& markup);
// Puts plain characters in (marks in them stay characters).
void loadPlain(QTextDocument& document, const QString& text);
// The inline markup of the whole document.
QString markupOf(const QTextDocument& document);

// Changes the style of every character in [from, to) by `change`, run by run.
void changeStyles(QTextDocument& document, int from, int to, const std::function<void(richtext::CharStyle&)>& change);
// Every character in [from, to) satisfies / any satisfies `test`.
bool everyStyle(const QTextDocument& document, int from, int to, const std::function<bool(const richtext::CharStyle&)>& test);
bool anyStyle(const QTextDocument& document, int from, int to, const std::function<bool(const richtext::CharStyle&)>& test);

}  // namespace hz::document
