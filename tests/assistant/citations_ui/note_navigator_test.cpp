// Citation navigation over the real note store: a renamed note opened through its alias at
// the cited topic, the picker that binds a lost citation and is not needed the next time,
// the warning when nothing exists, the editor's saves keeping the note whole, and a page
// that goes while a lookup waits.
#include "assistant/citations_ui/note_navigator.h"

#include "engine/ui/window_ui.h"
#include "flashcards/core/note_card_store.h"
#include "kit/kit_test_host.h"
#include "kit/ui/app_toast.h"
#include "kit/ui/glass_text_field.h"
#include "notes/core/note_alias_service.h"
#include "notes/core/note_document_store.h"
#include "notes/core/storage_service.h"
#include "notes/notes_fixture.h"
#include "seams/core/not_available.h"
#include "seams/ui/mind_map_editor_seam.h"
#include "support/await_task.h"

#include <QApplication>
#include <memory>
#include <QLineEdit>
#include <QPointer>

#include <gtest/gtest.h>

using namespace hz::assistant;
using hz::base::Json;
using hz::test::awaitTask;

namespace {

// Keeps the parameters of each createEditor call, so a test can check what the navigator asked for
// and can run the save callbacks in them after the open has ended. The widget it returns is a
// plain empty one.
class RecordingEditors : public hz::seams::MindMapEditorSeam {
 public:
  std::unique_ptr<QWidget> createEditor(hz::seams::MindMapEditorParams p) override {
    params.push_back(std::move(p));
    return std::make_unique<QWidget>();
  }
  std::vector<hz::seams::MindMapEditorParams> params;
};

const char* const kMap = R"({"rootNode":{"text":"心力衰竭","children":[{"text":"治疗"}]}})";

// Members are built in declaration order, and `nav` comes last because deps() takes pointers to
// the ones above it. Moving `nav` up would hand the navigator objects that are not built yet.
struct Citations {
  hz::test::NotesFixture f;
  hz::kit::test::Host host;
  // `host` is the parent and deletes the page at the end. The QPointer turns null when a test
  // deletes the page earlier, so it does not dangle.
  QPointer<QWidget> page = new QWidget(&host);
  RecordingEditors editors;
  hz::flashcards::NoteCardStores cards{f.store(), nullptr};
  std::vector<QWidget*> pushed;
  NoteNavigator* nav = new NoteNavigator(page, deps());

  Citations() {
    page->setGeometry(host.rect());
    page->show();
  }
  // `pushed` holds raw pointers, and the pushEditor callback gives the widgets no parent, so they
  // are freed here. A destructor body runs before the members go, so the fixture is still whole at
  // this point.
  ~Citations() {
    for (QWidget* w : pushed) delete w;
  }
  // Everything here is borrowed from the fixture, and pushEditor captures `this`, so a Citations
  // object has to stay where it was built.
  NoteNavigator::Deps deps() {
    NoteNavigator::Deps d;
    d.store = &f.store();
    d.documents = &f.engine().get<hz::notes::NoteDocuments>();
    d.aliases = &f.engine().get<hz::notes::NoteAliasService>();
    d.cloud = &f.cloud();
    d.cards = &cards;
    d.editors = &editors;
    d.pushEditor = [this](QWidget* w) { pushed.push_back(w); };
    return d;
  }
  // Gives each part of the note its own recognisable value, so that a later save of one part can
  // be checked for leaving the others alone.
  void save(const QString& book, const QString& chapter, const QString& node) {
    hz::notes::NoteContent c;
    c.ravel = kMap;
    c.hasRavel = true;
    c.vok = "v";
    c.kivrel = "[{\"question\":\"q\"}]";
    c.tesk = "[]";
    c.favorites = Json{{"n", true}};
    awaitTask(f.store().saveContent(book, chapter, node, c));
  }
  // Whether `text` shows among the window's toasts; earlier ones are let go on the way.
  bool sawToast(const QString& text) {
    // Each poll looks at the current toast. One with another text is told to expire so that the
    // next can follow, and the isLeaving() check avoids telling it twice. Skipped toasts are gone,
    // so several calls in one test must follow the order in which the toasts appear.
    return hz::test::waitUntil([this, text] {
      auto* host = hz::kit::ToastHost::of(&this->host);
      if (!host || !host->current()) return false;
      if (host->current()->message() == text) return true;
      if (!host->current()->isLeaving()) host->expireCurrent();
      return false;
    });
  }
};

}  // namespace

TEST(NoteNavigator, ACitedOldTitleOpensTheRenamedNoteAtTheTopic) {
  Citations c;
  c.save("内科学", "心血管", "慢性心衰");
  // The note is stored as 慢性心衰 alone; this record is what leads a citation of 心力衰竭 to it.
  awaitTask(c.f.engine().get<hz::notes::NoteAliasService>().recordRenameNode("内科学", "慢性心衰", "内科学", "心力衰竭"));
  // The heading path has two lines. The focus text expected below is the second one without its
  // number: 二、心力衰竭的药物治疗原则 becomes 心力衰竭的药物治疗原则.
  awaitTask(c.nav->openNoteTask("内科学", "心血管", "心力衰竭", QStringLiteral("概述\n二、心力衰竭的药物治疗原则")));
  ASSERT_EQ(c.editors.params.size(), 1u);
  ASSERT_EQ(c.pushed.size(), 1u);
  // A reference into the vector stays valid here because no further editor is opened in this test.
  const hz::seams::MindMapEditorParams& p = c.editors.params[0];
  EXPECT_EQ(p.content, QString::fromUtf8(kMap));
  EXPECT_EQ(p.title, "慢性心衰");
  EXPECT_EQ(p.nodeTitle, std::nullopt);
  EXPECT_EQ(p.bookTitle, QStringLiteral("内科学"));
  EXPECT_EQ(p.chapterTitle, QStringLiteral("心血管"));
  EXPECT_EQ(p.focusNodeText, QStringLiteral("心力衰竭的药物治疗原则"));
  EXPECT_EQ(p.themeColor, QColor::fromRgba(0xFF2196F3));
  EXPECT_FALSE(p.readOnly);
  EXPECT_FALSE(p.isLocalFile);
  EXPECT_TRUE(p.store && p.cardStore && p.onOpenFlashcardReview);
  // The toast names the title as it was cited, while the editor's title above is the present one.
  EXPECT_TRUE(c.sawToast("正在打开「心力衰竭」…"));

  // The editor's saves change only their own part of the renamed note.
  const QString edited = R"({"rootNode":{"text":"慢性心衰"}})";
  EXPECT_EQ(awaitTask(p.store->save(edited)), std::nullopt);
  EXPECT_EQ(awaitTask(p.cardStore->save(R"([{"front":"a","back":"b"}])")), std::nullopt);
  // Reading back from the store under the present title shows where the saves went: ravel and tesk
  // are new, and the other three parts still hold what save() wrote.
  const auto stored = awaitTask(c.f.store().loadContent("内科学", "心血管", "慢性心衰"));
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->value("ravel", ""), edited.toStdString());
  EXPECT_EQ(stored->value("tesk", ""), R"([{"front":"a","back":"b"}])");
  EXPECT_EQ(stored->value("kivrel", ""), "[{\"question\":\"q\"}]");
  EXPECT_EQ(stored->value("vok", ""), "v");
  EXPECT_EQ((*stored)["favorites"], (Json{{"n", true}}));
}

TEST(NoteNavigator, ThePickerBindsALostCitationOnceAndForAll) {
  Citations c;
  // The note of the other book is saved between the two of the cited book, so plain saving order
  // would not pass the check on the first two entries.
  c.save("生理学", "", "血液循环");
  c.save("病理学", "", "循环障碍");
  c.save("生理学", "", "呼吸");
  NoteMappingPicker* picker = nullptr;
  QObject::connect(c.nav, &NoteNavigator::pickerShown, [&picker](NoteMappingPicker* p) { picker = p; });
  awaitTask(c.nav->openNoteTask("生理学", "", "循环生理", QStringLiteral("一、循环")));
  ASSERT_NE(picker, nullptr);
  EXPECT_TRUE(c.editors.params.empty());
  EXPECT_EQ(picker->explanation(),
            "原名称【循环生理】可能已被重命名。请选择当前对应的思维导图，系统将自动绑定映射并打开：");
  auto books = [&picker] {
    QStringList out;
    for (const Json& n : picker->shown()) out << QString::fromStdString(n.value("bookTitle", "") + "/" + n.value("nodeTitle", ""));
    return out;
  };
  // The cited book first.
  ASSERT_EQ(picker->shown().size(), 3u);
  EXPECT_EQ(books().mid(0, 2), QStringList({"生理学/血液循环", "生理学/呼吸"}));
  // Typing into the field has to filter just as setQuery does. The spaces around the word do not
  // count, and 呼吸 drops out because neither its title nor its book contains 循环.
  picker->searchField()->lineEdit()->setText(" 循环 ");
  EXPECT_EQ(books(), QStringList({"生理学/血液循环", "病理学/循环障碍"}));
  // 病理 occurs in the book title and not in the node title 循环障碍, so the search covers both.
  picker->setQuery("病理");
  EXPECT_EQ(books(), QStringList({"病理学/循环障碍"}));
  picker->setQuery("不存在");
  EXPECT_TRUE(picker->shown().empty());
  EXPECT_EQ(picker->emptyText(), "暂无匹配的思维导图");
  picker->setQuery("血液");
  // The index counts within the filtered list, where 血液 has left one entry. Binding and opening
  // finish later, hence the wait.
  picker->choose(0);
  ASSERT_TRUE(hz::test::waitUntil([&c] { return !c.editors.params.empty(); }));
  EXPECT_EQ(c.editors.params[0].title, "血液循环");
  EXPECT_EQ(c.editors.params[0].focusNodeText, QStringLiteral("一、循环"));  // as given, not refined
  EXPECT_TRUE(c.sawToast("已绑定映射并打开【血液循环】"));

  // The same citation now opens directly.
  picker = nullptr;
  // `picker` was reset to null, so a second showing would be noticed.
  awaitTask(c.nav->openNoteTask("生理学", "", "循环生理", std::nullopt));
  EXPECT_EQ(picker, nullptr);
  ASSERT_EQ(c.editors.params.size(), 2u);
  EXPECT_EQ(c.editors.params[1].title, "血液循环");
  EXPECT_EQ(c.editors.params[1].focusNodeText, std::nullopt);
}

TEST(NoteNavigator, NothingToOpenWarns) {
  Citations c;
  awaitTask(c.nav->openNoteTask("", "", "无此笔记", std::nullopt));
  EXPECT_TRUE(c.editors.params.empty());
  EXPECT_TRUE(c.sawToast("未能找到笔记【无此笔记】（可能已被彻底删除）"));
}

TEST(NoteNavigator, APageGoneDuringTheLookupOpensNothing) {
  Citations c;
  c.f.signIn();
  // The note exists in the cloud and not locally, so the lookup must wait for this delay, and the
  // page is deleted while it does.
  c.f.transport->delayMs = 200;
  c.f.api.put("外科学", "", "疝", Json{{"bookTitle", "外科学"}, {"chapterTitle", ""}, {"nodeTitle", "疝"}, {"ravel", kMap}});
  c.nav->openNote("外科学", "", "疝");
  delete c.page;
  // Nothing signals that an open did not happen, so the test runs the event loop for three times
  // the delay before it looks.
  QTest::qWait(600);
  EXPECT_TRUE(c.editors.params.empty());
  EXPECT_TRUE(c.pushed.empty());
}

TEST(NoteNavigator, TwoCitationsRunTwoLookups) {
  Citations c;
  c.save("内科学", "", "肺炎");
  c.save("内科学", "", "哮喘");
  c.nav->openNote("内科学", "", "肺炎");
  c.nav->openNote("内科学", "", "哮喘");
  ASSERT_TRUE(hz::test::waitUntil([&c] { return c.editors.params.size() == 2; }));
  // Either lookup may finish first, so the titles are sorted before comparing.
  QStringList titles{c.editors.params[0].title, c.editors.params[1].title};
  titles.sort();
  EXPECT_EQ(titles, QStringList({"哮喘", "肺炎"}));
}

TEST(NoteNavigator, WindowWiringWithoutAnEditorSaysSo) {
  hz::test::NotesFixture f;
  hz::kit::test::Host host;
  hz::engine::ui::WindowUi ui(f.engine());
  const NoteNavigator::Deps d = NoteNavigator::depsFor(f.engine(), ui);
  EXPECT_EQ(d.store, &f.store());
  EXPECT_EQ(d.aliases, &f.engine().get<hz::notes::NoteAliasService>());
  EXPECT_EQ(d.cloud, &f.cloud());
  EXPECT_EQ(d.editors, nullptr);  // no mind-map area in this window
  // The note has to exist: without it the lookup would end at the missing note and not get as far
  // as the missing editor.
  hz::notes::NoteContent c;
  c.ravel = kMap;
  awaitTask(f.store().saveContent("内科学", "", "肺炎", c));
  auto* page = new QWidget(&host);
  page->show();
  auto* nav = new NoteNavigator(page, d);
  awaitTask(nav->openNoteTask("内科学", "", "肺炎", std::nullopt));
  EXPECT_TRUE(hz::test::waitUntil([&] {
    auto* toasts = hz::kit::ToastHost::of(&host);
    if (!toasts || !toasts->current()) return false;
    if (toasts->current()->message() == hz::seams::notAvailableYet(QStringLiteral("思维导图编辑器"))) return true;
    if (!toasts->current()->isLeaving()) toasts->expireCurrent();
    return false;
  }));
}
