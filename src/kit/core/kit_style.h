#pragma once

// The look of the kit's widgets and of the pages built from them, as data: colours derived
// from the window's theme colour and brightness, metrics and font descriptions. A widget
// asks `styleFor(this)` (kit/ui/widget_style.h) where it lays out or paints and reads what
// it needs, e.g. `s.colors.text`, `s.metrics.dialog.radius`, `kitFont(s.fonts.toast)`; a new
// colour or size that a widget needs is added here, next to the ones it resembles.
#include "kit/core/toast_kind.h"

#include <QColor>
#include <QMargins>
#include <QPointF>
#include <QStringList>

namespace hz::kit {

// `c` with its alpha replaced by a fraction (clamped to 0..1).
QColor withAlpha(QColor c, double alpha);
// `c` with its alpha scaled by t (hover and fade animations).
QColor fadedBy(const QColor& c, double t);
// `fg` painted over the opaque `bg`: the colour that shows.
QColor blendOver(const QColor& fg, const QColor& bg);
// How much two colours stand apart, as WCAG measures text: 1 (same) … 21 (black on white).
double contrastRatio(const QColor& a, const QColor& b);
// `fg` as text on `bg`: kept when it stands out by `min` already, else made lighter (on a
// dark background) or darker (on a light one), hue kept, until it does.
QColor readableOn(const QColor& fg, const QColor& bg, double min = 4.5);
// The label on a filled button or chip: `fg` (white, as the look gives it) where it reads on
// `fill`, else the colour that does. A fill the look prescribes is kept; its text gives way.
QColor labelOn(const QColor& fill, const QColor& fg = Qt::white);

// A font as the style names it: size in logical pixels, weight 400 regular … 700 bold.
struct FontSpec {
  double pixelSize = 14;
  int weight = 400;
};

// The families of the kit's fonts, the first installed one wins.
const QStringList& kitFontFamilies();

// A pen: colour and width.
struct Stroke {
  QColor color;
  double width = 1;
};

// The colours widgets paint with, derived from one theme colour and brightness. Values
// that differ between light and dark are written "dark | light" below.
struct KitColors {
  bool dark = false;

  // The theme colour, the second stop of the gradients that start at it, and what sits on
  // a primary or danger fill (white).
  QColor primary;
  QColor primarySecond;
  QColor onPrimary;
  // The theme colour and the danger red as text on the window's cards, dialogs and page:
  // deepened or lightened where they would not read (a dark card, a light theme colour).
  QColor primaryText;
  QColor dangerText;

  // Text and icons on cards, fields, menus and dialogs.
  QColor text;           // white | black 87 %
  QColor textSecondary;  // white 70 % | black 87 %
  QColor textCaption;    // white 60 % | black 58 %: reads on a card and on the tints over it
  QColor textFaint;      // white 38 % | black 38 %: disabled labels, empty check boxes
  QColor hint;           // a field's hint: the caption colour, made to read on the field
  // Text straight on the page background (the sign-in pages).
  QColor pageText;           // (235, 235, 245) | (28, 28, 34)
  QColor pageTextSecondary;  // page text 62 %
  QColor pageTextFaint;      // page text 40 %

  // Cards and what lies under them.
  QColor card;          // the theme's dark card colour | white
  QColor cardBorder;    // the theme's dark border colour (cards draw it only in dark)
  QColor cardShadow;    // black 35 % | 12 %
  QColor subtle;        // the theme's subtle background
  QColor disabledFill;  // white 12 % | black 12 %

  // Status colours.
  QColor danger;   // 0xFFEF4444
  QColor success;  // 0xFF10B981
  QColor warning;  // 0xFFF59E0B
  QColor info;     // 0xFF60A5FA | 0xFF2563EB
  // The accent of a toast kind (info for plain toasts).
  QColor accentOf(ToastKind kind) const;

  struct Field {
    QColor fill;          // subtle 92 % | white 92 %
    Stroke border;        // the dark border | slate 300, 1.4 px
    QColor label;         // slate 400 | slate 500
    QColor shadow;        // black 25 % | 5 %
    QColor selection;     // primary 35 %
    QColor disabledText;  // text 38 %
  } field;

  struct Dialog {
    QColor barrier;         // black 45 %
    QColor fill;            // card 98 %
    Stroke border;          // the dark border, 0.8 px (dark only)
    QColor destructiveFill; // danger 20 % | 12 %
    QColor neutralFill;     // slate 700 | slate 200: the plain action
    QColor neutralLabel;    // white 70 % | slate 700
  } dialog;

  // The action sheet is always light.
  struct Sheet {
    QColor barrier;      // black 54 %
    QColor groupFill;    // white 85 %
    QColor cancelFill;   // white 90 %
    QColor divider;      // black 10 %
    QColor caption;      // black 62 %
    QColor pressed;      // black 6 %
    QColor destructive;  // 0xFFFF5252
  } sheet;

  struct Menu {
    QColor barrier;             // black 30 % | 12 %
    QColor multiBarrier;        // black 30 % | 10 %
    QColor fill;                // card 96 %
    QColor multiFill;           // card 88 % | white 90 %
    Stroke border;              // the dark border 0.8 px | black 10 % 0.6 px
    Stroke multiBorder;         // the dark border 0.8 px | black 5 % 0.5 px
    QColor shadow;              // black 45 % | 15 %
    QColor rowHover;            // white 15 % | black 8 %
    QColor rowHoverBorder;      // white 16 % | black 8 %
    QColor triggerHover;        // white 12 % | black 8 %: the tint over a caller's trigger
    QColor triggerHoverBorder;  // white 28 % | black 16 %
    QColor iconHover;           // white 16 % | black 9 %: a round icon trigger
    QColor icon;                // white 85 % | black 75 %
    QColor divider;             // white 10 % | black 8 %
    QColor selectedRow;         // primary 18 % | 8 %
    QColor selectedCell;        // primary 28 % | 14 %
    double unselectedAlpha = 0.55;  // an entry's own colour while it is not chosen
  } menu;

  struct Toast {
    QColor text;  // white | slate 800
    double infoDiscAlpha = 0.12;
    double statusDiscAlpha = 0.15;
  } toast;

  struct Picker {
    QColor band;  // white 10 % | 0xFF767680 12 %
    QColor text;  // white | black
  } picker;

  struct ScrollBar {
    QColor thumb;         // white | black 28 %
    QColor thumbHover;    // 40 %
    QColor thumbPressed;  // 50 %
  } scrollBar;

  struct ListItem {
    QColor shadow;  // black 5 % (light only)
    QColor arrow;   // grey
  } listItem;

  // The onboarding coach.
  struct Coach {
    QColor barrier;      // black 32 %
    QColor fill;         // card
    Stroke border;       // primary 35 %, 1.2 px
    QColor shadow;       // black 45 % | 16 %
    QColor chipFill;     // primary 14 %
    QColor title;        // white 60 % | black 54 %
    QColor description;  // white 70 % | 0xFF4A4A4A
    QColor skip;         // white 38 % | black 38 %
    QColor close;        // white 60 % | black 45 %
    QColor iconDisc;     // primary 12 %
    Stroke ring;         // primary 90 %, 2.5 px
    QColor glow;         // primary 45 %
    Stroke arrowBorder;  // primary 40 %, 1 px
  } coach;
};

// Sizes, radii, paddings and spacings of the kit's widgets, in logical pixels.
struct KitMetrics {
  struct Dialog {
    int maxWidth = 420;
    int windowMargin = 24;  // to the window's sides
    double radius = 24;
    double backdropBlur = 12;
    QMargins padding{20, 24, 20, 20};
    int sectionSpacing = 16;  // between title, content and actions
    int actionRowSpacing = 12;
    int actionRowInset = 6;
    int stackedActionSpacing = 8;
    int actionHeight = 48;
    int actionPadding = 16;
    double actionRadius = 24;
    int pressedDarkness = 110;
    QPointF shadowOffset{0, 10};
    double shadowBlur = 32;
    int transitionMs = 300;
    double enterScale = 0.85;
  } dialog;

  struct Sheet {
    int maxWidth = 640;
    int margin = 16;
    double radius = 16;
    double backdropBlur = 10;
    QMargins headerPadding{16, 16, 16, 16};
    int headerSpacing = 4;
    int groupSpacing = 12;
    int rowWidth = 200;
    int rowPadding = 36;  // above and below a row's text together
    int divider = 1;
    int transitionMs = 250;
  } sheet;

  struct Toast {
    int maxWidth = 420;
    int wideWindow = 600;  // wider windows centre the toast
    int sideMargin = 20;
    int bottomMargin = 16;
    double radius = 16;
    int paddingH = 16;
    int paddingV = 12;
    int disc = 30;
    int discPadding = 6;
    int spacing = 12;
    double lineHeight = 1.3;
    QMargins shadowRoom{24, 18, 24, 30};  // kept around the card for its shadow
    QPointF shadowOffset{0, 6};
    double shadowBlur = 20;
    double borderWidth = 0.8;
    int fadeMs = 250;
  } toast;

  struct Field {
    double radius = 24;
    QMargins shadowRoom{3, 1, 3, 6};  // kept around the card for its shadow
    int paddingH = 14;
    int paddingV = 4;
    int textPaddingV = 10;
    int rowSpacing = 8;
    int prefixSize = 22;
    int prefixIcon = 20;
    int labelTop = 6;
    int errorBottom = 6;
    double borderInset = 0.7;
    QPointF shadowOffset{0, 3};
    double shadowBlur = 10;
    int cursorWidth = 2;
  } field;

  struct Menu {
    double radius = 10;
    double multiRadius = 16;
    double backdropBlur = 16;
    double multiBackdropBlur = 12;
    double spotlightRadius = 16;
    double triggerHoverRadius = 12;
    QPointF shadowOffset{0, 6};
    double shadowBlur = 14;
    int transitionMs = 180;
    int multiTransitionMs = 200;
    int triggerHoverMs = 150;
    int multiTriggerHoverMs = 140;
    int rowHoverMs = 140;
    double multiEnterScale = 0.95;
    double iconTrigger = 18;
    // Single-choice rows (compact menus in brackets).
    int listPaddingV = 4;
    double rowMarginH = 4, compactRowMarginH = 2;
    double rowPaddingH = 10, compactRowPaddingH = 4;
    double rowMarginV = 2;
    double rowPaddingV = 7;
    double rowRadius = 7;
    double rowIcon = 14;
    double rowIconGap = 6;
    int rowHintWidth = 160;
    // Grid cells.
    int gridPadding = 6;
    int cell = 36;
    double cellInset = 2;
    double cellRadius = 8;
    double cellIcon = 14;
    // Multiple-choice rows.
    int multiPaddingV = 8;
    int multiWidth = 220;
    int multiRowHeight = 44;
    double multiRowMarginH = 4;
    double multiRowMarginV = 2;
    double multiRowPaddingH = 14;
    double multiRowPaddingV = 10;
    double multiRowRadius = 10;
    double multiRowIcon = 20;
    double multiRowIconGap = 12;
    double checkBoxGap = 8;
    double selectAllPaddingH = 16;
    int dividerHeight = 9;
    int dividerInset = 12;
  } menu;

  struct Picker {
    double rowHeight = 32;
    int height = 200;
    int columnWidth = 72;
    double bandInset = 4;
    double bandRadius = 8;
    double fadePerRow = 0.28;
    double shrinkPerRow = 0.07;
    double minRowScale = 0.7;
    double offCentreAlpha = 0.55;
  } picker;

  struct ListItem {
    QMargins outer{16, 4, 16, 4};
    int padding = 16;
    double radius = 16;
    int icon = 24;
    int iconGap = 16;
    int badgeGap = 6;
    int subtitleGap = 4;
    int arrow = 16;
    QPointF shadowOffset{0, 5};
    double shadowBlur = 15;
  } listItem;

  struct ScrollBar {
    int thickness = 8;
    double thumbInset = 2;
  } scrollBar;

  struct Coach {
    int windowMargin = 16;                  // card to the window's sides
    double minWidth = 260, maxWidth = 320;  // the window width less twice the margin, clamped
    double topFraction = 0.28;              // a card without target: its top at this height
    double roomBelow = 170;                 // this much below a target keeps the card under it
    double radius = 12;
    QMargins padding{14, 12, 14, 12};
    QPointF shadowOffset{0, 8};
    double shadowBlur = 20;
    double ringInflate = 4;
    double ringRadius = 10;
    double glowBlur = 16;
    double glowSpread = 2;
    double arrowWidth = 14;
    double arrowHeight = 8;
    double arrowGap = 8;       // from the arrow's tip to the target
    double arrowCorner = 20;   // the arrow's least distance from the card's corners
    double pulseMin = 0.96, pulseMax = 1.04;
    int pulseMs = 1200;        // each way
    int fadeMs = 220;
    int waitForScreenMs = 600; // a screen sliding in is waited for, at most
    int settleMs = 260;        // then this long before the first step
    int scrollMs = 280;
    int rescrollMs = 300;      // placed again after scrolling to a step
    int chipRadius = 4;
    int disc = 28;
    int icon = 16;
    int close = 15;
    int headerGap = 8;
    int labelGap = 6;
    int actionsGap = 10;
    double buttonRadius = 6;
    int buttonMinHeight = 28;
    int buttonPaddingH = 14, buttonPaddingV = 6;
  } coach;
};

// The fonts of the kit's widgets and of the pages built from them.
struct KitFonts {
  struct Dialog {
    FontSpec title{18, 700};
    FontSpec body{15};
    FontSpec action{15, 600};
    FontSpec strongAction{15, 700};  // default and destructive actions
  } dialog;
  struct Sheet {
    FontSpec title{13, 700};
    FontSpec message{13};
    FontSpec action{20};
  } sheet;
  FontSpec toast{14, 500};
  struct Field {
    FontSpec text{16};
    FontSpec hint{15};  // an empty field shows its hint at this size
    FontSpec label{14, 500};
    FontSpec error{12};
  } field;
  struct Menu {
    FontSpec entry{12};
    FontSpec selectedEntry{12, 600};
    FontSpec multiEntry{15};
    FontSpec selectedMultiEntry{15, 600};
    FontSpec selectAll{14, 600};
  } menu;
  struct Picker {
    FontSpec row{20};
    FontSpec centreRow{20, 500};
  } picker;
  struct ListItem {
    FontSpec title{16, 500};
    FontSpec subtitle{13};
  } listItem;
  struct Coach {
    FontSpec chip{10.5, 700};
    FontSpec title{10.5, 500};
    FontSpec label{13, 700};
    FontSpec description{11.5};
    double descriptionLineHeight = 1.4;
    FontSpec skip{11};
    FontSpec button{12, 600};
  } coach;
  // Running text and small print, in dialogs and on pages.
  FontSpec body{14};
  FontSpec caption{13};
  // Pages built on the page background (the sign-in pages).
  struct Page {
    FontSpec title{28, 700};
    FontSpec heading{24, 700};
    FontSpec subtitle{15};
    FontSpec label{14, 500};
  } page;
};

// Everything a widget of the kit needs to look right in one window.
struct KitStyle {
  KitColors colors;
  KitMetrics metrics;
  KitFonts fonts;
};

// The colours of a theme colour in the light or dark theme.
KitColors buildKitColors(const QColor& primary, bool dark);
// The style of a theme colour in the light or dark theme (today's metrics and fonts).
KitStyle buildKitStyle(const QColor& primary, bool dark);

}  // namespace hz::kit
