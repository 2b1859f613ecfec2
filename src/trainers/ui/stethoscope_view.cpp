/*
 * Shows one auscultation sound as a player: a header, a waveform with a moving cursor, a seek
 * slider and the transport buttons. StethoscopeView passes user actions to its session, and the
 * session's changed signal leads back to refresh(), which copies the session's state into the
 * widgets. New inputs enter through setInputs(), which also starts reading the file's envelope on
 * the lane when the path has changed. StethoscopeTraceWidget just draws what it is given and tries
 * to repaint no more than the part that changed.
 */
#include "trainers/ui/stethoscope_view.h"

#include "base/await.h"
#include "base/lanes.h"
#include "kit/ui/tap_card.h"
#include "kit/ui/widget_style.h"
#include "trainers/player/stethoscope_trace.h"

#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

namespace hz::trainers {

// One colour per bank, shared by the trace, the header and the card's border.
QColor stethoscopeKindColor(bool heart) { return heart ? QColor(0xB8, 0x6B, 0x77) : QColor(0x02, 0x84, 0xC7); }

StethoscopeTraceWidget::StethoscopeTraceWidget(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("stethoscopeTrace"));
  setFixedHeight(100);
  // Tells Qt not to clear the background before painting, so paintEvent() has to fill the whole
  // clip itself; otherwise old pixels would remain.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

// A new envelope can change the height of any bar, so the whole widget is marked dirty.
void StethoscopeTraceWidget::setEnvelope(std::vector<float> envelope) {
  envelope_ = std::move(envelope);
  lastDirty_ = rect();
  update();
}

void StethoscopeTraceWidget::setLoadingText(const QString& text) {
  // refresh() calls this on each session change; without the early return every position update
  // would repaint the whole trace.
  if (text == loadingText_) return;
  loadingText_ = text;
  lastDirty_ = rect();
  update();
}

// Returns false, without scheduling a repaint, if nothing changed. When just the progress moved,
// the dirty area is worked out from the old and new positions; a change of play state, bank or
// theme recolours everything.
bool StethoscopeTraceWidget::setFrame(double progress, bool playing, bool heart, bool dark) {
  if (progress == progress_ && playing == playing_ && heart == heart_ && dark == dark_) return false;
  // Has to be computed before the members below are overwritten. A visible loading text also
  // forces a full repaint, because its veil covers the entire widget.
  const bool onlyProgress = playing == playing_ && heart == heart_ && dark == dark_ && loadingText_.isEmpty();
  lastDirty_ = onlyProgress ? StethoscopeTrace::dirtyRect(progress_, progress, size()) : rect();
  progress_ = progress;
  playing_ = playing;
  heart_ = heart;
  dark_ = dark;
  update(lastDirty_);
  return true;
}

void StethoscopeTraceWidget::paintEvent(QPaintEvent* e) {
  QPainter p(this);
  const QRect clip = e->rect();
  p.setClipRect(clip);
  const QColor kind = stethoscopeKindColor(heart_);
  p.fillRect(clip, dark_ ? QColor(0x0F, 0x17, 0x2A) : QColor(0xF8, 0xFA, 0xFC));
  const int w = width(), h = height();
  const double mid = h / 2.0;
  QColor guide = dark_ ? QColor(Qt::white) : QColor(Qt::black);
  guide.setAlphaF(0.05);
  p.setPen(QPen(guide, 1));
  // At the fixed height of 100 the guides lie at 20, 50 and 80. QRect::right() is the last pixel
  // inside the rectangle, hence the + 1 to reach its edge.
  for (double y : {mid, mid - 30, mid + 30}) p.drawLine(QPointF(clip.left(), y), QPointF(clip.right() + 1, y));
  p.setRenderHint(QPainter::Antialiasing);
  const int bars = StethoscopeTrace::barCount(w);
  const int played = StethoscopeTrace::lastPlayedBar(bars, progress_);
  QColor playedColor = kind;
  playedColor.setAlphaF(playing_ ? 0.95 : 0.75);
  QColor restColor = kind;
  restColor.setAlphaF(dark_ ? 0.2 : 0.15);
  // Just the bars near the clip are drawn. One extra bar on each side covers the wide,
  // round-capped strokes that reach into the clip from outside, and the limits keep the index
  // within 0 and bars - 1.
  const int first = std::max(0, clip.left() / StethoscopeTrace::kBarStep - 1);
  const int last = std::min(bars - 1, clip.right() / StethoscopeTrace::kBarStep + 1);
  QPen bar(playedColor, 2.8, Qt::SolidLine, Qt::RoundCap);
  for (int i = first; i <= last; ++i) {
    // The envelope may still be empty here, before the file has been read; the bars are drawn all
    // the same.
    const double a = StethoscopeTrace::amplitude(envelope_, i, bars, heart_);
    bar.setColor(i <= played ? playedColor : restColor);
    p.setPen(bar);
    const double x = StethoscopeTrace::kBarStep * i + 2.5;
    p.drawLine(QPointF(x, mid - a), QPointF(x, mid + a));
  }
  // The cursor is drawn after the bars so that it lies on top. At a width of 400 and a progress of
  // 0.25 it stands at x = 100; the clamp keeps it inside the widget.
  const double cx = w * std::clamp(progress_, 0.0, 1.0);
  p.setPen(QPen(kind, 2));
  p.drawLine(QPointF(cx, 4), QPointF(cx, h - 4));
  p.setPen(Qt::NoPen);
  p.setBrush(kind);
  p.drawEllipse(QPointF(cx, mid), 4, 4);
  // The veil is 80 percent opaque, so the trace stays faintly visible behind the text. It must
  // come last to cover the bars and the cursor.
  if (!loadingText_.isEmpty()) {
    QColor veil = dark_ ? QColor(0x0F, 0x17, 0x2A) : QColor(Qt::white);
    veil.setAlphaF(0.8);
    p.fillRect(rect(), veil);
    p.setPen(dark_ ? QColor(0xE2, 0xE8, 0xF0) : QColor(0x33, 0x41, 0x55));
    p.drawText(rect(), Qt::AlignCenter, loadingText_);
  }
}

namespace {

QToolButton* control(const QString& text, const QString& tip, const char* name, QWidget* parent) {
  auto* b = new QToolButton(parent);
  b->setText(text);
  b->setToolTip(tip);
  b->setObjectName(QLatin1String(name));
  b->setAutoRaise(true);
  QFont f = b->font();
  f.setPixelSize(18);
  b->setFont(f);
  return b;
}

}  // namespace

// The session is created first because the handlers, refreshHeader() and refresh() all read from
// it. The lane is kept as a plain pointer and is not owned.
StethoscopeView::StethoscopeView(media::AudioPlayer& player, StethoscopeInputs inputs, base::Lane* lane, QWidget* parent)
    : QWidget(parent), lane_(lane) {
  setObjectName(QStringLiteral("stethoscopeView"));
  session_ = std::make_unique<StethoscopeSession>(player, std::move(inputs));
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(14, 12, 14, 12);
  v->setSpacing(8);
  auto* header = new QHBoxLayout();
  auto* names = new QVBoxLayout();
  auto* line = new QHBoxLayout();
  code_ = kit::sizedLabel(QString(), 11, true, this);
  code_->setObjectName(QStringLiteral("stethoscopeCode"));
  name_ = kit::sizedLabel(QString(), 14, true, this);
  name_->setObjectName(QStringLiteral("stethoscopeName"));
  line->addWidget(code_);
  line->addWidget(name_, 1);
  detail_ = kit::sizedLabel(QString(), 11, false, this);
  detail_->setObjectName(QStringLiteral("stethoscopeDetail"));
  names->addLayout(line);
  names->addWidget(detail_);
  speed_ = new QPushButton(this);
  speed_->setObjectName(QStringLiteral("stethoscopeSpeed"));
  connect(speed_, &QPushButton::clicked, this, [this] { session_->cycleSpeed(); });
  header->addLayout(names, 1);
  header->addWidget(speed_);
  v->addLayout(header);
  trace_ = new StethoscopeTraceWidget(this);
  v->addWidget(trace_);
  seek_ = new QSlider(Qt::Horizontal, this);
  seek_->setObjectName(QStringLiteral("stethoscopeSeek"));
  // While the handle is held, refresh() leaves the slider alone, so playback does not pull it away
  // from the user's hand.
  connect(seek_, &QSlider::sliderPressed, this, [this] { dragging_ = true; });
  connect(seek_, &QSlider::sliderMoved, this, [this](int ms) { session_->dragTo(ms); });
  // The flag is cleared before the seek, so a refresh set off by releaseSeek() can move the slider
  // to the session's position again. The released value is read before the call begins.
  connect(seek_, &QSlider::sliderReleased, this, [this] {
    dragging_ = false;
    session_->releaseSeek(seek_->value());
  });
  v->addWidget(seek_);
  auto* bar = new QHBoxLayout();
  position_ = kit::sizedLabel(QString(), 12, false, this);
  position_->setObjectName(QStringLiteral("stethoscopePosition"));
  duration_ = kit::sizedLabel(QString(), 12, false, this);
  duration_->setObjectName(QStringLiteral("stethoscopeDuration"));
  for (QLabel* l : {position_, duration_}) {
    QFont f = l->font();
    f.setFamily(QStringLiteral("monospace"));
    l->setFont(f);
  }
  loop_ = control(QStringLiteral("🔂"), QString(), "stethoscopeLoop", this);
  play_ = control(QStringLiteral("▶"), QStringLiteral("播放"), "stethoscopePlay", this);
  restart_ = control(QStringLiteral("↺"), QStringLiteral("重头听诊"), "stethoscopeRestart", this);
  connect(loop_, &QToolButton::clicked, this, [this] { session_->toggleLoop(); });
  connect(play_, &QToolButton::clicked, this, [this] {
    // The session returns a text when there is something to tell the user; the view does not show
    // it but passes it on as a signal.
    if (const auto text = session_->togglePlayPause()) Q_EMIT notice(*text);
  });
  connect(restart_, &QToolButton::clicked, this, [this] { session_->restart(); });
  bar->addWidget(position_);
  bar->addStretch(1);
  bar->addWidget(loop_);
  bar->addWidget(play_);
  bar->addWidget(restart_);
  bar->addStretch(1);
  bar->addWidget(duration_);
  v->addLayout(bar);
  connect(session_.get(), &StethoscopeSession::changed, this, [this] { refresh(); });
  // The header's colours are set in refreshHeader() alone, which the session's changed signal does
  // not trigger, so a theme change must call both.
  kit::onThemeChange(this, [this] {
    refreshHeader();
    refresh();
  });
  refreshHeader();
  refresh();
  loadEnvelope();
}

// The header is compared before the inputs are moved into the session, since afterwards both the
// old and the new values would be gone. Inputs arrive repeatedly during a download, and the header
// is left alone while the item and its concealment stay the same.
void StethoscopeView::setInputs(StethoscopeInputs inputs) {
  const bool sameHeader = inputs.item.id == session_->inputs().item.id && inputs.concealed == session_->inputs().concealed;
  session_->setInputs(std::move(inputs));
  if (!sameHeader) refreshHeader();
  loadEnvelope();
  refresh();
}

// Keeps the trace in step with the session's audio file, where no file counts as an empty path.
// Calls with an unchanged path return at once.
void StethoscopeView::loadEnvelope() {
  const auto& file = session_->inputs().audioFile;
  const QString path = file.value_or(QString());
  if (path == envelopeFile_) return;
  // Recorded before the read starts, so further calls with the same path do not start a second
  // one. The old waveform is cleared right away and does not stand in for the new sound.
  envelopeFile_ = path;
  trace_->setEnvelope({});
  if (path.isEmpty()) return;
  // Read once per file, on the lane (off the window's thread).
  auto* watcher = new QFutureWatcher<std::vector<float>>(this);
  // A result is used just if its file is still the wanted one: if B replaces A during the read,
  // A's envelope is dropped. The watcher is deleted later because this runs inside its own signal.
  // As a child of the view it also goes away with it.
  connect(watcher, &QFutureWatcher<std::vector<float>>::finished, this, [this, watcher, path] {
    if (path == envelopeFile_) trace_->setEnvelope(watcher->result());
    watcher->deleteLater();
  });
  // Set after the connection, so that a read that finishes quickly is not missed. The work
  // captures the path by value and not the view, because it may run on another thread.
  watcher->setFuture(base::runOn(lane_, [path] { return envelopeOfFile(path, 2400); }));
}

// The location is shown even while the item is concealed; timing, quality, added sounds and phase
// are held back because they hint at the answer. Fields without a value fall back to a general
// wording.
void StethoscopeView::refreshHeader() {
  const StethoscopeInputs& in = session_->inputs();
  const QColor kind = stethoscopeKindColor(in.heart);
  code_->setText(in.item.locationCode);
  kit::setTextColor(code_, kit::readableTextOn(this, kind));
  name_->setText(in.item.locationName);
  if (in.concealed)
    detail_->setText(in.heart ? QStringLiteral("时相与性质：作答后显示") : QStringLiteral("附加音与时段：作答后显示"));
  else
    detail_->setText(in.heart ? QStringLiteral("时相: ") + in.item.timing.value_or(QStringLiteral("收缩/舒张期")) + QStringLiteral(" · 性质: ") +
                                  in.item.quality.value_or(QStringLiteral("听诊杂音"))
                            : QStringLiteral("附加音: ") + in.item.adventitiousType.value_or(QStringLiteral("正常/干湿啰音")) +
                                  QStringLiteral(" · 时段: ") + in.item.phase.value_or(QStringLiteral("双相")));
  kit::setTextColor(detail_, kit::styleFor(this).colors.textCaption);
  kit::useTintedPill(speed_, kind);
}

void StethoscopeView::refresh() {
  const StethoscopeSession& s = *session_;
  const StethoscopeInputs& in = s.inputs();
  speed_->setText(s.speedText());
  const bool playing = s.playState() == StethoscopeSession::PlayState::playing;
  play_->setText(playing ? QStringLiteral("⏸") : QStringLiteral("▶"));
  play_->setToolTip(playing ? QStringLiteral("暂停") : QStringLiteral("播放"));
  loop_->setText(s.loops() ? QStringLiteral("🔂") : QStringLiteral("🔁"));
  loop_->setToolTip(s.loops() ? QStringLiteral("单曲循环开启") : QStringLiteral("顺序单次播放"));
  // The maximum is set before the value because QSlider cuts values to its range: with an old
  // maximum of 5000, a position of 8000 in a longer sound would end up at 5000.
  seek_->setMaximum(static_cast<int>(s.seekMaximum()));
  if (!dragging_) seek_->setValue(static_cast<int>(std::clamp<qint64>(s.position(), 0, s.seekMaximum())));
  position_->setText(StethoscopeSession::formatDuration(s.position()));
  duration_->setText(StethoscopeSession::formatDuration(s.duration()));
  // Until the first progress report the general text is shown, then a whole percentage: 0.425
  // gives 42. This precedes setFrame(), which looks at the loading text to choose the area to
  // repaint.
  trace_->setLoadingText(!in.loading ? QString()
                         : in.downloadProgress > 0
                             ? QStringLiteral("正在载入高清数字化音频 ") + QString::number(int(in.downloadProgress * 100)) + QStringLiteral("%")
                             : QStringLiteral("正在初始化听诊流..."));
  trace_->setFrame(s.progress(), playing, in.heart, kit::styleFor(this).colors.dark);
}

void StethoscopeView::paintEvent(QPaintEvent*) {
  const kit::KitStyle s = kit::styleFor(this);
  const QColor kind = stethoscopeKindColor(session_->inputs().heart);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(kit::withAlpha(kind, 0.4), 1));
  p.setBrush(s.colors.card);
  // A pen one pixel wide is centred on its path, so the half-pixel inset keeps the border inside
  // the widget and sharp on the straight sides.
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 20, 20);
}

}  // namespace hz::trainers
