// The assistant page's chat as a user drives it: typing and sending, the answer card with
// its Markdown, citation links and actions, against the stand-in's chat (which answers
// "【演示回答】" + the last question).
#include "tovik_world.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>

namespace hz::assistant::test {
namespace {

// Clicks the first place of `body` whose link has this target; false when there is none.
bool clickLink(richtext::ColoredMarkdownBody* body, const QString& href) {
  // A 2-px grid is fine enough to hit a line of text and much cheaper than testing each pixel. The
  // body must already be laid out: with zero width or height the loops never run and the result is
  // false.
  for (int y = 0; y < body->height(); y += 2) {
    for (int x = 0; x < body->width(); x += 2) {
      const auto link = body->linkAt(QPointF(x, y));
      if (!link || link->href != href) continue;
      const QPointF at(x, y);
      QMouseEvent press(QEvent::MouseButtonPress, at, body->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, {});
      // The release carries no held buttons, as Qt reports the state after the event. sendEvent
      // delivers both events before returning, so callers can check right away what a link has
      // opened.
      QMouseEvent release(QEvent::MouseButtonRelease, at, body->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, {});
      QApplication::sendEvent(body, &press);
      QApplication::sendEvent(body, &release);
      return true;
    }
  }
  return false;
}

NotebookSourceItem mapSource(const QString& title, const QString& chapter) {
  NotebookSourceItem s;
  // The id equals the title so that chunk(), which puts the title in sourceId, refers to this
  // source without further wiring.
  s.id = title;
  s.title = title;
  s.fileType = QStringLiteral("mindmap");
  s.bookTitle = QStringLiteral("内科学");
  s.chapterTitle = chapter;
  s.nodeTitle = title;
  return s;
}

SourceChunk chunk(const QString& title, const QString& text) {
  SourceChunk c;
  c.id = title + QStringLiteral("-1");
  c.sourceId = title;
  c.sourceTitle = title;
  c.text = text;
  return c;
}

class TovikChatTest : public TovikWorld {
 protected:
  // Chat turns the stand-in saw (a turn starts with its system text; a title request does not).
  int turnRequests() {
    int n = 0;
    for (const base::Json& r : requests()) {
      if (r["path"] != "/api/ai_chat") continue;
      // The logged body is itself JSON text inside a JSON record, hence the second parse. Its
      // messages list is read unchecked, so a logged chat request must have at least one message.
      const base::Json body = base::Json::parse(r["body"].get<std::string>());
      if (body["messages"][0]["role"] == "system") ++n;
    }
    return n;
  }
};

TEST_F(TovikChatTest, EnterBreaksTheLineAndOnlyTheButtonSends) {
  open();
  auto* send = part<QPushButton>("chatSend");
  ASSERT_TRUE(part("welcomeView")->isVisible());
  type(QStringLiteral("  "));
  EXPECT_FALSE(send->isEnabled());  // white space alone
  // type() adds to what is there: the input now holds the two blanks and the question, and the
  // Return below adds a line break. The message sent is trimmed at both ends, as the stored
  // content shows later.
  type(QStringLiteral("心衰怎么治"));
  EXPECT_TRUE(send->isEnabled());
  QTest::keyClick(input(), Qt::Key_Return);
  EXPECT_EQ(input()->toPlainText(), QStringLiteral("  心衰怎么治\n"));
  EXPECT_TRUE(page->chat().messages().empty());

  clickSend();
  EXPECT_TRUE(input()->toPlainText().isEmpty());
  EXPECT_FALSE(send->isEnabled());
  EXPECT_TRUE(part("loadingRow")->isVisible());
  // While the turn runs a second question stays in the input.
  type(QStringLiteral("再问"));
  clickSend();
  EXPECT_EQ(input()->toPlainText(), QStringLiteral("再问"));
  // The question is stored at once and the answer only when it arrives, so one message means the
  // turn is still running and the second click added nothing.
  EXPECT_EQ(page->chat().messages().size(), 1u);
  EXPECT_FALSE(part("welcomeView")->isVisible());
  ASSERT_TRUE(waitIdleWith(2));
  // The row is removed after the turn, not just hidden, so the lookup gives null.
  EXPECT_FALSE(part("loadingRow"));
  EXPECT_EQ(input()->toPlainText(), QStringLiteral("再问"));
  const base::Json& m = page->chat().messages();
  EXPECT_EQ(m[0]["content"], "心衰怎么治");
  EXPECT_EQ(page->chatPanel()->row(0)->findChild<QLabel*>(QStringLiteral("questionText"))->text(),
            QStringLiteral("心衰怎么治"));
  EXPECT_EQ(answerShown(1), QStringLiteral("【演示回答】心衰怎么治"));
  // The question was the last user message of the one turn request.
  const base::Json body = base::Json::parse(requests()[0]["body"].get<std::string>());
  EXPECT_EQ(body["messages"].back()["content"], "心衰怎么治");
}

// The editor's floating window hands its first question at construction and later ones
// through sendExternalPrompt; blank ones are ignored.
TEST_F(TovikChatTest, PromptsFromTheEmbeddingEditorAreSent) {
  TovikPageArgs args;
  args.initialPrompt = QStringLiteral("解释这个节点");
  args.isEmbedded = true;
  args.isFloating = true;
  open(std::move(args));
  // Nobody clicks send here: opening the page is enough to start the turn. The prompt goes
  // straight to the chat and never stays in the input.
  ASSERT_TRUE(waitIdleWith(2));
  EXPECT_EQ(page->chat().messages()[0]["content"], "解释这个节点");
  EXPECT_TRUE(input()->toPlainText().isEmpty());
  page->sendExternalPrompt(QStringLiteral("   "));
  // Gives a wrongly accepted blank prompt time to show up; without this the count could be checked
  // too early and pass for the wrong reason.
  settle();
  EXPECT_EQ(page->chat().messages().size(), 2u);
  page->sendExternalPrompt(QStringLiteral("再解释一下"));
  // Two question and answer pairs make 4 messages, so the second question sits at index 2.
  ASSERT_TRUE(waitIdleWith(4));
  EXPECT_EQ(page->chat().messages()[2]["content"], "再解释一下");
}

TEST_F(TovikChatTest, CitationLinksOpenTheCitedNote) {
  open();
  Notebook nb;
  nb.id = QStringLiteral("nb1");
  nb.title = QStringLiteral("内科学");
  nb.sources = {mapSource(QStringLiteral("心力衰竭"), QStringLiteral("心血管")),
                mapSource(QStringLiteral("肾病综合征"), QStringLiteral("泌尿"))};
  // The notebook has to be active before the question is sent, since the cited chunks are resolved
  // to notes through its sources.
  page->chat().setActiveNotebook(nb);
  retrieval.chunks = {chunk(QStringLiteral("心力衰竭"), QStringLiteral("利尿为先")),
                      chunk(QStringLiteral("肾病综合征"), QStringLiteral("大量蛋白尿"))};
  EXPECT_EQ(part<QLabel>("composerSourceCount")->text(), QStringLiteral("2 个来源"));

  // The answer echoes the question, so typing the markers is what makes the answer cite. The two
  // retrieved chunks are numbered from 101 in their order: 心力衰竭 is 101 and 肾病综合征 is 102.
  type(QStringLiteral("对比 [来源101] 与 [来源102]"));
  clickSend();
  ASSERT_TRUE(waitIdleWith(2));
  const QString shown = answerShown(1);
  EXPECT_TRUE(shown.contains(QStringLiteral("[ 🗺️ 心力衰竭 ](source://101)"))) << shown.toStdString();
  EXPECT_TRUE(shown.contains(QStringLiteral("[ 🗺️ 肾病综合征 ](source://102)"))) << shown.toStdString();
  EXPECT_FALSE(shown.contains(QStringLiteral("[来源")));
  // The stored answer keeps its markers.
  EXPECT_TRUE(base::toQt(page->chat().messages()[1]["content"].get<std::string>()).contains(QStringLiteral("[来源102]")));

  auto* body = page->chatPanel()->row(1)->findChild<richtext::ColoredMarkdownBody*>(QStringLiteral("answerBody"));
  // The second link is clicked first to show that the number in the target picks the chunk, not
  // the order of clicks. 102 leads to the book, chapter and node that mapSource gave 肾病综合征, and
  // the chunk's own text is passed on as the text to find.
  ASSERT_TRUE(clickLink(body, QStringLiteral("source://102")));
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].note, (NoteTarget{QStringLiteral("内科学"), QStringLiteral("泌尿"), QStringLiteral("肾病综合征")}));
  EXPECT_EQ(opened[0].targetNodeText, QStringLiteral("大量蛋白尿"));
  ASSERT_TRUE(clickLink(body, QStringLiteral("source://101")));
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[1].note.node, QStringLiteral("心力衰竭"));
}

TEST_F(TovikChatTest, AnswerActionsCopyRegenerateAndSave) {
  open();
  // No notebook is active and nothing was retrieved, so this marker has no entry to link to. It
  // tests how copying, saving and regenerating treat a marker that remains plain text.
  type(QStringLiteral("心衰分级 [来源1]"));
  clickSend();
  ASSERT_TRUE(waitIdleWith(2));
  const QString stored = QStringLiteral("【演示回答】心衰分级 [来源1]");
  QWidget* answer = page->chatPanel()->row(1);

  QTest::mouseClick(part<QToolButton>("copyAnswer", answer), Qt::LeftButton);
  // Copying takes the stored text, marker included, unlike saving to a note further down.
  EXPECT_EQ(QGuiApplication::clipboard()->text(), stored);
  EXPECT_EQ(toasts.back(), QStringLiteral("已复制回答内容|2200"));
  QTest::mouseClick(part<QToolButton>("copyQuestion", page->chatPanel()->row(0)), Qt::LeftButton);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("心衰分级 [来源1]"));
  EXPECT_EQ(toasts.back(), QStringLiteral("已复制提问内容|2200"));

  // Saving drops the markers and the space before them; the note is named after the chat.
  const QString title = page->chat().sessionTitle();
  // Guards the note's name below: with the default title still in place, that check would not show
  // that the name comes from the chat's own title.
  ASSERT_NE(title, AssistantChat::kNewChatTitle);
  QTest::mouseClick(part<QToolButton>("saveToNote", answer), Qt::LeftButton);
  // One save appends two strings to this flat list, first the note's title and then its text.
  ASSERT_EQ(notes.size(), 2);
  EXPECT_EQ(notes[0], title + QStringLiteral(" · 笔记"));
  EXPECT_EQ(notes[1], QStringLiteral("【演示回答】心衰分级"));

  // Regenerate: only the last row offers it; the answer is replaced, not added to.
  EXPECT_FALSE(part("regenerateAnswer", page->chatPanel()->row(0)));
  auto* again = part<QToolButton>("regenerateAnswer", answer);
  ASSERT_TRUE(again);
  // Forgets the first turn's requests, so that the count at the end covers the regeneration alone.
  clearLog();
  QTest::mouseClick(again, Qt::LeftButton);
  EXPECT_TRUE(page->chat().isLoading());
  // Checked right after the click, without waiting: the old answer is dropped from the messages at
  // once and the question is kept, so 2 becomes 1.
  EXPECT_EQ(page->chat().messages().size(), 1u);
  // The question and the loading dot are the last rows now.
  EXPECT_EQ(page->chatPanel()->rowCount(), 1);
  // The old row's button may still be found among the page's children for a while, so the test
  // asks that none is visible, not that none exists.
  for (QWidget* b : page->findChildren<QWidget*>(QStringLiteral("regenerateAnswer"))) EXPECT_FALSE(b->isVisible());
  ASSERT_TRUE(waitIdleWith(2));
  EXPECT_EQ(answerShown(1), stored);  // no entry numbered 1: the marker stays text
  EXPECT_EQ(page->chat().messages()[1]["content"], base::toStd(stored));
  EXPECT_EQ(turnRequests(), 1);  // one new turn
  // Only the address is compared. After regenerating, the old row may have been deleted, so
  // nothing may be called through this pointer any more.
  EXPECT_NE(page->chatPanel()->row(1), answer);
}

// A saved chat whose answer carries a follow-up quiz, study-material and official citations
// and a note link, opened from the history.
TEST_F(TovikChatTest, LoadedAnswersOpenTheirQuizCitationsAndNoteLinks) {
  // Neither source has a ref, so they are cited by position as 1 and 2. The note link's path is
  // percent-encoded UTF-8, as a link target in Markdown must not hold raw spaces or depend on the
  // encoding of the text around it.
  const base::Json messages = base::Json::parse(R"([
    {"role": "user", "content": "心衰"},
    {"role": "assistant", "reasoning_content": "先想分级。",
     "content": "见讲义[来源1]，教材[来源2]，笔记 [心衰卡片](note://%E5%86%85%E7%A7%91%E5%AD%A6/%E5%BF%83%E8%A1%B0)。",
     "sources": [{"source": "笔记本资料 - 讲义.pdf", "source_type": "user_material", "page": 12, "docs": ["利尿为先"]},
                 {"type": "official", "node_title": "统编教材第九版"}],
     "quiz_questions_data": [{"question": "首选？"}], "quiz_chapter": "心血管", "quiz_new_count": 2}
  ])");
  // The session must be in the history before loadSession asks for it by the same id below.
  ASSERT_TRUE(hz::test::awaitTask(chatHistory->saveSession(QStringLiteral("s-quiz"), QStringLiteral("心衰复习"), messages,
                                                             QStringLiteral("内科学"), false)));
  TovikPageArgs args;
  // The loaded messages hold no node title, so the quiz can only get the one it is checked for
  // from here.
  args.nodeTitle = QStringLiteral("心衰导图");
  open(std::move(args));

  hz::test::awaitTask(page->chat().loadSession(QStringLiteral("s-quiz")));
  ASSERT_TRUE(waitIdleWith(2));
  QWidget* answer = page->chatPanel()->row(1);
  // The reasoning opens on demand.
  auto* reasoning = answer->findChild<QLabel*>(QStringLiteral("reasoningText"));
  // The label exists from the start and is only hidden, so the toggle changes its visibility and
  // the pointer stays usable.
  EXPECT_FALSE(reasoning->isVisible());
  QTest::mouseClick(answer->findChild<QToolButton*>(QStringLiteral("reasoningToggle")), Qt::LeftButton);
  EXPECT_TRUE(reasoning->isVisible());
  EXPECT_EQ(reasoning->text(), QStringLiteral("先想分级。"));

  QTest::mouseClick(answer->findChild<QPushButton*>(QStringLiteral("practiceQuiz")), Qt::LeftButton);
  ASSERT_EQ(quizzes.size(), 1u);
  // The session was saved with 内科学, yet that does not become the quiz's subject: the fixed
  // fallback is used.
  EXPECT_EQ(quizzes[0].subject, QStringLiteral("医学综合"));  // neither the message nor the page names one
  EXPECT_EQ(quizzes[0].chapter, QStringLiteral("心血管"));
  EXPECT_EQ(quizzes[0].nodeTitle, QStringLiteral("心衰导图"));
  // Taken from quiz_new_count as it stands, although the list holds a single question; the count
  // is not limited to the list's length.
  EXPECT_EQ(quizzes[0].displayLastN, 2);
  EXPECT_EQ(quizzes[0].questions, messages[1]["quiz_questions_data"]);

  auto* body = answer->findChild<richtext::ColoredMarkdownBody*>(QStringLiteral("answerBody"));
  EXPECT_TRUE(body->content().contains(QStringLiteral("[ 📁 讲义.pdf ](source://1)")));
  ASSERT_TRUE(clickLink(body, QStringLiteral("source://1")));
  QLabel* dialogText = nullptr;
  ASSERT_TRUE(waitUntil(
      [&] { return (dialogText = page->window()->findChild<QLabel*>(QStringLiteral("citationDialogText"))) != nullptr; }));
  EXPECT_TRUE(dialogText->text().contains(QStringLiteral("定位：第 12 页")));
  EXPECT_TRUE(dialogText->text().contains(QStringLiteral("利尿为先")));
  // Study material and official sources each open a dialog with its own closing button: 知道了 here,
  // 确认 for the official one. Pressing the right label therefore also tells which dialog came up.
  EXPECT_TRUE(kit::test::pressAction(page->window(), QStringLiteral("知道了")));
  ASSERT_TRUE(clickLink(body, QStringLiteral("source://2")));
  EXPECT_TRUE(kit::test::pressAction(page->window(), QStringLiteral("确认")));

  // A note link opens its path, with the link's text as the node to find.
  ASSERT_TRUE(clickLink(body, QStringLiteral("note://%E5%86%85%E7%A7%91%E5%AD%A6/%E5%BF%83%E8%A1%B0")));
  // Still a single entry after three link clicks, which shows that the two dialogs above did not
  // open a note as well.
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].note, (NoteTarget{QStringLiteral("内科学"), {}, QStringLiteral("心衰")}));
  EXPECT_EQ(opened[0].targetNodeText, QStringLiteral("心衰卡片"));
}

// A long cited passage scrolls inside its dialog; in an 840-px window its button stays in view.
TEST_F(TovikChatTest, ALongCitationKeepsItsButtonInTheWindow) {
  // Even at 12 px a line, 80 lines would need 960 px, more than the whole window, so a dialog that
  // grew with its text would push the button out.
  QStringList passage;
  for (int i = 1; i <= 80; ++i) passage << QStringLiteral("第 %1 段：心衰的利尿治疗要点。").arg(i);
  base::Json messages = base::Json::array();
  messages.push_back({{"role", "user"}, {"content", "心衰"}});
  // The explicit array() calls matter: braces alone could turn a list of key and value pairs into
  // an object, while sources and docs must each be a list, here with one element.
  messages.push_back({{"role", "assistant"},
                      {"content", "见讲义[来源1]。"},
                      {"sources", base::Json::array({{{"source", "笔记本资料 - 讲义.pdf"}, {"source_type", "user_material"},
                                                      {"page", 3}, {"docs", base::Json::array({base::toStd(passage.join(QLatin1Char('\n')))})}}})}});
  ASSERT_TRUE(hz::test::awaitTask(chatHistory->saveSession(QStringLiteral("s-long"), QStringLiteral("心衰"), messages,
                                                             QStringLiteral("内科学"), false)));
  open();
  // The size is set before the dialog opens, so its layout has to fit this height from the start.
  resize(1200, 840);
  hz::test::awaitTask(page->chat().loadSession(QStringLiteral("s-long")));
  ASSERT_TRUE(waitIdleWith(2));
  auto* body = page->chatPanel()->row(1)->findChild<richtext::ColoredMarkdownBody*>(QStringLiteral("answerBody"));
  ASSERT_TRUE(clickLink(body, QStringLiteral("source://1")));
  kit::GlassRoute* route = nullptr;
  // Waits for the opening to finish, not just for the route to exist; a position taken during the
  // opening might not be the final one.
  ASSERT_TRUE(waitUntil([&] { return (route = kit::GlassRoute::topRoute(page)) != nullptr && route->isOpenFinished(); }));
  kit::AppGlassDialogAction* ok = kit::test::action(route, QStringLiteral("知道了"));
  ASSERT_NE(ok, nullptr);
  QWidget* window = page->window();
  // The button's own coordinates start at zero, so its corner is mapped to the window first. The
  // whole rectangle must lie inside, so a button cut off at the bottom edge fails too.
  const QRect at(ok->mapTo(window, QPoint(0, 0)), ok->size());
  EXPECT_TRUE(window->rect().contains(at)) << at.top() << ".." << at.bottom() << " in " << window->height();
  EXPECT_TRUE(kit::test::pressAction(window, QStringLiteral("知道了")));
  // Closing takes time as well, so the route is awaited until it is gone instead of being checked
  // at once.
  EXPECT_TRUE(waitUntil([&] { return kit::GlassRoute::topRoute(page) == nullptr; }));
}

TEST_F(TovikChatTest, SuggestedQuestionsAreAskedFromTheWelcomeView) {
  open();
  Notebook nb;
  nb.id = QStringLiteral("nb1");
  nb.title = QStringLiteral("生理学");
  NotebookSourceItem a, b, off;
  a.title = QStringLiteral("甲");
  a.suggestedQuestions = {QStringLiteral("问1"), QStringLiteral("问2"), QStringLiteral("问3")};
  b.title = QStringLiteral("乙");
  b.suggestedQuestions = {QStringLiteral("问4"), QStringLiteral("问5"), QStringLiteral("问6")};
  off.title = QStringLiteral("丙");
  off.isSelected = false;
  off.suggestedQuestions = {QStringLiteral("不该出现")};
  // The deselected source sits between the other two, so its question would show up among the
  // chips if the selection were ignored.
  nb.sources = {a, off, b};
  page->chat().setActiveNotebook(nb);
  settle();
  EXPECT_EQ(part<QLabel>("welcomeStatus")->text().contains(QStringLiteral("《生理学》研读资料已挂载 · 随时为您检索答疑")), true);
  QStringList chips;
  for (auto* c : page->findChildren<QPushButton*>(QStringLiteral("suggestionChip"))) chips << c->property("question").toString();
  // Sources are used up in order until four chips are filled: three questions from the first and
  // one from the next, so 问5 and 问6 are left out.
  EXPECT_EQ(chips, (QStringList{QStringLiteral("问1"), QStringLiteral("问2"), QStringLiteral("问3"), QStringLiteral("问4")}));

  // Starts from another tab so that the switch to tab 1, caused by the chip, can be seen.
  page->setNarrowTabIndex(0);
  QPushButton* first = page->findChildren<QPushButton*>(QStringLiteral("suggestionChip")).first();
  QTest::mouseClick(first, Qt::LeftButton);
  EXPECT_EQ(page->narrowTabIndex(), 1);
  ASSERT_FALSE(page->chat().messages().empty());
  EXPECT_EQ(page->chat().messages()[0]["content"], "问1");
  // Lets the turn finish before the page is torn down, so no answer is still under way when the
  // test ends.
  ASSERT_TRUE(waitIdleWith(2));
}

TEST_F(TovikChatTest, WelcomePillFollowsTheChatScope) {
  open();
  EXPECT_TRUE(page->chatPanel()->showsWelcome());
  // Without a notebook the pill shows 当前科目 in place of a title, and there are no sources to take
  // suggested questions from.
  EXPECT_TRUE(part<QLabel>("welcomeStatus")->text().contains(QStringLiteral("《当前科目》研读资料已挂载")));
  EXPECT_TRUE(page->findChildren<QPushButton*>(QStringLiteral("suggestionChip")).isEmpty());
  page->chat().setAllSubjectsMode(true);
  EXPECT_TRUE(part<QLabel>("welcomeStatus")->text().contains(QStringLiteral("全库医学笔记已挂载 · 随时为您检索答疑")));
  // All-subjects mode is still on here, so this also shows that switching the knowledge base off
  // takes precedence in the pill. The text is read straight after each setter, so the pill must be
  // updated before the setter returns.
  page->chat().setUseKnowledgeBase(false);
  EXPECT_TRUE(part<QLabel>("welcomeStatus")->text().contains(QStringLiteral("通用对话模式")));
  EXPECT_EQ(part<QLabel>("welcomeGreeting")->text(), QStringLiteral("你好，我是芮可"));
}

}  // namespace
}  // namespace hz::assistant::test
