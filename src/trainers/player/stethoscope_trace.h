#pragma once

// The stethoscope trace's geometry: one bar every 5 px whose height follows the recording's
// loudness envelope (computed once per file), the played part, and the strip that changes
// when the position moves, so that a repaint covers only that strip.
#include <QRect>
#include <QSize>
#include <QString>

#include <vector>

namespace hz::trainers {

struct StethoscopeTrace {
  static constexpr int kBarStep = 5;
  static int barCount(int width) { return width > 0 ? width / kBarStep : 0; }
  static int lastPlayedBar(int bars, double progress);
  // The half-height of bar i, 3..42: from the envelope when there is one, else a drawn
  // heart or breath pattern.
  static double amplitude(const std::vector<float>& envelope, int bar, int bars, bool heart);
  // The part of a trace of `size` that differs between the two progress values.
  static QRect dirtyRect(double from, double to, QSize size);
};

// The loudness envelope of a WAV file in `buckets` stretches; empty when it cannot be read.
std::vector<float> envelopeOfFile(const QString& path, int buckets);

}  // namespace hz::trainers
