// The model catalogue: the backend's configuration merged over the cache and the defaults.
#include "ai/core/ai_models.h"
#include "base/json.h"
#include "platform/preference_store.h"
#include "support/await_task.h"
#include "support/prefs_fixture.h"

#include <gtest/gtest.h>

namespace hz::ai {
namespace {

// Flattens each entry to id/name, with "/v" added when vision is supported, so one list comparison
// checks order, ids, names and the flag together. Id "b" named "Bee" with vision becomes
// "b/Bee/v".
QStringList ids(const std::vector<AiModelOption>& list) {
  QStringList out;
  for (const AiModelOption& o : list) out << o.id + QLatin1Char('/') + o.name + (o.supportsVision ? "/v" : "");
  return out;
}

class AiModelsTest : public test::PrefsFixture {
 protected:
  // Only the store is set, with no transport, base URL or headers, so these tests depend on the
  // cache, the defaults and applyServerConfig(). The result points into the fixture's store and
  // must not outlive the test.
  AiModels make() {
    AiModels::Deps d;
    d.prefs = prefs.get();
    return AiModels(d);
  }
};

TEST_F(AiModelsTest, ApplyServerConfigMergesInOrder) {
  AiModels m = make();
  // Odd elements are skipped one by one and the rest is kept. In "models" the number 7 becomes
  // "7", while the null id and the bare string drop out. In "tovik_models" the text "true" does
  // not count as vision, a missing name falls back to the id ("a/a"), and entries with an empty or
  // absent id are dropped.
  m.applyServerConfig(*base::parseJson(QStringLiteral(
      R"({"models":[{"id":"a"},{"id":7},{"id":null},"x"],"tovik_models":[{"id":"a","supports_vision":"true"},
          {"id":"b","name":"Bee","supports_vision":true},{"id":"","name":"gone"},{"name":"no id"}],"mindmap_model":"a"})")));
  EXPECT_EQ(m.available(), (QStringList{"a", "7"}));
  EXPECT_EQ(ids(m.catalog()), (QStringList{"a/a", "b/Bee/v"}));
  EXPECT_EQ(m.mindmapModel(), QStringLiteral("a"));
  // Not allowed: the model stays. An empty list keeps the allowed ids.
  m.applyServerConfig(*base::parseJson(QStringLiteral(R"({"models":[],"mindmap_model":"zz","tovik_models":[]})")));
  EXPECT_EQ(m.mindmapModel(), QStringLiteral("a"));
  EXPECT_EQ(m.available(), (QStringList{"a", "7"}));
  // "7" is accepted although this reply's list is empty, because the ids from the first reply
  // still count as allowed.
  m.applyServerConfig(*base::parseJson(QStringLiteral(R"({"models":[],"mindmap_model":"7"})")));
  EXPECT_EQ(m.mindmapModel(), QStringLiteral("7"));
  // No catalogue in the reply empties it.
  EXPECT_TRUE(m.catalog().empty());
  // A list of the wrong type throws, unlike a bad element inside a proper list.
  EXPECT_THROW(m.applyServerConfig(*base::parseJson(QStringLiteral(R"({"models":{}})"))), std::exception);
  EXPECT_THROW(m.applyServerConfig(*base::parseJson(QStringLiteral(R"({"tovik_models":"x"})"))), std::exception);
}

TEST_F(AiModelsTest, CacheRestoresWithoutASession) {
  prefs->setString(AiModels::kKeyMindmapModel, QStringLiteral("deepseek-chat"));
  prefs->setStringList(AiModels::kKeyAvailable, {QStringLiteral("deepseek-chat"), QStringLiteral("qwen-plus")});
  // The catalogue is cached as JSON text and filtered like a server reply: the empty id and the
  // bare 3 go, and the one entry left takes its id as its name.
  prefs->setString(AiModels::kKeyCatalog, QStringLiteral(R"([{"id":"deepseek-chat"},{"id":""},3])"));
  AiModels m = make();
  test::awaitTask(m.load());
  EXPECT_EQ(m.mindmapModel(), QStringLiteral("deepseek-chat"));
  EXPECT_EQ(m.available(), (QStringList{"deepseek-chat", "qwen-plus"}));
  EXPECT_EQ(ids(m.catalog()), QStringList{"deepseek-chat/deepseek-chat"});
  // A cached empty catalogue is ignored: the built-in entry stays.
  prefs->setString(AiModels::kKeyCatalog, QStringLiteral("[]"));
  // A new instance is needed, because the first already holds the catalogue it read.
  AiModels fresh = make();
  test::awaitTask(fresh.load());
  EXPECT_EQ(ids(fresh.catalog()), QStringList{"qwen-plus/Qwen-Plus"});
  // A corrupt catalogue keeps what was read before it.
  prefs->setString(AiModels::kKeyCatalog, QStringLiteral("{nope"));
  AiModels corrupt = make();
  test::awaitTask(corrupt.load());
  EXPECT_EQ(corrupt.mindmapModel(), QStringLiteral("deepseek-chat"));
  EXPECT_EQ(ids(corrupt.catalog()), QStringList{"qwen-plus/Qwen-Plus"});
}

TEST_F(AiModelsTest, NamesAndShortNames) {
  AiModels m = make();
  // This name is known without a catalogue entry, since the built-in catalogue holds just
  // qwen-plus. An id known nowhere is returned unchanged.
  EXPECT_EQ(m.displayName(QStringLiteral("deepseek-chat")), QStringLiteral("DeepSeek-V4.1-Flash"));
  EXPECT_EQ(m.displayName(QStringLiteral("qwen-plus")), QStringLiteral("Qwen-Plus"));
  EXPECT_EQ(m.displayName(QStringLiteral("unknown-1")), QStringLiteral("unknown-1"));
  // A name from the server's catalogue wins over the known one.
  m.applyServerConfig(*base::parseJson(QStringLiteral(R"({"tovik_models":[{"id":"deepseek-chat","name":"DS 自定义"}]})")));
  EXPECT_EQ(m.displayName(QStringLiteral("deepseek-chat")), QStringLiteral("DS 自定义"));
  struct Case {
    const char* name;
    QStringList want;
  };
  // Candidates run from longest to shortest, and the full name is not among them.
  // "DeepSeek-V4-Pro-0813" first loses "0813", then "DeepSeek" shrinks to "DS", then that goes
  // too, and "Pro" is left. "Qwen-Plus" gives "Plus" alone, with no "Q-Plus" step.
  const Case cases[] = {
      {"DeepSeek-V4.1-Flash", {"DS-V4.1-Flash", "V4.1-Flash", "Flash"}},
      {"Qwen3.8-Max", {"Q3.8-Max", "3.8-Max", "Max"}},
      {"Qwen-Plus", {"Plus"}},
      {"DeepSeek-V4-Pro-0813", {"DeepSeek-V4-Pro", "DS-V4-Pro", "V4-Pro", "Pro"}},
      {"Kimi (预览)", {"Kimi"}},
      {"Moonshot-v1-chat", {"Moonshot-v1", "Moon-v1", "v1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(AiModels::shortNames(QString::fromUtf8(c.name)), c.want);
  }
}

TEST(AiModelOption, JsonForm) {
  // The numeric id turns into text, and the missing name copies it.
  const AiModelOption o = AiModelOption::fromJson(*base::parseJson(QStringLiteral(R"({"id":12,"supports_vision":true})")));
  EXPECT_EQ(o, (AiModelOption{QStringLiteral("12"), QStringLiteral("12"), true}));
  // Compared as bytes, so the key order and the id written as a string are fixed too.
  EXPECT_EQ(base::dumpJson(o.toJson()), QByteArray(R"({"id":"12","name":"12","supports_vision":true})"));
}

}  // namespace
}  // namespace hz::ai
