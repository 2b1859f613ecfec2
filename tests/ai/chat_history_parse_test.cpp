// The chat history's pure parts: the list reply, the save body and the reply decoding;
// and the instruction store of the AI settings.
#include "ai/core/ai_settings.h"
#include "ai/core/chat_history_service.h"
#include "base/json.h"
#include "platform/preference_store.h"
#include "support/prefs_fixture.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace hz::ai {
namespace {

TEST(ChatHistoryParse, ListEntriesAndDefaults) {
  const auto list = ChatHistoryService::parseList(QStringLiteral(
      R"([{"session_id":"s1","timestamp":"t","subject":null,"is_all_subjects":null},
          {"session_id":"s2","title":"标题","subject":"生理学","is_all_subjects":true}])"));
  ASSERT_EQ(list.size(), 2u);
  // A missing title becomes "对话", and a null subject or flag becomes nullopt. In the second entry
  // the missing timestamp becomes an empty string.
  EXPECT_EQ(list[0], (ChatSession{QStringLiteral("s1"), QStringLiteral("对话"), QStringLiteral("t"), std::nullopt, std::nullopt}));
  EXPECT_EQ(list[1], (ChatSession{QStringLiteral("s2"), QStringLiteral("标题"), QString(), QStringLiteral("生理学"), true}));
  // One malformed entry fails the whole list.
  for (const char* bad : {R"([{"session_id":"ok"},{"session_id":5}])", R"([{"is_all_subjects":"true"}])", R"({"a":1})",
                          R"([1])", "not json"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(ChatHistoryService::parseList(QString::fromUtf8(bad)), std::exception);
  }
}

TEST(ChatHistoryParse, SaveBody) {
  const base::Json messages = base::Json::array({base::Json{{"role", "user"}, {"content", "问"}}});
  // A blank subject leaves its key out of the body, while a false flag is still written. Comparing
  // the dumped text pins the key order.
  EXPECT_EQ(base::dumpJson(ChatHistoryService::saveBody(QStringLiteral("id"), QStringLiteral("t"), messages,
                                                        QStringLiteral("2024-05-01T12:34:56.789"), QStringLiteral("  "), false)),
            QByteArray(R"({"session_id":"id","title":"t","messages":[{"role":"user","content":"问"}],)"
                       R"("timestamp":"2024-05-01T12:34:56.789","is_all_subjects":false})"));
  // The subject is trimmed and kept next to the all-subjects flag, whereas the chat request drops
  // it in that case.
  EXPECT_EQ(ChatHistoryService::saveBody({}, {}, messages, {}, QStringLiteral(" 药理学 "), true)["subject"], "药理学");
  // Local time without a zone suffix, with three or six digits for the fraction.
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}(\\d{3})?$"))
                  .match(ChatHistoryService::localTimestamp())
                  .hasMatch());
}

TEST(ChatHistoryParse, BodyDecodedByContentType) {
  const QByteArray utf8 = QStringLiteral("[\"中文\"]").toUtf8();
  struct Case {
    QByteArray type;
    QString want;
  };
  // JSON is read as UTF-8 with or without a charset. Text without one is read as Latin-1, so each
  // byte becomes a character and the six bytes of "中文" turn into six characters.
  const Case cases[] = {
      {"application/json", QStringLiteral("[\"中文\"]")},
      {"application/json; charset=utf-8", QStringLiteral("[\"中文\"]")},
      {"text/plain", QString::fromLatin1(utf8)},
  };
  for (const Case& c : cases) {
    net::HttpResponse r;
    r.headers = {{"Content-Type", c.type}};
    r.body = utf8;
    EXPECT_EQ(ChatHistoryService::decodeBody(r), c.want) << c.type.constData();
  }
}

class InstructionStoreTest : public test::PrefsFixture {};

TEST_F(InstructionStoreTest, SaveAndDelete) {
  InstructionStore store(*prefs);
  // The defaults are returned while the store is still empty, and reading them writes nothing.
  EXPECT_EQ(store.saved(), settings::defaultSavedInstructions());
  EXPECT_FALSE(prefs->containsKey(settings::kSavedInstructions));
  // The padded text and the plain one are the same entry after trimming, so the second save adds
  // no duplicate: one new entry and two defaults make three.
  store.save(QStringLiteral("  新指令 "));
  store.save(QStringLiteral("新指令"));
  EXPECT_EQ(store.saved().first(), QStringLiteral("新指令"));
  EXPECT_EQ(store.saved().size(), 3);
  EXPECT_EQ(store.current(), QStringLiteral("新指令"));
  // Deleting another entry leaves the current instruction.
  EXPECT_FALSE(store.remove(settings::defaultSavedInstructions().first(), QStringLiteral("新指令")));
  EXPECT_EQ(store.current(), QStringLiteral("新指令"));
  // The deleted entry equals the second argument, so the result is true and the current
  // instruction is cleared. Above, the two differed and the result was false.
  EXPECT_TRUE(store.remove(QStringLiteral("新指令"), QStringLiteral("新指令")));
  EXPECT_EQ(store.current(), QString());
  EXPECT_EQ(store.saved(), QStringList{settings::defaultSavedInstructions().last()});
  // Saving an empty field clears the instruction and keeps the history.
  store.save(QStringLiteral("x"));
  store.save(QStringLiteral("   "));
  EXPECT_EQ(store.current(), QString());
  // "x" and the one remaining default. The blank save added no entry.
  EXPECT_EQ(store.saved().size(), 2);
}

TEST_F(InstructionStoreTest, SpecialtyPrompts) {
  const QString subject = QStringLiteral("病理学");
  // With nothing stored, the page's default and the import's default differ by the leading "请", so
  // the two are not interchangeable.
  EXPECT_EQ(shownSpecialtyPrompt(*prefs, subject), QStringLiteral("遵循标准的医学系统化归纳逻辑。"));
  EXPECT_EQ(importSpecialtyPrompt(*prefs, subject), QStringLiteral("请遵循标准的医学系统化归纳逻辑。"));
  // Once the page's default is stored it counts as the user's own text, and the import returns it
  // without "请".
  prefs->setString(settings::kSpecialtyPromptPrefix + subject, QStringLiteral("遵循标准的医学系统化归纳逻辑。"));
  EXPECT_EQ(importSpecialtyPrompt(*prefs, subject), QStringLiteral("遵循标准的医学系统化归纳逻辑。"));
  // A stored empty prompt is shown as empty, but the import treats it as missing and uses its
  // default.
  prefs->setString(settings::kSpecialtyPromptPrefix + subject, QString());
  EXPECT_EQ(shownSpecialtyPrompt(*prefs, subject), QString());
  EXPECT_EQ(importSpecialtyPrompt(*prefs, subject), QStringLiteral("请遵循标准的医学系统化归纳逻辑。"));
}

}  // namespace
}  // namespace hz::ai
