#pragma once

// WAV files of the synthesised heart and lung sounds (not recordings), a few generic sounds
// by name, and the loudness envelope the stethoscope trace is painted from.
#include <QByteArray>
#include <QString>

#include <vector>

namespace hz::trainers {

enum class SynthSound {
  normalHeart,      // S1 and S2 at 72 beats a minute
  systolicMurmur,   // a murmur filling systole between S1 and S2
  diastolicMurmur,  // a decrescendo murmur after S2
  s3Gallop,         // an early diastolic third sound
  vesicular,        // normal breathing, louder on inspiration
  wheeze,           // a musical expiratory tone over breathing
  crackles,         // short clicks in late inspiration over breathing
};

inline constexpr int kSynthSampleRate = 8000;

// Mono 16-bit PCM samples of `seconds`, deterministic for the same arguments.
std::vector<qint16> synthesizeSamples(SynthSound sound, double seconds, int sampleRate = kSynthSampleRate);
// A signal in [-1, 1] as 16-bit samples.
std::vector<qint16> pcm16(const std::vector<double>& signal);
// The same as a WAV file.
QByteArray synthesizeWav(SynthSound sound, double seconds, int sampleRate = kSynthSampleRate);
QByteArray wavFromSamples(const std::vector<qint16>& samples, int sampleRate);

// The PCM samples of a 16-bit WAV file (channels averaged); empty when it is not one.
struct WavAudio {
  std::vector<qint16> samples;
  int sampleRate = 0;
  qint64 durationMs() const { return sampleRate > 0 ? qint64(samples.size()) * 1000 / sampleRate : 0; }
};
WavAudio readWav(const QByteArray& bytes);

// The peak loudness of `buckets` equal stretches of the samples, each 0..1.
std::vector<float> loudnessEnvelope(const std::vector<qint16>& samples, int buckets);

}  // namespace hz::trainers
