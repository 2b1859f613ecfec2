#pragma once

// Sizes, colours and fonts of the rich-text area's dialogs and pages that the kit's style
// does not hold. Everything shared (text, cards, fields, the theme colour) comes from the kit.
#include "kit/core/kit_style.h"

#include <QColor>
#include <QMargins>

namespace hz::richtext {

struct RichTextUiStyle {
  // Accents of this area.
  QColor orange;       // the formula error line
  QColor green;        // save, cell colour
  QColor red;          // removing rows and columns, clearing a colour
  QColor indigo;       // flashcards
  QColor teal;         // the size picker's custom-size entry
  QColor muted;        // waiting texts, secondary captions
  QColor panel;        // boxes inside a card (preview, chips)
  QColor panelBorder;
  QColor headerCell;   // the table's header cells
  QColor cellBorder;
  QColor tick;         // the paragraph dialog's check box

  struct Equation {
    int width = 580;
    double radius = 24;
    QMargins padding{22, 20, 22, 18};
    int sectionSpacing = 14;
    int chipHeight = 30;
    double chipRadius = 15;
    int chipPaddingH = 12;
    int chipSpacing = 8;
    int inputLines = 4;
    double inputRadius = 14;
    int inputPadding = 10;
    int previewMinHeight = 80;
    int previewMaxHeight = 160;
    double previewRadius = 14;
    double formulaPx = 20;
    int buttonHeight = 40;
    double buttonRadius = 20;
    int buttonPaddingH = 18;
    int icon = 22;
    kit::FontSpec title{17, 700};
    kit::FontSpec subtitle{12};
    kit::FontSpec caption{13, 600};
    kit::FontSpec chip{12, 500};
    kit::FontSpec input{14};
    kit::FontSpec error{12};
    kit::FontSpec waiting{13};
    kit::FontSpec button{14, 600};
  } equation;

  struct Table {
    int titleBarHeight = 52;
    int commandRowHeight = 48;
    int cellWidth = 150;
    int cellPadding = 8;
    double cellBorder = 0.5;
    int gridMargin = 16;
    double minScale = 0.1;
    double maxScale = 5.0;
    int toolSpacing = 12;
    int toolHeight = 34;
    double toolRadius = 8;
    int toolIcon = 16;
    int toolPaddingH = 12;
    kit::FontSpec title{18, 700};
    kit::FontSpec header{13, 700};
    kit::FontSpec cell{12};
    kit::FontSpec tool{13, 500};
    int pickerWidth = 300;
  } table;

  struct Grid {
    int width = 320;
    double radius = 18;
    QMargins padding{16, 14, 16, 10};
    double square = 22;
    double squareRadius = 3;
    double gap = 3.5;
    int rowHeight = 40;  // the custom-size entry
    kit::FontSpec title{14, 700};
    kit::FontSpec chip{12, 600};
    kit::FontSpec entry{13};
    QColor hotFill, hotBorder, coldFill, coldBorder;
  } grid;

  struct Paragraph {
    int faceMinWidth = 140;
    int lineHeightFaceMinWidth = 100;
    int faceHeight = 32;
    double faceRadius = 10;
    int rowSpacing = 12;
    int stepperButton = 28;
    int stepperIcon = 14;
    int previewMinHeight = 70;
    int previewMaxHeight = 105;
    int previewPadding = 12;
    int directionMs = 180;
    kit::FontSpec face{13, 500};
    kit::FontSpec caption{14, 600};
    kit::FontSpec previewCaption{12, 700};
    kit::FontSpec stepper{13, 500};
  } paragraph;
};

inline RichTextUiStyle richTextStyle(const kit::KitStyle& s) {
  const bool dark = s.colors.dark;
  RichTextUiStyle r;
  r.orange = dark ? QColor::fromRgba(0xFFFB923C) : QColor::fromRgba(0xFFEA580C);
  r.green = QColor::fromRgba(0xFF4CAF50);
  r.red = QColor::fromRgba(0xFFF44336);
  r.indigo = QColor::fromRgba(0xFF6366F1);
  r.teal = QColor::fromRgba(0xFF009688);
  r.muted = s.colors.textCaption;
  r.panel = dark ? kit::withAlpha(Qt::white, 0.06) : QColor::fromRgba(0xFFF8FAFC);
  r.panelBorder = dark ? kit::withAlpha(Qt::white, 0.14) : QColor::fromRgba(0xFFE2E8F0);
  r.headerCell = dark ? QColor::fromRgba(0xFF334155) : QColor::fromRgba(0xFFEEEEEE);
  r.cellBorder = dark ? QColor::fromRgba(0xFF64748B) : QColor::fromRgba(0xFF9E9E9E);
  r.tick = QColor::fromRgba(0xFF3B82F6);
  if (dark) {
    r.grid.hotFill = QColor::fromRgba(0xFFE09F67);
    r.grid.hotBorder = QColor::fromRgba(0xFFFFB77D);
    r.grid.coldFill = kit::withAlpha(Qt::white, 0.05);
    r.grid.coldBorder = kit::withAlpha(Qt::white, 0.24);
  } else {
    r.grid.hotFill = QColor::fromRgba(0xFFF6C196);
    r.grid.hotBorder = QColor::fromRgba(0xFFE29B62);
    r.grid.coldFill = QColor::fromRgba(0xFFF1F5F9);
    r.grid.coldBorder = QColor::fromRgba(0xFFCBD5E1);
  }
  return r;
}

}  // namespace hz::richtext
