// The stethoscope player's life cycle over the scripted audio player: load, play, pause,
// seek, speed, loop and the end of a clip, new items and late files; and the trace.
#include "support/scripted_audio_player.h"
#include "support/test_env.h"
#include "trainers/core/heart_sound_synth.h"
#include "trainers/core/sound_synthesis.h"
#include "trainers/player/stethoscope_session.h"
#include "trainers/player/stethoscope_trace.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace hz::trainers;
using State = StethoscopeSession::PlayState;

namespace {

class Stethoscope : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  hz::test::ScriptedAudioPlayer player;

  QString wav(const QString& name, SynthSound sound = SynthSound::normalHeart) {
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(synthesizeWav(sound, 2));
    return path;
  }
  static StethoscopeInputs inputs(const QString& id, std::optional<QString> file, bool loading = false) {
    StethoscopeInputs in;
    in.item.id = id;
    in.audioFile = std::move(file);
    in.loading = loading;
    return in;
  }
  static QStringList since(const QStringList& calls, int from) { return calls.mid(from); }
};

}  // namespace

TEST_F(Stethoscope, LoadPlayPauseSeekSpeedAndTheEnd) {
  const QString a = wav("a.wav");
  StethoscopeSession s(player, inputs("a", a));
  // Shown with its file: loaded at once, not played.
  ASSERT_FALSE(player.calls.isEmpty());
  EXPECT_EQ(player.calls.first(), "load " + QUrl::fromLocalFile(a).toString());
  EXPECT_FALSE(player.calls.contains("play"));
  EXPECT_EQ(s.duration(), StethoscopeSession::kDefaultDurationMs);
  EXPECT_EQ(StethoscopeSession::formatDuration(s.duration()), QStringLiteral("00:15"));
  player.finishLoading(8000);
  EXPECT_EQ(s.duration(), 8000);

  EXPECT_FALSE(s.togglePlayPause());
  EXPECT_EQ(s.playState(), State::playing);
  player.advance(2500);
  EXPECT_EQ(s.position(), 2500);
  EXPECT_DOUBLE_EQ(s.progress(), 2500.0 / 8000);
  s.togglePlayPause();
  EXPECT_EQ(s.playState(), State::paused);

  s.dragTo(6000);  // only what is shown
  EXPECT_EQ(s.position(), 6000);
  EXPECT_FALSE(player.calls.contains("seek 6000"));
  s.releaseSeek(6100);
  EXPECT_TRUE(player.calls.contains("seek 6100"));
  s.dragTo(99999);
  EXPECT_EQ(s.position(), 8000);  // clamped to the bar's end

  const std::vector<std::pair<double, QString>> speeds = {{0.75, "0.75x 听诊"}, {1.25, "1.25x 听诊"}, {1.0, "1.0x 听诊"}};
  for (const auto& [rate, text] : speeds) {
    s.cycleSpeed();
    EXPECT_DOUBLE_EQ(s.speed(), rate);
    EXPECT_EQ(s.speedText(), text);
    EXPECT_DOUBLE_EQ(player.rate(), rate);
  }

  // With the loop on (as it starts) the end starts the clip again.
  s.releaseSeek(7000);
  s.togglePlayPause();
  player.advance(1500);
  EXPECT_EQ(s.playState(), State::playing);
  EXPECT_EQ(s.position(), 500);
  // With it off the clip completes, and the next play starts from 0.
  s.toggleLoop();
  EXPECT_FALSE(player.loops());
  player.advance(8000);
  EXPECT_EQ(s.playState(), State::completed);
  const int before = player.calls.size();
  s.togglePlayPause();
  EXPECT_EQ(since(player.calls, before), (QStringList{"seek 0", "play"}));
  EXPECT_EQ(s.playState(), State::playing);
  EXPECT_EQ(player.position(), 0);
}

TEST_F(Stethoscope, NewItemsAndLateFiles) {
  // Shown while the page is still fetching: nothing is loaded until the file comes.
  StethoscopeSession s(player, inputs("a", std::nullopt, true));
  EXPECT_TRUE(player.calls.isEmpty());
  EXPECT_EQ(s.togglePlayPause(), StethoscopeSession::kNoSourceNotice);
  s.restart();
  EXPECT_TRUE(player.calls.isEmpty());
  const QString a = wav("a.wav");
  s.setInputs(inputs("a", a, false));
  ASSERT_TRUE(hz::test::waitUntil([&] { return !player.calls.isEmpty(); }));
  EXPECT_EQ(player.calls.first(), "load " + QUrl::fromLocalFile(a).toString());
  player.finishLoading(4000);
  s.togglePlayPause();
  player.advance(1000);

  // The same inputs again load nothing.
  const int loads = player.calls.filter("load ").size();
  s.setInputs(inputs("a", a, false));
  QCoreApplication::processEvents();
  EXPECT_EQ(player.calls.filter("load ").size(), loads);

  // Another item while playing: the clip stops and goes back to 0; the length shown stays
  // that of the last clip until the next one is read.
  s.setInputs(inputs("b", std::nullopt, true));
  ASSERT_TRUE(hz::test::waitUntil([&] { return s.playState() == State::stopped; }));
  EXPECT_EQ(s.position(), 0);
  EXPECT_EQ(player.calls.last(), QStringLiteral("stop"));
  EXPECT_EQ(s.duration(), 4000);
  const QString b = wav("b.wav", SynthSound::wheeze);
  s.setInputs(inputs("b", b, false));
  const QString loadB = "load " + QUrl::fromLocalFile(b).toString();
  ASSERT_TRUE(hz::test::waitUntil([&] { return player.calls.contains(loadB); }));
  player.finishLoading(6000);
  EXPECT_EQ(s.duration(), 6000);

  // A file that has gone and no asset: nothing to play.
  QFile::remove(b);
  s.setInputs(inputs("c", b, false));
  QCoreApplication::processEvents();
  EXPECT_FALSE(s.resolveSource());
  EXPECT_EQ(s.togglePlayPause(), StethoscopeSession::kNoSourceNotice);
}

TEST_F(Stethoscope, ALengthOfZeroAndAnotherPageOnTheSharedPlayer) {
  const QString a = wav("a.wav");
  {
    StethoscopeSession s(player, inputs("a", a));
    player.finishLoading(0);
    EXPECT_EQ(s.duration(), StethoscopeSession::kDefaultDurationMs);
    EXPECT_EQ(s.seekMaximum(), 15000);
    s.togglePlayPause();
    // Another page loads its own clip: this view no longer follows the player.
    player.load(QUrl(QStringLiteral("qrc:/other.wav")));
    player.finishLoading(1000);
    player.play();
    player.advance(300);
    EXPECT_EQ(s.position(), 0);
  }
  // ...and this view going away does not stop the other page's clip.
  EXPECT_EQ(player.state(), hz::media::AudioPlayer::State::playing);
  // A view that goes away while its own clip plays stops it.
  {
    StethoscopeSession s(player, inputs("a", a));
    player.finishLoading(2000);
    s.togglePlayPause();
    EXPECT_EQ(player.state(), hz::media::AudioPlayer::State::playing);
  }
  EXPECT_EQ(player.state(), hz::media::AudioPlayer::State::stopped);
}

TEST(StethoscopeTraceGeometry, BarsEnvelopeAndDirtyStrip) {
  EXPECT_EQ(StethoscopeTrace::barCount(1200), 240);
  EXPECT_EQ(StethoscopeTrace::barCount(4), 0);
  EXPECT_EQ(StethoscopeTrace::lastPlayedBar(240, 0), 0);
  EXPECT_EQ(StethoscopeTrace::lastPlayedBar(240, 2.0), 240);
  for (int i = 0; i < 240; ++i) {
    const double a = StethoscopeTrace::amplitude({}, i, 240, i % 2 == 0);
    EXPECT_GE(a, 3);
    EXPECT_LE(a, 42);
  }
  EXPECT_DOUBLE_EQ(StethoscopeTrace::amplitude({0.f, 1.f}, 0, 2, true), 3);
  EXPECT_DOUBLE_EQ(StethoscopeTrace::amplitude({0.f, 1.f}, 1, 2, true), 42);
  // A step of one frame at 60 Hz over an 8 s clip repaints a narrow strip, not the trace.
  const QRect dirty = StethoscopeTrace::dirtyRect(0.50, 0.50 + 1.0 / 480, QSize(1200, 100));
  EXPECT_LT(dirty.width(), 30);
  EXPECT_TRUE(dirty.contains(QPoint(600, 50)));
  EXPECT_TRUE(dirty.contains(QPoint(602, 50)));
}

TEST(SynthesisedSounds, HeartBeatsAt72AndEveryClipReadsBack) {
  for (SynthSound sound : {SynthSound::normalHeart, SynthSound::systolicMurmur, SynthSound::diastolicMurmur, SynthSound::s3Gallop,
                           SynthSound::vesicular, SynthSound::wheeze, SynthSound::crackles}) {
    const WavAudio audio = readWav(synthesizeWav(sound, 6));
    EXPECT_EQ(audio.sampleRate, kSynthSampleRate);
    EXPECT_EQ(audio.durationMs(), 6000);
  }
  // S1 peaks come once per beat: 72 a minute is 0.833 s apart.
  const auto env = loudnessEnvelope(readWav(synthesizeWav(SynthSound::normalHeart, 5)).samples, 500);  // 10 ms each
  std::vector<int> peaks;
  for (int i = 1; i + 1 < static_cast<int>(env.size()); ++i)
    if (env[i] > 0.6f && env[i] >= env[i - 1] && env[i] >= env[i + 1] && (peaks.empty() || i - peaks.back() > 40)) peaks.push_back(i);
  ASSERT_GE(peaks.size(), 5u);
  for (size_t i = 1; i < peaks.size(); ++i) EXPECT_NEAR((peaks[i] - peaks[i - 1]) * 10, 833, 20);
  // A murmur fills the systole that is silent in the normal beat.
  const auto normal = loudnessEnvelope(readWav(synthesizeWav(SynthSound::normalHeart, 0.8333)).samples, 83);
  const auto murmur = loudnessEnvelope(readWav(synthesizeWav(SynthSound::systolicMurmur, 0.8333)).samples, 83);
  const HeartScript script = heartScript(HeartRecording::mitralRegurgitation, 0.8333);
  const size_t midSystole = size_t((script.beats[0] + script.s2[0]) / 2 * 100);  // 10 ms buckets
  EXPECT_LT(normal[midSystole], 0.05f);
  EXPECT_GT(murmur[midSystole], 0.1f);
}
