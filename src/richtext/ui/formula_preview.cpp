/*
 * Shows one formula and finds out what to show anew each time: the state is not stored but derived
 * from the trimmed text and the renderer's cache. setTex() requests the image, the renderer
 * answers later with formulaReady, and onFormulaReady() lets a matching answer through to layout
 * and painting. sizeHint() and paintEvent() branch on the same state with the same fonts, so their
 * measurements must be changed together. The box puts the preview in a scroll area and follows its
 * height through contentChanged.
 */
#include "richtext/ui/formula_preview.h"

#include "kit/ui/kit_paint.h"
#include "richtext/core/formula_renderer.h"
#include "richtext/core/text_block_layout.h"
#include "richtext/ui/rich_text_icons.h"
#include "richtext/ui/richtext_ui_style.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>

#include <cmath>

namespace hz::richtext {

namespace {

// Shared by the image request, both cache lookups, the error lookup and the filter in
// onFormulaReady(), so that all of them refer to the same rendering of the text.
constexpr bool kDisplay = true;

QFont italicFont(const kit::FontSpec& spec) {
  QFont f = kit::kitFont(spec);
  f.setItalic(true);
  return f;
}

}  // namespace

FormulaPreview::FormulaPreview(FormulaRenderer* renderer, qreal fontPx, QWidget* parent)
    : QWidget(parent), renderer_(renderer), fontPx_(fontPx) {
  // Without a renderer nothing is connected, and non-empty text stays in Typesetting, shown as its
  // source.
  if (renderer_) connect(renderer_, &FormulaRenderer::formulaReady, this, &FormulaPreview::onFormulaReady);
}

void FormulaPreview::setTex(const QString& tex) {
  // Compares the untrimmed text, so a change in outer whitespace alone still goes on and emits
  // contentChanged, though the formula is the same.
  if (tex == tex_) return;
  tex_ = tex;
  // Asks for the SVG now, so that formulaReady follows.
  if (renderer_ && !trimmed().isEmpty()) renderer_->image(trimmed(), kDisplay, kit::styleFor(this).colors.text, fontPx_,
                                                           devicePixelRatioF());
  updateGeometry();
  update();
  Q_EMIT contentChanged();
}

// The order of the checks carries a guarantee: Formula and Error are reached only past the
// renderer test, so code handling those two states uses renderer_ without testing it again. An
// absent cache entry counts as still typesetting, not as a failure.
FormulaPreview::State FormulaPreview::state() const {
  const QString tex = trimmed();
  if (tex.isEmpty()) return State::Waiting;
  if (!renderer_) return State::Typesetting;
  const auto svg = renderer_->cachedSvg(tex, kDisplay);
  if (!svg) return State::Typesetting;
  return svg->ok() ? State::Formula : State::Error;
}

QString FormulaPreview::errorLine() const {
  if (state() != State::Error) return {};
  return formulaErrorLine(renderer_->errorFor(trimmed(), kDisplay));
}

void FormulaPreview::onFormulaReady(const QString& tex, bool display) {
  // The signal names the formula it is about. An answer for text that has since been replaced, or
  // for another user of the same renderer, is dropped here.
  if (display != kDisplay || tex != trimmed()) return;
  updateGeometry();
  update();
  Q_EMIT contentChanged();
}

QSize FormulaPreview::sizeHint() const {
  const kit::KitStyle s = kit::styleFor(this);
  const RichTextUiStyle r = richTextStyle(s);
  switch (state()) {
    case State::Waiting: {
      const QFontMetrics fm(italicFont(r.equation.waiting));
      // The text is drawn centred, so the 8 extra pixels leave 4 on each side.
      return QSize(fm.horizontalAdvance(QStringLiteral("等待输入公式中...")) + 8, fm.height());
    }
    case State::Error: {
      const QFontMetrics fm(kit::kitFont(r.equation.error));
      // fm.height() is the width of the square icon; 14 is the 6 pixel gap after it plus 8 spare.
      // With a line height of 16 and a text width of 100 the hint is 130, and paintEvent() centres
      // its 122 pixels at x = 4.
      return QSize(fm.horizontalAdvance(errorLine()) + fm.height() + 14, fm.height());
    }
    case State::Typesetting: {
      const QFontMetrics fm(kit::kitFont(r.equation.input));
      return QSize(fm.horizontalAdvance(trimmed()) + 8, fm.height());
    }
    case State::Formula: {
      // state() has just found this entry, hence no test before the dereference. The measures are
      // in em: 5.25 em wide at 20 px gives 105 + 8 = 113, and rounding up keeps a fractional edge
      // from being cut.
      const auto svg = renderer_->cachedSvg(trimmed(), kDisplay);
      return QSize(int(std::ceil(svg->widthEm() * fontPx_)) + 8,
                   int(std::ceil((svg->ascentEm() + svg->descentEm()) * fontPx_)) + 8);
    }
  }
  return {};
}

void FormulaPreview::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const kit::KitStyle s = kit::styleFor(this);
  const RichTextUiStyle r = richTextStyle(s);
  const QRectF box = QRectF(rect());
  switch (state()) {
    case State::Waiting:
      p.setFont(italicFont(r.equation.waiting));
      p.setPen(r.muted);
      p.drawText(box, Qt::AlignCenter, QStringLiteral("等待输入公式中..."));
      return;
    case State::Typesetting:
      // The source, faint, until the formula is typeset (a few milliseconds once warm).
      p.setFont(kit::kitFont(r.equation.input));
      p.setPen(s.colors.hint);
      p.drawText(box, Qt::AlignCenter, trimmed());
      return;
    case State::Error: {
      const QFont font = kit::kitFont(r.equation.error);
      const QFontMetrics fm(font);
      const QString line = errorLine();
      const qreal iconSize = fm.height();
      const qreal total = iconSize + 6 + fm.horizontalAdvance(line);
      // When the line is wider than the widget, centring would give a negative x and push the icon
      // out of view; zero keeps the start visible and lets the end be cut.
      const qreal x = qMax<qreal>(0, (box.width() - total) / 2);
      const qreal y = (box.height() - fm.height()) / 2;
      paintRichIcon(p, RichIcon::Error, QRectF(x, y, iconSize, iconSize), r.orange);
      p.setFont(font);
      p.setPen(r.orange);
      p.drawText(QRectF(x + iconSize + 6, y, box.width(), fm.height()), Qt::AlignLeft | Qt::AlignVCenter, line);
      return;
    }
    case State::Formula: {
      // Asked for on each paint with the current text colour and pixel ratio, so a changed theme
      // or screen is taken up by the next repaint. If no image is at hand, nothing is drawn this
      // time.
      const auto image = renderer_->image(trimmed(), kDisplay, s.colors.text, fontPx_, devicePixelRatioF());
      if (!image || image->isNull()) return;
      const qreal h = image->ascent + image->descent;
      // The image is placed by its baseline, not its top: the ascent is added to the centred top
      // edge. In a height of 38 with ascent 20 and descent 10, the top is at 4 and the baseline at
      // 24.
      const QPointF baseline((box.width() - image->width) / 2, (box.height() - h) / 2 + image->ascent);
      drawFormulaImage(&p, *image, baseline);
      return;
    }
  }
}

FormulaPreviewBox::FormulaPreviewBox(FormulaRenderer* renderer, QWidget* parent) : QWidget(parent) {
  const RichTextUiStyle r = richTextStyle(kit::styleFor(this));
  setMinimumHeight(r.equation.previewMinHeight);
  setMaximumHeight(r.equation.previewMaxHeight);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(4, 4, 4, 4);
  scroll_ = new QScrollArea(this);
  scroll_->setFrameShape(QFrame::NoFrame);
  // The preview grows to fill the viewport and centres its own content. It is not made smaller
  // than its minimumSizeHint(), which equals its sizeHint(), and that is what makes a wide formula
  // scroll instead of being squeezed.
  scroll_->setWidgetResizable(true);
  scroll_->setAlignment(Qt::AlignCenter);
  scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  scroll_->setAutoFillBackground(false);
  scroll_->viewport()->setAutoFillBackground(false);
  kit::useThinScrollBars(scroll_);
  // Created without a parent; setWidget() below makes the scroll area its owner.
  preview_ = new FormulaPreview(renderer, r.equation.formulaPx);
  scroll_->setWidget(preview_);
  // setWidget() turns filling on; the panel shows through instead.
  preview_->setAutoFillBackground(false);
  row->addWidget(scroll_);
  // The preview's own updateGeometry() concerns the scroll area around it; the box's height hint
  // depends on the preview too, so the box must announce its change itself.
  connect(preview_, &FormulaPreview::contentChanged, this, &QWidget::updateGeometry);
}

QSize FormulaPreviewBox::sizeHint() const {
  const RichTextUiStyle r = richTextStyle(kit::styleFor(this));
  // The 24 covers the layout's 4 pixel margins above and below and leaves 16 more. A preview 38
  // high asks for 62, which is then held between the two style limits.
  const int h = preview_->sizeHint().height() + 24;
  return QSize(200, qBound(r.equation.previewMinHeight, h, r.equation.previewMaxHeight));
}

void FormulaPreviewBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const RichTextUiStyle r = richTextStyle(kit::styleFor(this));
  p.setPen(QPen(r.panelBorder, 1));
  p.setBrush(r.panel);
  // Half a pixel inwards puts the 1 pixel border wholly inside the widget; on the bare edge its
  // outer half would be cut off.
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), r.equation.previewRadius, r.equation.previewRadius);
}

}  // namespace hz::richtext

#include "moc_formula_preview.cpp"
