/*
 * Plays audio through Qt Multimedia behind a small backend interface. The player turns the
 * backend's status and playback signals into its own states. Two flags hold what the caller wants:
 * wantPlaying_ remembers a play asked for during loading, and running_ marks a play that has not
 * been paused, stopped or finished. A play or seek made while loading waits until the loaded
 * status arrives in onStatus. The default backend is wrapped so that the Qt player is built on
 * first need.
 */
#include "media/audio/qt_audio_player.h"

#include "base/log.h"

#include <QAudioOutput>

namespace hz::media {

namespace {
const QString kTag = QStringLiteral("AudioPlayer");

class QtMediaBackend : public MediaBackend {
 public:
  QtMediaBackend() {
    player_.setAudioOutput(&output_);
    connect(&player_, &QMediaPlayer::mediaStatusChanged, this, &MediaBackend::mediaStatusChanged);
    connect(&player_, &QMediaPlayer::playbackStateChanged, this, &MediaBackend::playbackStateChanged);
    connect(&player_, &QMediaPlayer::positionChanged, this, &MediaBackend::positionChanged);
    connect(&player_, &QMediaPlayer::durationChanged, this, &MediaBackend::durationChanged);
    connect(&player_, &QMediaPlayer::errorOccurred, this, &MediaBackend::errorOccurred);
  }
  ~QtMediaBackend() override {
    // The backend's late signals must not reach a half-destroyed player.
    player_.disconnect(this);
    player_.stop();
  }
  void setSource(const QUrl& source) override { player_.setSource(source); }
  void play() override { player_.play(); }
  void pause() override { player_.pause(); }
  void stop() override { player_.stop(); }
  void setPosition(qint64 positionMs) override { player_.setPosition(positionMs); }
  void setPlaybackRate(double rate) override { player_.setPlaybackRate(rate); }
  QMediaPlayer::MediaStatus mediaStatus() const override { return player_.mediaStatus(); }
  QMediaPlayer::PlaybackState playbackState() const override { return player_.playbackState(); }
  qint64 duration() const override { return player_.duration(); }

 private:
  // Declared before player_ so that it is destroyed after it; the player holds a pointer to this
  // output.
  QAudioOutput output_;
  QMediaPlayer player_;
};

// Builds the real backend on the first call that needs it. Until then the queries answer like an
// idle player: no media, stopped, duration 0.
class DeferredBackend : public MediaBackend {
 public:
  explicit DeferredBackend(std::function<std::unique_ptr<MediaBackend>()> make) : make_(std::move(make)) {}
  void setSource(const QUrl& source) override {
    // Clearing a source that was never set builds nothing, so a refused first clip costs no Qt
    // player.
    if (!made_ && source.isEmpty()) return;
    backend().setSource(source);
  }
  void play() override { backend().play(); }
  void pause() override { backend().pause(); }
  void stop() override {
    if (made_) made_->stop();
  }
  void setPosition(qint64 positionMs) override { backend().setPosition(positionMs); }
  void setPlaybackRate(double rate) override { backend().setPlaybackRate(rate); }
  QMediaPlayer::MediaStatus mediaStatus() const override { return made_ ? made_->mediaStatus() : QMediaPlayer::NoMedia; }
  QMediaPlayer::PlaybackState playbackState() const override {
    return made_ ? made_->playbackState() : QMediaPlayer::StoppedState;
  }
  qint64 duration() const override { return made_ ? made_->duration() : 0; }

 private:
  // Relays the signals before returning the new backend, so the call that caused its creation can
  // already report. make_ must not return null.
  MediaBackend& backend() {
    if (!made_) {
      made_ = make_();
      connect(made_.get(), &MediaBackend::mediaStatusChanged, this, &MediaBackend::mediaStatusChanged);
      connect(made_.get(), &MediaBackend::playbackStateChanged, this, &MediaBackend::playbackStateChanged);
      connect(made_.get(), &MediaBackend::positionChanged, this, &MediaBackend::positionChanged);
      connect(made_.get(), &MediaBackend::durationChanged, this, &MediaBackend::durationChanged);
      connect(made_.get(), &MediaBackend::errorOccurred, this, &MediaBackend::errorOccurred);
    }
    return *made_;
  }

  std::function<std::unique_ptr<MediaBackend>()> make_;
  std::unique_ptr<MediaBackend> made_;
};

}  // namespace

std::unique_ptr<MediaBackend> deferredMediaBackend(std::function<std::unique_ptr<MediaBackend>()> make) {
  return std::make_unique<DeferredBackend>(std::move(make));
}

std::unique_ptr<MediaBackend> makeQtMediaBackend() {
  return deferredMediaBackend([]() -> std::unique_ptr<MediaBackend> { return std::make_unique<QtMediaBackend>(); });
}

QtAudioPlayer::QtAudioPlayer(QObject* parent) : QtAudioPlayer(makeQtMediaBackend(), parent) {}

QtAudioPlayer::QtAudioPlayer(std::unique_ptr<MediaBackend> backend, QObject* parent)
    : AudioPlayer(parent), player_(std::move(backend)) {
  connect(player_.get(), &MediaBackend::mediaStatusChanged, this, &QtAudioPlayer::onStatus);
  connect(player_.get(), &MediaBackend::playbackStateChanged, this, &QtAudioPlayer::onPlayback);
  connect(player_.get(), &MediaBackend::positionChanged, this, [this](qint64 ms) {
    if (state() == State::completed) return;  // the backend rewinds after the end
    setPosition(ms);
  });
  connect(player_.get(), &MediaBackend::durationChanged, this, [this](qint64 ms) { setDuration(ms); });
  connect(player_.get(), &MediaBackend::errorOccurred, this, [this](QMediaPlayer::Error error, const QString& text) {
    if (error == QMediaPlayer::NoError) return;
    base::logLine(kTag, QStringLiteral("cannot play: ") + text);
    // The flags go down before fail() sends its signals; cleared afterwards, they would undo a
    // load and play made by a listener.
    wantPlaying_ = false;
    running_ = false;
    fail(text.isEmpty() ? QStringLiteral("无法播放音频") : text);
  });
}

// The backend is destroyed after this body, with the members, so its last signals are cut off
// first.
QtAudioPlayer::~QtAudioPlayer() { player_->disconnect(this); }

void QtAudioPlayer::load(const QUrl& source) {
  // Drops whatever was meant for the previous clip, including a waiting play or seek.
  wantPlaying_ = false;
  running_ = false;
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
  // Must come before the backend gets the source: onStatus ignores a loaded status that arrives in
  // any other state.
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
      // The position is also set directly, because backend positions are ignored while the state
      // is completed.
      player_->setPosition(0);
      setPosition(0);
      break;
    default:
      break;
  }
  // Set before the call, since the backend may report back from inside play().
  running_ = true;
  player_->play();
}

// Does not set the paused state itself; that follows from the backend's report in onPlayback.
// During loading it just withdraws the waiting play.
void QtAudioPlayer::pause() {
  wantPlaying_ = false;
  running_ = false;
  if (state() == State::playing) player_->pause();
}

void QtAudioPlayer::stop() {
  wantPlaying_ = false;
  running_ = false;
  pendingSeek_.reset();
  // During loading the load itself goes on and ends in stopped, with the waiting play and seek
  // dropped.
  if (state() == State::empty || state() == State::failed || state() == State::loading) return;
  player_->stop();
  player_->setPosition(0);
  setPosition(0);
  setState(State::stopped);
}

// Clamps the target to the clip: with a duration of 5000, 9000 becomes 5000 and -20 becomes 0.
// While the duration is still 0 there is no upper bound.
void QtAudioPlayer::seek(qint64 positionMs) {
  positionMs = std::max<qint64>(0, positionMs);
  if (duration() > 0) positionMs = std::min(positionMs, duration());
  if (state() == State::loading) {
    pendingSeek_ = positionMs;
    return;
  }
  if (state() == State::empty || state() == State::failed) return;
  // Leaves completed first; otherwise the next play() would rewind to 0 and lose this position.
  if (state() == State::completed) setState(State::paused);
  player_->setPosition(positionMs);
  setPosition(positionMs);
}

void QtAudioPlayer::setRate(double rate) {
  // Written as a negation so that NaN is refused along with zero and negative rates.
  if (!(rate > 0)) return;
  setRateValue(rate);
  player_->setPlaybackRate(rate);
}

void QtAudioPlayer::setLoop(bool loop) { setLoopValue(loop); }

void QtAudioPlayer::onStatus() {
  switch (player_->mediaStatus()) {
    case QMediaPlayer::LoadedMedia:
      // A loaded status outside loading is ignored, or it would set a clip in use back to stopped.
      if (state() != State::loading) return;
      setDuration(player_->duration());
      player_->setPlaybackRate(rate());
      setState(State::stopped);
      // The seek comes before the waiting play, so playback starts from the requested position.
      if (pendingSeek_) {
        player_->setPosition(*pendingSeek_);
        setPosition(*pendingSeek_);
        pendingSeek_.reset();
      }
      if (wantPlaying_) {
        wantPlaying_ = false;
        running_ = true;
        player_->play();
      }
      return;
    case QMediaPlayer::EndOfMedia:
      // The backend may have said it stopped before it says why; the status alone decides.
      if (!running_) return;
      // The end can arrive before playing was reported; listeners then still see playing before
      // the end.
      if (state() != State::playing) setState(State::playing);
      if (loops()) {
        reachEnd();
        // The framework may still count itself as playing, and a play then does nothing.
        player_->stop();
        player_->setPosition(0);
        setPosition(0);
        player_->play();
      } else {
        // Cleared before reachEnd(), so a listener that calls play() on ended keeps the flag it
        // sets.
        running_ = false;
        reachEnd();
      }
      return;
    case QMediaPlayer::InvalidMedia:
      wantPlaying_ = false;
      running_ = false;
      // The error signal may have reported this failure already; the test avoids a second failed.
      if (state() != State::failed) fail(QStringLiteral("无法播放音频"));
      return;
    default:
      return;
  }
}

void QtAudioPlayer::onPlayback() {
  // Playback reports in these states, such as a late stop from the previous clip during loading,
  // must not change the state.
  if (state() == State::failed || state() == State::loading || state() == State::empty) return;
  switch (player_->playbackState()) {
    case QMediaPlayer::PlayingState:
      setState(State::playing);
      return;
    case QMediaPlayer::PausedState:
      setState(State::paused);
      return;
    case QMediaPlayer::StoppedState:
      // A stop asked for is set by stop(); one while playing is the clip's end, which its
      // status tells (it may come after this).
      if (running_) return;
      if (state() == State::playing || state() == State::paused) {
        // At the clip's end the state is left to onStatus, which makes it completed.
        if (player_->mediaStatus() != QMediaPlayer::EndOfMedia) setState(State::stopped);
      }
      return;
  }
}

}  // namespace hz::media
