#pragma once

// The colour chooser of the editors: a glass panel hung from a point, with a palette view
// (automatic colour, theme matrix, standard and recent colours) and a custom view (colour
// area with hue bar, HSB sliders, hexadecimal field or RGB sliders).
#include "kit/ui/glass_route.h"
#include "kit/core/color_dropdown_model.h"
#include "kit/core/menu_geometry.h"

#include <QList>
#include <QPointer>

#include <functional>
#include <optional>

class QLineEdit;
class QStackedWidget;

namespace hz::platform { class PreferenceStore; }

namespace hz::kit {

class ToolbarDropdown;
class ColorSwatch;
class ColorSliderRow;
class HsvAreaPicker;

struct ColorDropdownRequest {
  std::optional<Argb> current;
  // A colour chosen, or none for the automatic entry; runs after the panel has closed.
  std::function<void(std::optional<Argb>)> onColor;
  // "清除格式"; without it that action only closes the panel.
  std::function<void()> onClearFormatting;
  // Where the recent custom colours live (none: this run only).
  platform::PreferenceStore* prefs = nullptr;
};

class ColorDropdown : public kit::GlassRoute {
  Q_OBJECT
 public:
  enum class View { Palette, Custom };
  ColorDropdown(QWidget* context, QPoint anchorGlobal, ColorDropdownRequest request);

  View view() const { return view_; }
  const ColorPanelPlacement& placement() const { return placement_; }
  QWidget* card() const { return card_; }
  const CustomColorEdit& customEdit() const { return edit_; }
  QString colorMode() const { return mode_; }
  const QList<Argb>& recentColors() const { return recent_; }

  // What the panel's controls do, also for tests.
  void chooseColor(std::optional<Argb> c);
  void clearFormatting();
  void showCustomView();
  void showPaletteView();
  void setColorMode(const QString& mode);
  void applyCustomColor();
  void removeRecentColor(Argb c);
  void pickFromArea(Argb c);
  void setHsbSlider(int row, double value);  // row 0 H, 1 S, 2 B: the slider's own value
  void setRgbSlider(int row, double value);  // row 0 R, 1 G, 2 B

  QList<ColorSwatch*> swatches() const;  // every swatch of the palette view, matrix first
  QLineEdit* hexField() const { return hexField_; }
  QString hexCaption() const;
  QList<ColorSliderRow*> sliderRows() const;
  ToolbarDropdown* modeBox() const { return modeBox_; }

 protected:
  void layoutContent() override;
  QRect contentRect() const override;
  void paintTransition(QPainter& p, const QPixmap& snapshot, double t, bool closing) override;
  void paintContentShadow(QPainter& p, double t) override;

 private:
  QWidget* buildPaletteView();
  QWidget* buildCustomView();
  void refreshRecentRow();
  void refreshCustom();

  QPoint anchor_;
  ColorDropdownRequest request_;
  ColorPanelPlacement placement_;
  View view_ = View::Palette;
  QString mode_ = QStringLiteral("HSB");
  CustomColorEdit edit_;
  QList<Argb> recent_;
  QWidget* card_ = nullptr;
  QStackedWidget* views_ = nullptr;
  QWidget* matrix_ = nullptr;
  QWidget* standard_ = nullptr;
  QWidget* recentRow_ = nullptr;
  QStackedWidget* modes_ = nullptr;
  QList<ColorSliderRow*> hsb_;
  QList<ColorSliderRow*> rgb_;
  QLineEdit* hexField_ = nullptr;
  QWidget* hexCaption_ = nullptr;
  QWidget* preview_ = nullptr;
  HsvAreaPicker* area_ = nullptr;
  ToolbarDropdown* modeBox_ = nullptr;
};

// One 18 × 18 colour square of the palette.
class ColorSwatch : public QWidget {
  Q_OBJECT
 public:
  ColorSwatch(Argb color, bool marked, std::function<void()> onTap, QWidget* parent);
  Argb color() const { return color_; }
  bool isMarked() const { return marked_; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;

 private:
  Argb color_;
  bool marked_;
  std::function<void()> onTap_;
};

// A slider row: letter, gradient track with a white thumb, value text.
class ColorSliderRow : public QWidget {
  Q_OBJECT
 public:
  using Gradient = std::function<QList<QColor>()>;
  ColorSliderRow(const QString& letter, double maximum, Gradient gradient, std::function<void(double)> onChange,
                 QWidget* parent);
  void setValue(double v, const QString& text);
  double value() const { return value_; }
  QString valueText() const { return text_; }
  QRectF trackRect() const;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;

 private:
  void dragTo(double x);
  QString letter_;
  double max_;
  Gradient gradient_;
  std::function<void(double)> onChange_;
  double value_ = 0;
  QString text_;
};

// A saturation and value area over a hue, with a hue bar under it.
class HsvAreaPicker : public QWidget {
  Q_OBJECT
 public:
  HsvAreaPicker(std::function<void(Argb)> onChange, QWidget* parent);
  void setHsv(double h, double s, double v);
  QRectF areaRect() const;
  QRectF hueRect() const;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  void pick(QPointF p);
  std::function<void(Argb)> onChange_;
  double h_ = 0, s_ = 0, v_ = 0;
  int dragging_ = 0;  // 1 area, 2 hue
};

// Opens the panel at a global anchor (the bottom centre of the button that opened it). The
// route's result() is the chosen colour (an invalid QVariant for "no colour"), or nothing
// when the panel was closed otherwise.
ColorDropdown* showColorDropdown(QPoint anchorGlobal, QWidget* context, ColorDropdownRequest request);

}  // namespace hz::kit
