#pragma once

#include "media/audio/audio_player.h"

#include <memory>
#include <optional>

class QAudioOutput;
class QMediaPlayer;

namespace hz::media {

// The audio player over Qt Multimedia (QMediaPlayer with a QAudioOutput on the default
// output device). The loop is kept here, not by the backend, so that every round ends with
// `ended` as the interface says.
class QtAudioPlayer : public AudioPlayer {
  Q_OBJECT
 public:
  explicit QtAudioPlayer(QObject* parent = nullptr);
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

  std::unique_ptr<QAudioOutput> output_;
  std::unique_ptr<QMediaPlayer> player_;
  bool wantPlaying_ = false;  // play() asked for while loading
  std::optional<qint64> pendingSeek_;
};

}  // namespace hz::media
