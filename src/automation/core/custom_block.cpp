/*
 * Turns block parameters into a checked request for a custom step, keeps the user's block library
 * in the preference store, and drafts new blocks from a model's reply. Slot keys from parameters
 * and replies are checked against one static table. The library lives as a JSON array in the store
 * and as blocks_ in memory: saving and deleting start from a fresh read of the store, and blocks_
 * follows only after the write succeeded. Drafting builds a prompt, parses the reply and then pins
 * the sources the user named; the draft is returned without being stored.
 */
#include "automation/core/custom_block.h"

#include "automation/core/workflow_engine.h"
#include "base/json.h"
#include "base/log.h"
#include "base/subject_fit.h"
#include "platform/preference_store.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace hz::automation {

namespace {

using base::toQt;
using base::toStd;

const QString kTag = QStringLiteral("CustomBlockService");

// A missing key, a null value and params that are no object all count as absent. The pointer leads
// into `params`, so it must not outlive it.
const Json* present(const Json& params, const char* key) {
  if (!params.is_object()) return nullptr;
  auto it = params.find(key);
  if (it == params.end() || it->is_null()) return nullptr;
  return &*it;
}

QString textOf(const Json& params, const char* key) {
  const Json* v = present(params, key);
  return v ? base::jsonValueText(*v) : QString();
}

}  // namespace

QString slotGroupLabel(BlockSlotGroup group) {
  switch (group) {
    case BlockSlotGroup::myData: return QStringLiteral("我的学习数据");
    case BlockSlotGroup::myMaterials: return QStringLiteral("我的资料");
    case BlockSlotGroup::reference: return QStringLiteral("参考资料");
    case BlockSlotGroup::specialty: return QStringLiteral("专项工具");
  }
  // Reached only by a value outside the enum, since each named group returns above.
  return {};
}

const std::vector<BlockSlotGroup>& slotGroups() {
  static const std::vector<BlockSlotGroup> groups{BlockSlotGroup::myData, BlockSlotGroup::myMaterials,
                                                  BlockSlotGroup::reference, BlockSlotGroup::specialty};
  return groups;
}

const std::vector<BlockCapabilitySlot>& blockCapabilitySlots() {
  using G = BlockSlotGroup;
  // The keys are what blocks store in capabilitySlots, so renaming one makes normalizeSlots drop
  // it from existing blocks unless the old key is mapped there. Label and description also go into
  // the drafting prompt, so rewording them changes what the model reads.
  static const std::vector<BlockCapabilitySlot> slots{
      {"bind_mistakes", "我的错题", "track_changes", "错题本里答错的题（题库与各训练模块），带正确答案和解析", QColor(0xEF4444), G::myData},
      {"bind_flashcards", "到期闪卡", "style", "今天到期要复习的闪卡正反面", QColor(0xF59E0B), G::myData},
      {"bind_weakness_diagnosis", "薄弱知识点", "insights", "近 30 天错得最多的知识点和近 7 天正确率", QColor(0xDC2626), G::myData},
      {"bind_chat", "芮可对话", "forum", "最近几次和芮可的问答", QColor(0x8B5CF6), G::myData},
      {"bind_mind_map", "我的导图", "account_tree", "在你的思维导图里搜和主题相关的节点", QColor(0x14B8A6), G::myMaterials},
      {"bind_notes_annotation", "我的批注", "rate_review", "在你写的批注和大表批注里搜相关内容", QColor(0xD946EF), G::myMaterials},
      {"bind_document", "我的资料", "description", "在你导入的 PDF、Word、PPT 里搜相关段落", QColor(0x64748B), G::myMaterials},
      {"bind_clinical_tables", "总表与对比表", "table_chart", "在官方总表和你自建的对比表里搜相关内容", QColor(0x0EA5E9), G::myMaterials},
      {"bind_textbook", "课本", "menu_book", "在教材里搜和主题相关的段落", QColor(0x3B82F6), G::reference},
      {"bind_mnemonic", "记忆口诀", "lightbulb", "口诀库里和学科、主题对应的口诀", QColor(0xEAB308), G::reference},
      {"bind_ecg", "心电图", "monitor_heart", "心电图专项里答错的图（没有就按主题挑几张）的诊断与特征", QColor(0xE11D48), G::specialty},
      {"bind_pathology", "病理图谱", "biotech", "病理图谱里答错的图（没有就按主题挑几张）的诊断与镜下表现", QColor(0x9333EA), G::specialty},
      {"bind_atlas", "解剖图谱", "accessibility_new", "解剖图谱里答错的结构（没有就按主题挑几个）", QColor(0x0891B2), G::specialty},
      {"bind_auscultation", "听诊", "hearing", "心音、肺音里答错的题（没有就按主题挑几题）的部位、时相与特征", QColor(0x2563EB), G::specialty},
  };
  return slots;
}

// The pointer leads into the static table and stays valid while the program runs; an unknown key
// gives null.
const BlockCapabilitySlot* findSlot(const QString& key) {
  for (const BlockCapabilitySlot& s : blockCapabilitySlots())
    if (s.key == key) return &s;
  return nullptr;
}

// ---- The request ----

std::optional<QString> CustomBlockRequest::normalizeSubject(const Json& value) {
  // Blank text and the two names that stand for all subjects become nullopt, which matchesSubject
  // takes as no restriction.
  const QString s = value.is_null() ? QString() : base::jsonValueText(value).trimmed();
  if (s.isEmpty() || s == QStringLiteral("医学综合") || s == QStringLiteral("全部科目")) return std::nullopt;
  return s;
}

// Reads loosely typed params into a request. Absent values keep the request's defaults or become
// empty, while a previous-results value that is no list or a count that is no number throws.
CustomBlockRequest CustomBlockRequest::fromParams(const Json& params) {
  CustomBlockRequest r;
  std::vector<ActionResult> previous;
  if (const Json* list = present(params, "_previousResults")) {
    if (!list->is_array()) throw CustomBlockError(QStringLiteral("_previousResults 不是列表"));
    for (const Json& e : *list) previous.push_back(ActionResult::fromJson(e));
  }
  // Walks from the newest result back and takes weak points from the first one that has some. With
  // results A [x], B [] and C without the field, the points come from A; lists of several steps
  // are not merged.
  for (auto it = previous.rbegin(); it != previous.rend(); ++it) {
    const Json points = it->field("weakPoints");
    if (!points.is_array() || points.empty()) continue;
    for (const Json& p : points) r.weakPoints << base::jsonValueText(p);
    break;
  }
  if (present(params, "_nodeName")) r.name = textOf(params, "_nodeName");
  else if (present(params, "name")) r.name = textOf(params, "name");
  // value() throws on anything but an object, so other params are handed on as null.
  r.subject = normalizeSubject(params.is_object() ? params.value("subject", Json()) : Json());
  r.topic = textOf(params, "topic").trimmed();
  if (const Json* c = present(params, "count")) {
    if (!c->is_number()) throw CustomBlockError(QStringLiteral("count 不是数字"));
    // The fraction is cut before clamping: 7.9 gives 7, 0.5 gives 1 and 50 gives 20. Clamping
    // while still a double keeps a huge number from overflowing the int.
    const double v = std::trunc(c->get<double>());
    r.count = int(std::clamp(v, 1.0, 20.0));
  }
  r.instruction = textOf(params, "promptTemplate").trimmed();
  r.slots = CustomBlockService::normalizeSlots(params.is_object() ? params.value("capabilitySlots", Json()) : Json());
  // Anything other than exactly "quiz", including an absent value, means text.
  r.outputMode = textOf(params, "outputMode") == QLatin1String("quiz") ? QStringLiteral("quiz") : QStringLiteral("text");
  // A present value that is not a boolean turns notify off; an absent one leaves the default.
  if (const Json* n = present(params, "notify")) r.notify = n->is_boolean() && n->get<bool>();
  // Messages stay in the order the steps ran; failed and skipped steps contribute nothing.
  for (const ActionResult& p : previous)
    if (p.isSuccess && !p.isSkipped) r.previousMessages << p.message;
  return r;
}

// Without a topic or weak points everything matches, even blank text. Otherwise containment counts
// in either direction: the topic 高血压用药 matches a card titled 高血压, and the topic 高血压 matches 高血压用药.
bool CustomBlockRequest::matchesTopic(const QString& text) const {
  if (topic.isEmpty() && weakPoints.isEmpty()) return true;
  const QString t = text.trimmed();
  if (t.isEmpty()) return false;
  // Asked once per card of a large plan: the keys are read in place, not gathered in a list.
  const auto fits = [&t](const QString& k) { return !k.isEmpty() && (t.contains(k) || k.contains(t)); };
  return fits(topic) || std::any_of(weakPoints.cbegin(), weakPoints.cend(), fits);
}

// A request without a subject accepts any text.
bool CustomBlockRequest::matchesSubject(const QString& text) const { return !subject || base::titleFitsSubject(text, *subject); }

// Fills the Chinese and English placeholders alike: with topic 心衰 and count 5, "出 {数量} 道{主题}题"
// becomes "出 5 道心衰题". Without a topic, the topic placeholders take the subject text.
QString CustomBlockRequest::filledInstruction() const {
  QString s = instruction;
  const QString subjectText = subjectOrAll();
  s.replace(QStringLiteral("{学科}"), subjectText);
  s.replace(QStringLiteral("{subject}"), subjectText);
  s.replace(QStringLiteral("{数量}"), QString::number(count));
  s.replace(QStringLiteral("{count}"), QString::number(count));
  const QString topicText = topic.isEmpty() ? subjectText : topic;
  s.replace(QStringLiteral("{主题}"), topicText);
  s.replace(QStringLiteral("{topic}"), topicText);
  return s;
}

// Topic 心衰, weak point 利尿剂 and subject 内科 give "心衰 利尿剂 内科". The instruction stands in only when
// there is neither a topic nor a weak point, so its wording does not dilute a specific search.
QString CustomBlockRequest::searchQuery() const {
  QStringList parts;
  if (!topic.isEmpty()) parts << topic;
  parts << weakPoints;
  if (parts.isEmpty()) parts << filledInstruction();
  if (subject) parts << *subject;
  return parts.join(QLatin1Char(' '));
}

// ---- The library ----

CustomBlockService::CustomBlockService(platform::PreferenceStore& prefs, QObject* parent)
    : QObject(parent), prefs_(prefs) {
  // Another window of the account changed the library: show its list.
  connect(&prefs_, &platform::PreferenceStore::changed, this, [this](const QString& key) {
    // Changes before init() are left to the first load. writing_ screens out a notification raised
    // during our own write, when blocks_ still holds the old list.
    if (key != QLatin1String(kBlocksKey) || !loaded_ || writing_) return;
    std::vector<WorkflowNode> list = readStored();
    if (list == blocks_) return;
    blocks_ = std::move(list);
    Q_EMIT blocksChanged();
  });
}

void CustomBlockService::init() {
  if (loaded_) return;
  loaded_ = true;
  loadCustomBlocks();
}

// Keeps the order given and drops unknown keys and repeats. A value that is no array gives an
// empty list.
QStringList CustomBlockService::normalizeSlots(const Json& value) {
  QStringList out;
  if (!value.is_array()) return out;
  for (const Json& e : value) {
    QString key = base::jsonValueText(e);
    // Mapped before the checks, so a list holding both this older key and bind_notes_annotation
    // ends up with one entry.
    if (key == QLatin1String("bind_handwritten")) key = QStringLiteral("bind_notes_annotation");
    if (!findSlot(key) || out.contains(key)) continue;
    out << key;
  }
  return out;
}

// A library block is never a trigger: that category is turned into learning, on reading as well as
// on saving, and other blocks pass unchanged.
WorkflowNode CustomBlockService::normalizeBlock(const WorkflowNode& node) {
  if (node.category != WorkflowNodeCategory::trigger) return node;
  WorkflowNode copy = node;
  copy.category = WorkflowNodeCategory::learning;
  return copy;
}

std::vector<WorkflowNode> CustomBlockService::loadCustomBlocks() {
  std::vector<WorkflowNode> list = readStored();
  blocks_ = list;
  Q_EMIT blocksChanged();
  return list;
}

// Returns the elements that can be read and leaves blocks_ alone, so callers decide whether to
// compare, show or rewrite the list. An absent or empty preference is simply an empty library.
std::vector<WorkflowNode> CustomBlockService::readStored() {
  std::vector<WorkflowNode> list;
  const QString stored = prefs_.getString(QLatin1String(kBlocksKey)).value_or(QString());
  if (!stored.isEmpty()) {
    // Elements that do not read are logged and their text kept aside, so the next save (which
    // rewrites the list) never loses them.
    QStringList problems;
    const std::optional<Json> parsed = base::parseJson(stored);
    if (!parsed || !parsed->is_array()) {
      problems << QStringLiteral("不是 JSON 数组");
    } else {
      for (const Json& e : *parsed) {
        try {
          if (!e.is_object()) throw CustomBlockError(QStringLiteral("元素不是对象"));
          list.push_back(normalizeBlock(WorkflowNode::fromJson(e)));
        } catch (const std::exception& x) {
          problems << QString::fromUtf8(x.what());
        }
      }
    }
    if (!problems.isEmpty()) {
      base::logLine(kTag, QStringLiteral("读取自定义组块异常: ") + problems.join(QStringLiteral("；")));
      // The whole stored text is kept, not just the bad elements, and a later unreadable read
      // replaces it. This key differs from kBlocksKey, so the change handler ignores it.
      prefs_.setString(QLatin1String(kBlocksKey) + QStringLiteral("_unreadable"), stored);
    }
  }
  return list;
}

// Replaces the whole stored list, so callers must pass every block that is to remain. If the store
// refuses, blocks_ stays as it was and no signal goes out.
bool CustomBlockService::write(const std::vector<WorkflowNode>& list, const char* failureText) {
  Json array = Json::array();
  for (const WorkflowNode& n : list) array.push_back(n.toJson());
  writing_ = true;
  const bool written = prefs_.setString(QLatin1String(kBlocksKey), base::dumpJsonText(array));
  writing_ = false;
  if (!written) {
    base::logLine(kTag, QString::fromUtf8(failureText) + QStringLiteral("偏好存储写入失败"));
    return false;
  }
  blocks_ = list;
  Q_EMIT blocksChanged();
  return true;
}

bool CustomBlockService::saveCustomBlock(const WorkflowNode& node) {
  // Only blocks of the custom kind belong here: a library entry with a standard block's type
  // would run as that block wherever it is placed.
  if (!node.type.startsWith(QLatin1String("custom_")) || node.id.trimmed().isEmpty()) {
    base::logLine(kTag, QStringLiteral("保存自定义组块异常: 不是自定义组块 ") + node.type);
    return false;
  }
  // From the stored list, so a block another window saved meanwhile stays.
  std::vector<WorkflowNode> list = readStored();
  const WorkflowNode stored = normalizeBlock(node);
  // A match on id or type replaces the first such block in place, which keeps its position in the
  // list; otherwise the block goes to the end.
  auto it = std::find_if(list.begin(), list.end(), [&](const WorkflowNode& b) { return b.id == node.id || b.type == node.type; });
  if (it != list.end()) *it = stored;
  else list.push_back(stored);
  return write(list, "保存自定义组块异常: ");
}

// Removes every block whose id or type matches. When none does, the list is still written and
// blocksChanged emitted, so true means the write succeeded, not that a block was found.
bool CustomBlockService::deleteCustomBlock(const QString& idOrType) {
  std::vector<WorkflowNode> list = readStored();
  std::erase_if(list, [&](const WorkflowNode& b) { return b.id == idOrType || b.type == idOrType; });
  return write(list, "删除自定义组块异常: ");
}

void CustomBlockService::saveLibraryOrder(const QStringList& ids) {
  if (!prefs_.setStringList(QLatin1String(kOrderKey), ids))
    base::logLine(kTag, QStringLiteral("保存组块展示顺序异常: 偏好存储写入失败"));
}

// The order is stored apart from the blocks and returned unchecked, so it can name blocks that
// have since been deleted. Empty means no order was saved or it was reset.
QStringList CustomBlockService::loadLibraryOrder() const {
  return prefs_.getStringList(QLatin1String(kOrderKey)).value_or(QStringList());
}

void CustomBlockService::resetLibraryOrder() { prefs_.remove(QLatin1String(kOrderKey)); }

// ---- Drafting with the AI ----

QString CustomBlockService::generationPrompt(const QString& description) {
  // The field names asked for here are the ones blockFromReply reads, so both must change
  // together. They differ from the stored params: slots becomes capabilitySlots, instruction
  // becomes promptTemplate and output becomes outputMode.
  QString p = QStringLiteral("用户想在学习自动化里加一个自定义步骤，想法如下：\n「") + description + QStringLiteral("」\n\n");
  p += QStringLiteral("请把它整理成一个步骤配置，只输出一个 JSON 对象，不要输出其他文字：\n");
  p += QStringLiteral("{\n");
  p += QStringLiteral("  \"name\": \"步骤名称，12 个字以内\",\n");
  p += QStringLiteral("  \"description\": \"一句话说明这个步骤做什么，30 字以内\",\n");
  p += QStringLiteral("  \"category\": \"learning 或 logic 或 output 三选一：生成学习内容选 learning，分析数据选 logic，整理成报告或清单交付选 output\",\n");
  p += QStringLiteral("  \"slots\": [\"从下面的资料来源里选需要读取的 key，最多 4 个，用不到资料就给空数组\"],\n");
  p += QStringLiteral("  \"instruction\": \"交给 AI 执行的具体指令，可以用占位符 {学科}、{数量}、{主题}\",\n");
  p += QStringLiteral("  \"topic\": \"想法里明确提到的知识点或主题，没有就给空字符串\",\n");
  p += QStringLiteral("  \"count\": 想法里提到的数量，没有就给 5,\n");
  p += QStringLiteral("  \"output\": \"text 或 quiz：要生成选择题并存进题库就选 quiz，其余选 text\"\n");
  p += QStringLiteral("}\n\n可选的资料来源：\n");
  QStringList lines;
  // Built from the slot table, so a slot added there is offered to the model without touching the
  // prompt.
  for (const BlockCapabilitySlot& s : blockCapabilitySlots())
    lines << QStringLiteral("- ") + s.key + QStringLiteral("：") + s.label + QStringLiteral("（") + s.description + QStringLiteral("）");
  p += lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
  return p;
}

// Only a name and an instruction are required, and lacking either throws. Other fields fall back:
// category to learning, count to 5, output to text, and slots, topic and description to empty.
WorkflowNode CustomBlockService::blockFromReply(const QString& reply, qint64 nowMillis) {
  // A reply that is JSON as a whole but no object (a list of drafts) is no configuration.
  if (const std::optional<Json> whole = base::parseJson(reply.trimmed()); whole && !whole->is_object())
    throw CustomBlockError(QStringLiteral("AI 返回的配置无法解析"));
  // Cutting from the first opening brace to the last closing one drops prose or a code fence
  // around the object. Two separate objects in one reply give a span that does not parse, and that
  // throws.
  const qsizetype open = reply.indexOf(QLatin1Char('{'));
  const qsizetype close = reply.lastIndexOf(QLatin1Char('}'));
  if (open < 0 || close < open) throw CustomBlockError(QStringLiteral("AI 没有返回可用的配置"));
  const std::optional<Json> parsed = base::parseJson(reply.mid(open, close - open + 1));
  if (!parsed || !parsed->is_object()) throw CustomBlockError(QStringLiteral("AI 返回的配置无法解析"));
  const Json& o = *parsed;
  const QString name = textOf(o, "name").trimmed();
  const QString instruction = textOf(o, "instruction").trimmed();
  if (name.isEmpty() || instruction.isEmpty()) throw CustomBlockError(QStringLiteral("AI 返回的配置缺少名称或指令"));
  const QString categoryText = textOf(o, "category");
  WorkflowNodeCategory category = WorkflowNodeCategory::learning;
  if (categoryText == QLatin1String("logic")) category = WorkflowNodeCategory::logic;
  else if (categoryText == QLatin1String("output")) category = WorkflowNodeCategory::output;
  int count = 5;
  // Models may write the count as a number or as text. The number 30 gives 20 and the text "8"
  // gives 8, while text that is no whole number, such as "8.5" or "五", leaves 5.
  if (const Json* c = present(o, "count")) {
    if (c->is_number()) {
      const double v = c->get<double>();
      if (std::isfinite(v)) count = int(std::clamp(std::trunc(v), 1.0, 20.0));
    } else {
      bool ok = false;
      const qlonglong v = base::jsonValueText(*c).trimmed().toLongLong(&ok);
      if (ok) count = int(std::clamp<qlonglong>(v, 1, 20));
    }
  }
  const QString output = textOf(o, "output") == QLatin1String("quiz") ? QStringLiteral("quiz") : QStringLiteral("text");
  QStringList slots = normalizeSlots(o.value("slots", Json()));
  // Cut after normalizing, so unknown or repeated keys do not use up the four places the prompt
  // allows.
  if (slots.size() > 4) slots = slots.mid(0, 4);
  Json slotList = Json::array();
  for (const QString& s : slots) slotList.push_back(toStd(s));

  WorkflowNode node;
  // saveCustomBlock accepts only types that begin with custom_. Id and type are the same text, so
  // a later save or delete finds the block by either.
  node.id = QStringLiteral("custom_") + categoryName(category) + QStringLiteral("_") + QString::number(nowMillis);
  node.type = node.id;
  node.name = name;
  node.description = textOf(o, "description").trimmed();
  node.category = category;
  Json params = Json::object();
  params["isCustom"] = true;
  params["createdAt"] = nowMillis;
  params["count"] = count;
  params["topic"] = toStd(textOf(o, "topic").trimmed());
  params["promptTemplate"] = toStd(instruction);
  params["capabilitySlots"] = slotList;
  params["outputMode"] = toStd(output);
  params["aiGenerated"] = true;
  node.params = std::move(params);
  return node;
}

// A blank description throws before the engine is asked. The description is taken by value so that
// it survives the suspension; the engine is held by reference and used again after the reply, so
// it must outlive the task.
base::Task<WorkflowNode> CustomBlockService::generateBlockWithAi(WorkflowEngine& engine, QString description) {
  const QString wanted = description.trimmed();
  if (wanted.isEmpty()) throw std::invalid_argument("描述为空");
  const QString prompt = generationPrompt(wanted);
  const QString system = QStringLiteral("你负责把用户的口语描述整理成结构化配置，只输出 JSON。");
  auto call = engine.generate(prompt, system);
  const QString reply = co_await std::move(call);
  WorkflowNode block = blockFromReply(reply, engine.now().toMSecsSinceEpoch());
  // Matches against the user's own words, not the reply, so a source the user named is kept even
  // when the model left it out.
  pinNamedBanks(block, wanted);
  co_return block;
}

// Puts the banks named in the description first, then the reply's other slots without
// bind_mistakes, and keeps four. If the user names 心电图 and 听诊 and the reply has bind_mistakes,
// bind_textbook, bind_ecg, bind_document and bind_chat, the result is bind_ecg, bind_auscultation,
// bind_textbook, bind_document.
void CustomBlockService::pinNamedBanks(WorkflowNode& block, const QString& description) {
  struct Named {
    const char* slot;
    std::initializer_list<const char*> words;
  };
  static const Named kBanks[] = {{"bind_ecg", {"心电图", "心电", "ECG", "ecg"}},
                                 {"bind_pathology", {"病理"}},
                                 {"bind_atlas", {"解剖", "影像", "图谱"}},
                                 {"bind_auscultation", {"听诊", "心音", "肺音", "呼吸音"}}};
  QStringList named;
  for (const Named& b : kBanks)
    for (const char* w : b.words)
      if (description.contains(QString::fromUtf8(w), Qt::CaseInsensitive)) {
        named << QString::fromLatin1(b.slot);
        // One hit is enough; going on would list the same bank again for a text with both 心音 and
        // 肺音.
        break;
      }
  // "病理图谱" names the pathology bank, not the atlas.
  if (named.contains(QStringLiteral("bind_atlas")) && named.contains(QStringLiteral("bind_pathology")) &&
      !description.contains(QStringLiteral("解剖")) && !description.contains(QStringLiteral("影像")))
    named.removeAll(QStringLiteral("bind_atlas"));
  // With no bank named, the reply's choice stands untouched, bind_mistakes included.
  if (named.isEmpty()) return;
  QStringList slots = named;
  for (const QString& s : normalizeSlots(block.params.value("capabilitySlots", Json())))
    if (!slots.contains(s) && s != QStringLiteral("bind_mistakes")) slots << s;
  Json list = Json::array();
  for (const QString& s : slots.mid(0, 4)) list.push_back(toStd(s));
  block.params["capabilitySlots"] = list;
}

}  // namespace hz::automation
