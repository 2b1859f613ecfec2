#pragma once

#include "media/audio/audio_player.h"

#include <QStringList>

#include <optional>

namespace hz::test {

// An audio player for tests: it plays nothing and moves only when the test says so. Every
// call is logged ("load <url>", "play", "pause", "stop", "seek <ms>", "rate <r>", "loop on|off");
// loading ends with `finishLoading` or `failLoading`, time passes with `advance`. It follows
// the interface's states as the real player does (calls while loading apply once loaded).
class ScriptedAudioPlayer : public media::AudioPlayer {
  Q_OBJECT
 public:
  using media::AudioPlayer::AudioPlayer;

  void load(const QUrl& source) override;
  void play() override;
  void pause() override;
  void stop() override;
  void seek(qint64 positionMs) override;
  void setRate(double rate) override;
  void setLoop(bool loop) override;

  void finishLoading(qint64 durationMs);
  void failLoading(const QString& why);
  // Plays on for `ms` of wall time (scaled by the rate) while playing, through the end.
  void advance(qint64 ms);

  QStringList calls;

 private:
  bool wantPlaying_ = false;
  std::optional<qint64> pendingSeek_;
};

}  // namespace hz::test
