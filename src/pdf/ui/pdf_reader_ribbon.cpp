/*
 * Builds the reader's ribbon: a row of four tabs above a strip of controls for the chosen tab. A
 * click runs a command by id through the command scope; the commands change the tools or the
 * document, or open a menu. Changes reported by the tools, the document or the theme lead back to
 * rebuild, which throws the tabs and controls away and makes new ones from the current settings.
 * The small widgets can therefore keep the plain values they were built with and have no update
 * path of their own. The zoom box is the one widget that outlives a rebuild, so it is moved out
 * before the old controls go.
 */
#include "pdf/ui/pdf_reader_ribbon.h"

#include "engine/command_registry.h"
#include "ink/core/drawing_stroke.h"
#include "ink/ui/canvas_icons.h"
#include "ink/ui/ink_icons.h"
#include "ink/ui/ink_menus.h"
#include "kit/ui/app_toast.h"
#include "kit/ui/glass_dialog.h"
#include "kit/ui/widget_style.h"
#include "mindmap/widgets/mind_map_color_dropdown.h"
#include "mindmap/widgets/ribbon_toolbar_button.h"
#include "pdf/core/pdf_reader_document.h"
#include "pdf/ui/pdf_reader_tools.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace hz::pdf {

using mindmap::RibbonButtonSpec;
using mindmap::RibbonToolbarButton;

// Colours are ARGB with full alpha. The tooltip is kept as UTF-8 bytes, so readers go through
// QString::fromUtf8, and it doubles as the label of the preset's command. The order matters: the
// index is part of the command id that dotRow runs and addCommands registers.
const PdfReaderRibbon::Preset PdfReaderRibbon::kInkPresets[5] = {
    {0xFF000000, "纯黑 (默认)"}, {0xFF2563EB, "考点蓝"}, {0xFF16A34A, "生机绿"}, {0xFFDC2626, "重点红"}, {0xFFF59E0B, "醒目橙"}};
const PdfReaderRibbon::Preset PdfReaderRibbon::kMaskPresets[5] = {
    {0xFFFFFFFF, "纯白 (默认)"}, {0xFFFEF3C7, "暖黄"}, {0xFFDBEAFE, "浅蓝"}, {0xFFFCE7F3, "粉红"}, {0xFFE2E8F0, "浅灰"}};

// Keeps one decimal even for whole numbers: 2 gives "2.0". The tooltips of the pen and highlighter
// use this form.
QString widthFixedForm(double mm) { return QString::number(ink::roundDecimals(mm, 1), 'f', 1); }

// Drops the decimal when nothing is left of it after rounding: 2.0 gives "2" and 0.5 gives "0.5".
// The test runs on the rounded value, so 1.96 becomes 2.0 first and also gives "2".
QString widthShortForm(double mm) {
  const double r = ink::roundDecimals(mm, 1);
  return r == std::floor(r) ? QString::number(static_cast<long long>(r)) : QString::number(r, 'f', 1);
}

namespace {

const char* kTabLabels[4] = {"批注研读", "手绘画笔", "遮挡学习", "视图与缩放"};

// The returned closure holds the icon by value, so the button can go on painting with it long
// after this call has returned. inkGlyph does the same for the other icon set.
mindmap::Glyph canvasGlyph(ink::CanvasIcon icon) {
  return [icon](QPainter& p, const QRectF& box, const QColor& c) { ink::paintCanvasIcon(p, icon, box, c); };
}
mindmap::Glyph inkGlyph(ink::InkIcon icon) {
  return [icon](QPainter& p, const QRectF& box, const QColor& c) { ink::paintInkIcon(p, icon, box, c); };
}
// The symbols the shared sets lack: a hand, a portrait crop and an open eye.
mindmap::Glyph handGlyph() {
  return [](QPainter& p, const QRectF& b, const QColor& c) {
    // The save and restore pair keeps the pen, brush and render hint from leaking into whatever
    // the button paints next with the same painter.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(c, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    const double w = b.width();
    for (int i = 0; i < 4; ++i) {
      // The four fingers stand at 0.30, 0.44, 0.58 and 0.72 of the width. The outer two start
      // lower, at 0.3 instead of 0.18, and all end at 0.55, where the palm outline begins.
      // Vertical offsets from the top use the width as well, so the shape expects a roughly square
      // box.
      const double x = b.left() + w * (0.3 + 0.14 * i);
      p.drawLine(QPointF(x, b.top() + w * (i == 0 || i == 3 ? 0.3 : 0.18)), QPointF(x, b.top() + w * 0.55));
    }
    QPainterPath palm;
    palm.moveTo(b.left() + w * 0.3, b.top() + w * 0.55);
    palm.lineTo(b.left() + w * 0.3, b.top() + w * 0.7);
    palm.quadTo(b.left() + w * 0.35, b.bottom() - w * 0.08, b.left() + w * 0.55, b.bottom() - w * 0.08);
    palm.quadTo(b.left() + w * 0.76, b.bottom() - w * 0.08, b.left() + w * 0.74, b.top() + w * 0.55);
    p.drawPath(palm);
    // The thumb, a short stroke from the left edge of the palm up and outwards.
    p.drawLine(QPointF(b.left() + w * 0.3, b.top() + w * 0.62), QPointF(b.left() + w * 0.15, b.top() + w * 0.48));
    p.restore();
  };
}
mindmap::Glyph cropGlyph() {
  return [](QPainter& p, const QRectF& b, const QColor& c) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(c, 1.6));
    p.setBrush(Qt::NoBrush);
    const QRectF r = b.adjusted(b.width() * 0.22, b.height() * 0.12, -b.width() * 0.22, -b.height() * 0.12);
    p.drawRoundedRect(r, 2, 2);
    p.drawEllipse(QPointF(r.center().x(), r.top() + r.height() * 0.36), r.width() * 0.16, r.width() * 0.16);
    // QPainter counts angles in sixteenths of a degree, from three o'clock anticlockwise, so 0 to
    // 180 * 16 draws the upper half of the ellipse: the shoulders under the head. The lower half
    // of this rectangle reaches past the frame, but nothing is drawn there.
    p.drawArc(QRectF(r.left() + r.width() * 0.2, r.top() + r.height() * 0.6, r.width() * 0.6, r.height() * 0.5), 0, 180 * 16);
    p.restore();
  };
}
mindmap::Glyph eyeGlyph() {
  return [](QPainter& p, const QRectF& b, const QColor& c) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(c, 1.6));
    p.setBrush(Qt::NoBrush);
    const QRectF r = b.adjusted(1, b.height() * 0.25, -1, -b.height() * 0.25);
    QPainterPath eye;
    eye.moveTo(r.left(), r.center().y());
    // A quadratic curve goes only half the way to its control point. The point lies 0.9 of r's
    // height above the centre, so the lid peaks at 0.45 and stays inside r, although the control
    // point is outside. In a box 20 high, r is 10 high and the lids reach 4.5 up and down.
    eye.quadTo(r.center().x(), r.top() - r.height() * 0.4, r.right(), r.center().y());
    eye.quadTo(r.center().x(), r.bottom() + r.height() * 0.4, r.left(), r.center().y());
    p.drawPath(eye);
    p.setBrush(c);
    p.drawEllipse(r.center(), r.height() * 0.28, r.height() * 0.28);
    p.restore();
  };
}

// One tab of the ribbon: bold with a rule in the theme colour on top when selected.
class RibbonTab : public QAbstractButton {
 public:
  // The selection is fixed for the life of the tab; a change of tab makes rebuild create new ones.
  RibbonTab(const QString& label, bool selected, QWidget* parent) : QAbstractButton(parent), selected_(selected) {
    setText(label);
    setCursor(Qt::PointingHandCursor);
  }
  QSize sizeHint() const override {
    // Measured with the font that paintEvent uses, including the bold weight of a selected tab, so
    // the label is not cut off. A label 60 wide asks for 100 in a wide window and for 84 in a
    // narrow one.
    QFont f = tabFont();
    const QFontMetrics fm(f);
    return {fm.horizontalAdvance(text()) + 2 * side(), fm.height() + 14};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const kit::KitStyle style = kit::styleFor(this);
    const bool dark = style.colors.dark;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (selected_) {
      QPainterPath path;
      // The shape reaches 8 below the widget, so its lower round corners are clipped away. Only
      // the top corners look round, and the tab runs straight into the strip below, which
      // paintEvent of the ribbon fills with the same colour.
      path.addRoundedRect(QRectF(rect()).adjusted(0, 0, 0, 8), 8, 8);
      p.fillPath(path, dark ? QColor(0xFF262626) : QColor(Qt::white));
      p.fillRect(QRectF(6, 0, width() - 12, 2.5), style.colors.primary);
    }
    p.setFont(tabFont());
    QColor text = style.colors.pageText;
    if (!selected_) text.setAlphaF(0.6);
    p.setPen(text);
    p.drawText(rect(), Qt::AlignCenter, this->text());
  }

 private:
  // Looks at the whole window and not at the tab, so all four tabs switch font size and side
  // padding together at 600.
  bool narrow() const { return window() && window()->width() < 600; }
  int side() const { return narrow() ? 12 : 20; }
  QFont tabFont() const {
    QFont f = font();
    f.setPixelSize(narrow() ? 12 : 13);
    f.setWeight(selected_ ? QFont::Bold : QFont::Normal);
    return f;
  }
  bool selected_;
};

// A 19 × 19 colour dot; a selected one carries a ring and a check mark.
class ColorDot : public QAbstractButton {
 public:
  // mask picks the style for fill colours, which include white and pale tints, rather than the
  // style for ink colours.
  ColorDot(Argb color, bool selected, bool mask, QWidget* parent)
      : QAbstractButton(parent), color_(color), selected_(selected), mask_(mask) {
    // Larger than the dot itself, to leave room for the glow of radius 12 around a selected ink
    // dot.
    setFixedSize(25, 25);
    setCursor(Qt::PointingHandCursor);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Taken from a QRectF, since the centre of an integer QRect is rounded: a side of 25 gives
    // 12.5 here, where QRect gives 12, and the circles would sit half a pixel off.
    const QPointF c = QRectF(rect()).center();
    const QColor fill = QColor::fromRgba(color_);
    if (selected_ && !mask_) {
      QColor glow = fill;
      glow.setAlphaF(0.45);
      p.setPen(Qt::NoPen);
      p.setBrush(glow);
      p.drawEllipse(c, 12, 12);
    }
    p.setBrush(fill);
    // A mask dot gets a ring in the theme colour or grey, because a white ring would be lost on a
    // white or pale fill. An ink dot has a white ring when selected and otherwise, by the next
    // line, a thin translucent black one.
    QColor ring = mask_ ? (selected_ ? kit::styleFor(this).colors.primary : QColor(0xFF9E9E9E)) : QColor(Qt::white);
    if (!selected_ && !mask_) ring = QColor(0, 0, 0, 50);
    p.setPen(QPen(ring, selected_ ? 2.5 : 1.0));
    p.drawEllipse(c, 9.5, 9.5);
    if (selected_) {
      // A white check would vanish on the pure white mask dot, so that one gets a dark check.
      const bool darkCheck = mask_ && color_ == 0xFFFFFFFF;
      p.setPen(QPen(darkCheck ? QColor(0xFF333333) : QColor(Qt::white), 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      p.setBrush(Qt::NoBrush);
      QPainterPath check;
      check.moveTo(c + QPointF(-4, 0));
      check.lineTo(c + QPointF(-1.2, 3));
      check.lineTo(c + QPointF(4.5, -3.5));
      p.drawPath(check);
    }
  }

 private:
  Argb color_;
  bool selected_;
  bool mask_;
};

// The five dots in a rounded box.
QWidget* dotRow(const PdfReaderRibbon::Preset (&presets)[5], Argb current, bool mask, engine::CommandScope& commands,
                QWidget* parent) {
  auto* box = new QWidget(parent);
  box->setObjectName(mask ? QStringLiteral("pdfMaskDots") : QStringLiteral("pdfInkDots"));
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(6, 4, 6, 4);
  row->setSpacing(3);
  for (int i = 0; i < 5; ++i) {
    // The comparison covers the full ARGB value. A custom colour that equals no preset leaves all
    // five dots unselected, and the colour indicator beside the row then shows what is in use.
    auto* dot = new ColorDot(presets[i].color, presets[i].color == current, mask, box);
    dot->setToolTip(QString::fromUtf8(presets[i].tooltip));
    const QString id = mask ? PdfReaderRibbon::commandMaskPreset(i) : PdfReaderRibbon::commandInkPreset(i);
    // The closure keeps a reference to the scope, which must therefore outlive the dots, and its
    // own copy of the id. With box as the context object the connection ends when the box is
    // destroyed.
    QObject::connect(dot, &QAbstractButton::clicked, box, [&commands, id] { commands.run(id); });
    row->addWidget(dot);
  }
  return box;
}

// The 18 × 18 indicator of a colour, with a white ring and a glow.
class ColorIndicator : public QWidget {
 public:
  ColorIndicator(Argb color, QWidget* parent) : QWidget(parent), color_(color) {
    setFixedSize(24, 24);
    // Lets a click on the indicator pass to the widget beneath it, so that the coloured circle
    // does not become a dead spot.
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c = QRectF(rect()).center();
    QColor glow = QColor::fromRgba(color_);
    glow.setAlphaF(0.4);
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawEllipse(c, 11.5, 11.5);
    p.setBrush(QColor::fromRgba(color_));
    p.setPen(QPen(Qt::white, 2));
    p.drawEllipse(c, 9, 9);
  }

 private:
  Argb color_;
};

QWidget* divider(QWidget* parent) {
  auto* line = new QWidget(parent);
  line->setFixedSize(1, 36);
  // The line has no paint code: it is the widget's background filled with the Window colour set
  // below. That colour is worked out once, which is enough because a theme change rebuilds the
  // controls.
  line->setAutoFillBackground(true);
  QPalette pal = line->palette();
  pal.setColor(QPalette::Window, kit::styleFor(parent).colors.dark ? QColor(255, 255, 255, 40) : QColor(0, 0, 0, 30));
  line->setPalette(pal);
  return line;
}

}  // namespace

PdfReaderRibbon::PdfReaderRibbon(PdfReaderDocument& doc, PdfReaderTools& tools, engine::CommandScope& commands,
                                 QWidget* page)
    : QWidget(page), doc_(doc), tools_(tools), commands_(commands), page_(page) {
  setObjectName(QStringLiteral("pdfRibbon"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 4, 0, 0);
  column->setSpacing(0);
  // The tabs and controls get containers with layouts that last as long as the ribbon. rebuild
  // replaces only what is inside them and casts both layouts to QHBoxLayout, so they must keep
  // that type.
  tabs_ = new QWidget(this);
  auto* tabRow = new QHBoxLayout(tabs_);
  tabRow->setContentsMargins(16, 0, 16, 0);
  tabRow->setSpacing(2);
  column->addWidget(tabs_);
  controls_ = new QWidget(this);
  controls_->setFixedHeight(60);
  auto* controlRow = new QHBoxLayout(controls_);
  // The side margins of 16 match the inset of the strip that paintEvent fills behind the controls.
  controlRow->setContentsMargins(16, 0, 16, 0);
  column->addWidget(controls_);
  // Leaves one pixel free at the bottom for the border line drawn by paintEvent.
  column->addSpacing(1);
  addCommands();
  // The document signals matter as much as the tool settings, because the undo, clear and reveal
  // buttons depend on what can be undone and on which strokes and masks exist.
  connect(&tools_, &PdfReaderTools::settingsChanged, this, &PdfReaderRibbon::rebuild);
  connect(&doc_, &PdfReaderDocument::annotationsChanged, this, &PdfReaderRibbon::rebuild);
  connect(&doc_, &PdfReaderDocument::stateChanged, this, &PdfReaderRibbon::rebuild);
  kit::onThemeChange(this, [this] { rebuild(); });
  // Must come after the containers exist, since rebuild fills their layouts.
  rebuild();
}

void PdfReaderRibbon::addCommands() {
  // Moves each part into a Command and hands it to the scope. The closures capture this, so they
  // may run only while the ribbon exists; loop indexes are captured by value.
  auto add = [this](QString id, QString label, std::function<void()> run, std::function<bool()> enabled = {}) {
    engine::Command c;
    c.id = std::move(id);
    c.label = std::move(label);
    c.run = std::move(run);
    c.enabled = std::move(enabled);
    commands_.add(std::move(c));
  };
  for (int i = 0; i < 4; ++i)
    add(commandTab(i), QString::fromUtf8(kTabLabels[i]), [this, i] { selectTab(i); });
  add(commandPenButton(), QStringLiteral("钢笔画笔"), [this] {
    // The first click selects the pen; a click while it is already selected opens its width menu.
    // The highlighter command works the same way.
    if (tools_.settings().tool == PdfTool::pen) showWidthMenu(ink::DrawingTool::pen);
    else tools_.setTool(PdfTool::pen);
  });
  add(commandHighlighterButton(), QStringLiteral("荧光笔"), [this] {
    if (tools_.settings().tool == PdfTool::highlighter) showWidthMenu(ink::DrawingTool::highlighter);
    else tools_.setTool(PdfTool::highlighter);
  });
  add(commandPenWidth(), QStringLiteral("画笔粗细"), [this] { showWidthMenu(ink::DrawingTool::pen); });
  add(commandHighlighterWidth(), QStringLiteral("荧光笔粗细"), [this] { showWidthMenu(ink::DrawingTool::highlighter); });
  // Without a forced tool, showWidthMenu decides by the current tool. The width button, whose
  // label changes between pen and highlighter, needs only this one command.
  add(commandWidth(), QStringLiteral("粗细"), [this] { showWidthMenu(std::nullopt); });
  add(commandEraserSettings(), QStringLiteral("橡皮擦设置"), [this] { showEraserMenu(); });
  add(commandMaskButton(), QStringLiteral("矩形遮挡"), [this] {
    tools_.setTool(PdfTool::mask);
    kit::AppToast::showInfo(page_, QStringLiteral("在考点上按下并拖拽，松开即形成遮挡"));
  });
  for (int i = 0; i < 5; ++i) {
    add(commandInkPreset(i), QString::fromUtf8(kInkPresets[i].tooltip), [this, i] { tools_.setColor(kInkPresets[i].color); });
    add(commandMaskPreset(i), QString::fromUtf8(kMaskPresets[i].tooltip),
        [this, i] { tools_.setMaskColor(kMaskPresets[i].color); });
  }
  add(commandInkColor(), QStringLiteral("墨迹颜色"), [this] { openPalette(false); });
  add(commandMaskColor(), QStringLiteral("自定义填充"), [this] { openPalette(true); });
  add(commandNoteHint(), QStringLiteral("双击批注"),
      [this] { kit::AppToast::showInfo(page_, QStringLiteral("在任意考点位置双击，即可直接打字批注")); });
  add(commandClearAnnotations(), QStringLiteral("清空批注"), [this] { clearAnnotations(); });
}

void PdfReaderRibbon::selectTab(int index) {
  // Set before setTool, because a rebuild caused by the tool change reads tab_ to decide which
  // controls to build.
  tab_ = index;
  static const PdfTool tools[4] = {PdfTool::pan, PdfTool::pen, PdfTool::mask, PdfTool::pan};
  // Moving from tab 0 to tab 3 keeps the pan tool, so no change of tool can be counted on to
  // redraw the ribbon; rebuild is then called directly. The clamp keeps the table lookup inside 0
  // to 3.
  const bool same = tools_.settings().tool == tools[std::clamp(index, 0, 3)];
  tools_.setTool(tools[std::clamp(index, 0, 3)]);
  if (same) rebuild();
}

QList<RibbonToolbarButton*> PdfReaderRibbon::buttons() const {
  // Searches the current controls only. Buttons of an earlier build may still be waiting for
  // deletion, but they hang under the old content_ and are not found.
  return content_ ? content_->findChildren<RibbonToolbarButton*>() : QList<RibbonToolbarButton*>{};
}

RibbonToolbarButton* PdfReaderRibbon::button(const QString& label) const {
  for (RibbonToolbarButton* b : buttons())
    if (b->spec().label == label) return b;
  return nullptr;
}

// Works with a prefix because some labels carry a value: "画笔粗细" has to find "画笔粗细 (0.5 毫米)". The
// result is in global coordinates, 4 below the button. If no visible button matches, for instance
// on another tab, it is a point near the top middle of the window.
QPoint PdfReaderRibbon::anchorBelow(const QString& prefix) const {
  for (RibbonToolbarButton* b : buttons())
    if (b->spec().label.startsWith(prefix) && b->isVisible()) return b->mapToGlobal(QPoint(0, b->height() + 4));
  QWidget* w = window();
  return w->mapToGlobal(QPoint(w->width() / 2, 100));
}

void PdfReaderRibbon::showWidthMenu(std::optional<ink::DrawingTool> forceTool) {
  // A forced tool wins over the current one. Without it, every tool other than the highlighter
  // counts as the pen.
  const bool highlighter = forceTool ? *forceTool == ink::DrawingTool::highlighter : tools_.settings().tool == PdfTool::highlighter;
  const PdfToolSettings& s = tools_.settings();
  const kit::KitStyle style = kit::styleFor(this);
  // A forced menu hangs below the tool's own button, the other one below the width button. "荧光笔"
  // is also a prefix of the highlighter's width label, but the tool button comes first in the row
  // and is found first.
  const QString anchorLabel = forceTool ? (highlighter ? QStringLiteral("荧光笔") : QStringLiteral("钢笔画笔"))
                                        : (highlighter ? QStringLiteral("荧光笔粗细") : QStringLiteral("画笔粗细"));
  menu_ = ink::showStrokeWidthDropdown(
      anchorBelow(anchorLabel), page_, QColor::fromRgba(s.color), highlighter ? ink::DrawingTool::highlighter : ink::DrawingTool::pen,
      highlighter,
      [tools = QPointer<PdfReaderTools>(&tools_), highlighter](double mm) {
        // The pointer is guarded because the menu calls back later, when the tools may already be
        // gone.
        if (!tools) return;
        if (highlighter) {
          tools->setHighlighterWidthMm(mm);
          // Choosing a width also switches to the tool it belongs to, so the next stroke uses it
          // even if the menu was opened while another tool was active.
          tools->setTool(PdfTool::highlighter);
        } else {
          tools->setPenWidthMm(mm);
          tools->setTool(PdfTool::pen);
        }
      },
      highlighter ? s.highlighterWidthMm : s.penWidthMm, style.colors.dark, style.colors.primary);
}

void PdfReaderRibbon::showEraserMenu() {
  const kit::KitStyle style = kit::styleFor(this);
  // Both callbacks hold a guarded copy, and each of them makes the eraser the current tool after
  // storing the setting, just as the width menu does for its tools.
  QPointer<PdfReaderTools> tools(&tools_);
  menu_ = ink::showEraserSettingsDropdown(
      anchorBelow(QString()), page_, tools_.settings().eraserSize, tools_.settings().eraserType,
      [tools](ink::EraserSize size) {
        if (!tools) return;
        tools->setEraserSize(size);
        tools->setTool(PdfTool::eraser);
      },
      [tools](ink::EraserType type) {
        if (!tools) return;
        tools->setEraserType(type);
        tools->setTool(PdfTool::eraser);
      },
      style.colors.dark, style.colors.primary);
}

void PdfReaderRibbon::openPalette(bool mask) {
  mindmap::ColorDropdownRequest r;
  r.current = mask ? tools_.settings().maskColor : tools_.settings().color;
  QPointer<PdfReaderTools> tools(&tools_);
  r.onColor = [tools, mask](std::optional<Argb> c) {
    if (!tools || !c) return;  // closed without a colour: nothing changes
    if (mask) tools->setMaskColor(*c);
    else tools->setColor(*c);
  };
  // One ink colour is shared by two tabs whose buttons have different labels, so the tab decides
  // which label to look for. When that button is not in the current controls, the anchor stays at
  // the top left corner of the window.
  const QString label = mask ? QStringLiteral("自定义填充") : (tab_ == 0 ? QStringLiteral("文字颜色") : QStringLiteral("墨迹颜色"));
  QPoint anchor = window()->mapToGlobal(QPoint(0, 0));
  if (RibbonToolbarButton* b = button(label)) anchor = b->mapToGlobal(QPoint(b->width() / 2, b->height() + 4));
  menu_ = mindmap::showMindMapColorDropdown(anchor, page_, std::move(r));
}

void PdfReaderRibbon::clearAnnotations() {
  // The dialog can stay open while the ribbon is destroyed, so the confirm action goes through a
  // guarded pointer and then merely closes.
  QPointer<PdfReaderRibbon> self(this);
  kit::openAppGlassDialog(page_, [self](kit::GlassDialogRoute& route) -> QWidget* {
    auto* cancel = new kit::AppGlassDialogAction(QStringLiteral("取消"), [&route] { route.close(); });
    auto* confirm = new kit::AppGlassDialogAction(
        QStringLiteral("确认清空"),
        [&route, self] {
          if (self) {
            // The snapshot must be taken before the lists are emptied, as it holds the state that
            // undo returns to. Only notes and images are cleared; strokes and masks stay.
            self->doc_.recordSnapshot();
            self->doc_.edit().notes.clear();
            self->doc_.edit().images.clear();
          }
          route.close();
          // Tested again because route.close() has run in between. The commit and the message
          // follow once the dialog has been told to close.
          if (self) {
            self->doc_.commit();
            kit::AppToast::showSuccess(self->page_, QStringLiteral("已清空批注与图片 (可按 Ctrl+Z 撤销)"));
          }
        },
        false, true);
    auto* dialog = new kit::AppGlassAlertDialog(QStringLiteral("清空批注与图片"),
                                                QStringLiteral("是否清除所有文字便签与插入图片？此操作可通过 Ctrl+Z 撤销。"),
                                                {cancel, confirm});
    dialog->setObjectName(QStringLiteral("pdfClearDialog"));
    return dialog;
  });
}

void PdfReaderRibbon::paintEvent(QPaintEvent*) {
  const bool dark = kit::styleFor(this).colors.dark;
  QPainter p(this);
  p.fillRect(rect(), dark ? QColor(0xFF1E1E1E) : QColor(0xFFF3F3F3));
  const QRect row = controls_->geometry().adjusted(16, 0, -16, 0);
  p.fillRect(row, dark ? QColor(0xFF262626) : QColor(Qt::white));
  p.fillRect(QRect(0, height() - 1, width(), 1), dark ? QColor(255, 255, 255, 30) : QColor(0, 0, 0, 25));
}

void PdfReaderRibbon::rebuild() {
  // The tabs.
  auto* tabRow = static_cast<QHBoxLayout*>(tabs_->layout());
  // Later: the tab being clicked may be the one that asked for this.
  while (QLayoutItem* item = tabRow->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      // deleteLater acts only when control returns to the event loop; without hiding, old and new
      // tabs would be visible together until then.
      w->hide();
      w->deleteLater();
    }
    // takeAt hands over the layout item, which has to be deleted here. That does not delete the
    // widget it refers to.
    delete item;
  }
  // The stretches before and after the tabs share the spare width and keep the tabs centred. The
  // controls are centred in the same way below.
  tabRow->addStretch(1);
  for (int i = 0; i < 4; ++i) {
    auto* tab = new RibbonTab(QString::fromUtf8(kTabLabels[i]), i == tab_, tabs_);
    tab->setObjectName(QStringLiteral("pdfRibbonTab%1").arg(i));
    connect(tab, &QAbstractButton::clicked, this, [this, i] { commands_.run(commandTab(i)); });
    tabRow->addWidget(tab);
  }
  tabRow->addStretch(1);
  // The controls (the zoom box is kept).
  if (zoomBox_ && zoomBox_->parentWidget() != this) {
    // On the view tab the box is a child of content_ and would be destroyed with it, so it moves
    // back to the ribbon first. It stays hidden until buildViewTab puts it in a row again.
    zoomBox_->hide();
    zoomBox_->setParent(this);
  }
  if (content_) {
    // A button inside content_ may be the sender of the click that led here, so deletion waits for
    // the event loop here too.
    content_->hide();
    content_->deleteLater();
  }
  content_ = new QWidget(controls_);
  auto* row = new QHBoxLayout(content_);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(6);
  row->addStretch(1);
  switch (tab_) {
    case 1: buildDrawingTab(row); break;
    case 2: buildMaskTab(row); break;
    case 3: buildViewTab(row); break;
    // Tab 0 lands here, as would any index outside the known tabs.
    default: buildAnnotationTab(row); break;
  }
  row->addStretch(1);
  // The old content_ may still be in this layout, but a hidden widget gets no space, so the new
  // one has the full width at once.
  static_cast<QHBoxLayout*>(controls_->layout())->addWidget(content_);
  update();
}

namespace {

RibbonToolbarButton* addButton(QHBoxLayout* row, QWidget* parent, RibbonButtonSpec spec) {
  auto* b = new RibbonToolbarButton(std::move(spec), parent);
  row->addWidget(b);
  return b;
}

}  // namespace

void PdfReaderRibbon::buildAnnotationTab(QHBoxLayout* row) {
  // The row is the layout of content_, so everything created with this parent goes away at the
  // next rebuild.
  QWidget* parent = row->parentWidget();
  // Turns an id into a click handler with its own copy of the id, which stays valid after this
  // method returns. Ids written out as text, such as pdf_reader.insert_image, are not among those
  // addCommands registers, but they run through the same scope.
  auto run = [this](QString id) { return [this, id] { commands_.run(id); }; };
  // Passes true where the tool buttons of the other tabs compare the current tool, so its
  // highlight does not depend on the tool.
  RibbonButtonSpec hint{canvasGlyph(ink::CanvasIcon::touch), {}, QStringLiteral("双击批注"), run(commandNoteHint()), {}, true,
                        false, false, QStringLiteral("在页面任意位置双击，即可直接打字添加批注")};
  addButton(row, parent, hint);
  row->addWidget(divider(parent));
  addButton(row, parent, {canvasGlyph(ink::CanvasIcon::photoSize), {}, QStringLiteral("插入图片"),
                          run(QStringLiteral("pdf_reader.insert_image")), {}, false, false, false,
                          QStringLiteral("插入考点图片、解剖图谱或重点图表 (支持拖拽移动与缩放)")});
  row->addWidget(divider(parent));
  row->addWidget(dotRow(kInkPresets, tools_.settings().color, false, commands_, parent));
  row->addSpacing(4);
  addButton(row, parent, {{}, new ColorIndicator(tools_.settings().color, parent), QStringLiteral("文字颜色"),
                          run(commandInkColor()), run(commandInkColor()), false, true, true,
                          QStringLiteral("思维导图同款调色板（支持所有颜色与自定义取色）")});
  row->addWidget(divider(parent));
  addButton(row, parent, {canvasGlyph(ink::CanvasIcon::sweep), {}, QStringLiteral("清空批注"), run(commandClearAnnotations()),
                          {}, false, false, false, QStringLiteral("清空当前文档的所有便签与图片（可按 Ctrl+Z 撤销）")});
  row->addWidget(divider(parent));
}

void PdfReaderRibbon::buildDrawingTab(QHBoxLayout* row) {
  QWidget* parent = row->parentWidget();
  const PdfToolSettings& s = tools_.settings();
  auto run = [this](QString id) { return [this, id] { commands_.run(id); }; };
  // Two handlers are passed: the first selects the pen or, if it is already active, opens the
  // width menu; the second opens that menu directly.
  addButton(row, parent, {inkGlyph(ink::InkIcon::pen), {}, QStringLiteral("钢笔画笔"), run(commandPenButton()),
                          run(commandPenWidth()), s.tool == PdfTool::pen, true, true,
                          QStringLiteral("清晰墨水画笔 (") + widthFixedForm(s.penWidthMm) + QStringLiteral("mm)")});
  addButton(row, parent, {inkGlyph(ink::InkIcon::highlighter), {}, QStringLiteral("荧光笔"), run(commandHighlighterButton()),
                          run(commandHighlighterWidth()), s.tool == PdfTool::highlighter, true, true,
                          QStringLiteral("半透明宽平头荧光笔 (") + widthFixedForm(s.highlighterWidthMm) + QStringLiteral("mm)")});
  // The pixel eraser cuts strokes locally, so its label includes the dot size. The other type
  // removes whole strokes and has no size to show.
  const bool cutting = s.eraserType == ink::EraserType::pixel;
  addButton(row, parent, {canvasGlyph(cutting ? ink::CanvasIcon::cleaning : ink::CanvasIcon::magicWand), {},
                          cutting ? QStringLiteral("圆点橡皮 (%1px)").arg(ink::eraserDotSize(s.eraserSize)) : QStringLiteral("笔划橡皮"),
                          run(QStringLiteral("pdf_reader.tool_eraser")), run(commandEraserSettings()), s.tool == PdfTool::eraser,
                          true, true, QStringLiteral("橡皮擦功能 (快捷键 E，支持笔划整笔擦除与三种圆点尺寸局部切断)")});
  addButton(row, parent, {handGlyph(), {}, QStringLiteral("退出画笔"), run(QStringLiteral("pdf_reader.tool_pan")), {},
                          s.tool == PdfTool::pan, false, false, QStringLiteral("退出手绘，返回普通平移与连续滚动 (快捷键 V)")});
  row->addWidget(divider(parent));
  const bool highlighter = s.tool == PdfTool::highlighter;
  // Shows the highlighter's width only while the highlighter is active; with the pen, eraser or
  // pan tool the preview and label show the pen's width.
  const double mm = highlighter ? s.highlighterWidthMm : s.penWidthMm;
  const Argb color = s.color;
  auto* wave = new QWidget(parent);
  wave->setFixedSize(36, 20);
  wave->setAttribute(Qt::WA_TransparentForMouseEvents);
  // Paints the preview from an event filter, so a plain QWidget is enough. It keeps copies of
  // width, colour and tool, which cannot go stale because a change of settings builds a new
  // preview.
  struct WavePainter : QObject {
    double px;
    Argb color;
    bool highlighter;
    WavePainter(QObject* p, double x, Argb c, bool h) : QObject(p), px(x), color(c), highlighter(h) {}
    bool eventFilter(QObject* o, QEvent* e) override {
      if (e->type() != QEvent::Paint) return false;
      auto* w = static_cast<QWidget*>(o);
      QPainter p(w);
      p.setRenderHint(QPainter::Antialiasing);
      // Replaces the alpha of the chosen colour with 0x61, about 38 percent, to look like a
      // highlighter: 0xFFF59E0B becomes 0x61F59E0B. The pen keeps the colour as it is.
      const QColor c = highlighter ? QColor::fromRgba((color & 0x00FFFFFFu) | 0x61000000u) : QColor::fromRgba(color);
      ink::paintWaveStroke(p, QRectF(w->rect()), px, c, highlighter, highlighter ? ink::DrawingTool::highlighter : ink::DrawingTool::pen);
      // Reports the paint event as handled, so the widget's own paintEvent does not run after it.
      return true;
    }
  };
  // The filter is a child of the widget it watches and is deleted along with it. The width is
  // converted from millimetres to pixels here.
  wave->installEventFilter(new WavePainter(wave, mm * PdfReaderTools::kPixelsPerMm, color, highlighter));
  addButton(row, parent, {{}, wave,
                          (highlighter ? QStringLiteral("荧光笔粗细 (") : QStringLiteral("画笔粗细 (")) + widthShortForm(mm) +
                              QStringLiteral(" 毫米)"),
                          run(commandWidth()), run(commandWidth()), false, true, false,
                          QStringLiteral("选择") + (highlighter ? QStringLiteral("荧光笔") : QStringLiteral("画笔")) + QStringLiteral("粗细")});
  row->addWidget(divider(parent));
  addButton(row, parent, {canvasGlyph(ink::CanvasIcon::photoSize), {}, QStringLiteral("插入图片"),
                          run(QStringLiteral("pdf_reader.insert_image")), {}, false, false, false,
                          QStringLiteral("插入考点图片/图表 (支持拖动、缩放)")});
  row->addWidget(divider(parent));
  row->addWidget(dotRow(kInkPresets, s.color, false, commands_, parent));
  row->addSpacing(4);
  addButton(row, parent, {{}, new ColorIndicator(s.color, parent), QStringLiteral("墨迹颜色"), run(commandInkColor()),
                          run(commandInkColor()), false, true, true, QStringLiteral("思维导图同款调色板（支持全色板与自定义取色）")});
  row->addWidget(divider(parent));
  RibbonButtonSpec undo{canvasGlyph(ink::CanvasIcon::undo), {}, QStringLiteral("撤销笔画"), {}, {}, false, false, false,
                        QStringLiteral("撤销上一笔（Ctrl+Z / Cmd+Z）")};
  // onTap stays empty when there is nothing to undo, so a click has no command to run. The clear
  // button below follows the same rule for an empty list of strokes.
  if (doc_.canUndo()) undo.onTap = run(QStringLiteral("pdf_reader.undo"));
  addButton(row, parent, undo);
  RibbonButtonSpec clear{canvasGlyph(ink::CanvasIcon::sweep), {}, QStringLiteral("清空笔画"), {}, {}, false, false, false,
                         QStringLiteral("一键清空所有手绘与荧光笔迹（可按 Ctrl+Z 撤销）")};
  if (!doc_.annotations().strokes.empty()) clear.onTap = run(QStringLiteral("pdf_reader.clear_strokes"));
  addButton(row, parent, clear);
  row->addWidget(divider(parent));
}

void PdfReaderRibbon::buildMaskTab(QHBoxLayout* row) {
  QWidget* parent = row->parentWidget();
  const PdfToolSettings& s = tools_.settings();
  auto run = [this](QString id) { return [this, id] { commands_.run(id); }; };
  addButton(row, parent, {cropGlyph(), {}, QStringLiteral("矩形遮挡"), run(commandMaskButton()), {}, s.tool == PdfTool::mask,
                          false, false, QStringLiteral("按下并拖拽，松开直接形成遮挡矩形（盖住考点背诵） (快捷键 M)")});
  addButton(row, parent, {handGlyph(), {}, QStringLiteral("浏览平移"), run(QStringLiteral("pdf_reader.tool_pan")), {},
                          s.tool == PdfTool::pan, false, false, QStringLiteral("退出遮挡画框，浏览连续滚动长卷 (快捷键 V)")});
  row->addWidget(divider(parent));
  row->addWidget(dotRow(kMaskPresets, s.maskColor, true, commands_, parent));
  row->addSpacing(4);
  addButton(row, parent, {{}, new ColorIndicator(s.maskColor, parent), QStringLiteral("自定义填充"), run(commandMaskColor()),
                          run(commandMaskColor()), false, true, true, QStringLiteral("自定义遮挡矩形的填充颜色（支持全色板）")});
  row->addWidget(divider(parent));
  const auto& masks = doc_.annotations().masks;
  // all_of is true for an empty list, hence the test for masks first; without it a document with
  // no masks would offer to cover them again. With two of three masks revealed, all is false and
  // the button offers to reveal.
  const bool all = !masks.empty() && std::all_of(masks.begin(), masks.end(), [](const PdfMaskRect& m) { return m.isRevealed; });
  RibbonButtonSpec toggle{all ? canvasGlyph(ink::CanvasIcon::eyeOff) : eyeGlyph(), {},
                          all ? QStringLiteral("全部遮挡") : QStringLiteral("揭开对答案"), {}, {}, false, false, false,
                          all ? QStringLiteral("重新遮挡所有考点进行自测") : QStringLiteral("一键半透明揭开所有遮挡核对答案")};
  RibbonButtonSpec clear{canvasGlyph(ink::CanvasIcon::sweep), {}, QStringLiteral("清空遮挡"), {}, {}, false, false, false,
                         QStringLiteral("清空所有遮挡矩形（可按 Ctrl+Z 撤销）")};
  // Both buttons get their handlers only when there is a mask to act on.
  if (!masks.empty()) {
    toggle.onTap = run(QStringLiteral("pdf_reader.toggle_masks"));
    clear.onTap = run(QStringLiteral("pdf_reader.clear_masks"));
  }
  addButton(row, parent, toggle);
  addButton(row, parent, clear);
  row->addWidget(divider(parent));
}

void PdfReaderRibbon::buildViewTab(QHBoxLayout* row) {
  QWidget* parent = row->parentWidget();
  auto run = [this](QString id) { return [this, id] { commands_.run(id); }; };
  addButton(row, parent, {canvasGlyph(ink::CanvasIcon::minus), {}, QStringLiteral("缩小 20%"), run(QStringLiteral("pdf_reader.zoom_out")),
                          {}, false, false, false, QStringLiteral("缩小长卷视野 (Cmd + -)")});
  if (zoomBox_) {
    // Adding the box to the row makes it a child of content_, which is why rebuild has to take it
    // out again.
    row->addWidget(zoomBox_, 0, Qt::AlignVCenter);
    // Needed because the box was hidden explicitly, and such a widget does not reappear just
    // because its parent is shown.
    zoomBox_->show();
  }
  addButton(row, parent, {canvasGlyph(ink::CanvasIcon::plus), {}, QStringLiteral("放大 20%"), run(QStringLiteral("pdf_reader.zoom_in")),
                          {}, false, false, false, QStringLiteral("放大长卷视野 (Cmd + =)")});
  addButton(row, parent, {canvasGlyph(ink::CanvasIcon::centerFocus), {}, QStringLiteral("适应屏幕"),
                          run(QStringLiteral("pdf_reader.zoom_fit")), {}, false, false, false,
                          QStringLiteral("一键自适应铺满全屏 (Cmd + 0)")});
  addButton(row, parent, {canvasGlyph(ink::CanvasIcon::restore), {}, QStringLiteral("重置尺寸"),
                          run(QStringLiteral("pdf_reader.zoom_actual")), {}, false, false, false,
                          QStringLiteral("恢复 100% 原始尺寸")});
}

void PdfReaderRibbon::setZoomBox(QWidget* box) {
  // box must not be null. The ribbon becomes its parent and so its owner; the rebuild at the end
  // places it in the row straight away if the view tab is open.
  zoomBox_ = box;
  box->setParent(this);
  box->hide();
  rebuild();
}

}  // namespace hz::pdf
