/*
 * Holds the play state of one recording on top of an audio player that it shares with other views.
 * Player signals come in through the connections made in the constructor, and those that touch the
 * state are dropped unless the player still holds this session's clip. User actions and new inputs
 * go the other way: resolveSource() picks a source, loadInto() hands it to the player. loadedKey_
 * and loadedUrl_ record what was handed over and decide that ownership. Changes are announced
 * through changed().
 */
#include "trainers/player/stethoscope_session.h"

#include "base/log.h"
#include "media/audio/audio_player.h"
#include "trainers/core/sound_bank_service.h"

#include <QFileInfo>
#include <QTimer>

#include <algorithm>

namespace hz::trainers {

using media::AudioPlayer;

StethoscopeSession::StethoscopeSession(AudioPlayer& player, StethoscopeInputs inputs, QObject* parent)
    : QObject(parent), player_(&player), inputs_(std::move(inputs)) {
  connections_ << connect(&player, &AudioPlayer::stateChanged, this, [this] { onPlayerState(); });
  connections_ << connect(&player, &AudioPlayer::positionChanged, this, [this](qint64 ms) {
    if (disposed_ || !ownsPlayer()) return;
    position_ = ms;
    Q_EMIT changed();
  });
  connections_ << connect(&player, &AudioPlayer::durationChanged, this, [this](qint64 ms) {
    // A length below 1 ms is dropped, so duration_ keeps its last value, at first the 15 s
    // default.
    if (disposed_ || !ownsPlayer() || ms < 1) return;
    duration_ = ms;
    Q_EMIT changed();
  });
  connections_ << connect(&player, &AudioPlayer::ended, this, [this] {
    if (disposed_ || !ownsPlayer()) return;
    // With the loop on the player starts the clip again itself.
    position_ = 0;
    if (!loop_) state_ = PlayState::completed;
    Q_EMIT changed();
  });
  // This handler just logs; the play state follows when onPlayerState() sees the failed state.
  connections_ << connect(&player, &AudioPlayer::failed, this, [](const QString& why) {
    base::logLine(QStringLiteral("[AuscultationStethoscopeView] 音频操作容错: ") + why);
  });
  if (!inputs_.loading) setupSource();
}

StethoscopeSession::~StethoscopeSession() {
  disposed_ = true;
  // Cut first, so that the stop below cannot signal back into an object being destroyed.
  for (const auto& c : connections_) disconnect(c);
  // The window's player is shared: a clip of this view does not play on without it.
  if (player_ && ownsPlayer()) player_->stop();
}

bool StethoscopeSession::ownsPlayer() const {
  // Another view that loads a different URL takes the player over without telling this session. A
  // true result also means that loadedKey_ is set, which is why callers may dereference it.
  return player_ && loadedKey_ && player_->source() == loadedUrl_;
}

void StethoscopeSession::onPlayerState() {
  if (disposed_ || !ownsPlayer()) return;
  switch (player_->state()) {
    case AudioPlayer::State::playing: state_ = PlayState::playing; break;
    case AudioPlayer::State::paused: state_ = PlayState::paused; break;
    case AudioPlayer::State::completed: state_ = PlayState::completed; break;
    case AudioPlayer::State::stopped: state_ = PlayState::stopped; break;
    case AudioPlayer::State::failed:
      // The source is tried again at the next play.
      state_ = PlayState::stopped;
      // Without a key ownsPlayer() is false, which sends the next play or restart through
      // loadInto().
      loadedKey_.reset();
      loadedUrl_.clear();
      break;
    case AudioPlayer::State::empty:
    case AudioPlayer::State::loading: return;
  }
  Q_EMIT changed();
}

// A fetched file wins, even while loading is set; then comes the bundled asset. A heart item with
// the file name a.mp3 gives the key "asset:auscultation/heart/a.mp3". The prefix keeps files and
// assets apart in the key.
std::optional<std::pair<QString, QUrl>> StethoscopeSession::resolveSource() const {
  if (inputs_.audioFile && QFileInfo(*inputs_.audioFile).isFile())
    return std::pair{QStringLiteral("file:") + *inputs_.audioFile, QUrl::fromLocalFile(*inputs_.audioFile)};
  if (inputs_.loading) return std::nullopt;
  if (!inputs_.item.audioFileName.isEmpty() && safeAudioName(inputs_.item)) {
    const QString asset = QStringLiteral("auscultation/") + (inputs_.heart ? QStringLiteral("heart") : QStringLiteral("lung")) +
                          QLatin1Char('/') + inputs_.item.audioFileName;
    // The same resource has two spellings: ":/" for the file classes and "qrc:/" for a URL.
    if (QFileInfo::exists(QStringLiteral(":/") + asset)) return std::pair{QStringLiteral("asset:") + asset, QUrl(QStringLiteral("qrc:/") + asset)};
  }
  // A network address is never handed to the player: the bank downloads it into its cache
  // first, and the page passes the cached file.
  return std::nullopt;
}

void StethoscopeSession::loadInto(const std::pair<QString, QUrl>& source) {
  player_->load(source.second);
  // Key and URL change after load(), so a signal sent from inside load() is still judged by the
  // old pair.
  loadedKey_ = source.first;
  loadedUrl_ = source.second;
  player_->setLoop(loop_);
  player_->setRate(speed_);
}

void StethoscopeSession::setupSource() {
  if (disposed_ || !player_) return;
  const auto source = resolveSource();
  if (!source) return;
  // The clip is already in the player; loading it again would interrupt it.
  if (ownsPlayer() && source->first == *loadedKey_) return;
  loadInto(*source);
  if (player_->duration() >= 1) duration_ = player_->duration();
  Q_EMIT changed();
}

void StethoscopeSession::stopAndReload(bool reload) {
  if (disposed_) return;
  position_ = 0;
  state_ = PlayState::stopped;
  if (player_ && player_->source() == loadedUrl_ && !loadedUrl_.isEmpty()) player_->stop();
  Q_EMIT changed();
  if (reload) setupSource();
}

void StethoscopeSession::setInputs(StethoscopeInputs next) {
  // The three comparisons need the old inputs, so they come before the move.
  const bool itemChanged = next.item.id != inputs_.item.id;
  const bool fileChanged = next.audioFile != inputs_.audioFile;
  const bool loadingEnded = inputs_.loading && !next.loading;
  inputs_ = std::move(next);
  if (itemChanged) {
    const QUrl previous = loadedUrl_;
    // From here ownsPlayer() is false and signals of the old clip are ignored, although it plays
    // on until the timer fires. The copied URL is what still identifies it there.
    loadedKey_.reset();
    // After the frame that shows the new item: the old clip stops; the new one is loaded
    // once it is fetched.
    QTimer::singleShot(0, this, [this, previous] {
      if (disposed_) return;
      if (player_ && !previous.isEmpty() && player_->source() == previous) player_->stop();
      loadedUrl_.clear();
      position_ = 0;
      state_ = PlayState::stopped;
      Q_EMIT changed();
      if (!inputs_.loading) setupSource();
    });
  } else if ((fileChanged || loadingEnded) && !inputs_.loading) {
    QTimer::singleShot(0, this, [this] { setupSource(); });
  }
  Q_EMIT changed();
}

std::optional<QString> StethoscopeSession::togglePlayPause() {
  if (!player_) return kNoSourceNotice;
  if (state_ == PlayState::playing) {
    player_->pause();
    return std::nullopt;
  }
  const auto source = resolveSource();
  if (!source) return kNoSourceNotice;
  if (!ownsPlayer() || source->first != *loadedKey_) loadInto(*source);
  // A finished clip starts over from the beginning instead of resuming at its end.
  if (state_ == PlayState::completed || player_->state() == AudioPlayer::State::completed) player_->seek(0);
  player_->play();
  return std::nullopt;
}

void StethoscopeSession::restart() {
  const auto source = resolveSource();
  if (!source || !player_) return;
  position_ = 0;
  if (!ownsPlayer() || source->first != *loadedKey_) loadInto(*source);
  player_->seek(0);
  player_->play();
  Q_EMIT changed();
}

void StethoscopeSession::dragTo(qint64 ms) {
  // With a clip of 12000 ms, a drag to 20000 shows 12000; without a known length the limit is
  // 15000.
  position_ = std::clamp<qint64>(ms, 0, seekMaximum());
  Q_EMIT changed();
}

void StethoscopeSession::releaseSeek(qint64 ms) {
  dragTo(ms);
  if (ownsPlayer()) player_->seek(position_);
}

void StethoscopeSession::toggleLoop() {
  loop_ = !loop_;
  if (ownsPlayer()) player_->setLoop(loop_);
  Q_EMIT changed();
}

void StethoscopeSession::cycleSpeed() {
  // Runs 1.0, 0.75, 1.25 and back to 1.0. These values are exact in binary, so comparing with ==
  // works.
  speed_ = speed_ == 1.0 ? 0.75 : speed_ == 0.75 ? 1.25 : 1.0;
  if (ownsPlayer()) player_->setRate(speed_);
  Q_EMIT changed();
}

double StethoscopeSession::progress() const {
  if (duration_ < 1) return 0;
  return std::clamp(double(position_) / double(duration_), 0.0, 1.0);
}

QString StethoscopeSession::speedText() const {
  // QString::number(1.0) would give "1", hence the fixed text.
  return (speed_ == 1.0 ? QStringLiteral("1.0") : QString::number(speed_)) + QStringLiteral("x 听诊");
}

// 65000 ms gives "01:05"; a negative time gives "00:00".
QString StethoscopeSession::formatDuration(qint64 ms) {
  const qint64 seconds = std::max<qint64>(0, ms) / 1000;
  return QStringLiteral("%1:%2").arg((seconds / 60) % 60, 2, 10, QLatin1Char('0')).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

}  // namespace hz::trainers
