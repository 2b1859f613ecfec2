/*
 * Shows the outline and turns mouse input into signals; it changes neither the document nor the
 * selection itself. Document data goes through the model's refresh, and the delegate paints
 * straight from the model's rows. Colours and fonts reach the delegate through applyLook, which
 * has to run before the first paint. Painting and hit testing share one triangle geometry, so a
 * click lands where the triangle is drawn.
 */
#include "mindmap/outline_ui/mind_map_outline_panel.h"

#include "kit/ui/box_look.h"
#include "kit/ui/kit_paint.h"
#include "kit/ui/widget_style.h"
#include "mindmap/outline/outline_model.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

namespace hz::mindmap {

namespace {

constexpr int kOutlineRowHeight = 28;
constexpr int kOutlineIndent = 14;
constexpr int kOutlineInset = 8;
constexpr int kOutlineTriangle = 16;

QColor outlineCardColor(QeltType t) {
  switch (t) {
    case QeltType::vok: return QColor(0xFF3B82F6);
    case QeltType::tesk: return QColor(0xFF10B981);
    case QeltType::kivrel: return QColor(0xFFF59E0B);
    case QeltType::ravel: return QColor(0xFF8B5CF6);
  }
  // Reached only by a value outside the four kinds above.
  return Qt::gray;
}

QToolButton* outlineHeaderButton(const QString& glyph, const QString& tip, QWidget* parent) {
  auto* b = new QToolButton(parent);
  b->setText(glyph);
  b->setToolTip(tip);
  b->setAutoRaise(true);
  b->setFixedSize(24, 24);
  b->setCursor(Qt::PointingHandCursor);
  return b;
}

}  // namespace

// Paints one row: indentation, the expand triangle, the label, the star and the card dots.
class OutlineRowDelegate : public QStyledItemDelegate {
 public:
  // The delegate reads rows from this model by row number, not through the index's roles, so the
  // view must show this very model, with no sorting or filtering proxy between.
  OutlineRowDelegate(const OutlineModel* model, QObject* parent) : QStyledItemDelegate(parent), model_(model) {}
  QColor theme;
  kit::KitColors colors;
  // Mutable because paint() is const.
  mutable int painted = 0;

  // The looks every row shares, taken once per theme change rather than once per row.
  void setLook(const kit::KitColors& c, QColor themeColor) {
    colors = c;
    theme = themeColor;
    // The first index is 0 for top-level rows and 1 for all deeper ones; the second is 1 for bold.
    // The star's width is measured per font because it differs with size and weight.
    for (int depth = 0; depth < 2; ++depth) {
      for (int bold = 0; bold < 2; ++bold) {
        fonts_[depth][bold] = kit::kitFont(depth == 0 ? 13 : 12, bold ? QFont::DemiBold : QFont::Normal);
        starWidths_[depth][bold] = QFontMetrics(fonts_[depth][bold]).horizontalAdvance(QStringLiteral(" ⭐"));
      }
    }
  }

  // At depth 2 the triangle's area starts 8 + 2 * 14 = 36 pixels from the row's left edge and is
  // 16 wide. It spans the full row height, which makes the click target larger than the drawn
  // shape.
  static QRect triangleIn(const QRect& rowRect, int depth) {
    return QRect(rowRect.left() + kOutlineInset + depth * kOutlineIndent, rowRect.top(), kOutlineTriangle, rowRect.height());
  }

  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {kOutlineRowHeight * 4, kOutlineRowHeight}; }

  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    ++painted;
    const kit::KitColors& c = colors;
    const OutlineRow& row = model_->row(index.row());
    const int depth = row.depth;
    const bool selected = !model_->selectedId().isEmpty() && row.id == model_->selectedId();
    const bool root = row.root;
    const QRect r = option.rect;
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    if (selected) {
      QColor fill = theme;
      fill.setAlphaF(0.12);
      QColor ring = theme;
      ring.setAlphaF(0.35);
      p->setPen(QPen(ring, 1));
      // The half-pixel insets put the one-pixel ring on whole pixels, so its straight edges stay
      // sharp under antialiasing.
      p->setBrush(fill);
      p->drawRoundedRect(QRectF(r).adjusted(4.5, 1.5, -4.5, -1.5), 6, 6);
    }
    const QRect tri = triangleIn(r, depth);
    // A leaf draws no triangle but keeps its space, so labels of the same depth line up.
    if (row.hasChildren) {
      const QPointF m = QRectF(tri).center();
      QPainterPath path;
      if (row.expanded) {
        path.moveTo(m.x() - 4, m.y() - 2);
        path.lineTo(m.x() + 4, m.y() - 2);
        path.lineTo(m.x(), m.y() + 3);
      } else {
        path.moveTo(m.x() - 2, m.y() - 4);
        path.lineTo(m.x() + 3, m.y());
        path.lineTo(m.x() - 2, m.y() + 4);
      }
      path.closeSubpath();
      p->setPen(Qt::NoPen);
      p->setBrush(c.textCaption);
      p->drawPath(path);
    }
    int right = r.right() - 8;
    // Goes from the last card to the first while moving left, so the dots read in stored order.
    // Each takes 8 pixels, 5 for the dot and 3 for the gap: starting with right = 262, three dots
    // begin at 257, 249 and 241, and right ends at 238.
    for (int i = row.cardCount - 1; i >= 0; --i) {
      p->setPen(Qt::NoPen);
      p->setBrush(outlineCardColor(row.cards[static_cast<size_t>(i)]));
      p->drawEllipse(QRectF(right - 5, r.center().y() - 2.5, 5, 5));
      right -= 8;
    }
    const int sizeIndex = depth == 0 ? 0 : 1;
    const int boldIndex = root || selected ? 1 : 0;
    // Set before the label is measured, since fontMetrics() below follows the painter's current
    // font and a selected row is bold.
    p->setFont(fonts_[sizeIndex][boldIndex]);
    p->setPen(selected ? theme : c.text);
    // The label gets what the dots leave over. At depth 0 in a row starting at 0, tri.right() is
    // 23; with right = 238 the text starts at 27, is 209 wide and ends 2 pixels before right.
    QRect text(tri.right() + 4, r.top(), right - tri.right() - 6, r.height());
    QString label = row.label;
    label.replace(QLatin1Char('\n'), QLatin1Char(' '));
    const bool star = row.star;
    const int starWidth = star ? starWidths_[sizeIndex][boldIndex] : 0;
    // The star's width is taken off before shortening, so a long label loses letters and not its
    // star. Deep indentation can make the width negative, hence the floor of 0.
    const QString shown = p->fontMetrics().elidedText(label, Qt::ElideRight, std::max(0, text.width() - starWidth));
    p->drawText(text, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, shown);
    if (star) {
      const int x = text.left() + p->fontMetrics().horizontalAdvance(shown);
      p->drawText(QRect(x, r.top(), starWidth, r.height()), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral(" ⭐"));
    }
    p->restore();
  }

 private:
  const OutlineModel* model_;
  QFont fonts_[2][2];
  int starWidths_[2][2] = {};
};

MindMapOutlinePanel::MindMapOutlinePanel(QWidget* parent) : QWidget(parent) {
  setFixedWidth(kWidth);
  setAttribute(Qt::WA_StyledBackground, false);
  auto* column = new QVBoxLayout(this);
  // The one-pixel right margin leaves room for the dividing line that paintEvent draws.
  column->setContentsMargins(0, 0, 1, 0);
  column->setSpacing(0);

  auto* header = new QHBoxLayout;
  header->setContentsMargins(12, 10, 8, 8);
  header->setSpacing(6);
  icon_ = new QLabel(this);
  icon_->setText(QStringLiteral("☰"));
  title_ = new QLabel(QStringLiteral("导图大纲"), this);
  title_->setFont(kit::kitFont(14, QFont::DemiBold));
  expandAll_ = outlineHeaderButton(QStringLiteral("⊞"), QStringLiteral("全部展开"), this);
  collapseAll_ = outlineHeaderButton(QStringLiteral("⊟"), QStringLiteral("全部折叠"), this);
  close_ = outlineHeaderButton(QStringLiteral("✕"), QStringLiteral("关闭大纲"), this);
  header->addWidget(icon_);
  header->addWidget(title_, 1);
  header->addWidget(expandAll_);
  header->addWidget(collapseAll_);
  header->addWidget(close_);
  column->addLayout(header);

  model_ = new OutlineModel(this);
  delegate_ = new OutlineRowDelegate(model_, this);
  view_ = new QListView(this);
  view_->setModel(model_);
  view_->setItemDelegate(delegate_);
  // Every row is as tall as the others: the view places rows without asking each one.
  view_->setUniformItemSizes(true);
  // The highlight comes from the model's selected id, so the view keeps no selection of its own.
  view_->setSelectionMode(QAbstractItemView::NoSelection);
  view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view_->setFrameShape(QFrame::NoFrame);
  view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  view_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  view_->setMouseTracking(false);
  // An item view receives its mouse events on the viewport, so the filter goes there and not on
  // the view.
  view_->viewport()->installEventFilter(this);
  column->addWidget(view_, 1);

  auto* foot = new QHBoxLayout;
  foot->setContentsMargins(12, 6, 12, 8);
  foot->setSpacing(8);
  footer_ = new QLabel(this);
  footer_->setFont(kit::kitFont(12));
  badge_ = new QLabel(QStringLiteral("背诵自测中"), this);
  badge_->setFont(kit::kitFont(11, QFont::DemiBold));
  {
    kit::BoxLook look;
    look.fill = kit::fixedColor(QColor(0xF5, 0x9E, 0x0B));
    look.text = kit::fixedColor(Qt::white);
    look.radius = 8;
    look.padding = QMargins(8, 1, 8, 1);
    kit::useBoxLook(badge_, look);
  }
  badge_->hide();
  foot->addWidget(footer_);
  foot->addStretch(1);
  foot->addWidget(badge_);
  column->addLayout(foot);

  connect(expandAll_, &QAbstractButton::clicked, this, &MindMapOutlinePanel::expandAllRequested);
  connect(collapseAll_, &QAbstractButton::clicked, this, &MindMapOutlinePanel::collapseAllRequested);
  connect(close_, &QAbstractButton::clicked, this, &MindMapOutlinePanel::closeRequested);
  // Comes last because it uses the delegate, the view and the labels created above.
  applyLook();
}

MindMapOutlinePanel::~MindMapOutlinePanel() = default;

void MindMapOutlinePanel::refresh(const MindMapDocument& doc) {
  // Read before the model reset and set again after it; the scroll bar clamps a value outside its
  // current range.
  const int scroll = view_->verticalScrollBar()->value();
  model_->refresh(doc);
  view_->verticalScrollBar()->setValue(scroll);
  footer_->setText(QStringLiteral("共 %1 个考点主题").arg(model_->topicCount()));
}

void MindMapOutlinePanel::setSelectedId(const QString& id) {
  model_->setSelectedId(id);
  // A topic under a collapsed parent has no row, so nothing scrolls. Its id is still remembered,
  // and the highlight appears once a refresh brings the row back.
  const int r = model_->rowOf(id);
  if (r >= 0) view_->scrollTo(model_->index(r), QAbstractItemView::EnsureVisible);
}

void MindMapOutlinePanel::setThemeColor(QColor color) {
  if (color == theme_) return;
  theme_ = color;
  applyLook();
}

void MindMapOutlinePanel::setRecitation(bool on) { badge_->setVisible(on); }

int MindMapOutlinePanel::paintedRows() const { return delegate_->painted; }
void MindMapOutlinePanel::resetPaintedRows() { delegate_->painted = 0; }

QRect MindMapOutlinePanel::triangleRect(int row) const {
  // visualRect follows scrolling and uses viewport coordinates, the same ones the filtered mouse
  // events carry, so the two can be compared directly.
  const QModelIndex i = model_->index(row);
  return OutlineRowDelegate::triangleIn(view_->visualRect(i), i.data(OutlineModel::DepthRole).toInt());
}

void MindMapOutlinePanel::applyLook() {
  const kit::KitColors c = kit::styleFor(this).colors;
  delegate_->setLook(c, theme_);
  kit::setTextColor(icon_, theme_);
  icon_->setFont(kit::kitFont(16));
  kit::setTextColor(title_, c.text);
  kit::setTextColor(footer_, c.textCaption);
  QPalette pal = view_->palette();
  // The same background as in paintEvent, so the list blends into the panel; change both together.
  pal.setColor(QPalette::Base, c.dark ? QColor(0xFF252526) : QColor(Qt::white));
  view_->setPalette(pal);
  // setLook only stores values, so the rows need an explicit repaint.
  view_->viewport()->update();
  update();
}

void MindMapOutlinePanel::paintEvent(QPaintEvent*) {
  const kit::KitColors c = kit::styleFor(this).colors;
  QPainter p(this);
  p.fillRect(rect(), c.dark ? QColor(0xFF252526) : QColor(Qt::white));
  p.fillRect(QRect(width() - 1, 0, 1, height()), c.dark ? QColor(0xFF3C3C3C) : QColor(0xFFE5E7EB));
}

void MindMapOutlinePanel::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // applyLook sets the palette of the view, not of this widget, so that step does not bring the
  // event back here.
  if (event->type() == QEvent::PaletteChange) applyLook();
}

bool MindMapOutlinePanel::eventFilter(QObject* watched, QEvent* event) {
  if (watched != view_->viewport()) return QWidget::eventFilter(watched, event);
  const auto type = event->type();
  if (type != QEvent::MouseButtonRelease && type != QEvent::MouseButtonDblClick && type != QEvent::MouseButtonPress)
    return false;
  auto* me = static_cast<QMouseEvent*>(event);
  if (me->button() != Qt::LeftButton) return false;
  const QModelIndex i = view_->indexAt(me->position().toPoint());
  // Below the last row a press goes on to the view, while a release or double click stops here
  // without a signal.
  if (!i.isValid()) return type != QEvent::MouseButtonPress;
  // Copied out before any signal: a slot may refresh the model, and the reset would invalidate the
  // index.
  const QString id = i.data(OutlineModel::IdRole).toString();
  const bool onTriangle = i.data(OutlineModel::HasChildrenRole).toBool() && triangleRect(i.row()).contains(me->position().toPoint());
  // Consumed so that the view does not handle the press itself; the row acts on release.
  if (type == QEvent::MouseButtonPress) return true;
  if (type == QEvent::MouseButtonDblClick) {
    // Qt sends press, release, double click, release. A double click on a label therefore emits
    // nodeActivated, nodeDoubleClicked and nodeActivated again, and one on the triangle emits
    // expandToggled twice, from the two releases.
    if (!onTriangle) Q_EMIT nodeDoubleClicked(id);
    return true;
  }
  if (onTriangle) Q_EMIT expandToggled(id);
  else Q_EMIT nodeActivated(id);
  return true;
}

}  // namespace hz::mindmap
