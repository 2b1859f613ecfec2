/*
 * Holds the state shared by audio players and turns changes to it into signals; implementations
 * drive it through the protected setters.
 */
#include "media/audio/audio_player.h"

#include <QFileInfo>

namespace hz::media {

bool AudioPlayer::isPlayableSource(const QUrl& source) {
  if (source.scheme() == QLatin1String("qrc")) return !source.path().isEmpty();
  if (!source.isLocalFile()) return false;
  const QFileInfo info(source.toLocalFile());
  // An empty file is refused like a missing one.
  return info.isFile() && info.size() > 0;
}

void AudioPlayer::setState(State state) {
  if (state == state_) return;
  state_ = state;
  if (state != State::failed) errorText_.clear();
  Q_EMIT stateChanged(state);
}

void AudioPlayer::setPosition(qint64 positionMs) {
  positionMs = std::max<qint64>(0, positionMs);
  if (positionMs == position_) return;
  position_ = positionMs;
  Q_EMIT positionChanged(positionMs);
}

void AudioPlayer::setDuration(qint64 durationMs) {
  durationMs = std::max<qint64>(0, durationMs);
  if (durationMs == duration_) return;
  duration_ = durationMs;
  Q_EMIT durationChanged(durationMs);
}

// The text is stored first, so a stateChanged listener already reads the new reason. A repeated
// failure sends only failed.
void AudioPlayer::fail(const QString& why) {
  errorText_ = why;
  if (state_ != State::failed) {
    state_ = State::failed;
    Q_EMIT stateChanged(State::failed);
  }
  Q_EMIT failed(why);
}

void AudioPlayer::reachEnd() {
  // While looping, state and position stay untouched here; the implementation restarts the clip.
  if (!loop_) {
    setPosition(duration_);
    setState(State::completed);
  }
  Q_EMIT ended();
}

}  // namespace hz::media
