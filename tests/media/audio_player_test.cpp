/*
 * Checks audio playback on several levels: the scripted player that stands in for the real one,
 * QtAudioPlayer on a scripted backend, QtAudioPlayer on the machine's own media framework, and the
 * player each engine hands out. Calls go down from the player to the backend, and the backend's
 * signals come back up and decide the player's state. Since the scripted backend moves only when
 * told to, tests must call loaded() after load() before a clip can play. Signal spies record what
 * the player announces.
 */
#include "channel/messenger.h"
#include "engine/engine.h"
#include "engine/process.h"
#include "media/audio/media_area.h"
#include "media/audio/qt_audio_player.h"
#include "support/forward_messenger.h"
#include "support/scripted_audio_player.h"
#include "support/test_env.h"

#include <QAudioDevice>
#include <QFile>
#include <QMediaDevices>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

namespace hz::media {
namespace {

using State = AudioPlayer::State;
using hz::test::ScriptedAudioPlayer;

// Lists the states in the order they were announced, so a test can check the whole path and not
// only where it ended.
QList<State> statesOf(const QSignalSpy& spy) {
  QList<State> out;
  for (const auto& args : spy) out << args.first().value<State>();
  return out;
}

TEST(ScriptedAudioPlayer, GoesThroughLoadPlayEndAndLoopAsThePlayerDoes) {
  ScriptedAudioPlayer player;
  QSignalSpy states(&player, &AudioPlayer::stateChanged);
  QSignalSpy ended(&player, &AudioPlayer::ended);
  QSignalSpy durations(&player, &AudioPlayer::durationChanged);
  EXPECT_EQ(player.state(), State::empty);
  // The call has no effect, yet it is still recorded, which is why the list of calls at the end
  // starts with "play".
  player.play();  // nothing loaded: nothing happens
  EXPECT_EQ(player.state(), State::empty);

  player.load(QUrl::fromLocalFile(QStringLiteral("/sounds/heart.wav")));
  // Both the seek and the play are held back until finishLoading, which then starts the clip at
  // 300 rather than 0.
  player.seek(300);  // while loading: applies once loaded
  player.play();
  EXPECT_EQ(player.state(), State::loading);
  player.finishLoading(1000);
  EXPECT_EQ(player.state(), State::playing);
  EXPECT_EQ(player.position(), 300);
  EXPECT_EQ(player.duration(), 1000);
  ASSERT_EQ(durations.size(), 1);

  player.setRate(2.0);
  // The clip moves by time multiplied by rate: 200 * 2 = 400, so 300 becomes 700.
  player.advance(200);  // 400 ms of the clip at double speed
  EXPECT_EQ(player.position(), 700);
  player.pause();
  player.advance(1000);
  EXPECT_EQ(player.position(), 700);  // paused: time does not move it
  player.play();
  // 500 ms at double speed would reach 1700, beyond the 1000 ms of the clip, so it completes and
  // `ended` is sent once.
  player.advance(500);
  EXPECT_EQ(player.state(), State::completed);
  EXPECT_EQ(ended.size(), 1);

  // Looping: each round ends with `ended`, and it plays on.
  player.setLoop(true);
  player.play();  // from the start again
  EXPECT_EQ(player.position(), 0);
  player.advance(1100);  // 2200 ms of the clip: two rounds and 200 ms
  // One `ended` from the first run plus two from the loop. The rounds change no state, so the list
  // below has a single playing entry for them.
  EXPECT_EQ(ended.size(), 3);
  EXPECT_EQ(player.state(), State::playing);
  EXPECT_EQ(player.position(), 200);

  player.stop();
  EXPECT_EQ(player.state(), State::stopped);
  EXPECT_EQ(player.position(), 0);
  // A finished load passes through stopped before the held-back play takes effect, hence the
  // stopped between loading and playing.
  EXPECT_EQ(statesOf(states), (QList<State>{State::loading, State::stopped, State::playing, State::paused,
                                            State::playing, State::completed, State::playing, State::stopped}));
  EXPECT_EQ(player.calls, (QStringList{QStringLiteral("play"), QStringLiteral("load file:///sounds/heart.wav"),
                                       QStringLiteral("seek 300"), QStringLiteral("play"), QStringLiteral("rate 2"),
                                       QStringLiteral("pause"), QStringLiteral("play"), QStringLiteral("loop on"),
                                       QStringLiteral("play"), QStringLiteral("stop")}));
}

TEST(ScriptedAudioPlayer, AFailedLoadSaysWhyAndANewLoadStartsOver) {
  ScriptedAudioPlayer player;
  QSignalSpy failed(&player, &AudioPlayer::failed);
  player.load(QUrl::fromLocalFile(QStringLiteral("/sounds/broken.wav")));
  // This wish to play belongs to the broken clip. It must be dropped with it, or the next clip
  // would start on its own once loaded.
  player.play();
  player.failLoading(QStringLiteral("unreadable"));
  EXPECT_EQ(player.state(), State::failed);
  EXPECT_EQ(player.errorText(), QStringLiteral("unreadable"));
  ASSERT_EQ(failed.size(), 1);
  // A failed clip cannot be played; only a new load leads out of this state.
  player.play();
  EXPECT_EQ(player.state(), State::failed);
  player.load(QUrl::fromLocalFile(QStringLiteral("/sounds/lung.wav")));
  EXPECT_EQ(player.state(), State::loading);
  EXPECT_TRUE(player.errorText().isEmpty());
  player.finishLoading(500);
  EXPECT_EQ(player.state(), State::stopped);  // no play was asked for this clip
}

// A WAV of silence: 16-bit mono PCM.
void writeWav(const QString& path, int ms, int rate = 8000) {
  // 50 ms at 8000 samples per second make 400 samples, which is 800 bytes of data at two bytes
  // each.
  const int samples = rate * ms / 1000;
  QByteArray data(samples * 2, '\0');
  QByteArray out;
  // The file format wants its numbers in little-endian order, so they are converted rather than
  // copied from memory.
  auto u32 = [&](quint32 v) {
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
  };
  auto u16 = [&](quint16 v) {
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
  };
  out.append("RIFF");
  // This size leaves out the first eight bytes of the file: 36 bytes of header remain, plus the
  // data.
  u32(36 + data.size());
  out.append("WAVEfmt ");
  u32(16);
  u16(1);
  u16(1);
  u32(rate);
  u32(rate * 2);
  u16(2);
  u16(16);
  out.append("data");
  u32(data.size());
  out.append(data);
  QFile f(path);
  // In a helper this ends only the helper; the calling test goes on.
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(out);
}

// The media framework as a script: the test says which status and playback state it is in
// and sends the signals in the order a backend would.
class ScriptedBackend : public MediaBackend {
 public:
  void setSource(const QUrl& source) override {
    calls << QStringLiteral("source ") + source.fileName();
    // No signal is sent here: the clip stays in loading until the test calls loaded().
    status = QMediaPlayer::LoadingMedia;
  }
  // As QMediaPlayer: play while playing and stop while stopped do nothing.
  void play() override {
    // Recorded before the early return, so the tests also see a play that changed nothing.
    calls << QStringLiteral("play");
    if (playback == QMediaPlayer::PlayingState) return;
    playback = QMediaPlayer::PlayingState;
    Q_EMIT playbackStateChanged();
  }
  void pause() override {
    calls << QStringLiteral("pause");
    playback = QMediaPlayer::PausedState;
    Q_EMIT playbackStateChanged();
  }
  void stop() override {
    // Unlike play and pause, stop leaves no entry in calls. This matters to reachEnd, which takes
    // a new entry as a sign of a restart.
    if (playback == QMediaPlayer::StoppedState) return;
    playback = QMediaPlayer::StoppedState;
    Q_EMIT playbackStateChanged();
  }
  void setPosition(qint64 ms) override { calls << QStringLiteral("seek %1").arg(ms); }
  void setPlaybackRate(double) override {}
  QMediaPlayer::MediaStatus mediaStatus() const override { return status; }
  QMediaPlayer::PlaybackState playbackState() const override { return playback; }
  // A fixed length whatever the file holds, so a test can tell the backend's answer from the real
  // length of the clip.
  qint64 duration() const override { return 8000; }

  void loaded() {
    status = QMediaPlayer::LoadedMedia;
    Q_EMIT mediaStatusChanged();
  }
  // The clip's end: the framework stops and says the media ended, in either order.
  void reachEnd(bool stoppedFirst) {
    if (stoppedFirst) {
      playback = QMediaPlayer::StoppedState;
      Q_EMIT playbackStateChanged();
      status = QMediaPlayer::EndOfMedia;
      Q_EMIT mediaStatusChanged();
    } else {
      // The player answers the signal before Q_EMIT returns. If it called the backend meanwhile,
      // the list has grown and the clip is running again, so stopping it here would end the new
      // round.
      const qsizetype before = calls.size();
      status = QMediaPlayer::EndOfMedia;
      Q_EMIT mediaStatusChanged();
      if (calls.size() != before) return;  // the player restarted it: no stop of its own follows
      playback = QMediaPlayer::StoppedState;
      Q_EMIT playbackStateChanged();
    }
  }

  QMediaPlayer::MediaStatus status = QMediaPlayer::NoMedia;
  QMediaPlayer::PlaybackState playback = QMediaPlayer::StoppedState;
  QStringList calls;
};

// The end takes two signals, and their order is not fixed. A stop seen first must not be taken as
// final, and the end must be counted once, not once for each signal. All four pairings of order
// and looping are tried.
TEST(QtAudioPlayer, TheLoopGoesRoundAndTheEndIsReachedWhicheverSignalComesFirst) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("murmur.wav"));
  writeWav(path, 50);
  for (bool stoppedFirst : {false, true})
    for (bool loop : {true, false}) {
      SCOPED_TRACE(std::string(stoppedFirst ? "stopped first" : "end of media first") + (loop ? ", looping" : ", once"));
      auto owned = std::make_unique<ScriptedBackend>();
      // The player takes ownership of the backend, so this pointer is good only as long as the
      // player lives.
      ScriptedBackend* backend = owned.get();
      QtAudioPlayer player(std::move(owned));
      QSignalSpy ended(&player, &AudioPlayer::ended);
      player.setLoop(loop);
      player.load(QUrl::fromLocalFile(path));
      player.play();
      // Play was asked for while the clip was still loading; it takes effect only now.
      backend->loaded();
      ASSERT_EQ(player.state(), State::playing);
      // Drops the first play, so that the count below covers the restarts only.
      backend->calls.clear();
      for (int round = 1; round <= 3; ++round) {
        backend->reachEnd(stoppedFirst);
        EXPECT_EQ(ended.size(), loop ? round : 1);
        if (!loop) break;
        EXPECT_EQ(player.state(), State::playing) << "round " << round;
        EXPECT_EQ(backend->playback, QMediaPlayer::PlayingState) << "round " << round << ": the framework plays on";
        EXPECT_EQ(player.position(), 0);
      }
      if (loop) {
        // One play for each of the three rounds: a second one in the same round would mean that
        // both signals had restarted the clip.
        EXPECT_EQ(backend->calls.count(QStringLiteral("play")), 3);
        player.stop();
        EXPECT_EQ(player.state(), State::stopped);
      } else {
        EXPECT_EQ(player.state(), State::completed);
        EXPECT_EQ(player.position(), player.duration());
        // Without a loop the player must leave the backend alone once the end is reached.
        EXPECT_FALSE(backend->calls.contains(QStringLiteral("play")));
      }
    }
}

// Pausing and stopping also send playback signals. Looping is switched on because a wrong guess
// would then show at once, as a restart or as an `ended` nobody should get.
TEST(QtAudioPlayer, AStopOrPauseAskedForIsNotTakenForTheEnd) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("breath.wav"));
  writeWav(path, 50);
  auto owned = std::make_unique<ScriptedBackend>();
  ScriptedBackend* backend = owned.get();
  QtAudioPlayer player(std::move(owned));
  QSignalSpy ended(&player, &AudioPlayer::ended);
  player.setLoop(true);
  player.load(QUrl::fromLocalFile(path));
  backend->loaded();
  player.play();
  player.pause();
  EXPECT_EQ(player.state(), State::paused);
  player.stop();
  EXPECT_EQ(player.state(), State::stopped);
  // The status arrives after the stop, and the player has to ignore it: the stop that was asked
  // for counts for more than an end reported late.
  backend->status = QMediaPlayer::EndOfMedia;  // a late status of the stopped clip
  Q_EMIT backend->mediaStatusChanged();
  EXPECT_EQ(player.state(), State::stopped);
  EXPECT_EQ(ended.size(), 0);
}

TEST(QtAudioPlayer, TheDeferredBackendIsMadeAtTheFirstPlayableLoadAndPassesItsSignalsOn) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("pulse.wav"));
  writeWav(path, 50);
  int made = 0;
  // Set by the factory only, so it must not be used before the check that one backend was made.
  ScriptedBackend* backend = nullptr;
  QtAudioPlayer player(deferredMediaBackend([&made, &backend]() -> std::unique_ptr<MediaBackend> {
    ++made;
    auto owned = std::make_unique<ScriptedBackend>();
    backend = owned.get();
    return owned;
  }));
  // Nothing that needs no media makes the backend.
  player.stop();
  player.setLoop(true);
  // A missing file is refused before any backend is needed, so the count stays at 0.
  player.load(QUrl::fromLocalFile(dir.filePath(QStringLiteral("missing.wav"))));
  EXPECT_EQ(player.state(), State::failed);
  EXPECT_EQ(made, 0);
  player.load(QUrl::fromLocalFile(path));
  ASSERT_EQ(made, 1);
  EXPECT_EQ(player.state(), State::loading);
  EXPECT_TRUE(backend->calls.contains(QStringLiteral("source pulse.wav")));
  player.play();
  backend->loaded();  // through the deferred backend's forwarding only
  EXPECT_EQ(player.state(), State::playing);
  // The 8000 comes from the scripted backend, not from the 50 ms file, so the duration was passed
  // through the deferred one.
  EXPECT_EQ(player.duration(), 8000);
  player.pause();
  player.stop();
  EXPECT_EQ(player.state(), State::stopped);
  EXPECT_EQ(made, 1);
}

TEST(QtAudioPlayer, RefusesWhatIsNotALocalFileOrAResource) {
  QtAudioPlayer player;
  QSignalSpy failed(&player, &AudioPlayer::failed);
  // Three kinds of refusal: a web address, a local file that does not exist, and a path that
  // exists but is a folder. The same player takes them one after another, and each has to send its
  // own `failed` although the state is failed already.
  for (const QUrl& url : {QUrl(QStringLiteral("https://example.org/a.wav")), QUrl::fromLocalFile(QStringLiteral("/no/such.wav")),
                          QUrl(QStringLiteral("file:///dev"))}) {
    player.load(url);
    EXPECT_EQ(player.state(), State::failed) << url.toString().toStdString();
  }
  EXPECT_EQ(failed.size(), 3);
}

TEST(QtAudioPlayer, PlaysAShortClipToItsEnd) {
  // GStreamer's automatic sink has no silent fallback: without a sound server nothing plays.
  if (QMediaDevices::audioOutputs().isEmpty())
    GTEST_SKIP() << "no audio output device on this machine (no sound server), so the real player cannot play";
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("beat.wav"));
  writeWav(path, 300);
  QtAudioPlayer player;
  QSignalSpy ended(&player, &AudioPlayer::ended);
  player.load(QUrl::fromLocalFile(path));
  player.play();
  // Loading finishes through the event loop, so the test waits instead of reading the state
  // straight after play().
  ASSERT_TRUE(hz::test::waitUntil([&] { return player.state() != State::loading; }, 10000))
      << "still loading";
  // Having an output device does not mean that the framework can decode or play here, so a failure
  // to load skips the test.
  if (player.state() == State::failed) GTEST_SKIP() << "the media backend cannot play here: " << player.errorText().toStdString();
  ASSERT_TRUE(hz::test::waitUntil([&] { return !ended.isEmpty(); }, 10000)) << int(player.state());
  EXPECT_EQ(player.state(), State::completed);
  // The framework's length may differ a little from the 300 ms written, so 30 ms either way are
  // accepted.
  EXPECT_NEAR(player.duration(), 300, 30);
}

// Both engines share one process object but have a messenger each, as two windows of the app
// would. A player kept by the process instead of by the engine would fail the comparison of the
// two addresses.
TEST(MediaArea, EachWindowHasItsOwnAudioPlayer) {
  QTemporaryDir dir;
  engine::Process::Options o;
  o.preferenceStorePath = dir.filePath(QStringLiteral("prefs.sqlite"));
  o.crashLogPath = dir.filePath(QStringLiteral("crash.txt"));
  engine::Process process(o);
  channel::MessengerPair first, second;
  engine::Engine a(process, engine::parseLaunchArguments({}), std::make_unique<hz::test::ForwardMessenger>(first.second()));
  engine::Engine b(process, engine::parseLaunchArguments({}), std::make_unique<hz::test::ForwardMessenger>(second.second()));
  registerCore(a);
  registerCore(b);
  AudioPlayer& player = a.get<AudioPlayer>();
  EXPECT_EQ(&a.get<AudioPlayer>(), &player);  // one per window, shared by its pages
  EXPECT_NE(&b.get<AudioPlayer>(), &player);
  EXPECT_NE(dynamic_cast<QtAudioPlayer*>(&player), nullptr);
  // A clip loaded in one window is not another's.
  player.load(QUrl::fromLocalFile(dir.filePath(QStringLiteral("missing.wav"))));
  EXPECT_EQ(player.state(), State::failed);
  EXPECT_EQ(b.get<AudioPlayer>().state(), State::empty);
}

}  // namespace
}  // namespace hz::media
