#pragma once

// The pieces both PDF pages build their ribbon from: the frame (four tabs over a 60-high row
// of the selected tab's controls, rebuilt from the page's state), the tab, the colour dots
// and indicator, the dividers and the symbols the shared icon sets lack.
#include "ink/core/drawing_stroke.h"
#include "scene/ui/canvas_icons.h"
#include "ink/ui/ink_icons.h"
#include "kit/ui/toolbar_parts.h"
#include "pdf/core/pdf_annotation_models.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QHBoxLayout;

namespace hz::kit {
class RibbonToolbarButton;
struct RibbonButtonSpec;
}  // namespace hz::kit

namespace hz::engine { class CommandScope; }
class QToolButton;
namespace hz::pdf {

struct RibbonColorPreset {
  Argb color;
  const char* tooltip;
};
// The ink and mask colour presets, in order.
extern const RibbonColorPreset kRibbonInkPresets[5];
extern const RibbonColorPreset kRibbonMaskPresets[5];

// Width texts: short (3.0 → "3", 0.25 → "0.3") and fixed (always one decimal); exact ties of
// the stored value go up (0.35 is stored just below its tie).
QString widthShortForm(double mm);
QString widthFixedForm(double mm);

// `form` with the key the command is bound to now ("%1"), or nothing while it has none.
QString keyHint(const engine::CommandScope* commands, const QString& id, const QString& form);
// A bar button's tooltip: its text with the key its command is bound to now.
void tipWithKey(const engine::CommandScope& commands, QToolButton* button, const QString& text, const QString& id);

kit::Glyph canvasGlyph(scene::CanvasIcon icon);
kit::Glyph inkGlyph(ink::InkIcon icon);
kit::Glyph handGlyph();
kit::Glyph cropGlyph();
kit::Glyph eyeGlyph();
kit::Glyph speedGlyph();

// A thin vertical rule between groups of controls.
QWidget* ribbonDivider(QWidget* parent);
// A faint rounded box behind a slider and its percentage, in the theme's text colour.
QWidget* ribbonSliderBox(QWidget* parent);
// The five dots in a rounded box; a dot runs `commandOf(i)` of the scope.
QWidget* ribbonDotRow(const RibbonColorPreset (&presets)[5], Argb current, bool mask, engine::CommandScope& commands,
                      std::function<QString(int)> commandOf, QWidget* parent, bool glowWhenSelected = false);
// The 18 × 18 indicator of a colour, with a white ring and a glow (a ribbon button's icon).
QWidget* ribbonColorIndicator(Argb color, QWidget* parent);
// A 36 × 20 wave preview of a width in pixels (a ribbon button's icon).
QWidget* ribbonWavePreview(double widthPx, Argb color, bool highlighter, QWidget* parent);
kit::RibbonToolbarButton* addRibbonButton(QHBoxLayout* row, QWidget* parent, kit::RibbonButtonSpec spec);
// A button made by addRibbonButton asks for the width of the widest of its own label and
// `labels`, selected or not: picking a tool (a bolder label) or a label that changes never
// moves the buttons beside it. addRibbonButton reserves the button's own label.
void reserveRibbonWidth(kit::RibbonToolbarButton* button, const QStringList& labels);
// The labels the pen bar's width button and eraser button may show: every width the menus
// offer (and `currentMm`), every eraser kind and size.
QStringList ribbonWidthLabels(double currentMm);
QStringList ribbonEraserLabels();

// The frame: a band with the tab row and the control row; `buildTab` fills the row of the
// selected tab on every rebuild. Widgets marked kept (sliders) outlive rebuilds, so that a
// drag on them goes on.
class PdfRibbonFrame : public QWidget {
  Q_OBJECT
 public:
  explicit PdfRibbonFrame(QWidget* page);

  int tabIndex() const { return tab_; }
  // Rebuilds the tabs and the control row from the state.
  void rebuild();
  // The controls of the row as built last (tests read their labels and states).
  QList<kit::RibbonToolbarButton*> buttons() const;
  kit::RibbonToolbarButton* button(const QString& label) const;

 protected:
  virtual QStringList tabLabels() const = 0;
  virtual void buildTab(int tab, QHBoxLayout* row) = 0;
  // A tab was clicked (run through the page's command).
  virtual void tabClicked(int index) = 0;
  // Builds the ribbon now and again on every theme change (the end of a subclass's constructor).
  void followTheme();
  // Keeps `w` across rebuilds; `place` adds it to a row.
  void keep(QWidget* w);
  void place(QHBoxLayout* row, QWidget* kept);
  // The bottom-left corner of the first visible button whose label starts with `prefix`,
  // moved down by 4; half the window width and 100 without one.
  QPoint anchorBelow(const QString& prefix) const;
  void paintEvent(QPaintEvent*) override;

  QWidget* page_;
  int tab_ = 0;

 private:
  QWidget* tabs_ = nullptr;
  QWidget* controls_ = nullptr;
  QWidget* content_ = nullptr;
  QList<QPointer<QWidget>> kept_;
};

}  // namespace hz::pdf
