// The study-field stream against the stand-in: its lines in order, the request it sends, and
// every way the stream can end.
#include "ai_stand_in.h"

#include "ai/core/ndjson_reader.h"
#include "net/http_stream.h"

namespace hz::ai::test {
namespace {

using hz::test::awaitTask;

// A root with two children; the first child has one child of its own.
base::Json sampleTree() {
  return base::Json::parse(R"({"id":"r","title":"心衰","content":"总论","children":[
      {"id":"a","title":"病因","children":[{"id":"a1","title":"心肌损害"}]},
      {"id":"b","title":"表现"}]})");
}

// What the callbacks saw, one entry per call.
struct Seen {
  QStringList calls;
  base::Json partials = base::Json::object();
};

class QeltStream : public AiStandIn {
 protected:
  MedicalAiParserService gateway() {
    AiGatewayDeps d = gatewayDeps();
    d.prefs = prefs.get();
    d.limits.qeltHeadMs = 2000;
    d.limits.qeltIdleMs = 2000;
    return MedicalAiParserService(d);
  }

  base::Json run(MedicalAiParserService& g, const QString& bookTitle, Seen* seen = nullptr,
                 const QString& sourceText = {}) {
    Seen ignored;
    Seen& s = seen ? *seen : ignored;
    return awaitTask(g.generateQeltForTreeLive(
        sampleTree(), bookTitle,
        [&s](const base::Json& partial, int done, int total) {
          s.calls << QStringLiteral("partial %1/%2").arg(done).arg(total);
          s.partials.update(partial);
        },
        [&s](int done, int total, const QString& label) {
          s.calls << QStringLiteral("stage %1/%2 %3").arg(done).arg(total).arg(label);
        },
        [&s](int total) { s.calls << QStringLiteral("start %1").arg(total); }, sourceText, QStringLiteral("内科学")));
  }

  // The outcome of a run: "ok:<node count>" or the error's text.
  QString outcome(MedicalAiParserService& g, const QString& bookTitle, Seen* seen = nullptr) {
    try {
      return QStringLiteral("ok:%1").arg(run(g, bookTitle, seen).size());
    } catch (const std::exception& e) {
      return QStringLiteral("error:") + QString::fromUtf8(e.what());
    }
  }
};

TEST_F(QeltStream, LinesArriveInOrderAndTheFinalResultIsReturned) {
  MedicalAiParserService g = gateway();
  Seen seen;
  const base::Json result = run(g, QStringLiteral("心衰"), &seen);
  EXPECT_EQ(seen.calls, (QStringList{"start 4",         "stage 1/4 正在生成：心衰", "partial 1/4",
                                     "stage 2/4 正在生成：病因", "partial 2/4", "stage 3/4 正在生成：心肌损害",
                                     "partial 3/4",     "stage 4/4 正在生成：表现", "partial 4/4"}));
  ASSERT_EQ(result.size(), 4u);
  EXPECT_EQ(result["a"]["vok"], "衍生关联：病因");
  EXPECT_EQ(result["a"]["vok_link"], "b");
  // A row per sub-topic with what that sub-topic holds.
  EXPECT_EQ(result["r"]["tesk"], "| 要点 | 说明 |\n| --- | --- |\n| 病因 | 心肌损害 |\n| 表现 |  |\n");
  EXPECT_EQ(result["r"]["kivrel"], "口诀：病表（病因、表现）");
  EXPECT_TRUE(result["a"]["ravel"].is_object());
  EXPECT_EQ(result["r"]["ravel"], "心衰 → 病因 → 表现");
  // Every partial result is part of what the final one holds.
  EXPECT_EQ(seen.partials, result);
}

TEST_F(QeltStream, TheRequestCarriesTheTreeAsTextAndTheLevels) {
  MedicalAiParserService g = gateway();
  prefs->setString(QStringLiteral("ai_vok_level"), QStringLiteral("high"));
  prefs->setString(QStringLiteral("ai_ravel_level"), QStringLiteral("none"));
  run(g, QStringLiteral("心衰"), nullptr, QStringLiteral("正文没有表格"));
  QString withTables = QStringLiteral("【原文表格数据】");
  withTables += QString(300001 - withTables.size(), u'表');
  run(g, QStringLiteral("心衰"), nullptr, withTables);
  const base::Json log = requests();
  ASSERT_EQ(log.size(), 2u);
  const base::Json first = base::Json::parse(log[0]["body"].get<std::string>());
  std::vector<std::string> keys;
  for (const auto& [k, v] : first.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"treeJson", "specialty", "bookTitle", "vokLevel", "teskLevel", "ravelLevel",
                                            "stream"}));
  EXPECT_EQ(first["treeJson"], sampleTree().dump());
  EXPECT_EQ(first["vokLevel"], "high");
  EXPECT_EQ(first["teskLevel"], "medium");
  EXPECT_EQ(first["ravelLevel"], "none");
  EXPECT_EQ(first["stream"], true);
  EXPECT_EQ(log[0]["headers"]["Authorization"], "Bearer " + auth->accessToken()->toStdString());
  EXPECT_EQ(log[0]["headers"]["Content-Type"], "application/json");
  const base::Json second = base::Json::parse(log[1]["body"].get<std::string>());
  EXPECT_EQ(base::toQt(second["sourceText"].get<std::string>()), withTables.left(300000));
}

TEST_F(QeltStream, HowAStreamEnds) {
  MedicalAiParserService g = gateway();
  struct Case {
    const char* marker;
    QString want;
    int callbacks;  // start, stage and partial calls
  };
  const Case cases[] = {
      // Blank lines, text, lists and unknown types are skipped; the last line has no line end.
      {"GARBAGE", QStringLiteral("ok:4"), 9},
      {"NOFINAL", QStringLiteral("error:") + MedicalAiParserService::qeltNoFinalText(), 9},
      {"FINALERROR", QStringLiteral("error:智能学习生成失败：stand-in stream failure"), 9},
      // A later final line replaces an earlier one, and may hold its result as text.
      {"TWOFINALS", QStringLiteral("ok:4"), 9},
      // A plain reply: the result at once, without callbacks; a list gives nothing.
      {"PLAIN", QStringLiteral("ok:4"), 0},
      {"PLAINLIST", QStringLiteral("ok:0"), 0},
      {"500LONG", QStringLiteral("error:澜岳数联请求失败 500: ") + QString(200, u'x'), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.marker);
    Seen seen;
    EXPECT_EQ(outcome(g, QStringLiteral("心衰 #STANDIN:") + QString::fromLatin1(c.marker), &seen), c.want);
    EXPECT_EQ(seen.calls.size(), c.callbacks);
  }
  EXPECT_THROW(run(g, QStringLiteral("心衰 #STANDIN:BADUTF8")), Utf8Error);
}

TEST_F(QeltStream, ASilentStreamTimesOut) {
  AiGatewayDeps d = gatewayDeps();
  d.limits.qeltIdleMs = 300;
  MedicalAiParserService g(d);
  Seen seen;
  EXPECT_THROW(run(g, QStringLiteral("心衰 #STANDIN:SLOW"), &seen), net::HttpStreamError);
  // What came before the silence was handed on.
  EXPECT_EQ(seen.calls.size(), 9);
}

TEST_F(QeltStream, NothingIsSentWithoutConsentAndGuestsAreRefused) {
  MedicalAiParserService g = gateway();
  privacy->setAiDataUploadAllowed(false);
  EXPECT_THROW(run(g, QStringLiteral("心衰")), AiPrivacyNotAllowedException);
  EXPECT_EQ(requests().size(), 0u);
  awaitTask(client->signOut());
  privacy->setAiDataUploadAllowed(true);
  EXPECT_TRUE(outcome(g, QStringLiteral("心衰")).startsWith(QStringLiteral("error:澜岳数联请求失败 401: ")));
  const base::Json log = requests();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_FALSE(log[0]["headers"].contains("Authorization"));
}

TEST(QeltResult, DecodingAFinalResult) {
  EXPECT_EQ(MedicalAiParserService::decodeQeltResult(base::Json::parse(R"({"n":{"vok":"v"}})")),
            base::Json::parse(R"({"n":{"vok":"v"}})"));
  EXPECT_EQ(MedicalAiParserService::decodeQeltResult(R"({"n":{"vok":"v"}})"), base::Json::parse(R"({"n":{"vok":"v"}})"));
  for (const base::Json& empty : {base::Json(), base::Json("  "), base::Json::array({1}), base::Json(3), base::Json("[1]")})
    EXPECT_EQ(MedicalAiParserService::decodeQeltResult(empty), base::Json::object()) << empty.dump();
  EXPECT_THROW(MedicalAiParserService::decodeQeltResult("{not json"), std::runtime_error);
}

}  // namespace
}  // namespace hz::ai::test
