/*
 * Shows the panel under the workspace's subject pill, where the user picks, creates, renames or
 * deletes a space. SubjectSpaceSwitcher opens a route built from the chat's notebooks; a click
 * closes the route and then emits a signal, which the switcher turns into a SubjectSpaces call or
 * a dialog. The dialog flows are coroutines run in dialogs_, and they check pill_ and spaces_
 * again after the answer, because the window may have changed while the dialog was open. Rows,
 * actions and the panel paint themselves from the kit's colours for the current theme.
 */
#include "assistant/spaces_ui/subject_space_switcher.h"

#include "assistant/chat/assistant_chat.h"
#include "assistant/spaces/subject_spaces.h"
#include "kit/ui/fit_text.h"
#include "kit/ui/glass_dialog.h"
#include "kit/ui/glass_text_field.h"
#include "kit/ui/kit_paint.h"

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <memory>

namespace hz::assistant {

namespace {

// The gradient's ends are given relative to the centre, from -1 to 1 across the rectangle. For a
// 28 by 28 tile at (10, 12), (-1, -1) maps to (10, 12) and (1, 1) to (38, 40).
QLinearGradient heroBrush(const QWidget* w, const QRectF& r) {
  const kit::HeroGradient hero = kit::colorsFor(w).heroGradient();
  auto at = [&r](QPointF a) { return QPointF(r.center().x() + a.x() * r.width() / 2, r.center().y() + a.y() * r.height() / 2); };
  QLinearGradient g(at(hero.begin), at(hero.end));
  g.setColorAt(0, hero.first);
  g.setColorAt(1, hero.second);
  return g;
}

// A small open book, drawn in `box`.
void paintBook(QPainter& p, const QRectF& box, const QColor& color) {
  p.save();
  // The line grows with the box but is never thinner than 1.2: the 18 px box of a row gives 1.5,
  // and boxes under 14.4 px get the minimum.
  p.setPen(QPen(color, std::max(1.2, box.width() / 12), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  const QRectF b = box.adjusted(box.width() * 0.12, box.height() * 0.2, -box.width() * 0.12, -box.height() * 0.18);
  // The spine starts a tenth below the page corners, so the top edges dip towards the middle as in
  // an open book.
  const QPointF midTop(b.center().x(), b.top() + b.height() * 0.1);
  const QPointF midBottom(b.center().x(), b.bottom());
  QPainterPath left;
  left.moveTo(midTop);
  // The control point sits slightly above the top edge, a quarter of the way in, which bulges the
  // page upwards. The right page mirrors it.
  left.quadTo(QPointF(b.left() + b.width() * 0.25, b.top() - b.height() * 0.05), b.topLeft());
  left.lineTo(b.bottomLeft());
  left.quadTo(QPointF(b.left() + b.width() * 0.25, b.bottom() - b.height() * 0.12), midBottom);
  QPainterPath right;
  right.moveTo(midTop);
  right.quadTo(QPointF(b.right() - b.width() * 0.25, b.top() - b.height() * 0.05), b.topRight());
  right.lineTo(b.bottomRight());
  right.quadTo(QPointF(b.right() - b.width() * 0.25, b.bottom() - b.height() * 0.12), midBottom);
  p.drawPath(left);
  p.drawPath(right);
  p.drawLine(midTop, midBottom);
  p.restore();
}

// The panel's glass background. The blurred backdrop is painted first and a translucent card
// colour over it, so the order matters: a fill painted first would be covered. The half-pixel
// inset keeps the 0.8 px border inside the widget.
class SwitcherPanel : public QWidget {
 public:
  explicit SwitcherPanel(QWidget* parent) : QWidget(parent) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = kit::isDark(this);
    const QPainterPath path = kit::roundedPath(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 18);
    kit::paintGlassBackdrop(p, this, path, 16);
    QColor fill = kit::colorsFor(this).cardBackground(dark);
    fill.setAlphaF(dark ? 0.86 : 0.9);
    p.setPen(QPen(kit::colorsFor(this).borderColor(dark), 0.8));
    p.setBrush(fill);
    p.drawPath(path);
  }
};

// A thin line with space around it: 9 px high, inset by 8 px on both sides. layoutContent counts
// this height as a fixed number, so change both together.
class Separator : public QWidget {
 public:
  explicit Separator(QWidget* parent) : QWidget(parent) { setFixedHeight(9); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(QRectF(8, 4, width() - 16, 0.6), kit::isDark(this) ? QColor(255, 255, 255, 36) : QColor(0, 0, 0, 24));
  }
};

}  // namespace

// ---- Row ----

SubjectSpaceRow::SubjectSpaceRow(const Notebook& space, bool active, QWidget* parent)
    : QAbstractButton(parent), id_(space.id), active_(active) {
  setCursor(Qt::PointingHandCursor);
  // Makes Qt repaint the row when the pointer enters or leaves; paintEvent reads underMouse() and
  // would otherwise keep a stale highlight.
  setAttribute(Qt::WA_Hover);
  counts_ = QString::number(space.sources.size()) + QStringLiteral(" 份资料 · ") +
            QString::number(space.artifacts.size()) + QStringLiteral(" 项成果");
  // paintEvent does not draw this text, the title_ label shows the name. It stays set because Qt
  // offers a button's text to assistive tools as its name.
  setText(space.title);
  auto* row = new QHBoxLayout(this);
  // The left margin clears the painted tile, which ends at 38, with 8 px to spare. The active row
  // keeps 30 px free on the right for the check mark, which starts 26 px from the edge.
  row->setContentsMargins(46, 7, active ? 30 : 10, 7);
  auto* column = new QVBoxLayout;
  column->setSpacing(1);
  title_ = new kit::AdaptiveTitleText(space.title, 13.5, active ? 700 : 500, 2, 0.8, this);
  // The labels cover most of the row. Letting mouse events through leaves clicks and the hand
  // cursor to the button beneath them.
  title_->setAttribute(Qt::WA_TransparentForMouseEvents);
  // The row takes the list's width; a long title shrinks and wraps instead of widening it.
  title_->setMinimumWidth(1);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
  if (active) {
    QPalette pal = title_->palette();
    pal.setColor(QPalette::WindowText, kit::colorsFor(this).primary());
    title_->setPalette(pal);
  }
  auto* counts = new QLabel(counts_, this);
  counts->setFont(kit::kitFont(11));
  counts->setAttribute(Qt::WA_TransparentForMouseEvents);
  QPalette muted = counts->palette();
  // Takes the palette's placeholder colour rather than a fixed grey, so the counts stay readable
  // on light and dark themes.
  muted.setColor(QPalette::WindowText, muted.color(QPalette::PlaceholderText));
  counts->setPalette(muted);
  column->addWidget(title_);
  column->addWidget(counts);
  row->addLayout(column, 1);
}

QString SubjectSpaceRow::title() const { return title_->text(); }

void SubjectSpaceRow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const bool dark = kit::isDark(this);
  const kit::AppColors c = kit::colorsFor(this);
  // Transparent has alpha 0, which the check below uses to skip painting for a row that is neither
  // active nor hovered. Active wins over hover.
  QColor fill = Qt::transparent;
  if (active_) fill = c.primaryAlpha(dark ? 0.2 : 0.1);
  else if (underMouse()) fill = dark ? QColor(255, 255, 255, 22) : QColor(0, 0, 0, 10);
  if (fill.alpha() > 0) {
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawPath(kit::roundedPath(QRectF(rect()).adjusted(2, 1, -2, -1), 12));
  }
  // Centred vertically, so a row made taller by a wrapped title keeps its tile in the middle: at a
  // height of 52 it starts at y = 12.
  const QRectF tile(10, (height() - 28) / 2.0, 28, 28);
  p.setPen(Qt::NoPen);
  if (active_) p.setBrush(heroBrush(this, tile));
  else p.setBrush(c.primaryAlpha(dark ? 0.18 : 0.1));
  p.drawPath(kit::roundedPath(tile, 8));
  paintBook(p, tile.adjusted(5, 5, -5, -5), active_ ? QColor(Qt::white) : c.primary());
  if (active_) kit::paintKitIcon(p, kit::KitIcon::Check, QRectF(width() - 26, (height() - 16) / 2.0, 16, 16), c.primary());
}

// ---- Action ----

SwitcherAction::SwitcherAction(const QString& text, Icon icon, bool destructive, QWidget* parent)
    : QAbstractButton(parent), icon_(icon), destructive_(destructive) {
  setText(text);
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_Hover);
  setFont(kit::kitFont(13, 500));
}

// layoutContent adds up the height given here for the panel's size; the width is only a wish, as
// the column sets the real one.
QSize SwitcherAction::sizeHint() const { return QSize(200, 38); }

void SwitcherAction::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const bool dark = kit::isDark(this);
  if (underMouse()) {
    p.setPen(Qt::NoPen);
    p.setBrush(dark ? QColor(255, 255, 255, 22) : QColor(0, 0, 0, 10));
    p.drawPath(kit::roundedPath(QRectF(rect()).adjusted(2, 1, -2, -1), 10));
  }
  // Icon and text are both red for a destructive action. For the others only the icon takes the
  // primary colour, and the text is set back to the window's text colour below.
  const QColor color = destructive_ ? QColor(0xE5, 0x39, 0x35) : kit::colorsFor(this).primary();
  const QRectF icon(14, (height() - 18) / 2.0, 18, 18);
  p.setPen(QPen(color, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  switch (icon_) {
    case Icon::Add:
      p.drawEllipse(icon.adjusted(1, 1, -1, -1));
      // Each arm of the plus keeps 5 px from the icon's edge, so it is 8 px long in the 18 px
      // icon, inside the circle.
      p.drawLine(QPointF(icon.center().x(), icon.top() + 5), QPointF(icon.center().x(), icon.bottom() - 5));
      p.drawLine(QPointF(icon.left() + 5, icon.center().y()), QPointF(icon.right() - 5, icon.center().y()));
      break;
    case Icon::Edit:
      // The shaft of a pencil; the next two short strokes form its tip at the lower left.
      p.drawLine(QPointF(icon.left() + 3, icon.bottom() - 3), QPointF(icon.right() - 4, icon.top() + 4));
      p.drawLine(QPointF(icon.left() + 3, icon.bottom() - 3), QPointF(icon.left() + 3, icon.bottom() - 7));
      p.drawLine(QPointF(icon.left() + 3, icon.bottom() - 3), QPointF(icon.left() + 7, icon.bottom() - 3));
      break;
    case Icon::Delete:
      // The bin's body; the two lines after it are the lid and its handle.
      p.drawRect(QRectF(icon.left() + 4, icon.top() + 6, icon.width() - 8, icon.height() - 8));
      p.drawLine(QPointF(icon.left() + 2, icon.top() + 4), QPointF(icon.right() - 2, icon.top() + 4));
      p.drawLine(QPointF(icon.center().x() - 2, icon.top() + 2), QPointF(icon.center().x() + 2, icon.top() + 2));
      break;
  }
  p.setPen(destructive_ ? color : palette().color(QPalette::WindowText));
  p.setFont(font());
  // The text starts at 40, which is the icon's end at 32 plus 8, and stops 8 px before the right
  // edge. The rename action contains the space's title, so the text can be too long and is elided
  // to the same width.
  p.drawText(QRectF(40, 0, width() - 48, height()), Qt::AlignLeft | Qt::AlignVCenter,
             QFontMetrics(font()).elidedText(text(), Qt::ElideRight, width() - 48));
}

// ---- Route ----

namespace {

// A free function, because the route's base class is built from its result before any member of
// the route exists.
kit::GlassRoute::Options switcherOptions(bool dark) {
  kit::GlassRoute::Options o;
  o.barrierColor = QColor(0, 0, 0, dark ? 64 : 20);
  o.barrierDismissible = true;
  o.durationMs = 180;
  o.barrierLabel = QStringLiteral("切换科目空间");
  return o;
}

}  // namespace

SubjectSpaceSwitcherRoute::SubjectSpaceSwitcherRoute(QWidget* anyWidgetOfWindow, QRect pillRect,
                                                     const std::vector<Notebook>& notebooks,
                                                     const std::optional<Notebook>& active, bool dark)
    : kit::GlassRoute(anyWidgetOfWindow, switcherOptions(dark)),
      origin_(std::max(12, pillRect.left()), pillRect.bottom() + 1 + 6) {
  // pillRect is in the coordinates of the overlay's host. QRect::bottom() is the last row inside
  // the rectangle, hence the + 1 before the gap of 6: a pill at (4, 10) of 120 by 32 puts the
  // panel at (12, 48), its left moved in to the minimum of 12.
  panel_ = new SwitcherPanel(this);
  panel_->setObjectName(QStringLiteral("subjectSwitcherPanel"));
  auto* column = new QVBoxLayout(panel_);
  column->setContentsMargins(6, 10, 6, 8);
  column->setSpacing(2);

  auto* heading = new QWidget(panel_);
  auto* headingRow = new QHBoxLayout(heading);
  headingRow->setContentsMargins(10, 0, 10, 4);
  headingRow->setSpacing(6);
  auto* folder = new QLabel(heading);
  // Rendered at the window's pixel ratio so the icon stays sharp on scaled screens.
  folder->setPixmap(kit::kitIconPixmap(kit::KitIcon::Folder, 16, kit::colorsFor(anyWidgetOfWindow).primary(),
                                       anyWidgetOfWindow->devicePixelRatioF()));
  auto* headingText = new QLabel(QStringLiteral("切换科目研读空间"), heading);
  headingText->setObjectName(QStringLiteral("subjectSwitcherHeading"));
  headingText->setFont(kit::kitFont(13, 700));
  headingRow->addWidget(folder);
  headingRow->addWidget(headingText, 1);
  column->addWidget(heading);

  // Only the rows scroll. Heading, separator and actions are outside this area, so they stay in
  // view however many spaces there are.
  auto* scroll = new QScrollArea(panel_);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The panel's glass shows through the list.
  QPalette clear = scroll->palette();
  clear.setColor(QPalette::Window, Qt::transparent);
  clear.setColor(QPalette::Base, Qt::transparent);
  scroll->setPalette(clear);
  scroll->viewport()->setAutoFillBackground(false);
  kit::useThinScrollBars(scroll);
  auto* list = new QWidget(scroll);
  list->setAutoFillBackground(false);
  list->setPalette(clear);
  auto* listColumn = new QVBoxLayout(list);
  listColumn->setContentsMargins(0, 0, 0, 0);
  listColumn->setSpacing(2);
  for (const Notebook& n : notebooks) {
    // Without an active space no row is marked. The comparison is by id, so two spaces of the same
    // title do not both look active.
    auto* row = new SubjectSpaceRow(n, active && active->id == n.id, list);
    // The id is captured by value, because n refers to the caller's vector, which need not exist
    // at click time. The panel closes before the signal goes out, so that a receiver does not work
    // with the panel still open. The emit still runs on this object, so close() must not destroy
    // it at once.
    connect(row, &QAbstractButton::clicked, this, [this, id = n.id] {
      close();
      Q_EMIT spaceChosen(id);
    });
    listColumn->addWidget(row);
    rows_ << row;
  }
  // Takes up the spare height, so that a few rows stay together at the top instead of spreading
  // out.
  listColumn->addStretch(1);
  scroll->setWidget(list);
  column->addWidget(scroll, 1);
  column->addWidget(new Separator(panel_));

  // Builds one action row and ties it to one of the route's signals, passed as a member pointer,
  // with the same order as for the rows: close, then emit. The object name lets the widget be
  // found with findChild.
  auto addAction = [&](const QString& text, SwitcherAction::Icon icon, bool destructive, const char* name,
                       void (SubjectSpaceSwitcherRoute::*signal)()) {
    auto* a = new SwitcherAction(text, icon, destructive, panel_);
    a->setObjectName(QString::fromLatin1(name));
    connect(a, &QAbstractButton::clicked, this, [this, signal] {
      close();
      Q_EMIT(this->*signal)();
    });
    column->addWidget(a);
    return a;
  };
  create_ = addAction(QStringLiteral("新建科目空间"), SwitcherAction::Icon::Add, false, "subjectSwitcherCreate",
                      &SubjectSpaceSwitcherRoute::createRequested);
  // Rename and delete act on the active space, so without one they are left out. layoutContent
  // tests the pointers before it counts their height.
  if (active) {
    rename_ = addAction(QStringLiteral("重命名当前科目「") + active->title + QStringLiteral("」"),
                        SwitcherAction::Icon::Edit, false, "subjectSwitcherRename",
                        &SubjectSpaceSwitcherRoute::renameRequested);
    // The last remaining space cannot be deleted from here.
    if (notebooks.size() > 1)
      delete_ = addAction(QStringLiteral("删除当前科目空间"), SwitcherAction::Icon::Delete, true,
                          "subjectSwitcherDelete", &SubjectSpaceSwitcherRoute::deleteRequested);
  }
  setContentLayer(panel_);
}

QString SubjectSpaceSwitcherRoute::heading() const {
  auto* label = panel_->findChild<QLabel*>(QStringLiteral("subjectSwitcherHeading"));
  return label ? label->text() : QString();
}

// The fixed 57 px are the column's margins (10 + 8), 26 for the heading, 9 for the separator and 4
// to spare, and every row and action adds 2 for spacing. Two rows of 52 and three actions of 38
// want 57 + 108 + 120 = 285.
void SubjectSpaceSwitcherRoute::layoutContent() {
  // The list takes what its rows need, up to the panel's limit.
  int wanted = 10 + 8 + 26 + 9 + 4;
  // A title wraps by width, so the height is asked for the real row width: the panel's less its
  // side margins of 6 and 6. A row whose layout gives no such height falls back to its size hint.
  for (SubjectSpaceRow* r : rows_) wanted += r->heightForWidth(kWidth - 12) > 0 ? r->heightForWidth(kWidth - 12) + 2
                                                                               : r->sizeHint().height() + 2;
  for (SwitcherAction* a : {create_, rename_, delete_})
    if (a) wanted += a->sizeHint().height() + 2;
  // Above kMaxHeight the panel stops growing and the scroll area, the only stretching item in the
  // column, gives up the difference.
  panel_->setGeometry(origin_.x(), origin_.y(), kWidth, std::min(kMaxHeight, wanted));
}

QRect SubjectSpaceSwitcherRoute::contentRect() const { return panel_->geometry(); }

// Draws the snapshot fading in while it grows from 94 % to full size. At t = 0.5 the opacity is
// 0.75 and the scale 0.94 + 0.06 * 0.875 = 0.9925. Opening and closing use the same curves, so
// closing needs no case of its own.
void SubjectSpaceSwitcherRoute::paintTransition(QPainter& p, const QPixmap& snapshot, double t, bool closing) {
  (void)closing;
  const QRect r = panel_->geometry();
  const double fade = QEasingCurve(QEasingCurve::OutQuad).valueForProgress(t);
  const double scale = 0.94 + 0.06 * QEasingCurve(QEasingCurve::OutCubic).valueForProgress(t);
  p.save();
  p.setOpacity(fade);
  // Moving the origin to the panel's corner before scaling keeps that corner fixed, so the panel
  // seems to unfold from the pill. Scaling first would shift it across the window.
  p.translate(r.topLeft());
  p.scale(scale, scale);
  p.drawPixmap(QPoint(0, 0), snapshot);
  p.restore();
}

// ---- Switcher ----

SubjectSpaceSwitcher::SubjectSpaceSwitcher(QWidget* pill, AssistantChat& chat, SubjectSpaces& spaces, QObject* parent)
    : QObject(parent), pill_(pill), chat_(&chat), spaces_(&spaces) {}

// Gives null and opens nothing when the pill is hidden or the chat or the spaces are gone, so
// callers must check the result.
SubjectSpaceSwitcherRoute* SubjectSpaceSwitcher::open() {
  if (!pill_ || !pill_->isVisible() || !chat_ || !spaces_) return nullptr;
  QWidget* window = kit::overlayHost(pill_);
  // The route covers the overlay's host, so the pill's position is mapped into that widget and not
  // to the screen.
  const QRect pill(pill_->mapTo(window, QPoint(0, 0)), pill_->size());
  auto* route = new SubjectSpaceSwitcherRoute(pill_, pill, chat_->notebooks(), chat_->activeNotebook(), kit::isDark(pill_));
  // The list as it was offered, copied once: a space holds all its artifacts.
  const auto notebooks = std::make_shared<const std::vector<Notebook>>(chat_->notebooks());
  connect(route, &SubjectSpaceSwitcherRoute::spaceChosen, this, [this, notebooks](const QString& id) {
    // Looks the id up in the list the user saw, even if the chat's list has changed since. That
    // copy may be old; SubjectSpaces::switchTo replaces it with the stored notebook of the same
    // id.
    for (const Notebook& n : *notebooks)
      if (n.id == id && spaces_) spaces_->startSwitch(n);
  });
  // A callback that is set takes the place of the built-in dialog; the same holds for rename and
  // delete.
  connect(route, &SubjectSpaceSwitcherRoute::createRequested, this, [this] { onCreate ? onCreate() : openCreateDialog(); });
  connect(route, &SubjectSpaceSwitcherRoute::renameRequested, this, [this] { onRename ? onRename() : openRenameDialog(); });
  connect(route, &SubjectSpaceSwitcherRoute::deleteRequested, this, [this] { onDelete ? onDelete() : openDeleteDialog(); });
  route_ = route;
  route->open();
  return route;
}

void SubjectSpaceSwitcher::openCreateDialog() { dialogs_.spawn(showCreateDialog()); }

// The active notebook is passed by value when the dialog opens. If another space becomes active
// while the user types, the rename still goes to the one the dialog was opened for. Deleting works
// the same way.
void SubjectSpaceSwitcher::openRenameDialog() {
  if (chat_ && chat_->activeNotebook()) dialogs_.spawn(showRenameDialog(*chat_->activeNotebook()));
}

void SubjectSpaceSwitcher::openDeleteDialog() {
  if (chat_ && chat_->activeNotebook()) dialogs_.spawn(confirmDelete(*chat_->activeNotebook()));
}

base::Task<> SubjectSpaceSwitcher::showCreateDialog() {
  if (!pill_) co_return;
  const std::optional<QString> subject = co_await askNewSubjectSpace(pill_);
  // No value means the dialog was left without saving, an empty one that the field was blank. Both
  // end here without a change.
  if (!subject || subject->isEmpty() || !spaces_ || !pill_) co_return;
  co_await spaces_->createSpace(*subject);
}

base::Task<> SubjectSpaceSwitcher::showRenameDialog(Notebook space) {
  if (!pill_) co_return;
  const std::optional<QString> title = co_await askRenameSubjectSpace(pill_, space.title);
  // An unchanged title stops here, so saving the prefilled text as it was neither writes to the
  // store nor switches spaces.
  if (!title || title->isEmpty() || *title == space.title || !spaces_ || !pill_) co_return;
  co_await spaces_->renameSpace(std::move(space), *title);
}

base::Task<> SubjectSpaceSwitcher::confirmDelete(Notebook space) {
  if (!pill_) co_return;
  const bool yes = co_await confirmDeleteSubjectSpace(pill_, space.title);
  if (!yes || !spaces_ || !pill_) co_return;
  co_await spaces_->deleteSpace(std::move(space));
}

// ---- Dialogs ----

namespace {

// The strings are taken by value because this is a coroutine: it goes on after the first wait,
// when references to a caller's temporaries would no longer hold.
base::Task<std::optional<QString>> askSpaceText(QWidget* context, QString title, std::optional<QString> explanation,
                                                QString hint, QString initial, QString ok) {
  // Held by name: GCC 12 destroys a capturing temporary of a co_await expression twice.
  kit::GlassDialogBuilder builder = [title, explanation, hint, initial, ok](kit::GlassDialogRoute& route) -> QWidget* {
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(12);
        // The rename dialog passes no explanation and starts with the field.
        if (explanation) {
          auto* text = new QLabel(*explanation, content);
          text->setObjectName(QStringLiteral("subjectSpaceExplanation"));
          text->setWordWrap(true);
          text->setFont(kit::kitFont(13));
          column->addWidget(text);
        }
        kit::GlassTextFieldOptions o;
        o.hintText = hint;
        o.autofocus = true;
        auto* field = new kit::AppGlassTextField(o, content);
        field->setObjectName(QStringLiteral("subjectSpaceField"));
        field->setText(initial);
        column->addWidget(field);
        // The button handlers run long after this builder has returned, so they keep a pointer to
        // the route, which has to live as long as its buttons.
        auto* r = &route;
        // Closes without a value, which the check after the wait turns into nullopt; that is how
        // cancelling differs from saving a blank field.
        auto* cancel = new kit::AppGlassDialogAction(QStringLiteral("取消"), [r] { r->close(); });
        // The text is read at the click and trimmed: " 内科学 " comes back as "内科学", and only spaces
        // come back as an empty string, which the callers ignore.
        auto* save = new kit::AppGlassDialogAction(ok, [r, field] { r->close(QVariant(field->text().trimmed())); }, true);
        return new kit::AppGlassAlertDialog(title, content, QList<QWidget*>{cancel, save});
      };
  const auto answer = co_await kit::showAppGlassDialog(context, builder);
  // An empty QVariant does not convert to a string, so this catches both a missing answer and a
  // close without a value.
  if (!answer || !answer->canConvert<QString>()) co_return std::nullopt;
  co_return answer->toString();
}

}  // namespace

base::Task<std::optional<QString>> askNewSubjectSpace(QWidget* context) {
  co_return co_await askSpaceText(
      context, QStringLiteral("新建科目研读空间"),
      QStringLiteral("输入科目名称（如：精神病学、内科学、病理学），该空间生成的题目与闪卡将自动归入对应科目复习库："),
      QStringLiteral("请输入科目名称..."), QString(), QStringLiteral("创建并切换"));
}

// The field starts with the current title, so the user edits it rather than typing it anew.
base::Task<std::optional<QString>> askRenameSubjectSpace(QWidget* context, QString current) {
  co_return co_await askSpaceText(context, QStringLiteral("重命名科目空间"), std::nullopt,
                                  QStringLiteral("请输入新的科目名称"), current, QStringLiteral("保存"));
}

// True only for a click on the confirming button. The text tells the user that questions and cards
// already synced stay.
base::Task<bool> confirmDeleteSubjectSpace(QWidget* context, QString title) {
  const QString text = QStringLiteral("确定要删除「") + title +
                       QStringLiteral("」研读空间吗？（已同步至复习库与闪卡中心的题目和闪卡不会被删除）");
  kit::GlassDialogBuilder builder = [text](kit::GlassDialogRoute& route) -> QWidget* {
    auto* r = &route;
    auto* cancel = new kit::AppGlassDialogAction(QStringLiteral("取消"), [r] { r->close(QVariant(false)); });
    auto* yes = new kit::AppGlassDialogAction(QStringLiteral("确认删除"), [r] { r->close(QVariant(true)); }, false, true);
    return new kit::AppGlassAlertDialog(QStringLiteral("删除科目空间"), text, QList<QWidget*>{cancel, yes});
  };
  const auto answer = co_await kit::showAppGlassDialog(context, builder);
  // A dialog closed without an answer counts as no, the same as cancel, so nothing is deleted by
  // dismissing it.
  co_return answer && answer->toBool();
}

}  // namespace hz::assistant
