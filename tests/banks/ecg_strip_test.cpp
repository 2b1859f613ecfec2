// The synthetic teaching pictures: every ECG rhythm shows its signature in the trace itself,
// the strip sits on the 25 mm/s grid, and every shipped media key has its picture.
#include "banks/core/bank_schematics.h"
#include "banks/core/bank_service.h"
#include "banks/core/ecg_strip.h"

#include <QDirIterator>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

using namespace hz::banks;

namespace {

// The steepest rise within 60 ms before `t`, in mV/s.
double steepestRise(const EcgStrip& strip, double t) {
  double top = 0;
  for (double u = t - 0.06; u <= t; u += 0.001) top = std::max(top, (strip.millivolts(u) - strip.millivolts(u - 0.002)) / 0.002);
  return top;
}

// QRS peaks found in the sampled trace (1 ms steps): local maxima above 0.6 mV reached by a
// rise steeper than any T wave's.
std::vector<double> detectedPeaks(const EcgStrip& strip) {
  std::vector<double> peaks;
  const int n = int(strip.seconds() * 1000);
  for (int i = 1; i < n - 1; ++i) {
    const double t = i / 1000.0;
    const double v = strip.millivolts(t);
    if (v > 0.6 && v >= strip.millivolts(t - 0.001) && v > strip.millivolts(t + 0.001) &&
        (peaks.empty() || t - peaks.back() > 0.2) && steepestRise(strip, t) > 24)
      peaks.push_back(t);
  }
  return peaks;
}

struct Rates {
  double meanRr = 0;
  double spread = 0;  // standard deviation of RR over its mean
};

Rates rates(const std::vector<double>& peaks) {
  std::vector<double> rr;
  for (size_t i = 1; i < peaks.size(); ++i) rr.push_back(peaks[i] - peaks[i - 1]);
  Rates r;
  r.meanRr = std::accumulate(rr.begin(), rr.end(), 0.0) / double(rr.size());
  double sq = 0;
  for (double x : rr) sq += (x - r.meanRr) * (x - r.meanRr);
  r.spread = std::sqrt(sq / double(rr.size())) / r.meanRr;
  return r;
}

std::vector<double> prIntervals(const EcgStrip& strip) {
  std::vector<double> out;
  for (const auto& b : strip.beats())
    if (b.pOnset && b.rPeak < strip.seconds()) out.push_back(b.rPeak - 0.04 - *b.pOnset);
  return out;
}

}  // namespace

TEST(EcgStrip, EachRhythmShowsItsSignatureInTheTrace) {
  struct Case {
    EcgRhythm rhythm;
    double minRate, maxRate;  // ventricular, per minute, from the detected peaks
    bool irregular;
    double minPr, maxPr;      // 0, 0: no conducted P waves
  } cases[] = {
      {EcgRhythm::Sinus, 70, 80, false, 0.12, 0.20},
      {EcgRhythm::SinusTachycardia, 101, 150, false, 0.12, 0.20},
      {EcgRhythm::SinusBradycardia, 35, 59, false, 0.12, 0.20},
      {EcgRhythm::AtrialFibrillation, 60, 110, true, 0, 0},
      {EcgRhythm::AtrialFlutter, 70, 80, false, 0, 0},
      {EcgRhythm::FirstDegreeBlock, 60, 100, false, 0.21, 0.40},
      {EcgRhythm::ThirdDegreeBlock, 30, 45, false, 0, 0},
      {EcgRhythm::StElevation, 70, 80, false, 0.12, 0.20},
      {EcgRhythm::PeakedT, 70, 80, false, 0.12, 0.20},
  };
  for (const Case& c : cases) {
    const EcgStrip strip(c.rhythm);
    const auto peaks = detectedPeaks(strip);
    ASSERT_GE(peaks.size(), 4u) << ecgRhythmName(c.rhythm).toStdString();
    const Rates r = rates(peaks);
    EXPECT_GE(60 / r.meanRr, c.minRate) << ecgRhythmName(c.rhythm).toStdString();
    EXPECT_LE(60 / r.meanRr, c.maxRate) << ecgRhythmName(c.rhythm).toStdString();
    EXPECT_EQ(r.spread > 0.12, c.irregular) << ecgRhythmName(c.rhythm).toStdString() << " " << r.spread;
    const auto pr = prIntervals(strip);
    if (c.maxPr == 0) {
      EXPECT_TRUE(pr.empty()) << ecgRhythmName(c.rhythm).toStdString();
    } else {
      ASSERT_EQ(pr.size(), peaks.size()) << ecgRhythmName(c.rhythm).toStdString() << ": a P before every QRS";
      for (double x : pr) {
        EXPECT_GE(x, c.minPr) << ecgRhythmName(c.rhythm).toStdString();
        EXPECT_LE(x, c.maxPr) << ecgRhythmName(c.rhythm).toStdString();
      }
    }
  }
}

TEST(EcgStrip, BlocksFlutterAndEctopicBeatsKeepTheirTimingRules) {
  // Flutter: atrial waves at 300 a minute, four to each QRS.
  const EcgStrip flutter(EcgRhythm::AtrialFlutter);
  const auto& f = flutter.atrialOnsets();
  EXPECT_NEAR(60 / (f[1] - f[0]), 300, 1);
  EXPECT_NEAR(double(f.size()) / double(flutter.beats().size()), 4, 0.3);
  EXPECT_TRUE(EcgStrip(EcgRhythm::AtrialFibrillation).atrialOnsets().empty());

  // Complete block: P waves faster than, and unrelated to, wide escape beats.
  const EcgStrip block(EcgRhythm::ThirdDegreeBlock);
  const auto& p = block.atrialOnsets();
  const double atrialRate = 60 / (p[1] - p[0]);
  EXPECT_GT(atrialRate, 80);
  std::vector<double> pToR;
  for (const auto& b : block.beats()) {
    EXPECT_TRUE(b.wide);
    double last = -1;
    for (double onset : p)
      if (onset < b.rPeak) last = onset;
    pToR.push_back(b.rPeak - last);
  }
  const auto [lo, hi] = std::minmax_element(pToR.begin(), pToR.end());
  EXPECT_GT(*hi - *lo, 0.2) << "the P to QRS distance changes beat by beat";

  // PVCs: early wide beats without a P wave, then a full compensatory pause.
  const EcgStrip pvc(EcgRhythm::Pvc);
  const auto& beats = pvc.beats();
  int seen = 0;
  for (size_t i = 1; i + 1 < beats.size(); ++i) {
    if (!beats[i].wide) continue;
    ++seen;
    EXPECT_FALSE(beats[i].pOnset);
    const double before = beats[i].rPeak - beats[i - 1].rPeak;
    const double after = beats[i + 1].rPeak - beats[i].rPeak;
    EXPECT_LT(before, 0.7);
    EXPECT_NEAR(before + after, 1.6, 0.01);
  }
  EXPECT_GE(seen, 2);
}

TEST(EcgStrip, StSegmentsAndTWavesDifferWhereTheyShould) {
  auto stLevel = [](EcgRhythm rhythm) {  // 80 ms after the R peak
    const EcgStrip s(rhythm);
    return s.millivolts(s.beats()[2].rPeak + 0.08);
  };
  auto tPeak = [](EcgRhythm rhythm) {
    const EcgStrip s(rhythm);
    const double r = s.beats()[2].rPeak;
    double top = 0;
    for (double t = r + 0.15; t < r + 0.4; t += 0.001) top = std::max(top, s.millivolts(t));
    return top;
  };
  EXPECT_LT(std::abs(stLevel(EcgRhythm::Sinus)), 0.05);
  EXPECT_GT(stLevel(EcgRhythm::StElevation), 0.15);
  EXPECT_LT(tPeak(EcgRhythm::Sinus), 0.4);
  EXPECT_GT(tPeak(EcgRhythm::PeakedT), 0.8);
}

TEST(EcgStrip, TheStripIsDrawnOnTheStandardGrid) {
  const double pxPerMm = 6;
  const QImage image = renderEcgStrip(EcgStrip(EcgRhythm::Sinus, 6.0), QStringLiteral("窦性心律"), pxPerMm);
  EXPECT_EQ(image.width(), int(std::ceil((kEcgTraceStartMm + 6.0 * 25) * pxPerMm)));
  EXPECT_EQ(image.height(), 240);
  // A heavy line every 5 mm, a light one every millimetre, paper between them.
  const int y = 2;
  const QColor major = image.pixelColor(int(5 * 5 * pxPerMm), y);
  const QColor minor = image.pixelColor(int(21 * pxPerMm), y);
  const QColor paper = image.pixelColor(int(21.5 * pxPerMm), y);
  EXPECT_LT(major.green(), minor.green());
  EXPECT_LT(minor.green(), paper.green());
  for (EcgRhythm r : allEcgRhythms()) EXPECT_EQ(ecgRhythmByName(ecgRhythmName(r)), r);
}

TEST(BankSamples, EveryShippedQuestionHasItsLabelledPicture) {
  QTemporaryDir dir;
  qint64 questions = 0;
  for (BankKind kind : kAllBanks) {
    for (const auto& c : shippedCatalog(kind)) {
      EXPECT_FALSE(c.systemKey.isEmpty());
      for (const auto& t : c.topics) questions += qint64(t.questions.size());
    }
  }
  EXPECT_EQ(writeSampleMedia(dir.path()), questions);
  int pictures = 0;
  QDirIterator it(dir.path(), {"*.png"}, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QImage image(it.next());
    EXPECT_FALSE(image.isNull()) << it.filePath().toStdString();
    EXPECT_GT(QFileInfo(it.filePath()).size(), 512) << it.filePath().toStdString();
    ++pictures;
  }
  EXPECT_EQ(pictures, questions);
  EXPECT_FALSE(renderSampleMedia(BankKind::Atlas, "x/unknown.png"));
  EXPECT_FALSE(renderSchematic(BankKind::Pathology, "epidural_hematoma", {}));  // an imaging drawing
}

// The tool that writes the sample pictures takes a folder relative to the working one as that
// folder (scripts pass one), not as a path leaving it.
TEST(SampleMedia, ARelativeFolderIsTheFolderUnderTheWorkingOne) {
  QTemporaryDir work;
  const QString before = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(work.path()));
  int written = 0;
  try {
    written = hz::banks::writeSampleMedia(QStringLiteral("out/official"));
  } catch (const std::exception& e) {
    ADD_FAILURE() << e.what();
  }
  QDir::setCurrent(before);
  EXPECT_GT(written, 0);
  int files = 0;
  for (QDirIterator it(work.filePath(QStringLiteral("out/official")), QDir::Files, QDirIterator::Subdirectories); it.hasNext(); it.next())
    ++files;
  EXPECT_EQ(files, written);
}
