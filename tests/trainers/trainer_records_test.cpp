// The records of the sound and blood-gas banks as their packs hold them, and the lab report's
// flags and critical bands.
#include "trainers/core/abg_lab_report.h"
#include "trainers/core/abg_records.h"
#include "trainers/core/auscultation_records.h"
#include "trainers/core/strict_json.h"

#include <gtest/gtest.h>

using namespace hz::trainers;
using hz::base::Json;

TEST(AuscultationRecords, DefaultsKindsAndRoundTrip) {
  // The input gives three keys, so what the checks below find in other fields comes from the
  // reader's defaults.
  const auto q = AuscultationQuestion::fromJson(Json::parse(R"({"id":"a","originalId":1024,"options":[{"label":"A"}]})"));
  EXPECT_EQ(q.question, QStringLiteral("听诊该部位音频，最明确的特征或诊断是？"));
  EXPECT_FALSE(q.timing.has_value());
  // The id keeps its JSON kind: the number 1024 stays a number and is not turned into text.
  EXPECT_EQ(q.originalId, Json(1024));
  const Json out = q.toJson();
  // A missing timing is written as null, not left out.
  EXPECT_TRUE(out.at("timing").is_null());
  // toJson() writes the full set of fields whatever the input held, so adding or dropping a field
  // changes this count.
  EXPECT_EQ(out.size(), 17u);
  EXPECT_EQ(AuscultationQuestion::fromJson(out), q);

  // A value of the wrong kind anywhere ends the read.
  for (const char* bad : {R"({"systemKey":"m","locationCode":5})", R"({"topics":[1]})",
                          R"({"topics":[{"questions":[{"id":7}]}]})", R"({"topics":[{"questionCount":"3"}]})"}) {
    SCOPED_TRACE(bad);
    // The bad values sit at different depths: in the system itself, in the topic list, in a
    // question inside a topic, and in a topic's count. The error has to travel out of the nested
    // reads, since no partial record may be returned.
    EXPECT_THROW(AuscultationSystem::fromJson(Json::parse(bad)), FormatError);
  }
  // The first topic declares 12 questions but holds 3, and the declared number is used. The second
  // declares none, so the questions it holds are counted.
  const auto s = AuscultationSystem::fromJson(Json::parse(
      R"({"systemKey":"mitral","locationCode":"M","topics":[{"questionCount":12,"questions":[{},{},{}]},{"questions":[{},{}]}]})"));
  EXPECT_EQ(s.totalQuestions(), 14);  // declared 12 + counted 2
  // The input has neither an icon nor a color, so both are supplied by the code.
  EXPECT_EQ(s.icon(), QStringLiteral("favorite"));
  EXPECT_EQ(s.themeColor(), QStringLiteral("#B86B77"));
}

TEST(AuscultationRecords, CorrectLabelAndProgressDefaults) {
  struct Case {
    const char* json;
    // The answer text is trimmed and then compared with the option texts, which gives B in the
    // first case. When no text matches, the label of an option that exists is used, here C and not
    // a fixed A. A is the answer when there are no options at all.
    const char* label;
  } cases[] = {
      {R"({"correctAnswerText":" 收缩期杂音 ","options":[{"label":"A","text":"正常"},{"label":"B","text":"收缩期杂音"}]})", "B"},
      {R"({"correctAnswerText":"无此项","options":[{"label":"C","text":"x"}]})", "C"},
      {R"({})", "A"},
  };
  for (const auto& c : cases) EXPECT_EQ(AuscultationQuestion::fromJson(Json::parse(c.json)).correctOptionLabel(), QString::fromUtf8(c.label));
  const auto p = AuscultationProgress::fromJson(Json::parse(R"({"questionIds":[1,"b"]})"));
  EXPECT_EQ(p.title, QStringLiteral("上次学习"));
  EXPECT_EQ(p.mode, QStringLiteral("browse"));
  // Numeric ids are accepted and become text, so mixed lists can be read.
  EXPECT_EQ(p.questionIds, (QStringList{"1", "b"}));
  // Pins the order of the written keys: title comes first, where sorting by name would put other
  // keys before it.
  EXPECT_EQ(p.toJson().begin().key(), "title");
}

TEST(AbgRecords, FieldsDefaultsAndNormalisation) {
  // A small record with gaps: no id, no sex, no abg section. The checks below tell which gaps are
  // filled and which texts are rewritten.
  const auto q = AbgQuestion::fromJson(Json::parse(R"J({
    "case_id":"C1","correct_answer":"b","diagnosis":{"diagnosis_name":"单纯代谢性酸中毒(高AG)"},
    "patient":{"age":67.9},"electrolytes":{"na":128},"calculated":{"Osm":300},
    "options":[{"label":"A","text":"x"},{"label":"B","text":"高阴离子间隙代谢性酸中毒"}]})J"));
  // Without an id the case_id takes its place. A few lines down, an id that is present but empty
  // stays empty, so the fallback depends on the key being missing.
  EXPECT_EQ(q.id, QStringLiteral("C1"));
  // The fraction is cut off, not rounded: 67.9 becomes 67.
  EXPECT_EQ(q.age, 67);
  EXPECT_EQ(q.sex, QStringLiteral("未知"));
  // Older spellings of the high anion gap diagnosis are rewritten to one form, and the text of the
  // correct option gets the same treatment.
  EXPECT_EQ(q.diagnosis_name, QStringLiteral("单纯AG增高型代谢性酸中毒"));
  EXPECT_EQ(q.category, QStringLiteral("acid_base"));
  EXPECT_EQ(q.correct_answer, QStringLiteral("b"));
  // The answer b finds option B regardless of case, while the stored letter keeps the case it came
  // in.
  EXPECT_EQ(q.correct_answer_text, QStringLiteral("AG增高型代谢性酸中毒"));
  // With no abg section the pH falls back to 7.4.
  EXPECT_DOUBLE_EQ(q.lab_values.pH, 7.4);
  EXPECT_EQ(q.lab_values.Na, 128.0);
  EXPECT_EQ(q.lab_values.osm, 300.0);
  const Json out = q.toJson();
  // Missing electrolytes are not written alike: Ca is left out, while K is written as null. Code
  // that reads the output has to cope with both.
  EXPECT_FALSE(out.at("electrolytes").contains("Ca"));
  EXPECT_TRUE(out.at("electrolytes").at("K").is_null());
  EXPECT_EQ(AbgQuestion::fromJson(out), q);
  EXPECT_EQ(AbgQuestion::fromJson(Json::parse(R"({"id":"","case_id":"X"})")).id, QString());
  // Numbers given as text are refused, not converted.
  EXPECT_THROW(AbgQuestion::fromJson(Json::parse(R"({"abg":{"pH":"7.35"}})")), FormatError);
  EXPECT_THROW(AbgQuestion::fromJson(Json::parse(R"({"diagnosis":"x"})")), FormatError);
}

TEST(AbgRecords, CategoryInferenceAndGrading) {
  struct Case {
    const char* diagnosis;
    // The etiology can decide when the diagnosis says nothing, as in the third case, where 低钾
    // gives potassium.
    const char* etiology;
    // The kinds are tried in an order: 低钠血症合并高钾 names both sodium and potassium, and sodium wins.
    // Text that names no electrolyte or water disorder ends as acid_base.
    const char* category;
  } cases[] = {{"低渗性脱水", "", "water_sodium"},
               {"低钠血症合并高钾", "", "water_sodium"},
               {"某病", "低钾", "potassium"},
               {"低镁血症", "", "calcium_magnesium"},
               {"呼吸性酸中毒", "慢阻肺", "acid_base"}};
  for (const auto& c : cases)
    EXPECT_EQ(AbgQuestion::inferCategory(QString::fromUtf8(c.diagnosis), QString::fromUtf8(c.etiology)), QString::fromUtf8(c.category));
  AbgQuestion q;
  q.correct_answer = QStringLiteral("A");
  EXPECT_TRUE(q.isCorrectLabel(QStringLiteral("a")));
  // Case is ignored but spaces are not, so a label has to arrive trimmed.
  EXPECT_FALSE(q.isCorrectLabel(QStringLiteral(" A")));
  EXPECT_FALSE(q.isCorrectLabel(QStringLiteral("B")));
}

namespace {

// Returns the first row whose label starts with the prefix, or null. The pointer leads into
// blocks, so it must not outlive them.
const AbgLabRow* rowNamed(const std::vector<std::vector<AbgLabRow>>& blocks, const QString& prefix) {
  for (const auto& b : blocks)
    for (const auto& r : b)
      if (r.label.startsWith(prefix)) return &r;
  return nullptr;
}

}  // namespace

TEST(AbgLabReport, FlagsValuesAndCriticalBands) {
  struct Case {
    const char* key;
    double value;
    const char* row;
    // pH is shown with two decimals and the others with one. BE carries a sign except at zero:
    // +2.5, -4.0, 0.0.
    const char* text;
    const char* flag;
    // Highlighting is narrower than the flag: sodium at 132 and at 128 is low both times, but just
    // 128 is highlighted. The pH limits 7.35 and 7.45 themselves still count as normal.
    bool highlight;
  } cases[] = {
      {"pH", 7.35, "pH", "7.35", "正", false},   {"pH", 7.45, "pH", "7.45", "正", false},
      {"pH", 7.34, "pH", "7.34", "酸", false},   {"pH", 7.46, "pH", "7.46", "碱", false},
      {"pH", 7.4, "pH", "7.40", "正", false},    {"BE", 2.5, "BE", "+2.5 mmol/L", "正", false},
      {"BE", -4, "BE", "-4.0 mmol/L", "低", false}, {"BE", 0, "BE", "0.0 mmol/L", "正", false},
      {"Na", 132, "Na", "132.0 mmol/L", "低", false}, {"Na", 128, "Na", "128.0 mmol/L", "低", true},
      {"K", 6.1, "K", "6.1 mmol/L", "高", true}, {"corrected_hco3", 20, "校正", "20.0 mmol/L", "低(并正常AG代酸)", true},
      {"PaO2", 120, "PaO", "120.0 mmHg", "正", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key + std::string(" ") + std::to_string(c.value));
    Json j = Json::object();
    const std::string key = c.key;
    // Puts the value into the section the reader looks in. The corrected bicarbonate also gets a
    // chloride, because the second block is left out when there is no electrolyte.
    if (key == "pH" || key == "BE" || key == "PaO2") j["abg"][key] = c.value;
    else if (key == "corrected_hco3") j["calculated"][key] = c.value, j["electrolytes"]["Cl"] = 100;
    else j["electrolytes"][key] = c.value;
    const auto blocks = abgLabBlocks(AbgLabValues::fromJson(j));
    const AbgLabRow* row = rowNamed(blocks, QString::fromUtf8(c.row));
    // Stops this test when the row is missing, since the lines below follow the pointer.
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->valueText, QString::fromUtf8(c.text));
    EXPECT_EQ(row->flag.value_or(QString()), QString::fromUtf8(c.flag));
    EXPECT_EQ(row->highlight, c.highlight);
  }
  // The tone follows the leading 高 or 低. The second flag contains 正常 in its brackets and is still
  // blue.
  EXPECT_EQ(toneOf(QStringLiteral("高(并代碱)")), FlagTone::red);
  EXPECT_EQ(toneOf(QStringLiteral("低(并正常AG代酸)")), FlagTone::blue);
  // An anion gap without any electrolyte gives no second block at all.
  EXPECT_EQ(abgLabBlocks(AbgLabValues::fromJson(Json::parse(R"({"calculated":{"anion_gap":20}})"))).size(), 1u);
}
