// The picture-bank records: strict reads with their defaults, the writers, the answer label
// and the grading, and the icon and colour rules of each bank.
#include "banks/core/bank_grading.h"
#include "banks/core/bank_records.h"

#include <gtest/gtest.h>

using namespace hz::banks;
using hz::base::Json;

namespace {

// The text is parsed before the record reader sees it, so literals passed here must be well-formed
// JSON for a test to reach the reader's own type checks.
BankQuestion question(BankKind kind, const char* json) { return BankQuestion::fromJson(kind, Json::parse(json)); }

}  // namespace

TEST(BankRecords, ReadsDefaultsAndKeepsDeclaredCounts) {
  const auto topic = BankTopic::fromJson(BankKind::Ecg, Json::parse(R"({"questions":[{"id":"a"},{"id":"b"}]})"));
  EXPECT_EQ(topic.questionCount, 2);  // the list's length when undeclared
  // The first topic declares 40 but lists three questions, the second declares 2 and lists none.
  // The total adds the declared counts, 40 + 2 = 42, where counting the lists would give 3.
  const auto declared = BankCategory::fromJson(
      BankKind::Ecg, Json::parse(R"({"topics":[{"questionCount":40,"questions":[{},{},{}]},{"questionCount":2}]})"));
  EXPECT_EQ(declared.topics[0].questionCount, 40);
  EXPECT_EQ(declared.totalQuestions(), 42);
  // A category without topics is valid and sums to zero.
  EXPECT_EQ(BankCategory::fromJson(BankKind::Ecg, Json::object()).totalQuestions(), 0);

  // The default question text differs by bank, so the kind passed to the reader matters even for
  // an empty object.
  struct Case {
    BankKind kind;
    const char* expected;
  } cases[] = {{BankKind::Ecg, "结合该心电图表现，最可能的心电图诊断是？"},
               {BankKind::Atlas, "以下病变是什么？"},
               {BankKind::Pathology, "结合该病理切片/标本肉眼或镜下表现，最明确的病理诊断是？"}};
  for (const Case& c : cases) EXPECT_EQ(question(c.kind, "{}").question, QString::fromUtf8(c.expected));
  // Null counts as absent; texts are kept as read.
  EXPECT_EQ(question(BankKind::Atlas, R"({"question":null,"featureName":"  x "})").featureName, QStringLiteral("  x "));
}

TEST(BankRecords, AValueOfTheWrongTypeFailsTheWholeRead) {
  // One wrong type at each depth: a number is not turned into text for an id or an option's label,
  // and an empty object or array does not pass as a missing list or text.
  const char* bad[] = {R"({"id":3})", R"({"options":{}})", R"({"options":[{"label":1}]})", R"({"features":[]})"};
  for (const char* json : bad) EXPECT_THROW(question(BankKind::Ecg, json), BankReadError) << json;
  // The ECG topic has no folder but still checks the key.
  EXPECT_THROW(BankTopic::fromJson(BankKind::Ecg, Json::parse(R"({"folder":7})")), BankReadError);
  // A well-typed folder is checked and then dropped for the ECG bank, while the atlas keeps the
  // same value.
  EXPECT_EQ(BankTopic::fromJson(BankKind::Ecg, Json::parse(R"({"folder":"f"})")).folder, QString());
  EXPECT_EQ(BankTopic::fromJson(BankKind::Atlas, Json::parse(R"({"folder":"f"})")).folder, QStringLiteral("f"));
  EXPECT_THROW(BankTopic::fromJson(BankKind::Atlas, Json::parse(R"({"questionCount":2.5})")), BankReadError);
  // The top level must be an object. An array fails, whereas an object that merely lacks "systems"
  // gives an empty catalog.
  EXPECT_THROW(readCatalogJson(BankKind::Ecg, "[]"), BankReadError);
  EXPECT_THROW(readCatalogJson(BankKind::Ecg, "{nope"), BankReadError);
  EXPECT_TRUE(readCatalogJson(BankKind::Ecg, R"({"other":1})").empty());
}

TEST(BankRecords, WritersEmitEveryKeyInOrderAndReadBack) {
  // The numeric originalId has to stay a number through writing and reading; the atlas question
  // below uses a text id, so both forms are covered.
  const auto ecg = question(BankKind::Ecg, R"({"id":"q1","originalId":3051,"options":[{"label":"A","text":"x"}]})");
  const Json written = ecg.toJson();
  // Comparing the dumped text pins the key order as well as the values. Absent texts come out as
  // "", absent caseRef and reviewNote as null, and the default question is written out as if it
  // had been given.
  EXPECT_EQ(written.dump(),
            R"({"id":"q1","originalId":3051,"question":"结合该心电图表现，最可能的心电图诊断是？","imagePath":"",)"
            R"("imageFileName":"","featureName":"","correctAnswerText":"","features":"","caseRef":null,)"
            R"("reviewNote":null,"options":[{"label":"A","text":"x"}]})");
  EXPECT_TRUE(BankQuestion::fromJson(BankKind::Ecg, written).originalId->is_number());
  // The atlas writes no ECG or pathology fields.
  const Json atlas = question(BankKind::Atlas, R"({"id":"a","originalId":"a1"})").toJson();
  EXPECT_FALSE(atlas.contains("features"));
  EXPECT_FALSE(atlas.contains("caseRef"));
  EXPECT_EQ(atlas.at("originalId"), "a1");

  // Question ids may be numbers or texts in the input but are held as texts, so 101 becomes "101".
  // Mode and title are left out here to get their defaults.
  const auto p = BankProgress::fromJson(Json::parse(R"({"questionIds":[101,"q2"],"currentIndex":3})"));
  EXPECT_EQ(p.questionIds, (QStringList{"101", "q2"}));
  EXPECT_EQ(p.mode, QStringLiteral("browse"));
  EXPECT_EQ(p.title, QStringLiteral("上次学习"));
  const auto back = BankProgress::fromJson(p.toJson());
  EXPECT_EQ(back.questionIds, p.questionIds);
  EXPECT_EQ(back.currentIndex, 3);
  // A fractional index is refused rather than cut down to 2.
  EXPECT_THROW(BankProgress::fromJson(Json::parse(R"({"currentIndex":2.5})")), BankReadError);
}

// The label names one option to show as the answer, while the grading judges the chosen option by
// its own text. They differ when nothing matches: label "A" by default, yet choosing A is wrong.
TEST(BankRecords, TheAnswerLabelAndTheGradingAgree) {
  struct Case {
    const char* json;
    const char* label;       // correctOptionLabel
    const char* chosen;
    bool right;              // the grading of `chosen`
  } cases[] = {
      // Trimmed texts match, the ideographic space and U+FEFF included.
      {R"({"correctAnswerText":"房颤　","options":[{"label":"A","text":"早搏"},{"label":"B","text":" 房颤 "}]})", "B", "B", true},
      {R"({"correctAnswerText":"\ufeff房颤","options":[{"label":"A","text":"房颤"}]})", "A", "A", true},
      // No option matches: the label falls to the first option, but no answer is right.
      {R"({"correctAnswerText":"房扑","options":[{"label":"A","text":"早搏"},{"label":"B","text":"房颤"}]})", "A", "A", false},
      // Case and inner spaces count.
      {R"({"correctAnswerText":"ST elevation","options":[{"label":"A","text":"st elevation"}]})", "A", "A", false},
      // Two matching options are both right.
      {R"({"correctAnswerText":"x","options":[{"label":"A","text":"x"},{"label":"B","text":"x "}]})", "A", "B", true},
      {R"({"correctAnswerText":"x"})", "A", "A", false},
      {R"({"correctAnswerText":"x","options":[{"label":"A","text":"x"}]})", "A", "C", false},
  };
  // With answer "x" and options "x" and "x ", the label stops at the first match, A, but B is
  // graded right too. Without options the label is still "A", and a chosen label that no option
  // has, such as "C", is wrong.
  for (const Case& c : cases) {
    const auto q = question(BankKind::Ecg, c.json);
    EXPECT_EQ(q.correctOptionLabel(), QLatin1String(c.label)) << c.json;
    EXPECT_EQ(isCorrectAnswer(q, QLatin1String(c.chosen)), c.right) << c.json;
  }
}

TEST(BankRecords, IconsAndColoursFollowEachBanksRules) {
  // Icon and colour are matched separately, so a category may have its own icon with the shared
  // fallback #708090. Pathology's "05_x" row carries a cardiovascular name and still gets both
  // fallbacks: the name does not stand in for the key.
  struct Case {
    BankKind kind;
    const char* key;
    const char* name;
    const char* icon;
    const char* colour;
  } cases[] = {
      {BankKind::Ecg, "", "房室传导阻滞", "electric_bolt", "#708090"},  // icon row without a colour row
      {BankKind::Ecg, "", "心律失常与传导异常", "electric_bolt", "#8f7e9b"},
      {BankKind::Ecg, "", "正常心电图与电轴测量", "linear_scale", "#5e8b95"},
      {BankKind::Ecg, "", "电解质异常与心肌心包病变", "science", "#6b728e"},
      {BankKind::Ecg, "", "别的", "monitor_heart", "#708090"},
      {BankKind::Atlas, "", "脑与脊髓", "psychology", "#708090"},
      {BankKind::Atlas, "", "呼吸系统", "air", "#5e8b95"},
      {BankKind::Atlas, "", "消化系统", "restaurant", "#ba9368"},
      {BankKind::Atlas, "", "乳腺", "medical_services", "#708090"},
      {BankKind::Pathology, "04_炎症", "", "local_fire_department", "#c06c47"},
      {BankKind::Pathology, "18_传染病", "", "coronavirus", "#9e7b66"},
      {BankKind::Pathology, "05_x", "心血管", "menu_book", "#708090"},
      {BankKind::Pathology, "17_x", "", "menu_book", "#708090"},
  };
  for (const Case& c : cases) {
    BankCategory category;
    category.kind = c.kind;
    category.systemKey = QString::fromUtf8(c.key);
    category.systemDisplayName = QString::fromUtf8(c.name);
    EXPECT_EQ(category.icon(), QLatin1String(c.icon)) << c.name << c.key;
    // QColor::name() gives lower-case #rrggbb, so the colours in the table must be written that
    // way.
    EXPECT_EQ(category.themeColor().name(), QLatin1String(c.colour)) << c.name << c.key;
  }
  // The text carries a bank-specific prefix, unlike the bare "browse" a progress record holds as
  // its mode.
  EXPECT_EQ(studyModeText(BankKind::Ecg, StudyMode::Quiz), QStringLiteral("EcgStudyMode.quiz"));
}

namespace {

// The records as text, for comparing two reads.
std::string describe(const std::vector<BankCategory>& systems) {
  Json out = Json::array();
  for (const BankCategory& c : systems) {
    Json topics = Json::array();
    for (const BankTopic& t : c.topics) {
      Json questions = Json::array();
      // Questions go through their own writer, so a difference in the JSON type of originalId
      // shows up, and fields that a bank does not write stay out of the comparison.
      for (const BankQuestion& q : t.questions) questions.push_back(q.toJson());
      topics.push_back(Json{{"topicId", t.topicId.toStdString()},
                            {"rawName", t.rawName.toStdString()},
                            {"displayName", t.displayName.toStdString()},
                            {"folder", t.folder.toStdString()},
                            {"questionCount", t.questionCount},
                            {"questions", questions}});
    }
    // An empty catalog comes out as "[]", which keeps it distinct from a failed read in the
    // comparison below.
    out.push_back(Json{{"kind", int(c.kind)},
                       {"systemKey", c.systemKey.toStdString()},
                       {"systemDisplayName", c.systemDisplayName.toStdString()},
                       {"topics", topics}});
  }
  return out.dump();
}

// The catalog read through a JSON tree and the records' own readers.
std::vector<BankCategory> readThroughTree(BankKind kind, const char* text) {
  const Json root = Json::parse(text);
  // Needed before the lookup: an array or a number contains no "systems" key and would otherwise
  // pass as an empty catalog.
  if (!root.is_object()) throw BankReadError("top level");
  std::vector<BankCategory> out;
  // Missing and null both mean no systems. The presence test must come first, because indexing a
  // const tree with an absent key is not allowed.
  if (root.contains("systems") && !root["systems"].is_null()) {
    // Iterating an object visits its values, so without this check {"systems":{}} would read as an
    // empty list instead of failing.
    if (!root["systems"].is_array()) throw BankReadError("systems");
    for (const Json& s : root["systems"]) out.push_back(BankCategory::fromJson(kind, s));
  }
  return out;
}

}  // namespace

// No expected results are written down: the tree reader decides each outcome, and the catalog
// reader must give the same records or fail as well. A new document therefore needs just a line in
// the table, but it must be well-formed JSON.
TEST(BankRecords, TheCatalogFileReadsAsTheRecordReadersDo) {
  // Neighbouring literals without a comma between them join into one document; the comma ends it.
  // A lost or extra comma silently changes which texts are tested.
  const char* docs[] = {
      R"({"systems":null})",
      R"({"systems":[]})",
      R"({"meta":{"v":[1,{"systems":2}]},"systems":[{"systemKey":"01_a","systemDisplayName":"心律失常","x":[[]],)"
      R"("topics":[{"topicId":"t1","rawName":"r","displayName":"d","folder":"f/","questions":[)"
      R"({"id":"q1","originalId":3051,"question":"问？","imagePath":"p/1.png","imageFileName":"1.png",)"
      R"("featureName":"房颤","correctAnswerText":"房颤","features":"P波消失","caseRef":"c1","reviewNote":null,)"
      R"("options":[{"label":"A","text":"房颤","extra":{}},{"label":"B"}]},)"
      R"({"id":"q2","originalId":"o2","question":null,"options":null},{"originalId":true},{"originalId":-4},)"
      R"({"originalId":18446744073709551615},{"originalId":2.5}]},)"
      R"({"questionCount":40,"questions":[{},{}]},{"questionCount":3.0},{"questions":[]},{}]},{}]})",
      // The ECG's fields that the atlas does not read may hold anything there.
      R"({"systems":[{"topics":[{"questions":[{"features":[1],"caseRef":{},"reviewNote":7}]}]}]})",
      // A key given twice keeps its last value, as the tree does.
      R"({"systems":[{"systemKey":"a","systemKey":"b","topics":[{"questions":[{"id":"x","id":"y"}]}]}]})",
      R"({"systems":[{"topics":[{"questions":[{"id":3,"id":"y"}]}]}]})",
      R"({"systems":[{"topics":[{"questions":[{"originalId":{"a":[1]}},{"originalId":[1,"b"]}]}]}]})",
      // Wrong types anywhere fail the read.
      R"({"systems":{}})", R"({"systems":[1]})", R"({"systems":[null]})", R"({"systems":[{"topics":"t"}]})",
      R"({"systems":[{"systemKey":1}]})", R"({"systems":[{"topics":[{"questionCount":"2"}]}]})",
      R"({"systems":[{"topics":[{"questionCount":2.5}]}]})", R"({"systems":[{"topics":[{"folder":7}]}]})",
      R"({"systems":[{"topics":[{"questions":[{"options":[{"label":[]}]}]}]}]})",
      R"({"systems":[{"topics":[{"questions":[{"options":[[]]}]}]}]})",
      R"({"systems":[{"topics":[{"questions":[{"imagePath":false}]}]}]})",
      R"({"systems":[{"topics":[{"questions":[{"features":[1]}]}]}]})",
      R"([])", R"("x")", R"(3)",
  };
  for (const BankKind kind : {BankKind::Ecg, BankKind::Atlas, BankKind::Pathology}) {
    for (const char* doc : docs) {
      // Stays empty when the tree reader refuses the document. The outcome depends on the bank:
      // "features":[1] alone fails for the ECG, while the atlas does not read that field and
      // accepts it.
      std::optional<std::string> expected;
      try {
        expected = describe(readThroughTree(kind, doc));
      } catch (const BankReadError&) {
      }
      // Acceptance must match too. For {"id":3,"id":"y"} the tree holds just "y", so the catalog
      // reader may not fail on the earlier 3.
      if (expected) {
        EXPECT_EQ(describe(readCatalogJson(kind, doc)), *expected) << int(kind) << " " << doc;
      } else {
        EXPECT_THROW(readCatalogJson(kind, doc), BankReadError) << int(kind) << " " << doc;
      }
    }
    // Not JSON at all, also after a value of the wrong type.
    for (const char* doc : {"{nope", R"({"systems":[1]} x)", R"({"systems":[{"systemKey":1},)", ""}) {
      // In {"systems":[1]} x the wrong type comes before the broken syntax, yet the error must be
      // about the syntax. A type error can thus be reported only once the rest of the text has
      // proved to be JSON.
      try {
        readCatalogJson(kind, doc);
        // Reached when nothing was thrown, which would otherwise let the test pass unnoticed.
        ADD_FAILURE() << doc;
      } catch (const BankReadError& e) {
        // Both failures share one exception type, so the start of the message is what tells
        // malformed text from a wrong type.
        EXPECT_TRUE(std::string(e.what()).starts_with("not JSON")) << doc << ": " << e.what();
      }
    }
  }
}
