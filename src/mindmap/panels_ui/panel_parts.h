#pragma once

// Small pieces shared by the tag dialogs and the find panel: a flowing row layout, chips,
// compact buttons and a few line icons.
#include "kit/ui/flow_layout.h"

#include <QAbstractButton>
#include <QLayout>
#include <QList>

#include <optional>

class QScrollArea;

namespace hz::mindmap {

using FlowLayout = kit::FlowLayout;

// A scroll area that shows what lies under it: no fill of its own, its viewport's or its
// content's.
void makeSeeThrough(QScrollArea* scroll);

enum class PanelGlyph { tag, bookmark, history, plus, close, check, search, chevron, arrowUp, arrowDown, sparkle,
                        target, star, floating, link };
void paintPanelGlyph(QPainter& p, PanelGlyph glyph, const QRectF& box, const QColor& color);

// A glyph drawn in a fixed square.
class GlyphLabel : public QWidget {
 public:
  GlyphLabel(PanelGlyph glyph, int size, QColor color, QWidget* parent = nullptr);
  void setColor(QColor c);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  PanelGlyph glyph_;
  QColor color_;
};

// A rounded chip: plain, selectable (a check mark while chosen) or removable (a close mark).
class TagChip : public QAbstractButton {
  Q_OBJECT
 public:
  enum class Kind { removable, selectable };
  TagChip(const QString& text, Kind kind, bool selected = false, QWidget* parent = nullptr);
  Kind kind() const { return kind_; }
  bool isSelected() const { return selected_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void enterEvent(QEnterEvent*) override { update(); }
  void leaveEvent(QEvent*) override { update(); }

 private:
  Kind kind_;
  bool selected_;
};

// A compact text button: outlined, filled in an accent, or a bare link.
class PanelButton : public QAbstractButton {
  Q_OBJECT
 public:
  enum class Look { outlined, filled, link, icon };
  PanelButton(const QString& text, Look look, int height, QWidget* parent = nullptr);
  void setLook(Look look);
  Look look() const { return look_; }
  void setAccent(std::optional<QColor> accent);  // default: the theme colour
  void setGlyph(std::optional<PanelGlyph> glyph);
  void setDanger(bool danger);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void enterEvent(QEnterEvent*) override { update(); }
  void leaveEvent(QEvent*) override { update(); }

 private:
  Look look_;
  int height_;
  std::optional<QColor> accent_;
  std::optional<PanelGlyph> glyph_;
  bool danger_ = false;
};

}  // namespace hz::mindmap
