/*
 * Turns a named body sound into 16-bit samples and WAV bytes, reads WAV bytes back into samples,
 * and reduces samples to a loudness curve. A heart or lung script is rendered to doubles, pcm16
 * scales these to integers, and wavFromSamples puts the header in front. The functions share no
 * state, so each call depends on its arguments alone.
 */
#include "trainers/core/sound_synthesis.h"

#include "trainers/core/heart_sound_synth.h"
#include "trainers/core/lung_sound_synth.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace hz::trainers {

std::vector<qint16> synthesizeSamples(SynthSound sound, double seconds, int rate) {
  std::vector<double> signal;
  switch (sound) {
    case SynthSound::normalHeart: signal = renderHeart(heartScript(HeartRecording::normal, seconds), rate); break;
    case SynthSound::systolicMurmur: signal = renderHeart(heartScript(HeartRecording::mitralRegurgitation, seconds), rate); break;
    case SynthSound::diastolicMurmur: signal = renderHeart(heartScript(HeartRecording::aorticRegurgitation, seconds), rate); break;
    case SynthSound::s3Gallop: signal = renderHeart(heartScript(HeartRecording::s3Gallop, seconds), rate); break;
    case SynthSound::vesicular: signal = renderLung(lungScript(LungRecording::vesicular, seconds), rate); break;
    case SynthSound::wheeze: signal = renderLung(lungScript(LungRecording::wheeze, seconds), rate); break;
    case SynthSound::crackles: signal = renderLung(lungScript(LungRecording::fineCrackles, seconds), rate); break;
  }
  return pcm16(signal);
}

std::vector<qint16> pcm16(const std::vector<double>& signal) {
  std::vector<qint16> samples(signal.size());
  for (size_t i = 0; i < signal.size(); ++i)
    samples[i] = static_cast<qint16>(std::lround(std::clamp(signal[i], -1.0, 1.0) * 30000));
  return samples;
}

QByteArray wavFromSamples(const std::vector<qint16>& samples, int rate) {
  const quint32 dataBytes = static_cast<quint32>(samples.size() * 2);
  QByteArray wav;
  wav.reserve(44 + static_cast<int>(dataBytes));
  auto u32 = [&wav](quint32 v) {
    char b[4];
    qToLittleEndian(v, b);
    wav.append(b, 4);
  };
  auto u16 = [&wav](quint16 v) {
    char b[2];
    qToLittleEndian(v, b);
    wav.append(b, 2);
  };
  wav.append("RIFF", 4);
  // The RIFF size leaves out its own 8 bytes: 4 for "WAVE", 24 for the fmt chunk and 8 for the
  // data header make 36. One second at 8000 Hz has 16000 data bytes, so 16036 is written here and
  // the file is 16044 bytes long.
  u32(36 + dataBytes);
  wav.append("WAVEfmt ", 8);
  u32(16);
  u16(1);  // PCM
  u16(1);  // mono
  u32(static_cast<quint32>(rate));
  u32(static_cast<quint32>(rate * 2));
  u16(2);
  u16(16);
  wav.append("data", 4);
  u32(dataBytes);
  for (qint16 s : samples) u16(static_cast<quint16>(s));
  return wav;
}

QByteArray synthesizeWav(SynthSound sound, double seconds, int rate) { return wavFromSamples(synthesizeSamples(sound, seconds, rate), rate); }

WavAudio readWav(const QByteArray& bytes) {
  WavAudio audio;
  if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE") return audio;
  int channels = 0, bits = 0, rate = 0;
  qsizetype pos = 12;
  while (pos + 8 <= bytes.size()) {
    const QByteArray id = bytes.mid(pos, 4);
    const quint32 size = qFromLittleEndian<quint32>(bytes.constData() + pos + 4);
    const qsizetype body = pos + 8;
    // A chunk that claims more bytes than remain ends the walk, so a data chunk cut short yields
    // an empty result, not a partial one.
    if (size > quint32(bytes.size() - body)) break;
    if (id == "fmt " && size >= 16) {
      const char* f = bytes.constData() + body;
      if (qFromLittleEndian<quint16>(f) != 1) return audio;
      channels = qFromLittleEndian<quint16>(f + 2);
      rate = static_cast<int>(qFromLittleEndian<quint32>(f + 4));
      bits = qFromLittleEndian<quint16>(f + 14);
    } else if (id == "data") {
      // The fmt chunk must come before the data: until it is read, bits is 0 and this test refuses
      // the file.
      if (bits != 16 || channels <= 0 || rate <= 0) return audio;
      const qsizetype frames = size / (2 * channels);
      audio.samples.reserve(static_cast<size_t>(frames));
      const char* d = bytes.constData() + body;
      for (qsizetype i = 0; i < frames; ++i) {
        int sum = 0;
        for (int c = 0; c < channels; ++c) sum += qFromLittleEndian<qint16>(d + (i * channels + c) * 2);
        audio.samples.push_back(static_cast<qint16>(sum / channels));
      }
      audio.sampleRate = rate;
      return audio;
    }
    // Chunks are padded to even length: a 5-byte chunk whose body starts at 44 puts the next
    // header at 50, not 49.
    pos = body + size + (size & 1);
  }
  return audio;
}

std::vector<float> loudnessEnvelope(const std::vector<qint16>& samples, int buckets) {
  std::vector<float> env(static_cast<size_t>(std::max(0, buckets)), 0.f);
  if (samples.empty() || buckets <= 0) return env;
  const size_t n = samples.size();
  for (int b = 0; b < buckets; ++b) {
    // Integer bounds cover the samples without gaps: 10 samples in 4 buckets give 0-2, 2-5, 5-7
    // and 7-10, ends excluded.
    const size_t from = n * static_cast<size_t>(b) / static_cast<size_t>(buckets);
    // With more buckets than samples a stretch could be empty; taking at least one sample repeats
    // a neighbour's peak instead of showing silence.
    const size_t to = std::max(from + 1, n * static_cast<size_t>(b + 1) / static_cast<size_t>(buckets));
    int peak = 0;
    // Widening to int first lets -32768 become 32768, which qint16 cannot hold; it then scales to
    // exactly 1.
    for (size_t i = from; i < to && i < n; ++i) peak = std::max(peak, std::abs(int(samples[i])));
    env[static_cast<size_t>(b)] = static_cast<float>(peak) / 32768.f;
  }
  return env;
}

}  // namespace hz::trainers
