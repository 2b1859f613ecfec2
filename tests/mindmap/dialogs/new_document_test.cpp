/*
 * Checks the dialogs that ask for a new mind map or Word note, first their naming and path rules
 * as plain functions, then the real widgets driven by mouse and keyboard inside a host widget. A
 * test sets plain fields on a fake services object, whose callbacks answer the folder fetch, the
 * local directory and the folder chooser from them. A dialog runs as a coroutine held by Running:
 * the test waits for its widget, clicks or types, waits for the run to end, and then reads the
 * result. Tests of the full wizard also register makers, which turn the confirmed choice into a
 * page, and collect toasts through a callback.
 */
#include "base/await.h"
#include "engine/ui/document_types.h"
#include "kit/kit_test_host.h"
#include "kit/ui/glass_dialog.h"
#include "kit/ui/glass_dropdown.h"
#include "kit/ui/glass_text_field.h"
#include "mindmap/dialogs/new_document_dialogs.h"
#include "mindmap/export/new_document_rules.h"
#include "seams/ui/document_editor_seam.h"
#include "support/await_task.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace hz::mindmap;
using hz::base::Json;
using hz::kit::test::Running;
using hz::test::waitUntil;

namespace {

// A page handed over once the gate's name changes: a maker that has to wait.
hz::base::Task<std::unique_ptr<QWidget>> pageAfter(QObject* gate, std::unique_ptr<QWidget> page) {
  // QObject sends this signal only when the name really changes, so the gate must get a name other
  // than its present one. The page is a by-value parameter and so lives in the coroutine frame
  // while it is suspended; the gate is a bare pointer and must outlive the wait.
  co_await hz::base::nextSignal(gate, &QObject::objectNameChanged);
  co_return page;
}

// A file that cannot be opened gives the same empty array as an empty file, so this tells
// something only when compared with non-empty content.
QByteArray readDocumentBytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(NewDocumentRules, OfferedFoldersLeaveOutSystemFoldersAndPutMyStudyFirst) {
  // Seventeen entries, of which three survive: 心内科, the number 7 turned into text, and 外科. The
  // others are empty, start with an underscore, hold a slash or backslash, carry a reserved name,
  // or have no name to read. 我的学习 is not in the list and is put in front, which makes four.
  const Json records = Json::parse(R"([{"name":"心内科"},{"name":""},{"name":"_hidden"},{"name":"/root"},
      {"name":"Images"},{"name":"PDF"},{"name":"pdf/images"},{"name":"a/b"},{"name":"a\\b"},{"name":"Temp"},
      {"name":"folders"},{"name":"智能问答"},{"name":"闪卡笔记"},{"id":3},"x",{"name":7},{"name":"外科"}])");
  EXPECT_EQ(offeredFolderNames(records), (QStringList{QStringLiteral("我的学习"), QStringLiteral("心内科"),
                                                      QStringLiteral("7"), QStringLiteral("外科")}));
  // Present already: kept in its place.
  EXPECT_EQ(offeredFolderNames(Json::parse(R"([{"name":"外科"},{"name":"我的学习"}])")),
            (QStringList{QStringLiteral("外科"), QStringLiteral("我的学习")}));
  // An object where a list is expected counts as no folders, and the default folder is still
  // offered.
  EXPECT_EQ(offeredFolderNames(Json::object()), QStringList{QStringLiteral("我的学习")});
}

TEST(NewDocumentRules, WordNoteNamesStayInTheirFolder) {
  QTemporaryDir tmp;
  // The temporary directory takes the place of the user's documents folder, and u1 is the account
  // id that ends the path.
  const QString dir = defaultLocalDocumentsFolder(tmp.path(), QStringLiteral("u1"));
  EXPECT_EQ(dir, tmp.path() + QStringLiteral("/solvane/users/u1"));
  struct Case {
    const char* typed;
    const char* file;
    const char* title;
  };
  // The suffix is matched without regard to case and taken off the title once: a.docx.docx keeps
  // its file name and gets the title a.docx. Slashes become underscores in the file name only, so
  // ../../etc/x cannot leave the folder while its title stays as typed. For two dots the name is
  // the dots plus .docx, hence three dots in a row.
  const Case cases[] = {
      {"  ", "未命名Word笔记.docx", "未命名Word笔记"},
      {"报告.DOCX", "报告.DOCX", "报告"},
      {"a.docx.docx", "a.docx.docx", "a.docx"},
      {"../../etc/x", ".._.._etc_x.docx", "../../etc/x"},
      {"..", "...docx", ".."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    const auto config = localWordNoteConfig(dir, QString::fromUtf8(c.typed));
    // ASSERT leaves the test here when there is no config, so the dereferences below have a value.
    ASSERT_TRUE(config.has_value());
    EXPECT_TRUE(config->isLocal);
    EXPECT_EQ(config->filePath, dir + QLatin1Char('/') + QString::fromUtf8(c.file));
    EXPECT_EQ(config->title, QString::fromUtf8(c.title));
  }
  // Without a folder there is no path to build, so the result is empty rather than a config with a
  // relative path.
  EXPECT_FALSE(localWordNoteConfig(QString(), QStringLiteral("x")));
  // Outer blanks and the suffix both go, and a cloud note carries no file path.
  const WordNoteConfig cloud = cloudWordNoteConfig(QStringLiteral(" 周报.docx "));
  EXPECT_EQ(cloud.title, QStringLiteral("周报"));
  EXPECT_FALSE(cloud.isLocal);
  EXPECT_FALSE(cloud.filePath);

  // The empty file, with its folders; an existing file is left as it is.
  const QString fresh = dir + QStringLiteral("/新.docx");
  ASSERT_TRUE(createEmptyFileIfMissing(fresh));
  EXPECT_TRUE(QFile::exists(fresh));
  EXPECT_EQ(QFileInfo(fresh).size(), 0);
  // Opening for writing does not create folders; this relies on the call for the fresh file having
  // made dir.
  QFile existing(dir + QStringLiteral("/旧.docx"));
  ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
  existing.write("content");
  // Closing flushes the bytes, so the comparison below reads what is really on disk.
  existing.close();
  ASSERT_TRUE(createEmptyFileIfMissing(existing.fileName()));
  EXPECT_EQ(readDocumentBytes(existing.fileName()), QByteArray("content"));
}

// Services under the test's control: folders as given (or failing), the local folder in a
// temporary directory (or failing), and a folder chooser that records its start folders.
struct FakeServices {
  // Deleted with this object, together with the documents made in it, so its paths hold for one
  // test.
  QTemporaryDir tmp;
  // Null means the fetch succeeded but brought no list, which is a different case from
  // foldersFail, where it throws.
  std::optional<Json> folders;
  bool foldersFail = false;
  bool directoryFails = false;
  // Null stands for a chooser the user cancelled.
  std::optional<QString> chosen;
  // Fails only for a non-empty start folder, so a second try without one gets through.
  bool chooserFailsWithStart = false;
  QStringList chooserStarts;

  // The callbacks capture this and read the fields when called, not when made. A test may
  // therefore change a field while its dialog is open, and this object must stay in place as long
  // as a dialog can call back.
  NewDocumentServices make() {
    NewDocumentServices s;
    // The co_return makes the whole body a coroutine, so the throw ends up in the task and reaches
    // whoever awaits it, not the caller of the lambda. The captured pointer lives in the closure
    // and not in the coroutine frame, so the closure has to exist until the task has run.
    s.loadFolders = [this]() -> hz::base::Task<std::optional<Json>> {
      if (foldersFail) throw std::runtime_error("offline");
      co_return folders;
    };
    // A plain function, unlike the folder fetch: its exception goes straight to the caller.
    s.prepareLocalDirectory = [this]() {
      if (directoryFails) throw std::runtime_error("no documents");
      const QString d = defaultLocalDocumentsFolder(tmp.path(), QStringLiteral("u1"));
      // Makes the missing parents too, so the returned folder exists when a file is written to it.
      QDir().mkpath(d);
      return d;
    };
    s.chooseDirectory = [this](QWidget*, const QString& start) -> std::optional<QString> {
      // Recorded before the possible throw, so a failed attempt shows up in the list as well.
      chooserStarts << start;
      if (chooserFailsWithStart && !start.isEmpty()) throw std::runtime_error("cannot open there");
      return chosen;
    };
    return s;
  }
};

// GoogleTest builds a new fixture for each test, so host, fields and temporary directory start
// fresh. Rounds of a loop inside one test share them, which is why those loops set the fields
// again or wait for the earlier dialog to go.
class NewDocumentDialogTest : public ::testing::Test {
 protected:
  hz::kit::test::Host host{false, QSize(900, 760)};
  FakeServices services;

  template <class T>
  T* waitFor() {
    // Stays null when no such widget turns up in time, so callers assert the result before using
    // it.
    T* found = nullptr;
    // Found, and its route done opening (taps reach the content only then).
    waitUntil([&] {
      found = host.findChild<T*>();
      return found != nullptr && hz::kit::test::routeOpen(hz::kit::GlassRoute::topRoute(&host));
    });
    return found;
  }
  // Clicks a quarter of the way in at half height, for example at (100, 40) on a widget of 400 by
  // 80. On a control with two halves, such as the storage switch, that is the left one.
  static void click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(w->width() / 4, w->height() / 2)); }
};

TEST_F(NewDocumentDialogTest, WizardMakesALocalMapInTheAccountsFolderKeepingTheTypedTitle) {
  services.folders = Json::parse(R"([{"name":"外科"}])");
  Running<std::optional<NewDocumentChoice>> run(NewDocumentWizardDialog::show(&host, services.make()));
  auto* wizard = waitFor<NewDocumentWizardDialog>();
  ASSERT_NE(wizard, nullptr);
  EXPECT_EQ(wizard->step(), NewDocumentWizardDialog::Step::chooseType);
  click(wizard->mapCard());
  EXPECT_EQ(wizard->step(), NewDocumentWizardDialog::Step::mindMapSettings);
  DocPlacePage* page = wizard->mapPage();
  // The folders arrive asynchronously, and the count below is right only once they are in: 外科 from
  // the list plus 我的学习 added in front.
  ASSERT_TRUE(waitUntil([&] { return !wizard->state().loadingFolders; }));
  EXPECT_EQ(page->folderDropdown()->items().size(), 2);
  EXPECT_EQ(page->titleField()->text(), QStringLiteral("未命名思维簿"));
  page->titleField()->setText(QStringLiteral("心血管.QMIND"));
  // Cloud to local keeps the title and shows where it goes.
  click(page->storageSwitch());
  // Three quarters across is the right half, which selects local storage; the click before it
  // landed on the left half, the cloud side.
  QTest::mouseClick(page->storageSwitch(), Qt::LeftButton, {}, QPoint(page->storageSwitch()->width() * 3 / 4, 10));
  EXPECT_TRUE(page->isLocal());
  EXPECT_EQ(page->titleField()->text(), QStringLiteral("心血管.QMIND"));
  EXPECT_TRUE(page->locationBox()->isVisibleTo(wizard));
  // Only the end is compared, since the path begins with the temporary directory, whose name
  // differs from run to run.
  EXPECT_TRUE(page->locationText()->toolTip().endsWith(QStringLiteral("/solvane/users/u1")));
  auto* create = hz::kit::test::action(page, QStringLiteral("立即创建"));
  ASSERT_NE(create, nullptr);
  QTest::mouseClick(create, Qt::LeftButton);
  ASSERT_TRUE(run.wait());
  ASSERT_TRUE(run.result().has_value());
  const NewDocumentChoice& c = *run.result();
  ASSERT_TRUE(c.mindMapConfig.has_value());
  // For a map the answer sits wholly in mindMapConfig. The outer title and isLocal belong to Word
  // notes and keep their defaults, which is why isLocal is false here and true one level down.
  EXPECT_FALSE(c.title.has_value());
  EXPECT_FALSE(c.isLocal);
  EXPECT_TRUE(c.mindMapConfig->isLocal);
  // The title loses its .QMIND suffix although the case differs, while the file name below keeps
  // it as typed and gets no second one.
  EXPECT_EQ(c.mindMapConfig->title, QStringLiteral("心血管"));
  EXPECT_EQ(c.mindMapConfig->localFilePath,
            defaultLocalDocumentsFolder(services.tmp.path(), QStringLiteral("u1")) + QStringLiteral("/心血管.QMIND"));
}

TEST_F(NewDocumentDialogTest, WizardWordNoteCreatesTheEmptyFileAndCloudMapsUseTheChosenFolder) {
  struct Case {
    const char* what;
    bool word;
    bool local;
  };
  for (const Case& c : {Case{"local word", true, true}, Case{"cloud word", true, false}, Case{"cloud map", false, false}}) {
    SCOPED_TRACE(c.what);
    // The folder _x is there to be filtered out; 外科 is the one picked later.
    services.folders = Json::parse(R"([{"name":"外科"},{"name":"_x"}])");
    Running<std::optional<NewDocumentChoice>> run(NewDocumentWizardDialog::show(&host, services.make()));
    NewDocumentWizardDialog* wizard = nullptr;
    ASSERT_TRUE(waitUntil([&] {
      // waitFor would take the first match, which may be a wizard from the previous round that is
      // still closing. That one was left on a settings page, so asking for a visible wizard on its
      // first step finds the new one.
      for (auto* w : host.findChildren<NewDocumentWizardDialog*>()) {
        if (w->step() == NewDocumentWizardDialog::Step::chooseType && w->isVisible()) wizard = w;
      }
      return wizard != nullptr;
    }));
    click(c.word ? wizard->wordCard() : wizard->mapCard());
    DocPlacePage* page = c.word ? wizard->wordPage() : wizard->mapPage();
    // Back and forth keeps the typed text.
    page->titleField()->setText(QStringLiteral(" 周报 "));
    QTest::mouseClick(hz::kit::test::action(page, QStringLiteral("返回")), Qt::LeftButton);
    EXPECT_EQ(wizard->step(), NewDocumentWizardDialog::Step::chooseType);
    click(c.word ? wizard->wordCard() : wizard->mapCard());
    EXPECT_EQ(page->titleField()->text(), QStringLiteral(" 周报 "));
    // Sets the storage directly instead of clicking the switch, whose halves are covered by the
    // test above.
    page->setLocal(c.local);
    if (!c.word) {
      // 外科 can be picked only after the fetch has put it into the dropdown.
      ASSERT_TRUE(waitUntil([&] { return !wizard->state().loadingFolders; }));
      page->folderDropdown()->setValue(QStringLiteral("外科"));
      // Sent by hand so that the wizard learns of the pick without relying on setValue to announce
      // it.
      Q_EMIT page->folderDropdown()->changed(QStringLiteral("外科"));
    }
    // Enter submits.
    QTest::keyClick(page->titleField()->input(), Qt::Key_Return);
    ASSERT_TRUE(run.wait());
    ASSERT_TRUE(run.result().has_value());
    const NewDocumentChoice& r = *run.result();
    // A Word note answers through the outer fields and leaves mindMapConfig empty; a map does the
    // reverse.
    if (c.word) {
      EXPECT_FALSE(r.mindMapConfig.has_value());
      EXPECT_EQ(r.title, QStringLiteral("周报"));
      EXPECT_EQ(r.isLocal, c.local);
      if (c.local) {
        ASSERT_TRUE(r.filePath.has_value());
        EXPECT_TRUE(r.filePath->endsWith(QStringLiteral("/solvane/users/u1/周报.docx")));
        // The local file has been created by the time the wizard answers, so whoever opens it
        // finds it on disk.
        EXPECT_TRUE(QFile::exists(*r.filePath));
      } else {
        EXPECT_FALSE(r.filePath.has_value());
      }
    } else {
      ASSERT_TRUE(r.mindMapConfig.has_value());
      EXPECT_FALSE(r.title.has_value());
      EXPECT_FALSE(r.mindMapConfig->isLocal);
      EXPECT_EQ(r.mindMapConfig->title, QStringLiteral("周报"));
      EXPECT_EQ(r.mindMapConfig->folderName, QStringLiteral("外科"));
    }
  }
}

// 立即创建 on a Word note opens it in the document editor; while no area provides that editor
// the user is told so, never nothing.
TEST_F(NewDocumentDialogTest, ANewWordNoteOpensOrSaysItIsNotAvailableYet) {
  // Stands in for the real editor: it keeps the parameters it was given and returns a label as the
  // page.
  struct Documents : hz::seams::DocumentEditorSeam {
    std::unique_ptr<QWidget> createEditor(hz::seams::DocumentEditorParams p) override {
      opened << p;
      return std::make_unique<QLabel>(p.title);
    }
    QList<hz::seams::DocumentEditorParams> opened;
  };
  for (const bool editor : {false, true}) {
    SCOPED_TRACE(editor ? "with a document editor" : "without one");
    // This and the other locals up to the registries are captured by reference or passed as
    // pointers, so they are declared before run and are destroyed after it.
    Documents documents;
    QStringList toasts;
    // The Word editor's area registers its new document as this one does; this maker waits
    // until the gate opens before it hands its page over.
    QObject gate;
    hz::engine::ui::DocumentTypeRegistry types;
    // The lambda itself is no coroutine: it calls createEditor at once and suspends only inside
    // pageAfter. So the request shows up in opened while the page is still held back.
    types.addNewDocument(hz::engine::ui::new_document_kinds::kWordNote, [&documents, &gate](hz::engine::ui::NewDocumentRequest r) {
      hz::seams::DocumentEditorParams p;
      p.filePath = r.filePath;
      p.title = r.title;
      p.isLocal = r.isLocal;
      return pageAfter(&gate, documents.createEditor(std::move(p)));
    });
    // A registry with nothing registered, for the round in which no editor exists.
    hz::engine::ui::DocumentTypeRegistry none;
    Running<std::optional<NewDocumentMade>> run(runNewDocumentWizard(
        &host, services.make(), editor ? &types : &none,
        [&toasts](const QString& t, hz::kit::ToastKind) { toasts << t; }));
    NewDocumentWizardDialog* wizard = nullptr;
    ASSERT_TRUE(waitUntil([&] {
      for (auto* w : host.findChildren<NewDocumentWizardDialog*>()) {
        if (w->step() == NewDocumentWizardDialog::Step::chooseType && w->isVisible()) wizard = w;
      }
      return wizard != nullptr && hz::kit::test::routeOpen(hz::kit::GlassRoute::topRoute(&host));
    }));
    click(wizard->wordCard());
    DocPlacePage* page = wizard->wordPage();
    page->titleField()->setText(QStringLiteral("周报"));
    page->setLocal(true);
    auto* create = hz::kit::test::action(page, QStringLiteral("立即创建"));
    ASSERT_NE(create, nullptr);
    QTest::mouseClick(create, Qt::LeftButton);
    if (editor) {
      // The maker is still waiting: nothing is handed over yet.
      ASSERT_TRUE(waitUntil([&] { return documents.opened.size() == 1; }));
      EXPECT_FALSE(run.done());
      // A new QObject has an empty name, so this is a real change; it sends the signal and
      // pageAfter hands the page over.
      gate.setObjectName(QStringLiteral("open"));
    }
    ASSERT_TRUE(run.wait());
    if (editor) {
      EXPECT_TRUE(toasts.isEmpty());
      ASSERT_EQ(documents.opened.size(), 1);
      EXPECT_EQ(documents.opened[0].title, QStringLiteral("周报"));
      EXPECT_TRUE(documents.opened[0].filePath.endsWith(QStringLiteral("/周报.docx")));
      EXPECT_TRUE(documents.opened[0].isLocal);
      ASSERT_TRUE(run.result().has_value());
      EXPECT_EQ(run.result()->kind, hz::engine::ui::new_document_kinds::kWordNote);
      EXPECT_NE(run.result()->page, nullptr);
    } else {
      EXPECT_EQ(run.result(), std::nullopt);
      EXPECT_EQ(toasts, QStringList{QStringLiteral("「新建 Word 笔记」暂未开放，敬请期待")});
    }
    // The next round looks at the top route of the same host, so this one has to be gone first.
    ASSERT_TRUE(waitUntil([&] { return hz::kit::GlassRoute::topRoute(&host) == nullptr; }));
  }
}

// The wizard runs the maker registered for the kind chosen, with what was asked: a kind no
// area registered is not available, a failing maker is told as a failure, and neither hands
// anything over.
TEST_F(NewDocumentDialogTest, TheWizardRunsTheMakerRegisteredForTheChosenKind) {
  struct Case {
    const char* name;
    bool mapRegistered;
    bool mapFails;
    bool chooseWord;
    const char* toast;  // null: none
  };
  // The failing map shows how its toast is built: the prefix 创建失败 followed by the text of the
  // exception. The two unregistered kinds name the missing feature in their toast instead.
  const Case cases[] = {
      {"a registered map", true, false, false, nullptr},
      {"a failing map", true, true, false, "创建失败: 磁盘已满"},
      {"the Word note no area registered", true, false, true, "「新建 Word 笔记」暂未开放，敬请期待"},
      {"a map no area registered", false, false, false, "「新建思维导图」暂未开放，敬请期待"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QStringList toasts;
    QList<hz::engine::ui::NewDocumentRequest> asked;
    hz::engine::ui::DocumentTypeRegistry types;
    if (c.mapRegistered) {
      types.addNewDocument(hz::engine::ui::new_document_kinds::kMindMap,
                           [&asked, fails = c.mapFails](hz::engine::ui::NewDocumentRequest r)
                               -> hz::base::Task<std::unique_ptr<QWidget>> {
                             // Noted before the throw, so a failing maker still counts as having
                             // been asked.
                             asked << r;
                             if (fails) throw std::runtime_error("磁盘已满");
                             co_return std::make_unique<QLabel>(r.title);
                           });
    }
    Running<std::optional<NewDocumentMade>> run(runNewDocumentWizard(
        &host, services.make(), &types, [&toasts](const QString& t, hz::kit::ToastKind) { toasts << t; }));
    NewDocumentWizardDialog* wizard = nullptr;
    ASSERT_TRUE(waitUntil([&] {
      for (auto* w : host.findChildren<NewDocumentWizardDialog*>()) {
        if (w->step() == NewDocumentWizardDialog::Step::chooseType && w->isVisible()) wizard = w;
      }
      return wizard != nullptr && hz::kit::test::routeOpen(hz::kit::GlassRoute::topRoute(&host));
    }));
    click(c.chooseWord ? wizard->wordCard() : wizard->mapCard());
    DocPlacePage* page = c.chooseWord ? wizard->wordPage() : wizard->mapPage();
    page->titleField()->setText(QStringLiteral(" 心脏 "));
    QTest::mouseClick(hz::kit::test::action(page, QStringLiteral("立即创建")), Qt::LeftButton);
    ASSERT_TRUE(run.wait());
    // True for the first row alone; the other three must end without a result.
    const bool made = c.mapRegistered && !c.mapFails && !c.chooseWord;
    EXPECT_EQ(run.result().has_value(), made);
    EXPECT_EQ(toasts, c.toast ? QStringList{QString::fromUtf8(c.toast)} : QStringList{});
    // Asked once for the registered map and for the failing one, and not at all when the chosen
    // kind has no maker.
    EXPECT_EQ(asked.size(), c.mapRegistered && !c.chooseWord ? 1 : 0);
    if (!asked.isEmpty()) {
      EXPECT_EQ(asked[0].title, QStringLiteral("心脏"));
      EXPECT_FALSE(asked[0].isLocal);
      // No folder was picked and the fetch brought no list, so the request carries the default
      // folder. The typed title arrives without its outer blanks.
      EXPECT_EQ(asked[0].folder, QStringLiteral("我的学习"));
    }
    if (made) {
      EXPECT_EQ(run.result()->kind, hz::engine::ui::new_document_kinds::kMindMap);
      // The label was made by the registered maker, so finding it here shows that its own page was
      // passed through.
      auto* label = qobject_cast<QLabel*>(run.result()->page.get());
      ASSERT_NE(label, nullptr);
      EXPECT_EQ(label->text(), QStringLiteral("心脏"));
    }
    ASSERT_TRUE(waitUntil([&] { return hz::kit::GlassRoute::topRoute(&host) == nullptr; }));
  }
}

TEST_F(NewDocumentDialogTest, ALocalDocumentWaitsForAFolderAndTheChooserRetriesWithoutItsStart) {
  // Set before the dialog opens, so that it starts without any local folder.
  services.directoryFails = true;
  Running<std::optional<MindMapCreationConfig>> run(CreateMindMapDialog::showNewConfig(&host, QString(), services.make()));
  auto* dialog = waitFor<NewMindMapConfigDialog>();
  ASSERT_NE(dialog, nullptr);
  DocPlacePage* page = dialog->page();
  page->setLocal(true);
  EXPECT_TRUE(page->locationText()->text().isEmpty());
  // Nowhere to put the file: nothing is created and the dialog stays.
  dialog->submit();
  // Gives the event loop time to deliver an answer, so that done() still being false means the
  // submit was really held back.
  QTest::qWait(50);
  EXPECT_FALSE(run.done());
  // Cancelling the chooser changes nothing; a choice becomes the folder.
  click(page->locationBox());
  // No folder is known yet, so the chooser opens with an empty start; chosen is still null, which
  // counts as cancelled.
  EXPECT_EQ(services.chooserStarts, QStringList{QString()});
  services.chosen = services.tmp.path();
  click(page->locationBox());
  EXPECT_EQ(dialog->state().localDirectory, services.tmp.path());
  // A chooser that fails at the start folder is opened again without it.
  services.chooserFailsWithStart = true;
  click(page->locationBox());
  // The first two starts come from the cancelled call and the successful one. The third click adds
  // two more: the folder, where the fake throws, and then the empty retry.
  EXPECT_EQ(services.chooserStarts.mid(2), (QStringList{services.tmp.path(), QString()}));
  page->titleField()->setText(QStringLiteral("a/b"));
  dialog->submit();
  ASSERT_TRUE(run.wait());
  ASSERT_TRUE(run.result().has_value());
  // The chosen folder is used, and a/b becomes the file name a_b with the map suffix added.
  EXPECT_EQ(run.result()->localFilePath, services.tmp.path() + QStringLiteral("/a_b.qmind"));
}

TEST_F(NewDocumentDialogTest, TheInitialFolderStaysOnlyWhenTheFetchedListHasIt) {
  struct Case {
    const char* what;
    std::optional<Json> folders;
    bool fail;
    QString selected;
    int offered;
  };
  // The offered counts include 我的学习, put in front of a fetched list: two fetched make 3, one makes
  // 2. A fetched list without 心内科 moves the selection to 我的学习. When the fetch fails or brings
  // nothing, there is no list to contradict the initial folder, so it stays selected and the
  // dropdown has one entry.
  const Case cases[] = {
      {"listed", Json::parse(R"([{"name":"心内科"},{"name":"外科"}])"), false, QStringLiteral("心内科"), 3},
      {"missing", Json::parse(R"([{"name":"外科"}])"), false, QStringLiteral("我的学习"), 2},
      {"failed", std::nullopt, true, QStringLiteral("心内科"), 1},
      {"nothing", std::nullopt, false, QStringLiteral("心内科"), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    services.folders = c.folders;
    services.foldersFail = c.fail;
    Running<std::optional<MindMapCreationConfig>> run(
        CreateMindMapDialog::showNewConfig(&host, QStringLiteral("心内科"), services.make()));
    NewMindMapConfigDialog* dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] {
      for (auto* d : host.findChildren<NewMindMapConfigDialog*>()) {
        // A dialog that is still loading is passed over, since the arriving list may yet change
        // its selection.
        if (!d->state().loadingFolders && !run.done() && d->isVisible()) dialog = d;
      }
      return dialog != nullptr;
    }));
    EXPECT_EQ(dialog->state().selectedFolder, c.selected);
    EXPECT_EQ(dialog->page()->folderDropdown()->items().size(), c.offered);
    // A title of blanks alone falls back to the default name.
    dialog->page()->titleField()->setText(QStringLiteral("  "));
    dialog->submit();
    ASSERT_TRUE(run.wait());
    ASSERT_TRUE(run.result().has_value());
    EXPECT_EQ(run.result()->title, QStringLiteral("未命名思维簿"));
    EXPECT_EQ(run.result()->folderName, c.selected);
  }
}

// A description wider than its card's text column takes a second line instead of being
// cut; the cards of the dialogs show their descriptions whole.
TEST_F(NewDocumentDialogTest, OptionCardsShowTheirWholeDescription) {
  // These cards live on the stack with host as parent. They are destroyed at the end of the test,
  // before the fixture's host, and so take themselves off its list of children.
  BigOptionCard shortCard(DocGlyph::tree, Qt::blue, QStringLiteral("新建思维导图"), QStringLiteral("空白导图"),
                          std::nullopt, &host);
  BigOptionCard longCard(DocGlyph::document, Qt::blue, QStringLiteral("新建 Word 笔记"),
                         QStringLiteral("空白 Word 笔记 (.docx)，支持公式、表格、手写与行内闪卡，以及更多更多的内容"),
                         std::nullopt, &host);
  // 76 is the height with a one-line description. The long text needs more at a width of 400 and
  // is back to 76 at 2000, where it fits on one line.
  EXPECT_EQ(shortCard.heightForWidth(400), 76);
  EXPECT_GT(longCard.heightForWidth(400), 76);
  EXPECT_EQ(longCard.heightForWidth(2000), 76);

  Running<std::optional<NewDocumentChoice>> run(NewDocumentWizardDialog::show(&host, services.make()));
  auto* wizard = waitFor<NewDocumentWizardDialog>();
  ASSERT_NE(wizard, nullptr);
  // The dialog's layout gives each card the height its description needs.
  for (BigOptionCard* card : {wizard->wordCard(), wizard->mapCard()}) {
    SCOPED_TRACE(card->title().toStdString());
    // Compares with the width the layout really gave the card, so a fixed height that cuts a
    // wrapped text would fail.
    EXPECT_EQ(card->height(), card->heightForWidth(card->width()));
  }
  // Saves a picture of the wizard only when the variable names a folder; an ordinary run skips
  // this.
  if (const QString out = qEnvironmentVariable("HZ_SHOT_DIR"); !out.isEmpty()) {
    QTest::qWait(200);
    host.grab().save(QDir(out).filePath(QStringLiteral("new_document_wizard.png")));
  }
  // Nothing was chosen, so the route is closed by hand with no answer to let the coroutine finish.
  hz::kit::GlassRoute::topRoute(&host)->close(std::nullopt);
  ASSERT_TRUE(run.wait());
}

TEST_F(NewDocumentDialogTest, ChoiceDialogsAnswerTheTappedCardOrNothing) {
  {
    Running<std::optional<CreateMindMapChoice>> run(CreateMindMapDialog::show(&host));
    auto* d = waitFor<CreateMindMapDialog>();
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d->options().size(), 3);
    EXPECT_EQ(d->options()[1]->badge(), QStringLiteral("智能提炼"));
    // The options are read by position: the third must answer openLocalQmind, so a new order of
    // the cards shows up here.
    click(d->options()[2]);
    ASSERT_TRUE(run.wait());
    EXPECT_EQ(run.result(), CreateMindMapChoice::openLocalQmind);
  }
  {
    ASSERT_TRUE(waitUntil([&] { return host.findChildren<CreateMindMapDialog*>().isEmpty(); }));
    Running<std::optional<ImportDocumentChoice>> run(ImportDocumentChoiceDialog::show(&host));
    auto* d = waitFor<ImportDocumentChoiceDialog>();
    ASSERT_NE(d, nullptr);
    click(d->options()[1]);
    ASSERT_TRUE(run.wait());
    EXPECT_EQ(run.result(), ImportDocumentChoice::aiImport);
  }
  {
    // The next dialog has the same type as the last one, so waitFor could return the old widget if
    // it were still there.
    ASSERT_TRUE(waitUntil([&] { return host.findChildren<ImportDocumentChoiceDialog*>().isEmpty(); }));
    Running<std::optional<ImportDocumentChoice>> run(ImportDocumentChoiceDialog::show(&host));
    ASSERT_NE(waitFor<ImportDocumentChoiceDialog>(), nullptr);
    // A tap beside the dialog closes it without a choice, which arrives as an empty optional.
    hz::kit::GlassRoute::topRoute(&host)->barrierTapped();
    ASSERT_TRUE(run.wait());
    EXPECT_FALSE(run.result().has_value());
  }
}

}  // namespace
