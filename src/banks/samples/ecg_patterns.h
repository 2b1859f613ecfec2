#pragma once

// The ECG bank's teaching strips: every rhythm and pattern of its chapters, each in a few
// variants with their own rate, axis and intervals inside the pattern's range, built as an
// EcgModel; with the texts the catalog shows for them.
#include "banks/samples/ecg_model.h"

#include <QString>

#include <vector>

namespace hz::banks::ecg {

struct EcgChapter {
  QString key;     // "04_心律失常"
  QString name;    // "心律失常（激动起源异常）"
  QString folder;  // "arrhythmia": the media folder of its pictures
};

struct EcgStripSpec {
  int chapter = 0;     // index into ecgChapters()
  QString topicId;     // "ecg_af"
  QString diagnosis;   // "心房颤动": the topic's name and the right answer
  QString features;    // the defining findings, in our own words
  QString stem;        // "atrial_fibrillation_1": the picture's file stem
  int variant = 0;
  bool twelveLead = false;
  QString imagePath() const;  // "<folder>/<stem>.png"
};

const std::vector<EcgChapter>& ecgChapters();
// Every strip in catalog order: chapters, then topics, then variants.
const std::vector<EcgStripSpec>& ecgStrips();
const EcgStripSpec* ecgStripByStem(const QString& stem);
EcgModel buildEcg(const EcgStripSpec& spec);

// What the model's marks and vector give: the figures a strip's text states.
struct EcgFigures {
  double rate = 0;                  // ventricular, per minute (0: no beats)
  double pr = 0, prMax = 0;         // seconds, the shortest and longest; 0: no conducted P
  double qrs = 0, qt = 0, qtc = 0;  // seconds; QTc by Bazett
  double axis = 0;                  // degrees, of the net QRS area in I and aVF
  bool hasBeats = false;
};
EcgFigures figuresOf(const EcgModel& model);
// "心率 75 次/分，PR 0.16 s，QRS 0.09 s，QT/QTc 0.38/0.41 s，额面电轴 +60°"
QString figuresText(const EcgFigures& f);

}  // namespace hz::banks::ecg
