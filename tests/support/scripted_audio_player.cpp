/*
 * Plays no sound: the test moves it along, with load leaving it in the loading state until
 * finishLoading or failLoading settles it, and advance standing in for passing time. Control
 * requests are logged in calls even when the current state then ignores them. A play or seek made
 * while loading is kept for finishLoading.
 */
#include "support/scripted_audio_player.h"

#include <cmath>

namespace hz::test {

void ScriptedAudioPlayer::load(const QUrl& source) {
  calls << QStringLiteral("load ") + source.toString();
  wantPlaying_ = false;
  pendingSeek_.reset();
  setSource(source);
  setPosition(0);
  setDuration(0);
  setState(State::loading);
}

void ScriptedAudioPlayer::play() {
  calls << QStringLiteral("play");
  switch (state()) {
    case State::empty:
    case State::failed:
      return;
    case State::loading:
      wantPlaying_ = true;
      return;
    case State::completed:
      setPosition(0);
      break;
    default:
      break;
  }
  setState(State::playing);
}

void ScriptedAudioPlayer::pause() {
  calls << QStringLiteral("pause");
  wantPlaying_ = false;
  if (state() == State::playing) setState(State::paused);
}

void ScriptedAudioPlayer::stop() {
  calls << QStringLiteral("stop");
  wantPlaying_ = false;
  pendingSeek_.reset();
  if (state() == State::empty || state() == State::failed || state() == State::loading) return;
  setPosition(0);
  setState(State::stopped);
}

void ScriptedAudioPlayer::seek(qint64 positionMs) {
  calls << QStringLiteral("seek %1").arg(positionMs);
  positionMs = std::max<qint64>(0, positionMs);
  // While loading the duration is 0, so no upper limit applies yet; finishLoading clamps instead:
  // seek 9000, then finishLoading(5000), gives 5000.
  if (duration() > 0) positionMs = std::min(positionMs, duration());
  if (state() == State::loading) {
    pendingSeek_ = positionMs;
    return;
  }
  if (state() == State::empty || state() == State::failed) return;
  // Leaving completed lets a later play go on from the sought position; from completed it would
  // restart at 0.
  if (state() == State::completed) setState(State::paused);
  setPosition(positionMs);
}

void ScriptedAudioPlayer::setRate(double rate) {
  calls << QStringLiteral("rate %1").arg(rate);
  if (rate > 0) setRateValue(rate);
}

void ScriptedAudioPlayer::setLoop(bool loop) {
  calls << (loop ? QStringLiteral("loop on") : QStringLiteral("loop off"));
  setLoopValue(loop);
}

void ScriptedAudioPlayer::finishLoading(qint64 durationMs) {
  if (state() != State::loading) return;
  setDuration(durationMs);
  setState(State::stopped);
  if (pendingSeek_) setPosition(std::min(*pendingSeek_, durationMs));
  pendingSeek_.reset();
  if (wantPlaying_) {
    wantPlaying_ = false;
    setState(State::playing);
  }
}

void ScriptedAudioPlayer::failLoading(const QString& why) {
  if (state() != State::loading) return;
  wantPlaying_ = false;
  fail(why);
}

void ScriptedAudioPlayer::advance(qint64 ms) {
  // Time is scaled to media time: 1000 ms at rate 2 is 2000. Reaching the end exactly counts as
  // the end.
  qint64 left = std::llround(double(ms) * rate());
  while (state() == State::playing && left > 0) {
    const qint64 toEnd = duration() - position();
    if (left < toEnd) {
      setPosition(position() + left);
      return;
    }
    left -= toEnd;
    reachEnd();
    if (!loops()) return;
    setPosition(0);
    // With no length, toEnd stays 0 and left would never shrink, so a looping player would spin
    // here forever.
    if (duration() <= 0) return;
  }
}

}  // namespace hz::test
