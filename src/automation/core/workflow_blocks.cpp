// The fourteen standard blocks: learning, logic and output. Each reads its settings from the
// step's parameters, reaches the areas through the engine, and reports every failure as its
// own result.
#include "automation/core/workflow_engine.h"

#include "base/describe_exception.h"
#include "base/json.h"
#include "platform/preference_store.h"

#include <QTimeZone>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <random>

namespace hz::automation {

namespace {

using base::toQt;
using base::toStd;

// ---- Reading parameters ----

class ParamError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A key stored as null counts as absent, so it gets the caller's fallback like a missing key. The
// pointer leads into params and stays good only while that object lives unchanged.
const Json* find(const Json& params, const char* key) {
  if (!params.is_object()) return nullptr;
  auto it = params.find(key);
  if (it == params.end() || it->is_null()) return nullptr;
  return &*it;
}

// Only an absent value gets the fallback. A value of another kind, even the string "5", throws
// ParamError. The blocks read their numbers before their try sections, so this exception leaves
// the block's task and reaches whoever awaits it.
double number(const Json& params, const char* key, double fallback) {
  const Json* v = find(params, key);
  if (!v) return fallback;
  if (!v->is_number()) throw ParamError(std::string("参数 ") + key + " 不是数字");
  return v->get<double>();
}

// Cuts toward zero rather than rounding: 2.9 gives 2 and -0.5 gives 0. Range limits are left to
// each block.
int count(const Json& params, const char* key, int fallback) {
  return int(std::trunc(number(params, key, fallback)));
}

// Values of other kinds are turned to text instead of being refused, unlike number(). An empty
// string is present, so it does not get the fallback; blocks that need a non-empty text test for
// that themselves.
QString text(const Json& params, const char* key, const QString& fallback) {
  const Json* v = find(params, key);
  if (!v) return fallback;
  return base::jsonValueText(*v);
}

// Gives an empty object when there is no usable trigger, so callers can look up keys in it without
// a check of their own.
Json trigger(const Json& params) {
  const Json* t = find(params, "_trigger");
  return t && t->is_object() ? *t : Json::object();
}

// Keeps the order of the list, with the latest step last; fromPrevious relies on that when it
// searches from the back. Anything but a list gives no results.
std::vector<ActionResult> previous(const Json& params) {
  std::vector<ActionResult> out;
  const Json* list = find(params, "_previousResults");
  if (!list || !list->is_array()) return out;
  for (const Json& r : *list) out.push_back(ActionResult::fromJson(r));
  return out;
}

// The latest earlier value under `key` that is present, not null and not an empty list.
Json fromPrevious(const std::vector<ActionResult>& results, const char* key) {
  // Searches from the newest result back. With weakPoints ["A"] from one step and [] from a later
  // one, the answer is ["A"], as the empty list is passed over. A zero or an empty string does
  // count as a value and ends the search.
  for (auto it = results.rbegin(); it != results.rend(); ++it) {
    const Json v = it->field(key);
    if (v.is_null() || (v.is_array() && v.empty())) continue;
    return v;
  }
  // Null means that no step gave the value; texts() turns it into an empty list, so callers can
  // chain the two.
  return Json();
}

// A value that is not a list gives an empty list, so an absent field needs no separate check.
QStringList texts(const Json& list) {
  QStringList out;
  if (list.is_array())
    for (const Json& e : list) out << base::jsonValueText(e);
  return out;
}

Json jsonList(const QStringList& list) {
  Json out = Json::array();
  for (const QString& s : list) out.push_back(toStd(s));
  return out;
}

// Data left out stays null, so a later step that looks for a field here finds none.
ActionResult success(const QString& message, Json data = Json()) {
  ActionResult r;
  r.isSuccess = true;
  r.message = message;
  r.data = std::move(data);
  return r;
}

// isSuccess is not touched, so this rests on its default in ActionResult being false.
ActionResult failure(const QString& message) {
  ActionResult r;
  r.message = message;
  return r;
}

// Rounds to a whole number and leaves out the sign: 0.456 gives "46", and the caller's text adds
// the %.
QString percent(double rate) { return QString::number(qint64(std::round(rate * 100.0))); }

// A missing or unreadable date gives an invalid QDateTime, so code that does arithmetic with it
// must test isValid() as anomalyBlock does.
QDateTime cardDue(const Json& card) {
  return QDateTime::fromString(base::jsonString(card, "next_review"), Qt::ISODate);
}

// Falls back piece by piece: the asked subject stands in for a missing book, the card's question
// for a missing node title.
QString cardTitle(const Json& card, const QString& subject) {
  QString book = base::jsonString(card, "bookTitle");
  QString node = base::jsonString(card, "nodeTitle");
  if (book.isEmpty()) book = subject;
  if (node.isEmpty()) node = base::jsonString(card, "question");
  return book + QStringLiteral(" - ") + node;
}

// ---- Learning: flashcards, questions, mistakes ----

base::Task<ActionResult> flashcardBlock(WorkflowEngine& engine, Json params) {
  // The text 全部科目 is not a book title but the mark for no filter; it is compared again below to
  // decide whether to narrow the cards.
  const QString subject = text(params, "subject", QStringLiteral("全部科目"));
  const int limit = count(params, "count", 6);
  const QString strategy = text(params, "strategy", QStringLiteral("sm2_due"));
  const double threshold = number(params, "riskThreshold", 0.45);
  const bool risk = strategy == QStringLiteral("forgetting_risk");
  const QString label = strategy == QStringLiteral("sm2_due") ? QStringLiteral("SM-2到期优先")
                        : risk                                 ? QStringLiteral("遗忘高危优先")
                                                               : QStringLiteral("随机抽取");
  const bool all = subject == QStringLiteral("全部科目");
  std::vector<Json> cards;
  if (risk) {
    // An optional is needed here because an empty list of ids and no list at all mean different
    // things: the first is an answer (no card at risk), the second sends the block to work out the
    // risk itself.
    std::optional<Json> ids;
    const auto earlier = previous(params);
    // fromPrevious cannot do this search, since it passes over empty lists. Here the newest list
    // wins even when empty, so the cards match what the forgetting step reported.
    for (auto it = earlier.rbegin(); it != earlier.rend() && !ids; ++it)
      if (it->field("riskyCardIds").is_array()) ids = it->field("riskyCardIds");
    if (ids) {
      // With an empty list there is nothing to fetch, and cards stays empty, which ends in the "no
      // cards" result below.
      if (!ids->empty()) {
        auto read = engine.call(QStringLiteral("flashcards.cardsByIds"), Json{{"ids", *ids}});
        Json reply = co_await std::move(read);
        for (const Json& c : reply.value("cards", Json::array())) cards.push_back(c);
      }
    } else {
      // No earlier step named cards, so the engine picks them by this step's own riskThreshold.
      // The second value of each pair is not needed here.
      auto risky = engine.forgettingRiskCards(threshold);
      auto pairs = co_await std::move(risky);
      for (auto& [card, r] : pairs) cards.push_back(card);
    }
    // Neither of the two sources above was told the subject, so the filter comes afterwards. The
    // title must be equal, not just contain the subject.
    if (!all)
      std::erase_if(cards, [&](const Json& c) { return base::jsonString(c, "bookTitle") != subject; });
  } else {
    // The other strategies start from the cards already due at this moment, and the subject goes
    // along with the request instead of being filtered here.
    Json args{{"before", engine.now().toMSecsSinceEpoch()}};
    if (!all) args["bookTitle"] = toStd(subject);
    auto read = engine.call(QStringLiteral("flashcards.dueCardsBefore"), args);
    Json reply = co_await std::move(read);
    for (const Json& c : reply.value("cards", Json::array())) cards.push_back(c);
    // The shuffle mixes the due cards only; a card that is not yet due is not drawn. The seed
    // comes from Qt's global generator, so the order differs between runs.
    if (strategy == QStringLiteral("random")) {
      std::mt19937 gen(QRandomGenerator::global()->generate());
      std::shuffle(cards.begin(), cards.end(), gen);
    } else {
      // The longest overdue card comes first. The sort is stable, so cards due at the same moment
      // keep the order in which they were read.
      std::stable_sort(cards.begin(), cards.end(), [](const Json& a, const Json& b) { return cardDue(a) < cardDue(b); });
    }
  }
  // The cut must follow the ordering, or it would drop cards at random instead of the least urgent
  // ones. Ten sorted cards with a limit of 6 keep the first six; a limit of zero or less keeps
  // none.
  if (limit <= 0) cards.clear();
  else if (cards.size() > size_t(limit)) cards.resize(size_t(limit));
  if (cards.empty()) {
    co_return success(risk ? QStringLiteral("【闪卡复习】[%1] 当前没有到期或临近到期的高危闪卡").arg(subject)
                           : QStringLiteral("【闪卡复习】[%1] 当前没有到期的闪卡").arg(subject),
                      Json{{"cardTitles", Json::array()}, {"count", 0}, {"subject", toStd(subject)}});
  }
  QStringList titles;
  Json study = Json::array();
  for (const Json& c : cards) {
    titles << cardTitle(c, subject);
    study.push_back(c);
  }
  co_return success(QStringLiteral("【闪卡复习】已调取 %1 张 [%2] %3闪卡（策略：%4）")
                        .arg(cards.size())
                        .arg(subject, risk ? QStringLiteral("高危") : QStringLiteral("到期"), label),
                    Json{{"cardTitles", jsonList(titles)},
                         {"count", int(cards.size())},
                         {"subject", toStd(subject)},
                         {"studyCards", study}});
}

base::Task<ActionResult> quizBlock(WorkflowEngine& engine, Json params) {
  const Json trig = trigger(params);
  // The step's own subject wins, then the trigger's, then 医学综合. The test is for presence, so an
  // empty subject set on the step is kept and does not fall through to the trigger.
  QString subject = text(params, "subject", QString());
  if (!find(params, "subject")) subject = text(trig, "subject", QStringLiteral("医学综合"));
  const int n = count(params, "count", 5);
  const QString type = text(params, "questionType", QStringLiteral("A1单选题"));
  const QString difficulty = text(params, "difficulty", QStringLiteral("考研/执医标准"));
  // This is where a weakness step steers the quiz: its weakPoints become the focus of the request.
  // Without it, or with an empty list, a general focus is used.
  const QStringList weak = texts(fromPrevious(previous(params), "weakPoints"));
  const QString focus =
      weak.isEmpty() ? QStringLiteral("核心重难点与鉴别诊断") : QStringLiteral("重点围绕：") + weak.join(QStringLiteral("、"));
  std::vector<Json> questions;
  // The text doubles as the flag: empty means the call went through. The catch only records it,
  // and the result is made after the handler.
  QString aiFailure;
  try {
    auto ask = engine.generateQuestions(QStringList{subject, difficulty, type, focus}.join(QLatin1Char(' ')), n,
                                        QStringLiteral("题型为 %1，难度为 %2，针对考研执医，包含4个选项及解析").arg(type, difficulty),
                                        subject);
    questions = co_await std::move(ask);
  } catch (...) {
    aiFailure = base::describeException(std::current_exception(), QStringLiteral("未知错误"));
  }
  if (!aiFailure.isEmpty()) co_return failure(QStringLiteral("【题目生成】AI 出题失败，未生成任何题目：") + aiFailure);
  // Reached only with generated questions in hand, so a failed request stores nothing. The
  // questions are moved out and cannot be used after this call.
  auto save = engine.saveGeneratedQuiz(std::move(questions), QStringLiteral("自动化出题：%1 %2").arg(subject, type),
                                       difficulty + QLatin1Char(' ') + type, subject + QLatin1Char('-') + type, subject);
  ActionResult saved = co_await std::move(save);
  if (!saved.isSuccess) co_return failure(QStringLiteral("【题目生成】") + saved.message);
  // The number is the count reported by saving, not the n that was asked for. Only the message is
  // replaced; the data from saving stays for later steps.
  saved.message = QStringLiteral("【题目生成】AI 生成 %1 道 [%2] %3，已存入题库「自动化出题」")
                      .arg(base::jsonInt(saved.data, "count"))
                      .arg(subject, type);
  co_return saved;
}

// Ties the stage id used in parameters and results to the label shown to the user. The ids must be
// the same as those stageOf returns, or stageLabel would show the bare id.
struct Stage {
  const char* id;
  const char* label;
};
constexpr Stage kStages[] = {{"day0", "Day 0 复盘"},
                             {"day1", "Day 1 原题再测"},
                             {"day3_variant", "Day 3 变式题"},
                             {"day7_case", "Day 7 病例化"},
                             {"day21", "Day 21 长期回顾"}};

// Maps whole days since the wrong answer to a review stage. The later stages have some slack, so a
// missed day does not lose the review: 2, 3 and 4 all give day3_variant. Days between the windows,
// such as 5 or 12, days after 23 and negative days give null, meaning not due today.
const char* stageOf(qint64 d) {
  if (d == 0) return "day0";
  if (d == 1) return "day1";
  if (d >= 2 && d <= 4) return "day3_variant";
  if (d >= 6 && d <= 8) return "day7_case";
  if (d >= 19 && d <= 23) return "day21";
  return nullptr;
}

// An id outside the table is shown as it stands.
QString stageLabel(const QString& id) {
  for (const Stage& s : kStages)
    if (id == QLatin1String(s.id)) return QString::fromUtf8(s.label);
  return id;
}

// Builds the text about one mistake that goes into the AI request: question, right answer, and the
// explanation if it is not blank.
QString describeQuestion(const Json& q) {
  const QString correct = base::jsonString(q, "correctAnswer");
  QString answer = correct;
  // Turns a bare label into the full option, so "B" becomes "B. " and its text. If no option
  // carries that label, the stored answer is used unchanged.
  for (const Json& o : questionOptions(q))
    if (o.is_object() && base::jsonString(o, "label") == correct) {
      answer = base::jsonString(o, "label") + QStringLiteral(". ") + base::jsonString(o, "text");
      break;
    }
  QString out = QStringLiteral("题目：") + base::jsonString(q, "questionText") + QStringLiteral("\n正确答案：") + answer;
  const QString explanation = base::jsonString(q, "aiExplanation");
  if (!explanation.trimmed().isEmpty()) out += QStringLiteral("\n解析：") + explanation;
  return out;
}

// Picks the mistakes due today from the whole mistake book, has the AI make new questions from
// them, and returns both for study. The new questions are an extra: if they fail, the step still
// succeeds with the mistakes themselves.
base::Task<ActionResult> mistakeBlock(WorkflowEngine& engine, Json params) {
  const QString subject = text(params, "subject", QStringLiteral("全部科目"));
  // At least one and at most 15: a count of 0 becomes 1 and 50 becomes 15. In flashcardBlock, by
  // contrast, 0 means no cards.
  const int limit = std::clamp(count(params, "count", 3), 1, 15);
  const QString stage = text(params, "stage", QStringLiteral("smart_stage"));
  const Json* variantFlag = find(params, "includeVariant");
  // Only an explicit false switches the variants off. A missing value, or one that is not a
  // boolean, leaves them on.
  const bool includeVariant = !(variantFlag && variantFlag->is_boolean() && !variantFlag->get<bool>());
  Json answers;
  QString readFailure;
  try {
    // The whole mistake book: the question bank's and every trainer's folder.
    auto read = engine.call(QStringLiteral("mistakes.all"), Json::object());
    Json reply = co_await std::move(read);
    answers = reply.value("answers", Json::array());
  } catch (...) {
    readFailure = base::describeException(std::current_exception(), QStringLiteral("未知错误"));
  }
  if (!readFailure.isEmpty()) co_return failure(QStringLiteral("错题调取异常: ") + readFailure);
  const bool all = subject == QStringLiteral("全部科目");
  std::vector<Json> pool;
  for (const Json& a : answers) {
    const Json q = a.value("question", Json::object());
    // Here the book title need only contain the subject, so 内科 also finds 内科学; the flashcard
    // filter for risky cards asks for equality.
    if (!all && !base::jsonString(q, "bookTitle").contains(subject)) continue;
    pool.push_back(a);
  }
  const Json none{{"wrongCount", 0}, {"wrongQuestions", Json::array()}};
  if (pool.empty()) co_return success(QStringLiteral("【错题追踪】[%1] 错题本里没有错题").arg(subject), none);
  const QDate today = engine.now().date();
  std::vector<std::pair<Json, QString>> picked;
  QSet<QString> elsewhere;  // picked ids that only their trainer can ask again (a picture, a sound)
  for (const Json& a : pool) {
    // A trainer keeps no moment of a wrong answer: it stays to be gone over each day until
    // answered right.
    const Json* at = find(a, "wrongAt");
    const char* s = "day0";
    if (at && at->is_number()) {
      // Counts calendar days in the engine's time zone, not spans of 24 hours. A question missed
      // at 23:50 is on day 1 twenty minutes later, so the stage changes at the user's midnight.
      const QDate wrongDay = QDateTime::fromMSecsSinceEpoch(at->get<qint64>()).toTimeZone(engine.now().timeZone()).date();
      s = stageOf(wrongDay.daysTo(today));
    }
    // Between two windows a mistake is not due, whichever stage was asked for.
    if (!s) continue;
    // smart_stage takes mistakes of every stage; any other setting keeps only the mistakes whose
    // stage has that id.
    if (stage != QStringLiteral("smart_stage") && stage != QLatin1String(s)) continue;
    const Json q = a.value("question", Json::object());
    const Json* replayable = find(a, "replayable");
    // Only an explicit false marks a question as one that cannot be asked here; without the flag
    // it counts as replayable.
    if (replayable && replayable->is_boolean() && !replayable->get<bool>()) elsewhere.insert(base::jsonString(q, "id"));
    picked.emplace_back(q, QString::fromLatin1(s));
    // Checked after the filters, so the limit counts mistakes that are due and not all that were
    // read. They are taken in the order in which the mistake book gave them.
    if (int(picked.size()) >= limit) break;
  }
  if (picked.empty()) {
    const QString when = stage == QStringLiteral("smart_stage") ? QStringLiteral("今天") : stageLabel(stage);
    co_return success(QStringLiteral("【错题追踪】[%1] 没有%2该复习的错题").arg(subject, when), none);
  }
  // QHash has no dependable order, so this list remembers the order in which the stages first
  // appeared, for the summary.
  QStringList order;
  QHash<QString, int> perStage;
  for (const auto& [q, s] : picked) {
    // The test must come before the increment, because perStage[s] creates the entry and the stage
    // would then never be added to order.
    if (!perStage.contains(s)) order << s;
    ++perStage[s];
  }
  QStringList summary;
  Json stages = Json::object();
  for (const QString& s : order) {
    summary << QStringLiteral("%1 %2 道").arg(stageLabel(s)).arg(perStage[s]);
    stages[toStd(s)] = perStage[s];
  }
  // Each mistake feeds at most one set. day7_case goes to the case questions and day3_variant to
  // the variants, both whatever includeVariant says; the flag decides only for the other stages,
  // such as day0 or day21.
  std::vector<Json> variantSet, caseSet;
  for (const auto& [q, s] : picked) {
    if (s == QStringLiteral("day7_case")) caseSet.push_back(q);
    else if (s == QStringLiteral("day3_variant") || includeVariant) variantSet.push_back(q);
  }
  QStringList notes, failed;  // what was made and saved; what could not be made, with why
  int generated = 0;
  Json generatedMaps = Json::array();
  // Lets one loop serve both sets. The pointers lead to variantSet and caseSet, which live in this
  // coroutine as long as the loop does, also across its awaits.
  struct Kind {
    std::vector<Json>* set;
    QString kind;
    QString instruction;
  };
  const Kind kinds[] = {
      {&variantSet, QStringLiteral("变式题"),
       QStringLiteral("根据这些错题考查的知识点，每题出 1～2 道同考点、换角度的变式单选题，不要照抄原题，附解析")},
      {&caseSet, QStringLiteral("病例题"),
       QStringLiteral("把这些错题考查的知识点改写成临床病例题：给出病例摘要后提问，单选，附解析")}};
  for (const Kind& k : kinds) {
    if (k.set->empty()) continue;
    // The first question speaks for the whole set: its node and book titles label the request and
    // the saved quiz, even if the others come from elsewhere.
    const Json& firstQ = k.set->front();
    QString nodeTitle = base::jsonString(firstQ, "nodeTitle");
    if (nodeTitle.isEmpty()) nodeTitle = subject;
    QStringList described;
    for (const Json& q : *k.set) described << describeQuestion(q);
    // Asks for two new questions for each mistake, up to six: 1 gives 2, 3 gives 6, and 5 still
    // gives 6.
    const int n = std::clamp(int(k.set->size()) * 2, 1, 6);
    std::vector<Json> made;
    QString aiFailure;
    try {
      auto ask = engine.generateQuestions(described.join(QStringLiteral("\n\n")), n, k.instruction, nodeTitle);
      made = co_await std::move(ask);
    } catch (...) {
      aiFailure = base::describeException(std::current_exception(), QStringLiteral("未知错误"));
    }
    // A failure ends this kind only. It goes into the message, and the loop moves on, so failed
    // variants do not stop the case questions.
    if (!aiFailure.isEmpty()) {
      failed << k.kind + QStringLiteral("未生成（AI 出题失败：") + aiFailure + QStringLiteral("）");
      continue;
    }
    auto save = engine.saveGeneratedQuiz(std::move(made), QStringLiteral("错题") + k.kind, k.instruction,
                                         base::jsonString(firstQ, "nodeTitle"),
                                         all ? base::jsonString(firstQ, "bookTitle") : subject);
    ActionResult saved = co_await std::move(save);
    if (!saved.isSuccess) {
      failed << k.kind + QStringLiteral("未生成（") + saved.message + QStringLiteral("）");
      continue;
    }
    // Counts what was really saved, which may differ from the n requested.
    const int c = int(base::jsonInt(saved.data, "count"));
    generated += c;
    for (const Json& m : saved.field("studyQuestions")) generatedMaps.push_back(m);
    notes << QStringLiteral("%1 %2 道").arg(k.kind).arg(c);
  }
  Json study = Json::array();
  QStringList wrongTexts;
  for (const auto& [q, s] : picked) {
    // Questions that need their trainer are left out of the study list, yet they stay in
    // wrongCount and wrongQuestions, so the totals still cover them. The message tells the user
    // where to redo them.
    if (!elsewhere.contains(base::jsonString(q, "id"))) study.push_back(q);
    wrongTexts << base::jsonString(q, "questionText");
  }
  // The new questions come after the originals, so the old mistakes are gone over first.
  for (const Json& m : generatedMaps) study.push_back(m);
  QString message = QStringLiteral("【错题追踪】调出 %1 道 [%2] 到点复习的错题（%3）")
                        .arg(picked.size())
                        .arg(subject, summary.join(QStringLiteral("、")));
  if (!notes.isEmpty()) message += QStringLiteral("；") + notes.join(QStringLiteral("、")) + QStringLiteral("已存入题库");
  if (!failed.isEmpty()) message += QStringLiteral("；") + failed.join(QStringLiteral("；"));
  if (!elsewhere.isEmpty())
    message += QStringLiteral("；其中 %1 道要看图或听音，请到错题本里重做").arg(elsewhere.size());
  co_return success(message, Json{{"studyQuestions", study},
                                  {"wrongCount", int(picked.size())},
                                  {"wrongQuestions", jsonList(wrongTexts)},
                                  {"stages", stages},
                                  {"generatedCount", generated}});
}

// ---- Learning: teaching cases and knowledge breakdown ----

const char* const kSections[] = {"主诉", "现病史", "一般情况", "既往史", "家族史", "个人史"};

// Any mode other than the two named here gets the emergency wording, including a misspelt one.
QString caseModeText(const QString& mode) {
  if (mode == QStringLiteral("differential")) return QStringLiteral("鉴别诊断");
  if (mode == QStringLiteral("clinical_pathway")) return QStringLiteral("临床思维路径（从主诉到诊断与处理）");
  return QStringLiteral("急危重症的识别与处置");
}

// Asks the AI for written teaching cases, checks their layout with caseFormatProblems and sends
// the problems back for a rewrite. A text that still breaks the layout is not handed on.
base::Task<ActionResult> caseBlock(WorkflowEngine& engine, Json params) {
  const Json trig = trigger(params);
  QString department = text(params, "department", QString());
  // Same precedence as in quizBlock: the step's department if present, then the trigger's, then
  // the general one.
  if (!find(params, "department")) department = text(trig, "department", QStringLiteral("医学综合"));
  const int n = std::clamp(count(params, "count", 1), 1, 5);
  const QString modeText = caseModeText(text(params, "mode", QStringLiteral("clinical_pathway")));
  const QStringList weak = texts(fromPrevious(previous(params), "weakPoints"));
  QStringList bold;
  // The section names come from the same table that caseFormatProblems checks, so the request and
  // the check cannot drift apart in names or order.
  for (const char* s : kSections) bold << QStringLiteral("**") + QString::fromUtf8(s) + QStringLiteral("**");
  QString prompt = QStringLiteral("请为医学生编写 %1 个「%2」方向的教学病例，用于练习%3。\n").arg(n).arg(department, modeText);
  if (!weak.isEmpty()) prompt += QStringLiteral("病例要围绕这些薄弱知识点：") + weak.join(QStringLiteral("、")) + QLatin1Char('\n');
  // The heading form and the bold name with a colon are what caseFormatProblems searches for. A
  // change of this wording needs a matching change in its patterns, or good replies would be
  // refused.
  prompt += QStringLiteral("格式要求：每个病例用标题「### 病例 N：性别，年龄，职业」开头；其下各部分严格按顺序书写，每部分以加粗名称加冒号开头（如「**主诉**：」），名称不改、顺序不变、不得合并：") +
            bold.join(QStringLiteral(" → ")) +
            QStringLiteral("（女性患者在个人史之后加「**月经婚育史**」）→ **体格检查** → **辅助检查**。\n");
  // The limit of 20 characters and the time at the end are both checked on the reply, so these two
  // rules must stay in step with that check.
  prompt += QStringLiteral("主诉不超过 20 字：写促使患者就诊的主要症状及持续时间，时间一律放在最后，加重情况写在其后并同样以时间结尾；"
                           "写法如「症状甲X天」「症状甲X天，加重X小时」「症状甲伴症状乙X个月」（仅示意格式）；主诉中不写诊断。\n");
  prompt += QStringLiteral("现病史按起病情况、主要症状特点、伴随症状、诊治经过的顺序书写；一般情况写精神、食欲、睡眠、大小便及起病以来体重变化。\n");
  prompt += QStringLiteral("病例之后写「**思考问题**：3 个，循序渐进」和「**参考分析**：逐一回答思考问题，说明依据」。\n");
  prompt += QStringLiteral("病例为虚构的教学病例，内容以现行教材与指南为准，用 Markdown 输出。");
  const QString system = QStringLiteral("你是医学院的临床带教老师，按住院病历书写规范写病例，用病例训练学生的临床思维。");
  QString reply;
  QString aiFailure;
  try {
    auto first = engine.generate(prompt, system);
    reply = co_await std::move(first);
    // One first version and at most two rewrites. The loop ends without checking the second
    // rewrite, which is why the layout is checked once more after the error test.
    for (int round = 0; round < 2; ++round) {
      const QStringList problems = caseFormatProblems(reply);
      if (problems.isEmpty()) break;
      QStringList lines;
      for (const QString& p : problems) lines << QStringLiteral("- ") + p;
      // Each rewrite starts again from the first prompt and adds only the latest problems and the
      // latest text, so the request does not pile up earlier rounds.
      const QString again = prompt + QStringLiteral("\n\n上一版有以下问题，请整篇重写并全部改正：\n") + lines.join(QLatin1Char('\n')) +
                            QStringLiteral("\n\n上一版：\n") + reply;
      auto rewrite = engine.generate(again, system);
      reply = co_await std::move(rewrite);
    }
  } catch (...) {
    aiFailure = base::describeException(std::current_exception(), QStringLiteral("未知错误"));
  }
  if (!aiFailure.isEmpty()) co_return failure(QStringLiteral("【病例思考】AI 生成失败：") + aiFailure);
  // Three tries that all break the layout are a failed generation, not a case to study.
  if (const QStringList left = caseFormatProblems(reply); !left.isEmpty())
    co_return failure(QStringLiteral("【病例思考】AI 生成失败：三次生成的病例都不符合病历书写格式（") + left.front() +
                      (left.size() > 1 ? QStringLiteral(" 等 %1 处）").arg(left.size()) : QStringLiteral("）")));
  ActionResult r = success(QStringLiteral("【病例思考】已生成 %1 个 [%2] 教学病例（%3）").arg(n).arg(department, modeText),
                           Json{{"department", toStd(department)}});
  r.output = WorkflowOutput{QStringLiteral("病例思考 · ") + department, reply};
  co_return r;
}

// A mode that is neither fast_mode nor exam gives the full version.
QString breakdownModeText(const QString& mode) {
  if (mode == QStringLiteral("fast_mode"))
    return QStringLiteral("1～2 分钟能读完的速通版：核心概念、关键机制、最常考的 3 个点");
  if (mode == QStringLiteral("exam"))
    return QStringLiteral("考点速记版：按「定义 / 机制 / 临床表现 / 诊断 / 治疗」列要点，标出高频考点与易混点");
  return QStringLiteral("完整剖析版：从病因、发病机制讲到临床表现、诊断与治疗，说明各环节之间的因果关系");
}

// Settles the topic first and then asks the AI once. The step's own topic comes first, then one
// built from the trigger's department, then the weak points of an earlier step, and last the
// user's recent mistakes.
base::Task<ActionResult> breakdownBlock(WorkflowEngine& engine, Json params) {
  QString topic = text(params, "topic", QString()).trimmed();
  const QString department = text(trigger(params), "department", QString()).trimmed();
  if (topic.isEmpty() && !department.isEmpty()) topic = department + QStringLiteral("的高频疾病、查体要点与问诊话术");
  // A topic with 自适应 in it is not a topic to explain but a request to choose one, so it is
  // replaced by weak points just like an empty one.
  if (topic.isEmpty() || topic.contains(QStringLiteral("自适应"))) {
    QStringList points = texts(fromPrevious(previous(params), "weakPoints"));
    if (points.isEmpty()) {
      try {
        // Reached only when no earlier step supplied weak points. The block then looks at the
        // mistakes of the last 30 days by itself.
        auto read = engine.call(QStringLiteral("quiz.wrongCountByPoint"),
                                Json{{"since", engine.now().addDays(-30).toMSecsSinceEpoch()}});
        Json reply = co_await std::move(read);
        std::vector<std::pair<QString, qint64>> counted;
        for (const Json& p : reply.value("points", Json::array()))
          counted.emplace_back(base::jsonString(p, "point"), base::jsonInt(p, "count"));
        std::stable_sort(counted.begin(), counted.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
        // Takes at most two points. With counts of 5, 3 and 3, it takes the first, and then
        // whichever of the two equal ones was listed first, as the sort is stable.
        for (size_t i = 0; i < counted.size() && i < 2; ++i) points << counted[i].first;
      } catch (...) {
        points.clear();
      }
    }
    // Without a topic there is nothing to ask the AI, so the step ends here with no output for
    // later steps.
    if (points.isEmpty()) co_return success(QStringLiteral("【知识拆解】近 30 天没有错题，没有需要自适应拆解的薄弱知识点"));
    topic = points.join(QStringLiteral("、"));
  }
  const QString prompt = QStringLiteral("请拆解以下医学知识点，写成%1。\n知识点：%2\n内容以现行教材为准，用 Markdown 输出，每个知识点一个标题。")
                             .arg(breakdownModeText(text(params, "mode", QStringLiteral("fast_mode"))), topic);
  QString reply;
  QString aiFailure;
  try {
    auto ask = engine.generate(prompt, QStringLiteral("你是医学考试辅导老师，讲解准确、条理清楚、便于记忆。"));
    reply = co_await std::move(ask);
  } catch (...) {
    aiFailure = base::describeException(std::current_exception(), QStringLiteral("未知错误"));
  }
  if (!aiFailure.isEmpty()) co_return failure(QStringLiteral("【知识拆解】AI 生成失败：") + aiFailure);
  ActionResult r = success(QStringLiteral("【知识拆解】已拆解：") + topic, Json{{"topic", toStd(topic)}});
  r.output = WorkflowOutput{QStringLiteral("知识拆解 · ") + topic, reply};
  co_return r;
}

// ---- Logic ----

base::Task<std::vector<std::pair<QString, qint64>>> pointsSince(WorkflowEngine& engine, qint64 since) {
  // Returns the points with the most mistakes first; callers cut the list from the front and rely
  // on this order. Errors are not caught here but pass to the awaiting block, and both
  // weaknessBlock and weeklyReportBlock await it inside a try.
  auto read = engine.call(QStringLiteral("quiz.wrongCountByPoint"), Json{{"since", since}});
  Json reply = co_await std::move(read);
  std::vector<std::pair<QString, qint64>> counted;
  for (const Json& p : reply.value("points", Json::array()))
    counted.emplace_back(base::jsonString(p, "point"), base::jsonInt(p, "count"));
  std::stable_sort(counted.begin(), counted.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  co_return counted;
}

// Finds the points with the most mistakes in the period and passes them on as weakPoints, which
// the quiz, case and breakdown blocks read.
base::Task<ActionResult> weaknessBlock(WorkflowEngine& engine, Json params) {
  const int days = count(params, "periodDays", 7);
  const int keep = count(params, "maxWeakPoints", 2);
  QString problem;
  std::vector<std::pair<QString, qint64>> counted;
  try {
    auto read = pointsSince(engine, engine.now().addDays(-days).toMSecsSinceEpoch());
    counted = co_await std::move(read);
  } catch (...) {
    problem = base::describeException(std::current_exception(), QStringLiteral("未知错误"));
  }
  if (!problem.isEmpty()) co_return failure(QStringLiteral("薄弱点诊断异常: ") + problem);
  // No mistakes is a success with an empty list. fromPrevious skips empty lists, so a later block
  // falls back to an older result or to its own default.
  if (counted.empty())
    co_return success(QStringLiteral("【薄弱诊断】近 %1 天没有答错的题，暂无可诊断的薄弱点").arg(days),
                      Json{{"weakPoints", Json::array()}});
  QStringList names, shown;
  // keep limits the list from the top: with the default of 2, the two points with the highest
  // counts remain. Fewer points than that are all kept.
  for (size_t i = 0; i < counted.size() && int(i) < keep; ++i) {
    // Two lists on purpose: the bare names go into later AI requests, while the counts belong in
    // the message only.
    names << counted[i].first;
    shown << QStringLiteral("%1（%2 道）").arg(counted[i].first).arg(counted[i].second);
  }
  co_return success(QStringLiteral("【薄弱诊断】近 %1 天错得最多的知识点：").arg(days) + shown.join(QStringLiteral("、")),
                    Json{{"weakPoints", jsonList(names)}});
}

// Lists the cards whose predicted retention is under the threshold. Its riskyCardIds let a later
// flashcard step with the forgetting_risk strategy take up exactly these cards.
base::Task<ActionResult> forgettingBlock(WorkflowEngine& engine, Json params) {
  const int top = count(params, "topN", 5);
  const double threshold = number(params, "riskThreshold", 0.45);
  const int shownThreshold = int(threshold * 100.0);
  QString problem;
  std::vector<std::pair<Json, double>> pairs;
  try {
    auto risky = engine.forgettingRiskCards(threshold);
    pairs = co_await std::move(risky);
  } catch (...) {
    problem = base::describeException(std::current_exception(), QStringLiteral("未知错误"));
  }
  if (!problem.isEmpty()) co_return failure(QStringLiteral("遗忘预测异常: ") + problem);
  // The first topN pairs are kept in the engine's order. A negative topN sets no limit.
  if (top >= 0 && pairs.size() > size_t(top)) pairs.resize(size_t(std::max(0, top)));
  // The empty riskyCardIds must be sent too: flashcardBlock reads it as "none at risk" and does
  // not search again with its own threshold.
  if (pairs.empty())
    co_return success(QStringLiteral("【遗忘预测】没有预测留存率低于 %1% 的闪卡").arg(shownThreshold),
                      Json{{"riskyCards", Json::array()}, {"riskyCardIds", Json::array()}});
  QStringList risky, ids;
  for (const auto& [card, r] : pairs) {
    QString title = base::jsonString(card, "nodeTitle");
    if (title.isEmpty()) title = base::jsonString(card, "question");
    // The second value of the pair is shown as a percentage, so 0.32 appears as 32% behind the
    // title.
    risky << QStringLiteral("%1（%2%）").arg(title, percent(r));
    ids << base::jsonString(card, "id");
  }
  // riskyCards holds finished text with the percentage, for the to-do list and the study pack;
  // riskyCardIds holds the ids for fetching the cards.
  co_return success(QStringLiteral("【遗忘预测】%1 张闪卡预测留存率低于 %2%：").arg(pairs.size()).arg(shownThreshold) +
                        risky.join(QStringLiteral("、")),
                    Json{{"riskyCards", jsonList(risky)}, {"riskyCardIds", jsonList(ids)}});
}

// Estimates the time for everything now open and compares it with the daily plan. It only reports;
// it does not shorten the work of other steps.
base::Task<ActionResult> pacingBlock(WorkflowEngine& engine, Json params) {
  const int daily = count(params, "dailyTimeMinutes", 60);
  // A plan of no time cannot be divided into days; the step says so instead of dividing.
  if (daily <= 0)
    co_return failure(QStringLiteral("学习配额计算异常: 每日学习时间必须大于 0 分钟（当前为 %1）").arg(daily));
  QString problem;
  qint64 due = 0, wrong = 0;
  // Both reads share one try, so if either fails there is no estimate from half the numbers.
  try {
    auto counts = engine.call(QStringLiteral("flashcards.counts"), Json::object());
    Json c = co_await std::move(counts);
    due = base::jsonInt(c, "due");
    auto wrongs = engine.call(QStringLiteral("quiz.wrongQuestions"), Json::object());
    Json w = co_await std::move(wrongs);
    wrong = qint64(w.value("questions", Json::array()).size());
  } catch (...) {
    problem = base::describeException(std::current_exception(), QStringLiteral("未知错误"));
  }
  if (!problem.isEmpty()) co_return failure(QStringLiteral("学习配额计算异常: ") + problem);
  // Reckons two minutes for a wrong question and one for a due card: 10 wrong and 20 due give 40
  // minutes.
  const qint64 minutes = 2 * wrong + due;
  // Exactly the daily time still counts as within the plan. Beyond it, the division rounds up to
  // whole days: 130 minutes at 60 a day gives (130 + 59) / 60 = 3.
  const QString verdict = minutes <= daily
                              ? QStringLiteral("在每日 %1 分钟计划内").arg(daily)
                              : QStringLiteral("超出每日 %1 分钟计划，建议分 %2 天完成").arg(daily).arg((minutes + daily - 1) / daily);
  co_return success(QStringLiteral("【动态配额】到期闪卡 %1 张、错题 %2 道，预计需要约 %3 分钟，%4").arg(due).arg(wrong).arg(minutes).arg(verdict),
                    Json{{"dueCards", due}, {"wrongTotal", wrong}, {"estimatedMinutes", minutes}});
}

// Decides whether a reminder is called for, either because the user has not studied for some days
// or because accuracy has fallen. Otherwise the result carries stopFlow.
base::Task<ActionResult> anomalyBlock(WorkflowEngine& engine, Json params) {
  const int inactiveThreshold = count(params, "inactiveDaysThreshold", 3);
  const double dropThreshold = number(params, "accuracyDropThreshold", 0.15);
  const QDateTime now = engine.now();
  QString problem;
  // The latest sign of study of either kind, an answer or a card review. It stays empty if there
  // is neither.
  std::optional<QDateTime> last;
  Json recent, wide;
  try {
    auto latest = engine.call(QStringLiteral("quiz.latestAnswerTime"), Json::object());
    Json l = co_await std::move(latest);
    if (l.contains("at") && l["at"].is_number()) last = QDateTime::fromMSecsSinceEpoch(l["at"].get<qint64>()).toTimeZone(now.timeZone());
    // The far-off bound brings in cards that are not due yet; without it, a card reviewed
    // yesterday and due next week would be missed as a sign of study.
    auto cards = engine.call(QStringLiteral("flashcards.dueCardsBefore"),
                             Json{{"before", QDateTime(QDate(9999, 12, 31), QTime(0, 0)).toMSecsSinceEpoch()}});
    Json c = co_await std::move(cards);
    for (const Json& card : c.value("cards", Json::array())) {
      // A card that has not been repeated has a due date but no review behind it, so the date says
      // nothing about study.
      if (base::jsonInt(card, "repetitions") < 1) continue;
      // The review day is worked out backwards from the due date: due on 20 May with an interval
      // of 6 means reviewed on 14 May. Dates that are unreadable or lie in the future are dropped
      // by the next test.
      const QDateTime reviewed = cardDue(card).addDays(-base::jsonInt(card, "interval"));
      if (reviewed.isValid() && reviewed < now && (!last || reviewed > *last)) last = reviewed;
    }
    auto r = engine.call(QStringLiteral("quiz.answerStats"), Json{{"since", now.addDays(-3).toMSecsSinceEpoch()}});
    recent = co_await std::move(r);
    // Reaches back 17 days, and so includes the 3 recent ones. Subtracting those below leaves the
    // 14 days before them for the comparison.
    auto w = engine.call(QStringLiteral("quiz.answerStats"), Json{{"since", now.addDays(-17).toMSecsSinceEpoch()}});
    wide = co_await std::move(w);
  } catch (...) {
    problem = base::describeException(std::current_exception(), QStringLiteral("未知错误"));
  }
  if (!problem.isEmpty()) co_return failure(QStringLiteral("学情巡检异常: ") + problem);
  // A user with no record has nothing to come back to, so no reminder is due. This return must
  // stay ahead of the code that reads *last.
  if (!last)
    co_return success(QStringLiteral("【学情巡检】还没有任何答题或闪卡复习记录，今天不提醒"),
                      Json{{"inactiveDays", nullptr}, {"isInactive", false}, {"stopFlow", true}});
  // Whole spans of 24 hours: 71 hours give 2 days and do not reach a threshold of 3, while 72
  // hours do.
  const qint64 inactiveDays = last->secsTo(now) / 86400;
  const bool inactive = inactiveDays >= inactiveThreshold;
  const qint64 recentAnswered = base::jsonInt(recent, "answered"), recentCorrect = base::jsonInt(recent, "correct");
  // Leaves the period before the recent one: 40 answers in 17 days with 10 in the last 3 give 30
  // earlier answers.
  const qint64 earlierAnswered = base::jsonInt(wide, "answered") - recentAnswered;
  const qint64 earlierCorrect = base::jsonInt(wide, "correct") - recentCorrect;
  bool dropped = false;
  QString dropText;
  // Small samples swing too much to be judged, so both periods need a minimum of answers. The test
  // also keeps the two divisions below from dividing by zero.
  if (recentAnswered >= 5 && earlierAnswered >= 10) {
    const double a = double(recentCorrect) / double(recentAnswered);
    const double b = double(earlierCorrect) / double(earlierAnswered);
    // The drop is measured in points, not as a share of the old rate: from 0.80 to 0.64 is 0.16,
    // which reaches the default of 0.15.
    if (b - a >= dropThreshold) {
      dropped = true;
      dropText = QStringLiteral("近 3 天正确率 %1%，比之前两周的 %2% 明显下降").arg(percent(a), percent(b));
    }
  }
  QString message;
  // If both signs are present, the message speaks of the inactive days only; the data still
  // reports both.
  if (inactive)
    message = QStringLiteral("【学情巡检】已经 %1 天没有答题或复习闪卡（阈值 %2 天），建议今天先做一点轻量练习").arg(inactiveDays).arg(inactiveThreshold);
  else if (dropped)
    message = QStringLiteral("【学情巡检】") + dropText + QStringLiteral("，建议今天先做一点轻量复习找回状态");
  else
    message = QStringLiteral("【学情巡检】最近一次学习在 %1 天前，学习节奏和正确率都正常，今天不提醒").arg(inactiveDays);
  Json data{{"inactiveDays", inactiveDays}, {"isInactive", inactive}, {"accuracyDropped", dropped}};
  // Set only when there is no reason to remind. The key is left out otherwise, not set to false.
  if (!inactive && !dropped) data["stopFlow"] = true;
  co_return success(message, data);
}

// One row covers up to upTo days before the exam, counted from the end of the row above.
struct SprintStage {
  int upTo;
  const char* stage;
  const char* strategy;
};
// The rows must rise by upTo, because sprintBlock takes the first one that fits; a 30 placed
// before the 7 would hide the last week's advice.
constexpr SprintStage kSprint[] = {
    {1, "考前一天", "坚决不碰新知识，只看高频易错点速记，稳定心态、保证睡眠"},
    {3, "考前三天", "主攻高频考点与错题，不再学新内容"},
    {7, "考前一周", "重点补齐漏洞：过一遍错题、薄弱章节和遗忘高危卡片，保证作息"},
    {30, "冲刺期", "以真题与错题为主，薄弱章节专项突破，每周一次模拟"},
    {90, "强化期", "按章节刷题，错题当天复盘，闪卡按 SM-2 到期复习"},
};

// Takes the days left from the first source that has them: the trigger, then the step's exam date,
// then the step's own daysLeft.
base::Task<ActionResult> sprintBlock(WorkflowEngine& engine, Json params) {
  std::optional<qint64> d;
  const Json trig = trigger(params);
  if (const Json* v = find(trig, "daysLeft"); v && v->is_number()) d = qint64(std::trunc(v->get<double>()));
  if (!d) {
    const QString exam = text(params, "examDate", QString()).trimmed();
    if (!exam.isEmpty()) {
      // A plain date is tried first, then a full ISO date and time of which only the day is used.
      // If neither can be read, d stays unset and the next source gets its turn.
      QDate day = QDate::fromString(exam, Qt::ISODate);
      if (!day.isValid()) day = QDateTime::fromString(exam, Qt::ISODate).date();
      // Measures to midnight at the start of the exam day in the engine's time zone, and adds one
      // so that a day already begun counts. For an exam on 10 May, 10:00 on 9 May is 14 hours away
      // and gives 0 + 1 = 1; 10:00 on 8 May gives 1 + 1 = 2.
      if (day.isValid()) d = engine.now().secsTo(QDateTime(day, QTime(0, 0), engine.now().timeZone())) / 86400 + 1;
    }
  }
  // Null and missing are ruled out before, so the fallback of 0 is not used; a value that is not a
  // number still throws.
  if (!d && find(params, "daysLeft")) d = count(params, "daysLeft", 0);
  // Sent without data, so the to-do list and the study pack get no strategy line from this step.
  if (!d) co_return success(QStringLiteral("【冲刺分流】没有设置考试日期，无法判断备考阶段（可在「考试倒计时触发器」里填写）"));
  QString stage = QStringLiteral("基础期"), strategy = QStringLiteral("系统过教材与导图，边学边建闪卡，打牢基础");
  // With 5 days left, the rows for 1 and 3 are passed and the row for 7 is taken. Beyond 90 days
  // no row fits, and the values set above remain.
  for (const SprintStage& s : kSprint)
    if (*d <= s.upTo) {
      stage = QString::fromUtf8(s.stage);
      strategy = QString::fromUtf8(s.strategy);
      break;
    }
  co_return success(QStringLiteral("【冲刺分流】距考试 %1 天，处于%2：%3").arg(*d).arg(stage, strategy),
                    Json{{"daysLeft", *d}, {"stage", toStd(stage)}, {"strategy", toStd(strategy)}});
}

// ---- Output ----

base::Task<ActionResult> todoBlock(WorkflowEngine& engine, Json params) {
  // Gathers what the earlier steps left to do into a checklist, keeps it in the preferences and
  // returns it as output. Results from study steps come first; the general counts of a pacing step
  // fill in only when no study step ran.
  const QString scope = text(params, "targetScope", QStringLiteral("今日学习清单"));
  const auto earlier = previous(params);
  // Leaves out steps whose study is already done, that is, those with _studyCompleted exactly
  // true. The pointers lead into earlier, which must therefore outlive them and not change.
  std::vector<const ActionResult*> pending;
  for (const ActionResult& r : earlier)
    if (r.field("_studyCompleted") != Json(true)) pending.push_back(&r);
  QStringList items;
  qint64 cards = 0, wrong = 0;
  for (const ActionResult* r : pending) {
    // The key count also appears in the data of saved quizzes, so it is added as cards only where
    // cardTitles is present.
    if (!r->field("cardTitles").is_null()) cards += base::jsonInt(r->data, "count");
    wrong += base::jsonInt(r->data, "wrongCount");
  }
  if (cards > 0) items << QStringLiteral("复习 %1 张到期闪卡").arg(cards);
  if (wrong > 0) items << QStringLiteral("重做 %1 道错题").arg(wrong);
  // A collectionId marks a result as a newly saved set of questions; each such set gets its own
  // line with its own count.
  for (const ActionResult* r : pending)
    if (!r->field("collectionId").is_null())
      items << QStringLiteral("完成题库「自动化出题」里新生成的 %1 道题").arg(base::jsonInt(r->data, "count"));
  const Json risky = fromPrevious(earlier, "riskyCards");
  if (risky.is_array() && !risky.empty()) items << QStringLiteral("优先回顾遗忘高危卡片：") + texts(risky).join(QStringLiteral("、"));
  for (const ActionResult* r : pending)
    if (r->output) items << QStringLiteral("阅读运行记录里的「%1」").arg(r->output->title);
  const Json strategy = fromPrevious(earlier, "strategy");
  if (!strategy.is_null()) items << QStringLiteral("今日策略：") + base::jsonValueText(strategy);
  // Looks at all earlier results, finished ones included. Otherwise a user who had done all the
  // study would be given the general counts as new tasks.
  bool anyStudy = false;
  for (const ActionResult& r : earlier)
    anyStudy = anyStudy || !r.field("cardTitles").is_null() || !r.field("wrongCount").is_null() ||
               !r.field("studyQuestions").is_null() || r.output.has_value();
  if (items.isEmpty() && !anyStudy) {
    // Uses a pacing step's numbers: 20 due cards and 10 wrong questions give two tasks, followed
    // by the time estimate.
    const Json dueV = fromPrevious(earlier, "dueCards"), wrongV = fromPrevious(earlier, "wrongTotal");
    const qint64 due = dueV.is_number() ? dueV.get<qint64>() : 0;
    const qint64 wrongTotal = wrongV.is_number() ? wrongV.get<qint64>() : 0;
    if (due > 0) items << QStringLiteral("复习 %1 张到期闪卡").arg(due);
    if (wrongTotal > 0) items << QStringLiteral("重做 %1 道错题").arg(wrongTotal);
    const Json minutes = fromPrevious(earlier, "estimatedMinutes");
    // The estimate belongs to tasks, so it is not listed by itself when there is nothing to do.
    if (!items.isEmpty() && !minutes.is_null())
      items << QStringLiteral("预计学习用时约 %1 分钟，按可用时间分配").arg(base::jsonValueText(minutes));
  }
  // Returns before anything is stored, so a list kept from an earlier run stays in place.
  if (items.isEmpty()) co_return success(QStringLiteral("【今日待办】前面的组块没有产生需要安排的任务"));
  const QString date = WorkflowEngine::dateLabel(engine.now());
  // Without a preference store the list is still returned as output; it is just not kept under the
  // today key.
  if (auto* prefs = engine.services().prefs)
    prefs->setString(WorkflowEngine::todayTodoKey(),
                     base::dumpJsonText(Json{{"date", toStd(date)}, {"scope", toStd(scope)}, {"items", jsonList(items)}}));
  QStringList lines;
  for (const QString& i : items) lines << QStringLiteral("- [ ] ") + i;
  ActionResult r = success(QStringLiteral("【今日待办】已整理 %1 项待办").arg(items.size()), Json{{"todoItems", jsonList(items)}});
  r.output = WorkflowOutput{QStringLiteral("%1（%2）").arg(scope, date), lines.join(QLatin1Char('\n'))};
  co_return r;
}

// Fills the placeholders of a notice title. The title is taken by value, so the caller's text is
// left alone.
QString fillTitle(QString title, const Json& trig, platform::PreferenceStore* prefs) {
  if (title.contains(QStringLiteral("{昵称}"))) {
    QString nick = prefs ? prefs->getString(QStringLiteral("userNickname")).value_or(QString()).trimmed() : QString();
    // "User" counts as no nickname, like a missing or blank one. The placeholder is then removed
    // with the comma before it, so 早安，{昵称}！ becomes 早安！ and not 早安，！
    if (!nick.isEmpty() && nick != QStringLiteral("User")) title.replace(QStringLiteral("{昵称}"), nick);
    else title.remove(QRegularExpression(QStringLiteral("[，,]?\\s*\\{昵称\\}")));
  }
  // Any practice type other than internship, also a missing one, reads 见习.
  title.replace(QStringLiteral("{见习类型}"), text(trig, "practiceType", QString()) == QStringLiteral("internship")
                                                ? QStringLiteral("实习")
                                                : QStringLiteral("见习"));
  title.replace(QStringLiteral("{科室}"), text(trig, "department", QString()));
  return title;
}

// Builds a notice from the earlier steps' messages, then either stores it for a later moment given
// by the trigger or sends it at once.
base::Task<ActionResult> notificationBlock(WorkflowEngine& engine, Json params) {
  static const QString kPayload = QStringLiteral("qeltapp://automation/runs");
  const Json trig = trigger(params);
  QString title = text(params, "title", QString()).trimmed();
  // These exact titles are replaced by other wordings, two of them with placeholders, so this must
  // run before fillTitle. A title that differs in any character is kept.
  if (title == QStringLiteral("早安医学生！今日晨测已准备好")) title = QStringLiteral("早安，{昵称}！今日晨测已准备好");
  else if (title == QStringLiteral("明日见习预习包已生成")) title = QStringLiteral("明日{见习类型}预习包已生成");
  else if (title == QStringLiteral("好久不见，学累了吗？")) title = QStringLiteral("好几天没复习了，先从几张简单的卡片开始吧");
  if (title.isEmpty()) title = QStringLiteral("衡知册学习提醒");
  title = fillTitle(title, trig, engine.services().prefs);
  QStringList parts;
  // Block messages open with a tag such as 【周报】, which is cut off so that the joined body reads as
  // plain sentences.
  static const QRegularExpression tag(QStringLiteral("^【[^】]*】"));
  // Failed and skipped steps are left out of the body. The message is copied before the tag is
  // removed, since remove() changes the string it works on.
  for (const ActionResult& r : previous(params))
    if (r.isSuccess && !r.isSkipped) parts << QString(r.message).remove(tag);
  const QString body = parts.isEmpty() ? QStringLiteral("今日自动化已运行，点击查看") : parts.join(QStringLiteral("；"));
  const QString quoted = QLatin1Char('"') + title + QLatin1Char('"');
  const Json* deliverAt = find(trig, "deliverAt");
  const QString workflowId = text(trig, "workflowId", QString());
  // The notice is stored only for a moment still ahead and with a workflow id, which is part of
  // the key. If the moment has passed while the steps ran, it is sent right away.
  if (deliverAt && deliverAt->is_number() && !workflowId.isEmpty() &&
      deliverAt->get<qint64>() > engine.now().toMSecsSinceEpoch()) {
    const qint64 at = deliverAt->get<qint64>();
    auto* prefs = engine.services().prefs;
    // The stored text is all there is of a prepared notice, so a missing store or a refused write
    // must be a failure and not a success with nothing kept.
    if (!prefs || !prefs->setString(WorkflowEngine::preparedNoticeKey(workflowId),
                                    base::dumpJsonText(Json{{"at", at}, {"title", toStd(title)}, {"body", toStd(body)}})))
      co_return failure(QStringLiteral("【系统通知】预约失败：无法写入设置"));
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(at).toTimeZone(engine.now().timeZone());
    // The title is appended after arg() has run, so a "%1" inside a user's title is not taken for
    // a placeholder.
    co_return success(QStringLiteral("【系统通知】内容已备好，%1 准时推送：").arg(when.toString(QStringLiteral("HH:mm"))) + quoted,
                      Json{{"title", toStd(title)}, {"content", toStd(body)}, {"payload", toStd(kPayload)}, {"deliverAt", at}});
  }
  // Checked only on this path, as preparing a notice for later does not use the sender.
  if (!engine.services().notificationSender) co_return failure(QStringLiteral("【系统通知】发送失败：通知服务不可用"));
  NoticeOutcome outcome = NoticeOutcome::unavailable;
  QString problem;
  try {
    auto send = engine.services().notificationSender(title, body, kPayload);
    outcome = co_await std::move(send);
  } catch (...) {
    problem = base::describeException(std::current_exception(), QStringLiteral("未知错误"));
  }
  if (!problem.isEmpty()) co_return failure(QStringLiteral("【系统通知】发送失败：") + problem);
  // The same data goes with all three outcomes, so the run's record holds the notice's words even
  // when nothing was shown.
  const Json data{{"title", toStd(title)}, {"content", toStd(body)}, {"payload", toStd(kPayload)}};
  // Notices switched off in the settings are the user's choice: the run did what was asked.
  if (outcome == NoticeOutcome::offByChoice)
    co_return success(QStringLiteral("【系统通知】未发出：已在设置中关闭通知"), data);
  // A computer without a notification service is no fault of the run, nor of a setting: the
  // notice's words stay in the run's record.
  if (outcome == NoticeOutcome::unavailable)
    co_return success(QStringLiteral("【系统通知】未弹出：这台电脑的桌面通知服务没有响应，提醒内容已记在本次运行记录里"), data);
  co_return success(QStringLiteral("【系统通知】已推送通知：") + quoted, data);
}

// Joins the earlier steps' lists and texts into one Markdown document. It works from the
// parameters alone and awaits nothing.
base::Task<ActionResult> studyPackBlock(WorkflowEngine& engine, Json params) {
  (void)engine;
  const QString name = text(params, "packName", QStringLiteral("复习资料包"));
  const auto earlier = previous(params);
  QString content;
  // Writes one headed list, and nothing at all for an empty one, so the pack has no bare headings.
  // It adds to content by reference.
  auto section = [&content](const QString& title, const QStringList& items) {
    if (items.isEmpty()) return;
    content += QStringLiteral("## ") + title + QStringLiteral("\n\n");
    for (const QString& i : items) content += QStringLiteral("- ") + i + QLatin1Char('\n');
    content += QLatin1Char('\n');
  };
  // The first pass collects the short lists of each step; the full texts follow in a second pass,
  // so a long case does not split the lists.
  for (const ActionResult& r : earlier) {
    section(QStringLiteral("到期闪卡"), texts(r.field("cardTitles")));
    section(QStringLiteral("错题回顾"), texts(r.field("wrongQuestions")));
    section(QStringLiteral("新生成的题目（已存入题库「自动化出题」）"), texts(r.field("questions")));
    section(QStringLiteral("遗忘高危卡片"), texts(r.field("riskyCards")));
    if (!r.field("strategy").is_null())
      section(QStringLiteral("备考阶段"), {base::jsonValueText(r.field("stage")) + QStringLiteral("：") + base::jsonValueText(r.field("strategy"))});
  }
  for (const ActionResult& r : earlier)
    if (r.output) content += QStringLiteral("## ") + r.output->title + QStringLiteral("\n\n") + r.output->content + QStringLiteral("\n\n");
  content = content.trimmed();
  // Checked after trimming. An empty pack gives a message but no output, so there is no blank
  // document to open.
  if (content.isEmpty()) co_return success(QStringLiteral("【资料包】前面的组块没有可打包的内容，未生成「%1」").arg(name));
  ActionResult r = success(QStringLiteral("【资料包】已汇总生成「%1」").arg(name));
  r.output = WorkflowOutput{name, content};
  co_return r;
}

// Reports on the last seven days up to this moment, not on a calendar week, from the answers, the
// wrong points and the flashcard totals.
base::Task<ActionResult> weeklyReportBlock(WorkflowEngine& engine, Json params) {
  (void)params;
  const QDateTime now = engine.now();
  const QDateTime start = now.addDays(-7);
  QString problem;
  Json stats, counts;
  std::vector<std::pair<QString, qint64>> points;
  // All three reads share one try, so one failure gives a failed step and not a report with gaps.
  try {
    auto s = engine.call(QStringLiteral("quiz.answerStats"), Json{{"since", start.toMSecsSinceEpoch()}});
    stats = co_await std::move(s);
    auto p = pointsSince(engine, start.toMSecsSinceEpoch());
    points = co_await std::move(p);
    auto c = engine.call(QStringLiteral("flashcards.counts"), Json::object());
    counts = co_await std::move(c);
  } catch (...) {
    problem = base::describeException(std::current_exception(), QStringLiteral("未知错误"));
  }
  if (!problem.isEmpty()) co_return failure(QStringLiteral("周报生成异常: ") + problem);
  const qint64 answered = base::jsonInt(stats, "answered"), correct = base::jsonInt(stats, "correct");
  QStringList lines;
  lines << QStringLiteral("统计区间：%1 ～ %2").arg(WorkflowEngine::dateLabel(start), WorkflowEngine::dateLabel(now)) << QString();
  lines << QStringLiteral("## 答题");
  // Guards the division in the accuracy line. 17 right out of 23 reads 73.9%.
  if (answered != 0)
    lines << QStringLiteral("- 作答 %1 道，答对 %2 道，正确率 %3%")
                 .arg(answered)
                 .arg(correct)
                 .arg(QString::number(double(correct) * 100.0 / double(answered), 'f', 1));
  else
    lines << QStringLiteral("- 本周没有答题记录");
  lines << QString() << QStringLiteral("## 错题集中的知识点");
  if (points.empty()) lines << QStringLiteral("- 本周没有错题");
  // The points arrive sorted by count, so the first five are the ones with the most mistakes.
  for (size_t i = 0; i < points.size() && i < 5; ++i) lines << QStringLiteral("- %1：%2 道").arg(points[i].first).arg(points[i].second);
  lines << QString() << QStringLiteral("## 闪卡")
        << QStringLiteral("- 共 %1 张，当前到期 %2 张").arg(base::jsonInt(counts, "total")).arg(base::jsonInt(counts, "due"));
  // Advice is given only if there were mistakes, and names at most three points from the top of
  // the same list.
  if (!points.empty()) {
    QStringList firstThree;
    for (size_t i = 0; i < points.size() && i < 3; ++i) firstThree << points[i].first;
    lines << QString() << QStringLiteral("## 下周建议") << QStringLiteral("- 优先复盘：") + firstThree.join(QStringLiteral("、"));
  }
  // The number of points is the full count, which may be larger than the five listed in the
  // report.
  ActionResult r = success(QStringLiteral("【周报】已生成本周学习报告（作答 %1 道，错题涉及 %2 个知识点）").arg(answered).arg(points.size()),
                           Json{{"answered", answered}, {"correct", correct}});
  r.output = WorkflowOutput{QStringLiteral("每周学习报告（%1）").arg(WorkflowEngine::dateLabel(now)), lines.join(QLatin1Char('\n')).trimmed()};
  co_return r;
}

// Matches a length of time at the very end: a number in Arabic, full-width or Chinese digits, then
// a unit, with 余, 多 or + allowed before or after the unit. 腹痛3天 and 腹痛3天余 match; 3天前腹痛 does not,
// as text follows the time.
QString chiefComplaintTailPattern() {
  return QStringLiteral("([0-9０-９]+|[一二两三四五六七八九十百半数几]+)\\s*[余多+]?\\s*(分钟|小时|h|天|日|周|星期|个月|月|年)[余多+]?$");
}

}  // namespace

// Returns one line for each breach of the layout, worded for the AI, since caseBlock sends these
// lines back with the rewrite request. An empty list means the text is accepted.
QStringList caseFormatProblems(const QString& reply) {
  QStringList problems;
  // MultilineOption lets ^ match at the start of each line; without it, only a heading at the very
  // start of the reply would be found.
  static const QRegularExpression heading(QStringLiteral("^#{1,4}\\s*病例"), QRegularExpression::MultilineOption);
  QStringList cases;
  QList<qsizetype> starts;
  for (auto it = heading.globalMatch(reply); it.hasNext();) starts << it.next().capturedStart();
  // A reply without case headings is checked as a single case, so it cannot pass merely because
  // nothing was found to check.
  if (starts.isEmpty()) cases << reply;
  for (int i = 0; i < starts.size(); ++i)
    cases << reply.mid(starts[i], (i + 1 < starts.size() ? starts[i + 1] : reply.size()) - starts[i]);
  // Takes the bold marks around the name or after the colon, and either kind of colon. The capture
  // ends with the line, because the dot does not match a line break.
  static const QRegularExpression chief(QStringLiteral("\\*{0,2}主诉\\*{0,2}\\s*[：:]\\s*\\*{0,2}(.+)"));
  static const QRegularExpression tail(chiefComplaintTailPattern());
  for (int i = 0; i < cases.size(); ++i) {
    // The number is given only when there are several cases, so that the AI can tell which one is
    // meant.
    const QString name = cases.size() == 1 ? QStringLiteral("病例") : QStringLiteral("病例 %1").arg(i + 1);
    const QString& c = cases[i];
    const auto m = chief.match(c);
    if (!m.hasMatch()) {
      problems << name + QStringLiteral(" 缺少「主诉」");
    } else {
      QString complaint = m.captured(1);
      complaint.remove(QLatin1Char('*'));
      complaint = complaint.trimmed();
      // Closing punctuation must go before the tests: the tail pattern is tied to the end, and
      // 腹痛3天。 would fail it because of the full stop.
      complaint.remove(QRegularExpression(QStringLiteral("[。．.；;]+$")));
      // Blanks do not count toward the length, so 发热 3 天 has 4 characters. They are removed from a
      // copy, and the problem line quotes the complaint with them.
      const int length = int(QString(complaint).remove(QRegularExpression(QStringLiteral("\\s"))).size());
      if (length > 20) problems << QStringLiteral("%1 主诉「%2」有 %3 个字，超过 20 字").arg(name, complaint).arg(length);
      if (!tail.match(complaint).hasMatch())
        problems << QStringLiteral("%1 主诉「%2」没有以时间结尾（时间要放在最后）").arg(name, complaint);
    }
    qsizetype previousAt = -1;
    QString previousName;
    for (const char* s : kSections) {
      const QString section = QString::fromUtf8(s);
      // The name must be followed by a colon to count as a section, so a mere mention in running
      // text is not mistaken for one.
      const QRegularExpression re(QStringLiteral("\\*{0,2}") + section + QStringLiteral("\\*{0,2}\\s*[：:]"));
      const auto found = re.match(c);
      if (!found.hasMatch()) {
        problems << QStringLiteral("%1 缺少「%2」").arg(name, section);
        // A missing section leaves previousAt alone, so the next one is compared with the last
        // section that was found.
        continue;
      }
      // Each section is compared with the one found before it. With 主诉 at 10, 现病史 at 200 and 一般情况
      // at 150, the last is reported, and the next section is then measured against 150.
      if (previousAt >= 0 && found.capturedStart() < previousAt)
        problems << QStringLiteral("%1「%2」应在「%3」之后").arg(name, section, previousName);
      previousAt = found.capturedStart();
      previousName = section;
    }
  }
  return problems;
}

// The block functions are local to this source, and this table is how the engine gets them. A new
// block needs a row here, with the same id as its steps carry.
std::vector<std::pair<QString, WorkflowEngine::Executor>> standardExecutors() {
  return {
      {QStringLiteral("learning_flashcard"), flashcardBlock},
      {QStringLiteral("learning_quiz_generate"), quizBlock},
      {QStringLiteral("learning_mistake_review"), mistakeBlock},
      {QStringLiteral("learning_case_thinker"), caseBlock},
      {QStringLiteral("learning_knowledge_breakdown"), breakdownBlock},
      {QStringLiteral("logic_weakness_analyzer"), weaknessBlock},
      {QStringLiteral("logic_forgetting_curve"), forgettingBlock},
      {QStringLiteral("logic_pacing_calculator"), pacingBlock},
      {QStringLiteral("logic_anomaly_detector"), anomalyBlock},
      {QStringLiteral("logic_sprint_selector"), sprintBlock},
      {QStringLiteral("output_daily_todo"), todoBlock},
      {QStringLiteral("output_notification"), notificationBlock},
      {QStringLiteral("output_study_pack"), studyPackBlock},
      {QStringLiteral("output_weekly_report"), weeklyReportBlock},
  };
}

// Accepts the options either as a list or as a string holding a JSON list. Anything else,
// including text that cannot be parsed, gives an empty list, so callers can loop over the result
// without a check.
Json questionOptions(const Json& question) {
  auto it = question.find("options");
  if (it == question.end()) return Json::array();
  if (it->is_array()) return *it;
  if (it->is_string()) {
    auto parsed = base::parseJson(toQt(it->get<std::string>()));
    if (parsed && parsed->is_array()) return *parsed;
  }
  return Json::array();
}

}  // namespace hz::automation
