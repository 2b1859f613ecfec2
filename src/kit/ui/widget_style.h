#pragma once

#include "kit/core/kit_style.h"

#include <QColor>
#include <QFont>
#include <QString>

#include <functional>

class QLayout;
class QWidget;

namespace hz::kit {

// The style of the window around `w`: its theme colour and brightness as the window's root
// set them (without a root: the default theme colour, light), with today's metrics and fonts.
// Widgets ask for it where they lay out or paint, so a theme change shows at the next paint.
KitStyle styleFor(const QWidget* w);

// The kit's font for a style's font description.
QFont kitFont(const FontSpec& spec);
// The kit's font at `px` in the monospace family (codes, colour values).
QFont monoFont(double px);

// Sets the weight of a widget's own font, leaving its family and size.
void setFontWeight(QWidget* w, QFont::Weight weight);

// Sets the text colour of a label-like widget and of its children (WindowText and Text).
void setTextColor(QWidget* w, const QColor& color);

// Runs `apply` now and again whenever the theme around `w` may have changed (its palette
// changed or it moved under another parent); ends with `w`. Answers the object that follows.
QObject* onThemeChange(QWidget* w, std::function<void()> apply);
// The text colour of `w` picked from the style around it, now and after every theme change;
// a later pick for the same widget replaces the earlier one.
void followTextColor(QWidget* w, std::function<QColor(const KitStyle&)> pick);

// `fg` as a text colour on `fill` laid over the surfaces around `w` (its card and its page):
// deepened or lightened until it reads on both.
QColor readableTextOn(const QWidget* w, const QColor& fg, const QColor& fill = Qt::transparent);

// `fg` as the text of a button the style draws (a plain, flat or checkable one): readable on
// the window's surfaces and on the faces the style paints for it, raised, pressed or checked.
QColor readableButtonText(const QWidget* button, const QColor& fg);

// The text of a button the style draws in `fg`, made readable as readableButtonText says, now
// and after every theme change (a later call replaces the colour).
void useButtonTextColor(QWidget* button, const QColor& fg);

// A link inside a rich-text label: `text` in `color`, not underlined; the label reports
// `href` when it is clicked.
QString linkHtml(const QString& href, const QString& text, const QColor& color);

// A tooltip that shows `text` as written: tooltips take text that looks like markup for
// markup, so user and file text is escaped.
QString plainToolTip(const QString& text);

// A small button drawn as a pill tinted with `color` (its text in `color`); a menu button's
// arrow sits inside the right padding.
void useTintedPill(QWidget* button, const QColor& color);

// Takes every item out of `layout` but its last `keep` (a final stretch), the items of nested
// layouts too. Widgets leave the page at once and are deleted later: one of them may be the
// button whose click brought us here.
void clearLayoutLater(QLayout* layout, int keep = 0);

// A 1 px line across its parent's width in the theme's border colour.
QWidget* thinDivider(QWidget* parent);

}  // namespace hz::kit
