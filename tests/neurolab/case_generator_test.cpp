// The cases of every lesion site and the practice questions of the rule tables: each case's
// signs and findings are what the lesion simulator gives for its site and side, its answer
// is right for that side and wrong for the other, and the pack carries them all.
#include "base/json.h"
#include "neurolab/core/case_generator.h"
#include "neurolab/core/lesion_rules.h"
#include "neurolab/core/neurolab_service.h"
#include "neurolab/core/practice_generator.h"
#include "neurolab/core/sample_pack.h"
#include "neurolab/core/structures.h"
#include "support/prefs_fixture.h"

#include <QDir>
#include <QFile>
#include <QSet>

#include <gtest/gtest.h>

using namespace hz;
using namespace hz::neurolab;

namespace {

QString ruleSideOf(const QString& site) { return caseSideOf(site) == QLatin1String("right") ? QStringLiteral("right") : QStringLiteral("left"); }

// Whether the signs the rules list depend on the side: then the signs tell the side.
bool lateralised(const QString& site) {
  const auto a = simulateLesion(QStringLiteral("left"), site), b = simulateLesion(QStringLiteral("right"), site);
  return a.motorDeficits != b.motorDeficits || a.sensoryDeficits != b.sensoryDeficits || a.cranialNerveDeficits != b.cranialNerveDeficits ||
         a.autonomicDeficits != b.autonomicDeficits;
}

const CaseExamFinding* finding(const ClinicalCase& c, const char* exam) { return c.findingFor(QString::fromLatin1(exam)); }

bool abnormal(const ClinicalCase& c, const char* exam) {
  const CaseExamFinding* f = finding(c, exam);
  return f && f->abnormal;
}

}  // namespace

TEST(GeneratedCases, EveryLesionSiteHasALocalizerCaseTheSimulatorAnswers) {
  const auto cases = generatedLocalizerCases();
  const QStringList sites = lesionSiteIds();
  ASSERT_EQ(sites.size(), 29);
  ASSERT_EQ(cases.size(), static_cast<size_t>(sites.size()));
  QSet<QString> answered, ids;
  for (const NeuroLocalizerQuestion& q : cases) {
    SCOPED_TRACE(q.answerSiteId.toStdString());
    answered.insert(q.answerSiteId);
    ids.insert(q.id);
    const QString side = ruleSideOf(q.answerSiteId);
    const LesionSimulationResult r = simulateLesion(side, q.answerSiteId);
    // The signs shown are lines the simulator gives for this lesion, and there are some.
    ASSERT_FALSE(q.keySigns.isEmpty());
    const QStringList all = r.motorDeficits + r.sensoryDeficits + r.cranialNerveDeficits + r.autonomicDeficits;
    for (const QString& sign : q.keySigns) EXPECT_TRUE(all.contains(sign)) << sign.toStdString();
    // The tree's right answer is this site on this side; on a lateralised site the other side is wrong.
    const QString sideChoice = caseSideOf(q.answerSiteId) == QLatin1String("bilateral") ? QStringLiteral("双侧")
                               : side == QLatin1String("left")                           ? QStringLiteral("左侧")
                                                                                          : QStringLiteral("右侧");
    EXPECT_TRUE(validateQuizAnswer(q, sideChoice, q.answerSiteId));
    if (caseSideOf(q.answerSiteId) != QLatin1String("bilateral")) {
      EXPECT_FALSE(validateQuizAnswer(q, side == QLatin1String("left") ? QStringLiteral("右侧") : QStringLiteral("左侧"), q.answerSiteId));
      // The signs of the case are not those of the same lesion on the other side.
      if (lateralised(q.answerSiteId)) {
        const auto other = simulateLesion(side == QLatin1String("left") ? QStringLiteral("right") : QStringLiteral("left"), q.answerSiteId);
        const QStringList otherLines = other.motorDeficits + other.sensoryDeficits + other.cranialNerveDeficits + other.autonomicDeficits;
        bool differs = false;
        for (const QString& sign : q.keySigns) differs |= !otherLines.contains(sign);
        EXPECT_TRUE(differs);
      }
    }
    EXPECT_FALSE(validateQuizAnswer(q, sideChoice, q.answerSiteId == QLatin1String("optic_chiasm") ? QStringLiteral("meyer_loop")
                                                                                                   : QStringLiteral("optic_chiasm")));
    EXPECT_FALSE(q.explanation.isEmpty());
    EXPECT_FALSE(q.history.isEmpty());
  }
  EXPECT_EQ(answered, QSet<QString>(sites.begin(), sites.end()));
  EXPECT_EQ(ids.size(), sites.size());
  // The tree offers every site a case answers with.
  QSet<QString> offered;
  const auto steps = localizerStepsFor(cases);
  for (const LocalizerChoice& c : steps.back().choices) offered.insert(c.value);
  EXPECT_EQ(offered, answered);
}

TEST(GeneratedCases, EveryLesionSiteHasAClinicalCaseWhoseFindingsFollowTheRules) {
  const auto cases = generatedClinicalCases();
  ASSERT_EQ(cases.size(), 29u);
  for (const ClinicalCase& c : cases) {
    const QString site = c.id.mid(QStringLiteral("case_gen_").size());
    SCOPED_TRACE(site.toStdString());
    const LesionSimulationResult r = simulateLesion(ruleSideOf(site), site);
    RegionSet limbs = r.motorRegions;
    limbs.erase(BodyRegion::faceLeft);
    limbs.erase(BodyRegion::faceRight);
    const bool face = r.motorRegions.count(BodyRegion::faceLeft) || r.motorRegions.count(BodyRegion::faceRight);
    // Each examination is abnormal exactly where the simulator puts a deficit.
    EXPECT_EQ(abnormal(c, "exam_motor_power"), !limbs.empty());
    EXPECT_EQ(abnormal(c, "exam_pain_temp"), !r.painTemperatureRegions.empty());
    EXPECT_EQ(abnormal(c, "exam_proprioception"), !r.deepSensationRegions.empty());
    EXPECT_EQ(abnormal(c, "exam_cranial_nerves"), !r.cranialNerveDeficits.isEmpty() || face);
    // And it names the regions on the right sides.
    if (!limbs.empty()) EXPECT_TRUE(finding(c, "exam_motor_power")->finding.startsWith(regionsText(limbs)));
    if (!r.painTemperatureRegions.empty()) EXPECT_TRUE(finding(c, "exam_pain_temp")->finding.startsWith(regionsText(r.painTemperatureRegions)));
    if (!r.deepSensationRegions.empty()) EXPECT_TRUE(finding(c, "exam_proprioception")->finding.startsWith(regionsText(r.deepSensationRegions)));
    for (const QString& line : r.cranialNerveDeficits) EXPECT_TRUE(finding(c, "exam_cranial_nerves")->finding.contains(line)) << line.toStdString();
    // An upper motor neurone weakness brings its plantar response; no finding contradicts another.
    const bool upper = std::any_of(r.motorDeficits.begin(), r.motorDeficits.end(), [](const QString& l) {
      return l.contains(QStringLiteral("Babinski")) || l.contains(QStringLiteral("痉挛")) || l.contains(QStringLiteral("上运动神经元")) ||
             l.contains(QStringLiteral("中枢性偏瘫"));
    });
    if (limbs.count(BodyRegion::lowerLimbLeft) || limbs.count(BodyRegion::lowerLimbRight)) EXPECT_EQ(abnormal(c, "exam_babinski"), upper);
    QSet<QString> exams;
    for (const CaseExamFinding& f : c.findings) {
      EXPECT_TRUE(findExamItem(f.examId)) << f.examId.toStdString();
      EXPECT_FALSE(exams.contains(f.examId)) << "one finding an examination";
      exams.insert(f.examId);
    }
    EXPECT_EQ(c.diagnosis, r.syndromes.value(0));
    EXPECT_FALSE(c.localization.isEmpty());
  }
}

TEST(GeneratedCases, PracticeQuestionsFromTheRulesAreRightAndTheirDistractorsAreNot) {
  const auto questions = generatedPracticeQuestions();
  EXPECT_GE(questions.size() + 32, 150u);
  int signQuestions = 0;
  for (const NeuroLabPracticeQuestion& q : questions) {
    SCOPED_TRACE(q.id.toStdString());
    ASSERT_EQ(q.options.size(), 4);
    EXPECT_FALSE(q.topicName.isEmpty());
    EXPECT_FALSE(q.groupName.isEmpty());
    // "Which of these does a lesion of X give": recomputed from the simulator.
    if (q.stem.endsWith(QStringLiteral("病变时，可出现下列哪一项？"))) {
      ++signQuestions;
      for (const QString& site : lesionSiteIds()) {
        const QString name = findStructure(site)->name.section(QStringLiteral(" ("), 0, 0);
        if (q.stem != QStringLiteral("左侧") + name + QStringLiteral("病变时，可出现下列哪一项？") &&
            q.stem != name + QStringLiteral("病变时，可出现下列哪一项？"))
          continue;
        const auto r = simulateLesion(QStringLiteral("left"), site);
        const QStringList lines = r.motorDeficits + r.sensoryDeficits + r.cranialNerveDeficits + r.autonomicDeficits;
        for (int i = 0; i < 4; ++i) EXPECT_EQ(lines.contains(q.options[i]), i == q.correctIndex) << q.options[i].toStdString();
      }
    }
  }
  EXPECT_GE(signQuestions, 29);
}

namespace {

class PackCasesFixture : public test::PrefsFixture {
 protected:
  void writePack() {
    QDir().mkpath(dir.filePath(QStringLiteral("plugin")));
    for (const auto& [name, bytes] : samplePackFiles()) {
      QFile f(dir.filePath(QStringLiteral("plugin/") + name));
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(bytes);
    }
  }
};

}  // namespace

TEST_F(PackCasesFixture, TheServiceListsTheBuiltInCasesThenThoseOfThePack) {
  NeuroLabService service(*prefs, dir.filePath(QStringLiteral("plugin")));
  EXPECT_EQ(service.localizerCaseList().size(), localizerCases().size());
  EXPECT_EQ(service.clinicalCaseList().size(), clinicalCases().size());
  writePack();
  ASSERT_TRUE(service.pluginInstalled(1));
  const auto localizer = service.localizerCaseList(1);
  const auto clinical = service.clinicalCaseList(1);
  EXPECT_EQ(localizer.size(), localizerCases().size() + 29);
  EXPECT_EQ(clinical.size(), clinicalCases().size() + 29);
  EXPECT_EQ(localizer.front().id, QStringLiteral("loc_q_001"));
  // What the pack carries reads back as it was generated.
  EXPECT_EQ(localizerCaseToJson(localizer.back()), localizerCaseToJson(generatedLocalizerCases().back()));
  EXPECT_EQ(clinicalCaseToJson(clinical.back()), clinicalCaseToJson(generatedClinicalCases().back()));
  // A broken data file adds no case and keeps the built-in ones.
  QFile f(dir.filePath(QStringLiteral("plugin/neurolab_data.json")));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(R"({"kind":"neurolab","localizerCases":[{"id":5}]})");
  f.close();
  EXPECT_EQ(service.localizerCaseList(2).size(), localizerCases().size());
}
