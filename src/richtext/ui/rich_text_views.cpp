/*
 * Two widgets that show styled text through a layout object they own: one for node text, one for
 * Markdown with selection and links. Both lay out lazily: size queries and painting ask for a
 * width, and the layout runs only when that width differs from the last one. A theme change
 * replaces the layout, and a formula that becomes ready refreshes it if the text was waiting for
 * one. The Markdown body also keeps a selection as two text points, which hold only for the
 * current layout.
 */
#include "richtext/ui/rich_text_views.h"

#include "kit/ui/kit_paint.h"
#include "richtext/core/formula_renderer.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>

#include <cmath>

namespace hz::richtext {

namespace {

// Laid-out sizes in whole pixels, never below one.
int ceilPx(qreal v) { return qMax(1, int(std::ceil(v))); }

}  // namespace

// ---- MindMapNodeTextView ----

MindMapNodeTextView::MindMapNodeTextView(QString markup, TextStyle baseStyle, QStringList highlightWords,
                                         FormulaRenderer* formulas, QWidget* parent)
    : QWidget(parent),
      markup_(std::move(markup)),
      style_(std::move(baseStyle)),
      highlightWords_(std::move(highlightWords)),
      formulas_(formulas) {
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  // The renderer is not owned. It is held in a QPointer, so once it is destroyed later rebuilds
  // pass null instead of a dangling pointer.
  if (formulas_) connect(formulas_, &FormulaRenderer::formulaReady, this, &MindMapNodeTextView::onFormulaReady);
  rebuild();
}

bool MindMapNodeTextView::usesMarkdown() const { return layout_->usesMarkdown(); }

// Theme, style and formulas go in through the layout's constructor, so a change of theme needs a
// new object. The width of -2 marks it as not laid out yet, which forces the next layoutFor() to
// run.
void MindMapNodeTextView::rebuild() {
  dark_ = kit::isDark(this);
  layout_ = std::make_unique<NodeTextLayout>(markup_, style_, highlightWords_, dark_, formulas_.data());
  layout_->setDevicePixelRatio(devicePixelRatioF());
  laidOutWidth_ = -2;
}

void MindMapNodeTextView::layoutFor(qreal width) const {
  // qFuzzyCompare() is of no use when one side is zero, so both are shifted by 3: the marks -2 and
  // -1 and a width of 0 become 1, 2 and 3.
  if (qFuzzyCompare(laidOutWidth_ + 3, width + 3)) return;
  layout_->layout(width);
  laidOutWidth_ = width;
}

QSize MindMapNodeTextView::sizeHint() const {
  // A width of -1 asks for the natural size. This leaves the shared layout at that width, so
  // painting has to call layoutFor() again with the real one.
  layoutFor(-1);
  const QSizeF natural = layout_->size();
  return QSize(ceilPx(natural.width()), ceilPx(natural.height()));
}

int MindMapNodeTextView::heightForWidth(int width) const {
  layoutFor(width);
  return ceilPx(layout_->size().height());
}

void MindMapNodeTextView::onFormulaReady() {
  // The signal also arrives for formulas of other views; a text that waits for none keeps its
  // layout.
  if (!layout_->hasPendingFormulas()) return;
  rebuild();
  updateGeometry();
  update();
}

void MindMapNodeTextView::changeEvent(QEvent* e) {
  // The highlight colours follow the theme; a new parent may bring another one.
  if ((e->type() == QEvent::PaletteChange || e->type() == QEvent::ParentChange) && kit::isDark(this) != dark_) {
    rebuild();
    update();
  }
  QWidget::changeEvent(e);
}

void MindMapNodeTextView::paintEvent(QPaintEvent*) {
  if (kit::isDark(this) != dark_) rebuild();
  layoutFor(width());
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  layout_->draw(&p, QPointF(0, 0));
}

// ---- ColoredMarkdownBody ----

ColoredMarkdownBody::ColoredMarkdownBody(QString content, bool selectable, std::optional<MarkdownStyleSheet> styleSheet,
                                         LinkTapHandler onTapLink, FormulaRenderer* formulas, QWidget* parent)
    : QWidget(parent),
      content_(std::move(content)),
      selectable_(selectable),
      sheet_(std::move(styleSheet)),
      onTapLink_(std::move(onTapLink)),
      formulas_(formulas) {
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  setMouseTracking(true);
  if (selectable_) {
    setFocusPolicy(Qt::ClickFocus);
    setCursor(Qt::IBeamCursor);
  }
  if (formulas_) connect(formulas_, &FormulaRenderer::formulaReady, this, &ColoredMarkdownBody::onFormulaReady);
  rebuild();
}

// Uses the caller's style sheet if there is one, else one built from the kit's font and colours
// for the current theme. The selection is dropped because its points refer to the old layout.
void ColoredMarkdownBody::rebuild() {
  dark_ = kit::isDark(this);
  MarkdownStyleSheet sheet;
  if (sheet_) {
    sheet = *sheet_;
  } else {
    const kit::KitStyle s = kit::styleFor(this);
    sheet = MarkdownStyleSheet::defaults(kit::kitFont(s.fonts.body), s.colors.text, dark_);
  }
  layout_ = std::make_unique<MarkdownLayout>(content_, sheet, formulas_.data());
  layout_->setDevicePixelRatio(devicePixelRatioF());
  laidOutWidth_ = -2;
  anchor_.reset();
  focus_.reset();
}

// Before the widget has a width, the natural layout is used. The reference is valid only until the
// next rebuild() replaces the object.
const MarkdownLayout& ColoredMarkdownBody::markdown() const {
  layoutFor(width() > 0 ? width() : -1);
  return *layout_;
}

void ColoredMarkdownBody::layoutFor(qreal width) const {
  if (qFuzzyCompare(laidOutWidth_ + 3, width + 3)) return;
  layout_->layout(width);
  laidOutWidth_ = width;
}

QSize ColoredMarkdownBody::sizeHint() const {
  layoutFor(-1);
  const QSizeF natural = layout_->size();
  return QSize(ceilPx(natural.width()), ceilPx(natural.height()));
}

int ColoredMarkdownBody::heightForWidth(int width) const {
  layoutFor(width);
  return ceilPx(layout_->size().height());
}

void ColoredMarkdownBody::onFormulaReady() {
  if (!layout_->hasPendingFormulas()) return;
  // Same content, new images: a selection's places stay valid.
  const auto anchor = anchor_, focus = focus_;
  const qreal width = laidOutWidth_;
  // Forgetting the width makes layoutFor() run again at the same one. The layout object itself
  // stays, unlike in rebuild().
  laidOutWidth_ = -2;
  layoutFor(width);
  anchor_ = anchor;
  focus_ = focus;
  updateGeometry();
  update();
}

void ColoredMarkdownBody::changeEvent(QEvent* e) {
  // A style sheet from the caller does not depend on the theme, so only the kit's default one is
  // rebuilt.
  if ((e->type() == QEvent::PaletteChange || e->type() == QEvent::ParentChange) && !sheet_ &&
      kit::isDark(this) != dark_) {
    rebuild();
    update();
  }
  QWidget::changeEvent(e);
}

void ColoredMarkdownBody::paintEvent(QPaintEvent*) {
  if (!sheet_ && kit::isDark(this) != dark_) rebuild();
  layoutFor(width());
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // Equal ends are what a plain click leaves behind; they count as no selection.
  if (anchor_ && focus_ && *anchor_ != *focus_)
    layout_->draw(&p, QPointF(0, 0), *anchor_, *focus_, kit::styleFor(this).colors.field.selection);
  else
    layout_->draw(&p, QPointF(0, 0));
}

QString ColoredMarkdownBody::selectedText() const {
  if (!anchor_ || !focus_) return {};
  return layout_->selectedText(*anchor_, *focus_);
}

void ColoredMarkdownBody::selectAll() {
  if (!selectable_) return;
  layoutFor(width() > 0 ? width() : -1);
  anchor_ = MarkdownLayout::TextPoint{0, 0};
  focus_ = layout_->endPoint();
  update();
}

std::optional<MarkdownLink> ColoredMarkdownBody::linkAt(QPointF point) const {
  layoutFor(width());
  return layout_->linkAt(point, inAppSchemes_);
}

// In-app schemes are decided first, so such a link can never reach the browser; without a handler
// it does nothing. Any other link must pass isOpenableLink(), and then a handler takes precedence
// over the browser.
void ColoredMarkdownBody::openLink(const MarkdownLink& link) {
  if (isInAppLink(link.href, inAppSchemes_)) {
    if (onTapLink_) onTapLink_(link.text, link.href, link.title);
    return;
  }
  if (!isOpenableLink(link.href)) return;
  if (onTapLink_) {
    onTapLink_(link.text, link.href, link.title);
    return;
  }
  QDesktopServices::openUrl(QUrl(link.href.trimmed(), QUrl::StrictMode));
}

void ColoredMarkdownBody::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return QWidget::mousePressEvent(e);
  pressPos_ = e->position();
  dragged_ = false;
  if (selectable_) {
    // Both ends start at the press, which clears an earlier selection; dragging then moves only
    // focus_.
    anchor_ = focus_ = layout_->textPointAt(e->position());
    update();
  }
  e->accept();
}

void ColoredMarkdownBody::mouseMoveEvent(QMouseEvent* e) {
  if (pressPos_ && (e->buttons() & Qt::LeftButton)) {
    // Once set, dragged_ stays set until the next press, so moving back to the starting point does
    // not turn a drag into a click.
    if ((e->position() - *pressPos_).manhattanLength() >= QApplication::startDragDistance()) dragged_ = true;
    if (selectable_ && dragged_) {
      focus_ = layout_->textPointAt(e->position());
      update();
    }
    return;
  }
  // Links show the hand; selectable text the text cursor.
  const bool overLink = linkAt(e->position()).has_value();
  setCursor(overLink ? Qt::PointingHandCursor : selectable_ ? Qt::IBeamCursor : Qt::ArrowCursor);
}

void ColoredMarkdownBody::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton || !pressPos_) return QWidget::mouseReleaseEvent(e);
  const bool click = !dragged_;
  pressPos_.reset();
  if (click) {
    if (selectable_) focus_ = anchor_;
    // Links open on release and only after a click, so a drag that ends on a link just selects
    // text.
    if (const auto link = linkAt(e->position())) openLink(*link);
  }
  update();
  e->accept();
}

void ColoredMarkdownBody::keyPressEvent(QKeyEvent* e) {
  if (selectable_ && e->matches(QKeySequence::Copy)) {
    const QString text = selectedText();
    // Copying with nothing selected leaves the clipboard as it was, though the key still counts as
    // handled.
    if (!text.isEmpty()) QApplication::clipboard()->setText(text);
    e->accept();
    return;
  }
  if (selectable_ && e->matches(QKeySequence::SelectAll)) {
    selectAll();
    e->accept();
    return;
  }
  QWidget::keyPressEvent(e);
}

}  // namespace hz::richtext

#include "moc_rich_text_views.cpp"
