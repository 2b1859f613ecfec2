// The blood-gas bank: the generated teaching cases and their formulas, the bank's loading and
// learner state, and the trainer page's state (reveal rule, positions per list, the install
// only on request, the mentor's waiting).
#include "base/json.h"
#include "support/await_task.h"
#include "support/prefs_fixture.h"
#include "trainers/core/abg_case_generator.h"
#include "trainers/core/abg_lab_report.h"
#include "trainers/core/abg_trainer_state.h"
#include "trainers/core/abg_training_service.h"
#include "trainers/core/sample_packs.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

using namespace hz::trainers;
using hz::base::Json;
using hz::test::awaitTask;

namespace {

// The cases as the pack holds them, read back the way the service reads them.
std::vector<AbgQuestion> packCases() {
  // A pack without the data file gives an empty list, which the size check at the start of the
  // test turns into a failure.
  for (const auto& f : abgPackFiles())
    if (f.path == kAbgDataFile) {
      std::vector<AbgQuestion> out;
      const Json doc = Json::parse(f.bytes.toStdString());
      for (const auto& c : doc.at("questions")) out.push_back(AbgQuestion::fromJson(c));
      return out;
    }
  return {};
}

}  // namespace

TEST(AbgCases, ValuesAgreeWithTheirFormulas) {
  const auto cases = packCases();
  ASSERT_GE(cases.size(), 12u);
  QSet<QString> categories, ids;
  int winters = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id.toStdString());
    ids.insert(c.id);
    categories.insert(c.category);
    const AbgLabValues& v = c.lab_values;
    // With AB 24 and PaCO2 40 the formula gives 6.1 + log10(24 / 1.2) = 7.401, so a shown 7.40
    // passes; the tolerance leaves room for the rounding of the shown value.
    EXPECT_NEAR(v.pH, hendersonPh(v.AB, v.PaCO2), 0.006);
    // The gap needs both electrolytes, so a case without them is not checked for it. Na 140, Cl
    // 100 and AB 14 give a gap of 26, a delta of 14 over the normal 12 and a corrected bicarbonate
    // of 28.
    if (v.Na && v.Cl) {
      ASSERT_TRUE(v.anion_gap);
      EXPECT_NEAR(*v.anion_gap, anionGap(*v.Na, *v.Cl, v.AB), 0.051);
      EXPECT_NEAR(*v.delta_ag, *v.anion_gap - 12, 0.051);
      EXPECT_NEAR(*v.corrected_hco3, v.AB + *v.delta_ag, 0.051);
    }
    if (usesWinters(c)) {
      ++winters;
      // AB 12 gives an expected PaCO2 of 1.5 × 12 + 8 = 26, so 24 to 28 counts as compensated,
      // both ends included. The text of step five must say "within the expected range" for exactly
      // these values.
      const bool within = std::abs(v.PaCO2 - wintersExpectedPaco2(v.AB)) <= 2.0;
      EXPECT_EQ(within, c.sop_analysis.step5_compensation.contains(QStringLiteral("位于预计范围内")));
    }
    // The pH flag matches what the first step says.
    const auto blocks = abgLabBlocks(v);
    // The pH is the first row of the first block. A flag that is neither acid nor alkaline makes
    // both comparisons below demand that the text names neither state.
    const QString flag = *blocks.front().front().flag;
    EXPECT_EQ(flag == QStringLiteral("酸"), c.sop_analysis.step1_ph.contains(QStringLiteral("酸血症")));
    EXPECT_EQ(flag == QStringLiteral("碱"), c.sop_analysis.step1_ph.contains(QStringLiteral("碱血症")));
    // Exactly one option is right, and it is the one the answer text names.
    int right = 0;
    for (const auto& o : c.options) right += c.isCorrectLabel(o.label) ? 1 : 0;
    EXPECT_EQ(right, 1);
    for (const auto& o : c.options)
      if (c.isCorrectLabel(o.label)) EXPECT_EQ(o.text, c.correct_answer_text);
    EXPECT_FALSE(c.sop_analysis.step7_conclusion.isEmpty());
  }
  // A repeated id would make the set smaller than the list. Learner answers are kept by id, so two
  // cases sharing one would share their result.
  EXPECT_EQ(ids.size(), static_cast<qsizetype>(cases.size()));
  EXPECT_EQ(categories, (QSet<QString>{"acid_base", "water_sodium", "potassium", "calcium_magnesium"}));
  EXPECT_GE(winters, 3);
}

namespace {

// The cases as the pack holds them, with their teaching keys.
std::vector<Json> abgPackCaseObjects() {
  // The raw objects are returned because the test reads their `teaching_key` directly from the
  // JSON.
  for (const auto& f : abgPackFiles())
    if (f.path == kAbgDataFile) return Json::parse(f.bytes.toStdString()).at("questions").get<std::vector<Json>>();
  return {};
}

// The textbook rules, written here again so that the generator is checked against them and
// not against itself: the partner value that compensation alone gives, with its tolerance.
std::pair<double, double> abgCompensationRange(const std::string& primary, bool chronic, double hco3, double paco2) {
  // The prefix takes in both the high-gap and the normal-gap form. For metabolic disorders the
  // range is of PaCO2: bicarbonate 12 gives 24 to 28.
  if (primary.rfind("metabolic_acidosis", 0) == 0) return {1.5 * hco3 + 8 - 2, 1.5 * hco3 + 8 + 2};
  // Bicarbonate 34 gives 40 + 7 = 47, so 42 to 52.
  if (primary == "metabolic_alkalosis") return {40 + 0.7 * (hco3 - 24) - 5, 40 + 0.7 * (hco3 - 24) + 5};
  if (primary == "respiratory_acidosis") {
    // For respiratory disorders the range is of bicarbonate, and the chronic form allows a larger
    // shift. PaCO2 60 gives 31 ± 3 when chronic and 26 ± 1.5 when acute.
    const double c = 24 + (chronic ? 0.35 : 0.1) * (paco2 - 40), t = chronic ? 3 : 1.5;
    return {c - t, c + t};
  }
  // Reached for respiratory alkalosis, and for any name not matched above. PaCO2 20 gives 14 ± 2.5
  // when chronic and 20 ± 2.5 when acute.
  const double c = 24 - (chronic ? 0.5 : 0.2) * (40 - paco2);
  return {c - 2.5, c + 2.5};
}

// Codes of the teaching key and the names used in the answer texts. The names are searched for as
// plain substrings, so none may be contained in another, or one disorder would count as two.
const std::map<std::string, QString> kAbgDisorderNames = {
    {"metabolic_acidosis_high_ag", QStringLiteral("AG增高型代谢性酸中毒")},
    {"metabolic_acidosis_normal_ag", QStringLiteral("AG正常型代谢性酸中毒")},
    {"metabolic_alkalosis", QStringLiteral("代谢性碱中毒")},
    {"respiratory_acidosis", QStringLiteral("呼吸性酸中毒")},
    {"respiratory_alkalosis", QStringLiteral("呼吸性碱中毒")},
};

}  // namespace

// Works out from the numbers alone which disorders a case shows, then holds the declared list, the
// answer text and the analysis against that result. The counters gathered on the way prove at the
// end that the bank really reaches the different branches.
TEST(AbgCases, EveryCaseIsRecomputedFromItsValues) {
  const auto objects = abgPackCaseObjects();
  ASSERT_GE(objects.size(), 60u);
  std::set<std::string> primaries, forms;
  int mixedWithGap = 0, mixedWithoutGap = 0, ratioAbove2 = 0, ratioBelow08 = 0, triples = 0;
  for (const Json& raw : objects) {
    const AbgQuestion c = AbgQuestion::fromJson(raw);
    SCOPED_TRACE(c.id.toStdString());
    const AbgLabValues& v = c.lab_values;
    // Henderson-Hasselbalch and the gap, from the values shown.
    EXPECT_NEAR(v.pH, 6.1 + std::log10(v.AB / (0.03 * v.PaCO2)), 0.005);
    std::optional<double> ag;
    if (v.Na && v.Cl) {
      // Taken from the electrolytes and not from the stored gap, so a wrong stored gap can't carry
      // over into the checks that follow.
      ag = *v.Na - *v.Cl - v.AB;
      EXPECT_NEAR(*v.anion_gap, *ag, 0.051);
      EXPECT_NEAR(*v.delta_ag, *ag - 12, 0.051);
      EXPECT_NEAR(*v.corrected_hco3, v.AB + *ag - 12, 0.051);
    }
    // A case without a teaching key is checked for its formulas only.
    if (!raw.contains("teaching_key")) continue;
    const Json& key = raw.at("teaching_key");
    const std::string primary = key.at("primary");
    const bool chronic = key.at("chronic");
    const auto declared = key.at("components").get<std::vector<std::string>>();
    // The first component must be the primary one; the order of the others doesn't matter, as they
    // are compared as a set.
    ASSERT_EQ(declared.front(), primary);
    // The steps below read the gap without asking again, so a case with a teaching key must have
    // sodium and chloride.
    ASSERT_TRUE(ag);
    // The disorders the numbers show: the primary on the side of the pH, its partner against
    // the compensation rule, the gap and the delta ratio.
    const bool acidPrimary = primary != "metabolic_alkalosis" && primary != "respiratory_alkalosis";
    // A pH of exactly 7.40 counts on the alkaline side.
    EXPECT_EQ(acidPrimary, v.pH < 7.40);
    const bool metabolic = primary.rfind("metabolic", 0) == 0;
    const auto [low, high] = abgCompensationRange(primary, chronic, v.AB, v.PaCO2);
    // The partner is the value that compensation moves: PaCO2 for a metabolic disorder,
    // bicarbonate for a respiratory one.
    const double partner = metabolic ? v.PaCO2 : v.AB;
    std::set<std::string> shown{primary};
    // More than compensation explains means a second disorder. In a metabolic acidosis with
    // bicarbonate 12 the range is 24 to 28, so PaCO2 35 adds a respiratory acidosis and PaCO2 20 a
    // respiratory alkalosis.
    if (partner > high) shown.insert(metabolic ? "respiratory_acidosis" : "metabolic_alkalosis");
    // Bicarbonate too low in a respiratory disorder is a metabolic acidosis, and the gap decides
    // which kind.
    if (partner < low) shown.insert(metabolic ? "respiratory_alkalosis" : (*ag > 14 ? "metabolic_acidosis_high_ag" : "metabolic_acidosis_normal_ag"));
    if (primary.rfind("metabolic_acidosis", 0) == 0) EXPECT_EQ(primary == "metabolic_acidosis_high_ag", *ag > 14);
    // A raised gap shows a high-gap acidosis whatever the primary disorder is. The set absorbs the
    // repeat when it was the primary one already.
    if (*ag > 14) {
      shown.insert("metabolic_acidosis_high_ag");
      const double corrected = v.AB + *ag - 12;
      const double fall = 24 - v.AB;
      if (fall > 0) {
        // The delta ratio and the corrected bicarbonate read the same way.
        const double ratio = (*ag - 12) / fall;
        // The two readings have different limits, so this also keeps ambiguous numbers out of the
        // bank. With bicarbonate 14 the fall is 10: a ratio above 2 needs a delta above 20, a
        // corrected value above 26 only one above 12. A delta of 15 would give 1.5 and 29 and fail
        // here.
        EXPECT_EQ(ratio > 2, corrected > 26) << ratio;
        // Here too the limits part as the fall grows: with bicarbonate 4 the fall is 20, and a
        // delta of 17 gives a ratio of 0.85 but a corrected value of 21, which fails.
        EXPECT_EQ(ratio < 0.8, corrected < 22) << ratio;
        EXPECT_TRUE(c.sop_analysis.step6_ag_deltagap.contains(QStringLiteral("Δ比值 = ΔAG / ΔHCO₃⁻ = ") + fixedText(ratio, 2)))
            << c.sop_analysis.step6_ag_deltagap.toStdString();
        ratioAbove2 += ratio > 2;
        ratioBelow08 += ratio < 0.8;
      } else {
        // Bicarbonate at 24 or above leaves no fall to divide by. A gap over 14 then adds more
        // than 2, so the corrected value lies above 26 and the alkalosis is found below.
        EXPECT_GT(corrected, 26);
      }
      // Adding the delta back undoes the high-gap acidosis; what is still too high or too low
      // afterwards is a further disorder hidden behind it.
      if (corrected > 26) shown.insert("metabolic_alkalosis");
      if (corrected < 22) shown.insert("metabolic_acidosis_normal_ag");
    }
    // Equality works in both directions: a declared disorder that the numbers don't show fails
    // just like a shown one that isn't declared.
    EXPECT_EQ(shown, std::set<std::string>(declared.begin(), declared.end()));
    // What the student is told names exactly these disorders, and the answer is that text.
    for (const auto& [code, name] : kAbgDisorderNames)
      EXPECT_EQ(c.correct_answer_text.contains(name), shown.count(code) > 0) << code << " " << c.correct_answer_text.toStdString();
    // Both ends belong to the range, matching the strict comparisons above: a partner exactly on
    // the limit adds no disorder and is called compensated.
    EXPECT_EQ(c.sop_analysis.step5_compensation.contains(QStringLiteral("位于预计范围内")), partner >= low && partner <= high);
    const bool inRange = v.pH >= 7.35 && v.pH <= 7.45;
    if (declared.size() == 1) {
      EXPECT_TRUE(c.correct_answer_text.endsWith(inRange ? QStringLiteral("（代偿）") : QStringLiteral("（失代偿）")));
      // Gives keys such as "respiratory_acidosis/acute/uncompensated"; metabolic disorders have no
      // acute or chronic part. Only cases with a single disorder are entered here.
      forms.insert(primary + (metabolic ? "" : chronic ? "/chronic" : "/acute") + (inRange ? "/compensated" : "/uncompensated"));
    } else {
      (*ag > 14 ? mixedWithGap : mixedWithoutGap) += 1;
      triples += declared.size() == 3;
    }
    // Respiratory answers open with the word for chronic or acute, except those that open with the
    // word for a triple disorder.
    if (!metabolic) EXPECT_TRUE(c.correct_answer_text.startsWith(chronic ? QStringLiteral("慢性") : QStringLiteral("急性"))
                                || c.correct_answer_text.startsWith(QStringLiteral("三重")));
    primaries.insert(primary + (metabolic ? "" : chronic ? "/chronic" : "/acute"));
  }
  // Every primary disorder, both forms where the body can reach them, and the mixed ones.
  EXPECT_EQ(primaries, (std::set<std::string>{"metabolic_acidosis_high_ag", "metabolic_acidosis_normal_ag", "metabolic_alkalosis",
                                               "respiratory_acidosis/acute", "respiratory_acidosis/chronic",
                                               "respiratory_alkalosis/acute", "respiratory_alkalosis/chronic"}));
  // These forms must be present, but others may be too, whereas the set of primaries above has to
  // match exactly.
  for (const char* f : {"metabolic_acidosis_high_ag/compensated", "metabolic_acidosis_high_ag/uncompensated",
                        "metabolic_acidosis_normal_ag/compensated", "metabolic_acidosis_normal_ag/uncompensated",
                        "metabolic_alkalosis/compensated", "metabolic_alkalosis/uncompensated",
                        "respiratory_acidosis/chronic/compensated", "respiratory_acidosis/chronic/uncompensated",
                        "respiratory_acidosis/acute/uncompensated", "respiratory_alkalosis/acute/uncompensated",
                        "respiratory_alkalosis/chronic/compensated"})
    EXPECT_TRUE(forms.count(f)) << f;
  EXPECT_GE(mixedWithGap, 5);
  EXPECT_GE(mixedWithoutGap, 3);
  EXPECT_GE(ratioAbove2, 2);
  EXPECT_GE(ratioBelow08, 2);
  EXPECT_GE(triples, 2);
}

namespace {

// A bank in a temporary folder with an installer that can be made to fail. The folder and the
// preferences outlast the services made from them, so a test can build a second service and see
// what the first one left behind.
class AbgBank : public hz::test::PrefsFixture {
 protected:
  QTemporaryDir root;
  int revision = 0;
  // Counts attempts, failed ones included, while `revision` goes up only after a successful
  // install.
  int installs = 0;
  bool installWorks = true;

  std::unique_ptr<AbgTrainingService> service() {
    AbgTrainingService::Options o;
    o.packs.installRevision = [this] { return revision; };
    o.packs.extensionsRoot = root.filePath("extensions");
    o.installPack = [this](QString id) -> hz::base::Task<> {
      ++installs;
      // Thrown before anything is written, so a failed install leaves the folder and the revision
      // as they were.
      if (!installWorks) throw std::runtime_error("内容包校验失败，请重新获取");
      // EXPECT and not ASSERT, because ASSERT leaves with a plain `return`, which a coroutine
      // can't contain.
      EXPECT_EQ(id, kAbgPackId);
      writePack();
      ++revision;
      co_return;
    };
    return std::make_unique<AbgTrainingService>(*prefs, o);
  }
  // Replaces the data file whole, so a test can write a shorter one over a longer one.
  void writeBytes(const QByteArray& bytes) {
    QDir().mkpath(root.filePath("extensions/" + kAbgPackId));
    QFile f(root.filePath("extensions/" + kAbgPackId + "/" + kAbgDataFile));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
  }
  void writePack() {
    for (const auto& f : abgPackFiles())
      if (f.path == kAbgDataFile) writeBytes(f.bytes);
  }
};

}  // namespace

TEST_F(AbgBank, OneSizeRuleForLoadingAndForHavingData) {
  auto s = service();
  struct Case {
    int size;
    bool usable;
  } cases[] = {{99, false}, {100, true}, {101, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    // This text is 26 bytes long. Spaces go in before the last brace, so the document stays valid
    // JSON at every size and its length alone decides the result.
    QByteArray json = R"({"questions":[{"id":"x"}]})";
    while (json.size() < c.size) json.insert(json.size() - 1, ' ');
    writeBytes(json);
    EXPECT_EQ(s->hasLocalData(), c.usable);
    // The revision doesn't change between the sizes and the service stays the same, so the count
    // has to come from the bytes just written.
    EXPECT_EQ(s->loadQuestions(true).size(), c.usable ? 1u : 0u);
  }
}

TEST_F(AbgBank, AnswersFavouritesAndWrongListInBankOrder) {
  writePack();
  auto s = service();
  EXPECT_FALSE(s->isFavorite("abg_001"));
  // No answer yet is an empty result, which differs from a recorded wrong one.
  EXPECT_FALSE(s->getAnswerResult("abg_001"));
  const auto cases = s->loadQuestions();
  s->recordAnswer("abg_005", false);
  s->recordAnswer("abg_002", false);
  s->recordAnswer("abg_003", true);
  const auto wrong = s->getWrongQuestions();
  ASSERT_EQ(wrong.size(), 2u);
  EXPECT_EQ(wrong[0].id, QStringLiteral("abg_002"));  // bank order, not answer order
  EXPECT_TRUE(s->toggleFavorite("abg_001"));
  // Stored values are put in place by hand, and a new service has to read them. "yes" is neither
  // true nor false, which tests how a value of the wrong type is taken.
  prefs->setString("abg_answers_map", R"({"abg_001":"yes","abg_002":true})");
  auto fresh = service();
  fresh->loadQuestions();
  EXPECT_EQ(fresh->getAnswerResult("abg_001"), false);  // anything but true counts as wrong
  EXPECT_TRUE(fresh->isFavorite("abg_001"));
}

TEST_F(AbgBank, TrainerRevealRuleAndGrading) {
  writePack();
  auto s = service();
  // An empty list of cases stands for the whole bank.
  AbgTrainerState page(*s, {}, AbgStudyMode::quiz);
  page.load();
  ASSERT_FALSE(page.isLoading());
  ASSERT_NE(page.currentCase(), nullptr);
  EXPECT_FALSE(page.isRevealed());
  const AbgQuestion shown = *page.currentCase();
  QString wrongLabel;
  for (const auto& o : shown.options)
    if (!shown.isCorrectLabel(o.label)) wrongLabel = o.label;
  EXPECT_TRUE(page.selectOption(wrongLabel.toLower() == wrongLabel ? wrongLabel : wrongLabel));
  EXPECT_TRUE(page.isRevealed());
  EXPECT_EQ(s->getAnswerResult(shown.id), false);
  EXPECT_FALSE(page.selectOption(shown.correct_answer));  // answered: no second answer
  // Leaving and coming back drops the chosen option but keeps the result: the service stores right
  // or wrong, not the label.
  page.goTo(1);
  page.goTo(0);
  EXPECT_TRUE(page.isRevealed());  // answered before: shown revealed
  EXPECT_FALSE(page.selectedLabel());
  page.goTo(1);
  EXPECT_FALSE(page.isRevealed());
  page.setMode(AbgStudyMode::browse);
  EXPECT_TRUE(page.isRevealed());
  EXPECT_FALSE(page.selectOption(page.currentCase()->correct_answer));  // reading mode records nothing
  EXPECT_FALSE(s->getAnswerResult(page.currentCase()->id));
  // Seeing the case in reading mode left no result, so it closes again here and can still be
  // answered.
  page.setMode(AbgStudyMode::quiz);
  EXPECT_FALSE(page.isRevealed());
  // The label is accepted in lower case as well.
  EXPECT_TRUE(page.selectOption(page.currentCase()->correct_answer.toLower()));
  EXPECT_EQ(s->getAnswerResult(page.currentCase()->id), true);
  page.goTo(99);  // outside: ignored
  EXPECT_EQ(page.currentIndex(), 1);
}

TEST_F(AbgBank, EachListKeepsItsOwnPosition) {
  writePack();
  auto s = service();
  {
    AbgTrainerState bank(*s, {}, AbgStudyMode::quiz);
    bank.load();
    bank.goTo(5);
    bank.selectCategory("potassium");
    // A tab not opened before starts at its first case, not at the 5 of the tab just left.
    EXPECT_EQ(bank.currentIndex(), 0);
    bank.goTo(1);
    bank.selectCategory("all");
    EXPECT_EQ(bank.currentIndex(), 5);  // the tab "全部" comes back where it was
    bank.selectCategory("potassium");
    EXPECT_EQ(bank.currentIndex(), 1);
  }
  // A mistake-book run of three cases does not move the bank's position.
  const auto all = s->loadQuestions();
  {
    // The list is handed in, so its positions count within these three cases: index 2 is the
    // bank's seventh case.
    AbgTrainerState mistakes(*s, {all[3], all[4], all[6]}, AbgStudyMode::quiz);
    mistakes.load();
    EXPECT_EQ(mistakes.currentIndex(), 0);
    mistakes.goTo(2);
  }
  AbgTrainerState again(*s, {}, AbgStudyMode::quiz);
  again.load();
  // The bank was left on the potassium tab at 1, yet a new state opens on the full list at 5,
  // untouched by the run of three.
  EXPECT_EQ(again.currentIndex(), 5);
  AbgTrainerState mistakesAgain(*s, {all[3], all[4], all[6]}, AbgStudyMode::quiz);
  mistakesAgain.load();
  // The same three cases find their own place again in a new state.
  EXPECT_EQ(mistakesAgain.currentIndex(), 2);
  // A saved position past the end opens the last case.
  prefs->setInt("abg_last_index", 570);
  auto other = service();
  AbgTrainerState clamped(*other, {}, AbgStudyMode::quiz);
  clamped.load();
  EXPECT_EQ(clamped.currentIndex(), static_cast<int>(all.size()) - 1);
  // An empty tab shows nothing, and the tabs stay usable.
  AbgTrainerState browse(*other, {}, AbgStudyMode::browse);
  browse.load();
  EXPECT_TRUE(browse.isRevealed());
  // No case has this category, so the list is empty: there is no current case to point to and no
  // way forward.
  browse.selectCategory("nothing_here");
  EXPECT_EQ(browse.currentCase(), nullptr);
  EXPECT_FALSE(browse.canGoForward());
}

TEST_F(AbgBank, AnEmptyBankIsInstalledOnlyWhenAsked) {
  auto s = service();
  AbgTrainerState page(*s, {}, AbgStudyMode::quiz);
  page.load();
  // Loading an empty bank merely offers the install; the installer isn't called until
  // `installAndLoad`.
  EXPECT_EQ(installs, 0);
  EXPECT_TRUE(page.installOffered());
  EXPECT_EQ(page.errorMessage(), AbgTrainerState::kNoBankMessage);
  installWorks = false;
  awaitTask(page.installAndLoad());
  EXPECT_EQ(installs, 1);
  // The page keeps its general message, while the installer's own reason is kept by the service.
  EXPECT_EQ(page.errorMessage(), AbgTrainerState::kNoBankMessage);  // a failed install: still the error view
  EXPECT_EQ(s->lastInstallError(), QStringLiteral("内容包校验失败，请重新获取"));
  installWorks = true;
  awaitTask(page.installAndLoad());
  EXPECT_FALSE(page.errorMessage());
  EXPECT_GE(page.visibleCases().size(), 12u);
  page.persistProgress();
}

TEST_F(AbgBank, MentorWaitsUntilTheLastReplyAndPromptsFromTheCase) {
  writePack();
  auto s = service();
  AbgTrainerState page(*s, {}, AbgStudyMode::quiz);
  page.load();
  const AbgQuestion c = *page.currentCase();
  // Both questions are entered before any reply, so two requests are open for the same case.
  page.beginMentorRequest(c, "一");
  const QString prompt = page.beginMentorRequest(c, "二");
  EXPECT_TRUE(page.mentorWaiting(c.id));
  page.endMentorRequest(c.id, QStringLiteral("答一"));
  EXPECT_TRUE(page.mentorWaiting(c.id));  // the second reply is still under way
  // A failure closes its request just as a reply does and leaves an entry in the history. The
  // order is question, question, reply, failure, which puts the failure at index 3.
  page.failMentorRequest(c.id, "timeout");
  EXPECT_FALSE(page.mentorWaiting(c.id));
  ASSERT_EQ(page.mentorHistory(c.id).size(), 4u);
  EXPECT_TRUE(page.mentorHistory(c.id)[3].content.startsWith(QStringLiteral("解答异常: timeout")));
  EXPECT_TRUE(prompt.endsWith(QStringLiteral("【学员问题】二\n请作为资深医学导师，紧密结合以上血气数据和病理生理学SOP为学员详细耐心解答：\n")));
  // The prompt carries the new question only, not the earlier ones.
  EXPECT_FALSE(prompt.contains(QStringLiteral("【学员问题】一")));

  // With just PaCO2 given, pH, PaO2 and AB appear in the prompt as 7.4, 95.0 and 24.0, and the
  // other gas values as "-".
  AbgQuestion bare = AbgQuestion::fromJson(Json::parse(R"({"id":"b","abg":{"PaCO2":40}})"));
  const QString text = AbgTrainerState::mentorPrompt(bare, "?");
  EXPECT_TRUE(text.contains(QStringLiteral("pH: 7.4, PaCO2: 40.0 mmHg, PaO2: 95.0 mmHg\n")));
  EXPECT_TRUE(text.contains(QStringLiteral("AB: 24.0 mmol/L, SB: -, BB: -, BE: -\n")));
  EXPECT_FALSE(text.contains(QStringLiteral("Na: ")));
  // One electrolyte is enough to bring in the whole line, with "-" for those still missing; with
  // none the line is left out.
  bare.lab_values.Na = 140;
  EXPECT_TRUE(AbgTrainerState::mentorPrompt(bare, "?").contains(QStringLiteral("Na: 140.0, K: -, Cl: -, AG: -\n")));
}
