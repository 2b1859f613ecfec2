/*
 * Puts the chat history above a draggable splitter and the active notebook's sources below it; the
 * preview card of a source and the three-part tab bar of the narrow layout are here too. A tap on
 * a source row stores the source's id and runs a command, which looks the source up again in the
 * notebook. Changes return as signals: a notebook change rebuilds the rows from a copy, and a
 * change of the adding state updates the add button. Row heights are computed before the row
 * widgets exist, so the measuring code and the row's layout must use the same numbers. A preview
 * first awaits its text, then opens a dialog and remembers its source for the link and map
 * commands.
 */
#include "assistant/panes_ui/workspace_left_pane.h"

#include "assistant/chat/assistant_chat.h"
#include "assistant/panes/source_adding.h"
#include "assistant/panes/workspace_sources.h"
#include "assistant/panes_ui/lazy_row_list.h"
#include "assistant/panes_ui/suggested_questions.h"
#include "base/log.h"
#include "engine/command_registry.h"
#include "engine/window_registry.h"
#include "kit/core/kit_style.h"
#include "kit/ui/app_toast.h"
#include "kit/ui/fit_text.h"
#include "kit/ui/glass_dialog.h"
#include "kit/ui/kit_paint.h"
#include "kit/ui/widget_style.h"
#include "platform/preference_store.h"

#include <QDesktopServices>
#include <QHash>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>

namespace hz::assistant {

namespace wp = workspace_panes;

namespace {

QColor tileColor(wp::SourceTile tile, const QColor& primary) {
  switch (tile) {
    case wp::SourceTile::Web: return QColor(0xFF7C3AED);
    case wp::SourceTile::Video: return QColor(0xFFDB2777);
    case wp::SourceTile::MindMap: return primary;
    case wp::SourceTile::Pdf: return QColor(0xFFEF4444);
    case wp::SourceTile::Slides: return QColor(0xFFF59E0B);
    case wp::SourceTile::Document: return QColor(0xFF3B82F6);
    case wp::SourceTile::Notes: return QColor(0xFF10B981);
  }
  // Reached only by a value outside the listed tiles; the switch has no default.
  return primary;
}

// The tiles whose symbol is an emoji, drawn in its own colours whatever the pen.
bool isColorGlyph(wp::SourceTile tile) {
  return tile == wp::SourceTile::Web || tile == wp::SourceTile::MindMap || tile == wp::SourceTile::Document;
}

QString tileSymbol(wp::SourceTile tile) {
  switch (tile) {
    case wp::SourceTile::Web: return QStringLiteral("🌐");
    case wp::SourceTile::Video: return QStringLiteral("▶");
    case wp::SourceTile::MindMap: return QStringLiteral("🌲");
    case wp::SourceTile::Pdf: return QStringLiteral("PDF");
    case wp::SourceTile::Slides: return QStringLiteral("▤");
    case wp::SourceTile::Document: return QStringLiteral("📄");
    case wp::SourceTile::Notes: return QStringLiteral("≡");
  }
  return {};
}

// Source row metrics; the heights of rows not yet built follow the same numbers.
constexpr int kRowPadLeft = 8, kRowPadRight = 6, kRowPadY = 6, kRowSpacing = 8, kPaneTile = 22;
constexpr int kRemoveSize = 22, kToggleSize = 18, kRingSize = 13, kTextSpacing = 2;
constexpr double kTitleSize = 12.5;
constexpr int kTitleWeight = 500;

// The width left for the title once everything else in the row is taken off. For a row 300 wide,
// an idle source loses 8 + 6 + 22 + 8 and a trailing 56, leaving 200; a processing one has a
// trailing 21, leaving 235. The trailing part must match the widgets the row's constructor adds. A
// very narrow row gives a negative result, which titleHeight() raises to 1 before it lays text
// out.
int titleWidthOf(const NotebookSourceItem& s, int rowWidth) {
  const int trailing = s.status == u"processing" ? kRowSpacing + kRingSize
                                                 : kRowSpacing + kRemoveSize + kRowSpacing + kToggleSize;
  return rowWidth - kRowPadLeft - kRowPadRight - kPaneTile - kRowSpacing - trailing;
}

// Only a mind map with a non-empty book title has a subject line. The empty string stands for "no
// line": the constructor then makes no label and heightFor() adds no height.
QString subjectLine(const NotebookSourceItem& s) {
  if (s.fileType != u"mindmap" || !s.bookTitle || s.bookTitle->isEmpty()) return {};
  return QStringLiteral("科目：") + *s.bookTitle;
}

QFont subjectFont() { return kit::kitFont(10.5); }

// The subject line is left out entirely when it does not fit the title's width.
bool subjectFits(const QString& line, int titleWidth) {
  // Both heightFor() and the row's resizeEvent() decide by this test, so the reserved height and
  // the label's visibility agree. A line exactly as wide as the title still fits.
  return !line.isEmpty() && QFontMetrics(subjectFont()).horizontalAdvance(line) <= titleWidth;
}

// A 1-pixel line in the theme's border colour, as the history section has.

}  // namespace

// ---- CheckToggle ----

CheckToggle::CheckToggle(int size, QWidget* parent) : QWidget(parent), size_(size) {
  setFixedSize(size, size);
  setCursor(Qt::PointingHandCursor);
}

// Changes only what is drawn and emits nothing, so the owner can set the state from its data
// without starting another toggle.
void CheckToggle::setChecked(bool on) {
  if (checked_ == on) return;
  checked_ = on;
  update();
}

void CheckToggle::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const kit::KitColors c = kit::styleFor(this).colors;
  const QColor colour = color_.isValid() ? color_ : c.primary;
  // The inset of 0.7 is half of the 1.4 outline, so the unchecked box's border lies wholly inside
  // the widget and is not cut at its edges.
  const QRectF box = QRectF(rect()).adjusted(0.7, 0.7, -0.7, -0.7);
  const QPainterPath path = kit::roundedPath(box, 6);
  if (checked_) {
    QLinearGradient g(box.topLeft(), box.bottomRight());
    g.setColorAt(0, colour);
    g.setColorAt(1, kit::AppColors::heroSecondColor(colour));
    p.fillPath(path, g);
    // The tick's thickness follows the size but never goes below 1.5: a toggle of 18 gets 2.0, and
    // sizes under 13.5 get the minimum.
    QPen tick(Qt::white, std::max(1.5, size_ / 9.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(tick);
    // The tick is laid out in a centred square of 72% of the widget. At size 18 the square is
    // 12.96 wide and starts at 2.52, so the first point lies at about (4.85, 9.26).
    const double s = 0.72 * size_;
    const QPointF o((size_ - s) / 2, (size_ - s) / 2);
    p.drawPolyline(QPolygonF{o + QPointF(0.18 * s, 0.52 * s), o + QPointF(0.42 * s, 0.74 * s),
                             o + QPointF(0.82 * s, 0.28 * s)});
  } else {
    p.fillPath(path, c.dark ? QColor(255, 255, 255, 20) : QColor(0xF1, 0xF5, 0xF9));
    p.setPen(QPen(c.dark ? QColor(255, 255, 255, 90) : QColor(0x94, 0xA3, 0xB8), 1.4));
    p.drawPath(path);
  }
}

// Reports the tap without flipping checked_; the owner answers with setChecked() or a rebuilt row.
// The event is not ignored, so it stops here and the source row underneath does not take the same
// release as a tap that opens the preview. Releasing outside the box cancels the tap.
void CheckToggle::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) Q_EMIT tapped();
}

// ---- SourceTypeTile ----

SourceTypeTile::SourceTypeTile(const QString& fileType, QWidget* parent) : QWidget(parent), fileType_(fileType) {
  setFixedSize(22, 22);
}

QColor SourceTypeTile::color() const { return tileColor(wp::tileFor(fileType_), kit::styleFor(this).colors.primary); }

void SourceTypeTile::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const wp::SourceTile tile = wp::tileFor(fileType_);
  const QColor c = color();
  p.fillPath(kit::roundedPath(QRectF(rect()), 6), kit::withAlpha(c, tile == wp::SourceTile::Slides ? 0.15 : 0.14));
  const QFont font = tile == wp::SourceTile::Pdf ? kit::kitFont(7.5, 800) : kit::kitFont(11);
  const QString symbol = tileSymbol(tile);
  if (!isColorGlyph(tile)) {
    p.setPen(c);
    p.setFont(font);
    p.drawText(rect(), Qt::AlignCenter, symbol);
    return;
  }
  // A colour glyph is decoded again each time it is laid out or drawn as text: it is drawn
  // once per glyph, font, size and scale into a picture, and the picture is drawn.
  static QHash<QString, QPixmap> pictures;
  const qreal dpr = devicePixelRatioF();
  // The key holds what changes the picture's pixels: glyph, font, size and screen scale. The pen's
  // colour is left out because these glyphs keep their own colours. Entries are not removed, but
  // only three glyphs at a fixed size of 22 come this way, so the table grows only with new fonts
  // or scales.
  const QString key = symbol + u'|' + font.key() + u'|' + QString::number(width()) + u'x' + QString::number(height()) +
                      u'|' + QString::number(dpr);
  auto it = pictures.find(key);
  if (it == pictures.end()) {
    // The picture is made in device pixels, 33 by 33 for a tile of 22 at a scale of 1.5. Setting
    // the ratio next lets the drawing below go on in logical coordinates and keeps the result
    // sharp.
    QPixmap picture(size() * dpr);
    picture.setDevicePixelRatio(dpr);
    picture.fill(Qt::transparent);
    QPainter g(&picture);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(c);
    g.setFont(font);
    g.drawText(QRect(QPoint(0, 0), size()), Qt::AlignCenter, symbol);
    // Painting must end before the picture is copied into the table; the copy can then share the
    // finished pixels.
    g.end();
    it = pictures.insert(key, picture);
  }
  p.drawPixmap(0, 0, *it);
}

// ---- BusyRing ----

BusyRing::BusyRing(int size, QWidget* parent) : QWidget(parent) { setFixedSize(size, size); }

void BusyRing::paintEvent(QPaintEvent*) {
  // The timer starts with the first paint, so a ring that is never shown, such as the add button's
  // before any source is added, runs no timer.
  if (!timer_) timer_ = startTimer(40);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(kit::styleFor(this).colors.primary, 1.6, Qt::SolidLine, Qt::RoundCap));
  // Qt counts arc angles in sixteenths of a degree, counter-clockwise. The negated start makes the
  // ring turn clockwise, and the span of 270 degrees leaves a quarter open so that the turning can
  // be seen.
  p.drawArc(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), -angle_ * 16, 270 * 16);
}

void BusyRing::timerEvent(QTimerEvent*) {
  // A step of 24 degrees every 40 ms makes a full turn in 15 ticks, or 600 ms. The remainder takes
  // 336 + 24 back to 0. While the ring is hidden the angle moves on but no repaint is asked for.
  angle_ = (angle_ + 24) % 360;
  if (isVisible()) update();
}

// ---- WorkspaceSourceRow ----

WorkspaceSourceRow::WorkspaceSourceRow(NotebookSourceItem source, QWidget* parent)
    : QWidget(parent), source_(std::move(source)) {
  setCursor(Qt::PointingHandCursor);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(kRowPadLeft, kRowPadY, kRowPadRight, kRowPadY);
  row->setSpacing(kRowSpacing);
  // Aligned to the top so that the tile stays beside the first line when the title wraps or a
  // subject line follows.
  row->addWidget(new SourceTypeTile(source_.fileType, this), 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(kTextSpacing);
  // Two lines at most, shrinking to 80% before they are cut.
  title_ = new kit::AdaptiveTitleText(source_.title, kTitleSize, kTitleWeight, 2, 0.8, this);
  title_->setObjectName(QStringLiteral("sourceTitle"));
  texts->addWidget(title_);
  // The label is made whenever there is a subject; whether it shows depends on the width and is
  // settled in resizeEvent().
  if (const QString line = subjectLine(source_); !line.isEmpty()) {
    subject_ = new QLabel(line, this);
    subject_->setObjectName(QStringLiteral("sourceSubject"));
    subject_->setFont(subjectFont());
    QPalette pal = subject_->palette();
    pal.setColor(QPalette::WindowText, kit::styleFor(this).colors.primary);
    subject_->setPalette(pal);
    texts->addWidget(subject_);
  }
  row->addLayout(texts, 1);
  // A processing source gets the ring in place of both buttons, so it can be neither removed nor
  // toggled from its row. The choice is made once: a change of status needs a new row, which
  // rebuild() brings.
  if (isProcessing()) {
    ring_ = new BusyRing(kRingSize, this);
    row->addWidget(ring_);
  } else {
    remove_ = new QToolButton(this);
    remove_->setObjectName(QStringLiteral("sourceRemove"));
    remove_->setText(QStringLiteral("×"));
    remove_->setToolTip(QStringLiteral("移除"));
    remove_->setAutoRaise(true);
    remove_->setFixedSize(kRemoveSize, kRemoveSize);
    connect(remove_, &QToolButton::clicked, this, &WorkspaceSourceRow::removeTapped);
    row->addWidget(remove_);
    toggle_ = new CheckToggle(kToggleSize, this);
    toggle_->setObjectName(QStringLiteral("sourceToggle"));
    toggle_->setChecked(source_.isSelected);
    connect(toggle_, &CheckToggle::tapped, this, &WorkspaceSourceRow::toggleTapped);
    row->addWidget(toggle_);
  }
}

// The list gives a built row exactly this height, so the sum must follow the constructor's layout,
// including the title's two lines and 0.8 scale. A title 17 high without a subject gives 12 + 22 =
// 34, as the tile is taller than the text. A title 34 high with a subject 14 high gives 12 + 34 +
// 2 + 14 = 62.
int WorkspaceSourceRow::heightFor(const NotebookSourceItem& source, int width, LazyRowList& list) {
  const int titleWidth = titleWidthOf(source, width);
  int texts = list.titleHeight(source.title, kTitleSize, kTitleWeight, 2, 0.8, titleWidth);
  if (subjectFits(subjectLine(source), titleWidth)) texts += kTextSpacing + QFontMetrics(subjectFont()).height();
  return 2 * kRowPadY + std::max(kPaneTile, texts);
}

QString WorkspaceSourceRow::titleText() const { return title_->text(); }

void WorkspaceSourceRow::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  // A hidden label takes no room in the layout, which matches heightFor() leaving its height out
  // at the same width.
  if (subject_) subject_->setVisible(subjectFits(subject_->text(), titleWidthOf(source_, width())));
}

// Releases over children that leave the mouse alone, such as the type tile and the busy ring, are
// passed up by Qt and count as taps on the row. The remove button and the toggle keep theirs.
void WorkspaceSourceRow::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) Q_EMIT tapped();
}

void WorkspaceSourceRow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const kit::KitColors c = kit::styleFor(this).colors;
  p.fillPath(kit::roundedPath(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10),
             c.dark ? QColor(255, 255, 255, 10) : QColor(255, 255, 255));
}

// ---- LeftPaneSplitter ----

LeftPaneSplitter::LeftPaneSplitter(std::function<void(double)> onDrag, std::function<void(bool)> setDragging,
                                   QWidget* parent)
    : QWidget(parent), onDrag_(std::move(onDrag)), setDragging_(std::move(setDragging)) {
  setCursor(Qt::SizeVerCursor);
  setFixedHeight(static_cast<int>(wp::kSplitterHeight));
}

void LeftPaneSplitter::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const kit::KitColors c = kit::styleFor(this).colors;
  const QColor border = c.dark ? c.cardBorder : QColor(0xE2, 0xE8, 0xF0);
  const double line = dragging_ ? 2 : 1.2;
  p.fillRect(QRectF(0, height() / 2.0 - line / 2, width(), line), dragging_ ? c.primary : border);
  const QSizeF grip = dragging_ ? QSizeF(44, 6) : QSizeF(32, 4);
  const QRectF g((width() - grip.width()) / 2, (height() - grip.height()) / 2, grip.width(), grip.height());
  p.fillPath(kit::roundedPath(g, 3), dragging_ ? c.primary : QColor(0x94, 0xA3, 0xB8));
}

void LeftPaneSplitter::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  // Global coordinates are needed because the splitter itself moves during the drag; a position
  // relative to the widget would shift with every step.
  lastY_ = e->globalPosition().y();
  dragging_ = true;
  update();
  // Both callbacks are called without a check, so the splitter must be created with two non-empty
  // functions.
  setDragging_(true);
}

void LeftPaneSplitter::mouseMoveEvent(QMouseEvent* e) {
  if (!dragging_) return;
  const double y = e->globalPosition().y();
  // Passes on the distance since the last move, not since the press: going from 400 to 410 and
  // then to 405 reports 10 and then -5. lastY_ has to advance each time, or earlier distances
  // would be counted again.
  onDrag_(y - lastY_);
  lastY_ = y;
}

void LeftPaneSplitter::mouseReleaseEvent(QMouseEvent* e) {
  // Only the left button ends a drag, and only one that a press started here. The final
  // setDragging_(false) matters beyond the repaint: the pane stores the split on it.
  if (e->button() != Qt::LeftButton || !dragging_) return;
  dragging_ = false;
  update();
  setDragging_(false);
}

// ---- SourcePreview ----

SourcePreview::SourcePreview(NotebookSourceItem source, QString text, QWidget* parent)
    : QWidget(parent), source_(std::move(source)) {
  setObjectName(QStringLiteral("sourcePreview"));
  setMaximumHeight(540);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(22, 22, 22, 22);
  column->setSpacing(12);

  auto* header = new QHBoxLayout;
  header->addWidget(new SourceTypeTile(source_.fileType, this));
  auto* title = new kit::AdaptiveTitleText(source_.title, 16.5, 700, 2, 0.8, this);
  title->setObjectName(QStringLiteral("previewTitle"));
  header->addWidget(title, 1);
  auto* close = new QToolButton(this);
  close->setObjectName(QStringLiteral("previewClose"));
  close->setText(QStringLiteral("×"));
  close->setAutoRaise(true);
  connect(close, &QToolButton::clicked, this, &SourcePreview::closeRequested);
  header->addWidget(close);
  column->addLayout(header);

  const bool hasSummary = source_.summary && !source_.summary->isEmpty();
  // The guide box exists only when there is a summary or at least one question, so a source with
  // neither shows no empty gap above its text. Inside it each part is added on its own condition.
  if (hasSummary || !source_.suggestedQuestions.isEmpty()) {
    guide_ = new QWidget(this);
    guide_->setObjectName(QStringLiteral("previewGuide"));
    auto* g = new QVBoxLayout(guide_);
    g->setContentsMargins(0, 0, 0, 0);
    if (hasSummary) {
      auto* label = new QLabel(QStringLiteral("摘要"), guide_);
      label->setFont(kit::kitFont(12, 700));
      g->addWidget(label);
      auto* summary = new QLabel(*source_.summary, guide_);
      summary->setWordWrap(true);
      g->addWidget(summary);
    }
    if (!source_.suggestedQuestions.isEmpty()) {
      auto* label = new QLabel(QStringLiteral("可以问"), guide_);
      label->setFont(kit::kitFont(12, 700));
      g->addWidget(label);
      auto* chips = new QHBoxLayout;
      chips->setSpacing(6);
      for (const QString& q : source_.suggestedQuestions) {
        auto* chip = new SuggestedQuestionChip(q, guide_);
        // Replaces the name the chip gave itself in its constructor, which sets the preview's
        // chips apart from those of SuggestedQuestions.
        chip->setObjectName(QStringLiteral("previewQuestion"));
        connect(chip, &QPushButton::clicked, this, [this, q] { Q_EMIT questionTapped(q); });
        chips->addWidget(chip);
      }
      chips->addStretch(1);
      g->addLayout(chips);
    }
    column->addWidget(guide_);
  }

  text_ = new QPlainTextEdit(this);
  text_->setObjectName(QStringLiteral("previewText"));
  text_->setReadOnly(true);
  text_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  text_->setPlainText(text.isEmpty() ? QStringLiteral("（暂无文本内容预览）") : text);
  text_->setMinimumHeight(160);
  column->addWidget(text_, 1);

  auto* actions = new QHBoxLayout;
  // Makes one button of the bottom row, wired to a signal given as a member pointer. The outer
  // lambda may capture by reference because it is used only within this constructor; the click
  // handler outlives it and therefore holds the signal by value. The buttons are also listed in
  // actions_, in the order shown, for actionLabels().
  auto addAction = [&](const QString& label, const char* name, auto signal, bool primary = false) {
    auto* b = new kit::AppGlassDialogAction(label, [this, signal] { Q_EMIT(this->*signal)(); }, primary, false, this);
    b->setObjectName(QString::fromLatin1(name));
    actions->addWidget(b, 1);
    actions_ << b;
  };
  addAction(QStringLiteral("关闭"), "previewCloseAction", &SourcePreview::closeRequested);
  // The link and map buttons appear only for sources that have such a target, so the row holds
  // between one and three buttons.
  if (source_.url && !source_.url->isEmpty())
    addAction(QStringLiteral("打开原链接"), "previewOpenLink", &SourcePreview::openLinkRequested);
  if (wp::offersMapLink(source_))
    addAction(QStringLiteral("打开导图编辑器"), "previewOpenMap", &SourcePreview::openMapRequested, true);
  column->addLayout(actions);
}

void SourcePreview::paintEvent(QPaintEvent*) {
  QPainter p(this);
  kit::paintDialogCard(p, this, 20);
}

QStringList SourcePreview::actionLabels() const {
  QStringList out;
  for (const QAbstractButton* b : actions_) out << b->text();
  return out;
}

// ---- WorkspaceLeftPane ----

WorkspaceLeftPane::WorkspaceLeftPane(WorkspacePaneDeps deps, QWidget* parent)
    : QWidget(parent), deps_(std::move(deps)), scope_(base::AsyncScope::loggingAs(QStringLiteral("[WorkspaceLeftPane] "))) {
  setObjectName(QStringLiteral("workspaceLeftPane"));
  // Without a preference store, storedSplit() receives no value, just as it must cope with a store
  // that has nothing saved.
  split_ = wp::storedSplit(deps_.prefs ? deps_.prefs->getDouble(wp::kPrefSplit) : std::nullopt);
  // Must come before the widgets are filled: syncBusy(), called at the end of this constructor,
  // already uses commands_.
  buildCommands(deps_.commands);

  history_ = new QWidget(this);
  history_->setObjectName(QStringLiteral("paneHistory"));
  auto* h = new QVBoxLayout(history_);
  h->setContentsMargins(0, 0, 0, 0);
  // The history part is optional. With no builder, or one that returns nullptr, the upper section
  // stays empty but keeps its place above the splitter.
  if (deps_.buildHistory)
    if (QWidget* list = deps_.buildHistory(history_)) h->addWidget(list);

  splitter_ = new LeftPaneSplitter([this](double dy) { dragSplit(dy); }, [this](bool on) { setDragging(on); }, this);
  splitter_->setObjectName(QStringLiteral("paneSplitter"));

  sourcesBox_ = new QWidget(this);
  sourcesBox_->setObjectName(QStringLiteral("paneSources"));
  auto* s = new QVBoxLayout(sourcesBox_);
  s->setContentsMargins(10, 4, 10, 8);
  s->setSpacing(8);
  auto* head = new QHBoxLayout;
  auto* folder = new QLabel(QStringLiteral("📁"), sourcesBox_);
  head->addWidget(folder);
  header_ = new QLabel(sourcesBox_);
  header_->setObjectName(QStringLiteral("sourcesHeader"));
  header_->setFont(kit::kitFont(13, 700));
  head->addWidget(header_, 1);
  selectAllLabel_ = new QLabel(QStringLiteral("全选"), sourcesBox_);
  selectAllLabel_->setObjectName(QStringLiteral("sourcesSelectAllLabel"));
  selectAllLabel_->setCursor(Qt::PointingHandCursor);
  // A plain label has no click signal, so its mouse releases are caught in eventFilter() and act
  // like a tap on the toggle beside it.
  selectAllLabel_->installEventFilter(this);
  head->addWidget(selectAllLabel_);
  selectAll_ = new CheckToggle(18, sourcesBox_);
  selectAll_->setObjectName(QStringLiteral("sourcesSelectAll"));
  connect(selectAll_, &CheckToggle::tapped, this, &WorkspaceLeftPane::toggleAll);
  head->addWidget(selectAll_);
  s->addLayout(head);

  auto* buttons = new QHBoxLayout;
  add_ = new QPushButton(QStringLiteral("＋ 添加来源"), sourcesBox_);
  add_->setObjectName(QStringLiteral("sourcesAdd"));
  kit::useTintedPill(add_, kit::colorsFor(this).primary());
  // A layout inside the button places the ring over its left end, while the button goes on drawing
  // its own text. syncBusy() shows and hides the ring.
  auto* addRow = new QHBoxLayout(add_);
  addRow->setContentsMargins(10, 0, 0, 0);
  addRing_ = new BusyRing(13, add_);
  addRing_->setObjectName(QStringLiteral("sourcesAddRing"));
  addRing_->hide();
  addRow->addWidget(addRing_);
  addRow->addStretch(1);
  connect(add_, &QPushButton::clicked, this, [this] { commands_->run(pane_commands::kAddSource); });
  createNote_ = new QPushButton(QStringLiteral("📝 创建笔记"), sourcesBox_);
  createNote_->setObjectName(QStringLiteral("sourcesCreateNote"));
  kit::useTintedPill(createNote_, kit::colorsFor(this).primary());
  connect(createNote_, &QPushButton::clicked, this, [this] { commands_->run(pane_commands::kCreateNote); });
  buttons->addWidget(add_, 1);
  buttons->addWidget(createNote_, 1);
  s->addLayout(buttons);
  s->addWidget(kit::thinDivider(sourcesBox_));

  empty_ = new QWidget(sourcesBox_);
  empty_->setObjectName(QStringLiteral("sourcesEmpty"));
  auto* e = new QVBoxLayout(empty_);
  e->addStretch(1);
  auto* book = new QLabel(QStringLiteral("📖"), empty_);
  book->setAlignment(Qt::AlignCenter);
  book->setFont(kit::kitFont(32));
  e->addWidget(book);
  emptyText_ = new QLabel(QStringLiteral("点击上方「+ 添加来源」\n可上传外部课件或选择云空间思维导图"), empty_);
  emptyText_->setAlignment(Qt::AlignCenter);
  e->addWidget(emptyText_);
  e->addStretch(1);
  s->addWidget(empty_, 1);

  rows_ = new LazyRowList(sourcesBox_);
  rows_->setObjectName(QStringLiteral("sourceRows"));
  rows_->setSpacing(6);
  kit::useThinScrollBars(rows_);
  s->addWidget(rows_, 1);

  // The sources object is required and used unchecked here, unlike the preference store and the
  // callbacks in deps_, which are tested before each use.
  AssistantChat& chat = deps_.sources->chat();
  connect(&chat, &AssistantChat::notebooksChanged, this, &WorkspaceLeftPane::rebuild);
  connect(deps_.sources, &WorkspaceSources::addingChanged, this, &WorkspaceLeftPane::syncBusy);
  connect(deps_.sources, &WorkspaceSources::toast, this, &WorkspaceLeftPane::showToast);
  // The signals report only later changes, so the present state is read once here. Both calls
  // touch the header, the rows, the add button and the commands, and so have to come after all of
  // these are made.
  rebuild();
  syncBusy();
}

// Closes the scope while all members are still alive, because the preview coroutine running in it
// uses deps_ and commands_.
WorkspaceLeftPane::~WorkspaceLeftPane() { scope_.close(); }

// Registers what the pane can do under fixed ids. Row commands act on actionSource_, set by
// runOn(); the link and map commands act on previewSource_, set by openPreview(). The lambdas hold
// plain pointers to the pane and to the sources object, so both must outlive the registered
// commands.
void WorkspaceLeftPane::buildCommands(engine::CommandRegistry* commands) {
  commands_ = std::make_unique<engine::CommandScope>(engine::windowRegistry(commands, "WorkspaceLeftPane"),
                                                     QStringLiteral("workspace_sources"));
  auto add = [this](const QString& id, const QString& label, std::function<void()> run,
                    std::function<bool()> enabled = {}) {
    engine::Command c;
    c.id = id;
    c.label = label;
    c.run = std::move(run);
    c.enabled = std::move(enabled);
    QString why;
    // A command that cannot be added is logged with the reason and the pane carries on without it.
    if (!commands_->add(std::move(c), &why)) base::logLine(QStringLiteral("[WorkspaceLeftPane] ") + why);
  };
  WorkspaceSources* sources = deps_.sources;
  add(
      pane_commands::kAddSource, QStringLiteral("添加来源"),
      [this] {
        if (deps_.addSource) deps_.addSource(this);
      },
      [sources] { return !sources->isAddingSource(); });
  add(pane_commands::kCreateNote, QStringLiteral("创建笔记"), [this] {
    if (deps_.createNote) deps_.createNote();
    // Emitted whether or not a callback was given, so a listener can handle the note by itself.
    Q_EMIT createNoteRequested();
  });
  add(pane_commands::kToggleAll, QStringLiteral("全选"), [sources] {
    if (!sources->chat().activeNotebook()) return;
    // Asks for the opposite of "all selected". With 2 of 3 sources selected the argument is true;
    // only when all are selected is it false.
    sources->run(sources->toggleAll(!wp::allSelected(sources->chat().activeNotebook())));
  });
  add(pane_commands::kToggle, QStringLiteral("选择资料"), [this, sources] {
    if (!actionSource_.isEmpty()) sources->run(sources->toggleSource(actionSource_));
  });
  add(pane_commands::kRemove, QStringLiteral("移除资料"), [this, sources] {
    // The source is looked up at the time of the command. If it has left the notebook since its
    // row was made, nothing happens.
    if (const auto s = sourceById(actionSource_)) sources->run(sources->removeSource(*s));
  });
  add(pane_commands::kPreview, QStringLiteral("预览资料"), [this] {
    // The pane and the source are passed as parameters and not captured: a coroutine copies its
    // parameters into its own frame, while captures live in the lambda object, which is gone
    // before the awaited text arrives. The wrapper also drops the preview pointer, as the scope
    // has no use for it.
    if (const auto s = sourceById(actionSource_)) scope_.spawn([](WorkspaceLeftPane* self, NotebookSourceItem src) -> base::Task<> {
        co_await self->openPreview(std::move(src));
      }(this, *s));
  });
  add(
      pane_commands::kOpenLink, QStringLiteral("打开原链接"),
      [this] {
        // Works on the source last previewed, not on the row last tapped, and does nothing before
        // the first preview or for a source without a link.
        if (!previewSource_ || !previewSource_->url) return;
        // Stored and cloud data choose the link: only web pages go to the browser.
        if (!wp::isBrowsableLink(*previewSource_->url)) {
          showToast(kit::ToastKind::Warning, QStringLiteral("只能打开网页链接"));
          return;
        }
        const QUrl url(previewSource_->url->trimmed());
        if (deps_.openUrl) deps_.openUrl(url);
        else QDesktopServices::openUrl(url);
      });
  add(pane_commands::kOpenMap, QStringLiteral("打开导图编辑器"), [this] {
    // The book and node titles are dereferenced below on the strength of offersMapLink(), so it
    // may accept only sources that have both. The chapter title may be absent and is then passed
    // as an empty string.
    if (!previewSource_ || !wp::offersMapLink(*previewSource_) || !deps_.openNote) return;
    deps_.openNote(*previewSource_->bookTitle, previewSource_->chapterTitle.value_or(QString()),
                   *previewSource_->nodeTitle);
  });
}

// The id has to be stored before the command runs, since the command takes no argument. It stays
// set afterwards, so a row command started from elsewhere acts on the last row used.
void WorkspaceLeftPane::runOn(const QString& command, const QString& sourceId) {
  actionSource_ = sourceId;
  commands_->run(command);
}

// Returns a copy, so the caller's source stays valid when the notebook changes. Both a missing
// notebook and an unknown id give nullopt.
std::optional<NotebookSourceItem> WorkspaceLeftPane::sourceById(const QString& id) const {
  const auto& notebook = deps_.sources->chat().activeNotebook();
  if (!notebook) return std::nullopt;
  for (const NotebookSourceItem& s : notebook->sources)
    if (s.id == id) return s;
  return std::nullopt;
}

void WorkspaceLeftPane::tapRow(const QString& sourceId) { runOn(pane_commands::kPreview, sourceId); }
void WorkspaceLeftPane::removeRow(const QString& sourceId) { runOn(pane_commands::kRemove, sourceId); }
void WorkspaceLeftPane::toggleRow(const QString& sourceId) { runOn(pane_commands::kToggle, sourceId); }
void WorkspaceLeftPane::toggleAll() { commands_->run(pane_commands::kToggleAll); }

QString WorkspaceLeftPane::headerText() const { return header_->text(); }
// Asks whether the toggle was hidden explicitly; isVisible() would also be false whenever the pane
// itself is not on screen.
bool WorkspaceLeftPane::hasSelectAll() const { return !selectAll_->isHidden(); }

void WorkspaceLeftPane::rebuild() {
  const std::optional<Notebook>& notebook = deps_.sources->chat().activeNotebook();
  header_->setText(wp::sourcesHeader(notebook));
  const bool any = notebook && !notebook->sources.empty();
  selectAll_->setVisible(any);
  selectAllLabel_->setVisible(any);
  selectAll_->setChecked(wp::allSelected(notebook));

  // Replaced before setRows(), which measures the new rows at once by their index in this list.
  // Heights and rows are read from this copy and not from the notebook, so they belong to the same
  // state even for rows built much later while scrolling.
  shown_ = any ? notebook->sources : std::vector<NotebookSourceItem>{};
  empty_->setVisible(!any);
  rows_->setVisible(any);
  rows_->setRows(
      static_cast<int>(shown_.size()), [this](int i, QWidget* parent) { return makeRow(i, parent); },
      [this](int i, int width) { return WorkspaceSourceRow::heightFor(shown_.at(static_cast<std::size_t>(i)), width, *rows_); });
}

QWidget* WorkspaceLeftPane::makeRow(int index, QWidget* parent) {
  const NotebookSourceItem& s = shown_.at(static_cast<std::size_t>(index));
  auto* r = new WorkspaceSourceRow(s, parent);
  // The handlers keep the id by value, because s refers into shown_, which the next rebuild
  // replaces. The id also serves as the row's object name.
  const QString id = s.id;
  r->setObjectName(id);
  connect(r, &WorkspaceSourceRow::tapped, this, [this, id] { tapRow(id); });
  connect(r, &WorkspaceSourceRow::removeTapped, this, [this, id] { removeRow(id); });
  connect(r, &WorkspaceSourceRow::toggleTapped, this, [this, id] { toggleRow(id); });
  return r;
}

int WorkspaceLeftPane::rowCount() const { return rows_->count(); }

// Builds the row when it is still a placeholder. The cast holds because makeRow() is the only
// maker of these rows, and an index out of range stays nullptr.
WorkspaceSourceRow* WorkspaceLeftPane::row(int i) const { return static_cast<WorkspaceSourceRow*>(rows_->row(i)); }

WorkspaceSourceRow* WorkspaceLeftPane::builtRow(int i) const {
  return static_cast<WorkspaceSourceRow*>(rows_->builtRow(i));
}

int WorkspaceLeftPane::builtRowCount() const { return rows_->builtCount(); }

void WorkspaceLeftPane::syncBusy() {
  const bool busy = deps_.sources->isAddingSource();
  addRing_->setVisible(busy);
  // The plus sign gives way while the ring is shown at the same end of the button.
  add_->setText(busy ? QStringLiteral("添加来源") : QStringLiteral("＋ 添加来源"));
  // The add command's enabled test depends on the adding state, so the registry is told that the
  // answer may have changed.
  commands_->notifyChanged();
}

void WorkspaceLeftPane::dragSplit(double dy) {
  // The split is kept apart from the pixel height, so the pane's current height is needed to apply
  // a movement in pixels.
  split_ = wp::dragSplit(height(), split_, dy);
  place();
}

void WorkspaceLeftPane::setDragging(bool on) {
  dragging_ = on;
  update();
  // Saved once when the drag ends, not on every mouse move. During the drag the new split lives
  // only in split_.
  if (!on && deps_.prefs) deps_.prefs->setDouble(wp::kPrefSplit, split_);
}

// Stacks the three parts by hand, as no layout manages them; it therefore has to run on every
// resize and every drag step. The history height is rounded once and reused: 240.4 becomes 240,
// the splitter starts at 240 and the sources right below it, so no gap or overlap appears. In a
// pane too short for all, the sources get height 0 and not a negative one.
void WorkspaceLeftPane::place() {
  const int w = width();
  const int hh = static_cast<int>(std::round(wp::historyHeight(height(), split_)));
  history_->setGeometry(0, 0, w, hh);
  splitter_->setGeometry(0, hh, w, static_cast<int>(wp::kSplitterHeight));
  const int top = hh + static_cast<int>(wp::kSplitterHeight);
  sourcesBox_->setGeometry(0, top, w, std::max(0, height() - top));
}

void WorkspaceLeftPane::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  place();
}

void WorkspaceLeftPane::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // The commands follow the pane's visibility: activated here and deactivated in hideEvent().
  commands_->activate();
}

void WorkspaceLeftPane::hideEvent(QHideEvent* e) {
  QWidget::hideEvent(e);
  commands_->deactivate();
}

bool WorkspaceLeftPane::eventFilter(QObject* watched, QEvent* e) {
  if (watched == selectAllLabel_ && e->type() == QEvent::MouseButtonRelease) {
    toggleAll();
    // The release is used up here, so the label does not also handle it or pass it to its parent.
    return true;
  }
  return QWidget::eventFilter(watched, e);
}

void WorkspaceLeftPane::showToast(kit::ToastKind kind, const QString& text) {
  if (deps_.toast) deps_.toast(kind, text);
  else kit::AppToast::showKind(this, text, kind);
}

// Loads the text, then shows it in a dialog and returns the card, or nullptr when there is no
// notebook, the pane went away or no dialog opened. The source is taken by value so that it
// survives the wait, whatever happens to the rows and the notebook meanwhile.
base::Task<SourcePreview*> WorkspaceLeftPane::openPreview(NotebookSourceItem source) {
  if (!deps_.sources->chat().activeNotebook()) co_return nullptr;
  QPointer<WorkspaceLeftPane> self(this);
  const QString text = co_await deps_.sources->previewText(source);
  // The pane can be deleted while the text loads. This test must come before any member is used
  // after the wait.
  if (!self) co_return nullptr;
  SourcePreview* preview = nullptr;
  kit::GlassDialogOptions options;
  options.maxWidth = 580;
  kit::GlassDialogRoute* route = kit::openAppGlassDialog(
      this,
      [&](kit::GlassDialogRoute& r) -> QWidget* {
        preview = new SourcePreview(source, text);
        // Taken from the parameter, because the outer variable of the same name is not assigned
        // yet while the builder runs.
        auto* route = &r;
        connect(preview, &SourcePreview::closeRequested, route, [route] { route->close(); });
        connect(preview, &SourcePreview::openLinkRequested, this, [this] { commands_->run(pane_commands::kOpenLink); });
        connect(preview, &SourcePreview::openMapRequested, this, [this, route] {
          // The map editor and a question take the user elsewhere, so the dialog closes first. The
          // link handler above leaves it open. Closing does not clear previewSource_, so the map
          // command still finds its source.
          route->close();
          commands_->run(pane_commands::kOpenMap);
        });
        connect(preview, &SourcePreview::questionTapped, this, [this, route](const QString& q) {
          route->close();
          if (deps_.askQuestion) deps_.askQuestion(q);
        });
        return preview;
      },
      options);
  if (!route) co_return nullptr;
  // Set only once a dialog exists, so a failed opening leaves the earlier source in place. The
  // card's buttons can be clicked only after control returns to the event loop, by which time this
  // is set.
  previewSource_ = source;
  commands_->notifyChanged();
  Q_EMIT previewShown(preview);
  co_return preview;
}

// ---- NarrowTabBar ----

namespace {
const QString kTabLabels[3] = {QStringLiteral("来源与历史"), QStringLiteral("对话"), QStringLiteral("工作室")};
}  // namespace

NarrowTabBar::NarrowTabBar(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("narrowTabBar"));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // A track of 38 with a margin of 6 above and below it, the same 6 that segmentRect() and
  // paintEvent() take off.
  setFixedHeight(38 + 12);
  slide_ = new QVariantAnimation(this);
  slide_->setDuration(160);
  slide_->setEasingCurve(QEasingCurve::OutCubic);
  connect(slide_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    // shown_ is the fill's position in units of tabs and takes values between whole numbers while
    // sliding; index_ has already jumped to the new tab.
    shown_ = v.toDouble();
    update();
  });
}

QSize NarrowTabBar::sizeHint() const { return {360, 50}; }

QStringList NarrowTabBar::labels() const { return {kTabLabels[0], kTabLabels[1], kTabLabels[2]}; }

// Changes the tab without emitting tabTapped(), so the page can call it freely. An index outside 0
// to 2 or the current one is ignored.
void NarrowTabBar::setCurrentIndex(int index) {
  if (index < 0 || index > 2 || index == index_) return;
  index_ = index;
  slide_->stop();
  // A hidden bar (the wide layout) jumps; a shown one slides.
  if (isVisible()) {
    // Starts from where the fill is now: a change made halfway through a slide, at 0.6 for
    // example, continues from there without a jump.
    slide_->setStartValue(shown_);
    slide_->setEndValue(static_cast<double>(index));
    slide_->start();
  } else {
    shown_ = index;
  }
  update();
}

// Used for both drawing and hit testing, so the two cannot drift apart. At a width of 360 the
// inner track starts at 17 and is 326 wide; whole-number division makes each segment 108, so the
// middle one starts at 125 and 2 pixels stay unused at the right.
QRect NarrowTabBar::segmentRect(int index) const {
  const QRect track = rect().adjusted(14, 6, -14, -6).adjusted(3, 3, -3, -3);
  const int w = track.width() / 3;
  return QRect(track.left() + index * w, track.top(), w, track.height());
}

void NarrowTabBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const kit::KitColors c = kit::styleFor(this).colors;
  p.fillPath(kit::roundedPath(QRectF(rect().adjusted(14, 6, -14, -6)), 20), c.subtle);
  const QRectF first = segmentRect(0);
  // Moves the first segment by a fraction of its width: with segments of 108, a position of 0.5
  // shifts the fill by 54.
  const QRectF fill = first.translated(first.width() * shown_, 0);
  kit::paintBoxShadow(p, fill, 17, QColor(0, 0, 0, 15), QPointF(0, 1), 4);
  p.fillPath(kit::roundedPath(fill, 17), c.dark ? c.card : Qt::white);
  for (int i = 0; i < 3; ++i) {
    const QRectF seg = segmentRect(i);
    // The label's weight and colour go by index_, so they switch at once while the fill is still
    // on its way.
    const bool on = i == index_;
    p.setFont(kit::kitFont(13, on ? 600 : 500));
    p.setPen(on ? c.text : c.textCaption);
    // A label too long for its segment is shortened, leaving 6 pixels free in all; the lower bound
    // keeps the width from going negative in a very narrow bar.
    p.drawText(seg, Qt::AlignCenter, p.fontMetrics().elidedText(kTabLabels[i], Qt::ElideRight, std::max(0, int(seg.width()) - 6)));
  }
}

void NarrowTabBar::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  for (int i = 0; i < 3; ++i)
    if (segmentRect(i).contains(e->position().toPoint())) {
      // The bar changes before the signal goes out, so a listener already sees the new index.
      // Tapping the current tab emits the signal too, though the bar stays as it is. Taps on the
      // margins hit no segment and do nothing.
      setCurrentIndex(i);
      Q_EMIT tabTapped(i);
      return;
    }
}

}  // namespace hz::assistant
