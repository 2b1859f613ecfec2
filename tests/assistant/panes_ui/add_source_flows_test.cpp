// The add-source dialog and its flows driven offscreen: local files through the stand-in,
// pasted text with colliding titles, a link served on this computer, mind maps of the note
// store, and a batch that stops with queued rows left.
#include "notes/notes_fixture.h"
#include "notes/core/storage_service.h"
#include "panes_world.h"

#include <QLineEdit>
#include <QTimer>
#include <QPlainTextEdit>

#include <httplib.h>

#include <thread>

namespace hz::assistant::test {
namespace {

// Each flow is driven as a user would: choose an option, fill the fields, press the action, then
// wait for the toast. The tests check the stored sources afterwards, not just what the pane shows.
class AddSources : public PanesWorld {
 protected:
  // Opens the add dialog from the pane's button and taps option `i`.
  void chooseOption(int i) {
    QTest::mouseClick(pane->addButton(), Qt::LeftButton);
    QWidget* tile = dialogPart(QStringLiteral("addSourceOption%1").arg(i));
    // A failed ASSERT returns from this helper only; the calling test carries on and fails at a
    // later step.
    ASSERT_NE(tile, nullptr);
    QTest::mouseClick(tile, Qt::LeftButton, {}, QPoint(30, 10));
  }
  bool pressAction(const QString& text) { return kit::test::pressAction(host.get(), text); }
  void typeInto(const QString& field, const QString& text) {
    auto* f = dialogPart<kit::AppGlassTextField>(field, 0);
    ASSERT_NE(f, nullptr) << field.toStdString();
    f->setText(text);
  }
  bool waitToast(int count = 1) {
    // Both conditions are needed, since a toast alone does not show that the flow has finished.
    // Toasts pile up over a test, so count is the total so far: the second flow of a test waits
    // for 2.
    return waitUntil([&] { return toasts.size() >= count && !workspace->isAddingSource(); }, 15000);
  }
};

TEST_F(AddSources, DialogNamesTheSpaceAndOffersFourFlows) {
  activate(QStringLiteral("nb1"));
  open();
  QTest::mouseClick(pane->addButton(), Qt::LeftButton);
  ASSERT_NE(dialogPart(QStringLiteral("addSourceOptions")), nullptr);
  QStringList titles;
  // The order of the tiles is the index chooseOption takes: 0 mind maps, 1 files, 2 link, 3 pasted
  // text.
  for (int i = 0; i < 4; ++i) {
    auto* tile = host->findChild<QWidget*>(QStringLiteral("addSourceOption%1").arg(i));
    ASSERT_NE(tile, nullptr);
    titles << tile->findChild<QLabel*>(QStringLiteral("optionTitle"))->text();
  }
  EXPECT_EQ(titles, (QStringList{"选择云空间 / 本地思维导图", "上传外部资料文件", "网页 / 视频链接", "粘贴文字 / 课堂讲义"}));
  bool named = false;
  for (auto* l : host->findChildren<QLabel*>()) named |= l->text() == QStringLiteral("添加来源至「内科学」");
  EXPECT_TRUE(named);
  ASSERT_TRUE(pressAction(QStringLiteral("关闭")));
  // The dialog may outlive the press for a moment, so its removal is waited for.
  EXPECT_TRUE(waitUntil([&] { return host->findChild<QWidget*>(QStringLiteral("addSourceOptions")) == nullptr; }));
  EXPECT_TRUE(toasts.isEmpty());
}

TEST_F(AddSources, FilesBecomeReadyOrFailedRowsAndTheToastCountsTheReadyOnes) {
  activate(QStringLiteral("nb1"));
  open();
  writeFile(QStringLiteral("循环.txt"), "心脏的泵血功能与心动周期。");
  writeFile(QStringLiteral("空白.md"), "   \n");  // no text: an error row
  writeFile(QStringLiteral("呼吸.md"), "# 肺通气\n\n肺泡通气量。");
  // The second entry has no local path. It sits in the middle so that the check of the stored
  // order also shows that leaving it out does not disturb its neighbours.
  picked = {picked_(QStringLiteral("循环.txt")), {QStringLiteral("远程.pdf"), std::nullopt, 10},
            picked_(QStringLiteral("空白.md")), picked_(QStringLiteral("呼吸.md"))};
  bool sawRing = false;
  bool addBlocked = false;
  // The rings and the blocked command exist only while the batch runs, so they are recorded on
  // each change; after waitToast there would be nothing left to see. The connection must be made
  // before the option is tapped. addBlocked needs the busy flag, the visible ring and the disabled
  // command at the same moment.
  QObject::connect(chat.get(), &AssistantChat::notebooksChanged, pane, [&] {
    for (int i = 0; i < pane->rowCount(); ++i) sawRing |= pane->row(i)->ring() != nullptr;
    addBlocked |= workspace->isAddingSource() && pane->addRing()->isVisible() &&
                  !pane->commands().isEnabled(pane_commands::kAddSource);
  });
  chooseOption(1);
  ASSERT_TRUE(waitToast());
  EXPECT_TRUE(sawRing);
  EXPECT_TRUE(addBlocked);
  EXPECT_FALSE(pane->addRing()->isVisible());
  // Four files were picked, one had no path and one held no text, so the toast counts 2 although
  // three rows are stored.
  EXPECT_EQ(toasts, QStringList{"success|成功导入 2 份资料至「内科学」"});
  // The file without a local path was left out; picked order kept.
  EXPECT_EQ(storedRows(QStringLiteral("nb1")), (QStringList{"循环.txt:ready+", "空白.md:error+", "呼吸.md:ready+"}));
  // The failed file stays selected and counts in the header.
  EXPECT_EQ(shownRows(), (QStringList{"循环.txt:on", "空白.md:on", "呼吸.md:on"}));
  EXPECT_EQ(pane->headerText(), QStringLiteral("内科学资料 (3)"));
  // A ready source must also be searchable, so its chunks are looked up under the file's title.
  EXPECT_FALSE(index->chunksOf(QStringLiteral("nb1"), QStringLiteral("呼吸.md")).empty());
}

TEST_F(AddSources, CancelledPickChangesNothing) {
  activate(QStringLiteral("nb1"));
  open();
  // The only entry has no local path, so nothing usable is left and the flow has to end as if the
  // pick had been cancelled.
  picked = {{QStringLiteral("远程.pdf"), std::nullopt, 10}};
  chooseOption(1);
  // There is no signal for nothing happening, so the test gives a wrong import time to show
  // itself.
  QTest::qWait(200);
  EXPECT_TRUE(toasts.isEmpty());
  EXPECT_FALSE(workspace->isAddingSource());
  EXPECT_TRUE(stored(QStringLiteral("nb1")).sources.empty());
}

TEST_F(AddSources, AStoppedBatchLeavesNoRowProcessing) {
  activate(QStringLiteral("nb1"));
  open();
  writeFile(QStringLiteral("a.txt"), "第一份讲义。");
  writeFile(QStringLiteral("b.txt"), "第二份讲义。");
  picked = {picked_(QStringLiteral("a.txt")), picked_(QStringLiteral("b.txt"))};
  // The page goes as soon as the queued rows show.
  QObject::connect(chat.get(), &AssistantChat::notebooksChanged, pane, [&] {
    // The signal can fire again after the pane is given up, so the null check comes first. Two
    // rows with a ring on the first mean the batch is queued and not yet done.
    if (pane && pane->rowCount() == 2 && pane->row(0)->ring()) {
      // This runs inside a signal whose receiver is the pane, so the pane is deleted later and not
      // on the spot.
      pane->deleteLater();
      pane = nullptr;
      // The workspace is destroyed on the next turn of the loop, not while its own code may still
      // be on the stack. The timer has no context object, so it fires even if the pane is gone by
      // then.
      QTimer::singleShot(0, [this] { workspace.reset(); });
    }
  });
  chooseOption(1);
  ASSERT_TRUE(waitUntil([&] { return !workspace; }));
  // Either end state will do for the two rows; what counts is that both are kept and neither is
  // left as "processing", since nobody would pick it up again.
  ASSERT_TRUE(waitUntil([&] {
    const auto& s = stored(QStringLiteral("nb1")).sources;
    return s.size() == 2 && std::none_of(s.begin(), s.end(), [](const auto& x) { return x.status == u"processing"; });
  })) << storedRows(QStringLiteral("nb1")).join(u' ').toStdString();
  EXPECT_TRUE(toasts.isEmpty());
}

TEST_F(AddSources, PastedTextsWithoutTitleNeverReplaceEachOtherATitledOneReplacesItsNamesake) {
  activate(QStringLiteral("nb1"));
  open();
  const QString bodies[] = {QStringLiteral("病例一：胸痛两小时。"), QStringLiteral("病例二：呼吸困难。"),
                            QStringLiteral("病例三：发热。")};
  // The third title is typed, but equals the name generated for the first text. That sets a
  // generated clash, which must be avoided, against a typed one, which replaces.
  const QString titles[] = {QString(), QString(), QStringLiteral("手记资料_90507")};
  for (int i = 0; i < 3; ++i) {
    chooseOption(3);
    typeInto(QStringLiteral("pasteTitleField"), titles[i]);
    typeInto(QStringLiteral("pasteBodyField"), bodies[i]);
    ASSERT_TRUE(pressAction(QStringLiteral("添加至空间")));
    // Toasts are not cleared between rounds, so round i waits for i + 1 of them.
    ASSERT_TRUE(waitToast(i + 1)) << i;
  }
  // Same minute and second: a counter; a typed title another source holds takes its place.
  EXPECT_EQ(toasts, (QStringList{"success|已添加文本来源「手记资料_90507」", "success|已添加文本来源「手记资料_90507_2」",
                                 "success|已添加文本来源「手记资料_90507」"}));
  EXPECT_EQ(storedRows(QStringLiteral("nb1")), (QStringList{"手记资料_90507:ready+", "手记资料_90507_2:ready+"}));
  // The third body now sits in the first row's place, and the first body is gone. The second row
  // still has its own text, so the replacement touched only its namesake.
  EXPECT_EQ(hz::test::awaitTask(sources->readSourceText(QStringLiteral("nb1"), stored(QStringLiteral("nb1")).sources[0])),
            bodies[2]);
  EXPECT_EQ(hz::test::awaitTask(sources->readSourceText(QStringLiteral("nb1"), stored(QStringLiteral("nb1")).sources[1])),
            bodies[1]);

  // An empty body does nothing; a refused consent adds nothing and says why.
  chooseOption(3);
  typeInto(QStringLiteral("pasteBodyField"), QStringLiteral("   "));
  ASSERT_TRUE(pressAction(QStringLiteral("添加至空间")));
  QTest::qWait(200);
  EXPECT_EQ(toasts.size(), 3);
  // Consent is withdrawn only now, because the pastes above need it. The blank paste raised no
  // toast, so the refusal is the fourth.
  privacy->setAiDataUploadAllowed(false);
  chooseOption(3);
  typeInto(QStringLiteral("pasteBodyField"), QStringLiteral("病例四。"));
  ASSERT_TRUE(pressAction(QStringLiteral("添加至空间")));
  ASSERT_TRUE(waitToast(4));
  EXPECT_EQ(toasts.last(), QStringLiteral("warning|没有添加：需要先在设置里开启 AI 数据授权"));
  EXPECT_EQ(stored(QStringLiteral("nb1")).sources.size(), 2u);
}

// A web page on a free loopback port.
class LocalSite {
 public:
  LocalSite() {
    // stop() has to wait for open connections to end. With one request per connection, none
    // lingers between requests.
    server.set_keep_alive_max_count(1);  // no idle connection holds up the stop
    // The port is bound here and not in the thread, so port_ is known before base() can be called.
    port_ = server.bind_to_any_port("127.0.0.1");
    // listen_after_bind blocks until the server is stopped, so it needs a thread of its own.
    thread_ = std::thread([this] { server.listen_after_bind(); });
  }
  ~LocalSite() {
    // The order matters: join() waits for the listening call to return, which it does only after
    // stop(). Destroying the thread unjoined would end the program.
    server.stop();
    thread_.join();
  }
  QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(port_); }
  httplib::Server server;

 private:
  int port_ = 0;
  std::thread thread_;
};

TEST_F(AddSources, LinkInASharedTextBecomesAWebSource) {
  LocalSite site;
  const std::string article =
      "<html><head><title>心力衰竭诊治要点</title></head><body><article><h1>心力衰竭诊治要点</h1>"
      "<p>心力衰竭是各种心脏疾病的严重表现或晚期阶段，死亡率和再住院率居高不下。</p>"
      "<p>射血分数降低的心衰需要规范使用指南推荐的药物治疗，并定期随访评估心功能。</p></article></body></html>";
  // The handler runs on the server's side, so it holds its own copy of the article.
  site.server.Get("/hf", [article](const httplib::Request&, httplib::Response& res) {
    res.set_content(article, "text/html; charset=utf-8");
  });
  site.server.Get("/gone", [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
  activate(QStringLiteral("nb1"));
  open();

  // No link at all: a warning, and the busy flag never set.
  bool busy = false;
  // The flag remembers whether adding ever began. It is checked before the working link is
  // entered, since that one is expected to set it.
  QObject::connect(workspace.get(), &WorkspaceSources::addingChanged, [&](bool on) { busy |= on; });
  chooseOption(2);
  typeInto(QStringLiteral("linkField"), QStringLiteral("这段话里没有链接"));
  ASSERT_TRUE(pressAction(QStringLiteral("添加")));
  ASSERT_TRUE(waitToast(1));
  EXPECT_EQ(toasts.last(), QStringLiteral("warning|没找到有效的链接"));
  EXPECT_FALSE(busy);

  const QString url = site.base() + QStringLiteral("/hf");
  chooseOption(2);
  // The link is embedded in a sentence. The stored url must equal it exactly, without the words or
  // blanks around it.
  typeInto(QStringLiteral("linkField"), QStringLiteral("推荐一篇 %1 很有用").arg(url));
  ASSERT_TRUE(pressAction(QStringLiteral("添加")));
  ASSERT_TRUE(waitToast(2));
  EXPECT_EQ(toasts.last(), QStringLiteral("success|已添加「心力衰竭诊治要点」"));
  ASSERT_EQ(stored(QStringLiteral("nb1")).sources.size(), 1u);
  const NotebookSourceItem s = stored(QStringLiteral("nb1")).sources[0];
  EXPECT_EQ(s.fileType, QStringLiteral("web"));
  EXPECT_EQ(s.url, url);
  EXPECT_TRUE(s.isSelected);
  EXPECT_EQ(shownRows(), QStringList{"心力衰竭诊治要点:on"});

  // A page that is not there: the fetcher's own message as a warning.
  chooseOption(2);
  typeInto(QStringLiteral("linkField"), site.base() + QStringLiteral("/gone"));
  ASSERT_TRUE(pressAction(QStringLiteral("添加")));
  ASSERT_TRUE(waitToast(3));
  // Only the kind of toast is checked, because the wording belongs to the fetcher. The count of
  // sources stays at 1: a failed link leaves no row, unlike a failed file, which stays as an error
  // row.
  EXPECT_TRUE(toasts.last().startsWith(QStringLiteral("warning|"))) << toasts.last().toStdString();
  EXPECT_EQ(stored(QStringLiteral("nb1")).sources.size(), 1u);
}

TEST_F(AddSources, MindMapsOfTheNoteStoreArePickedByKeyAndAdded) {
  hz::test::NotesFixture notesWorld;
  const auto save = [&](const char* book, const char* chapter, const char* node, const char* root) {
    notes::NoteContent content;
    // The root text is pasted into the JSON unescaped, so it must not contain quotes or
    // backslashes.
    content.ravel = std::string(R"({"rootNode":{"id":"r","text":")") + root + R"("}})";
    content.hasRavel = true;
    hz::test::awaitTask(notesWorld.store().saveContent(QString::fromUtf8(book), QString::fromUtf8(chapter),
                                                       QString::fromUtf8(node), content));
  };
  save("生理学", "循环", "心脏", "心脏泵血");
  save("病理学", "默认章节", "炎症", "炎症介质");
  save("闪卡笔记", "卡片", "记忆", "不该列出");
  localMaps = hz::test::awaitTask(notesWorld.store().loadAllValidNotes());
  // The store itself returns the flashcard note too. Its absence from the picker below is
  // therefore the picker's doing.
  ASSERT_GE(localMaps.size(), 3u);

  // The notebook is named after a subject that has notes, which lets the picker open already
  // filtered to it.
  activate(QStringLiteral("nb1"), QStringLiteral("生理学"));
  open();
  chooseOption(0);
  auto* picker = dialogPart<MindMapPicker>(QStringLiteral("mindMapPicker"));
  ASSERT_NE(picker, nullptr);
  EXPECT_EQ(picker->titleText(), QStringLiteral("选择思维导图添加至「生理学」"));
  EXPECT_EQ(picker->subjects(), (QStringList{"全部科目", "生理学", "病理学"}));
  EXPECT_EQ(picker->filter(), QStringLiteral("生理学"));  // the space's subject
  ASSERT_EQ(picker->visible().size(), 1u);
  EXPECT_FALSE(picker->addButton()->isEnabled());
  EXPECT_EQ(picker->addButton()->text(), QStringLiteral("添加已选 (0)"));

  // The toggle, or the row itself (away from the toggle).
  auto tapToggle = [&](const QString& key, bool onRow = false) {
    QTest::qWait(20);  // new rows show on the next turn of the loop
    for (auto* row : picker->findChildren<QWidget*>(QStringLiteral("pickerRow")))
      if (row->property("noteKey").toString() == key && row->isVisible()) {
        if (onRow) QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(40, row->height() / 2));
        else QTest::mouseClick(row->findChild<CheckToggle*>(QStringLiteral("pickerToggle")), Qt::LeftButton);
        return true;
      }
    return false;
  };
  ASSERT_TRUE(tapToggle(QStringLiteral("生理学::循环::心脏")));
  // The selection survives a change of filter and search.
  picker->setFilter(source_adding::kAllSubjects);
  picker->searchField()->setText(QStringLiteral("炎"));
  ASSERT_EQ(picker->visible().size(), 1u);
  ASSERT_TRUE(tapToggle(QStringLiteral("病理学::默认章节::炎症"), true));
  picker->searchField()->setText(QStringLiteral("不存在"));
  EXPECT_TRUE(picker->emptyLabel()->isVisible());
  // No row matches the search now, yet both notes still count and are added.
  EXPECT_EQ(picker->addButton()->text(), QStringLiteral("添加已选 (2)"));
  QTest::mouseClick(picker->addButton(), Qt::LeftButton);

  ASSERT_TRUE(waitToast());
  EXPECT_EQ(toasts, QStringList{"success|已将 2 份思维导图添加至「生理学」"});
  // The titles are built from book and node: "【导图】", the book, " · " and the node. The chapter
  // does not appear.
  EXPECT_EQ(storedRows(QStringLiteral("nb1")),
            (QStringList{"【导图】生理学 · 心脏:ready+", "【导图】病理学 · 炎症:ready+"}));
  const NotebookSourceItem heart = stored(QStringLiteral("nb1")).sources[0];
  EXPECT_EQ(heart.fileType, QStringLiteral("mindmap"));
  EXPECT_EQ(heart.bookTitle, QStringLiteral("生理学"));
  EXPECT_EQ(heart.nodeTitle, QStringLiteral("心脏"));
  // The row shows its subject line.
  ASSERT_NE(pane->row(0)->subjectLabel(), nullptr);
  EXPECT_EQ(pane->row(0)->subjectLabel()->text(), QStringLiteral("科目：生理学"));
}

TEST_F(AddSources, PickerFallsBackToTheCloudAndRefreshMergesIt) {
  base::Json cloud = base::Json::array();
  cloud.push_back({{"bookTitle", "外科学"}, {"chapterTitle", "休克"}, {"nodeTitle", "分类"},
                   {"ravel", R"({"rootNode":{"id":"r","text":"休克"}})"}});
  // This record has no ravel, so it is not a valid map and must not become a candidate.
  cloud.push_back({{"bookTitle", "外科学"}, {"chapterTitle", "x"}, {"nodeTitle", "没有导图"}});
  activate(QStringLiteral("nb1"));
  open();
  // Nothing local and nothing in the cloud.
  chooseOption(0);
  auto* picker = dialogPart<MindMapPicker>(QStringLiteral("mindMapPicker"));
  ASSERT_NE(picker, nullptr);
  EXPECT_TRUE(picker->emptyLabel()->isVisible());
  EXPECT_EQ(picker->emptyLabel()->text(), QStringLiteral("暂无匹配的思维导图，可点击右上角「刷新云空间」"));
  // The cloud now has a map: the refresh brings the valid one.
  cloudMaps = cloud;
  QTest::mouseClick(picker->refreshButton(), Qt::LeftButton);
  // An idle picker alone proves nothing, as it may be idle before the sync starts; the candidate
  // must have arrived too.
  ASSERT_TRUE(waitUntil([&] { return !picker->isSyncing() && picker->candidates().size() == 1; }));
  // The map belongs to another subject than the notebook, so it shows only because the filter fell
  // back to all subjects.
  EXPECT_EQ(picker->visible().size(), 1u);
  EXPECT_FALSE(picker->emptyLabel()->isVisible());
  QTest::mouseClick(picker->cancelButton(), Qt::LeftButton);
  // Cancelling gives nothing to wait for, so a pause stands before the check that no toast and no
  // source came of it.
  QTest::qWait(300);
  EXPECT_TRUE(toasts.isEmpty());
  EXPECT_TRUE(stored(QStringLiteral("nb1")).sources.empty());
}

}  // namespace
}  // namespace hz::assistant::test
