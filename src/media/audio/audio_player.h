#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

namespace hz::media {

// The window's audio player: one per engine, shared by every page that plays sounds (the
// page on show owns what plays; a new `load` replaces the clip). Sources are local files
// or the application's resources; remote sounds are downloaded and checked first.
//
// States: empty (nothing loaded) → loading → stopped (loaded, at rest) ⇄ playing ⇄ paused;
// at the end of a clip the player is completed and `ended` is sent (with the loop on, it
// starts again instead and sends `ended` each time round); a clip that cannot be read is
// failed, with `errorText`. Calls made while loading apply once it is loaded.
class AudioPlayer : public QObject {
  Q_OBJECT
 public:
  enum class State { empty, loading, stopped, playing, paused, completed, failed };
  Q_ENUM(State)

  using QObject::QObject;

  virtual void load(const QUrl& source) = 0;
  virtual void play() = 0;
  virtual void pause() = 0;
  // Stops and goes back to the start, keeping the clip.
  virtual void stop() = 0;
  virtual void seek(qint64 positionMs) = 0;
  virtual void setRate(double rate) = 0;
  virtual void setLoop(bool loop) = 0;

  State state() const { return state_; }
  QUrl source() const { return source_; }
  qint64 position() const { return position_; }
  qint64 duration() const { return duration_; }
  double rate() const { return rate_; }
  bool loops() const { return loop_; }
  QString errorText() const { return errorText_; }

  // Whether a source is one the player accepts (a local file or a resource).
  static bool isPlayableSource(const QUrl& source);

 Q_SIGNALS:
  void stateChanged(hz::media::AudioPlayer::State state);
  void positionChanged(qint64 positionMs);
  void durationChanged(qint64 durationMs);
  // The clip reached its end (each time round while looping).
  void ended();
  void failed(const QString& why);

 protected:
  // For implementations: they keep the shared state and send the signals through these.
  void setState(State state);
  void setPosition(qint64 positionMs);
  void setDuration(qint64 durationMs);
  void setSource(const QUrl& source) { source_ = source; }
  void setRateValue(double rate) { rate_ = rate; }
  void setLoopValue(bool loop) { loop_ = loop; }
  void fail(const QString& why);
  void reachEnd();

 private:
  State state_ = State::empty;
  QUrl source_;
  qint64 position_ = 0;
  qint64 duration_ = 0;
  double rate_ = 1.0;
  bool loop_ = false;
  QString errorText_;
};

}  // namespace hz::media
