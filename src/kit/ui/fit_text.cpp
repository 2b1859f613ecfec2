/*
 * Fits text and small rows into the width they get. FitOrHideText shows the first candidate that
 * fits its line limit, or nothing. AdaptiveTitleText shrinks its font first, then wraps, and
 * elides the last line. FitOrHideRow hides the children that the row layout finds no room for.
 * Shaping text is slow and layouts ask repeatedly, so the text widgets keep recent answers for a
 * given width, font and DPI. Const methods fill these stores, and setText must empty them.
 */
#include "kit/ui/fit_text.h"

#include "kit/core/kit_layout.h"
#include "kit/ui/kit_paint.h"

#include <QEvent>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace hz::kit {

namespace {

// A child's own size: its hint kept within its minimum and maximum.
QSize naturalSize(const QWidget* w) { return w->sizeHint().expandedTo(w->minimumSize()).boundedTo(w->maximumSize()); }

// `lines` can be one more than the limit, which means the text overflows; width and height cover
// only the lines within the limit.
struct Shaped {
  int lines = 0;
  double width = 0;
  double height = 0;
};

// Shapes `text` at `width`, stopping after `maxLines + 1` lines.
Shaped shape(const QString& text, const QFont& font, double width, int maxLines) {
  QTextLayout layout(text, font);
  QTextOption opt;
  opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(opt);
  layout.beginLayout();
  Shaped s;
  while (s.lines <= maxLines) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    line.setLineWidth(width);
    ++s.lines;
    if (s.lines <= maxLines) {
      s.width = std::max(s.width, line.naturalTextWidth());
      s.height += line.height();
    }
  }
  layout.endLayout();
  // Empty text counts as one line, whatever the layout produced.
  if (text.isEmpty()) s.lines = 1;
  return s;
}

double oneLineWidth(const QString& text, const QFont& font) {
  // The width is far beyond any real text, so nothing wraps and the natural width comes back.
  return shape(text, font, 1e9, 1).width;
}

}  // namespace

// --- FitOrHideText ------------------------------------------------------------------------

FitOrHideText::FitOrHideText(QString text, int maxLines, QStringList fallbacks, QWidget* parent)
    : QWidget(parent), text_(std::move(text)), maxLines_(maxLines), fallbacks_(std::move(fallbacks)) {
  QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
  // Layouts call heightForWidth only when the size policy carries this flag.
  sp.setHeightForWidth(true);
  setSizePolicy(sp);
}

void FitOrHideText::setText(const QString& text) {
  text_ = text;
  // The stored answers have to go before updateGeometry, which makes the layout ask again.
  fits_.clear();
  hint_.reset();
  updateGeometry();
  update();
}

// Has a side effect: when the font or DPI differs from the last call, it drops the stored fits and
// the hint. Callers run it before reading either, so no change event is needed.
bool FitOrHideText::keptFontIsCurrent() const {
  if (keptFont_ == font() && keptDpi_ == logicalDpiY()) return true;
  keptFont_ = font();
  keptDpi_ = logicalDpiY();
  fits_.clear();
  hint_.reset();
  return false;
}

// The returned reference points into fits_ and holds only until the next call, which may erase or
// move entries. At four entries the oldest one goes.
const FitOrHideText::Fit& FitOrHideText::fitFor(double width) const {
  constexpr size_t kKept = 4;
  keptFontIsCurrent();
  for (const Fit& f : fits_)
    if (f.width == width) return f;
  Fit fit;
  fit.width = width;
  QStringList candidates{text_};
  for (const QString& f : fallbacks_) {
    if (!f.isEmpty()) candidates << f;
  }
  for (const QString& c : candidates) {
    const Shaped s = shape(c, font(), width, maxLines_);
    // The line count alone is not enough: a single character wider than the column still makes one
    // line. The 0.01 absorbs rounding. If no candidate passes, `chosen` stays unset.
    if (s.lines <= maxLines_ && (c.isEmpty() || s.width <= width + 0.01)) {
      fit.chosen = c;
      fit.height = static_cast<int>(std::ceil(s.height));
      break;
    }
  }
  if (fits_.size() >= kKept) fits_.erase(fits_.begin());
  fits_.push_back(std::move(fit));
  return fits_.back();
}

std::optional<QString> FitOrHideText::chosenFor(double width) const { return fitFor(width).chosen; }

QSize FitOrHideText::sizeHint() const {
  if (keptFontIsCurrent() && hint_) return *hint_;
  // Measures the full text only, not the fallbacks, so the widget asks for enough room to show its
  // first choice.
  const Shaped s = shape(text_, font(), 1e9, maxLines_);
  hint_ = QSize(static_cast<int>(std::ceil(s.width)), static_cast<int>(std::ceil(s.height)));
  return *hint_;
}

int FitOrHideText::heightForWidth(int w) const { return fitFor(w).height; }

void FitOrHideText::paintEvent(QPaintEvent*) {
  const auto chosen = shownText();
  if (!chosen) return;
  QPainter p(this);
  p.setFont(font());
  p.setPen(palette().color(QPalette::WindowText));
  p.drawText(rect(), Qt::TextWrapAnywhere | Qt::AlignLeft | Qt::AlignTop, *chosen);
}

// --- AdaptiveTitleText -----------------------------------------------------------------------

AdaptiveTitleText::AdaptiveTitleText(QString text, std::optional<double> pixelSize, int weight, int maxLines,
                                     double minScale, QWidget* parent)
    : QWidget(parent), text_(std::move(text)), base_(pixelSize), weight_(weight), maxLines_(maxLines), minScale_(minScale) {
  QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
  sp.setHeightForWidth(true);
  setSizePolicy(sp);
}

void AdaptiveTitleText::setText(const QString& text) {
  text_ = text;
  sizeFits_.clear();
  linesFit_ = {};
  hintFit_ = {};
  updateGeometry();
  update();
}

// setPixelSize takes whole numbers only, while points can be fractional: 15.5 px at 96 DPI becomes
// 11.625 points.
QFont AdaptiveTitleText::fontAt(double size) const {
  QFont f = font();
  // Fractional logical-pixel sizes are kept by going through points.
  f.setPointSizeF(size * 72.0 / std::max(1, logicalDpiY()));
  f.setWeight(static_cast<QFont::Weight>(weight_));
  return f;
}

double AdaptiveTitleText::fontSizeForWidth(double width) const {
  // Layouts ask again and again for the same width; each answer shapes the text several times.
  constexpr size_t kKept = 4;
  const QFont current = font();
  const int dpi = logicalDpiY();
  // Checking the newest entry is enough: a change empties the list, so the entries left all share
  // one font and DPI.
  if (!sizeFits_.empty() && (sizeFits_.back().font != current || sizeFits_.back().dpi != dpi)) sizeFits_.clear();
  for (const Fit& f : sizeFits_)
    if (f.width == width) return f.size;
  const double size =
      adaptiveTitleFontSize(baseSize(), minScale_, [&](double s) { return shape(text_, fontAt(s), width, 1).lines <= 1; });
  if (sizeFits_.size() >= kKept) sizeFits_.erase(sizeFits_.begin());
  sizeFits_.push_back({width, current, dpi, size, {}});
  return size;
}

QStringList AdaptiveTitleText::linesForWidth(double width) const {
  if (linesFit_.width != width || linesFit_.font != font() || linesFit_.dpi != logicalDpiY())
    linesFit_ = {width, font(), logicalDpiY(), 0, layOutLines(width)};
  return linesFit_.lines;
}

QStringList AdaptiveTitleText::layOutLines(double width) const {
  const QFont f = fontAt(fontSizeForWidth(width));
  QTextLayout layout(text_, f);
  QTextOption opt;
  opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(opt);
  layout.beginLayout();
  QStringList lines;
  int lastStart = 0;
  while (true) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    // The width must be set before textStart and textLength are read, since it decides where the
    // line ends.
    line.setLineWidth(width);
    if (lines.size() == maxLines_ - 1) {
      lastStart = line.textStart();
      // The last permitted line takes all the remaining text rather than its wrapped part, so that
      // the elision below can show that something was cut. With maxLines_ = 1 this is the whole
      // title.
      lines << text_.mid(lastStart);
      break;
    }
    lines << text_.mid(line.textStart(), line.textLength());
  }
  layout.endLayout();
  if (!lines.isEmpty()) {
    const QFontMetricsF fm(f);
    lines.last() = fm.elidedText(lines.last(), Qt::ElideRight, width);
  }
  return lines;
}

// Asks for the whole title on one line at the base size. hintFit_ is used differently from the
// other fits: its width stays 0 and its size field holds the pixel width of that line.
QSize AdaptiveTitleText::sizeHint() const {
  const QFont f = fontAt(baseSize());
  if (hintFit_.width != 0 || hintFit_.font != font() || hintFit_.dpi != logicalDpiY())
    hintFit_ = {0, font(), logicalDpiY(), oneLineWidth(text_, f), {}};
  return QSize(static_cast<int>(std::ceil(hintFit_.size)), QFontMetrics(f).height());
}

QSize AdaptiveTitleText::minimumSizeHint() const {
  // The widest piece that cannot be broken, at the floor size.
  const QFont f = fontAt(floorSize());
  const QFontMetricsF fm(f);
  double widest = 0;
  for (const QString& word : text_.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
    // Words that start at U+2E80 or above, where the CJK blocks begin, can break between
    // characters, so only their first character counts.
    widest = std::max(widest, word.size() == 1 || word.at(0).unicode() >= 0x2E80 ? fm.horizontalAdvance(word.left(1))
                                                                                 : fm.horizontalAdvance(word));
  }
  return QSize(static_cast<int>(std::ceil(widest)), fm.height() > 0 ? static_cast<int>(std::ceil(fm.height())) : 0);
}

int AdaptiveTitleText::heightForWidth(int w) const {
  const QFont f = fontAt(fontSizeForWidth(w));
  // Uses the same line spacing as paintEvent, so the height matches what is drawn. An empty title
  // still takes one line.
  return static_cast<int>(std::ceil(QFontMetricsF(f).lineSpacing() * std::max<qsizetype>(1, linesForWidth(w).size())));
}

void AdaptiveTitleText::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const double size = fontSizeForWidth(width());
  const QFont f = fontAt(size);
  p.setFont(f);
  p.setPen(palette().color(QPalette::WindowText));
  const double lh = QFontMetricsF(f).lineSpacing();
  const QStringList lines = linesForWidth(width());
  const double total = lh * lines.size();
  // Centres the block vertically; when it is too tall it starts at the top, so the first line
  // stays visible.
  double y = std::max(0.0, (height() - total) / 2);
  for (const QString& line : lines) {
    p.drawText(QRectF(0, y, width(), lh), Qt::AlignLeft | Qt::AlignVCenter, line);
    y += lh;
  }
}

// --- FitOrHideRow ----------------------------------------------------------------------------

FitOrHideRow::FitOrHideRow(double spacing, QWidget* parent) : QWidget(parent), spacing_(spacing) {}

void FitOrHideRow::addWidget(QWidget* w) {
  // Reparenting hides a widget; the relayout below is what shows it again.
  w->setParent(this);
  items_ << w;
  relayout();
  updateGeometry();
}

// Counts hidden children too, so the row keeps asking for the room to show them all. With spacing
// 6, widths of 40 and 30 give 76.
QSize FitOrHideRow::sizeHint() const {
  double width = 0, height = 0;
  for (QWidget* w : items_) {
    const QSize s = naturalSize(w);
    if (width > 0) width += spacing_;
    width += s.width();
    height = std::max<double>(height, s.height());
  }
  return QSize(static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height)));
}

void FitOrHideRow::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  relayout();
}

bool FitOrHideRow::event(QEvent* e) {
  // The row has no QLayout of its own. When a child's size hint changes, Qt sends this event to
  // the parent, and the children are placed again.
  if (e->type() == QEvent::LayoutRequest) relayout();
  return QWidget::event(e);
}

void FitOrHideRow::relayout() {
  std::vector<QSizeF> sizes;
  for (QWidget* w : items_) {
    QSize s = naturalSize(w);
    // Children are capped to the row's height, unless the row has no height yet.
    s.setHeight(std::min(s.height(), height() > 0 ? height() : s.height()));
    sizes.emplace_back(s);
  }
  const FitRowLayout l = layoutFitOrHideRow(sizes, width(), spacing_);
  for (int i = 0; i < items_.size(); ++i) {
    const bool visible = l.visible[static_cast<size_t>(i)];
    // Hidden children stay in items_, so a later pass can bring them back when the row grows.
    items_[i]->setVisible(visible);
    if (visible) {
      items_[i]->setGeometry(QRectF(l.offsets[static_cast<size_t>(i)], sizes[static_cast<size_t>(i)]).toRect());
    }
  }
}

QList<bool> FitOrHideRow::visibility() const {
  QList<bool> out;
  // isHidden gives the child's own state; isVisible would also be false whenever the row itself is
  // not on screen.
  for (QWidget* w : items_) out << !w->isHidden();
  return out;
}

}  // namespace hz::kit

#include "moc_fit_text.cpp"
