#pragma once

#include "kit/core/kit_style.h"

#include <QColor>
#include <QMargins>

#include <functional>

class QScrollArea;
class QWidget;

namespace hz::kit {

// A colour picked from the window's style, so the look follows a theme change.
using ColorPick = std::function<QColor(const KitStyle&)>;
// The same colour in both themes.
ColorPick fixedColor(const QColor& c);

// How a box (a frame, a label, a button) is drawn: fill, border, corners, text and padding.
// An empty pick leaves that part out (no fill, no border) or as it is (the text colour).
struct BoxLook {
  ColorPick fill;
  ColorPick fillEnd;  // set: a gradient from fill to fillEnd
  bool horizontalGradient = false;  // otherwise top-left to bottom-right
  ColorPick border;
  double borderWidth = 1.0;
  bool dashedBorder = false;
  bool bottomBorderOnly = false;
  double leftBorderWidth = 0;  // more than 0: the left edge is this wide (a coloured stripe)
  ColorPick focusBorder;       // fields, while they hold the focus
  double radius = 0;
  ColorPick text;
  // The text colour as given, for a box on a coloured surface of its own (a banner, a bubble,
  // the canvas): otherwise a text on a tint or on nothing is made to read on the window's
  // cards and page.
  bool textAsGiven = false;
  ColorPick pressedFill;   // buttons, while pressed
  ColorPick disabledFill;  // buttons, while disabled (with their text)
  ColorPick disabledText;
  ColorPick hoverFill;     // buttons, under the pointer
  ColorPick checkedFill;   // checkable buttons, while checked (with their text and border)
  ColorPick checkedText;
  ColorPick checkedBorder;
  QMargins padding;
  bool textLeft = false;  // buttons: the text starts at the left
};

// Draws `w` itself (not its children) as `look` says, now and again at every theme change.
// A later call replaces the earlier look.
void useBoxLook(QWidget* w, const BoxLook& look);

// A scroll area that shows what lies under it: no frame, no fill of its own, its viewport
// and content transparent.
void useTransparentScroll(QScrollArea* area);

// A flat button whose text only shows (no frame, no fill), in `text` if given.
void useFlatTextButton(QWidget* button, ColorPick text = {}, bool textAsGiven = false);

// A button filled with `fill` and its text in `text` (the colour on primary if empty),
// rounded by `radius`, dimmed while disabled.
void useFilledButton(QWidget* button, ColorPick fill, double radius, QMargins padding = {}, ColorPick text = {});

// One of a set of choices (a mode): checkable; tinted with `color` when not chosen, filled
// with it (its text in the colour on primary) while chosen, so which one is chosen shows.
void useChoiceButton(QWidget* button, ColorPick color, double radius = 15, QMargins padding = QMargins(12, 6, 12, 6));

// The text of a label-like widget in `color`, made to read on the surfaces below it in
// either theme, now and after every theme change.
void useReadableText(QWidget* w, ColorPick color);

// A small label drawn as a tinted chip: its text in `color` on `color` at `tintAlpha`.
void useTintedChip(QWidget* label, ColorPick color, double radius, QMargins padding, double tintAlpha = 0.12);

}  // namespace hz::kit
