/*
 * Reads practice questions from JSON, writes them back, and serves them by topic, as counts for a
 * menu or as a shuffled quiz. The menu's groups and topics are a fixed catalogue in code, while
 * the questions come from the loaded bank; the two meet only through the topic id. Loading
 * replaces the whole question list or, when it throws, leaves it untouched. Queries return copies,
 * so callers can reorder or keep their results.
 */
#include "neurolab/core/practice_bank.h"

#include "base/json.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace hz::neurolab {

namespace {

// Treats a missing member and an explicit null alike and returns the fallback for both. An empty
// string counts as present and is returned as it is. Any other type throws with the member's name,
// so a number given as an id is rejected, not converted.
QString stringMember(const base::Json& obj, const char* key, const QString& fallback = {}) {
  auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) return fallback;
  if (!it->is_string()) throw PracticeBankError(std::string("question member \"") + key + "\" is not a string");
  return base::toQt(it->get<std::string>());
}

struct TopicDef {
  const char* id;
  const char* name;
  const char* description;
};
struct GroupDef {
  const char* id;
  const char* name;
  PracticeGroupIcon icon;
  QRgb color;
  std::vector<TopicDef> topics;
};

// The order here is the order systemGroups returns. A topic id must equal the topicId in the
// bank's questions and be unique across all groups, since a repeated id would have its questions
// counted twice.
const std::vector<GroupDef>& catalogue() {
  static const std::vector<GroupDef> groups = {
      {"anatomy", "解剖探索", PracticeGroupIcon::tree, 0xFF8B5CF6,
       {{"spinal_cross_section", "脊髓横断面解剖", "薄束、楔束、皮质脊髓束、白质前连合与前角运动元"},
        {"brainstem_sections", "脑干各横截面", "中脑、脑桥、延髓截面结构与脑神经核团位置"},
        {"cortex_internal_capsule", "大脑半球与内囊", "内囊前肢/膝部/后肢纤维走行规律及供血动脉"},
        {"cranial_nerves_skull", "脑神经与颅底孔裂", "12对脑神经出脑出颅部位与颅底孔裂穿经"}}},
      {"pathway", "通路实验", PracticeGroupIcon::forkingRoute, 0xFF0284C7,
       {{"motor_downward", "运动下行传导系统", "皮质脊髓侧束/前束、皮质核束、锥体交叉机制"},
        {"sensory_spinothalamic", "浅感觉传导系统", "脊髓丘脑侧束/前束、白质前连合斜行1-2节段交叉"},
        {"sensory_dorsal_column", "深感觉与精细触觉系统", "同侧后索薄束楔束上行、延髓下端内侧丘系交叉"},
        {"visual_pathway", "视觉传导与视辐射通路", "视交叉鼻侧交叉、视束、迈尔袢、背侧视辐射"}}},
      {"lesion", "病灶模拟", PracticeGroupIcon::microscope, 0xFFF97316,
       {{"brainstem_syndromes", "脑干代表性综合征", "Wallenberg延髓背外侧、Dejerine内侧、Millard-Gubler、Weber"},
        {"spinal_syndromes", "脊髓代表性综合征", "Brown-Séquard半切、前动脉综合征、脊髓横贯损害"},
        {"hemisphere_syndromes", "半球与内囊病损综合征", "内囊后肢三偏征、优势半球皮层局灶性体征"}}},
      {"pupil", "瞳孔与眼动", PracticeGroupIcon::eye, 0xFFEAB308,
       {{"pupil_light_reflex", "瞳孔对光反射通路", "传入视神经、顶盖前区交叉传导与双侧E-W副交感核"},
        {"oculomotor_mlf", "眼外肌神经麻痹与核间性眼肌麻痹", "动眼神经麻痹、内侧纵束(MLF)综合征、Horner综合征"}}},
      {"localizer", "神经定位", PracticeGroupIcon::locationTarget, 0xFF0D9488,
       {{"paralysis_localization", "瘫痪的定位与鉴别", "上运动神经元(痉挛性) vs 下运动神经元(迟缓性)瘫痪"},
        {"sensory_localization", "感觉障碍的形态与水平定位", "末梢型、后根节段型、髓内分离型、传导束型、皮层型"},
        {"brainstem_cross_syndromes", "脑干交叉性瘫痪的定位原则", "“同侧脑神经下运动瘫 + 对侧肢体上运动中枢瘫”核心定律"}}},
  };
  return groups;
}

}  // namespace

// Strict about types but lenient about absence: a missing text becomes empty, and a missing
// correctIndex keeps the field's default.
NeuroLabPracticeQuestion NeuroLabPracticeQuestion::fromJson(const base::Json& obj) {
  if (!obj.is_object()) throw PracticeBankError("a practice question is not an object");
  NeuroLabPracticeQuestion q;
  q.id = stringMember(obj, "id");
  q.groupId = stringMember(obj, "groupId");
  q.groupName = stringMember(obj, "groupName");
  q.topicId = stringMember(obj, "topicId");
  q.topicName = stringMember(obj, "topicName");
  q.title = stringMember(obj, "title");
  q.stem = stringMember(obj, "stem");
  if (auto it = obj.find("options"); it != obj.end() && !it->is_null()) {
    if (!it->is_array()) throw PracticeBankError("question member \"options\" is not a list");
    // Options that aren't strings are turned into text, not skipped. Dropping one would shift
    // those after it, and correctIndex, which counts positions in this list, would point at the
    // wrong answer.
    for (const base::Json& o : *it) q.options << (o.is_structured() ? base::toQt(o.dump()) : base::jsonValueText(o));
  }
  if (auto it = obj.find("correctIndex"); it != obj.end() && !it->is_null()) {
    if (!it->is_number()) throw PracticeBankError("question member \"correctIndex\" is not a number");
    // Truncated toward zero; a value beyond the integer range points at no option.
    const double v = it->is_number_integer() ? static_cast<double>(it->get<long long>()) : std::trunc(it->get<double>());
    // The range is tested before the cast because converting a double that doesn't fit into int is
    // undefined behaviour. So 2.7 gives 2, while 3000000000 gives -1.
    q.correctIndex = std::isfinite(v) && std::abs(v) <= std::numeric_limits<int>::max() ? static_cast<int>(v) : -1;
  }
  q.explanation = stringMember(obj, "explanation");
  q.textbookReference = stringMember(obj, "textbookReference");
  q.difficulty = stringMember(obj, "difficulty", QStringLiteral("核心考点"));
  return q;
}

// Uses the same member names as fromJson, so the two must change together. A difficulty that was
// filled in by default is written out like any other.
base::Json NeuroLabPracticeQuestion::toJson() const {
  base::Json o = base::Json::object();
  o["id"] = base::toStd(id);
  o["groupId"] = base::toStd(groupId);
  o["groupName"] = base::toStd(groupName);
  o["topicId"] = base::toStd(topicId);
  o["topicName"] = base::toStd(topicName);
  o["title"] = base::toStd(title);
  o["stem"] = base::toStd(stem);
  base::Json opts = base::Json::array();
  for (const QString& s : options) opts.push_back(base::toStd(s));
  o["options"] = std::move(opts);
  o["correctIndex"] = correctIndex;
  o["explanation"] = base::toStd(explanation);
  o["textbookReference"] = base::toStd(textbookReference);
  o["difficulty"] = base::toStd(difficulty);
  return o;
}

// Sums the counts stored in the topics, so it reflects the bank at the time systemGroups built
// this group.
int NeuroLabQuizSystemGroup::totalQuestions() const {
  int n = 0;
  for (const auto& t : topics) n += t.questionCount;
  return n;
}

// An object without "questions", or with null there, is valid and empties the bank.
void NeuroLabQuizBank::loadFromJson(const base::Json& bank) {
  if (!bank.is_object()) throw PracticeBankError("the practice bank is not an object");
  std::vector<NeuroLabPracticeQuestion> loaded;
  if (auto it = bank.find("questions"); it != bank.end() && !it->is_null()) {
    if (!it->is_array()) throw PracticeBankError("\"questions\" is not a list");
    loaded.reserve(it->size());
    for (const base::Json& q : *it) loaded.push_back(NeuroLabPracticeQuestion::fromJson(q));
  }
  // The member is replaced only after every question has been parsed. One malformed question
  // throws earlier, and the previous list survives whole.
  questions_ = std::move(loaded);
}

std::vector<NeuroLabQuizSystemGroup> NeuroLabQuizBank::systemGroups() const {
  std::vector<NeuroLabQuizSystemGroup> out;
  for (const GroupDef& g : catalogue()) {
    // The colours are written as 0xAARRGGBB, and fromRgba takes the alpha byte from the value too.
    NeuroLabQuizSystemGroup group{QString::fromUtf8(g.id), QString::fromUtf8(g.name), g.icon, QColor::fromRgba(g.color), {}};
    for (const TopicDef& t : g.topics) {
      const QString id = QString::fromUtf8(t.id);
      // Counts by topic id alone; a question's own groupId plays no part. Questions whose topic
      // isn't in the catalogue appear in no count, and topics without questions stay listed with
      // 0.
      const int count = static_cast<int>(std::count_if(questions_.begin(), questions_.end(), [&](const auto& q) { return q.topicId == id; }));
      group.topics.push_back({id, QString::fromUtf8(t.name), QString::fromUtf8(t.description), count});
    }
    out.push_back(std::move(group));
  }
  return out;
}

std::vector<NeuroLabPracticeQuestion> NeuroLabQuizBank::questionsForTopics(const QSet<QString>& topicIds) const {
  std::vector<NeuroLabPracticeQuestion> out;
  // An empty selection means no questions, not all of them.
  if (topicIds.isEmpty()) return out;
  for (const auto& q : questions_)
    if (topicIds.contains(q.topicId)) out.push_back(q);
  return out;
}

std::vector<NeuroLabPracticeQuestion> NeuroLabQuizBank::generateQuizQuestions(int count, const QSet<QString>& topicIds,
                                                                              std::mt19937& rng) const {
  std::vector<NeuroLabPracticeQuestion> pool = questionsForTopics(topicIds);
  if (pool.empty()) return pool;
  // Shuffling comes before the cut. The other way round, a short quiz would hold the same first
  // questions of the bank each time, merely in a different order.
  std::shuffle(pool.begin(), pool.end(), rng);
  // A count of zero or less means no limit. From a pool of 12, a count of 5 gives 5 different
  // entries, while 0 or 20 gives all 12.
  if (count > 0 && count < static_cast<int>(pool.size())) pool.resize(static_cast<size_t>(count));
  return pool;
}

// Seeds a new generator on each call. Pass a generator to the other overload when the selection
// has to be repeatable.
std::vector<NeuroLabPracticeQuestion> NeuroLabQuizBank::generateQuizQuestions(int count, const QSet<QString>& topicIds) const {
  std::mt19937 rng{std::random_device{}()};
  return generateQuizQuestions(count, topicIds, rng);
}

}  // namespace hz::neurolab
