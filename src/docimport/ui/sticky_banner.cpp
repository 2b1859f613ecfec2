/*
 * Draws the floating banner for background imports and keeps it in step with the task manager.
 * Each changed signal leads to refresh, which picks one task, has a show method fill the widgets
 * for its form, then places and shows the banner, or hides it when there is no task. The three
 * forms share one set of child widgets, so each show method must set the visibility of every
 * widget that another form uses. The position is the default one or a dragged offset, clamped to
 * the parent in place(). Only the id of the shown task is kept, and the task is fetched again when
 * it is opened.
 */
#include "docimport/ui/sticky_banner.h"

#include "ai/ui/specialty_confirm_dialog.h"
#include "kit/ui/kit_paint.h"
#include "kit/ui/widget_style.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QEasingCurve>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace hz::docimport {

namespace {

const QColor kBlue = QColor::fromRgba(0xFF2563EB);
const QColor kRed = QColor::fromRgba(0xFFEF4444);
constexpr double kRadius = 16;

// Swaps the textbook term for the slide term in a status text when the logic mode is "ppt"; other
// modes get the label unchanged. replace() edits in place, hence the copy.
QString pptWording(const QString& label, const QString& logicMode) {
  if (logicMode != QLatin1String("ppt")) return label;
  QString s = label;
  return s.replace(QStringLiteral("课本骨架"), QStringLiteral("PPT结构"));
}

// The card under the texts: its fill, border and shadow; a click reaches `onClick`.
class BannerCard : public QWidget {
 public:
  explicit BannerCard(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_Hover); }
  std::function<void()> onClick;
  // Tints the border; the show methods set it to blue or red along with the form.
  QColor accent = kBlue;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const kit::KitColors c = kit::styleFor(this).colors;
    // Inset by one pixel so that the antialiased border is not cut off at the widget's edge.
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    QColor fill = c.card;
    fill.setAlphaF(0.97);
    p.setPen(QPen(QColor(accent.red(), accent.green(), accent.blue(), 90), 1));
    p.setBrush(fill);
    p.drawRoundedRect(r, kRadius, kRadius);
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    // A click counts when the left button is released inside the card; sliding off before the
    // release cancels it.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onClick) onClick();
  }
};

// The round icon of the finished and failed forms; the finished one pulses.
class BannerIcon : public QWidget {
 public:
  BannerIcon(QWidget* parent, std::function<double()> scale) : QWidget(parent), scale_(std::move(scale)) {
    // Leaves room for the pulse: the glyph is 24 px times the scale, so 25.2 px at the largest
    // scale of 1.05.
    setFixedSize(28, 28);
  }
  kit::KitIcon icon = kit::KitIcon::CheckCircle;
  QColor color = kBlue;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The scale is asked for on each paint, so the owner only has to call update() to advance the
    // pulse. Without a function the icon keeps its plain size.
    const double s = scale_ ? scale_() : 1.0;
    const double side = 24 * s;
    const QRectF box((width() - side) / 2, (height() - side) / 2, side, side);
    kit::paintKitIcon(p, icon, box, color);
  }

 private:
  std::function<double()> scale_;
};

// The "点击查看" pill with its arrow.
class ViewPill : public QWidget {
 public:
  explicit ViewPill(QWidget* parent) : QWidget(parent) {
    setFixedSize(sizeHint());
    // Clicks fall through to the card, so the pill opens the task just as the rest of the card
    // does.
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  QSize sizeHint() const override {
    const QFontMetrics fm(kit::kitFont(12, 600));
    // The sum has to agree with the offsets in paintEvent. A text 48 px wide gives a pill of 92
    // px: text from 12 to 60, arrow from 72 to 86, then 6 px to the edge.
    return {fm.horizontalAdvance(text()) + 12 + 14 + 18, 26};
  }
  static QString text() { return QStringLiteral("点击查看"); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(kBlue);
    p.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    p.setFont(kit::kitFont(12, 600));
    p.setPen(Qt::white);
    const QRectF textBox(12, 0, width() - 12 - 18, height());
    p.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft, text());
    kit::paintKitIcon(p, kit::KitIcon::ArrowForward, QRectF(width() - 20, (height() - 14) / 2.0, 14, 14), Qt::white);
  }
};

// The red "关闭" text button of the failed form.
class CloseText : public QAbstractButton {
 public:
  explicit CloseText(QWidget* parent) : QAbstractButton(parent) {
    setText(QStringLiteral("关闭"));
    setCursor(Qt::PointingHandCursor);
  }
  QSize sizeHint() const override {
    const QFontMetrics fm(kit::kitFont(13, 600));
    return {fm.horizontalAdvance(text()) + 16, 28};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setFont(kit::kitFont(13, 600));
    p.setPen(kRed);
    p.drawText(rect(), Qt::AlignCenter, text());
  }
};

}  // namespace

// ---- ElidedLabel

ElidedLabel::ElidedLabel(int maxLines, QWidget* parent) : QWidget(parent), maxLines_(maxLines) {
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  // Tells the layout that the height follows from the width, as the number of wrapped lines does.
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

void ElidedLabel::setText(const QString& text) {
  // Progress refreshes often repeat the same text; returning here spares the layout a new pass.
  if (text == text_) return;
  text_ = text;
  // New text can wrap to another number of lines, so the layout has to ask for the height again; a
  // repaint alone would keep the old one.
  updateGeometry();
  update();
}

// An invalid colour, such as the {} the show methods pass, makes paintEvent use the theme's text
// colour.
void ElidedLabel::setColor(const QColor& color) {
  color_ = color;
  update();
}

// Wraps the text with QTextLayout up to the last permitted line, which takes all the remaining
// text and elides it. With maxLines 2, a text that needs three lines gives its first wrapped line
// and then the rest, cut with an ellipsis. Empty text or a width of zero or less gives no lines.
QStringList ElidedLabel::linesFor(int width) const {
  QStringList out;
  if (text_.isEmpty() || width <= 0) return out;
  const QFontMetricsF fm(font());
  QTextLayout layout(text_, font());
  QTextOption option;
  // A word wider than the line is broken inside, so long file names without spaces still wrap.
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.beginLayout();
  for (;;) {
    QTextLine line = layout.createLine();
    // An invalid line means that the text is used up.
    if (!line.isValid()) break;
    line.setLineWidth(width);
    if (out.size() == maxLines_ - 1) {
      // The last line takes the rest of the text, cut to fit.
      out << fm.elidedText(text_.mid(line.textStart()), Qt::ElideRight, width);
      break;
    }
    out << text_.mid(line.textStart(), line.textLength());
  }
  layout.endLayout();
  return out;
}

QStringList ElidedLabel::shownLines() const { return linesFor(width()); }

int ElidedLabel::heightForWidth(int w) const {
  // Counts at least one line, so an empty label still takes the height of one.
  const int lines = std::max<int>(1, static_cast<int>(linesFor(w).size()));
  return static_cast<int>(std::ceil(QFontMetricsF(font()).lineSpacing() * lines));
}

QSize ElidedLabel::sizeHint() const {
  // Asks for the text on a single line up to 400 px; the 2 spare pixels absorb rounding in the
  // integer metrics.
  const int w = std::min(400, QFontMetrics(font()).horizontalAdvance(text_) + 2);
  return {w, heightForWidth(w)};
}

QSize ElidedLabel::minimumSizeHint() const { return {40, QFontMetrics(font()).lineSpacing()}; }

void ElidedLabel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setFont(font());
  p.setPen(color_.isValid() ? color_ : kit::styleFor(this).colors.text);
  const double step = QFontMetricsF(font()).lineSpacing();
  double y = 0;
  for (const QString& line : shownLines()) {
    p.drawText(QRectF(0, y, width(), step), Qt::AlignLeft | Qt::AlignVCenter, line);
    y += step;
  }
}

// ---- BannerBar

BannerBar::BannerBar(QWidget* parent) : QWidget(parent), color_(kBlue) {
  setFixedHeight(6);
  anim_.setDuration(kAnimationMs);
  anim_.setEasingCurve(QEasingCurve::OutCubic);
  connect(&anim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    shown_ = v.toDouble();
    update();
  });
}

void BannerBar::setTarget(double value, bool restart) {
  value = std::clamp(value, 0.0, 1.0);
  if (restart) {
    anim_.stop();
    shown_ = 0;
  } else if (value == target_) {
    return;
  }
  target_ = value;
  // start() does nothing on a running animation, so the old run is stopped first.
  anim_.stop();
  anim_.setStartValue(shown_);
  anim_.setEndValue(value);
  anim_.start();
}

void BannerBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  QColor track = color_;
  track.setAlphaF(0.15);
  p.setBrush(track);
  const double r = height() / 2.0;
  p.drawRoundedRect(QRectF(rect()), r, r);
  // At zero only the track is drawn.
  if (shown_ <= 0) return;
  p.setBrush(color_);
  p.drawRoundedRect(QRectF(0, 0, width() * shown_, height()), r, r);
}

// ---- BannerHandle

BannerHandle::BannerHandle(QWidget* parent) : QWidget(parent) {
  setFixedWidth(22);
  setCursor(Qt::OpenHandCursor);
}

void BannerHandle::setDragging(bool dragging) {
  dragging_ = dragging;
  setCursor(dragging ? Qt::ClosedHandCursor : Qt::OpenHandCursor);
  update();
}

void BannerHandle::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const kit::KitColors c = kit::styleFor(this).colors;
  if (dragging_) kit::paintBoxShadow(p, QRectF(rect()).adjusted(2, 2, -2, -2), 10, QColor(0, 0, 0, 70), {0, 4}, 12);
  QColor fill = dragging_ ? QColor(kBlue.red(), kBlue.green(), kBlue.blue(), 60) : c.card;
  p.setPen(QPen(dragging_ ? kBlue : c.cardShadow, 1));
  p.setBrush(fill);
  p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 10, 10);
  // The drag-indicator glyph: two columns of three dots.
  p.setPen(Qt::NoPen);
  p.setBrush(dragging_ ? kBlue : c.textCaption);
  const double cx = width() / 2.0;
  const double cy = height() / 2.0;
  // Columns lie 3 px left and right of the centre, rows 5 px above it, on it and 5 px below.
  for (int col = -1; col <= 1; col += 2) {
    for (int row = -1; row <= 1; ++row) p.drawEllipse(QPointF(cx + col * 3.0, cy + row * 5.0), 1.6, 1.6);
  }
}

void BannerHandle::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  // Global coordinates are needed because the handle moves along with the banner; local ones would
  // shift under a resting cursor.
  last_ = e->globalPosition();
  Q_EMIT dragStarted();
}

void BannerHandle::mouseMoveEvent(QMouseEvent* e) {
  if (!(e->buttons() & Qt::LeftButton)) return;
  const QPointF now = e->globalPosition();
  // Sends the step since the last event, not the distance from the press; the banner adds the
  // steps up.
  Q_EMIT dragMoved(now - last_);
  last_ = now;
}

void BannerHandle::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) Q_EMIT dragEnded();
}

// Qt delivers a double click as press, release, double click, release. So dragStarted and
// dragEnded have already fired when reset comes, and one more dragEnded follows it.
void BannerHandle::mouseDoubleClickEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) Q_EMIT reset();
}

// ---- GlobalStickyNotificationBanner

GlobalStickyNotificationBanner::GlobalStickyNotificationBanner(AiParsingTaskManager& manager, Opener open,
                                                               QWidget* parent)
    : QWidget(parent), manager_(manager), open_(std::move(open)) {
  setObjectName(QStringLiteral("GlobalStickyNotificationBanner"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(kGap);
  handle_ = new BannerHandle(this);
  row->addWidget(handle_);
  auto* card = new BannerCard(this);
  // The card reports clicks in every form; only the finished one acts on them.
  card->onClick = [this] {
    if (form_ == Form::finished) openShownTask();
  };
  card_ = card;
  row->addWidget(card_, 1);

  auto* inner = new QHBoxLayout(card_);
  inner->setContentsMargins(14, 12, 14, 12);
  inner->setSpacing(12);
  spinner_ = new ai::GlassSpinner(card_);
  inner->addWidget(spinner_, 0, Qt::AlignTop);
  icon_ = new BannerIcon(card_, [this] { return pulseScale(); });
  inner->addWidget(icon_, 0, Qt::AlignTop);
  auto* column = new QVBoxLayout();
  column->setSpacing(6);
  auto* top = new QHBoxLayout();
  top->setSpacing(8);
  title_ = new ElidedLabel(2, card_);
  title_->setObjectName(QStringLiteral("bannerTitle"));
  title_->setFont(kit::kitFont(14, 600));
  top->addWidget(title_, 1);
  percent_ = new QLabel(card_);
  percent_->setObjectName(QStringLiteral("bannerPercent"));
  percent_->setFont(kit::kitFont(13, 700));
  kit::setTextColor(percent_, kBlue);
  top->addWidget(percent_, 0, Qt::AlignTop);
  column->addLayout(top);
  bar_ = new BannerBar(card_);
  column->addWidget(bar_);
  detail_ = new ElidedLabel(2, card_);
  detail_->setObjectName(QStringLiteral("bannerDetail"));
  detail_->setFont(kit::kitFont(12));
  column->addWidget(detail_);
  inner->addLayout(column, 1);
  close_ = new CloseText(card_);
  close_->setObjectName(QStringLiteral("bannerClose"));
  // Only tells the manager; the banner itself changes when the manager's changed signal brings
  // refresh.
  connect(close_, &QAbstractButton::clicked, this, [this] { manager_.markTaskViewed(shownTask_); });
  inner->addWidget(close_, 0, Qt::AlignVCenter);
  pill_ = new ViewPill(card_);
  pill_->setObjectName(QStringLiteral("bannerViewPill"));
  inner->addWidget(pill_, 0, Qt::AlignVCenter);

  // The finished form's icon: 0.95 → 1.05 → 0.95, 1600 ms each way, easing in and out.
  pulse_.setStartValue(0.0);
  // One loop runs from 0 to 2: up to 1 is the way up, beyond it the way back. pulseScale folds the
  // two together.
  pulse_.setEndValue(2.0);
  pulse_.setDuration(2 * kPulseMs);
  pulse_.setLoopCount(-1);
  // The animated value is not used here; the repaint makes the icon call pulseScale.
  connect(&pulse_, &QVariantAnimation::valueChanged, icon_, [this] { icon_->update(); });
  pulse_.start();

  connect(handle_, &BannerHandle::dragStarted, this, [this] {
    dragging_ = true;
    handle_->setDragging(true);
    // The first drag starts from the default position, later ones from where the banner was left.
    if (!customOffset_) customOffset_ = defaultPosition();
  });
  connect(handle_, &BannerHandle::dragMoved, this, [this](QPointF delta) {
    // The sum is stored unclamped; place() limits only the geometry, so the offset itself may lie
    // outside the window.
    customOffset_ = customOffset_.value_or(defaultPosition()) + delta;
    place();
  });
  connect(handle_, &BannerHandle::dragEnded, this, [this] {
    dragging_ = false;
    handle_->setDragging(false);
  });
  connect(handle_, &BannerHandle::reset, this, [this] {
    customOffset_.reset();
    place();
  });

  connect(&manager_, &AiParsingTaskManager::changed, this, &GlobalStickyNotificationBanner::refresh);
  // Lets eventFilter see the parent's resizes, on which the banner's width and position depend.
  if (parent) parent->installEventFilter(this);
  // Tasks may already exist, so the first state is read now rather than on the next changed
  // signal.
  refresh();
}

// Folds the 0 to 2 run into one leg and eases it. t = 0.5 and t = 1.5 both give a leg of 0.5 and a
// scale of 1.0; t = 1 gives 1.05, and both ends give 0.95.
double GlobalStickyNotificationBanner::pulseScale() const {
  const double t = pulse_.currentValue().toDouble();
  const double leg = t <= 1.0 ? t : 2.0 - t;
  return 0.95 + 0.1 * QEasingCurve(QEasingCurve::InOutQuad).valueForProgress(std::clamp(leg, 0.0, 1.0));
}

// Leaves 16 px on each side, within fixed limits: a 500 px window gives 468, a 1000 px one 580, a
// 300 px one 320.
int GlobalStickyNotificationBanner::widthFor(int windowWidth) { return std::clamp(windowWidth - 32, 320, 580); }

// Centred, 10 px below the top: in a 1000 px window the left edge is at (1000 - 580) / 2 = 210.
QPointF GlobalStickyNotificationBanner::defaultPosition() const {
  const QWidget* p = parentWidget();
  const int w = p ? p->width() : 0;
  return {(w - widthFor(w)) / 2.0, 10.0};
}

bool GlobalStickyNotificationBanner::eventFilter(QObject* watched, QEvent* e) {
  // The event is only observed, and the parent still handles it.
  if (watched == parentWidget() && e->type() == QEvent::Resize) place();
  return QWidget::eventFilter(watched, e);
}

// Sets the geometry from the parent's size and the wanted position. It does nothing while the
// banner has no form, because refresh calls it again before showing.
void GlobalStickyNotificationBanner::place() {
  QWidget* p = parentWidget();
  if (!p || form_ == Form::none) return;
  const int w = widthFor(p->width());
  const QPointF at = customOffset_.value_or(defaultPosition());
  // std::clamp needs its upper bound not to be below the lower one. In a 300 px window the bound
  // would be 300 - 320 - 8 = -28; the inner max raises it to 8.
  const double left = std::clamp(at.x(), 8.0, std::max(8.0, double(p->width() - w - 8)));
  // In a window tall enough, the top edge stays 80 px or more above the bottom, so a dragged
  // banner can still be grabbed.
  const double top = std::clamp(at.y(), 8.0, std::max(8.0, double(p->height() - 80)));
  // The wrapping labels make the height depend on the width, so it is asked for at w.
  const int h = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(w) : sizeHint().height();
  setGeometry(static_cast<int>(std::lround(left)), static_cast<int>(std::lround(top)), w, h);
}

// The first entry of a list wins, so the manager's order decides within a group. A finished task
// hides the progress of running ones for as long as it stays in its list.
void GlobalStickyNotificationBanner::refresh() {
  const auto completed = manager_.unviewedCompletedTasks();
  const auto active = manager_.activeTasks();
  const auto failed = manager_.unviewedFailedTasks();
  if (!completed.empty()) {
    showFinished(completed.front());
  } else if (!active.empty()) {
    showProgress(active.front(), static_cast<int>(active.size()) - 1);
  } else if (!failed.empty()) {
    showFailed(failed.front());
  } else {
    form_ = Form::none;
    shownTask_.clear();
    hide();
    return;
  }
  // Comes after the show method, because the height depends on the texts just set.
  place();
  show();
}

void GlobalStickyNotificationBanner::showProgress(const AiParsingTask& task, int others) {
  // Has to be read before the two fields are overwritten below. Another task or a change of form
  // starts the bar from 0, while further news of the same task eases on.
  const bool newTask = form_ != Form::progress || shownTask_ != task.id;
  form_ = Form::progress;
  shownTask_ = task.id;
  spinner_->show();
  icon_->hide();
  QString title = QStringLiteral("后台解析「") + task.fileName + QStringLiteral("」");
  // `others` leaves out the shown task: with three active, the title mentions 2 more.
  if (others >= 1) title += QStringLiteral("（另有 ") + QString::number(others) + QStringLiteral(" 个）");
  title_->setText(title);
  title_->setColor({});
  // Rounded down and held at 99, so a task still running never reads as complete: 0.567 gives 56
  // and 1.0 gives 99.
  const int pct = std::clamp(static_cast<int>(std::floor(task.progress * 100)), 0, 99);
  percent_->setText(QString::number(pct) + QLatin1Char('%'));
  percent_->show();
  bar_->show();
  // The bar gets the unrounded progress, so it can fill up while the label stays at 99.
  bar_->setTarget(task.progress, newTask);
  detail_->setText(pptWording(task.message, task.logicMode));
  detail_->setColor(kit::styleFor(this).colors.textCaption);
  close_->hide();
  pill_->hide();
  card_->setCursor(Qt::ArrowCursor);
  // The header knows the card only as a QWidget, since BannerCard is local to this file. The
  // constructor creates it as a BannerCard, which makes the cast valid.
  static_cast<BannerCard*>(card_)->accent = kBlue;
}

void GlobalStickyNotificationBanner::showFinished(const AiParsingTask& task) {
  form_ = Form::finished;
  shownTask_ = task.id;
  spinner_->hide();
  auto* icon = static_cast<BannerIcon*>(icon_);
  icon->icon = kit::KitIcon::CheckCircle;
  icon->color = kBlue;
  icon_->show();
  title_->setText(QStringLiteral("「") + task.fileName + QStringLiteral("」已解析完成"));
  title_->setColor({});
  percent_->hide();
  bar_->hide();
  detail_->setText(QStringLiteral("知识树与记忆锚点已构建完毕，点击查看思维导图"));
  detail_->setColor(kit::styleFor(this).colors.textCaption);
  close_->hide();
  pill_->show();
  // A click anywhere on the card opens the map, so the whole card gets the hand; the other forms
  // set the arrow back.
  card_->setCursor(Qt::PointingHandCursor);
  static_cast<BannerCard*>(card_)->accent = kBlue;
}

void GlobalStickyNotificationBanner::showFailed(const AiParsingTask& task) {
  form_ = Form::failed;
  shownTask_ = task.id;
  spinner_->hide();
  auto* icon = static_cast<BannerIcon*>(icon_);
  icon->icon = kit::KitIcon::Error;
  icon->color = kRed;
  icon_->show();
  title_->setText(QStringLiteral("「") + task.fileName + QStringLiteral("」解析未完成"));
  title_->setColor({});
  percent_->hide();
  bar_->hide();
  const QString error = task.error.value_or(QString());
  // A missing error and an empty one both get the general text.
  detail_->setText(error.isEmpty() ? QStringLiteral("服务暂时繁忙或网络波动，请稍后重试") : error);
  detail_->setColor(kRed);
  // The failed form has no click action on the card, so this button is how the user acknowledges
  // the failure.
  close_->show();
  pill_->hide();
  card_->setCursor(Qt::ArrowCursor);
  static_cast<BannerCard*>(card_)->accent = kRed;
}

void GlobalStickyNotificationBanner::openShownTask() {
  if (form_ != Form::finished) return;
  // A copy of the task, which keeps the data valid for open_ even if marking it viewed leads to a
  // refresh that changes the form and the shown id. A task the manager no longer has is ignored.
  const std::optional<AiParsingTask> task = manager_.task(shownTask_);
  if (!task) return;
  manager_.markTaskViewed(task->id);
  if (open_) open_(*task);
}

}  // namespace hz::docimport
