#pragma once

// The stethoscope player's life cycle without its widgets: which recording of the shown item
// the window's audio player holds, play and pause, restart, seeking, loop and speed, the
// end of a clip, and what happens when the page hands in a new item or its fetched file.
#include "trainers/core/auscultation_records.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <optional>
#include <utility>

namespace hz::media { class AudioPlayer; }

namespace hz::trainers {

struct StethoscopeInputs {
  AuscultationQuestion item;
  std::optional<QString> audioFile;  // the fetched file; none while fetching or after a failure
  bool loading = false;
  double downloadProgress = 0;  // 0..1
  bool heart = true;
  // A self-test question not answered yet: what names the answer (the sound's character) is
  // not shown.
  bool concealed = false;
};

class StethoscopeSession : public QObject {
  Q_OBJECT
 public:
  enum class PlayState { stopped, playing, paused, completed };
  static constexpr qint64 kDefaultDurationMs = 15000;

  StethoscopeSession(media::AudioPlayer& player, StethoscopeInputs inputs, QObject* parent = nullptr);
  ~StethoscopeSession() override;

  // New inputs from the page: another item stops the clip (and loads the next one once it is
  // fetched); a newly fetched file is loaded; nothing else touches the player.
  void setInputs(StethoscopeInputs inputs);
  const StethoscopeInputs& inputs() const { return inputs_; }

  // The notice to show when there is nothing to play yet, else none.
  std::optional<QString> togglePlayPause();
  void restart();
  // Dragging moves the shown position only; the release seeks.
  void dragTo(qint64 ms);
  void releaseSeek(qint64 ms);
  void toggleLoop();
  void cycleSpeed();

  PlayState playState() const { return state_; }
  qint64 position() const { return position_; }
  qint64 duration() const { return duration_; }
  qint64 seekMaximum() const { return duration_ >= 1 ? duration_ : kDefaultDurationMs; }
  double progress() const;
  bool loops() const { return loop_; }
  double speed() const { return speed_; }
  QString speedText() const;
  const std::optional<QString>& loadedKey() const { return loadedKey_; }

  // The recording to play for the current inputs: its key and source.
  std::optional<std::pair<QString, QUrl>> resolveSource() const;
  static QString formatDuration(qint64 ms);
  static inline const QString kNoSourceNotice = QStringLiteral("当前听诊切片音频准备中，请稍候...");

 Q_SIGNALS:
  void changed();

 private:
  bool ownsPlayer() const;
  void setupSource();
  void stopAndReload(bool reload);
  void loadInto(const std::pair<QString, QUrl>& source);
  void onPlayerState();

  QPointer<media::AudioPlayer> player_;
  StethoscopeInputs inputs_;
  std::optional<QString> loadedKey_;
  QUrl loadedUrl_;
  PlayState state_ = PlayState::stopped;
  qint64 position_ = 0;
  qint64 duration_ = kDefaultDurationMs;
  bool loop_ = true;
  double speed_ = 1.0;
  bool disposed_ = false;
  QList<QMetaObject::Connection> connections_;
};

}  // namespace hz::trainers
