// The rewrite and restructure dialogs on an editor page, offscreen, against the backend
// stand-in: the preview shows before anything changes, accepting is one undo step, leaving
// the dialog changes nothing, and a restructure can be undone or reverted.
#include "ai/ai_stand_in.h"
#include "support/window_registry.h"
#include "mindmap/page_modules/map_commands_module.h"
#include "engine/command_registry.h"
#include "kit/kit_test_host.h"
#include "kit/ui/glass_dialog.h"
#include "mindmap/ai_rewrite/rewrite_shapes.h"
#include "mindmap/ai_rewrite_ui/ai_rewrite_page.h"
#include "mindmap/page_modules/map_edit_commands.h"
#include "mindmap/editor_page/ravel_mind_map_editor.h"

#include <QComboBox>
#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

namespace hz::mindmap {
namespace {

using hz::test::waitUntil;

// Below 离子 there are five topics, counting 开放 inside n1. n1 and n2 differ only by a space in the
// title and serve as the duplicates. Most tests compare the map with this text to show that
// nothing changed.
const QString kIons = QStringLiteral("r:生理(a:离子(n1:钠 通道[快](o:开放),k:钾通道,n2:钠通道[失活],c:钙泵))");

class RewritePage : public ai::test::AiStandIn {
 public:
  std::unique_ptr<kit::test::Host> host;
  std::unique_ptr<ai::MedicalAiParserService> gateway;
  std::unique_ptr<RavelMindMapEditor> page;
  AiRewritePage* rewrite = nullptr;
  QStringList toasts;

  void SetUp() override {
    AiStandIn::SetUp();
    host = std::make_unique<kit::test::Host>(false, QSize(1100, 800));
    // The parent takes ownership and installs the layout; open later adds the page to it through
    // host->layout().
    new QVBoxLayout(host.get());
    gateway = std::make_unique<ai::MedicalAiParserService>(gatewayDeps());
  }
  void TearDown() override {
    // The page goes first because the host is its Qt parent. Were the host destroyed first, it
    // would delete the page as its child and the unique_ptr would delete it a second time.
    page.reset();
    host.reset();
  }

  void open(const QString& shape = kIons) {
    // Lets a test open several maps in turn: the old page is gone before the new one is made. The
    // rewrite pointer and the canvas belong to one page and must be fetched again after each call.
    page.reset();
    toasts.clear();
    MindMapDocument doc;
    doc.rootNode = test::rewriteTree(shape);
    doc.title = doc.rootNode.text;
    EditorPageServices s;
    s.commands = &hz::test::windowRegistryOf(*host);
    s.toast = [this](const QString& t, kit::ToastKind) { toasts << t; };
    s.close = [](QWidget*) {};
    seams::MindMapEditorParams p;
    // The map enters as JSON text, so the page loads it through its own reader instead of being
    // handed a finished document.
    p.content = QString::fromUtf8(doc.toJsonText());
    p.title = doc.rootNode.text;
    page = std::make_unique<RavelMindMapEditor>(std::move(p), std::move(s), host.get());
    host->layout()->addWidget(page.get());
    AiRewriteServices r;
    r.call = AiRewriteService::callOf(*gateway);
    // Stands in for the consent question and answers with the privacy switch as it is at that
    // moment. A test can therefore refuse or grant consent while a dialog is already open.
    r.askConsent = [this](QString) -> base::Task<bool> { co_return privacy->isAiDataUploadAllowed(); };
    r.toast = [this](const QString& t, kit::ToastKind) { toasts << t; };
    rewrite = attachAiRewrite(*page, std::move(r));
    // The canvas is not there as soon as the page is constructed. Tests select topics on it right
    // after open, so the wait belongs here.
    ASSERT_TRUE(waitUntil([&] { return page->canvas() != nullptr; }));
  }

  QString shape() { return test::rewriteShape(page->document().rootNode); }
  int steps() { return page->state().undoCount(); }
  // Searches below the host each time, so no pointer to a closed dialog is kept. Null means that
  // no dialog is up, which dialogGone relies on.
  kit::GlassDialogRoute* route() { return host->findChild<kit::GlassDialogRoute*>(); }
  template <class W>
  W* part(const QString& name) {
    // Gives null both when no dialog is open and when the dialog has no such part at its present
    // stage. Waiting for a part to turn up is how tests notice that a preview has arrived.
    kit::GlassDialogRoute* r = route();
    return r ? r->findChild<W*>(name) : nullptr;
  }
  bool tap(const QString& label) {
    kit::GlassDialogRoute* r = route();
    if (!r) return false;
    // Clicks the first button with this label that is not hidden and returns at once, since the
    // click may change or close the dialog whose children the loop walks through.
    for (auto* a : r->findChildren<kit::AppGlassDialogAction*>()) {
      if (a->text() == label && !a->isHidden()) {
        a->click();
        return true;
      }
    }
    return false;
  }
  bool waitForTap(const QString& label) {
    // Buttons come and go with the dialog's stages, so this waits up to five seconds for the label
    // before clicking. False means that it never appeared or could not be clicked.
    return waitUntil([&] {
      kit::GlassDialogRoute* r = route();
      if (!r) return false;
      for (auto* a : r->findChildren<kit::AppGlassDialogAction*>())
        if (a->text() == label && !a->isHidden()) return true;
      return false;
    }, 5000) && tap(label);
  }
  bool dialogGone() {
    return waitUntil([&] { return route() == nullptr; }, 3000);
  }

  // The restructure of level 1 with the dedupe pass, up to the preview.
  void restructureToPreview() {
    // Leaves the level and the dedupe box as the dialog presets them. The header label exists only
    // in the preview, so finding it means that the run has finished.
    ASSERT_TRUE(page->commandsModule().scope().run(AiRewritePage::restructureCommandId()));
    ASSERT_TRUE(waitForTap(QStringLiteral("开始")));
    ASSERT_TRUE(waitUntil([&] { return part<QLabel>(QStringLiteral("aiRestructureHeader")) != nullptr; }, 5000));
  }
  void restructureAndApply() {
    restructureToPreview();
    ASSERT_TRUE(waitForTap(QStringLiteral("应用")));
    ASSERT_TRUE(dialogGone());
    // The dialog closing does not yet prove that the map has changed. The revert becoming
    // available does, and callers compare the map straight after this.
    ASSERT_TRUE(waitUntil([&] { return rewrite->canRevertRestructure(); }));
  }
};

TEST_F(RewritePage, RewritePreviewThenOneUndoStep) {
  open();
  // The chosen topics have n2 between them, so the test also settles where a group made from
  // scattered topics ends up.
  page->canvas()->selection().set({QStringLiteral("k"), QStringLiteral("c")}, QStringLiteral("c"));
  const int before = steps();
  ASSERT_TRUE(page->commandsModule().scope().run(AiRewritePage::rewriteCommandId()));
  ASSERT_TRUE(waitUntil([&] { return part<QLabel>(QStringLiteral("aiRewriteTitle")) != nullptr; }));
  EXPECT_EQ(part<QLabel>(QStringLiteral("aiRewriteTitle"))->text(), QStringLiteral("✎ AI 专项改写 · 已选 2 个主题"));

  // Nothing is sent without a request.
  ASSERT_TRUE(waitForTap(QStringLiteral("开始改写")));
  // The dialog stays open and explains itself in its error label. The request count below confirms
  // that the empty request was stopped before it was sent.
  ASSERT_TRUE(waitUntil([&] { return part<QLabel>(QStringLiteral("aiRewriteError"))->isVisible(); }));
  EXPECT_EQ(part<QLabel>(QStringLiteral("aiRewriteError"))->text(), QStringLiteral("先写一句你希望 AI 怎么改"));
  EXPECT_EQ(requestCount("/api/rewrite_nodes"), 0);

  // The chip only fills the request field with its preset; the run still needs the button.
  QTest::mouseClick(part<QPushButton>(QStringLiteral("aiRewriteChip_0")), Qt::LeftButton);
  EXPECT_EQ(part<QPlainTextEdit>(QStringLiteral("aiRewriteRequest"))->toPlainText(), aiRewritePresets()[0]);
  ASSERT_TRUE(tap(QStringLiteral("开始改写")));
  ASSERT_TRUE(waitUntil([&] { return part<QLabel>(QStringLiteral("aiRewriteAfter_0")) != nullptr; }, 5000));
  EXPECT_EQ(part<QLabel>(QStringLiteral("aiRewriteBefore_0"))->text(), QStringLiteral("• 钾通道\n• 钙泵"));
  EXPECT_EQ(part<QLabel>(QStringLiteral("aiRewriteAfter_0"))->text(), QStringLiteral("• 归纳：离子\n    • 钾通道\n    • 钙泵"));
  // The preview changed nothing.
  EXPECT_EQ(shape(), kIons);
  EXPECT_EQ(steps(), before);

  ASSERT_TRUE(waitForTap(QStringLiteral("接受替换")));
  ASSERT_TRUE(waitUntil([&] { return steps() == before + 1; }, 3000));
  // The new group stands where k was, in front of n2, and c has left its old place. Both rewritten
  // topics print as "*" because they come back with fresh ids, while n1, o and n2, which were not
  // selected, keep theirs.
  EXPECT_EQ(shape(), QStringLiteral("r:生理(a:离子(n1:钠 通道[快](o:开放),*:归纳：离子(*:钾通道,*:钙泵),n2:钠通道[失活]))"));
  EXPECT_TRUE(toasts.contains(QStringLiteral("AI 改写已应用，可撤销")));
  // One undo brings back the whole map, including the ids k and c that the replacement had
  // discarded.
  page->undo();
  EXPECT_EQ(shape(), kIons);
}

// With nothing selected, or the root alone, the command stays offered and says why it cannot
// rewrite; nothing is asked of the AI.
TEST_F(RewritePage, WithoutATopicBelowTheRootTheRewriteSaysWhy) {
  const struct {
    const char* name;
    QStringList selected;
  } cases[] = {{"nothing selected", {}}, {"the root alone", {QStringLiteral("r")}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    open();
    if (c.selected.isEmpty()) page->canvas()->selection().clear();
    else page->canvas()->selection().set(c.selected, c.selected.last());
    // Empties the list so that the exact comparison below covers this command's toasts alone. A
    // second toast, or the same one twice, would fail it.
    toasts.clear();
    EXPECT_TRUE(page->commandsModule().scope().isEnabled(AiRewritePage::rewriteCommandId()));
    ASSERT_TRUE(page->commandsModule().scope().run(AiRewritePage::rewriteCommandId()));
    EXPECT_TRUE(waitUntil([&] { return !toasts.isEmpty(); }));
    EXPECT_EQ(toasts, QStringList{QStringLiteral("中心主题不能整体改写，请框选它下面的主题")});
    EXPECT_EQ(route(), nullptr);
    EXPECT_EQ(shape(), kIons);
  }
  EXPECT_EQ(requestCount("/api/rewrite_nodes"), 0);
}

TEST_F(RewritePage, LeavingTheDialogChangesNothing) {
  struct Case {
    const char* name;
    bool toPreview;
    QString leave;
  };
  // The first row leaves before anything is sent, the second once a result is on show. Both must
  // end with the same map and the same number of undo steps.
  const Case cases[] = {{"cancelled at the request", false, QStringLiteral("取消")},
                        {"discarded at the preview", true, QStringLiteral("放弃")}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    open();
    page->canvas()->selectSingleNode(QStringLiteral("k"));
    const int before = steps();
    ASSERT_TRUE(page->commandsModule().scope().run(AiRewritePage::rewriteCommandId()));
    // Waits for the request field before using it, since running the command does not mean that
    // the dialog is already built.
    ASSERT_TRUE(waitUntil([&] { return part<QPlainTextEdit>(QStringLiteral("aiRewriteRequest")) != nullptr; }));
    part<QPlainTextEdit>(QStringLiteral("aiRewriteRequest"))->setPlainText(QStringLiteral("归为一类"));
    if (c.toPreview) {
      ASSERT_TRUE(waitForTap(QStringLiteral("开始改写")));
      ASSERT_TRUE(waitUntil([&] { return part<QLabel>(QStringLiteral("aiRewriteAfter_0")) != nullptr; }, 5000));
    }
    ASSERT_TRUE(waitForTap(c.leave));
    ASSERT_TRUE(dialogGone());
    EXPECT_EQ(shape(), kIons);
    EXPECT_EQ(steps(), before);
  }
}

// In an 840-px window both dialogs keep their presets at full height, their texts whole and
// their buttons inside the window; what does not fit scrolls in the card's body.
TEST_F(RewritePage, DialogsFitAnEightHundredFortyPixelWindow) {
  struct Case {
    const char* name;
    QString command;
    QStringList buttons;
    QStringList whole;  // names of the parts that must not be squeezed
  };
  QStringList chips;
  // Takes the chip names from the preset list, so a preset added later is measured as well.
  for (int i = 0; i < aiRewritePresets().size(); ++i) chips << QStringLiteral("aiRewriteChip_%1").arg(i);
  const Case cases[] = {
      {"rewrite", AiRewritePage::rewriteCommandId(), {QStringLiteral("取消"), QStringLiteral("开始改写")},
       chips + QStringList{QStringLiteral("aiRewriteRequest")}},
      {"restructure", AiRewritePage::restructureCommandId(), {QStringLiteral("取消"), QStringLiteral("开始")},
       {QStringLiteral("aiRestructureExplain"), QStringLiteral("aiRestructureDedupe"), QStringLiteral("aiRestructureLevel")}},
  };
  host->resize(1100, 840);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    open();
    page->canvas()->selection().set({QStringLiteral("k"), QStringLiteral("c")}, QStringLiteral("c"));
    ASSERT_TRUE(page->commandsModule().scope().run(c.command));
    // Sizes and positions mean something only after the opening has finished. The short wait that
    // follows lets pending layout work settle before anything is measured.
    ASSERT_TRUE(waitUntil([&] { return route() && route()->isOpenFinished(); }, 3000));
    QTest::qWait(50);
    for (const QString& name : c.whole) {
      SCOPED_TRACE(name.toStdString());
      QWidget* w = part<QWidget>(name);
      ASSERT_NE(w, nullptr);
      // A wrapping label needs more height the narrower it is, so its need is taken at its present
      // width. Other widgets are held to their size hint, capped by their maximum height, because
      // a widget with a lower maximum can never reach its hint.
      const int wanted = w->hasHeightForWidth() ? w->heightForWidth(w->width())
                                                : std::min(w->sizeHint().height(), w->maximumHeight());
      EXPECT_GE(w->height(), wanted);
    }
    for (const QString& label : c.buttons) {
      SCOPED_TRACE(label.toStdString());
      kit::AppGlassDialogAction* button = nullptr;
      for (auto* a : route()->findChildren<kit::AppGlassDialogAction*>())
        if (a->text() == label) button = a;
      ASSERT_NE(button, nullptr);
      // Translates the button into host coordinates and demands the whole rectangle inside the
      // window. The height check after it catches a button that is inside but squashed.
      const QRect at(button->mapTo(host.get(), QPoint(0, 0)), button->size());
      EXPECT_TRUE(host->rect().contains(at)) << at.top() << ".." << at.bottom();
      EXPECT_EQ(button->height(), button->sizeHint().height());
    }
    ASSERT_TRUE(tap(QStringLiteral("取消")));
    ASSERT_TRUE(dialogGone());
  }
}

// Apply, undo, a later edit and the revert: the map after each sequence.
TEST_F(RewritePage, RestructureApplyUndoAndRevert) {
  // The dedupe folds n2 into n1, which keeps its id and child and joins the contents as "快；失活".
  // The order pass then reverses n1, k, c into c, k, n1. Unlike a rewrite, the topics keep their
  // ids, so no "*" appears.
  const QString restructured = QStringLiteral("r:生理(a:离子(c:钙泵,k:钾通道,n1:钠 通道[快；失活](o:开放)))");
  const QString edited = QStringLiteral("r:生理(a:离子(c:钙泵,k:钾通道,n1:钠 通道[快；失活](o:开放)),x:新)");
  auto addTopic = [](RewritePage& t) {
    // Goes through the page's edit path, so the new topic counts as an undo step of its own and as
    // a change made after the restructure.
    t.page->edits().applyEdit([](MindMapDocument& d, editing::SelectionOwner&) {
      d.rootNode.children.emplace_back(QStringLiteral("x"), QStringLiteral("新"));
      return EditOutcome::changedWith();
    });
  };
  auto revert = [](RewritePage& t, const QString& answer) {
    ASSERT_TRUE(t.page->commandsModule().scope().run(AiRewritePage::revertCommandId()));
    // An empty answer means that no question is expected and the command acts by itself. Otherwise
    // the named button is pressed and the dialog has to close.
    if (!answer.isEmpty()) {
      ASSERT_TRUE(t.waitForTap(answer));
      ASSERT_TRUE(t.dialogGone());
    }
  };
  struct Case {
    const char* name;
    std::function<void(RewritePage&)> after;  // what happens after the restructure is applied
    QString map;
    int addedSteps;
    bool canRevert;
  };
  // A revert is an edit of its own and adds a step instead of removing one: restructure plus
  // revert makes 2, and with an edit in between 3. Undoing the restructure takes the count back to
  // 0 but keeps the revert on offer. Once a revert has run it is used up, even if undo brings the
  // restructured map back. Declining the question leaves it available.
  const Case cases[] = {
      {"applied", [](RewritePage&) {}, restructured, 1, true},
      {"undone", [](RewritePage& t) { t.page->undo(); }, kIons, 0, true},
      {"reverted at once, without a question", [&](RewritePage& t) { revert(t, {}); }, kIons, 2, false},
      {"reverted, then undone", [&](RewritePage& t) {
         revert(t, {});
         t.page->undo();
       }, restructured, 1, false},
      {"edited, then reverted after the question", [&](RewritePage& t) {
         addTopic(t);
         revert(t, QStringLiteral("撤回"));
       }, kIons, 3, false},
      {"edited, revert declined", [&](RewritePage& t) {
         addTopic(t);
         revert(t, QStringLiteral("取消"));
       }, edited, 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    open();
    const int before = steps();
    restructureAndApply();
    EXPECT_EQ(shape(), restructured);
    c.after(*this);
    // Some sequences end with work that finishes later, so the map is awaited instead of read
    // once. The step count and the revert state are compared only after that.
    EXPECT_TRUE(waitUntil([&] { return shape() == c.map; }, 3000)) << shape().toStdString();
    EXPECT_EQ(steps(), before + c.addedSteps);
    EXPECT_EQ(rewrite->canRevertRestructure(), c.canRevert);
  }
}

TEST_F(RewritePage, RestructurePreviewAndItsRefusals) {
  open();
  const int before = steps();
  ASSERT_TRUE(page->commandsModule().scope().run(AiRewritePage::restructureCommandId()));
  ASSERT_TRUE(waitUntil([&] { return part<QComboBox>(QStringLiteral("aiRestructureLevel")) != nullptr; }));
  auto* level = part<QComboBox>(QStringLiteral("aiRestructureLevel"));
  EXPECT_EQ(level->count(), 3);
  EXPECT_EQ(level->currentText(), QStringLiteral("1 级主题"));
  // The counts in the text come from the map: n1, o, k, n2 and c make 5 topics, all under the
  // single level 1 topic, hence 1 group.
  EXPECT_EQ(part<QLabel>(QStringLiteral("aiRestructureExplain"))->text(),
            QStringLiteral("1 级主题及以上的文字和顺序保持原样；每个1 级主题下面的内容（共 5 个主题，分 1 组）按复习逻辑重新排序、重新归属，可能新建分组主题。各组之间不会互相挪内容。"));
  // A level without groups.
  level->setCurrentIndex(2);
  // Index 2 is a level with nothing beneath it to reorder. The refusal is there right after the
  // tap, so no wait is needed, and the dialog stays usable for the next attempt.
  ASSERT_TRUE(tap(QStringLiteral("开始")));
  EXPECT_EQ(part<QLabel>(QStringLiteral("aiRestructureError"))->text(), QStringLiteral("这一级下面没有可以重排的内容，换一级试试"));
  // Consent refused: nothing is sent.
  level->setCurrentIndex(1);
  privacy->setAiDataUploadAllowed(false);
  ASSERT_TRUE(tap(QStringLiteral("开始")));
  // Asking for consent is a coroutine, so this error is awaited, unlike the one before it.
  // Comparing the text matters because the label still holds the earlier message.
  ASSERT_TRUE(waitUntil([&] {
    return part<QLabel>(QStringLiteral("aiRestructureError"))->text() == QStringLiteral("AI 数据授权未开启，无法将节点内容发送至云端处理");
  }));
  EXPECT_EQ(requestCount("/api/rewrite_nodes"), 0);
  privacy->setAiDataUploadAllowed(true);
  // Without the dedupe pass: one step, the preview, and a discard.
  part<QCheckBox>(QStringLiteral("aiRestructureDedupe"))->setChecked(false);
  ASSERT_TRUE(tap(QStringLiteral("开始")));
  ASSERT_TRUE(waitUntil([&] { return part<QLabel>(QStringLiteral("aiRestructureHeader")) != nullptr; }, 5000));
  // With the dedupe off, the near-duplicates both stay and the count remains 5.
  EXPECT_EQ(part<QLabel>(QStringLiteral("aiRestructureHeader"))->text(), QStringLiteral("完成 1 / 1 组，主题数 5 → 5"));
  // The siblings are reversed and 开放 stays under its own parent. The outline shows titles only, so
  // the contents 快 and 失活 do not appear.
  EXPECT_EQ(part<QLabel>(QStringLiteral("aiRestructureAfter_0"))->text(),
            QStringLiteral("• 钙泵\n• 钠通道\n• 钾通道\n• 钠 通道\n    • 开放"));
  // One request for one pass. It also confirms that the two refused attempts earlier in this test
  // sent nothing.
  EXPECT_EQ(requestCount("/api/rewrite_nodes"), 1);
  ASSERT_TRUE(tap(QStringLiteral("放弃")));
  ASSERT_TRUE(dialogGone());
  EXPECT_EQ(shape(), kIons);
  EXPECT_EQ(steps(), before);
  EXPECT_FALSE(rewrite->canRevertRestructure());

  // A map one level deep has nothing to restructure.
  open(QStringLiteral("r:根(a:甲,b:乙)"));
  // The two topics sit right under the root and have no children, so the command answers with a
  // toast and opens no dialog.
  ASSERT_TRUE(page->commandsModule().scope().run(AiRewritePage::restructureCommandId()));
  EXPECT_TRUE(waitUntil([&] { return toasts.contains(QStringLiteral("导图层级太少，没有可以重排的内容")); }));
  EXPECT_EQ(route(), nullptr);
}

// The dialogs' notes name the page's undo key as the user bound it, and no key without one.
TEST_F(RewritePage, TheNotesNameTheUsersOwnUndoKey) {
  struct Case {
    const char* name;
    std::optional<QList<QKeySequence>> undo;  // nothing: the page's own key
    const char* undoText;
  };
  const Case cases[] = {{"the default", std::nullopt, "撤销（Ctrl+Z）"},
                        {"the user's own", QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Z)}, "撤销（Ctrl+Alt+Z）"},
                        {"no key", QList<QKeySequence>{}, "撤销"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QHash<QString, QList<QKeySequence>> custom;
    // Leaving the entry out and inserting an empty list are different things: without an entry the
    // page's own Ctrl+Z applies, while an empty list takes the key away and the notes must then
    // say just "撤销".
    if (c.undo) custom.insert(QStringLiteral("undo"), *c.undo);
    // Set before open, so that the page and its dialogs are built with the binding already in
    // place.
    hz::test::windowRegistryOf(*host).setCustomShortcuts(custom);
    open();
    const QString undo = QString::fromUtf8(c.undoText);

    page->canvas()->selection().set({QStringLiteral("k"), QStringLiteral("c")}, QStringLiteral("c"));
    ASSERT_TRUE(page->commandsModule().scope().run(AiRewritePage::rewriteCommandId()));
    ASSERT_TRUE(waitUntil([&] { return part<QLabel>(QStringLiteral("aiRewriteNote")) != nullptr; }));
    // Checks the end of the note only, which is where the key is named; the wording before it may
    // change without touching this test.
    EXPECT_TRUE(part<QLabel>(QStringLiteral("aiRewriteNote"))->text().endsWith(QStringLiteral("接受后可以用") + undo + QStringLiteral("恢复。")))
        << part<QLabel>(QStringLiteral("aiRewriteNote"))->text().toStdString();
    ASSERT_TRUE(waitForTap(QStringLiteral("取消")));
    ASSERT_TRUE(dialogGone());

    ASSERT_TRUE(page->commandsModule().scope().run(AiRewritePage::restructureCommandId()));
    ASSERT_TRUE(waitUntil([&] { return part<QLabel>(QStringLiteral("aiRestructureNote")) != nullptr; }));
    EXPECT_TRUE(part<QLabel>(QStringLiteral("aiRestructureNote"))->text().endsWith(QStringLiteral("也可以用") + undo + QStringLiteral("。")))
        << part<QLabel>(QStringLiteral("aiRestructureNote"))->text().toStdString();
    ASSERT_TRUE(waitForTap(QStringLiteral("取消")));
    ASSERT_TRUE(dialogGone());

    // The question before a revert over later edits.
    restructureAndApply();
    // A revert straight after the restructure asks nothing. This later edit is what brings up the
    // question whose text is checked.
    page->edits().applyEdit([](MindMapDocument& d, editing::SelectionOwner&) {
      d.rootNode.children.emplace_back(QStringLiteral("x"), QStringLiteral("新"));
      return EditOutcome::changedWith();
    });
    ASSERT_TRUE(page->commandsModule().scope().run(AiRewritePage::revertCommandId()));
    kit::AppGlassAlertDialog* question = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (question = host->findChild<kit::AppGlassAlertDialog*>()) != nullptr; }));
    QStringList texts;
    // Gathers the text of every label in the question, so the check does not depend on which of
    // them holds the message.
    for (const QLabel* l : question->findChildren<QLabel*>()) texts << l->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("AI 重排之后你又做过修改，撤回会把这些修改一起退掉。\n撤回后仍可用") + undo +
                               QStringLiteral("回到现在的样子。确定撤回？")))
        << texts.join(QLatin1Char('|')).toStdString();
    // Declining ends the question without touching the map, and the next row starts from a new
    // page.
    ASSERT_TRUE(waitForTap(QStringLiteral("取消")));
    ASSERT_TRUE(dialogGone());
  }
  // Clears the custom keys again, so the last row's missing undo key does not stay in the window's
  // registry.
  hz::test::windowRegistryOf(*host).setCustomShortcuts({});
}

}  // namespace
}  // namespace hz::mindmap
