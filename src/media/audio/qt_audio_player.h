#pragma once

#include "media/audio/audio_player.h"

#include <QMediaPlayer>

#include <functional>

#include <memory>
#include <optional>

namespace hz::media {

// What the player needs of the media framework: QMediaPlayer's calls and signals, so that a
// test can send them in the orders the framework's backends do.
class MediaBackend : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  virtual void setSource(const QUrl& source) = 0;
  virtual void play() = 0;
  virtual void pause() = 0;
  virtual void stop() = 0;
  virtual void setPosition(qint64 positionMs) = 0;
  virtual void setPlaybackRate(double rate) = 0;
  virtual QMediaPlayer::MediaStatus mediaStatus() const = 0;
  virtual QMediaPlayer::PlaybackState playbackState() const = 0;
  virtual qint64 duration() const = 0;

 Q_SIGNALS:
  void mediaStatusChanged();
  void playbackStateChanged();
  void positionChanged(qint64 positionMs);
  void durationChanged(qint64 durationMs);
  void errorOccurred(QMediaPlayer::Error error, const QString& text);
};

// QMediaPlayer with a QAudioOutput on the default output device, made on first use: making
// it loads the multimedia plugin and asks the sound server for its devices (tens of
// milliseconds), which a window that never plays a sound should not wait for.
std::unique_ptr<MediaBackend> makeQtMediaBackend();

// A backend that `make`s the one it forwards to when it is first asked to do something. Until
// then it holds no media: stop() and an empty source change nothing, and it reports no media,
// stopped and no duration, as a new player does.
std::unique_ptr<MediaBackend> deferredMediaBackend(std::function<std::unique_ptr<MediaBackend>()> make);

// The audio player over Qt Multimedia. The loop is kept here, not by the backend, so that
// every round ends with `ended` as the interface says.
class QtAudioPlayer : public AudioPlayer {
  Q_OBJECT
 public:
  explicit QtAudioPlayer(QObject* parent = nullptr);
  explicit QtAudioPlayer(std::unique_ptr<MediaBackend> backend, QObject* parent = nullptr);
  ~QtAudioPlayer() override;

  void load(const QUrl& source) override;
  void play() override;
  void pause() override;
  void stop() override;
  void seek(qint64 positionMs) override;
  void setRate(double rate) override;
  void setLoop(bool loop) override;

 private:
  void onStatus();
  void onPlayback();

  std::unique_ptr<MediaBackend> player_;
  bool wantPlaying_ = false;  // play() asked for while loading
  // Playing was asked for and neither a pause, a stop nor the clip's end has come since: the
  // end of the clip is then told by the media status alone, whichever signal comes first.
  bool running_ = false;
  std::optional<qint64> pendingSeek_;
};

}  // namespace hz::media
