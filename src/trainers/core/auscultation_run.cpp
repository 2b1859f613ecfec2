/*
 * Runs one pass over a fixed list of questions: the practice run holds the position, picks and
 * reveal state, and this code adds the two modes, the saved position and the AI reading of each
 * item. Construction hands over the item ids; then construction and each successful move() reset
 * the item before saving the position. choose() stores the pick, reveals the answer and spawns
 * grading, whose result reaches the bank through the small records adapter. The AI part is
 * separate: beginAi() claims an item, the prompt is built from its text, and endAi() stores the
 * outcome and frees it.
 */
#include "trainers/core/auscultation_run.h"

#include "base/log.h"
#include "trainers/core/sound_bank_service.h"

#include <algorithm>
#include <exception>

namespace hz::trainers {

namespace {

// The bank keeps the latest answer of each item; one it could not keep is logged as before
// and not counted by the run.
class BankRecords : public practice::PracticeRecords {
 public:
  explicit BankRecords(SoundBankService& bank) : bank_(bank) {}
  base::Task<> save(practice::PracticeResult result) override {
    try {
      bank_.recordAnswer(result.itemId, result.correct);
    } catch (const std::exception& e) {
      base::logLine(bank_.spec().tag + QStringLiteral(" 记录作答失败: ") + QString::fromUtf8(e.what()));
      // Rethrown after logging, so whoever awaits save() sees a failure rather than a stored
      // answer.
      throw;
    }
    co_return;
  }

 private:
  SoundBankService& bank_;
};

}  // namespace

// args_ is declared before mode_, so mode_ reads the member that has already taken over the moved
// argument. The records object is set on the run before any answer can be graded.
AuscultationRun::AuscultationRun(SoundBankService& bank, Args args)
    : bank_(bank),
      args_(std::move(args)),
      mode_(args_.mode),
      records_(std::make_unique<BankRecords>(bank)),
      scope_(base::AsyncScope::loggingAs(QStringLiteral("[AuscultationRun] "))) {
  run_.setRecords(records_.get());
  QStringList ids;
  ids.reserve(static_cast<qsizetype>(args_.questions.size()));
  for (const AuscultationQuestion& q : args_.questions) ids << q.id;
  run_.setItems(std::move(ids), args_.initialIndex);
  resetItem();
  persist();
}

// Grading spawned by choose() works on run_, so the scope is closed before the members are
// destroyed.
AuscultationRun::~AuscultationRun() { scope_.close(); }

// Null for an empty list or an index outside it. The pointer leads into args_, so it must not
// outlive this run.
const AuscultationQuestion* AuscultationRun::current() const {
  const int at = index();
  if (at < 0 || at >= static_cast<int>(args_.questions.size())) return nullptr;
  return &args_.questions[static_cast<size_t>(at)];
}

// An empty list has no item to reveal, so there the mode alone decides.
bool AuscultationRun::revealed() const { return run_.isRevealed() || (run_.isEmpty() && answersShown()); }

std::optional<QString> AuscultationRun::selected() const {
  const QStringList picks = run_.picks(run_.currentId());
  if (picks.isEmpty()) return std::nullopt;
  return picks.front();
}

// Dropping the pick lets a revisited item be answered again; choose() would otherwise refuse it.
void AuscultationRun::resetItem() {
  run_.clearPicks(run_.currentId());
  if (answersShown()) run_.reveal();
  else run_.conceal();
}

bool AuscultationRun::choose(const QString& label) {
  const AuscultationQuestion* q = current();
  // An existing pick blocks a second one, so an item is graded once per visit.
  if (!q || selected()) return false;
  run_.setPick(q->id, label);
  run_.reveal();
  practice::PracticeResult result;
  result.itemId = q->id;
  result.given = label;
  result.correct = label == q->correctOptionLabel();
  scope_.spawn(practice::gradeUnawaited(run_, std::move(result)));
  return true;
}

// Going back to quiz hides the answer only when nothing was picked. The new mode is not written
// here; it reaches the bank with the next persist().
void AuscultationRun::switchMode() {
  mode_ = mode_ == AuscultationStudyMode::browse ? AuscultationStudyMode::quiz : AuscultationStudyMode::browse;
  if (mode_ == AuscultationStudyMode::browse || selected()) run_.reveal();
  else run_.conceal();
}

bool AuscultationRun::move(int delta) {
  // A refused step returns before the reset, so the current pick and the saved position stay as
  // they were.
  if (!run_.goTo(index() + delta)) return false;
  resetItem();
  persist();
  return true;
}

QString AuscultationRun::modeText() const {
  if (args_.studyOnly) return QStringLiteral("study");
  return mode_ == AuscultationStudyMode::browse ? QStringLiteral("browse") : QStringLiteral("quiz");
}

// A failed write is logged and swallowed, so construction and moving still succeed without a saved
// position.
void AuscultationRun::persist() {
  if (args_.questions.empty()) return;
  try {
    bank_.saveProgress(index(), modeText(), args_.questions, args_.title);
  } catch (const std::exception& e) {
    base::logLine(bank_.spec().tag + QStringLiteral(" 保存进度失败: ") + QString::fromUtf8(e.what()));
  }
}

std::optional<QString> AuscultationRun::aiReading(const QString& id) const {
  const auto it = aiReadings_.constFind(id);
  if (it == aiReadings_.constEnd()) return std::nullopt;
  return *it;
}

// An id not seen before reads as false from the hash. Each true result needs a matching endAi(),
// or the item stays claimed.
bool AuscultationRun::beginAi(const QString& id) {
  if (aiRunning_.value(id)) return false;
  aiRunning_[id] = true;
  return true;
}

// Failure wins over content, and blank content gets its own message, so aiReading() has text to
// show after each call.
void AuscultationRun::endAi(const QString& id, const std::optional<QString>& content, bool failed) {
  const QString text = content.value_or(QString()).trimmed();
  aiReadings_[id] = failed ? QStringLiteral("精读生成失败，请稍后重试。")
                    : text.isEmpty() ? QStringLiteral("暂未获取到精读内容，请稍后重试。")
                                     : text;
  aiRunning_[id] = false;
}

QString AuscultationRun::aiPrompt(const AuscultationQuestion& q) const {
  const bool heart = bank_.spec().heart;
  // Fields the item lacks are written as "not provided" instead of being left out, which keeps the
  // model from filling the gap itself.
  auto or_ = [](const std::optional<QString>& v) { return v ? *v : QStringLiteral("未提供"); };
  QString p;
  p += heart ? QStringLiteral("你是一名心脏听诊教学导师。请依据下面这道心音听诊题的题干、标准答案与已有解析，为医学生做一次心音五步精读。")
             : QStringLiteral("你是一名呼吸系统听诊教学导师。请依据下面这道呼吸音听诊题的题干、标准答案与已有解析，为医学生做一次呼吸音五步精读。");
  p += QStringLiteral(
      "\n注意：这里只提供题库文字，没有提供音频。以标准答案为准，不要重新猜测答案；不要声称你听到了声音或分析了波形；"
      "典型知识与本题所述要分开，未给出的特征不要当作本题的发现来编造；若为正常音或无附加音，只讲正常机制，不要附加疾病与治疗。\n\n【题目】：");
  p += q.title;
  p += QStringLiteral("\n【题干】：") + q.question;
  p += QStringLiteral("\n【听诊部位】：") + q.locationName + QStringLiteral(" (") + q.locationCode + QStringLiteral(")");
  p += QStringLiteral("\n【标准答案】：") + q.correctAnswerText;
  p += QStringLiteral("\n【题目解析】：") + q.features;
  if (heart) {
    p += QStringLiteral("\n【时相】：") + or_(q.timing) + QStringLiteral("\n【性质】：") + or_(q.quality) + QStringLiteral("\n【强度】：") + or_(q.grading);
  } else {
    p += QStringLiteral("\n【附加音类型】：") + or_(q.adventitiousType) + QStringLiteral("\n【发生时相】：") + or_(q.phase) +
         QStringLiteral("\n【音调】：") + or_(q.pitch);
  }
  p += QStringLiteral("\n\n请严格按以下五步，用中文 Markdown 讲解：\n");
  if (heart) {
    p += QStringLiteral("1. 【解剖与生理机制】：说明听诊部位、血流动力学与标准答案所述声音的产生机制。\n");
    p += QStringLiteral("2. 【心动周期与时相】：说明它与 S1、S2、收缩期和舒张期的关系，不要编造毫秒数值。\n");
    p += QStringLiteral("3. 【典型声学特征】：说明通常的音调、性质、强度、传导方向与体位影响。\n");
    p += QStringLiteral("4. 【鉴别要点】：说明如何与容易混淆的体征相区分。\n");
  } else {
    p += QStringLiteral("1. 【生理与声学机制】：说明标准答案所述声音的气流、气道或肺泡发声机制。\n");
    p += QStringLiteral("2. 【呼吸周期与时相】：说明它通常出现的吸气相、呼气相及响度关系。\n");
    p += QStringLiteral("3. 【典型特征与临床场景】：说明典型的声学特点与常见临床场景。\n");
    p += QStringLiteral("4. 【鉴别要点】：说明它与其他呼吸音、湿啰音、哮鸣音或摩擦音的区别。\n");
  }
  p += QStringLiteral("5. 【临床意义与下一步】：结合本题情境说明临床意义，必要时给出进一步评估的原则。\n");
  return p;
}

}  // namespace hz::trainers
