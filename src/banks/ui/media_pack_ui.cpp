/*
 * Brings the offline picture download of one bank to the user through an offer dialog, a
 * management dialog, a button and a floating banner. MediaPackService holds the progress and does
 * the work: the widgets here send it start, cancel, clear or hideBanner and read the state back.
 * The manager, the button and the banner listen to its changed signal and redraw from the current
 * progress. Totals and sizes come separately from the asynchronous stats(), which the offer and
 * the manager wait for. The coroutines hold a QPointer and test it after a wait before touching a
 * widget that may have been destroyed meanwhile.
 */
#include "banks/ui/media_pack_ui.h"

#include "base/async_scope.h"
#include "kit/ui/app_toast.h"
#include "kit/ui/glass_dialog.h"
#include "kit/ui/kit_paint.h"
#include "kit/ui/painted_widget.h"
#include "kit/ui/widget_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimerEvent>
#include <QVBoxLayout>

#include <cmath>

namespace hz::banks {

namespace {

const QColor kBlue(0xFF2563EB);
const QColor kBlueDark(0xFF60A5FA);
const QColor kRed(0xFFEF4444);
const QColor kGreen(0xFF10B981);

QLabel* makeLabel(const QString& t, QWidget* parent, double size, int weight, double alpha = 1.0, bool secondary = false) {
  auto* l = new QLabel(t, parent);
  l->setTextFormat(Qt::PlainText);
  l->setWordWrap(true);
  l->setFont(kit::kitFont({size, weight}));
  kit::followTextColor(l, [alpha, secondary](const kit::KitStyle& s) {
    QColor c = secondary ? s.colors.textSecondary : s.colors.text;
    c.setAlphaF(c.alphaF() * alpha);
    return c;
  });
  return l;
}

// The offline-download sign: a tray with a downward arrow.
void paintDownloadSign(QPainter& p, const QRectF& r, const QColor& color) {
  // The stroke grows with the sign but has a floor: a 24 px sign gets about 2.2, while a 13 px one
  // would get 1.2 and is held at 1.6.
  QPen pen(color, std::max(1.6, r.width() / 11));
  pen.setCapStyle(Qt::RoundCap);
  pen.setJoinStyle(Qt::RoundJoin);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  // Vertical offsets are measured in widths too, so the sign keeps its proportions only in a
  // square rectangle, which is what the callers pass.
  const double x = r.center().x(), w = r.width();
  p.drawLine(QPointF(x, r.top() + w * 0.15), QPointF(x, r.top() + w * 0.62));
  p.drawPolyline(QPolygonF({QPointF(x - w * 0.2, r.top() + w * 0.42), QPointF(x, r.top() + w * 0.62),
                            QPointF(x + w * 0.2, r.top() + w * 0.42)}));
  p.drawPolyline(QPolygonF({QPointF(r.left() + w * 0.15, r.top() + w * 0.68), QPointF(r.left() + w * 0.15, r.bottom() - w * 0.15),
                            QPointF(r.right() - w * 0.15, r.bottom() - w * 0.15), QPointF(r.right() - w * 0.15, r.top() + w * 0.68)}));
}

class SignIcon : public kit::PaintedWidget {
 public:
  SignIcon(int size, QColor color, QWidget* parent) : PaintedWidget(parent), color_(color) { setFixedSize(size, size); }

 protected:
  void paint(QPainter& p, const kit::KitStyle&) override {
    paintDownloadSign(p, QRectF(rect()), color_);
  }

 private:
  QColor color_;
};

// A `whole` of zero gives 0 rather than a division by zero, and the clamp keeps bars and arcs
// inside their track if the part exceeds the whole.
double fraction(qint64 part, qint64 whole) { return whole > 0 ? std::clamp(double(part) / double(whole), 0.0, 1.0) : 0.0; }

}  // namespace

// The unit is chosen from the raw byte count before rounding, so one byte under a megabyte reads
// "1024 KB" and not "1.0 MB". Zero bytes read "0 KB".
QString formatPackBytes(qint64 bytes) {
  constexpr double kKb = 1024.0, kMb = 1024.0 * 1024.0, kGb = 1024.0 * 1024.0 * 1024.0;
  const double b = double(bytes);
  // Fixed-point rounding half away from zero.
  auto fixed = [](double v, int decimals) {
    // Rounding is done on the scaled number first: 2.25 with one decimal becomes 22.5, then 23,
    // then 2.3.
    const double scale = std::pow(10.0, decimals);
    return QString::number(std::round(v * scale) / scale, 'f', decimals);
  };
  if (b < kMb) return fixed(b / kKb, 0) + QStringLiteral(" KB");
  if (b >= kGb) return fixed(b / kGb, 2) + QStringLiteral(" GB");
  return fixed(b / kMb, 1) + QStringLiteral(" MB");
}

QString packOfferText(BankKind pack, const MediaPackStats& s) {
  // The two strings go into one arg() call, so a percent sign inside the first could not be taken
  // for a placeholder of the second.
  QString t = QStringLiteral("可以把能查看的 %1 %2一次下载到本机，共约 %3")
                  .arg(s.totalCount)
                  .arg(packCountingWord(pack), formatPackBytes(s.totalBytes));
  // The remaining size is mentioned only once at least one picture is there; for a fresh pack it
  // would add nothing to the total.
  if (s.downloadedCount >= 1)
    t += QStringLiteral("（已下载 %1 张，还需约 %2）").arg(s.downloadedCount).arg(formatPackBytes(s.missingBytes));
  t += QStringLiteral("，学习时看图不用再等加载。");
  t += QStringLiteral("建议连接 Wi-Fi 下载。");
  t += QStringLiteral("\n\n下载在后台进行，不影响继续学习，进度显示在屏幕上方的悬浮窗里。");
  t += QStringLiteral("也可以暂不下载，看到哪张时再单独下载那一张。");
  t += QStringLiteral("\n\n之后可随时在右上角「下载管理」里全量下载或清除。");
  return t;
}

// Equal stretches on both sides keep the sign and text together in the middle. With a null parent
// the row belongs to the caller until it is handed to a dialog.
QWidget* packDialogTitle(const QString& text, QWidget* parent) {
  auto* row = new QWidget(parent);
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(8);
  h->addStretch(1);
  h->addWidget(new SignIcon(24, kBlue, row), 0, Qt::AlignVCenter);
  QLabel* l = makeLabel(text, row, 18, 700);
  l->setObjectName(QStringLiteral("packDialogTitle"));
  l->setAlignment(Qt::AlignCenter);
  h->addWidget(l, 0, Qt::AlignVCenter);
  h->addStretch(1);
  return row;
}

// Asks the service first and counts only if an offer is due. `service` is used after each wait
// without a check, so it must outlive the whole coroutine, while `context` may disappear.
base::Task<> maybePromptMediaPackDownload(QWidget* context, MediaPackService* service, BankKind pack) {
  QPointer<QWidget> screen(context);
  auto asking = service->shouldPrompt(pack);
  const bool offer = co_await std::move(asking);
  if (!offer) co_return;
  auto counting = service->stats(pack);
  const MediaPackStats stats = co_await std::move(counting);
  if (!screen) co_return;
  // Marked only after the counting and the check of the screen, so a screen closed during the
  // count does not use up the offer. It comes before the dialog, so declining or dismissing counts
  // as having been asked.
  service->markPrompted(pack);
  const QString body = packOfferText(pack, stats);
  // The text and the pack are captured by value, so the builder does not depend on this function's
  // locals.
  kit::GlassDialogBuilder build = [body, pack](kit::GlassDialogRoute& route) -> QWidget* {
    QLabel* text = makeLabel(body, nullptr, 14, 400);
    text->setObjectName(QStringLiteral("packOfferBody"));
    auto* later = new kit::AppGlassDialogAction(QStringLiteral("暂不下载"), [&route] { route.close(); });
    later->setObjectName(QStringLiteral("packOfferLater"));
    auto* go = new kit::AppGlassDialogAction(QStringLiteral("后台全量下载"), [&route] { route.close(QVariant(true)); }, true);
    go->setObjectName(QStringLiteral("packOfferStart"));
    return new kit::AppGlassAlertDialog(packDialogTitle(QStringLiteral("预下载") + packLabel(pack), nullptr), text,
                                        {later, go});
  };
  auto showing = kit::showAppGlassDialog(screen.data(), build);
  const std::optional<QVariant> answer = co_await std::move(showing);
  // Only the start button closes with true; the other button and a dismissal without an answer
  // both end here without a download. The screen is not needed any more at this point, only the
  // service.
  if (answer && answer->toBool()) service->start(pack);
}

// ---------------------------------------------------------------------------------------

PackBar::PackBar(QWidget* parent) : QWidget(parent), value_(0.0) {
  setFixedHeight(6);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// An empty value means the progress is unknown and draws a fixed block in the middle; 0 leaves the
// track empty.
void PackBar::setValue(std::optional<double> value) {
  value_ = value;
  update();
}

void PackBar::setColor(const QColor& color) {
  color_ = color;
  update();
}

void PackBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const kit::KitColors c = kit::styleFor(this).colors;
  // Until setColor() has given a valid colour, the bar uses the theme's primary colour.
  const QColor fg = color_.isValid() ? color_ : c.primary;
  const QRectF r(rect());
  p.setPen(Qt::NoPen);
  p.setBrush(c.disabledFill);
  p.drawRoundedRect(r, 3, 3);
  p.setBrush(fg);
  if (value_) {
    if (*value_ > 0) p.drawRoundedRect(QRectF(r.left(), r.top(), r.width() * *value_, r.height()), 3, 3);
  } else {
    // The unknown state fills from 30 to 60 percent of the width: on a 200 px bar, from 60 to 120.
    // It does not move.
    p.drawRoundedRect(QRectF(r.left() + r.width() * 0.3, r.top(), r.width() * 0.3, r.height()), 3, 3);
  }
}

// ---------------------------------------------------------------------------------------

MediaPackManager::MediaPackManager(MediaPackService& service, BankKind pack, QWidget* parent)
    : QWidget(parent), service_(service), pack_(pack), scope_(base::AsyncScope::loggingAs(QStringLiteral("[MediaPackManager] "))) {
  setObjectName(QStringLiteral("mediaPackManager"));
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(10);
  spinner_ = makeLabel(QStringLiteral("正在统计…"), this, 13, 500, 0.75, true);
  spinner_->setObjectName(QStringLiteral("packManagerSpinner"));
  // The cast holds because makeLabel() always returns a QLabel; the "spinner" is a line of text.
  static_cast<QLabel*>(spinner_)->setAlignment(Qt::AlignCenter);
  v->addWidget(spinner_);
  figures_ = new QWidget(this);
  auto* f = new QVBoxLayout(figures_);
  f->setContentsMargins(0, 0, 0, 0);
  f->setSpacing(8);
  status_ = makeLabel({}, figures_, 15, 600);
  status_->setObjectName(QStringLiteral("packManagerStatus"));
  bar_ = new PackBar(figures_);
  size_ = makeLabel({}, figures_, 12.5, 400, 0.75, true);
  size_->setObjectName(QStringLiteral("packManagerSizes"));
  failedNote_ = makeLabel({}, figures_, 12.5, 500);
  failedNote_->setObjectName(QStringLiteral("packManagerFailed"));
  kit::followTextColor(failedNote_, [](const kit::KitStyle&) { return kRed; });
  f->addWidget(status_);
  f->addWidget(bar_);
  f->addWidget(size_);
  f->addWidget(failedNote_);
  v->addWidget(figures_);

  // The four actions are created here but not put into this layout: showMediaPackManager() fetches
  // them and hands them to the alert dialog as its buttons. Their handlers still work on this
  // manager.
  clear_ = new kit::AppGlassDialogAction(QStringLiteral("清除已下载"), [this] { scope_.spawn(confirmClear(), this); },
                                         false, true, this);
  clear_->setObjectName(QStringLiteral("packManagerClear"));
  pause_ = new kit::AppGlassDialogAction(QStringLiteral("暂停下载"), [this] { service_.cancel(pack_); }, false, false, this);
  pause_->setObjectName(QStringLiteral("packManagerPause"));
  download_ = new kit::AppGlassDialogAction(QStringLiteral("全量下载"), [this] { service_.start(pack_); }, true, false, this);
  download_->setObjectName(QStringLiteral("packManagerDownload"));
  close_ = new kit::AppGlassDialogAction(QStringLiteral("关闭"), [this] {
    if (onClose_) onClose_();
  }, false, false, this);
  close_->setObjectName(QStringLiteral("packManagerClose"));

  connect(&service_, &MediaPackService::changed, this, &MediaPackManager::onChanged);
  // The first rebuild() runs without stats and so shows the waiting line; the refresh started next
  // replaces it with figures.
  rebuild();
  scope_.spawn(refreshStats(), this);
}

// The previous figures stay in stats_ until the new count arrives, so a recount alone does not
// bring back the waiting line. The signal goes out last, when the labels already show the new
// figures.
base::Task<> MediaPackManager::refreshStats() {
  QPointer<MediaPackManager> self(this);
  auto counting = service_.stats(pack_);
  const MediaPackStats s = co_await std::move(counting);
  if (!self) co_return;
  stats_ = s;
  rebuild();
  Q_EMIT statsChanged();
}

void MediaPackManager::onChanged() {
  const MediaPackStatus status = service_.progressOf(pack_).status;
  // Totals are recounted only when a run ends, whether done, failed or cancelled. During the run
  // the progress counters are enough, and a recount on each change would be wasted work.
  if (lastStatus_ == MediaPackStatus::Running && status != MediaPackStatus::Running) {
    scope_.spawn(refreshStats(), this);
  }
  // Must follow the comparison above, which needs the status of the previous signal.
  lastStatus_ = status;
  rebuild();
}

// Derives the whole view from stats_, busy_ and the service's progress, so it can be called at any
// time and in any order after one of them changes.
void MediaPackManager::rebuild() {
  const MediaPackProgress& p = service_.progressOf(pack_);
  const bool running = p.status == MediaPackStatus::Running;
  const bool waiting = !stats_ || busy_;
  spinner_->setVisible(waiting);
  figures_->setVisible(!waiting);
  if (stats_) {
    const MediaPackStats& s = *stats_;
    // During a run the text and bar follow the run's own counters; otherwise they show how much of
    // the whole pack is on the device.
    if (running) {
      status_->setText(QStringLiteral("正在下载 %1 / %2 张").arg(p.handled()).arg(p.total));
      bar_->setValue(fraction(p.handled(), p.total));
    } else {
      status_->setText(QStringLiteral("已下载 %1 / %2 %3").arg(s.downloadedCount).arg(s.totalCount).arg(packCountingWord(pack_)));
      bar_->setValue(fraction(s.downloadedCount, s.totalCount));
    }
    // An empty pack also takes the longer text, since 0 of 0 is not treated as complete.
    if (s.totalCount < 1 || s.downloadedCount < s.totalCount)
      size_->setText(QStringLiteral("共 %1，还需下载约 %2 · 本机占用 %3")
                         .arg(formatPackBytes(s.totalBytes), formatPackBytes(s.missingBytes), formatPackBytes(s.diskBytes)));
    else
      size_->setText(QStringLiteral("共 %1 · 本机占用 %2").arg(formatPackBytes(s.totalBytes), formatPackBytes(s.diskBytes)));
  }
  const bool showFailed = !running && p.status == MediaPackStatus::Failed && p.failed > 0;
  failedNote_->setVisible(showFailed);
  if (showFailed)
    failedNote_->setText(QStringLiteral("上次有 %1 张没下载成功（网络中断或 App 切到后台），可以再点一次全量下载补上。").arg(p.failed));

  // At least one picture is required, otherwise an empty pack with 0 of 0 would be labelled as
  // fully downloaded.
  const bool complete = stats_ && stats_->totalCount >= 1 && stats_->downloadedCount >= stats_->totalCount;
  // Depends on the bytes on disk and not on the picture count, so whatever takes up space can be
  // cleared even when no picture counts as downloaded.
  clear_->setEnabled(stats_ && !busy_ && stats_->diskBytes != 0);
  pause_->setVisible(running);
  download_->setVisible(!running);
  download_->setText(complete ? QStringLiteral("已全部下载") : QStringLiteral("全量下载"));
  download_->setEnabled(stats_ && !busy_ && !complete);
  // The caption may have changed its length, so the layout is asked to measure the button again.
  download_->updateGeometry();
}

// Asks, clears, recounts and then reports. The size in the question is the one known when the
// dialog opens.
base::Task<> MediaPackManager::confirmClear() {
  QPointer<MediaPackManager> self(this);
  const QString body = QStringLiteral("会删除本机已下载的%1图片，释放 %2。学习记录、收藏和你自己归档的图片不受影响，之后看图时会重新下载。")
                           .arg(packLabel(pack_), formatPackBytes(stats_ ? stats_->diskBytes : 0));
  kit::GlassDialogBuilder build = [body](kit::GlassDialogRoute& route) -> QWidget* {
    auto* no = new kit::AppGlassDialogAction(QStringLiteral("取消"), [&route] { route.close(QVariant(false)); });
    no->setObjectName(QStringLiteral("packClearCancel"));
    auto* yes = new kit::AppGlassDialogAction(QStringLiteral("清除"), [&route] { route.close(QVariant(true)); }, false, true);
    yes->setObjectName(QStringLiteral("packClearConfirm"));
    return new kit::AppGlassAlertDialog(QStringLiteral("清除已下载的图片？"), body, {no, yes});
  };
  auto asking = kit::showAppGlassDialog(this, build);
  const std::optional<QVariant> answer = co_await std::move(asking);
  // Stops when the manager is gone, when the dialog was dismissed without an answer, and when
  // cancel was chosen.
  if (!self || !answer || !answer->toBool()) co_return;
  // Stays set until both the clearing and the recount are done. It hides the old figures and
  // disables clearing and downloading, so neither can be started from here in between.
  busy_ = true;
  rebuild();
  auto clearing = service_.clear(pack_);
  co_await std::move(clearing);
  if (!self) co_return;
  // The rebuild() inside this refresh still sees busy_ and keeps the waiting line; the figures
  // appear with the rebuild() after busy_ is reset.
  auto counting = refreshStats();
  co_await std::move(counting);
  if (!self) co_return;
  busy_ = false;
  rebuild();
  kit::AppToast::showSuccess(this, QStringLiteral("已清除%1的本地图片").arg(packLabel(pack_)));
}

// The manager becomes the body of the alert dialog and its own actions become the buttons.
// `service` is dereferenced, so it must not be null and must outlive the dialog.
kit::GlassDialogRoute* showMediaPackManager(QWidget* context, MediaPackService* service, BankKind pack) {
  return kit::openAppGlassDialog(context, [service, pack](kit::GlassDialogRoute& route) -> QWidget* {
    auto* manager = new MediaPackManager(*service, pack);
    manager->setOnClose([&route] { route.close(); });
    return new kit::AppGlassAlertDialog(
        packDialogTitle(packLabel(pack) + QStringLiteral(" · 下载管理"), nullptr), manager,
        {manager->clearAction(), manager->pauseAction(), manager->downloadAction(), manager->closeAction()});
  });
}

// ---------------------------------------------------------------------------------------

MediaPackButton::MediaPackButton(MediaPackService& service, BankKind pack, QWidget* parent)
    : QToolButton(parent), service_(service), pack_(pack) {
  setObjectName(QStringLiteral("mediaPackButton"));
  setToolTip(QStringLiteral("下载管理"));
  setAutoRaise(true);
  connect(&service_, &MediaPackService::changed, this, [this] {
    // A total of 0 during a run means the number of pictures is not known yet. The timer runs only
    // in that phase; timer_ is 0 while there is none, which prevents starting a second one.
    const bool spinning = service_.isRunning(pack_) && service_.progressOf(pack_).total == 0;
    if (spinning && !timer_) timer_ = startTimer(40);
    if (!spinning && timer_) {
      killTimer(timer_);
      timer_ = 0;
    }
    update();
  });
  connect(this, &QToolButton::clicked, this, [this] { showMediaPackManager(this, &service_, pack_); });
}

void MediaPackButton::timerEvent(QTimerEvent* e) {
  // Timers that are not this one belong to QToolButton and are passed on.
  if (e->timerId() != timer_) return QToolButton::timerEvent(e);
  // 12 degrees every 40 ms make a full turn in 30 ticks, or 1.2 seconds.
  spin_ = (spin_ + 12) % 360;
  update();
}

void MediaPackButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const kit::KitColors c = kit::styleFor(this).colors;
  if (underMouse()) {
    p.setPen(Qt::NoPen);
    p.setBrush(c.disabledFill);
    p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
  }
  const QRectF box(QPointF(width() / 2.0 - 11, height() / 2.0 - 11), QSizeF(22, 22));
  const MediaPackProgress& pr = service_.progressOf(pack_);
  if (pr.status != MediaPackStatus::Running) {
    paintDownloadSign(p, box, c.text);
    return;
  }
  const QColor accent = c.dark ? kBlueDark : kBlue;
  // Inset by half the pen width of 2.2, so the stroke stays inside the box.
  const QRectF ring = box.adjusted(1.1, 1.1, -1.1, -1.1);
  QPen track(c.disabledFill, 2.2);
  p.setPen(track);
  p.drawEllipse(ring);
  QPen arc(accent, 2.2);
  arc.setCapStyle(Qt::RoundCap);
  p.setPen(arc);
  // Qt counts arcs in sixteenths of a degree, counter-clockwise from three o'clock. The arc starts
  // at twelve and the negative span runs clockwise: a quarter done gives -1440. With no total yet,
  // a quarter arc turns with spin_ instead.
  if (pr.total > 0) p.drawArc(ring, 90 * 16, -int(360 * 16 * fraction(pr.handled(), pr.total)));
  else p.drawArc(ring, -spin_ * 16, 90 * 16);
  paintDownloadSign(p, QRectF(box.center() - QPointF(6.5, 6.5), QSizeF(13, 13)), accent);
}

// ---------------------------------------------------------------------------------------

namespace {

// The grip left of the card: a drag moves the banner, a double click puts it back.
class PackHandle : public kit::PaintedWidget {
 public:
  std::function<void()> onStart, onEnd, onReset;
  // Receives the distance since the previous mouse event, not since the press.
  std::function<void(QPointF)> onMove;
  bool dragging = false;
  explicit PackHandle(QWidget* parent) : PaintedWidget(parent) {
    setObjectName(QStringLiteral("packBannerHandle"));
    setFixedWidth(22);
    setMinimumHeight(40);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    setCursor(Qt::OpenHandCursor);
  }

 protected:
  void paint(QPainter& p, const kit::KitStyle& style) override {
    const kit::KitColors& c = style.colors;
    p.setPen(Qt::NoPen);
    QColor fill = c.card;
    // A factor below 100 makes lighter() darken, so the grip turns darker than the primary colour
    // in the dark theme and paler in the light one.
    if (dragging) fill = c.primary.lighter(c.dark ? 80 : 170);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    p.setBrush(c.textCaption);
    for (int row = -1; row <= 1; ++row)
      for (int col = 0; col < 2; ++col) p.drawEllipse(QPointF(width() / 2.0 - 3 + col * 6, height() / 2.0 + row * 6), 1.6, 1.6);
  }
  void mousePressEvent(QMouseEvent* e) override {
    // Global coordinates are needed because the grip moves along with the banner; local ones would
    // shift under the pointer during the drag.
    last_ = e->globalPosition();
    if (onStart) onStart();
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    const QPointF now = e->globalPosition();
    if (onMove) onMove(now - last_);
    last_ = now;
  }
  void mouseReleaseEvent(QMouseEvent*) override {
    if (onEnd) onEnd();
  }
  // Qt delivers a press and a release before the double click, so onStart has already stored a
  // position by now; onReset discards it.
  void mouseDoubleClickEvent(QMouseEvent*) override {
    if (onReset) onReset();
  }

 private:
  QPointF last_;
};

class PackCard : public kit::PaintedWidget {
 public:
  std::function<void()> onTap;
  // Asked at each paint, so a plain update() is enough to show a new state colour.
  std::function<QColor()> border;
  explicit PackCard(QWidget* parent) : PaintedWidget(parent) { setObjectName(QStringLiteral("packBannerCard")); }

 protected:
  void paint(QPainter& p, const kit::KitStyle& style) override {
    const kit::KitColors& c = style.colors;
    QColor edge = border ? border() : c.primary;
    edge.setAlphaF(0.55);
    p.setPen(QPen(edge, 1.2));
    p.setBrush(c.card);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.6, 0.6, -0.6, -0.6), 14, 14);
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    // Acts on release and only inside the card, so moving off before letting go cancels the tap.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onTap) onTap();
  }
};

}  // namespace

MediaPackBanner::MediaPackBanner(MediaPackService& service, std::function<bool()> aiBannerShowing, QWidget* parent)
    : QWidget(parent), service_(service), aiBannerShowing_(std::move(aiBannerShowing)) {
  setObjectName(QStringLiteral("mediaPackBanner"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(6);
  auto* handle = new PackHandle(this);
  handle_ = handle;
  handle->onStart = [this, handle] {
    dragging_ = true;
    handle->dragging = true;
    // dragOffset_ holds a position in the parent, not a distance. The drag starts from the default
    // place if the banner was not moved before.
    if (!dragOffset_) dragOffset_ = defaultPosition();
    handle->update();
  };
  handle->onMove = [this](QPointF delta) {
    // The sum is stored unclamped and place() limits only the geometry. When the pointer comes
    // back from beyond the edge, the grip meets it again at the same spot.
    dragOffset_ = dragOffset_.value_or(defaultPosition()) + delta;
    place();
  };
  handle->onEnd = [this, handle] {
    dragging_ = false;
    handle->dragging = false;
    handle->update();
  };
  handle->onReset = [this] {
    // Without a stored position the banner follows defaultPosition() again, including later
    // changes of the window width.
    dragOffset_.reset();
    place();
  };
  auto* card = new PackCard(this);
  card_ = card;
  card->onTap = [this] { tapCard(); };
  card->border = [this] { return stateColor(); };
  auto* h = new QHBoxLayout(card);
  h->setContentsMargins(12, 10, 6, 10);
  h->setSpacing(10);
  sign_ = new QLabel(card);
  sign_->setObjectName(QStringLiteral("packBannerSign"));
  sign_->setFixedWidth(20);
  sign_->setAlignment(Qt::AlignCenter);
  sign_->setFont(kit::kitFont({16, 700}));
  auto* texts = new QVBoxLayout();
  texts->setSpacing(4);
  auto* titleRow = new QHBoxLayout();
  title_ = makeLabel({}, card, 13, 600);
  title_->setObjectName(QStringLiteral("packBannerTitle"));
  percent_ = makeLabel({}, card, 13, 700);
  percent_->setObjectName(QStringLiteral("packBannerPercent"));
  percent_->setWordWrap(false);
  titleRow->addWidget(title_, 1);
  titleRow->addWidget(percent_);
  bar_ = new PackBar(card);
  subtitle_ = makeLabel({}, card, 11, 400, 0.8, true);
  subtitle_->setObjectName(QStringLiteral("packBannerSubtitle"));
  texts->addLayout(titleRow);
  texts->addWidget(bar_);
  texts->addWidget(subtitle_);
  close_ = new QToolButton(card);
  close_->setObjectName(QStringLiteral("packBannerClose"));
  close_->setText(QStringLiteral("✕"));
  close_->setAutoRaise(true);
  connect(close_, &QToolButton::clicked, this, [this] {
    if (shown_) service_.hideBanner(*shown_);
  });
  h->addWidget(sign_, 0, Qt::AlignTop);
  h->addLayout(texts, 1);
  h->addWidget(close_, 0, Qt::AlignTop);
  row->addWidget(handle_);
  row->addWidget(card_, 1);

  connect(&service_, &MediaPackService::changed, this, &MediaPackBanner::refresh);
  // refresh() sets fixed colours on the sign and the percentage, so they have to be set again when
  // the theme changes.
  kit::onThemeChange(this, [this] { refresh(); });
  // The banner is not in a layout of its parent, so it watches the parent's resize events to keep
  // its place.
  if (parent) parent->installEventFilter(this);
  refresh();
}

// Leaves 16 px on each side within the limits: 400 gives 368, 1200 gives 520, and 300 gives 280.
int MediaPackBanner::widthFor(int windowWidth) { return std::clamp(windowWidth - 32, 280, 520); }

// Centred near the top: a parent 1000 px wide gives a banner of 520 at x = 240. It moves down by
// kAiBannerShift while the other banner is showing.
QPointF MediaPackBanner::defaultPosition() const {
  const QWidget* p = parentWidget();
  const int w = p ? p->width() : 0;
  const double top = 10.0 + (aiBannerShowing_ && aiBannerShowing_() ? kAiBannerShift : 0);
  return {(w - widthFor(w)) / 2.0, top};
}

QColor MediaPackBanner::stateColor() const {
  if (!shown_) return kBlue;
  switch (service_.progressOf(*shown_).status) {
    case MediaPackStatus::Failed: return kRed;
    case MediaPackStatus::Done: return kGreen;
    default: return kit::styleFor(this).colors.dark ? kBlueDark : kBlue;
  }
}

// Shows only the first visible pack; further ones appear just as a number in the title of a
// running download.
void MediaPackBanner::refresh() {
  const QList<BankKind> packs = service_.visiblePacks();
  if (packs.isEmpty()) {
    shown_.reset();
    hide();
    return;
  }
  const BankKind pack = packs.front();
  // Must be set before stateColor() is called below, which reads the pack from shown_.
  shown_ = pack;
  const MediaPackProgress& p = service_.progressOf(pack);
  const QColor color = stateColor();
  const QString label = packLabel(pack);
  bar_->setColor(color);
  kit::setTextColor(sign_, color);
  kit::setTextColor(percent_, color);
  // Both are hidden first and only the running branch shows them again, so nothing remains from an
  // earlier state.
  percent_->hide();
  bar_->hide();
  const bool running = p.status == MediaPackStatus::Running;
  close_->setToolTip(running ? QStringLiteral("收起（下载继续）") : QStringLiteral("关闭"));
  if (running) {
    sign_->setText(QStringLiteral("⟳"));
    subtitle_->setText(QStringLiteral("可以继续学习；切到别的 App 时系统可能暂停下载，回来后在「下载管理」里补上"));
    bar_->show();
    if (p.total > 0) {
      QString title = QStringLiteral("后台下载%1%2 / %3").arg(label).arg(p.handled()).arg(p.total);
      if (packs.size() > 1) title += QStringLiteral("（另有 %1 个）").arg(packs.size() - 1);
      title_->setText(title);
      // The conversion cuts off the fraction, so 199 of 200 shows 99 and 100 appears only when all
      // pictures are handled.
      const int percent = std::clamp(int(double(p.handled()) / double(p.total) * 100.0), 0, 100);
      percent_->setText(QStringLiteral("%1%").arg(percent));
      percent_->show();
      bar_->setValue(fraction(p.handled(), p.total));
    } else {
      title_->setText(QStringLiteral("正在准备下载%1…").arg(label));
      bar_->setValue(std::nullopt);
    }
  } else if (p.status == MediaPackStatus::Failed) {
    sign_->setText(QStringLiteral("!"));
    title_->setText(QStringLiteral("%1有 %2 张没下载成功").arg(label).arg(p.failed));
    subtitle_->setText(QStringLiteral("点这里重试"));
  } else {
    sign_->setText(QStringLiteral("✓"));
    // A total of 0 here means the run had nothing to fetch, so the text says that everything is
    // already on the device.
    title_->setText(p.total > 0 ? QStringLiteral("%1已下载完成").arg(label) : QStringLiteral("%1已全部在本机").arg(label));
    subtitle_->setText(QStringLiteral("看图不用再等加载"));
  }
  card_->setCursor(p.status == MediaPackStatus::Failed ? Qt::PointingHandCursor : Qt::ArrowCursor);
  card_->update();
  // Repeated on each refresh so that the banner stays above siblings added later and its height
  // fits the new texts.
  show();
  raise();
  place();
}

void MediaPackBanner::tapCard() {
  // The card reacts only after a failure, matching the pointing-hand cursor set in refresh().
  if (shown_ && service_.progressOf(*shown_).status == MediaPackStatus::Failed) service_.start(*shown_);
}

void MediaPackBanner::place() {
  QWidget* p = parentWidget();
  if (!p || !shown_) return;
  const int w = widthFor(p->width());
  const QPointF at = dragOffset_.value_or(defaultPosition());
  // Keeps 8 px to both edges: with a parent of 1000 and a width of 520, x stays between 8 and 472.
  // The inner max keeps the upper bound from falling below the lower one in a narrow parent, which
  // std::clamp does not allow.
  const double left = std::clamp(at.x(), 8.0, std::max(8.0, double(p->width() - w - 8)));
  const double top = std::clamp(at.y(), 8.0, std::max(8.0, double(p->height() - 80)));
  // The labels wrap, so the height depends on the chosen width; the size hint is used only if the
  // layout has no such dependency.
  const int h = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(w) : sizeHint().height();
  setGeometry(int(std::lround(left)), int(std::lround(top)), w, h);
}

bool MediaPackBanner::eventFilter(QObject* watched, QEvent* e) {
  if (watched == parentWidget() && e->type() == QEvent::Resize) place();
  // The event is only observed here; the parent still handles its own resize.
  return QWidget::eventFilter(watched, e);
}

// Deliberately empty: the grip and the card paint themselves, and the gap between them shows what
// lies beneath.
void MediaPackBanner::paintEvent(QPaintEvent*) {}

}  // namespace hz::banks
