// The editor page's dialogs and panels driven as a user drives them, offscreen: tags and the
// tags overview, the floating find panel, links, notes, formulas, attachments and pictures
// with the rules for replaced pictures, and a read-only page that refuses all of it.
#include "base/await.h"
#include "mindmap/page_modules/map_menus.h"
#include "support/window_registry.h"
#include "kit/kit_test_host.h"
#include "kit/menu_driver.h"
#include "kit/ui/glass_text_field.h"
#include "mindmap/panels/find_panel_placement.h"
#include "mindmap/images/node_image_service.h"
#include "mindmap/pictures/node_picture_source.h"
#include "mindmap/panels/picture_releases.h"
#include "mindmap/panels_ui/find_panel_parts.h"
#include "kit/ui/context_menu.h"
#include "mindmap/panels_ui/mind_map_find_replace_dialog.h"
#include "mindmap/panels_ui/mind_map_tags_dialog.h"
#include "mindmap/panels_ui/node_text_context_menu.h"
#include "mindmap/canvas/node_text_editor.h"
#include "mindmap/panels_ui/panel_parts.h"
#include "mindmap/page_modules/map_panels_module.h"
#include "mindmap/page_modules/map_edit_commands.h"
#include "mindmap/editor_page/ravel_mind_map_editor.h"
#include "richtext/core/markdown_color_text_editing_controller.h"
#include "richtext/ui/equation_editor_dialog.h"
#include "richtext/ui/paragraph_controls.h"
#include "richtext/ui/paragraph_settings_dialog.h"
#include "support/await_task.h"
#include "support/test_env.h"
#include "support/widget_input.h"
#include "support/callback_store.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPromise>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <deque>

using namespace hz;
using namespace hz::mindmap;
using hz::kit::test::action;
using hz::kit::test::routeOpen;
using hz::test::click;
using hz::test::typeText;
using hz::test::waitUntil;

namespace {

// Decodes UTF-8 bytes. The parenthesis matters: with a quote directly after the name, the compiler
// would read a literal prefix instead of a call.
QString u8(const char* s) { return QString::fromUtf8(s); }

// r 心脏 ─ a "心衰 heart", b "瓣膜 heart valve", c "冠脉" (tagged " 重点 " with blanks).
const QString kPanelsMap = QStringLiteral(
    R"({"rootNode":{"id":"r","text":"心脏","children":[{"id":"a","text":"心衰 heart"},)"
    R"({"id":"b","text":"瓣膜 heart valve"},{"id":"c","text":"冠脉","tags":[" 重点 "]}]},"title":"心脏"})");

// A picture file outside the picture folder, as a user picks one.
QString writePicture(const QString& path, QColor colour) {
  // Eight pixels a side is enough to decode, and the replacing test reads the width of 8 back from
  // the page's own copy to prove that the copy is still a picture.
  QImage img(8, 8, QImage::Format_RGB32);
  img.fill(colour);
  // A function that returns a value cannot use the ASSERT macros, so a failed save is recorded
  // here and the path is returned all the same.
  EXPECT_TRUE(img.save(path));
  return path;
}

// A page on a themed host with what it showed and asked for.
struct PanelsPage {
  // Members are destroyed in reverse order. The page is declared last and goes first, while the
  // host, the image service and the picture source it holds pointers to still exist. The folder is
  // declared first and is deleted last, after everything that may touch its files.
  QTemporaryDir dir;
  kit::test::Host host{false, QSize(1100, 760)};
  QList<QPair<QString, kit::ToastKind>> toasts;
  // An empty list stands for a user who cancels the picker, so a test must queue a file before
  // each command that is meant to pick one.
  QStringList picks;      // files the picker answers, in order
  int pickerCalls = 0;
  QStringList opened;     // addresses handed to the desktop
  std::unique_ptr<NodePictureSource> pictures;
  std::unique_ptr<MindMapImageService> images;
  // Uploads wait here until the test answers them.
  std::deque<std::shared_ptr<QPromise<std::optional<QString>>>> uploads;
  // While false, an upload ends at once with no address, which the page reports as a network
  // failure. While true, it stays pending until answerUpload. The flag is read at each upload, so
  // it may change after open().
  bool holdUploads = false;
  // Tells whether something outside the page still refers to a picture. It is read once, in
  // open(), so it must be set before that call. Left empty, the page gets no such function at all,
  // which is a case of its own in the released-file test.
  std::function<bool(const QString&)> keptElsewhere;
  QString savedNote;
  std::unique_ptr<RavelMindMapEditor> page;

  // The picture source is built before the image service because the service's dependencies take a
  // raw pointer to it. Both outlive the page.
  PanelsPage() {
    pictures = std::make_unique<NodePictureSource>(dir.filePath(QStringLiteral("mind_map_images")), nullptr);
    MindMapImageService::Deps d;
    d.pictures = pictures.get();
    images = std::make_unique<MindMapImageService>(d);
  }
  QString folder() const { return pictures->folder(); }

  // Builds and shows the page with every service replaced by a recorder or a scripted answer. The
  // lambdas capture this fixture, so it must stay where it is for as long as the page lives.
  void open(bool readOnly = false, const QString& content = kPanelsMap) {
    seams::MindMapEditorParams p;
    p.title = QStringLiteral("心脏");
    p.content = content;
    p.readOnly = readOnly;
    // Saving succeeds without a disk: the JSON is kept for the test to read, and the empty
    // optional means that there was no error, so save() yields true.
    p.store = hz::test::storeOf([this](QString json) -> base::Task<std::optional<QString>> {
      savedNote = json;
      co_return std::nullopt;
    });
    EditorPageServices s;
    s.commands = &hz::test::windowRegistryOf(host);
    s.toast = [this](const QString& t, kit::ToastKind k) { toasts << qMakePair(t, k); };
    // Counts every call, even one that ends in a cancel, so a test can show that a picker was
    // never asked. Files are handed out from the front, one a call.
    s.pickFile = [this](QWidget*, const QString&, const QString&) {
      ++pickerCalls;
      return picks.isEmpty() ? QString() : picks.takeFirst();
    };
    s.openLink = [this](const QUrl& u) {
      opened << u.toString();
      return true;
    };
    s.images = images.get();
    // Both modes end in the same wait on a future, so the page runs the same path whether the
    // answer is immediate or late. The promise is shared because the queue and the suspended
    // coroutine both need it: the queue drops its reference in answerUpload while the coroutine
    // still waits.
    s.uploadPicture = [this](QString) -> base::Task<std::optional<QString>> {
      auto promise = std::make_shared<QPromise<std::optional<QString>>>();
      promise->start();
      if (!holdUploads) {
        promise->addResult(std::nullopt);
        promise->finish();
      } else {
        uploads.push_back(promise);
      }
      co_return co_await base::waitFor(promise->future());
    };
    if (keptElsewhere) s.pictureKeptElsewhere = keptElsewhere;
    // The host is the Qt parent, but the unique pointer owns the page. Resetting it deletes the
    // page early, and the QWidget destructor takes it off the host's child list, so it is not
    // deleted twice.
    page = std::make_unique<RavelMindMapEditor>(std::move(p), std::move(s), &host);
    // The layout makes the page follow the host's size. The find test relies on it when it shrinks
    // the host and expects the page and its panel to follow.
    if (!host.layout()) new QVBoxLayout(&host);
    host.layout()->addWidget(page.get());
    page->show();
    QTest::qWait(30);
  }
  // Answers the oldest pending upload, so answers arrive in the order the uploads began. At least
  // one must be queued, since taking the front of an empty deque is undefined. An empty optional
  // plays a failed upload.
  void answerUpload(std::optional<QString> address) {
    auto promise = uploads.front();
    uploads.pop_front();
    promise->addResult(address);
    promise->finish();
  }
  // Looks the topic up anew on each call, so a check after an edit or an undo sees the current
  // document. The id must exist, because the result is dereferenced without a test.
  RavelNode& node(const char* id) { return *page->document().findNode(u8(id)); }
  int steps() const { return page->state().undoCount(); }
  // Searches every toast since the page was built, since the list is never cleared. A text that
  // was already shown once will match again, so a repeated message needs a count or a look at the
  // last entry.
  bool toasted(const QString& text) const {
    return std::any_of(toasts.begin(), toasts.end(), [&](const auto& t) { return t.first == text; });
  }
  // Waits up to two seconds for a dialog and returns it only once routeOpen agrees that it is
  // open. Null covers both no dialog and one that did not open, so callers check for null before
  // they click.
  kit::GlassRoute* route() {
    kit::GlassRoute* r = nullptr;
    waitUntil([&] { return (r = kit::GlassRoute::topRoute(&host)) != nullptr; }, 2000);
    return routeOpen(r) ? r : nullptr;
  }
  // Presses a dialog action once shown, then waits until the dialog is gone.
  void press(const QString& label) {
    // A failed ASSERT in here leaves only this helper, not the test that called it. The test goes
    // on and fails at its next check, so the label is printed to show which button was meant.
    kit::GlassRoute* r = route();
    ASSERT_NE(r, nullptr) << label.toStdString();
    click(action(r, label));
    // Waits for the top route to differ from the pressed one rather than for no route at all, so
    // the helper also works for a confirmation that lies on top of another dialog.
    ASSERT_TRUE(waitUntil([&] { return kit::GlassRoute::topRoute(&host) != r; }, 2000)) << label.toStdString();
    QTest::qWait(20);
  }
  // The one of its kind that is shown (closed dialogs may linger while they fade).
  template <class W>
  W* shown() {
    // Polls for up to two seconds and gives null if nothing of the type is visible. The search
    // covers the whole host and takes the first visible match, so it is only clear when a single
    // widget of that type is on show.
    W* w = nullptr;
    waitUntil([&] {
      for (W* c : host.findChildren<W*>()) {
        if (c->isVisible()) return (w = c) != nullptr;
      }
      return false;
    }, 2000);
    return w;
  }
};

// ------------------------------------------------------------------ tags

TEST(EditorPanelsTags, ThreeTopicsTaggedThenTheOverviewDeletesATagInOneStep) {
  PanelsPage f;
  f.open();
  struct Step {
    const char* id;
    const char* typed;
    QStringList tags;  // the topic's tags after saving
  } steps[] = {
      {"a", "重点", {u8("重点")}},
      {"b", "重点", {u8("重点")}},
      {"b", " 考点 ", {u8("重点"), u8("考点")}},
      {"c", "考点", {u8(" 重点 "), u8("考点")}},
  };
  // The steps build on each other. The third adds to what the second saved on b and shows that
  // typed blanks are trimmed. The fourth shows that an entry stored with blanks stays as it was
  // when another tag is added beside it.
  for (const Step& s : steps) {
    SCOPED_TRACE(s.id);
    const int before = f.steps();
    f.page->panels().editTags(u8(s.id));
    auto* dlg = f.shown<MindMapTagEditDialog>();
    ASSERT_NE(dlg, nullptr);
    typeText(dlg->input(), u8(s.typed));
    // Return turns the typed text into a tag inside the dialog. The document changes only with the
    // save button that follows, and by one step for the whole dialog.
    QTest::keyClick(dlg->input(), Qt::Key_Return);
    f.press(QStringLiteral("确定保存"));
    ASSERT_TRUE(waitUntil([&] { return f.steps() == before + 1; }));
    EXPECT_EQ(f.node(s.id).tags, s.tags);
    // Only the tags added in this dialog are remembered, not the topic's full list: after the
    // third step b holds two tags, but one is remembered.
    EXPECT_EQ(f.page->panels().lastAddedTags(), QStringList{u8(s.typed).trimmed()});
  }

  f.page->panels().showTagsOverview();
  auto* overview = f.shown<MindMapTagsOverviewDialog>();
  ASSERT_NE(overview, nullptr);
  // c's " 重点 " is listed under the trimmed tag.
  EXPECT_EQ(overview->headerCounts()->text(), QStringLiteral("共统计到 2 个标签，关联 5 个节点引用"));
  ASSERT_EQ(overview->tagRows().size(), 2);
  EXPECT_EQ(overview->tagRows()[0]->accessibleName(), u8("重点"));

  const int before = f.steps();
  click(overview->tagRows()[0]->findChild<QWidget*>(QStringLiteral("deleteTag")));
  // The confirmation opens above the overview, so two routes are stacked. The count is awaited
  // first, because until then the top route is still the overview and the click would look for the
  // button there.
  ASSERT_TRUE(waitUntil([&] { return kit::GlassRoute::routesOf(&f.host).size() == 2; }));
  ASSERT_TRUE(routeOpen(kit::GlassRoute::topRoute(&f.host)));
  click(action(kit::GlassRoute::topRoute(&f.host), QStringLiteral("删除")));
  ASSERT_TRUE(waitUntil([&] { return f.steps() == before + 1; }));
  // Every entry went, the one with blanks too, so the toast tells the truth.
  for (const char* id : {"a", "b", "c"}) EXPECT_FALSE(f.node(id).tags.contains(u8("重点"))) << id;
  EXPECT_FALSE(f.node("c").tags.contains(u8(" 重点 ")));
  EXPECT_TRUE(f.toasted(QStringLiteral("已从全图中彻底删除「重点」标签")));
  EXPECT_EQ(overview->headerCounts()->text(), QStringLiteral("共统计到 1 个标签，关联 2 个节点引用"));

  // A jump closes the overview and selects the topic.
  QTest::qWait(350);
  // With the first tag gone, the rows that remain belong to the second tag, carried by b and c.
  // The first of them is b, which the selection check below expects.
  click(overview->nodeRows()[0]);
  ASSERT_TRUE(waitUntil([&] { return kit::GlassRoute::topRoute(&f.host) == nullptr; }));
  EXPECT_EQ(f.page->canvas()->primaryId(), u8("b"));

  // One undo brings back every entry the deletion took.
  f.page->undo();
  EXPECT_EQ(f.node("a").tags, QStringList{u8("重点")});
  EXPECT_EQ(f.node("c").tags, (QStringList{u8(" 重点 "), u8("考点")}));
}

TEST(EditorPanelsTags, CancelChangesNothingAndTheTagChipOpensTheEditor) {
  PanelsPage f;
  f.open();
  const int before = f.steps();
  f.page->panels().editTags(u8("a"));
  auto* dlg = f.shown<MindMapTagEditDialog>();
  ASSERT_NE(dlg, nullptr);
  typeText(dlg->input(), u8("未保存"));
  f.press(QStringLiteral("取消"));
  // Leaves time for a late change to show itself before the checks that nothing happened.
  QTest::qWait(350);
  EXPECT_TRUE(f.node("a").tags.isEmpty());
  EXPECT_EQ(f.steps(), before);

  // A tap on c's tag chip on the canvas opens the editor for c.
  MindMapCanvas* canvas = f.page->canvas();
  const auto& cards = canvas->scene().cards();
  const auto it = std::find_if(cards.begin(), cards.end(), [](const SceneCard& c) { return c.node->id == u8("c"); });
  ASSERT_NE(it, cards.end());
  ASSERT_FALSE(it->block->parts.tags.empty());
  // The tag rectangles are relative to their card, so the card's top left corner is added to reach
  // scene coordinates. The view transform then turns the point into canvas pixels, as a click
  // needs, whatever the current pan and zoom are.
  const QPointF scene = it->cardRect().topLeft() + it->block->parts.tags[0].center();
  QTest::mouseClick(canvas, Qt::LeftButton, {}, canvas->viewTransform().map(scene).toPoint());
  dlg = f.shown<MindMapTagEditDialog>();
  ASSERT_NE(dlg, nullptr);
  // The editor starts from the stored entry with its blanks, not from a trimmed copy, so opening
  // it alone does not alter the tag.
  EXPECT_EQ(dlg->state().selectedTags(), QStringList{u8(" 重点 ")});
  f.press(QStringLiteral("取消"));
}

TEST(EditorPanelsTags, TheLastAddedTagsGoOnTheSelectionInOneStep) {
  PanelsPage f;
  f.open();
  f.page->canvas()->selection().set({u8("b"), u8("c")}, u8("c"));
  // Nothing has been added on this new page yet. The tag that c carries from the loaded text does
  // not count as a last added one, so the command only explains itself with a toast.
  f.page->panels().applyLastAddedTags();
  EXPECT_TRUE(f.toasted(u8("还没有加过标签，先用标签对话框加一次")));

  f.page->panels().editTags(u8("a"));
  auto* dlg = f.shown<MindMapTagEditDialog>();
  ASSERT_NE(dlg, nullptr);
  typeText(dlg->input(), u8("重点"));
  // Here Return is not pressed first: text still in the field when the dialog is saved is added as
  // a tag too.
  f.press(QStringLiteral("确定保存"));
  ASSERT_TRUE(waitUntil([&] { return f.page->panels().lastAddedTags() == QStringList{u8("重点")}; }));

  // One topic lacks the tag and one has it. The command must add it to b, leave a without a
  // duplicate, and still count as a single step.
  f.page->canvas()->selection().set({u8("b"), u8("a")}, u8("a"));
  const int before = f.steps();
  f.page->panels().applyLastAddedTags();
  EXPECT_EQ(f.steps(), before + 1);
  EXPECT_EQ(f.node("b").tags, QStringList{u8("重点")});
  EXPECT_EQ(f.node("a").tags, QStringList{u8("重点")});
  EXPECT_TRUE(f.toasted(u8("已添加标签：重点")));
  // Now both topics have the tag, so the second call changes nothing and must not leave an empty
  // step in the undo history.
  f.page->panels().applyLastAddedTags();
  EXPECT_EQ(f.steps(), before + 1);
  EXPECT_TRUE(f.toasted(u8("选中主题已有这些标签")));
}

TEST(EditorPanelsTags, RemovingFromOneTopicTakesExactlyOneEntry) {
  PanelsPage f;
  f.open(false, QStringLiteral(R"({"rootNode":{"id":"r","text":"心脏","children":[)"
                               R"({"id":"a","text":"心衰","tags":["重点","重点"]}]},"title":"心脏"})"));
  f.page->panels().showTagsOverview();
  auto* overview = f.shown<MindMapTagsOverviewDialog>();
  ASSERT_NE(overview, nullptr);
  ASSERT_TRUE(routeOpen(kit::GlassRoute::topRoute(&f.host)));
  // The same tag stored twice on one topic gives two rows, one for each entry. Removing through
  // one row must take one entry and leave the other, where a removal by value would take both.
  ASSERT_EQ(overview->nodeRows().size(), 2);
  const int before = f.steps();
  click(overview->nodeRows()[0]->findChild<QWidget*>(QStringLiteral("removeTag")));
  ASSERT_TRUE(waitUntil([&] { return f.steps() == before + 1; }));
  EXPECT_EQ(f.node("a").tags, QStringList{u8("重点")});
  EXPECT_EQ(overview->nodeRows().size(), 1);
  EXPECT_TRUE(f.toasted(u8("已从此主题移除「重点」标签")));
}

// ------------------------------------------------------------------ find and replace

TEST(EditorPanelsFind, RegexReplaceAllIsOneStepAndHighlightsClearOnClose) {
  PanelsPage f;
  f.open();
  MindMapCanvas* canvas = f.page->canvas();
  QTest::keyClick(canvas, Qt::Key_F, Qt::ControlModifier);
  MindMapFindReplacePanel* panel = f.page->panels().findPanel();
  ASSERT_NE(panel, nullptr);
  EXPECT_TRUE(panel->isVisible());
  EXPECT_EQ(panel->model().currentTab(), FindReplaceTab::find);
  const QSize pageSize = f.page->size();
  // No position has been stored yet, so the expected place comes from the same two functions that
  // the placement test checks with plain numbers: first the opening position, then the limits for
  // the current page size.
  EXPECT_EQ(panel->pos(), findPanelShownPosition(findPanelOpeningPosition(std::nullopt, pageSize), pageSize));
  EXPECT_TRUE(f.page->rect().contains(panel->geometry()));

  // A regular expression that matches both "heart"s; the marking shows the topics and words.
  click(panel->advancedButton());
  click(panel->optionBox(&FindOptions::useRegex));
  ASSERT_TRUE(waitUntil([&] { return panel->model().options().useRegex; }));
  // The field may open with a term already in it, so it is emptied before the pattern is typed. In
  // the pattern the vowel class takes the two letters of "ea", so it matches "heart" in a and in b
  // and nothing in the other topics.
  panel->findField()->edit()->clear();
  typeText(panel->findField()->edit(), QStringLiteral("h[aeiou]+rt"));
  QTest::keyClick(panel->findField()->edit(), Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return panel->model().matches().size() == 2; }));
  QTest::qWait(30);
  // On the canvas Return can add a topic. Three children, as loaded, show that the key stayed in
  // the field.
  EXPECT_EQ(f.page->document().rootNode.children.size(), 3u) << "Enter in the field added a topic";
  EXPECT_EQ(canvas->primaryId(), u8("a"));  // the first result is navigated to
  click(panel->actionButton(QStringLiteral("突出高亮")));
  ASSERT_TRUE(waitUntil([&] { return !f.page->panels().findHighlightIds().isEmpty(); }));
  EXPECT_EQ(f.page->panels().findHighlightIds(), (QStringList{u8("a"), u8("b")}));
  // Two topics match but the word is the same, so it is listed once.
  EXPECT_EQ(f.page->panels().findHighlightWords(), QStringList{u8("heart")});

  // The editor claims Ctrl+F before the window's shortcuts.
  QKeyEvent override(QEvent::ShortcutOverride, Qt::Key_F, Qt::ControlModifier);
  // Qt sends this event before it looks for a shortcut. Accepting it makes Qt deliver the key to
  // the widget as an ordinary key press instead of triggering a shortcut bound to the same keys.
  QApplication::sendEvent(canvas, &override);
  EXPECT_TRUE(override.isAccepted());

  // Ctrl+Alt+F brings the open panel to the replace tab.
  QTest::keyClick(canvas, Qt::Key_F, Qt::ControlModifier | Qt::AltModifier);
  EXPECT_EQ(f.page->panels().findPanel(), panel);
  ASSERT_TRUE(waitUntil([&] { return panel->model().currentTab() == FindReplaceTab::replace; }));
  typeText(panel->replaceField()->edit(), QStringLiteral("♥"));
  const int before = f.steps();
  click(panel->actionButton(QStringLiteral("全部替换")));
  // The button's label carries the number of places to be replaced, so finding it by this text
  // also checks the count shown to the user.
  f.press(QStringLiteral("确定替换 (2处)"));
  ASSERT_TRUE(waitUntil([&] { return f.node("b").text == u8("瓣膜 ♥ valve"); }));
  EXPECT_EQ(f.node("a").text, u8("心衰 ♥"));
  EXPECT_EQ(f.steps(), before + 1);
  EXPECT_TRUE(f.toasted(u8("全部替换完成：共替换 2 处节点内容")));

  // A smaller page keeps the panel inside it.
  f.host.resize(640, 480);
  ASSERT_TRUE(waitUntil([&] { return f.page->width() <= 640; }));
  ASSERT_TRUE(waitUntil([&] { return f.page->rect().contains(panel->geometry()); }));

  // Closing hides the panel and clears what the canvas marks.
  click(panel->closeButton());
  // The accessor reports only an open panel, so null is the sign that it was closed. The panel
  // pointer held above must not be used after this point.
  ASSERT_TRUE(waitUntil([&] { return f.page->panels().findPanel() == nullptr; }));
  EXPECT_TRUE(f.page->panels().findHighlightIds().isEmpty());
  EXPECT_TRUE(f.page->panels().findHighlightWords().isEmpty());

  // One undo takes back the whole replacement.
  f.page->undo();
  EXPECT_EQ(f.node("a").text, u8("心衰 heart"));
  EXPECT_EQ(f.node("b").text, u8("瓣膜 heart valve"));
}

// Ctrl+F with topics selected: the keys typed next go into the find field, whatever the
// search selects meanwhile, and the topics stay as they were. Pressed again while the panel
// is open, after the canvas took the focus back, it gives the field the keys again.
TEST(EditorPanelsFind, CtrlFWithTopicsSelectedTypesIntoTheFindField) {
  // Each round gets its own page, so the selection, the panel and its search term do not carry
  // over from one round to the next.
  for (const bool all : {false, true}) {
    SCOPED_TRACE(all ? "after Ctrl+A" : "one topic");
    PanelsPage f;
    f.open();
    MindMapCanvas* canvas = f.page->canvas();
    canvas->selection().set({u8("b")}, u8("b"));
    canvas->setFocus();
    if (all) QTest::keyClick(canvas, Qt::Key_A, Qt::ControlModifier);
    const QByteArray before = f.page->currentText();
    QTest::keyClick(canvas, Qt::Key_F, Qt::ControlModifier);
    MindMapFindReplacePanel* panel = f.page->panels().findPanel();
    ASSERT_NE(panel, nullptr);
    QLineEdit* field = panel->findField()->edit();
    // After the first frame the field has the focus and the selected topic's text is searched.
    ASSERT_TRUE(waitUntil([&] { return !panel->model().matches().empty(); }));
    QTest::qWait(30);
    // Asks the host for its focus widget, not the application. Qt answers this for a window even
    // when it is not the active one, which an offscreen window may not be.
    ASSERT_NE(f.host.focusWidget(), nullptr);
    // The keys go to whichever widget holds the focus, not straight to the field. Sent to the
    // field directly, they would arrive there even if the canvas had kept the focus, and the test
    // would prove nothing.
    QTest::keyClicks(f.host.focusWidget(), "xyz");
    EXPECT_TRUE(field->text().endsWith(QStringLiteral("xyz"))) << field->text().toStdString();
    // The term it opened with was selected: the typed keys replace it.
    EXPECT_EQ(field->text(), QStringLiteral("xyz"));
    EXPECT_TRUE(canvas->editingId().isEmpty());
    // Comparing the whole serialized text catches any edit the keys could have caused on the
    // canvas, not only one to the selected topic.
    EXPECT_EQ(f.page->currentText(), before);

    // The canvas takes the focus; Ctrl+F hands it back to the field.
    canvas->setFocus();
    QTest::keyClick(canvas, Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(f.page->panels().findPanel(), panel);
    ASSERT_TRUE(waitUntil([&] { return f.host.focusWidget() == field; }));
    QTest::keyClicks(f.host.focusWidget(), "q");
    // Only the end of the text is checked, so the test holds whether the returning focus selects
    // the old term or puts the cursor behind it.
    EXPECT_TRUE(field->text().endsWith(QStringLiteral("q")));
    EXPECT_TRUE(canvas->editingId().isEmpty());
    EXPECT_EQ(f.page->currentText(), before);
  }
}

TEST(EditorPanelsFind, TheAiSearchWithoutAModelMatchesTheSynonymsAndMarksTheTopics) {
  PanelsPage f;
  f.open(false, QStringLiteral(R"({"rootNode":{"id":"r","text":"贫血","children":[)"
                               R"({"id":"a","text":"缺铁性贫血"},{"id":"b","text":"溶血"}]},"title":"贫血"})"));
  f.page->panels().showFindReplace(FindReplaceTab::find);
  MindMapFindReplacePanel* panel = f.page->panels().findPanel();
  ASSERT_NE(panel, nullptr);
  click(panel->findField()->clearButton());
  typeText(panel->findField()->edit(), QStringLiteral("Fe"));
  click(panel->actionButton(QStringLiteral("AI检索")));
  // Both conditions are needed: matches may be there while the search is still running, and an
  // idle model alone is also the state before the search starts.
  ASSERT_TRUE(waitUntil([&] { return !panel->model().matches().empty() && !panel->model().isSearching(); }));
  ASSERT_EQ(panel->model().matches().size(), 1u);
  // The letters "Fe" are in none of the three topics, so a plain search would find nothing. The
  // match comes from the related word, which only the text of a contains, and the match type names
  // that word.
  EXPECT_EQ(panel->model().matches()[0].matchType, QStringLiteral("AI关联词: 铁"));
  EXPECT_EQ(f.page->panels().findHighlightIds(), QStringList{u8("a")});
  EXPECT_EQ(f.page->canvas()->primaryId(), u8("a"));
}

TEST(EditorPanelsFind, PanelPlacement) {
  // Two stages are checked. A stored place is taken only if its x lies from 20 to the width less
  // 380: at 1100 the limit is 720, so 721 falls back to the default. The shown place then limits y
  // to between 40 and the height less 120: at 760 that is 640, so 700 becomes 640. On the 300 by
  // 100 page both upper limits fall below the lower ones, and the lower ones win with 20 and 40.
  struct Case {
    std::optional<QPoint> stored;
    QSize editor;
    QPoint opening;
    QPoint shown;
  } cases[] = {
      {std::nullopt, {1100, 760}, {530, 90}, {530, 90}},
      {std::nullopt, {500, 400}, {40, 90}, {40, 90}},    // narrow: not left of 40
      {QPoint(300, 500), {1100, 760}, {300, 500}, {300, 500}},
      {QPoint(721, 200), {1100, 760}, {530, 90}, {530, 90}},  // beyond width − 380
      {QPoint(19, 200), {1100, 760}, {530, 90}, {530, 90}},   // left of 20
      {QPoint(300, 700), {1100, 760}, {300, 700}, {300, 640}},  // y kept above height − 120
      {QPoint(300, 10), {1100, 760}, {300, 10}, {300, 40}},
      {std::nullopt, {300, 100}, {40, 90}, {20, 40}},    // tiny: the lower bounds win
  };
  for (const Case& c : cases) {
    const QPoint opening = findPanelOpeningPosition(c.stored, c.editor);
    EXPECT_EQ(opening, c.opening) << c.editor.width() << " " << (c.stored ? c.stored->x() : -1);
    EXPECT_EQ(findPanelShownPosition(opening, c.editor), c.shown) << c.editor.width();
  }
}

// ------------------------------------------------------------------ links, notes, formulas, attachments

TEST(EditorPanelsLinks, HyperlinkSetThenOpenedByTheLinkRules) {
  PanelsPage f;
  const QString pdf = f.dir.filePath(QStringLiteral("讲义.pdf"));
  const QString script = f.dir.filePath(QStringLiteral("run.sh"));
  // The files are empty but must exist, since the link rules are tested on real local paths. Each
  // is closed when its turn of the loop ends.
  for (const QString& p : {pdf, script}) {
    QFile file(p);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  f.open();
  struct Case {
    QString typed;
    std::optional<QString> stored;
    const char* answer;  // the confirmation's button; nullptr: none expected
    QStringList opened;
  } cases[] = {
      {QStringLiteral("  https://example.com/a  "), QStringLiteral("https://example.com/a"), nullptr,
       {QStringLiteral("https://example.com/a")}},
      {QUrl::fromLocalFile(pdf).toString(), QUrl::fromLocalFile(pdf).toString(), "打开",
       {QUrl::fromLocalFile(pdf).toString()}},
      {script, script, nullptr, {}},  // a script is never handed to the desktop
      {QStringLiteral("   "), std::nullopt, nullptr, {}},
  };
  // All cases run on the same topic of one page, so their order counts: the blank one comes last
  // and finds the script's path to clear, which is why it too is one undo step.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed.toStdString());
    const int before = f.steps();
    f.page->panels().editHyperlink(u8("a"));
    auto* field = f.shown<kit::AppGlassTextField>();
    ASSERT_NE(field, nullptr);
    // The field opens with the link the topic has from the case before. Without clearing it, the
    // new text would be added to the old.
    field->lineEdit()->selectAll();
    field->lineEdit()->del();
    typeText(field->lineEdit(), c.typed);
    f.press(QStringLiteral("确定"));
    ASSERT_TRUE(waitUntil([&] { return f.steps() == before + 1; }));
    EXPECT_EQ(f.node("a").hyperlink, c.stored);
    // The record is shared by all cases, so it is emptied to compare only what this case opens.
    f.opened.clear();
    // A topic without a link has no link mark on its card, so there is nothing to tap.
    if (!c.stored) continue;

    // A tap on the link mark of the card opens it.
    QTest::qWait(50);
    MindMapCanvas* canvas = f.page->canvas();
    const auto& cards = canvas->scene().cards();
    const auto it = std::find_if(cards.begin(), cards.end(), [](const SceneCard& k) { return k.node->id == u8("a"); });
    ASSERT_NE(it, cards.end());
    ASSERT_FALSE(it->block->parts.link.isNull());
    const QPointF scene = it->cardRect().topLeft() + it->block->parts.link.center();
    QTest::mouseClick(canvas, Qt::LeftButton, {}, canvas->viewTransform().map(scene).toPoint());
    if (c.answer) {
      kit::GlassRoute* r = f.route();
      ASSERT_NE(r, nullptr);
      // A local file needs the user's consent, so at this point the confirmation is open and
      // nothing may have reached the desktop.
      EXPECT_TRUE(f.opened.isEmpty()) << "opened before the user agreed";
      f.press(u8(c.answer));
    }
    QTest::qWait(50);
    EXPECT_EQ(f.opened, c.opened);
  }
}

TEST(EditorPanelsNotes, TextNoteFormulaAndAttachment) {
  PanelsPage f;
  f.open();
  // The note: trimmed; a cancelled dialog changes nothing.
  int before = f.steps();
  f.page->panels().editTextNote(u8("a"));
  auto* field = f.shown<kit::AppGlassTextField>();
  ASSERT_NE(field, nullptr);
  typeText(field->textEdit(), u8("  病因：缺血  "));
  f.press(QStringLiteral("保存"));
  ASSERT_TRUE(waitUntil([&] { return f.steps() == before + 1; }));
  EXPECT_EQ(f.node("a").content, u8("病因：缺血"));
  f.page->panels().editTextNote(u8("a"));
  f.press(QStringLiteral("取消"));
  QTest::qWait(350);
  // This dialog was cancelled, so the trimmed text of the first one must still be there and no
  // second step may exist.
  EXPECT_EQ(f.node("a").content, u8("病因：缺血"));
  EXPECT_EQ(f.steps(), before + 1);

  // The formula, then a blank one that clears it.
  struct Formula {
    QString typed;
    std::optional<QString> stored;
    QString toast;
  } formulas[] = {
      {QStringLiteral("  E=mc^2 "), QStringLiteral("E=mc^2"), u8("已插入 LaTeX 公式")},
      {QStringLiteral("   "), std::nullopt, u8("已清除公式")},
  };
  // The order matters: the blank formula can only show that it clears something because the first
  // case stored one on the same topic.
  for (const Formula& c : formulas) {
    before = f.steps();
    f.page->panels().insertEquation(u8("b"));
    auto* dlg = f.shown<richtext::EquationEditorDialog>();
    ASSERT_NE(dlg, nullptr);
    ASSERT_TRUE(routeOpen(kit::GlassRoute::topRoute(&f.host)));
    dlg->input()->setPlainText(c.typed);
    click(dlg->confirmButton());
    ASSERT_TRUE(waitUntil([&] { return f.node("b").equation == c.stored; }));
    EXPECT_EQ(f.steps(), before + 1);
    EXPECT_TRUE(f.toasted(c.toast));
    ASSERT_TRUE(waitUntil([&] { return kit::GlassRoute::topRoute(&f.host) == nullptr; }));
  }

  // An attachment: the file becomes the link, a blank note names it; a topic with a note keeps it.
  const QString file = f.dir.filePath(QStringLiteral("心电图.pdf"));
  {
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  }
  struct Attach {
    const char* id;
    QString note;
  } attaches[] = {{"c", u8("📎 附件: 心电图.pdf")}, {"a", u8("病因：缺血")}};
  // Topic c has no note, so the attachment writes one with the file's name. Topic a still has the
  // note saved at the start of this test, which must survive while the link is set.
  for (const Attach& c : attaches) {
    f.picks = {file};
    before = f.steps();
    f.page->panels().addAttachment(u8(c.id));
    // No waiting is needed here: the scripted picker answers within the call, so the link, the
    // note and the undo step are in place when addAttachment returns.
    EXPECT_EQ(f.node(c.id).hyperlink, file);
    EXPECT_EQ(f.node(c.id).content, c.note);
    EXPECT_EQ(f.steps(), before + 1);
  }
  EXPECT_EQ(f.toasts.last(), qMakePair(u8("已为节点关联附件：心电图.pdf"), kit::ToastKind::Success));
  // A voice memo picked twice keeps the second file.
  for (const char* name : {"一.m4a", "二.m4a"}) {
    const QString memo = f.dir.filePath(u8(name));
    {
      QFile out(memo);
      ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    }
    f.picks = {memo};
    before = f.steps();
    f.page->panels().addVoiceMemo(u8("b"));
    EXPECT_EQ(f.node("b").voiceMemoPath, memo);
    EXPECT_EQ(f.steps(), before + 1);
  }
  // A cancelled picker is silent.
  const int toastCount = static_cast<int>(f.toasts.size());
  // Every queued file has been taken by now, so the picker returns an empty path, which the page
  // treats as a cancel. Topic b never had a link and must not get one.
  f.page->panels().addAttachment(u8("b"));
  EXPECT_EQ(f.toasts.size(), toastCount);
  EXPECT_FALSE(f.node("b").hyperlink.has_value());
}

// ------------------------------------------------------------------ pictures

TEST(EditorPanelsPictures, ReplacingKeepsTheOldFileWhileTheHistoryHoldsItAndALateUploadStaysOut) {
  PanelsPage f;
  // Both uploads have to be pending at once, so that the first can be answered after its picture
  // has been replaced.
  f.holdUploads = true;
  f.open();
  const QString one = writePicture(f.dir.filePath(QStringLiteral("one.png")), Qt::red);
  const QString two = writePicture(f.dir.filePath(QStringLiteral("two.png")), Qt::blue);

  int before = f.steps();
  f.picks = {one};
  f.page->panels().addImage(u8("a"));
  ASSERT_TRUE(waitUntil([&] { return f.node("a").imageUrl.has_value(); }));
  const QString first = *f.node("a").imageUrl;
  EXPECT_TRUE(first.startsWith(f.folder())) << first.toStdString();  // a copy in the folder
  EXPECT_EQ(f.steps(), before + 1);

  f.picks = {two};
  f.page->panels().addImage(u8("a"));
  ASSERT_TRUE(waitUntil([&] { return f.node("a").imageUrl != first; }));
  const QString second = *f.node("a").imageUrl;
  // Replacing puts the old copy on the list of released pictures but does not delete it, because
  // an undo can show it again.
  EXPECT_EQ(f.page->panels().releasedPictures(), QStringList{first});
  EXPECT_TRUE(QFile::exists(first)) << "the undo history still shows it";

  // The first upload ends late: the replaced picture does not come back.
  ASSERT_EQ(f.uploads.size(), 2u);
  before = f.steps();
  // The first answer belongs to the replaced picture. The topic no longer shows the copy that was
  // uploaded, so the address is not written and no step is made. The address itself is released
  // instead, as no topic will use it.
  f.answerUpload(QStringLiteral("https://cdn.example.com/one.png"));
  QTest::qWait(30);
  EXPECT_EQ(f.node("a").imageUrl, second);
  EXPECT_EQ(f.steps(), before);
  EXPECT_TRUE(f.page->panels().releasedPictures().contains(QStringLiteral("https://cdn.example.com/one.png")));
  // The second one is the topic's own: its address is a step of its own.
  f.answerUpload(QStringLiteral("https://cdn.example.com/two.png"));
  ASSERT_TRUE(waitUntil([&] { return f.node("a").imageUrl == QStringLiteral("https://cdn.example.com/two.png"); }));
  EXPECT_EQ(f.steps(), before + 1);

  // Undo shows the first copy again: it is still there.
  f.page->undo();
  // Two undos for two steps: the first turns the uploaded address back into the second local copy,
  // the second brings the first picture back.
  f.page->undo();
  EXPECT_EQ(f.node("a").imageUrl, first);
  EXPECT_TRUE(QImage(first).width() == 8);
}

TEST(EditorPanelsPictures, AReleasedFileGoesOnlyWhenNothingRefersToItAndOnlyInsideTheFolder) {
  // The three answers to whether a backup refers to the file. Having no way to ask is kept apart
  // from a plain no, because without an answer the file must stay.
  enum class Kept { noAnswer, nowhere, inABackup };
  struct Case {
    const char* name;
    Kept kept;
    bool otherTopicShowsIt;
    bool outsideFolder;  // the topic showed a file outside the picture folder
    bool removed;        // removed rather than replaced
    bool savedBefore;    // the note was saved while the topic showed it
    bool expectDeleted;
  } cases[] = {
      {"replaced, nothing refers", Kept::nowhere, false, false, false, false, true},
      {"removed, nothing refers", Kept::nowhere, false, false, true, false, true},
      {"no way to ask about backups", Kept::noAnswer, false, false, false, false, false},
      {"a backup refers", Kept::inABackup, false, false, false, false, false},
      {"another topic shows it", Kept::nowhere, true, false, true, false, false},
      {"outside the folder", Kept::nowhere, false, true, true, false, false},
      {"the note holds it", Kept::nowhere, false, false, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QString released;
    {
      PanelsPage f;
      if (c.kept != Kept::noAnswer) {
        const bool backup = c.kept == Kept::inABackup;
        f.keptElsewhere = [backup](const QString&) { return backup; };
      }
      f.open();
      if (c.outsideFolder) {
        released = writePicture(f.dir.filePath(QStringLiteral("outside.png")), Qt::green);
        // Writes the path straight into the topic. Going through the picker would make a copy
        // inside the folder, and the case needs a picture that lies outside it.
        f.page->edits().applyEdit([&](MindMapDocument& doc, editing::SelectionOwner&) {
          doc.findNode(u8("a"))->imageUrl = released;
          return EditOutcome::changedWith();
        });
      } else {
        f.picks = {writePicture(f.dir.filePath(QStringLiteral("one.png")), Qt::red)};
        f.page->panels().addImage(u8("a"));
        ASSERT_TRUE(waitUntil([&] { return f.node("a").imageUrl.has_value(); }));
        released = *f.node("a").imageUrl;
        // The failure toast marks the end of the upload, so no pending answer can change the topic
        // or the released list later in the case.
        ASSERT_TRUE(waitUntil([&] { return f.toasted(u8("网络异常，请检查网络")); }));  // the upload failed
      }
      if (c.savedBefore) {
        ASSERT_TRUE(hz::test::awaitTask(f.page->save(false)));
        // Confirms the precondition of this case: the saved text really contains the path. The
        // topic changes afterwards without another save, so the saved note goes on referring to
        // the file.
        ASSERT_TRUE(documentTextRefersTo(f.savedNote.toUtf8(), released));
      }
      if (c.otherTopicShowsIt) {
        f.page->edits().applyEdit([&](MindMapDocument& doc, editing::SelectionOwner&) {
          doc.findNode(u8("b"))->imageUrl = released;
          return EditOutcome::changedWith();
        });
      }
      if (c.removed) {
        f.page->panels().removeImage(u8("a"));
        EXPECT_FALSE(f.node("a").imageUrl.has_value());
        EXPECT_TRUE(f.toasted(u8("已移除图片并清理深缓存")));
      } else {
        f.picks = {writePicture(f.dir.filePath(QStringLiteral("two.png")), Qt::blue)};
        f.page->panels().addImage(u8("a"));
        ASSERT_TRUE(waitUntil([&] { return f.node("a").imageUrl != released; }));
      }
      EXPECT_TRUE(QFile::exists(released)) << "nothing goes while the page's history holds it";
      // Destroying the page ends its undo history, and only then may released files go. The check
      // must follow inside this scope, since the temporary folder would delete the file anyway
      // when the fixture ends.
      f.page.reset();
      EXPECT_EQ(QFile::exists(released), !c.expectDeleted);
      f.dir.setAutoRemove(true);
    }
  }
}

TEST(EditorPanelsPictures, DocumentReferencesAndLateUploads) {
  MindMapDocument doc;
  doc.rootNode = RavelNode(u8("r"), u8("根"));
  RavelNode a(u8("a"), u8("甲"));
  a.imageUrl = u8("/p/中文 图.png");
  doc.rootNode.children.push_back(a);
  RavelNode f(u8("f"), u8("浮"));
  f.imageUrl = u8("https://x/y.png");
  // Floating topics lie outside the root's tree, so a search of the tree alone would miss this
  // picture and its file could be deleted while still in use.
  doc.floatingNodes.push_back(f);
  struct Case {
    QString reference;
    bool referred;
  } cases[] = {
      {u8("/p/中文 图.png"), true}, {u8("https://x/y.png"), true}, {u8("/p/中文"), false},
      {u8("图.png"), false},        {QString(), false},
  };
  // Only the whole reference counts: the first part of a path or the bare file name is no match,
  // and neither is an empty string.
  for (const Case& c : cases) EXPECT_EQ(documentRefersTo(doc, c.reference), c.referred) << c.reference.toStdString();

  // An upload's result is wanted only while the topic exists and still shows the very file that
  // was uploaded. The two checks below break one condition each: another picture is shown, or the
  // topic is gone.
  EXPECT_TRUE(uploadStillWanted(doc, u8("a"), u8("/p/中文 图.png")));
  EXPECT_FALSE(uploadStillWanted(doc, u8("a"), u8("/p/old.png")));
  EXPECT_FALSE(uploadStillWanted(doc, u8("gone"), u8("/p/中文 图.png")));

  QStringList released;
  // An empty reference and a repeated one are both ignored, so four calls leave two entries in the
  // order they were first released.
  for (const QString& r : {u8("/p/1.png"), u8(""), u8("/p/2.png"), u8("/p/1.png")}) releasePicture(released, r);
  EXPECT_EQ(released, (QStringList{u8("/p/1.png"), u8("/p/2.png")}));
  // The callback says which references are still in use. The others are returned and taken off the
  // list, while those in use stay on it for a later try.
  const QStringList gone = takeUnreferenced(released, [](const QString& r) { return r.endsWith(u8("2.png")); });
  EXPECT_EQ(gone, QStringList{u8("/p/1.png")});
  EXPECT_EQ(released, QStringList{u8("/p/2.png")});
}

// ------------------------------------------------------------------ read-only

TEST(EditorPanelsReadOnly, EveryDialogAndPickerIsRefused) {
  PanelsPage f;
  f.open(true);
  ASSERT_TRUE(f.page->isReadOnly());
  const QByteArray text = f.page->document().toJsonText();
  const std::pair<const char*, std::function<void(RavelMindMapEditor&)>> commands[] = {
      {"tags", [](RavelMindMapEditor& p) { p.panels().editTags(u8("a")); }},
      {"link", [](RavelMindMapEditor& p) { p.panels().editHyperlink(u8("a")); }},
      {"note", [](RavelMindMapEditor& p) { p.panels().editTextNote(u8("a")); }},
      {"formula", [](RavelMindMapEditor& p) { p.panels().insertEquation(u8("a")); }},
      {"picture", [](RavelMindMapEditor& p) { p.panels().addImage(u8("a")); }},
      {"remove picture", [](RavelMindMapEditor& p) { p.panels().removeImage(u8("a")); }},
      {"attachment", [](RavelMindMapEditor& p) { p.panels().addAttachment(u8("a")); }},
      {"voice memo", [](RavelMindMapEditor& p) { p.panels().addVoiceMemo(u8("a")); }},
  };
  // A file is ready in the picker, so a command that slipped past the read-only rule would go on
  // to change the topic instead of looking like a cancel.
  f.picks = {writePicture(f.dir.filePath(QStringLiteral("one.png")), Qt::red)};
  for (const auto& [name, run] : commands) {
    run(*f.page);
    // Gives a dialog that opens late the time to appear before the check that there is none.
    QTest::qWait(60);
    EXPECT_EQ(kit::GlassRoute::topRoute(&f.host), nullptr) << name;
  }
  EXPECT_EQ(f.pickerCalls, 0);
  QTest::keyClick(f.page->canvas(), Qt::Key_F, Qt::ControlModifier);
  // The shortcut and the direct call are both tried, so the refusal is not just a matter of the
  // key being ignored.
  f.page->panels().showFindReplace(FindReplaceTab::replace);
  EXPECT_EQ(f.page->panels().findPanel(), nullptr);
  EXPECT_EQ(f.page->document().toJsonText(), text);
}

// ------------------------------------------------------------------ the text menu

TEST(EditorPanelsTextMenu, ACutFromTheMenuIsOneStepWhileTheEditGoesOn) {
  PanelsPage f;
  f.open();
  f.page->startEditing(u8("a"));
  NodeTextEditor* editor = f.page->canvas()->editor();
  ASSERT_NE(editor, nullptr);
  // Takes the two characters before the blank, so a cut leaves the text starting with that blank,
  // as checked below.
  f.page->canvas()->textController().setSelection(richtext::TextSelection{0, 2});
  // A known text goes on the clipboard first, so the check at the end shows that the cut itself
  // wrote the new one.
  QApplication::clipboard()->setText(u8("x"));
  const int before = f.steps();
  QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(5, 5), editor->mapToGlobal(QPoint(5, 5)));
  // The event goes to the viewport because the editor is a scroll area, where Qt delivers mouse
  // and context menu events to the viewport widget.
  QApplication::sendEvent(editor->viewport(), &menuEvent);
  hz::kit::ContextMenu* menu = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (menu = f.page->menus().openMenu()) != nullptr && routeOpen(menu); }));
  const QList<hz::kit::ContextMenuItem> items = menu->entriesAt(0);
  int cut = -1;
  // The entry is found by its label, so the test does not depend on its place in the menu. The
  // index found is then used for the row in the first panel.
  for (int i = 0; i < items.size(); ++i) {
    if (items[i].label == u8("剪切")) cut = i;
  }
  ASSERT_GE(cut, 0);
  click(menu->panels().value(0)->row(cut));
  ASSERT_TRUE(waitUntil([&] { return f.steps() == before + 1; }));
  EXPECT_EQ(f.node("a").text, u8(" heart"));
  EXPECT_EQ(QApplication::clipboard()->text(), u8("心衰"));
  EXPECT_EQ(f.page->canvas()->editingId(), u8("a"));
  // The document step comes back with one undo once the edit ends.
  f.page->finishEditing();
  // A single undo must be enough. If ending the edit had added a step of its own, this undo would
  // take back only that one and the cut text would remain.
  f.page->state().undo();
  EXPECT_EQ(f.node("a").text, u8("心衰 heart"));
}

// The text menu's study-card entries run the commands their keys run: each adds its card to
// the topic being typed (they did nothing from this menu before).
TEST(EditorPanelsTextMenu, ItsCardEntriesAddTheCardsTheirKeysAdd) {
  const struct {
    const char* label;
    QeltType type;
  } cases[] = {{"添加「联」(衍生关联)", QeltType::vok},
               {"添加「要」(要点汇整)", QeltType::tesk},
               {"添加「散」(发散构想)", QeltType::kivrel}};
  // A new page for each entry lets the check demand exactly one card, with none left over from the
  // entry before.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    PanelsPage f;
    f.open();
    ASSERT_TRUE(f.node("a").qeltAnnotations.empty());
    f.page->startEditing(u8("a"));
    NodeTextEditor* editor = f.page->canvas()->editor();
    ASSERT_NE(editor, nullptr);
    f.page->canvas()->textController().setSelection(richtext::TextSelection{0, 2});
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(5, 5), editor->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(editor->viewport(), &menuEvent);
    hz::kit::ContextMenu* menu = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (menu = f.page->menus().openMenu()) != nullptr && routeOpen(menu); }));
    // Follows the labels from the menu through its submenu, so the entry is reached the way a user
    // reaches it and not by calling the command.
    ASSERT_TRUE(hz::kit::test::tapMenuPath(menu, {u8("智能学习标注"), QString::fromUtf8(c.label)}));
    ASSERT_TRUE(waitUntil([&] { return f.node("a").qeltAnnotations.size() == 1; }));
    EXPECT_EQ(f.node("a").qeltAnnotations[0].type, c.type);
  }
}

// ------------------------------------------------------------------ screens

// The find panel over the page and the tags overview, for a look (written with HZ_SHOT_DIR).
TEST(EditorPanelsShots, FindPanelAndTagsOverview) {
  // Without the variable no picture is written, but the size, position and count checks below run
  // all the same.
  const QString out = qEnvironmentVariable("HZ_SHOT_DIR");
  for (const bool dark : {false, true}) {
    PanelsPage f;
    f.host.setDark(dark);
    f.open();
    f.page->edits().applyEdit([](MindMapDocument& doc, editing::SelectionOwner&) {
      doc.findNode(u8("a"))->tags = {u8("重点"), u8("考点")};
      doc.findNode(u8("b"))->tags = {u8("重点")};
      return EditOutcome::changedWith();
    });
    f.page->panels().showFindReplace(FindReplaceTab::replace);
    MindMapFindReplacePanel* panel = f.page->panels().findPanel();
    ASSERT_NE(panel, nullptr);
    QTest::qWait(100);
    // Grabs the page alone, since the find panel lies within it. The overview further down needs
    // the whole host, where the dialog routes are shown.
    const QImage page = f.page->grab().toImage();
    ASSERT_FALSE(page.isNull());
    EXPECT_EQ(panel->width(), MindMapFindReplacePanel::kWidth);
    EXPECT_TRUE(f.page->rect().contains(panel->geometry()));
    if (!out.isEmpty()) page.save(QDir(out).filePath(dark ? u8("find_panel_dark.png") : u8("find_panel_light.png")));
    f.page->panels().showTagsOverview();
    auto* overview = f.shown<MindMapTagsOverviewDialog>();
    ASSERT_NE(overview, nullptr);
    ASSERT_TRUE(routeOpen(kit::GlassRoute::topRoute(&f.host)));
    EXPECT_EQ(overview->size(), QSize(760, 520));
    // Topic a has two tags, b has one, and c keeps the one from the loaded map, whose blanks do
    // not make it a tag of its own: 2 + 1 + 1 = 4 references to 2 tags.
    EXPECT_EQ(overview->headerCounts()->text(), u8("共统计到 2 个标签，关联 4 个节点引用"));
    if (!out.isEmpty()) {
      const QString name = dark ? u8("tags_overview_dark.png") : u8("tags_overview_light.png");
      f.host.grab().toImage().save(QDir(out).filePath(name));
    }
  }
}

// ------------------------------------------------------------------ paragraphs

TEST(EditorPanelsParagraph, TheWholeSelectionOrTheTopicAlone) {
  // The same three topics are selected in both cases. Opened on b, which is one of them, the
  // dialog applies to all three. Opened on r, which is not, it applies to r alone and leaves the
  // selection's topics as they are.
  struct Case {
    const char* opened;
    QStringList changed;
    QString toast;
  } cases[] = {
      {"b", {u8("a"), u8("b"), u8("c")}, u8("已为 3 个主题应用段落排版")},
      {"r", {u8("r")}, u8("已应用段落排版")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.opened);
    PanelsPage f;
    f.open();
    f.page->canvas()->selection().set({u8("a"), u8("b"), u8("c")}, u8("c"));
    const int before = f.steps();
    f.page->panels().editParagraph(u8(c.opened));
    auto* dlg = f.shown<richtext::ParagraphSettingsDialog>();
    ASSERT_NE(dlg, nullptr);
    ASSERT_TRUE(routeOpen(kit::GlassRoute::topRoute(&f.host)));
    click(dlg->widthTick());  // a fixed width
    click(dlg->applyButton());
    // One step even when three topics change, so a single undo takes the whole change back.
    ASSERT_TRUE(waitUntil([&] { return f.steps() == before + 1; }));
    // Goes through all four topics, so the test fails for one that was changed by mistake as well
    // as for one that was missed.
    for (const char* id : {"r", "a", "b", "c"}) {
      EXPECT_EQ(f.node(id).customWidth.has_value(), c.changed.contains(u8(id))) << id;
    }
    EXPECT_TRUE(f.toasted(c.toast));
  }
}

}  // namespace
