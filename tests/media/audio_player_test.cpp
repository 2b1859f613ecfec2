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
  player.play();  // nothing loaded: nothing happens
  EXPECT_EQ(player.state(), State::empty);

  player.load(QUrl::fromLocalFile(QStringLiteral("/sounds/heart.wav")));
  player.seek(300);  // while loading: applies once loaded
  player.play();
  EXPECT_EQ(player.state(), State::loading);
  player.finishLoading(1000);
  EXPECT_EQ(player.state(), State::playing);
  EXPECT_EQ(player.position(), 300);
  EXPECT_EQ(player.duration(), 1000);
  ASSERT_EQ(durations.size(), 1);

  player.setRate(2.0);
  player.advance(200);  // 400 ms of the clip at double speed
  EXPECT_EQ(player.position(), 700);
  player.pause();
  player.advance(1000);
  EXPECT_EQ(player.position(), 700);  // paused: time does not move it
  player.play();
  player.advance(500);
  EXPECT_EQ(player.state(), State::completed);
  EXPECT_EQ(ended.size(), 1);

  // Looping: each round ends with `ended`, and it plays on.
  player.setLoop(true);
  player.play();  // from the start again
  EXPECT_EQ(player.position(), 0);
  player.advance(1100);  // 2200 ms of the clip: two rounds and 200 ms
  EXPECT_EQ(ended.size(), 3);
  EXPECT_EQ(player.state(), State::playing);
  EXPECT_EQ(player.position(), 200);

  player.stop();
  EXPECT_EQ(player.state(), State::stopped);
  EXPECT_EQ(player.position(), 0);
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
  player.play();
  player.failLoading(QStringLiteral("unreadable"));
  EXPECT_EQ(player.state(), State::failed);
  EXPECT_EQ(player.errorText(), QStringLiteral("unreadable"));
  ASSERT_EQ(failed.size(), 1);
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
  const int samples = rate * ms / 1000;
  QByteArray data(samples * 2, '\0');
  QByteArray out;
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
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(out);
}

TEST(QtAudioPlayer, RefusesWhatIsNotALocalFileOrAResource) {
  QtAudioPlayer player;
  QSignalSpy failed(&player, &AudioPlayer::failed);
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
  ASSERT_TRUE(hz::test::waitUntil([&] { return player.state() != State::loading; }, 10000))
      << "still loading";
  if (player.state() == State::failed) GTEST_SKIP() << "the media backend cannot play here: " << player.errorText().toStdString();
  ASSERT_TRUE(hz::test::waitUntil([&] { return !ended.isEmpty(); }, 10000)) << int(player.state());
  EXPECT_EQ(player.state(), State::completed);
  EXPECT_NEAR(player.duration(), 300, 30);
}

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
