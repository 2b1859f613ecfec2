#include "media/audio/qt_audio_player.h"

#include "base/log.h"

#include <QAudioOutput>
#include <QMediaPlayer>

namespace hz::media {

namespace {
const QString kTag = QStringLiteral("AudioPlayer");
}

QtAudioPlayer::QtAudioPlayer(QObject* parent)
    : AudioPlayer(parent), output_(std::make_unique<QAudioOutput>()), player_(std::make_unique<QMediaPlayer>()) {
  player_->setAudioOutput(output_.get());
  connect(player_.get(), &QMediaPlayer::mediaStatusChanged, this, &QtAudioPlayer::onStatus);
  connect(player_.get(), &QMediaPlayer::playbackStateChanged, this, &QtAudioPlayer::onPlayback);
  connect(player_.get(), &QMediaPlayer::positionChanged, this, [this](qint64 ms) {
    if (state() == State::completed) return;  // the backend rewinds after the end
    setPosition(ms);
  });
  connect(player_.get(), &QMediaPlayer::durationChanged, this, [this](qint64 ms) { setDuration(ms); });
  connect(player_.get(), &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error error, const QString& text) {
    if (error == QMediaPlayer::NoError) return;
    base::logLine(kTag, QStringLiteral("cannot play: ") + text);
    wantPlaying_ = false;
    fail(text.isEmpty() ? QStringLiteral("无法播放音频") : text);
  });
}

QtAudioPlayer::~QtAudioPlayer() {
  // The backend's late signals must not reach a half-destroyed player.
  player_->disconnect(this);
  player_->stop();
}

void QtAudioPlayer::load(const QUrl& source) {
  wantPlaying_ = false;
  pendingSeek_.reset();
  player_->stop();
  setSource(source);
  setPosition(0);
  setDuration(0);
  if (!isPlayableSource(source)) {
    player_->setSource(QUrl());
    fail(QStringLiteral("音频文件不存在或无法读取"));
    return;
  }
  setState(State::loading);
  player_->setSource(source);
  // A source the backend already knows may not report a new status.
  if (player_->mediaStatus() == QMediaPlayer::LoadedMedia) onStatus();
}

void QtAudioPlayer::play() {
  switch (state()) {
    case State::empty:
    case State::failed:
      return;
    case State::loading:
      wantPlaying_ = true;
      return;
    case State::completed:
      player_->setPosition(0);
      setPosition(0);
      break;
    default:
      break;
  }
  player_->play();
}

void QtAudioPlayer::pause() {
  wantPlaying_ = false;
  if (state() == State::playing) player_->pause();
}

void QtAudioPlayer::stop() {
  wantPlaying_ = false;
  pendingSeek_.reset();
  if (state() == State::empty || state() == State::failed || state() == State::loading) return;
  player_->stop();
  player_->setPosition(0);
  setPosition(0);
  setState(State::stopped);
}

void QtAudioPlayer::seek(qint64 positionMs) {
  positionMs = std::max<qint64>(0, positionMs);
  if (duration() > 0) positionMs = std::min(positionMs, duration());
  if (state() == State::loading) {
    pendingSeek_ = positionMs;
    return;
  }
  if (state() == State::empty || state() == State::failed) return;
  if (state() == State::completed) setState(State::paused);
  player_->setPosition(positionMs);
  setPosition(positionMs);
}

void QtAudioPlayer::setRate(double rate) {
  if (!(rate > 0)) return;
  setRateValue(rate);
  player_->setPlaybackRate(rate);
}

void QtAudioPlayer::setLoop(bool loop) { setLoopValue(loop); }

void QtAudioPlayer::onStatus() {
  switch (player_->mediaStatus()) {
    case QMediaPlayer::LoadedMedia:
      if (state() != State::loading) return;
      setDuration(player_->duration());
      player_->setPlaybackRate(rate());
      setState(State::stopped);
      if (pendingSeek_) {
        player_->setPosition(*pendingSeek_);
        setPosition(*pendingSeek_);
        pendingSeek_.reset();
      }
      if (wantPlaying_) {
        wantPlaying_ = false;
        player_->play();
      }
      return;
    case QMediaPlayer::EndOfMedia:
      if (state() != State::playing) return;
      if (loops()) {
        reachEnd();
        player_->setPosition(0);
        setPosition(0);
        player_->play();
      } else {
        reachEnd();
      }
      return;
    case QMediaPlayer::InvalidMedia:
      wantPlaying_ = false;
      if (state() != State::failed) fail(QStringLiteral("无法播放音频"));
      return;
    default:
      return;
  }
}

void QtAudioPlayer::onPlayback() {
  if (state() == State::failed || state() == State::loading || state() == State::empty) return;
  switch (player_->playbackState()) {
    case QMediaPlayer::PlayingState:
      setState(State::playing);
      return;
    case QMediaPlayer::PausedState:
      setState(State::paused);
      return;
    case QMediaPlayer::StoppedState:
      // At the end the status says completed; a stop asked for is set by stop().
      if (state() == State::playing || state() == State::paused) {
        if (player_->mediaStatus() != QMediaPlayer::EndOfMedia) setState(State::stopped);
      }
      return;
  }
}

}  // namespace hz::media
