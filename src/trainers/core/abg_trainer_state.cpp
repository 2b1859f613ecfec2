/*
 * Holds the state behind the blood-gas trainer: which cases are shown, which one is current,
 * whether its answer is revealed, and the mentor conversation of each case. Loading fills all_,
 * applyFilter derives visible_ and the run's ids from it, and the run keeps position and picks.
 * Answers, favourites and progress go to the training service; answers reach it through the run's
 * records. After the list or position changes, applyRevealRule has to run so that the reveal flag
 * fits the new current case.
 */
#include "trainers/core/abg_trainer_state.h"

#include "base/log.h"
#include "trainers/core/abg_training_service.h"

#include <algorithm>
#include <charconv>
#include <exception>

namespace hz::trainers {

// The order matters: abgCategoryOf falls back to the entry at index 1. "all" is a filter, not a
// category of a case, and has no colour.
const std::vector<AbgCategory>& abgCategories() {
  static const std::vector<AbgCategory> all = {
      {QStringLiteral("all"), QStringLiteral("全部"), QString()},
      {QStringLiteral("acid_base"), QStringLiteral("血气酸碱"), QStringLiteral("#10B981")},
      {QStringLiteral("water_sodium"), QStringLiteral("水钠代谢"), QStringLiteral("#0284C7")},
      {QStringLiteral("potassium"), QStringLiteral("钾代谢紊乱"), QStringLiteral("#8B5CF6")},
      {QStringLiteral("calcium_magnesium"), QStringLiteral("钙镁代谢紊乱"), QStringLiteral("#EA580C")},
  };
  return all;
}

// "all" and unknown ids both give the acid_base entry, so the caller gets an entry with a colour.
// The reference points into the static list and stays valid.
const AbgCategory& abgCategoryOf(const QString& categoryId) {
  for (const auto& c : abgCategories())
    if (c.id == categoryId && !c.color.isEmpty()) return c;
  return abgCategories()[1];
}

namespace {

// The bank keeps the last answer of each case; one it could not keep is logged as before and
// not counted by the run.
class BankRecords : public practice::PracticeRecords {
 public:
  explicit BankRecords(AbgTrainingService& service) : service_(service) {}
  base::Task<> save(practice::PracticeResult result) override {
    try {
      service_.recordAnswer(result.itemId, result.correct);
    } catch (const std::exception& e) {
      base::logLine(QStringLiteral("[AbgQuizPage] 记录作答失败: ") + QString::fromUtf8(e.what()));
      // Passed on after logging, because a coroutine that ended normally would report the answer
      // as saved.
      throw;
    }
    co_return;
  }

 private:
  // Not owned: the service must outlive this object.
  AbgTrainingService& service_;
};

}  // namespace

AbgTrainerState::AbgTrainerState(AbgTrainingService& service, std::vector<AbgQuestion> givenCases, AbgStudyMode mode)
    : service_(service),
      given_(std::move(givenCases)),
      mode_(mode),
      records_(std::make_unique<BankRecords>(service)),
      scope_(base::AsyncScope::loggingAs(QStringLiteral("[AbgTrainerState] "))) {
  // The run gets only a raw pointer; records_ keeps the ownership, so it must stay in place while
  // the run can still save.
  run_.setRecords(records_.get());
  // No case is loaded yet, so this mainly sets the flag that isRevealed reads while there is no
  // current case.
  if (mode_ == AbgStudyMode::browse) setRevealed(true);
}

// The body runs before the members are destroyed, so the scope is closed while run_ and records_,
// which the spawned grading works with, still exist.
AbgTrainerState::~AbgTrainerState() { scope_.close(); }

bool AbgTrainerState::isRevealed() const { return currentCase() ? run_.isRevealed() : revealedWithoutCase_; }

std::optional<QString> AbgTrainerState::selectedLabel() const {
  const QStringList picks = run_.picks(run_.currentId());
  if (picks.isEmpty()) return std::nullopt;
  return picks.front();
}

// Both flags are written so that isRevealed gives the same answer whether or not a case is
// current.
void AbgTrainerState::setRevealed(bool revealed) {
  revealedWithoutCase_ = revealed;
  if (revealed) run_.reveal();
  else run_.conceal();
}

// Cases handed to the constructor take precedence over the bank and are copied, so load can be
// called again. When nothing is found, the lists stay as they were and only the error and the
// install offer are set.
void AbgTrainerState::load() {
  loading_ = true;
  error_.reset();
  installOffered_ = false;
  std::vector<AbgQuestion> cases = given_.empty() ? service_.loadQuestions(true) : given_;
  if (cases.empty()) {
    loading_ = false;
    error_ = kNoBankMessage;
    installOffered_ = given_.empty();
    return;
  }
  finishLoad(std::move(cases));
}

// Reads the bank even if cases were given to the constructor. A pull that reports failure and a
// bank that is still empty end the same way, with the message and a renewed offer. The object must
// stay alive until the pull resumes, since members are used after it.
base::Task<> AbgTrainerState::installAndLoad() {
  loading_ = true;
  error_.reset();
  auto pulling = service_.pullFromCloud();
  const bool installed = co_await pulling;
  std::vector<AbgQuestion> cases = installed ? service_.loadQuestions(true) : std::vector<AbgQuestion>{};
  if (cases.empty()) {
    loading_ = false;
    error_ = kNoBankMessage;
    installOffered_ = true;
    co_return;
  }
  installOffered_ = false;
  finishLoad(std::move(cases));
}

// The order is fixed: the saved position is looked up by a key made from visible_, so the filter
// comes first, and the reveal rule needs the final position.
void AbgTrainerState::finishLoad(std::vector<AbgQuestion> cases) {
  all_ = std::move(cases);
  applyFilter();
  run_.setItems(run_.ids(), savedPositionOfCurrentList());
  loading_ = false;
  applyRevealRule();
}

// visible_ and the ids are filled in the same loop, so one index means the same case in both;
// currentCase depends on that.
void AbgTrainerState::applyFilter() {
  visible_.clear();
  QStringList ids;
  for (const auto& c : all_)
    if (category_ == QLatin1String("all") || c.category == category_) {
      visible_.push_back(c);
      ids << c.id;
    }
  // The old index is kept if the new list is long enough, otherwise the list starts over: index 7
  // stays 7 among 12 cases but becomes 0 among 5.
  const int at = run_.index() >= static_cast<int>(ids.size()) ? 0 : run_.index();
  run_.setItems(std::move(ids), at);
}

// Picks are cleared first, so in quiz mode a case answered earlier opens revealed but without a
// selected label. With no current case the answer is concealed, even in browse mode.
void AbgTrainerState::applyRevealRule() {
  run_.clearAllPicks();
  const AbgQuestion* c = currentCase();
  if (!c) setRevealed(false);
  else if (mode_ == AbgStudyMode::browse) setRevealed(true);
  else setRevealed(service_.getAnswerResult(c->id).has_value());
}

// Null for an empty list or an index outside it. The pointer leads into visible_ and must not be
// kept across applyFilter, which rebuilds that list.
const AbgQuestion* AbgTrainerState::currentCase() const {
  const int at = run_.index();
  if (at < 0 || at >= static_cast<int>(visible_.size())) return nullptr;
  return &visible_[static_cast<size_t>(at)];
}

// Counts over all loaded cases, so the number for a category does not depend on the selected one.
int AbgTrainerState::countOf(const QString& categoryId) const {
  if (categoryId == QLatin1String("all")) return static_cast<int>(all_.size());
  return static_cast<int>(std::count_if(all_.begin(), all_.end(), [&](const AbgQuestion& c) { return c.category == categoryId; }));
}

QString AbgTrainerState::currentListKey() const {
  QStringList ids;
  for (const auto& c : visible_) ids << c.id;
  return AbgTrainingService::listKeyOf(category_, ids, given_.empty());
}

int AbgTrainerState::savedPositionOfCurrentList() const { return service_.positionOf(currentListKey()); }

// A position outside the list is ignored rather than clamped: with 5 cases, 0 to 4 are accepted.
void AbgTrainerState::goTo(int position) {
  if (position < 0 || position >= static_cast<int>(visible_.size())) return;
  run_.goTo(position);
  applyRevealRule();
  persistProgress();
}

void AbgTrainerState::selectCategory(const QString& categoryId) {
  // Choosing the current category again must not reload the position or clear the pick.
  if (categoryId == category_) return;
  category_ = categoryId;
  applyFilter();
  // Each tab is a list of its own and comes back where the learner left it.
  run_.setItems(run_.ids(), savedPositionOfCurrentList());
  applyRevealRule();
}

// Only the first answer to a concealed case is taken; browse mode reveals its cases and so grades
// nothing. Pick and reveal are set before grading is started, and the true result means the answer
// was accepted, not that it has been stored.
bool AbgTrainerState::selectOption(const QString& label) {
  const AbgQuestion* c = currentCase();
  if (isRevealed() || !c) return false;
  run_.setPick(c->id, label);
  setRevealed(true);
  practice::PracticeResult result;
  result.itemId = c->id;
  result.given = label;
  result.correct = c->isCorrectLabel(label);
  scope_.spawn(practice::gradeUnawaited(run_, std::move(result)));
  return true;
}

// Unlike applyRevealRule this keeps the picks, because the current case does not change. Going
// back to quiz conceals the case unless an answer to it is on record.
void AbgTrainerState::setMode(AbgStudyMode mode) {
  mode_ = mode;
  if (mode == AbgStudyMode::browse) setRevealed(true);
  else if (const AbgQuestion* c = currentCase()) setRevealed(service_.getAnswerResult(c->id).has_value());
  persistProgress();
}

bool AbgTrainerState::toggleFavorite() {
  const AbgQuestion* c = currentCase();
  if (!c) return false;
  try {
    return service_.toggleFavorite(c->id);
  } catch (const std::exception& e) {
    base::logLine(QStringLiteral("[AbgQuizPage] 收藏失败: ") + QString::fromUtf8(e.what()));
    // When the change could not be stored, the caller gets the state the service still holds.
    return service_.isFavorite(c->id);
  }
}

// A failed save is logged and not passed on, so moving to another case or switching the mode still
// succeeds.
void AbgTrainerState::persistProgress() {
  if (visible_.empty()) return;
  try {
    service_.saveProgress(currentListKey(), currentIndex(), abgModeText(mode_));
  } catch (const std::exception& e) {
    base::logLine(QStringLiteral("[AbgQuizPage] 保存进度失败: ") + QString::fromUtf8(e.what()));
  }
}

// Looks up without inserting, so asking for a case with no conversation creates no entry. The
// reference should not be kept across the next mentor request, which changes the histories.
const std::vector<MentorMessage>& AbgTrainerState::mentorHistory(const QString& caseId) const {
  static const std::vector<MentorMessage> empty;
  const auto it = histories_.constFind(caseId);
  return it == histories_.constEnd() ? empty : *it;
}

namespace {

QString numberText(const std::optional<double>& v) {
  if (!v) return QStringLiteral("-");
  char buffer[64];
  // Gives the shortest text that reads back as the same number. No terminator is written, so the
  // length comes from the returned pointer.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, *v);
  QString text = QString::fromLatin1(buffer, static_cast<int>(result.ptr - buffer));
  // Whole numbers get a decimal: 40 becomes "40.0", while 7.35 stays. The letter tests leave
  // exponents, "nan" and "inf" untouched.
  if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')) && !text.contains(QLatin1Char('n')) &&
      !text.contains(QLatin1Char('i')))
    text += QStringLiteral(".0");
  return text;
}

}  // namespace

QString AbgTrainerState::mentorPrompt(const AbgQuestion& c, const QString& question) {
  const AbgLabValues& v = c.lab_values;
  QStringList lines;
  lines << QStringLiteral("【患者临床背景】") << c.case_history << QStringLiteral("【动脉血气参数】");
  lines << QStringLiteral("pH: ") + numberText(v.pH) + QStringLiteral(", PaCO2: ") + numberText(v.PaCO2) +
               QStringLiteral(" mmHg, PaO2: ") + numberText(v.PaO2) + QStringLiteral(" mmHg");
  lines << QStringLiteral("AB: ") + numberText(v.AB) + QStringLiteral(" mmol/L, SB: ") + numberText(v.SB) + QStringLiteral(", BB: ") +
               numberText(v.BB) + QStringLiteral(", BE: ") + numberText(v.BE);
  // Sodium decides whether this line appears; a missing potassium, chloride or gap within it is
  // shown as "-".
  if (v.Na)
    lines << QStringLiteral("Na: ") + numberText(v.Na) + QStringLiteral(", K: ") + numberText(v.K) + QStringLiteral(", Cl: ") +
                 numberText(v.Cl) + QStringLiteral(", AG: ") + numberText(v.anion_gap);
  lines << QStringLiteral("【最终诊断】") + c.diagnosis_name << QStringLiteral("【标准SOP解析】") << c.sop_analysis.step5_compensation
        << c.sop_analysis.step6_ag_deltagap << c.sop_analysis.step7_conclusion << QStringLiteral("【学员问题】") + question
        << QStringLiteral("请作为资深医学导师，紧密结合以上血气数据和病理生理学SOP为学员详细耐心解答：");
  return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

// The question enters the history at once, before a reply exists. Each call must be matched by one
// endMentorRequest or failMentorRequest, or the case stays pending. The prompt holds the case and
// this question only, not the earlier messages.
QString AbgTrainerState::beginMentorRequest(const AbgQuestion& c, const QString& question) {
  histories_[c.id].push_back({QStringLiteral("user"), question});
  pending_[c.id] += 1;
  return mentorPrompt(c, question);
}

// Works by case id, so a reply still lands in the right conversation after the learner has moved
// on. A missing reply is replaced by a fixed text.
void AbgTrainerState::endMentorRequest(const QString& caseId, const std::optional<QString>& reply) {
  histories_[caseId].push_back({QStringLiteral("assistant"), reply.value_or(QStringLiteral("暂无解答结果"))});
  // A counter allows several open requests per case; the lower limit keeps an unmatched call from
  // taking it to -1.
  pending_[caseId] = std::max(0, pending_.value(caseId) - 1);
}

// Ends the request itself, with the error as the assistant's message, so endMentorRequest must not
// be called as well.
void AbgTrainerState::failMentorRequest(const QString& caseId, const QString& error) {
  endMentorRequest(caseId, QStringLiteral("解答异常: ") + error + QStringLiteral("。请检查网络或在右上角更换模型再试。"));
}

}  // namespace hz::trainers
