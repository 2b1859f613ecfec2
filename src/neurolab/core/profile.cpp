/*
 * Reads and writes the learner's profile as JSON text and works out its next state after an
 * answer, a case or a favourite toggle. The functions for the next state take the old profile and
 * return a changed copy, so saving it is the caller's step. Practice answers are kept apart, as a
 * JSON object from question id to true or false, which recordPracticeAnswer updates and
 * wrongPracticeQuestions uses to filter the bank.
 */
#include "neurolab/core/profile.h"

#include "base/json.h"

#include <algorithm>

namespace hz::neurolab {

namespace {

// Thrown by the member readers and caught in readProfile, which turns it into the error text.
struct ReadError {
  std::string what;
};

int scoreMember(const base::Json& obj, const char* key, int fallback) {
  auto it = obj.find(key);
  if (it == obj.end()) return fallback;
  // A null is present but no integer, so it fails here instead of taking the fallback.
  if (!it->is_number_integer()) throw ReadError{std::string(key) + " is not an integer"};
  const auto v = it->get<long long>();
  // Clamped while still wide, so a large number cannot wrap when narrowed to int: 150 becomes 100
  // and -5 becomes 0.
  return static_cast<int>(std::clamp<long long>(v, 0, 100));
}

QStringList idsMember(const base::Json& obj, const char* key) {
  auto it = obj.find(key);
  if (it == obj.end()) return {};
  if (!it->is_array()) throw ReadError{std::string(key) + " is not a list"};
  QStringList out;
  for (const base::Json& v : *it) {
    if (!v.is_string()) throw ReadError{std::string(key) + " holds a value that is not a string"};
    const QString s = base::toQt(v.get<std::string>());
    // A repeated id keeps its first place.
    if (!out.contains(s)) out << s;
  }
  return out;
}

base::Json idsJson(const QStringList& ids) {
  base::Json a = base::Json::array();
  for (const QString& s : ids) a.push_back(base::toStd(s));
  return a;
}

int clampScore(int v) { return std::clamp(v, 0, 100); }

}  // namespace

ProfileRead readProfile(const QString& text) {
  const std::optional<base::Json> parsed = base::parseJson(text);
  if (!parsed) return {std::nullopt, QStringLiteral("not JSON")};
  if (!parsed->is_object()) return {std::nullopt, QStringLiteral("not an object")};
  try {
    NeuroMasteryProfile p;
    // The fallbacks repeat the defaults in NeuroMasteryProfile; change both together, or an empty
    // object reads differently from a fresh profile.
    p.motorPathwayScore = scoreMember(*parsed, "motorPathwayScore", 60);
    p.sensoryPathwayScore = scoreMember(*parsed, "sensoryPathwayScore", 55);
    p.cranialNervesScore = scoreMember(*parsed, "cranialNervesScore", 50);
    p.brainstemScore = scoreMember(*parsed, "brainstemScore", 45);
    p.spinalCordScore = scoreMember(*parsed, "spinalCordScore", 55);
    p.clinicalCaseScore = scoreMember(*parsed, "clinicalCaseScore", 50);
    p.completedQuizIds = idsMember(*parsed, "completedQuizIds");
    p.mistakeQuizIds = idsMember(*parsed, "mistakeQuizIds");
    p.favoriteStructureIds = idsMember(*parsed, "favoriteStructureIds");
    return {p, {}};
  } catch (const ReadError& e) {
    return {std::nullopt, base::toQt(e.what)};
  }
}

QString writeProfile(const NeuroMasteryProfile& p) {
  base::Json o = base::Json::object();
  o["motorPathwayScore"] = p.motorPathwayScore;
  o["sensoryPathwayScore"] = p.sensoryPathwayScore;
  o["cranialNervesScore"] = p.cranialNervesScore;
  o["brainstemScore"] = p.brainstemScore;
  o["spinalCordScore"] = p.spinalCordScore;
  o["clinicalCaseScore"] = p.clinicalCaseScore;
  o["completedQuizIds"] = idsJson(p.completedQuizIds);
  o["mistakeQuizIds"] = idsJson(p.mistakeQuizIds);
  o["favoriteStructureIds"] = idsJson(p.favoriteStructureIds);
  return base::dumpJsonText(o);
}

NeuroMasteryProfile afterQuizAttempt(const NeuroMasteryProfile& p, bool isCorrect, const QString& quizId) {
  NeuroMasteryProfile n = p;
  // A wrong answer also counts as completed. The mistake list follows the latest answer, so a
  // right one clears the id.
  if (!n.completedQuizIds.contains(quizId)) n.completedQuizIds << quizId;
  if (isCorrect)
    n.mistakeQuizIds.removeAll(quizId);
  else if (!n.mistakeQuizIds.contains(quizId))
    n.mistakeQuizIds << quizId;
  if (isCorrect) {
    // A right answer raises five scores, a wrong one lowers two, and the clinical score stays as
    // it is. Clamping holds the ends: 98 + 4 gives 100, and 2 - 3 gives 0.
    n.motorPathwayScore = clampScore(p.motorPathwayScore + 4);
    n.sensoryPathwayScore = clampScore(p.sensoryPathwayScore + 4);
    n.brainstemScore = clampScore(p.brainstemScore + 5);
    n.spinalCordScore = clampScore(p.spinalCordScore + 5);
    n.cranialNervesScore = clampScore(p.cranialNervesScore + 3);
  } else {
    n.motorPathwayScore = clampScore(p.motorPathwayScore - 2);
    n.brainstemScore = clampScore(p.brainstemScore - 3);
  }
  return n;
}

NeuroMasteryProfile afterClinicalCase(const NeuroMasteryProfile& p) {
  NeuroMasteryProfile n = p;
  n.clinicalCaseScore = clampScore(p.clinicalCaseScore + 8);
  return n;
}

NeuroMasteryProfile afterFavoriteToggle(const NeuroMasteryProfile& p, const QString& structureId) {
  NeuroMasteryProfile n = p;
  // Taking an id off and adding it again puts it at the end.
  if (n.favoriteStructureIds.contains(structureId))
    n.favoriteStructureIds.removeAll(structureId);
  else
    n.favoriteStructureIds << structureId;
  return n;
}

QString recordPracticeAnswer(const std::optional<QString>& stored, const QString& questionId, bool isCorrect) {
  base::Json answers = base::Json::object();
  if (stored) {
    if (std::optional<base::Json> parsed = base::parseJsonObject(*stored)) answers = std::move(*parsed);
  }
  // Overwrites an earlier outcome for the same question, so one answer per id is kept.
  answers[base::toStd(questionId)] = isCorrect;
  return base::dumpJsonText(answers);
}

std::vector<NeuroLabPracticeQuestion> wrongPracticeQuestions(const std::vector<NeuroLabPracticeQuestion>& bank,
                                                             const std::optional<QString>& stored) {
  std::vector<NeuroLabPracticeQuestion> out;
  if (!stored) return out;
  const std::optional<base::Json> answers = base::parseJsonObject(*stored);
  if (!answers) return out;
  for (const auto& q : bank) {
    auto it = answers->find(base::toStd(q.id));
    // Only a stored false counts: unanswered questions and values of another kind are passed over,
    // as are stored ids that the bank lacks.
    if (it != answers->end() && it->is_boolean() && !it->get<bool>()) out.push_back(q);
  }
  return out;
}

}  // namespace hz::neurolab
