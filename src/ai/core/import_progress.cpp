/*
 * Turns elapsed time and reported fractions into one progress value that listeners read after each
 * changed() signal. enter() starts a phase and the timer, report() feeds in real progress, and
 * both run tick(), as the timer does. Standalone mode uses the whole range, phased mode maps each
 * phase into its band. finish(), stop() and dispose() end the ticking.
 */
#include "ai/core/import_progress.h"

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace hz::ai {

namespace {

constexpr int kTickMs = 300;
// Just below the 0.8 that a fully sent upload reports, so rounding cannot keep the creep from
// starting.
constexpr double kCreepFrom = 0.79;

// Counts from its first call in the process, so only differences between readings mean anything.
qint64 steadyNow() {
  static QElapsedTimer started = [] {
    QElapsedTimer t;
    t.start();
    return t;
  }();
  return started.elapsed();
}

std::chrono::seconds clampedSeconds(double seconds, double lo, double hi) {
  return std::chrono::seconds(std::llround(std::clamp(seconds, lo, hi)));
}

}  // namespace

ImportProgress::ImportProgress(bool isStandalone, QObject* parent)
    : QObject(parent), standalone_(isStandalone), label_(QStringLiteral("准备开始…")), clock_(steadyNow) {
  phaseStartedAt_ = now();
}

ImportProgress::~ImportProgress() = default;

void ImportProgress::setClock(Clock clock) {
  clock_ = clock ? std::move(clock) : Clock(steadyNow);
  // Readings of two clocks have unrelated origins, so the phase start is taken again.
  phaseStartedAt_ = now();
}

qint64 ImportProgress::now() const { return clock_(); }

// Rounds down, so 0.999 still shows 99.
int ImportProgress::percent() const {
  return std::clamp(static_cast<int>(std::floor(value_ * 100.0)), 0, 100);
}

std::pair<double, double> ImportProgress::band(ImportPhase phase) {
  switch (phase) {
    case ImportPhase::Upload: return {0.0, 0.1};
    case ImportPhase::Classify: return {0.1, 0.13};
    case ImportPhase::Build: return {0.13, 0.55};
    case ImportPhase::Structure: return {0.55, 0.96};
    case ImportPhase::Convert: return {0.96, 1.0};
    case ImportPhase::Done: return {1.0, 1.0};
  }
  return {0.0, 0.0};
}

// 15000 characters give 100 + 60 = 160 seconds; the cap is reached at 27000.
std::chrono::seconds ImportProgress::expectedBuild(qint64 textLength) {
  return clampedSeconds(static_cast<double>(textLength) / 150.0 + 60.0, 60.0, 240.0);
}

std::chrono::seconds ImportProgress::expectedStructure(qint64 textLength) {
  return clampedSeconds(static_cast<double>(textLength) / 200.0 + 120.0, 120.0, 360.0);
}

// The value is kept, so a new phase never moves the bar back.
void ImportProgress::enter(ImportPhase phase, std::chrono::milliseconds expected, const QString& label) {
  phase_ = phase;
  reported_ = 0.0;
  creepStartedAt_.reset();
  phaseStartedAt_ = now();
  expected_ = expected;
  label_ = label;
  if (!timer_ && !disposed_) {
    timer_ = new QTimer(this);
    timer_->setInterval(kTickMs);
    connect(timer_, &QTimer::timeout, this, &ImportProgress::tick);
    timer_->start();
  }
  if (phase == ImportPhase::Done) {
    value_ = 1.0;
    cancelTimer();
  }
  tick();
}

void ImportProgress::report(const std::optional<QString>& label, double fraction) {
  if (fraction >= kCreepFrom && !creepStartedAt_) creepStartedAt_ = now();
  // Within a phase a late, lower report is ignored.
  reported_ = std::max(reported_, std::clamp(fraction, 0.0, 1.0));
  if (label && !label->isEmpty()) label_ = *label;
  tick();
}

void ImportProgress::setLabel(const QString& label) {
  label_ = label;
  notify();
}

void ImportProgress::tick() {
  const double t = static_cast<double>(now() - phaseStartedAt_) / 1000.0;
  // At least one second, which rules out a division by zero.
  const double T = std::max(static_cast<double>(expected_.count()) / 1000.0, 1.0);
  // After 15 of 15 expected seconds this is about 0.60; in the Upload band that shows as 0.06.
  const double curve = 0.95 * (1.0 - std::exp(-t / T));
  if (standalone_) {
    double c;
    if (reported_ <= 0.0) {
      c = std::max(value_, curve);
    } else if (reported_ >= kCreepFrom) {
      const double s = creepStartedAt_ ? static_cast<double>(now() - *creepStartedAt_) / 1000.0 : 0.0;
      // Six seconds after the creep starts, a report of 0.8 has grown to about 0.90; it levels off
      // at 0.96.
      c = std::max(value_, std::max(reported_, 0.8 + 0.16 * (1.0 - std::exp(-s / 6.0))));
    } else {
      c = std::max(value_, reported_);
    }
    // The cap leaves 1.0 to finish() and the Done phase.
    if (c > value_) value_ = std::min(c, 0.99);
  } else {
    const auto [lo, hi] = band(phase_);
    const double d = std::min(std::max(reported_, curve), 0.99);
    const double f = lo + (hi - lo) * d;
    if (f > value_) value_ = f;
  }
  notify();
}

void ImportProgress::finish(const QString& label) {
  value_ = 1.0;
  reported_ = 1.0;
  label_ = label;
  cancelTimer();
  notify();
}

void ImportProgress::stop(const std::optional<QString>& label) {
  cancelTimer();
  if (label) label_ = *label;
  notify();
}

void ImportProgress::dispose() {
  disposed_ = true;
  cancelTimer();
  disconnect(this, &ImportProgress::changed, nullptr, nullptr);
}

void ImportProgress::cancelTimer() {
  if (!timer_) return;
  timer_->stop();
  // A listener of changed() may end the progress from inside the timer's own signal, so deletion
  // waits for the event loop.
  timer_->deleteLater();
  timer_ = nullptr;
}

void ImportProgress::notify() {
  if (!disposed_) Q_EMIT changed();
}

}  // namespace hz::ai
