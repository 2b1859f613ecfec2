// Background generations reaching an open page: updates applied in arrival order, one undo
// step for each that changes the map and none for one that changes nothing; a read-only
// page shows them without storing them. Also the generation dialog and its commands.
#include "engine/command_registry.h"
#include "support/window_registry.h"
#include "mindmap/page_modules/map_commands_module.h"
#include "kit/kit_test_host.h"
#include "kit/ui/glass_dialog.h"
#include "mindmap/canvas/mind_map_canvas.h"
#include "mindmap/canvas/node_text_editor.h"
#include "mindmap/editor_page/ravel_mind_map_editor.h"
#include "mindmap/qelt_ai/qelt_live_apply.h"
#include "mindmap/qelt_ai/qelt_ai_prompts.h"
#include "mindmap/qelt_ai_ui/qelt_ai_page.h"
#include "support/await_task.h"
#include "support/test_env.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace hz::mindmap {
namespace {

using base::Json;
using hz::test::waitUntil;

const QString kLiveMap = QStringLiteral(
    R"({"rootNode":{"id":"r","text":"心脏","children":[{"id":"a","text":"左心"},{"id":"b","text":"右心"}]},"title":"心脏"})");

// The window's hub as a page hears it, driven by the test.
class FakeLive : public QeltLiveSource {
 public:
  using Listener = std::function<void(const QeltLiveUpdate&)>;
  // As the callback is held weakly here, the page has to keep the handle for as long as it wants
  // updates.
  std::shared_ptr<void> subscribe(Listener listener) override {
    auto handle = std::make_shared<Listener>(std::move(listener));
    listeners.push_back(handle);
    return handle;
  }
  // The map id is ignored: whatever a test puts into pending is handed to the page that asks.
  std::optional<QeltLiveUpdate> catchUp(const QString&) const override { return pending; }
  // Delivers to each live listener at once and does not filter by map, so telling its own updates
  // from another map's is left to the page.
  void send(const QeltLiveUpdate& u) {
    for (const auto& weak : listeners)
      if (auto l = weak.lock()) (*l)(u);
  }
  std::vector<std::weak_ptr<Listener>> listeners;
  std::optional<QeltLiveUpdate> pending;
};

// Both JSON texts are objects keyed by node id, then by card kind: result holds the cards to add,
// retract the earlier ones to take back. Malformed text throws from parse(). The default map id is
// the root id of kLiveMap.
QeltLiveUpdate update(const char* result, const char* retract = "{}", bool final = false,
                      const QString& mapId = QStringLiteral("r")) {
  return {mapId, Json::parse(result), Json::parse(retract), final};
}

class QeltLivePage : public ::testing::Test {
 protected:
  kit::test::Host host{false, QSize(1000, 700)};
  FakeLive live;
  std::unique_ptr<RavelMindMapEditor> page;
  QeltAiPage* ai = nullptr;
  // Messages of the editor and of the AI part land in this one list, so a check that it is empty
  // covers both.
  QStringList toasts;
  QStringList stored;
  // Read through a lambda at the moment the page asks, so a test can name the card being edited
  // long after open().
  QString editingCard;
  std::vector<std::pair<QString, QeltType>> handWritten;

  // Everything the AI part reaches outside the page is replaced by a recorder, so tests read the
  // effects from the fixture's lists. Anything in live.pending must be set before this call,
  // because the catch-up belongs to opening.
  void open(bool readOnly = false) {
    EditorPageServices s;
    s.commands = &hz::test::windowRegistryOf(host);
    s.toast = [this](const QString& t, kit::ToastKind) { toasts << t; };
    s.close = [](QWidget*) {};
    seams::MindMapEditorParams p;
    p.content = kLiveMap;
    p.title = QStringLiteral("心脏");
    p.readOnly = readOnly;
    page = std::make_unique<RavelMindMapEditor>(std::move(p), std::move(s), &host);
    if (!host.layout()) new QVBoxLayout(&host);
    host.layout()->addWidget(page.get());
    host.show();
    QeltAiServices q;
    q.live = &live;
    q.toast = [this](const QString& t, kit::ToastKind) { toasts << t; };
    // The captured this lives in the lambda object and not in the coroutine frame, so the services
    // that hold the lambda must outlive a running task. The id is a by-value parameter and is kept
    // in the frame. Nothing is awaited, so a save ends as soon as it runs.
    q.saveSubMap = [this](QString id, QString) -> base::Task<> {
      stored << id;
      co_return;
    };
    // Stands in for the parser that turns a chain written as text into a map: the whole text
    // becomes one child of the root. It returns a value for any text, so no test here meets a
    // chain that cannot be built.
    q.buildSubMap = [](const QString& title, const QString& text) -> std::optional<RavelNode> {
      RavelNode root(QStringLiteral("sub"), title);
      root.children.emplace_back(QStringLiteral("step"), text);
      return root;
    };
    q.editingAnnotationId = [this] { return editingCard; };
    q.addAnnotation = [this](const QString& id, QeltType kind) { handWritten.emplace_back(id, kind); };
    ai = attachQeltAi(*page, std::move(q));
  }
  void TearDown() override { page.reset(); }
  // send() hands an update over but does not wait until it is in the document. Checks on cards,
  // steps or messages therefore come after this wait for the queue to run empty.
  void settle() { ASSERT_TRUE(waitUntil([this] { return ai->isLiveIdle(); })); }
  // Gives the node's cards as "kind:content" in document order, so one comparison covers kind,
  // text, order and count. The node must exist, since the result of findNode() is used unchecked.
  QStringList cards(const char* nodeId) {
    QStringList out;
    for (const QeltAnnotation& a : page->document().findNode(QString::fromLatin1(nodeId))->qeltAnnotations)
      out << qeltTypeName(a.type) + u':' + a.content;
    return out;
  }
};

TEST_F(QeltLivePage, UpdatesApplyInOrderOneStepEach) {
  open();
  // Sent in one burst: each waits for the one before.
  live.send(update(R"({"a":{"vok":"A1"}})"));
  // Compared by effect, not by arrival: the card vok:A1 is already there, so this update must
  // leave no undo step.
  live.send(update(R"({"a":{"vok":"A1"}})"));  // repeated: nothing new
  // A table marked as "original" gets a heading line put before its text, which the expected card
  // below shows. The order of the two cards is part of the check.
  live.send(update(R"({"b":{"tesk":"| x | y |\n| --- | --- |\n| 1 | 2 |","tesk_source":"original","kivrel":"k"}})"));
  // Carries another map's id with a topic id that exists here too. Without the check of the map
  // id, "A9" would show up on topic a.
  live.send(update(R"({"a":{"vok":"A9"}})", "{}", false, QStringLiteral("another-map")));
  // Takes back A1 and puts A2 in its place. The two ravel forms differ: the object on topic a is a
  // ready sub-map and its card text comes from ravel_summary, while the string on topic b is
  // itself the card text and goes through buildSubMap.
  live.send(update(R"({"a":{"vok":"A2","ravel":{"text":"起因","children":[]},"ravel_summary":"起因"},"b":{"ravel":"甲 → 乙"}})",
                   R"({"a":{"vok":"A1"}})", true));
  settle();
  EXPECT_EQ(page->state().undoCount(), 4);  // the opened map and three changing updates
  EXPECT_EQ(cards("a"), (QStringList{QStringLiteral("vok:A2"), QStringLiteral("ravel:起因")}));
  EXPECT_EQ(cards("b"), (QStringList{QStringLiteral("tesk:【原文表格】\n| x | y |\n| --- | --- |\n| 1 | 2 |"),
                                     QStringLiteral("kivrel:k"), QStringLiteral("ravel:甲 → 乙")}));
  // Both logic cards have their sub-maps, in the document and in the store: the object as
  // given, the chain built from its text.
  EXPECT_EQ(page->document().subMaps.size(), 2u);
  // Two saves and two sub-maps in the document, with each document id among the saved ones: none
  // was stored twice or left out.
  EXPECT_EQ(stored.size(), 2);
  for (const auto& [id, json] : page->document().subMaps) EXPECT_TRUE(stored.contains(id));
  // The list is compared whole, so it also shows that the updates before the final one gave no
  // message.
  EXPECT_EQ(toasts, QStringList{QStringLiteral("智能学习内容已生成完毕，已自动补入当前思维导图！")});
  EXPECT_TRUE(page->isModified());
  // One undo takes back the whole final update: the first card returns.
  page->undo();
  EXPECT_EQ(cards("a"), QStringList{QStringLiteral("vok:A1")});
  // The same final again changes nothing: no step and no message.
  page->redo();
  toasts.clear();
  // After the redo, A2 is in place and A1 is gone, so there is nothing to add and nothing to take
  // back. Being final is not enough for a message: the update must also change the map.
  live.send(update(R"({"a":{"vok":"A2"}})", R"({"a":{"vok":"A1"}})", true));
  settle();
  EXPECT_EQ(page->state().undoCount(), 4);
  EXPECT_TRUE(toasts.isEmpty());
}

TEST_F(QeltLivePage, CardBeingEditedIsNeverTakenBack) {
  open();
  live.send(update(R"({"a":{"vok":"A1"}})"));
  settle();
  // The id can be read only once the first update is in the document. The page sees the new value
  // through editingAnnotationId when the final update comes.
  editingCard = page->document().findNode(QStringLiteral("a"))->qeltAnnotations[0].id;
  // Asks for A1 to be replaced by A2. As A1 must stay, A2 is not added beside it either: the topic
  // keeps its one vok card.
  live.send(update(R"({"a":{"vok":"A2"}})", R"({"a":{"vok":"A1"}})", true));
  settle();
  // The edited card stays (and still counts as the generated one).
  EXPECT_EQ(cards("a"), QStringList{QStringLiteral("vok:A1")});
  EXPECT_EQ(page->document().findNode(QStringLiteral("a"))->qeltAnnotations[0].id, editingCard);
}

// A topic being typed when an update arrives: the update's step holds the typed text too, so
// one undo takes both back and one redo brings both.
TEST_F(QeltLivePage, UpdateWhileATopicIsTypedKeepsTheTypedText) {
  open();
  page->startEditing(QStringLiteral("b"));
  ASSERT_TRUE(page->canvas()->editor());
  // Goes into the open editor and is not committed, so the document's text and the editor's text
  // differ when the update arrives.
  page->canvas()->editor()->insertPlainText(QStringLiteral("房"));
  live.send(update(R"({"a":{"vok":"A1"}})"));
  settle();
  page->finishEditing();
  const QString typed = page->document().findNode(QStringLiteral("b"))->text;
  // Where the inserted character lands depends on the editor's cursor and selection, so the exact
  // text is not fixed here. It only has to differ from the old one, or the undo check below would
  // prove nothing.
  ASSERT_NE(typed, QStringLiteral("右心"));
  // The opened map plus one step: finishEditing() found the typed text already in the update's
  // step and added none of its own.
  ASSERT_EQ(page->state().undoCount(), 2);
  page->undo();
  EXPECT_TRUE(cards("a").isEmpty());
  EXPECT_EQ(page->document().findNode(QStringLiteral("b"))->text, QStringLiteral("右心"));
  page->redo();
  EXPECT_EQ(cards("a"), QStringList{QStringLiteral("vok:A1")});
  EXPECT_EQ(page->document().findNode(QStringLiteral("b"))->text, typed);
}

TEST_F(QeltLivePage, CatchUpAtOpeningIsApplied) {
  // Set before open(), since the page asks for missed updates when the AI part is attached. It
  // then goes the same way as a sent one: one step, and the message because it is final.
  live.pending = update(R"({"b":{"kivrel":"口诀"}})", "{}", true);
  open();
  settle();
  EXPECT_EQ(cards("b"), QStringList{QStringLiteral("kivrel:口诀")});
  EXPECT_EQ(page->state().undoCount(), 2);
  EXPECT_EQ(toasts, QStringList{QStringLiteral("智能学习内容已生成完毕，已自动补入当前思维导图！")});
}

TEST_F(QeltLivePage, ReadOnlyPageShowsWithoutStoring) {
  open(true);
  // Taken before the update, so the comparison at the end shows that displaying the cards did not
  // count as an edit.
  const int revision = page->state().editRevision();
  // The ravel object has no ravel_summary, so its card has empty text and is listed as "ravel:".
  // The card itself is still there.
  live.send(update(R"({"a":{"vok":"A1","ravel":{"text":"起因"}}})", "{}", true));
  settle();
  EXPECT_EQ(cards("a"), (QStringList{QStringLiteral("vok:A1"), QStringLiteral("ravel:")}));
  EXPECT_TRUE(ai->showsUnstoredCards());
  EXPECT_EQ(page->state().undoCount(), 1);
  EXPECT_FALSE(page->isModified());
  EXPECT_TRUE(stored.isEmpty());
  EXPECT_TRUE(toasts.isEmpty());
  // Neither the draft nor the save chip hears of them.
  EXPECT_EQ(page->state().editRevision(), revision);
}

TEST_F(QeltLivePage, CommandsOpenTheDialogForTheTopic) {
  open();
  page->canvas()->selectSingleNode(QStringLiteral("a"));
  EXPECT_TRUE(page->commandsModule().scope().isEnabled(QeltAiPage::commandId(QeltType::ravel)));
  ASSERT_TRUE(page->commandsModule().scope().run(QeltAiPage::commandId(QeltType::tesk)));
  kit::GlassDialogRoute* route = nullptr;
  // The lambda both looks for the dialog and stores it in route, so the pointer is set as soon as
  // the wait succeeds.
  ASSERT_TRUE(waitUntil([&] { return (route = host.findChild<kit::GlassDialogRoute*>()) != nullptr; }));
  // Gives the dialog time to settle before its geometry is read and its buttons are clicked.
  QTest::qWait(350);
  auto* title = route->findChild<QLabel*>(QStringLiteral("qeltTitle"));
  ASSERT_TRUE(title);
  EXPECT_EQ(title->text(), QStringLiteral("AI 生成要点汇整"));
  auto* request = route->findChild<QPlainTextEdit*>(QStringLiteral("qeltRequest"));
  EXPECT_EQ(request->placeholderText(), qeltKindInfo(QeltType::tesk).hint);
  // The field stays inside the dialog's card.
  auto* card = route->findChild<kit::AppGlassAlertDialog*>();
  ASSERT_TRUE(card);
  // The corner is mapped into the card's coordinates first, since both rectangles must be in one
  // system for contains() to mean anything.
  EXPECT_TRUE(card->rect().contains(QRect(request->mapTo(card, QPoint(0, 0)), request->size())));
  // Switches the kind inside the open dialog. The title follows, and the handwriting step at the
  // end must use this kind and not the one the command opened with.
  QTest::mouseClick(route->findChild<QPushButton*>(QStringLiteral("qeltKind_kivrel")), Qt::LeftButton);
  EXPECT_EQ(title->text(), QStringLiteral("AI 生成发散构想"));
  QTest::mouseClick(route->findChild<QPushButton*>(QStringLiteral("qeltChip_0")), Qt::LeftButton);
  QTest::mouseClick(route->findChild<QPushButton*>(QStringLiteral("qeltChip_2")), Qt::LeftButton);
  // The first and third suggestions are joined with a full-width comma, in the order they were
  // clicked.
  EXPECT_EQ(request->toPlainText(), QStringLiteral("押韵速记口诀，字头精简口诀"));
  kit::AppGlassDialogAction* manual = nullptr;
  // Looked up by its label, because this button is not addressed by an object name as the others
  // are.
  for (auto* a : route->findChildren<kit::AppGlassDialogAction*>())
    if (a->text() == QStringLiteral("自己手写")) manual = a;
  ASSERT_TRUE(manual);
  QTest::mouseClick(manual, Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return !handWritten.empty(); }));
  // Topic a comes from the selection made before the command ran, and kivrel from the switch in
  // the dialog.
  EXPECT_EQ(handWritten[0], std::make_pair(QStringLiteral("a"), QeltType::kivrel));
}

TEST_F(QeltLivePage, ReadOnlyPageOffersNoGeneration) {
  open(true);
  // A topic is selected first, so the commands are off because of the read-only page and not for
  // want of a target. The call without a kind covers the general command beside the four specific
  // ones.
  page->canvas()->selectSingleNode(QStringLiteral("a"));
  for (QeltType kind : {QeltType::vok, QeltType::tesk, QeltType::kivrel, QeltType::ravel})
    EXPECT_FALSE(page->commandsModule().scope().isEnabled(QeltAiPage::commandId(kind)));
  EXPECT_FALSE(page->commandsModule().scope().isEnabled(QeltAiPage::commandId()));
}

}  // namespace
}  // namespace hz::mindmap
