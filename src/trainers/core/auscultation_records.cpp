/*
 * Converts the heart-sound and lung-sound records from JSON, and the options, questions and
 * progress back to it. Reading nests: a system reads its topics, a topic its questions and a
 * question its options, so an exception from an inner record ends the whole read. The file also
 * derives what the records do not hold, namely the label of the right option and the icon and
 * colour of a system, the latter two from one ordered table.
 */
#include "trainers/core/auscultation_records.h"

#include "trainers/core/strict_json.h"

namespace hz::trainers {

using base::Json;

AuscultationOption AuscultationOption::fromJson(const Json& j) {
  return {textOr(j, "label", {}), textOr(j, "text", {})};
}

Json AuscultationOption::toJson() const {
  return Json{{"label", base::toStd(label)}, {"text", base::toStd(text)}};
}

AuscultationQuestion AuscultationQuestion::fromJson(const Json& j) {
  AuscultationQuestion q;
  q.id = textOr(j, "id", {});
  // Copied as raw JSON, so a number stays a number and a string stays a string when toJson writes
  // it out.
  if (const Json* v = presentMember(j, "originalId")) q.originalId = *v;
  q.title = textOr(j, "title", {});
  q.question = textOr(j, "question", QStringLiteral("听诊该部位音频，最明确的特征或诊断是？"));
  q.audioFileName = textOr(j, "audioFileName", {});
  q.audioUrl = textOr(j, "audioUrl", {});
  q.locationCode = textOr(j, "locationCode", {});
  q.locationName = textOr(j, "locationName", {});
  q.timing = optionalText(j, "timing");
  q.phase = optionalText(j, "phase");
  q.quality = optionalText(j, "quality");
  q.pitch = optionalText(j, "pitch");
  q.grading = optionalText(j, "grading");
  q.adventitiousType = optionalText(j, "adventitiousType");
  q.correctAnswerText = textOr(j, "correctAnswerText", {});
  q.features = textOr(j, "features", {});
  for (const Json* o : objectList(j, "options")) q.options.push_back(AuscultationOption::fromJson(*o));
  return q;
}

Json AuscultationQuestion::toJson() const {
  // This local hides the member of the same name, which is why the loop needs this->options.
  Json options = Json::array();
  for (const auto& o : this->options) options.push_back(o.toJson());
  return Json{{"id", base::toStd(id)},
              {"originalId", originalId},
              {"title", base::toStd(title)},
              {"question", base::toStd(question)},
              {"audioFileName", base::toStd(audioFileName)},
              {"audioUrl", base::toStd(audioUrl)},
              {"locationCode", base::toStd(locationCode)},
              {"locationName", base::toStd(locationName)},
              {"timing", textOrNull(timing)},
              {"phase", textOrNull(phase)},
              {"quality", textOrNull(quality)},
              {"pitch", textOrNull(pitch)},
              {"grading", textOrNull(grading)},
              {"adventitiousType", textOrNull(adventitiousType)},
              {"correctAnswerText", base::toStd(correctAnswerText)},
              {"features", base::toStd(features)},
              {"options", options}};
}

// Compares text because the record stores the answer as text, not as a label. With options A "哮鸣音"
// and B "湿啰音", the answer " 湿啰音 " is trimmed and gives B. If two options share the text, the
// earlier one wins.
QString AuscultationQuestion::correctOptionLabel() const {
  const QString answer = correctAnswerText.trimmed();
  for (const auto& o : options)
    if (o.text.trimmed() == answer) return o.label;
  if (!options.empty()) return options.front().label;
  return QStringLiteral("A");
}

AuscultationTopic AuscultationTopic::fromJson(const Json& j) {
  AuscultationTopic t;
  t.topicId = textOr(j, "topicId", {});
  t.displayName = textOr(j, "displayName", {});
  for (const Json* q : objectList(j, "questions")) t.questions.push_back(AuscultationQuestion::fromJson(*q));
  // Must follow the loop, since the fallback is the number of questions just read. A declared 12
  // with 3 questions loaded stays 12; with no declared count it becomes 3.
  t.questionCount = static_cast<int>(optionalInteger(j, "questionCount").value_or(static_cast<qint64>(t.questions.size())));
  return t;
}

AuscultationSystem AuscultationSystem::fromJson(const Json& j) {
  AuscultationSystem s;
  s.systemKey = textOr(j, "systemKey", {});
  s.systemDisplayName = textOr(j, "systemDisplayName", {});
  (void)optionalText(j, "locationCode");  // checked, not kept
  s.locationDesc = textOr(j, "locationDesc", {});
  for (const Json* t : objectList(j, "topics")) s.topics.push_back(AuscultationTopic::fromJson(*t));
  return s;
}

int AuscultationSystem::totalQuestions() const {
  int total = 0;
  for (const auto& t : topics) total += t.questionCount;
  return total;
}

namespace {

// One look: a test and a value for the icon, and a separate test and value for the colour. The
// tests are plain function pointers, so the lambdas in the table cannot capture anything.
struct LookRow {
  bool (*icon)(const QString& key, const QString& name);
  const char* glyph;
  bool (*colour)(const QString& key, const QString& name);
  const char* rgb;
};

// The part is decoded as UTF-8 because the table passes Chinese literals as plain char strings.
bool has(const QString& text, const char* part) { return text.contains(QString::fromUtf8(part)); }

// The first matching row wins, so order matters: a name containing "二尖瓣" takes the first icon even
// if its key would match a later row. Keys arrive in lower case, so the Latin patterns must be
// lower case too. In some rows the icon test is wider than the colour test: a name with "干啰" or
// "爆裂" alone gets that row's icon, but its colour falls to the default.
const LookRow kLooks[] = {
    {[](const QString& k, const QString& n) { return k.contains(QLatin1String("mitral")) || has(n, "二尖瓣") || has(n, "心尖"); },
     "favorite", [](const QString& k, const QString& n) { return k == QLatin1String("mitral") || n == QStringLiteral("二尖瓣"); },
     "#B86B77"},
    {[](const QString& k, const QString& n) { return k == QLatin1String("aortic") || n == QStringLiteral("主动脉瓣"); },
     "monitor_heart", [](const QString& k, const QString& n) { return k == QLatin1String("aortic") || n == QStringLiteral("主动脉瓣"); },
     "#C06C47"},
    {[](const QString& k, const QString& n) { return k == QLatin1String("pulmonary") || n == QStringLiteral("肺动脉瓣"); },
     "health_and_safety",
     [](const QString& k, const QString& n) { return k == QLatin1String("pulmonary") || n == QStringLiteral("肺动脉瓣"); }, "#5E8B95"},
    {[](const QString& k, const QString& n) {
       // Exact matches, so a longer name that merely contains "心包" does not take this row.
       return k == QLatin1String("tricuspid") || n == QStringLiteral("三尖瓣") || n == QStringLiteral("心包");
     },
     "shield",
     [](const QString& k, const QString& n) {
       return k == QLatin1String("tricuspid") || n == QStringLiteral("三尖瓣") || n == QStringLiteral("心包");
     },
     "#8F7E9B"},
    {[](const QString& k, const QString& n) { return k == QLatin1String("normal") || n == QStringLiteral("正常"); }, "air",
     [](const QString& k, const QString& n) { return k == QLatin1String("normal") || n == QStringLiteral("正常"); }, "#6C8C74"},
    {[](const QString& k, const QString& n) { return k.contains(QLatin1String("wheez")) || has(n, "哮鸣") || has(n, "干啰"); },
     "graphic_eq", [](const QString& k, const QString& n) { return k.contains(QLatin1String("wheez")) || has(n, "哮鸣"); },
     "#D97706"},
    {[](const QString& k, const QString& n) { return k.contains(QLatin1String("crackle")) || has(n, "湿啰") || has(n, "爆裂"); },
     "water_drop", [](const QString& k, const QString& n) { return k.contains(QLatin1String("crackle")) || has(n, "湿啰"); },
     "#0284C7"},
};

}  // namespace

// Lower-casing lets a key such as "Wheezing" match the "wheez" pattern.
QString AuscultationSystem::icon() const {
  const QString k = systemKey.toLower(), n = systemDisplayName.toLower();
  for (const auto& row : kLooks)
    if (row.icon(k, n)) return QString::fromLatin1(row.glyph);
  return QStringLiteral("hearing");
}

// Searches the table on its own, so the colour can come from another row than the icon. Key
// "normal" with name "心尖" gets the icon "favorite" from the first row and the colour "#6C8C74"
// from the "normal" row.
QString AuscultationSystem::themeColor() const {
  const QString k = systemKey.toLower(), n = systemDisplayName.toLower();
  for (const auto& row : kLooks)
    if (row.colour(k, n)) return QString::fromLatin1(row.rgb);
  return QStringLiteral("#64748B");
}

AuscultationProgress AuscultationProgress::fromJson(const Json& j) {
  AuscultationProgress p;
  p.title = textOr(j, "title", QStringLiteral("上次学习"));
  if (const Json* ids = presentMember(j, "questionIds")) {
    if (!ids->is_array()) throw FormatError("\"questionIds\" must be a list");
    // An id that is not a string is kept as its JSON text, so 17 becomes "17".
    for (const Json& id : *ids) p.questionIds << (id.is_string() ? base::toQt(id.get<std::string>()) : base::toQt(id.dump()));
  }
  p.currentIndex = static_cast<int>(optionalInteger(j, "currentIndex").value_or(0));
  p.mode = textOr(j, "mode", QStringLiteral("browse"));
  p.timestamp = optionalInteger(j, "timestamp").value_or(0);
  return p;
}

// Ids are written as strings whatever type they were read from, so a numeric id in the source
// comes back as text after one round trip.
Json AuscultationProgress::toJson() const {
  Json ids = Json::array();
  for (const QString& id : questionIds) ids.push_back(base::toStd(id));
  return Json{{"title", base::toStd(title)}, {"questionIds", ids}, {"currentIndex", currentIndex}, {"mode", base::toStd(mode)},
              {"timestamp", timestamp}};
}

}  // namespace hz::trainers
