/*
 * Draws the popup that settles the size of a new table and turns the user's choice into one
 * answer. Mouse moves over the squares become a hover block that repaints the squares and rewrites
 * the title; a left release becomes a picked size. The squares, the AI chip and the custom size
 * dialog all end in the same close callback, and a shared closed flag lets the first of them win.
 * The free functions at the end put the card in a dialog route, whose result carries the answer to
 * an awaiting caller as a QVariant.
 */
#include "richtext/ui/table_grid_picker_dialog.h"

#include "kit/ui/glass_dialog.h"
#include "kit/ui/glass_text_field.h"
#include "kit/ui/kit_paint.h"
#include "richtext/ui/rich_text_icons.h"
#include "richtext/ui/richtext_ui_style.h"
#include "richtext/ui/themed_label.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace hz::richtext {

namespace {

// The "AI 生成表格" chip.
class AiChip : public QAbstractButton {
 public:
  // With no focus policy the chip takes no keyboard focus, so a click on it leaves the focus where
  // it was.
  AiChip() {
    setText(QStringLiteral("AI 生成表格"));
    setFont(kit::kitFont(RichTextUiStyle().grid.chip));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
  }
  // Mirrors the layout in paintEvent: 10 px on the left, the 14 px icon, a 6 px gap, the text from
  // x = 30, and 10 px on the right. Change these numbers together with the rectangles there, or
  // the text is cut off.
  QSize sizeHint() const override { return QSize(fontMetrics().horizontalAdvance(text()) + 14 + 6 + 20, 26); }

 protected:
  // The paint code reads underMouse(), so entering and leaving must each ask for a repaint, or the
  // hover tint would lag behind the pointer.
  void enterEvent(QEnterEvent*) override { update(); }
  void leaveEvent(QEvent*) override { update(); }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor primary = kit::styleFor(this).colors.primary;
    p.setPen(QPen(kit::withAlpha(primary, 0.35), 1));
    const QColor tint = kit::withAlpha(primary, underMouse() || isDown() ? 0.18 : 0.1);
    p.setBrush(tint);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 13, 13);
    // The ink is worked out against the tint just chosen, so it can differ between the idle and
    // the hovered chip; icon and text share it.
    const QColor ink = kit::readableTextOn(this, primary, tint);
    paintRichIcon(p, RichIcon::Sparkle, QRectF(10, (height() - 14) / 2.0, 14, 14), ink);
    p.setPen(ink);
    p.setFont(font());
    p.drawText(QRectF(30, 0, width() - 30, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
  }
};

// The "更多行列(I)..." entry.
class MoreEntry : public QAbstractButton {
 public:
  MoreEntry() {
    setText(QStringLiteral("更多行列(I)..."));
    setFont(kit::kitFont(RichTextUiStyle().grid.entry));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
  }
  QSize sizeHint() const override { return QSize(200, RichTextUiStyle().grid.rowHeight); }

 protected:
  void enterEvent(QEnterEvent*) override { update(); }
  void leaveEvent(QEvent*) override { update(); }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const kit::KitStyle s = kit::styleFor(this);
    if (underMouse() || isDown()) {
      p.setPen(Qt::NoPen);
      p.setBrush(s.colors.menu.rowHover);
      // The hover plate stays 3 px short of the row's top and bottom, while the clickable area
      // remains the full row.
      p.drawRoundedRect(QRectF(rect()).adjusted(0, 3, 0, -3), 8, 8);
    }
    paintRichIcon(p, RichIcon::Grid, QRectF(8, (height() - 18) / 2.0, 18, 18), richTextStyle(s).teal);
    p.setPen(s.colors.text);
    p.setFont(font());
    p.drawText(QRectF(34, 0, width() - 34, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
  }
};

class Rule : public QWidget {
 public:
  Rule() { setFixedHeight(1); }

 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), kit::styleFor(this).colors.menu.divider); }
};

}  // namespace

// ---- Squares ----

TableGridSquares::TableGridSquares(int rows, int columns, QWidget* parent)
    : QWidget(parent), rows_(rows), columns_(columns) {
  // Without tracking, Qt sends move events while a button is held and not on a plain hover, so the
  // block would not follow the pointer.
  setMouseTracking(true);
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize TableGridSquares::sizeHint() const {
  const auto& g = RichTextUiStyle().grid;
  // There is one gap fewer than there are squares, and the 2 extra pixels are the 1 px margin on
  // both sides that the painting and hit code start from. If a square were 20 and a gap 4, ten
  // columns would need 10 * 20 + 9 * 4 + 2 = 238.
  return QSize(int(std::ceil(columns_ * g.square + (columns_ - 1) * g.gap)) + 2,
               int(std::ceil(rows_ * g.square + (rows_ - 1) * g.gap)) + 2);
}

QPoint TableGridSquares::squareCentre(int row, int column) const {
  const auto& g = RichTextUiStyle().grid;
  // Uses the same origin and pitch as paintEvent. With a square of 20 and a gap of 4, column 3 has
  // its centre at 1 + 2 * 24 + 10 = 59.
  return QPointF(1 + (column - 1) * (g.square + g.gap) + g.square / 2, 1 + (row - 1) * (g.square + g.gap) + g.square / 2)
      .toPoint();
}

std::optional<std::pair<int, int>> TableGridSquares::squareAt(QPointF p) const {
  const auto& g = RichTextUiStyle().grid;
  // Left edge to left edge of neighbouring squares. With a square of 20 and a gap of 4, the border
  // between columns 1 and 2 lies at x = 23, the middle of the gap: (23 - 1 + 2) / 24 = 1, which
  // gives column 2, while anything just below still gives column 1.
  const double pitch = g.square + g.gap;
  // Squares own half the gap on each side, so the pointer is always over one.
  const int column = int(std::floor((p.x() - 1 + g.gap / 2) / pitch)) + 1;
  // floor matters for positions before the first square, which a drag out of the widget can
  // deliver: -0.04 becomes -1 and so row 0, which is rejected below, whereas a plain cast would
  // round it to 0 and report row 1.
  const int row = int(std::floor((p.y() - 1 + g.gap / 2) / pitch)) + 1;
  if (row < 1 || row > rows_ || column < 1 || column > columns_) return std::nullopt;
  return std::make_pair(row, column);
}

void TableGridSquares::setHover(int rows, int columns) {
  // Moves inside one square stop here, so neither a repaint nor a signal follows until the block
  // really changes.
  if (rows == hoverRows_ && columns == hoverColumns_) return;
  hoverRows_ = rows;
  hoverColumns_ = columns;
  update();
  // Sent after the fields are stored, so a listener that asks hoverRows() or isHighlighted() gets
  // the new block.
  Q_EMIT hoverChanged(rows, columns);
}

void TableGridSquares::mouseMoveEvent(QMouseEvent* e) {
  // Squares count from 1, so a hover of (0, 0) highlights nothing and stands for "no square".
  if (const auto at = squareAt(e->position())) setHover(at->first, at->second);
  else setHover(0, 0);
}

void TableGridSquares::leaveEvent(QEvent*) { setHover(0, 0); }

void TableGridSquares::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  // The square under the release counts, not the one under the press. Releasing outside the grid
  // picks nothing and leaves the picker open.
  if (const auto at = squareAt(e->position())) Q_EMIT picked(at->first, at->second);
}

void TableGridSquares::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const RichTextUiStyle r = richTextStyle(kit::styleFor(this));
  const auto& g = r.grid;
  for (int row = 1; row <= rows_; ++row)
    for (int column = 1; column <= columns_; ++column) {
      const bool hot = isHighlighted(row, column);
      // This geometry must agree with squareAt, squareCentre and sizeHint; the 1 is the margin
      // that keeps the outer borders inside the widget.
      const QRectF box(1 + (column - 1) * (g.square + g.gap), 1 + (row - 1) * (g.square + g.gap), g.square, g.square);
      p.setPen(QPen(hot ? g.hotBorder : g.coldBorder, 1));
      p.setBrush(hot ? g.hotFill : g.coldFill);
      // Half a pixel inwards puts the 1 px pen on whole pixels and keeps it within the square's
      // own box.
      p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), g.squareRadius, g.squareRadius);
    }
}

// ---- Picker ----

TableGridPickerDialog::TableGridPickerDialog(std::function<void()> onAiGenerate, int gridRows, int gridColumns,
                                             std::function<void(std::optional<TableGridResult>)> close,
                                             QWidget* parent)
    : FrostedCard(RichTextUiStyle().grid.radius, parent),
      onAiGenerate_(std::move(onAiGenerate)),
      close_(std::move(close)) {
  const auto& g = RichTextUiStyle().grid;
  setFixedWidth(g.width);
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(g.padding);
  col->setSpacing(12);
  auto* top = new QHBoxLayout;
  // Starts with the title for no hover, the same text that returns when the pointer leaves the
  // squares.
  title_ = new ThemedLabel(tableGridTitle(0, 0), g.title, TextRole::Text);
  top->addWidget(title_, 1);
  ai_ = new AiChip;
  top->addWidget(ai_);
  col->addLayout(top);
  squares_ = new TableGridSquares(gridRows, gridColumns);
  col->addWidget(squares_, 0, Qt::AlignHCenter);
  col->addWidget(new Rule);
  more_ = new MoreEntry;
  col->addWidget(more_);

  connect(squares_, &TableGridSquares::hoverChanged, this,
          [this](int rows, int columns) { title_->setText(tableGridTitle(rows, columns)); });
  connect(squares_, &TableGridSquares::picked, this, [this](int rows, int columns) {
    if (closed_) return;
    // Set before the callback runs, so a second choice arriving during or after the closing finds
    // the flag and gives up.
    closed_ = true;
    close_(TableGridResult{rows, columns, false});
  });
  connect(ai_, &QAbstractButton::clicked, this, [this] {
    if (closed_) return;
    closed_ = true;
    // The picker closes first; the AI path starts behind it.
    std::function<void()> generate = onAiGenerate_;
    // Closing may destroy the picker and its members with it, which is why the next line calls the
    // local copy and not onAiGenerate_.
    close_(TableGridResult::ai());
    if (generate) generate();
  });
  connect(more_, &QAbstractButton::clicked, this, [this] { showCustomSizeDialog(); });
}

QString TableGridPickerDialog::title() const { return title_->text(); }

TableSizeFields::TableSizeFields(QWidget* parent) : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  auto field = [](const QString& label) {
    kit::GlassTextFieldOptions o;
    o.labelText = label;
    auto* f = new kit::AppGlassTextField(o);
    // Both fields start at 4, so confirming untouched fields asks for a 4 by 4 table.
    f->setText(QStringLiteral("4"));
    return f;
  };
  rows_ = field(QStringLiteral("行数 (1-50)"));
  columns_ = field(QStringLiteral("列数 (1-20)"));
  row->addWidget(rows_, 1);
  row->addWidget(new ThemedLabel(QStringLiteral("×"), kit::FontSpec{18, 500}, TextRole::Secondary));
  row->addWidget(columns_, 1);
}

// Passes the raw texts on; reading them as numbers and dealing with unusable input is left to
// customTableSize.
TableGridResult TableSizeFields::result() const { return customTableSize(rows_->text(), columns_->text()); }

kit::GlassDialogRoute* TableGridPickerDialog::showCustomSizeDialog() {
  // The buttons run later, when the picker may already be gone; the guarded pointer then turns
  // null and the callback skips it. Cancelling closes just this dialog and leaves the picker open
  // underneath.
  QPointer<TableGridPickerDialog> self(this);
  return kit::openAppGlassDialog(this, [self](kit::GlassDialogRoute& route) -> QWidget* {
    kit::GlassDialogRoute* r = &route;
    auto* fields = new TableSizeFields;
    return new kit::AppGlassAlertDialog(
        QStringLiteral("自定义表格行列"), fields,
        {new kit::AppGlassDialogAction(QStringLiteral("取消"), [r] { r->close(); }),
         new kit::AppGlassDialogAction(QStringLiteral("确定"),
                                       [r, fields, self] {
                                         // Read before the route closes, since the fields belong
                                         // to the dialog that is about to go.
                                         const TableGridResult size = fields->result();
                                         r->close(QVariant::fromValue(size));
                                         // The picker ends with the same size, if it is still there.
                                         if (self && !self->closed_) {
                                           self->closed_ = true;
                                           self->close_(size);
                                         }
                                       },
                                       true)});
  });
}

kit::GlassDialogRoute* openTableGridPickerDialog(QWidget* context, std::function<void()> onAiGenerate) {
  const auto& g = RichTextUiStyle().grid;
  kit::GlassDialogOptions options;
  // QColor wants an alpha from 0 to 255: 0.26 * 255 = 66.3, rounded to 66.
  options.barrierColor = QColor(0, 0, 0, qRound(0.26 * 255));
  options.maxWidth = g.width;
  options.shadowRadius = g.radius;
  return kit::openAppGlassDialog(
      context,
      [onAiGenerate](kit::GlassDialogRoute& route) -> QWidget* {
        kit::GlassDialogRoute* r = &route;
        return new TableGridPickerDialog(onAiGenerate, 8, 10, [r](std::optional<TableGridResult> result) {
          // An empty answer stays empty instead of becoming a QVariant that holds nothing useful,
          // so the awaiting side can tell a dismissal from a size.
          r->close(result ? std::optional<QVariant>(QVariant::fromValue(*result)) : std::nullopt);
        });
      },
      options);
}

base::Task<std::optional<TableGridResult>> showTableGridPickerDialog(QWidget* context,
                                                                    std::function<void()> onAiGenerate) {
  kit::GlassDialogRoute* route = openTableGridPickerDialog(context, std::move(onAiGenerate));
  if (!route) co_return std::nullopt;
  const std::optional<QVariant> answer = co_await route->result();
  // No answer, or one of another type, counts as a dismissal, so callers have a single empty case
  // to handle.
  if (!answer || !answer->canConvert<TableGridResult>()) co_return std::nullopt;
  co_return answer->value<TableGridResult>();
}

}  // namespace hz::richtext

#include "moc_table_grid_picker_dialog.cpp"
