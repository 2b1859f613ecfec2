// The history list, the model menu and the skill popup bound to a real chat over the AI
// stand-in: the saved sessions in the chat's order, a tap, a pin and a delete reaching the
// chat; the catalogue the menu lists and the model it stores; the skill it mounts.
#include "ai/ai_stand_in.h"
#include "engine/command_registry.h"
#include "assistant/chat/assistant_chat.h"
#include "assistant/chat/skill_engine.h"
#include "assistant/chat_ui/model_menu.h"
#include "assistant/chat_ui/skill_mention_popup.h"
#include "assistant/panes_ui/chat_history_list.h"
#include "kit/kit_test_host.h"
#include "support/widget_input.h"

#include <QApplication>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace hz;
using namespace hz::assistant;
using base::Json;
using hz::test::awaitTask;
using hz::test::waitUntil;

namespace {

// SetUp builds the services but not the chat, so a test can save sessions first and then choose in
// makeChat whether the catalogue applies. The chat receives raw pointers to these services, which
// therefore have to outlive it.
class ChatWidgets : public ai::test::AiStandIn {
 protected:
  engine::CommandRegistry windowCommands;  // the window's registry, which the lists take
  void SetUp() override {
    AiStandIn::SetUp();
    ai::AiService::Deps a;
    a.transport = &transport;
    a.baseUrl = server->baseUrl();
    // These callbacks read the consent, token and user id at the moment of the call, so a change
    // after SetUp is still seen.
    a.consentAllowed = [this] { return privacy->isAiDataUploadAllowed(); };
    a.accessToken = [this] { return auth->accessToken(); };
    a.userId = [this] { return client->currentUserId(); };
    aiService = std::make_unique<ai::AiService>(a);
    ai::ChatHistoryService::Deps h;
    h.transport = &transport;
    h.baseUrl = server->baseUrl();
    h.accessToken = [this] { return auth->accessToken(); };
    // The history service takes its time from `stamp`, which lets saveSession date each session as
    // the test needs.
    h.timestamp = [this] { return stamp; };
    history = std::make_unique<ai::ChatHistoryService>(h);
    skills = std::make_unique<SkillEngine>(prefs.get());
  }
  void TearDown() override {
    // The host goes first because the widgets parented to it are bound to the chat.
    host.reset();
    chat.reset();
  }
  void makeChat(bool catalogue) {
    AssistantChat::Deps d;
    d.ai = aiService.get();
    d.history = history.get();
    d.prefs = prefs.get();
    d.models = models.get();
    // True makes the model menu list the server's catalogue; false makes it offer the fixed list.
    d.serverBilling = [catalogue] { return catalogue; };
    d.skills = skills.get();
    chat = std::make_unique<AssistantChat>(d);
    host = std::make_unique<kit::test::Host>();
  }
  void saveSession(const char* id, const char* title, const char* time) {
    // The stamp must be set before the save, which reads it through the timestamp callback.
    stamp = QString::fromLatin1(time);
    const Json messages = Json::array({Json{{"role", "user"}, {"content", title}}});
    ASSERT_TRUE(awaitTask(history->saveSession(QString::fromLatin1(id), QString::fromUtf8(title), messages,
                                               std::nullopt, true)));
  }

  // Members are destroyed from the last to the first, so the chat goes before the skills, history
  // and AI service it points to.
  std::unique_ptr<ai::AiService> aiService;
  std::unique_ptr<ai::ChatHistoryService> history;
  std::unique_ptr<SkillEngine> skills;
  std::unique_ptr<AssistantChat> chat;
  std::unique_ptr<kit::test::Host> host;
  QString stamp;
};

// Session ids from the top row to the bottom one, which lets a test compare order and count in one
// step.
QStringList ids(const ChatHistoryList& list) {
  QStringList out;
  for (int i = 0; i < list.rowCount(); ++i) out << list.row(i)->session().sessionId;
  return out;
}

}  // namespace

// The sessions are saved as 1, 3 and 2 May, so neither the order of saving nor its reverse would
// give the expected new, mid, old.
TEST_F(ChatWidgets, HistoryListShowsTheChatsOrderAndItsActionsReachTheChat) {
  saveSession("old", "旧的", "2024-05-01T08:00:00.000");
  saveSession("new", "新的", "2024-05-03T08:00:00.000");
  saveSession("mid", "中间", "2024-05-02T08:00:00.000");
  makeChat(false);
  int closed = 0;
  auto* list = makeChatHistoryList(*chat, [&closed] { ++closed; }, &windowCommands, host.get());
  list->setGeometry(0, 0, 320, 560);
  list->show();
  awaitTask(chat->loadSessions());
  EXPECT_EQ(ids(*list), QStringList({"new", "mid", "old"}));

  // Pinning through the row's menu moves the session first and marks it.
  list->showRowMenu("old", QPoint(10, 10));
  QMenu* menu = list->findChild<QMenu*>();
  ASSERT_NE(menu, nullptr);
  // The first entry of the row menu is the pin action.
  menu->actions().at(0)->trigger();
  ASSERT_TRUE(waitUntil([&] { return ids(*list).value(0) == "old"; }));
  // The pinned session leads although it is the oldest; the other two keep their order by time.
  EXPECT_EQ(ids(*list), QStringList({"old", "new", "mid"}));
  EXPECT_TRUE(list->row(0)->isPinned());
  EXPECT_EQ(prefs->getStringList(AssistantChat::kPrefPinned), QStringList({"old"}));
  // The menu is still a child of the list, so it is removed before the next click goes to a row.
  delete menu;

  // A tap closes the drawer and opens the chat, whose row becomes the current one.
  QApplication::processEvents();
  // Row 2 is "mid" now that the pinned "old" stands first.
  hz::test::click(list->row(2));
  // The session id alone is not enough: the wait also covers the end of loading, because the title
  // is checked straight after.
  ASSERT_TRUE(waitUntil([&] { return chat->sessionId() == "mid" && !chat->isLoading(); }));
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(chat->sessionTitle(), "中间");
  // The list catches up with the chat on its own time, so the row count is tested before row 2 is
  // touched.
  ASSERT_TRUE(waitUntil([&] { return list->rowCount() == 3 && list->row(2)->isCurrent(); }));

  // Deleting the open chat through its row action starts a new chat; the row goes.
  QApplication::processEvents();
  ChatHistoryRow* row = list->row(2);
  // Revealing the row brings its delete action out, so that the click can reach it.
  row->setRevealed(true);
  hz::test::click(row->deleteAction());
  // Only "mid" goes; "old" keeps its pinned place ahead of "new".
  ASSERT_TRUE(waitUntil([&] { return ids(*list) == QStringList({"old", "new"}); }));
  EXPECT_EQ(chat->sessionTitle(), AssistantChat::kNewChatTitle);
  // The plus button starts a new chat too.
  hz::test::click(list->newChatButton());
  // One call came from the tapped row and one from the plus button. The delete in between did not
  // close the drawer.
  EXPECT_EQ(closed, 2);
  EXPECT_TRUE(chat->messages().empty());
}

TEST_F(ChatWidgets, ModelMenuListsTheCatalogueAndStoresTheChoice) {
  makeChat(true);
  ModelPill* pill = makeModelPill(*chat, models.get(), host.get());
  pill->setGeometry(200, 10, 120, 28);
  pill->show();
  hz::test::click(pill);
  auto* menu = pill->findChild<ModelMenu*>();
  ASSERT_NE(menu, nullptr);
  // The click creates the menu before its route is there, so the route has to be waited for.
  ASSERT_TRUE(waitUntil([menu] { return menu->route() != nullptr; }));
  ModelMenuRoute* route = menu->route();
  const std::vector<ai::AiModelOption> catalog = models->catalog();
  ASSERT_FALSE(catalog.empty());
  QStringList expected, shown;
  for (const ai::AiModelOption& o : catalog) expected << o.name;
  for (ModelMenuItem* i : route->items()) shown << i->entry().label;
  // Comparing whole lists checks names, count and order together. It also means that the last item
  // shown is catalog.back(), which the checks after the click rely on.
  EXPECT_EQ(shown, expected);
  QApplication::processEvents();
  ModelMenuItem* last = route->items().back();
  hz::test::click(last);
  // One tap has to reach three places: the chat's selection, the stored preference and the pill's
  // label.
  EXPECT_EQ(chat->selectedModelId(), catalog.back().id);
  EXPECT_EQ(prefs->getString(AssistantChat::kPrefModel), catalog.back().id);
  EXPECT_EQ(pill->text(), catalog.back().name);
}

TEST_F(ChatWidgets, ModelMenuWithoutTheCatalogueOffersTheFixedFour) {
  makeChat(false);
  auto* pill = new ModelPill(host.get());
  pill->setGeometry(200, 10, 120, 28);
  pill->show();
  // Built directly on the chat's menu model, without makeModelPill, so show() can be awaited here.
  // As a local, the menu is gone before TearDown destroys the host and the pill.
  ModelMenu menu(pill, modelMenuModelFor(*chat, models.get()));
  awaitTask(menu.show());
  ASSERT_NE(menu.route(), nullptr);
  QStringList ids;
  for (ModelMenuItem* i : menu.route()->items()) ids << i->entry().id;
  EXPECT_EQ(ids, QStringList({"qwen-plus", "qwen-max", "deepseek-chat", "deepseek-reasoner"}));
  // Nothing was chosen in this test, so the check falls on the first entry, "qwen-plus".
  EXPECT_TRUE(menu.route()->items().at(0)->isSelected());
  QApplication::processEvents();
  hz::test::click(menu.route()->items().at(2));
  EXPECT_EQ(prefs->getString(AssistantChat::kPrefModel), QStringLiteral("deepseek-chat"));
}

TEST_F(ChatWidgets, SkillPopupMountsTheChosenSkillInTheEngine) {
  makeChat(false);
  auto* input = new QPlainTextEdit(host.get());
  input->setGeometry(10, 400, 400, 60);
  SkillMentionPopup* popup = nullptr;
  // attachSkillMentions hands the popup over during the call itself, so the pointer is set by the
  // time it is checked below.
  attachSkillMentions(input, *skills, [&popup](QWidget* p) {
    popup = qobject_cast<SkillMentionPopup*>(p);
    p->show();  // as a composer placing it does
  }, {});
  ASSERT_NE(popup, nullptr);
  popup->setGeometry(0, 0, 400, 50);
  input->show();
  // The callback has just shown the popup, so this proves that it is hidden again until a mention
  // is typed.
  EXPECT_FALSE(popup->isVisible());
  input->setFocus();
  hz::test::typeText(input, QStringLiteral("讲讲 @"));
  ASSERT_TRUE(popup->isVisible());
  ASSERT_EQ(popup->rowCount(), static_cast<int>(officialSkills().size()));
  // The highlight starts on row 0, so a single Down reaches row 1, the skill at index 1.
  const AssistantSkill second = officialSkills().at(1);
  QTest::keyClick(input, Qt::Key_Down);
  QTest::keyClick(input, Qt::Key_Return);
  EXPECT_EQ(skills->activeSkillId(), second.id);
  EXPECT_EQ(prefs->getString(SkillEngine::kPrefActiveSkill), second.id);
  // Only the "@" is taken out; the space typed before it stays.
  EXPECT_EQ(input->toPlainText(), "讲讲 ");
  // The mounted skill is tinted when the popup opens again.
  hz::test::typeText(input, QStringLiteral("@"));
  ASSERT_TRUE(popup->isVisible());
  EXPECT_TRUE(popup->row(1)->isTinted());
  // Backspace unmounts the skill only when the input is empty, hence the clear before the key
  // press.
  input->clear();
  QTest::keyClick(input, Qt::Key_Backspace);
  EXPECT_EQ(skills->activeSkillId(), std::nullopt);
}
