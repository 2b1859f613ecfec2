// The background import tasks, run against scripted steps.
#include "ai/core/import_progress.h"
#include "base/json.h"
#include "docimport/core/ai_parsing_task_manager.h"
#include "docimport/core/tree_conversion.h"
#include "docimport/fake_import_steps.h"
#include "support/await_task.h"
#include "support/test_env.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace hz::docimport;
using hz::docimport::test::FakeImportSteps;
using hz::docimport::test::tree;
using hz::test::waitUntil;

namespace {

// The smallest useful tree: a root title, from which the map's root text comes, and one node with
// content.
const QString kTree = QStringLiteral(R"({"root_title":"心力衰竭","nodes":[{"title":"病因","content":"心肌损害","children":[]}]})");

// The log lines of one test.
class LogCapture {
 public:
  // Qt takes a plain function pointer as message handler, so the lambda can't capture this and
  // writes to a static list instead. The list is shared by all captures and therefore cleared
  // here; two captures at once would mix.
  LogCapture() {
    lines().clear();
    previous_ = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& msg) { lines() << msg; });
  }
  // Puts the earlier handler back, so later tests log as before.
  ~LogCapture() { qInstallMessageHandler(previous_); }
  static QStringList& lines() {
    static QStringList l;
    return l;
  }
  // Matches a part of a line, so callers can leave out the ends of long messages.
  bool has(const QString& text) const {
    for (const QString& l : lines()) {
      if (l.contains(text)) return true;
    }
    return false;
  }

 private:
  QtMessageHandler previous_;
};

// A task manager working on scripted steps, with shortcuts to start a task, read it and wait for
// it. The gates in the steps let a test hold a phase and look at the state in between.
struct Fixture {
  // Shared with the manager and declared before it, because the manager is built from this
  // pointer.
  std::shared_ptr<FakeImportSteps> steps = std::make_shared<FakeImportSteps>();
  AiParsingTaskManager manager{steps};
  std::vector<AiParsingStatus> statuses;  // each status as the listeners saw it change

  Fixture() {
    QObject::connect(&manager, &AiParsingTaskManager::changed, [this] {
      // The list is newest first, so back() is the oldest task: statuses follows the first task
      // started. Repeated signals with an unchanged status are folded into one entry.
      const auto all = manager.tasks();
      // The list may be empty, and back() needs an element.
      if (all.empty()) return;
      if (statuses.empty() || statuses.back() != all.back().status) statuses.push_back(all.back().status);
    });
  }
  // The defaults describe an import that needs neither extraction nor classification: it has text
  // and a confirmed subject, and no folder.
  QString start(QString text = QStringLiteral("正文"), QString specialty = QStringLiteral("内科学"),
                std::optional<QString> folder = std::nullopt, QString fileName = QStringLiteral("x.pdf"),
                QString logicMode = QStringLiteral("textbook")) {
    return manager
        .startParsingTask(QStringLiteral("qwen-plus"), specialty, QStringLiteral("要求"), fileName,
                          QStringLiteral("/docs/") + fileName, logicMode, text, folder)
        .id;
  }
  // Dereferences the look-up, so the id must belong to a known task. The result is a copy that
  // doesn't follow later changes; call it again to see them.
  AiParsingTask get(const QString& id) const { return *manager.task(id); }
  // A failed task is settled at once, a completed one when a run of the late fields has started
  // too. lateRuns belongs to the whole fixture, so with several tasks it may already be above zero
  // when a later one is waited for.
  bool settle(const QString& id) {
    return waitUntil([&] {
      const auto t = manager.task(id);
      return t && !t->isActive() && (t->status == AiParsingStatus::failed || steps->lateRuns > 0);
    });
  }
};

}  // namespace

TEST(AiParsingTaskManagerTest, TextIsExtractedOnlyWhenTheTaskHasNone) {
  {
    Fixture f;
    // The scripted builds are used up in order, one per try: tree() is a tree to return, a plain
    // string is an error to fail with.
    f.steps->builds = {tree(kTree)};
    const QString id = f.start();
    ASSERT_TRUE(f.settle(id));
    EXPECT_EQ(f.steps->uploads, 0);
    EXPECT_EQ(std::count(f.statuses.begin(), f.statuses.end(), AiParsingStatus::extracting), 0);
    EXPECT_EQ(f.get(id).status, AiParsingStatus::completed);
  }
  {
    Fixture f;
    f.steps->builds = {tree(kTree)};
    // Text made of white space counts as no text, so the task has to upload.
    const QString id = f.start(QStringLiteral("  \n "));
    ASSERT_TRUE(f.settle(id));
    EXPECT_EQ(f.steps->uploads, 1);
    EXPECT_EQ(f.steps->uploadProgress, f.get(id).importProgress) << "the upload reports into the task's own progress";
    // Checks the beginning of the sequence; the size is asserted first because the elements are
    // read by index.
    ASSERT_GE(f.statuses.size(), 3u);
    EXPECT_EQ(f.statuses[0], AiParsingStatus::pending);
    EXPECT_EQ(f.statuses[1], AiParsingStatus::extracting);
    // The uploaded text is kept in the task and is also what the build receives.
    EXPECT_EQ(f.get(id).text, QStringLiteral("上传后的文本"));
    EXPECT_EQ(f.steps->buildRequests.at(0).text, QStringLiteral("上传后的文本"));
  }
  {
    Fixture f;
    // The upload succeeds but yields white space. That is an error of its own, and the task ends
    // before a build is tried.
    f.steps->uploadText = QStringLiteral(" \t");
    const QString id = f.start(QString());
    ASSERT_TRUE(f.settle(id));
    const AiParsingTask t = f.get(id);
    EXPECT_EQ(t.status, AiParsingStatus::failed);
    EXPECT_EQ(t.error, QStringLiteral("文档提取内容为空，无法继续解析"));
    EXPECT_EQ(t.message, QStringLiteral("解析失败：文档提取内容为空，无法继续解析"));
    EXPECT_TRUE(f.steps->buildRequests.empty()) << "no build, no retry";
    ASSERT_EQ(f.steps->notices.size(), 1u);
    EXPECT_EQ(f.steps->notices[0].first, QStringLiteral("导图生成失败"));
    EXPECT_EQ(f.steps->notices[0].second, QStringLiteral("「x.pdf」解析失败，请检查文件或重试。"));
  }
}

// The subject is the confirmed specialty, else the folder, else the classified answer. The book is
// the folder, else the subject, else a default name. Classification is asked for only when both
// specialty and folder are missing.
TEST(AiParsingTaskManagerTest, SubjectAndBookFollowFolderSpecialtyAndClassification) {
  struct Case {
    const char* name;
    QString specialty;
    std::optional<QString> folder;
    QString classifyAnswer;
    QString wantSpecialty;
    QString wantBook;
    bool classifies;
  };
  // The first case has a classifier answer that differs from the folder's name, so asking by
  // mistake would change the result. The last has a specialty and a folder that differ, which
  // separates subject from book.
  const Case cases[] = {
      {"folder without specialty", QString(), QStringLiteral("内科学"), QStringLiteral("外科学"), QStringLiteral("内科学"),
       QStringLiteral("内科学"), false},
      {"workspace, classified empty", QString(), std::nullopt, QString(), QString(), QStringLiteral("默认科目"), true},
      {"workspace, classified", QString(), std::nullopt, QStringLiteral("外科学"), QStringLiteral("外科学"),
       QStringLiteral("外科学"), true},
      {"confirmed specialty", QStringLiteral("病理学"), std::nullopt, QStringLiteral("外科学"), QStringLiteral("病理学"),
       QStringLiteral("病理学"), false},
      {"folder wins the book", QStringLiteral("病理学"), QStringLiteral("我的学习"), QString(), QStringLiteral("病理学"),
       QStringLiteral("我的学习"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    f.steps->classifyAnswer = c.classifyAnswer;
    f.steps->builds = {tree(kTree)};
    // Longer than the 500 characters the classifier may see, so the cut is visible.
    const QString longText(700, QChar(0x75C5));
    const QString id = f.start(longText, c.specialty, c.folder);
    ASSERT_TRUE(f.settle(id));
    const AiParsingTask t = f.get(id);
    EXPECT_EQ(t.status, AiParsingStatus::completed);
    EXPECT_EQ(t.specialty, c.wantSpecialty);
    EXPECT_EQ(t.bookTitle, c.wantBook);
    // Notes are keyed by book and title; the book must be the expected one here, not just in the
    // task.
    EXPECT_EQ(f.steps->notes.count({c.wantBook, QStringLiteral("x.pdf")}), 1u);
    ASSERT_EQ(f.steps->classified.size(), c.classifies ? 1u : 0u);
    if (c.classifies) {
      EXPECT_EQ(f.steps->classified[0].size(), 500) << "only the first 500 characters";
    }
    EXPECT_EQ(f.steps->buildRequests.at(0).specialty, c.wantSpecialty);
  }
}

TEST(AiParsingTaskManagerTest, TreeTriesRetryWithNewJobsAndFailAfterTheThird) {
  {
    LogCapture log;
    Fixture f;
    // Two failing tries and a good one: the third is the last that is allowed.
    f.steps->builds = {QStringLiteral("超时"), QStringLiteral("job failed"), tree(kTree)};
    const QString id = f.start();
    ASSERT_TRUE(f.settle(id));
    const AiParsingTask t = f.get(id);
    EXPECT_EQ(t.status, AiParsingStatus::completed);
    EXPECT_TRUE(log.has(QStringLiteral("[AiParsingTaskManager] 重试 1/3: 超时")));
    EXPECT_TRUE(log.has(QStringLiteral("[AiParsingTaskManager] 重试 2/3: job failed")));
    // Three tries make at most two retries, so the "3" in "1/3" counts tries.
    EXPECT_FALSE(log.has(QStringLiteral("重试 3/3")));
    ASSERT_EQ(f.steps->buildRequests.size(), 3u);
    // A retry that carried the earlier job's id would ask again for the job that had failed.
    for (const TreeRequest& r : f.steps->buildRequests) EXPECT_TRUE(r.jobId.isEmpty()) << "each try submits its own job";
    // The task ends up with the id of the try that succeeded.
    EXPECT_EQ(t.jobId, QStringLiteral("job-3"));
    EXPECT_EQ(f.steps->buildRequests[0].modelId, QStringLiteral("qwen-plus"));
    EXPECT_EQ(f.steps->buildRequests[0].customPrompt, QStringLiteral("要求"));
    EXPECT_EQ(f.steps->buildRequests[0].progress, t.importProgress);
  }
  {
    Fixture f;
    // Three different errors, to show that the message quotes the last one.
    f.steps->builds = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("服务繁忙")};
    const QString id = f.start();
    ASSERT_TRUE(f.settle(id));
    const AiParsingTask t = f.get(id);
    EXPECT_EQ(t.status, AiParsingStatus::failed);
    EXPECT_EQ(t.message, QStringLiteral("解析失败：服务繁忙"));
    EXPECT_FALSE(t.resultJson.has_value());
    // A failed task must not leave a note behind.
    EXPECT_TRUE(f.steps->notes.empty());
    EXPECT_EQ(f.steps->notices.back().first, QStringLiteral("导图生成失败"));
  }
}

TEST(AiParsingTaskManagerTest, UndecodableTreesGoThroughThreeRepairsPerTry) {
  {
    Fixture f;
    // Each of the three tries gets a tree that can't be decoded and asks for three repairs: 3 x 3
    // = 9 calls.
    f.steps->builds = {tree(QStringLiteral("{坏的")), tree(QStringLiteral("{坏的")), tree(QStringLiteral("{坏的"))};
    const QString id = f.start();
    ASSERT_TRUE(f.settle(id));
    EXPECT_EQ(f.get(id).status, AiParsingStatus::failed);
    EXPECT_EQ(f.get(id).message, QStringLiteral("解析失败：无法解析知识树数据格式"));
    EXPECT_EQ(f.steps->repairCalls, 9);
  }
  {
    Fixture f;
    f.steps->builds = {tree(QStringLiteral("{坏的"))};
    // The first repair is still broken, the second is valid but wrapped in a code fence. Two calls
    // are therefore enough, and the repaired text must pass through the cleaning as well.
    f.steps->repairs = {QStringLiteral("还是坏的"), QStringLiteral("```json\n") + kTree + QStringLiteral("\n```")};
    const QString id = f.start();
    ASSERT_TRUE(f.settle(id));
    EXPECT_EQ(f.get(id).status, AiParsingStatus::completed);
    EXPECT_EQ(f.steps->repairCalls, 2);
    EXPECT_EQ(f.get(id).rootTitle, QStringLiteral("心力衰竭"));
  }
}

TEST(AiParsingTaskManagerTest, FinishedTaskHoldsTheMapStoresTheNoteAndMergesTheLateFields) {
  Fixture f;
  f.steps->builds = {tree(kTree)};
  // Holds the late fields back, so that the finished task can be examined before they arrive.
  f.steps->lateGate.closed = true;
  const QString id = f.start(QStringLiteral("正文"), QStringLiteral("内科学"), std::nullopt, QStringLiteral("x.pdf"),
                             QStringLiteral("ppt"));
  // Waits for the status and not for settle(), as the late phase is held by the gate.
  ASSERT_TRUE(waitUntil([&] { return f.get(id).status == AiParsingStatus::completed; }));
  AiParsingTask t = f.get(id);
  EXPECT_EQ(t.message, QStringLiteral("导图已就绪，点击查看（智能学习后台生成中）"));
  EXPECT_DOUBLE_EQ(t.progress, 1.0);
  EXPECT_EQ(t.importProgress->label(), QStringLiteral("思维导图已就绪"));
  const auto doc = hz::base::parseJson(*t.resultJson);
  ASSERT_TRUE(doc && doc->is_object());
  // "layout" would sort before "rootNode", so finding "rootNode" first shows that the written
  // order of the keys is kept.
  EXPECT_EQ(doc->begin().key(), "rootNode");
  EXPECT_EQ((*doc)["layout"], "treeRight");
  EXPECT_EQ((*doc)["rootNode"]["text"], "心力衰竭");
  // The stored note and the map in the task must be the same text, since the task's map is what
  // the user opens.
  EXPECT_EQ(f.steps->notes.at({QStringLiteral("内科学"), QStringLiteral("x.pdf")}), *t.resultJson);
  EXPECT_EQ(f.steps->folders, std::vector<QString>{QStringLiteral("内科学")});
  ASSERT_EQ(f.steps->notices.size(), 1u);
  EXPECT_EQ(f.steps->notices[0].first, QStringLiteral("思维导图生成完毕"));
  EXPECT_EQ(f.steps->notices[0].second, QStringLiteral("「x.pdf」知识树与思维导图已就绪，点击即可查看。"));

  // The user changed the stored map while the late fields ran: the merge starts from it.
  f.steps->notes[{QStringLiteral("内科学"), QStringLiteral("x.pdf")}] = QStringLiteral("用户改过");
  f.steps->lateGate.closed = false;
  // The status was already completed before this phase, so the change of message is the sign that
  // the merge is done.
  ASSERT_TRUE(waitUntil([&] { return f.get(id).message.startsWith(QStringLiteral("已解析完成")); }));
  t = f.get(id);
  EXPECT_EQ(t.message, QStringLiteral("已解析完成，智能学习已补上（3 个节点）"));
  // The scripted merge appends "+late" to the text it is given. The user's edit in front of it
  // shows that the stored note was read again.
  EXPECT_EQ(t.resultJson, QStringLiteral("用户改过+late"));
  EXPECT_EQ(f.steps->notes.at({QStringLiteral("内科学"), QStringLiteral("x.pdf")}), QStringLiteral("用户改过+late"));
  EXPECT_EQ(f.steps->notices.back().first, QStringLiteral("智能学习生成完毕"));
  EXPECT_EQ(f.steps->notices.back().second,
            QStringLiteral("「x.pdf」智能学习内容已生成完毕并自动补入导图（3 个节点）。"));
  EXPECT_EQ(t.status, AiParsingStatus::completed);
}

TEST(AiParsingTaskManagerTest, LateFieldsOfANoteDeletedMeanwhileAreDropped) {
  LogCapture log;
  Fixture f;
  f.steps->builds = {tree(kTree)};
  f.steps->lateGate.closed = true;
  const QString id = f.start();
  // Also waits for the late run to begin, so that the deletion below falls into the middle of it.
  ASSERT_TRUE(waitUntil([&] { return f.get(id).status == AiParsingStatus::completed && f.steps->lateRuns == 1; }));
  const std::pair<QString, QString> note{QStringLiteral("内科学"), QStringLiteral("x.pdf")};
  ASSERT_EQ(f.steps->notes.count(note), 1u);
  // Kept from before the deletion: the map in the task must not change when the late fields are
  // dropped.
  const QString shown = *f.get(id).resultJson;

  // The user deletes the note while the fields are generated.
  f.steps->notes.erase(note);
  f.steps->lateGate.closed = false;
  // Nothing is stored in this case, so the log line serves as the sign that the late result has
  // been handled.
  ASSERT_TRUE(waitUntil([&] { return log.has(QStringLiteral("笔记已删除，智能学习结果已丢弃")); }));
  // Storing the merged map would bring back a note the user had deleted.
  EXPECT_EQ(f.steps->notes.count(note), 0u);
  EXPECT_EQ(f.get(id).resultJson, shown);
  EXPECT_EQ(f.get(id).status, AiParsingStatus::completed);
  EXPECT_EQ(f.get(id).message, QStringLiteral("导图已删除，智能学习未补入"));
  // No notice may announce the late fields as finished, because they went nowhere.
  EXPECT_NE(f.steps->notices.back().first, QStringLiteral("智能学习生成完毕"));
}

TEST(AiParsingTaskManagerTest, FailedLateFieldsLeaveTheTaskCompleted) {
  LogCapture log;
  Fixture f;
  f.steps->builds = {tree(kTree)};
  // Fails the late phase alone; the map has been built and stored by then.
  f.steps->lateError = QStringLiteral("智能学习连接中断，没有收到定稿");
  const QString id = f.start();
  // The message is the only place where the task shows this failure; its status stays completed.
  ASSERT_TRUE(waitUntil([&] { return f.get(id).message == QStringLiteral("导图已就绪；智能学习生成失败"); }));
  EXPECT_EQ(f.get(id).status, AiParsingStatus::completed);
  EXPECT_TRUE(log.has(QStringLiteral("智能学习后台生成失败（导图不受影响）: 智能学习连接中断")));
  // The note keeps the map without the late fields.
  EXPECT_EQ(f.steps->notes.at({QStringLiteral("内科学"), QStringLiteral("x.pdf")}), *f.get(id).resultJson);
}

TEST(AiParsingTaskManagerTest, ANoteThatWasNotStoredIsAFailedImport) {
  Fixture f;
  f.steps->builds = {tree(kTree)};
  // The folder call is refused as well, yet the error must name the failed note.
  f.steps->saveFails = true;
  f.steps->folderRefused = true;
  const QString id = f.start();
  ASSERT_TRUE(f.settle(id));
  const AiParsingTask t = f.get(id);
  EXPECT_EQ(t.status, AiParsingStatus::failed);
  EXPECT_EQ(t.error, QStringLiteral("导图保存失败：本地笔记保存失败"));
  // Without a stored note there is nothing to merge into, so the late phase must not start.
  EXPECT_EQ(f.steps->lateRuns, 0);
  ASSERT_EQ(f.steps->notices.size(), 1u);
  EXPECT_EQ(f.steps->notices[0].first, QStringLiteral("导图保存失败"));
  // The task counts as failed in the lists too, although its tree was built.
  EXPECT_EQ(f.manager.unviewedFailedTasks().size(), 1u);
  EXPECT_TRUE(f.manager.unviewedCompletedTasks().empty());
}

TEST(AiParsingTaskManagerTest, ACloudFolderRefusalStillStoresTheNote) {
  Fixture f;
  f.steps->builds = {tree(kTree)};
  // The same refusal as in the test above, now with a save that works: by itself it doesn't fail
  // the import.
  f.steps->folderRefused = true;
  const QString id = f.start();
  ASSERT_TRUE(f.settle(id));
  EXPECT_EQ(f.get(id).status, AiParsingStatus::completed);
  EXPECT_EQ(f.steps->notes.size(), 1u);
}

TEST(AiParsingTaskManagerTest, ReimportingTheSameFileKeepsTheEarlierNote) {
  Fixture f;
  // Stands for the result of an earlier import with the same book and title.
  f.steps->notes[{QStringLiteral("内科学"), QStringLiteral("x.pdf")}] = QStringLiteral("第一次");
  f.steps->builds = {tree(kTree), tree(kTree), tree(kTree)};
  // Both imports are started while builds are held, so neither has a stored note when the other
  // begins.
  f.steps->buildGate.closed = true;
  // Two more imports of the same file run at the same time.
  const QString a = f.start();
  const QString b = f.start();
  f.steps->buildGate.closed = false;
  ASSERT_TRUE(f.settle(a));
  ASSERT_TRUE(f.settle(b));
  EXPECT_EQ(f.steps->notes.at({QStringLiteral("内科学"), QStringLiteral("x.pdf")}), QStringLiteral("第一次"));
  // The earlier note and one for each import; a smaller number means that one replaced another.
  EXPECT_EQ(f.steps->notes.size(), 3u);
  // Either task may store first, so the titles are checked as a set without saying which task has
  // which.
  const QStringList titles{f.get(a).noteNodeTitle(), f.get(b).noteNodeTitle()};
  EXPECT_TRUE(titles.contains(QStringLiteral("x (2).pdf"))) << titles.join(QLatin1Char(',')).toStdString();
  EXPECT_TRUE(titles.contains(QStringLiteral("x (3).pdf"))) << titles.join(QLatin1Char(',')).toStdString();

  // The number goes before the last extension, or at the end when there is none. A name that is
  // just ".pdf" counts as having none, and "a.b.docx" is split at its last dot.
  EXPECT_EQ(AiParsingTaskManager::numberedTitle(QStringLiteral("讲义"), 2), QStringLiteral("讲义 (2)"));
  EXPECT_EQ(AiParsingTaskManager::numberedTitle(QStringLiteral(".pdf"), 2), QStringLiteral(".pdf (2)"));
  EXPECT_EQ(AiParsingTaskManager::numberedTitle(QStringLiteral("a.b.docx"), 4), QStringLiteral("a.b (4).docx"));
}

TEST(AiParsingTaskManagerTest, IncompleteChunkWarningsBelongToTheirOwnBuild) {
  Fixture f;
  f.steps->buildGate.closed = true;
  // The first build reports chunks 2 and 5 as incomplete, the second reports none.
  f.steps->builds = {tree(kTree, {2, 5}), tree(kTree)};
  const QString first = f.start(QStringLiteral("正文"), QStringLiteral("内科学"), std::nullopt, QStringLiteral("a.pdf"));
  const QString second = f.start(QStringLiteral("正文"), QStringLiteral("内科学"), std::nullopt, QStringLiteral("b.pdf"));
  f.steps->buildGate.closed = false;
  ASSERT_TRUE(f.settle(first));
  ASSERT_TRUE(f.settle(second));
  // Both builds were under way together, so a warning kept in a shared place could end up on the
  // wrong task.
  EXPECT_EQ(f.get(first).warning, QStringLiteral("第 2、5 段内容解析失败，这份导图不完整，建议重新导入。"));
  EXPECT_FALSE(f.get(second).warning.has_value());
}

TEST(AiParsingTaskManagerTest, ListsAndViewedFlags) {
  Fixture f;
  // One tree for the first task and three errors for the three tries of the second, which gives
  // one completed and one failed task.
  f.steps->builds = {tree(kTree), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")};
  const QString done = f.start();
  ASSERT_TRUE(f.settle(done));
  const QString failed = f.start();
  ASSERT_TRUE(f.settle(failed));
  // Keeps the third task in its building phase while the lists are examined.
  f.steps->buildGate.closed = true;
  const QString running = f.start();
  ASSERT_TRUE(waitUntil([&] { return f.get(running).status == AiParsingStatus::generatingTree; }));

  const auto all = f.manager.tasks();
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0].id, running) << "newest first";
  EXPECT_EQ(all[2].id, done);
  ASSERT_EQ(f.manager.activeTasks().size(), 1u);
  EXPECT_EQ(f.manager.activeTasks()[0].id, running);
  ASSERT_EQ(f.manager.unviewedCompletedTasks().size(), 1u);
  ASSERT_EQ(f.manager.unviewedFailedTasks().size(), 1u);

  int changes = 0;
  // Connected after the three tasks have reached their states, so the counter sees the effect of
  // the calls below.
  QObject::connect(&f.manager, &AiParsingTaskManager::changed, [&changes] { ++changes; });
  f.manager.markTaskViewed(QStringLiteral("no-such-task"));
  // An unknown id changes nothing and must not wake the listeners.
  EXPECT_EQ(changes, 0);
  f.manager.markTaskViewed(done);
  f.manager.markTaskViewed(failed);
  EXPECT_EQ(changes, 2);
  EXPECT_TRUE(f.manager.unviewedCompletedTasks().empty());
  EXPECT_TRUE(f.manager.unviewedFailedTasks().empty());
  EXPECT_EQ(f.manager.tasks().size(), 3u) << "viewed tasks stay in the list";
  f.steps->buildGate.closed = false;
}

TEST(AiParsingTaskManagerTest, ProgressLabelsBecomeTheMessageWithPptWording) {
  Fixture f;
  f.steps->buildGate.closed = true;
  f.steps->builds = {tree(kTree)};
  const QString ppt = f.start(QStringLiteral("正文"), QStringLiteral("内科学"), std::nullopt, QStringLiteral("x.pptx"),
                              QStringLiteral("ppt"));
  const QString book = f.start(QStringLiteral("正文"), QStringLiteral("内科学"), std::nullopt, QStringLiteral("y.pdf"),
                               QStringLiteral("textbook"));
  // Waits until both builds have been requested and are held, so that reports from a running build
  // can be imitated.
  ASSERT_TRUE(waitUntil([&] { return f.steps->buildRequests.size() == 2; }));
  for (const QString& id : {ppt, book}) {
    // get() returns a copy, but its importProgress is the task's own object, so this report
    // reaches the manager.
    f.get(id).importProgress->report(QStringLiteral("正在对齐课本骨架…"), 0.5);
  }
  // The same label is sent to both tasks; for the "ppt" mode the manager rewrites the textbook
  // wording, for the other it passes the label on unchanged.
  EXPECT_EQ(f.get(ppt).message, QStringLiteral("正在对齐PPT结构…"));
  EXPECT_EQ(f.get(book).message, QStringLiteral("正在对齐课本骨架…"));
  EXPECT_GT(f.get(ppt).progress, 0.0);
  f.steps->buildGate.closed = false;
  // The second task needs a tree of its own; the script held one.
  f.steps->builds.push_back(tree(kTree));
  ASSERT_TRUE(f.settle(ppt));
  ASSERT_TRUE(f.settle(book));
}

TEST(TreeConversionTest, TreeShapesBecomeMaps) {
  using hz::base::parseJson;
  struct Case {
    const char* name;
    QString json;
    QString fileName;
    QString rootText;
    QStringList childTexts;
  };
  // When the title is empty or blank the file name supplies it: "03. 心力衰竭-课件.pptx" loses its
  // number, the "-课件" ending and its extension. List entries that aren't objects, such as the 3
  // and the bare string, are skipped. An object with a title is itself the root, and removing an
  // emoji also removes the space beside it.
  const Case cases[] = {
      {"empty root title", QStringLiteral(R"({"root_title":"","nodes":[{"title":"概述"}]})"),
       QStringLiteral("03. 心力衰竭-课件.pptx"), QStringLiteral("心力衰竭"), {QStringLiteral("概述")}},
      {"bare list", QStringLiteral(R"([{"title":"一"},3,{"title":"二"}])"), QStringLiteral("讲义.pdf"),
       QStringLiteral("讲义"), {QStringLiteral("一"), QStringLiteral("二")}},
      {"one node object", QStringLiteral(R"({"title":"根","children":[{"text":"用 text 的子节点"},"跳过"]})"),
       QStringLiteral("a.pdf"), QStringLiteral("根"), {QStringLiteral("用 text 的子节点")}},
      {"blank node object", QStringLiteral(R"({"title":"  ","children":[]})"), QStringLiteral("肺炎.docx"),
       QStringLiteral("肺炎"), {}},
      {"emoji removed", QStringLiteral(R"({"root_title":"🫀 心脏","nodes":[{"title":"瓣膜 ✅"}]})"), QStringLiteral("a.pdf"),
       QStringLiteral("心脏"), {QStringLiteral("瓣膜")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto json = parseJson(c.json);
    // The result is dereferenced below, so a mistake in a case's own JSON must stop the test here.
    ASSERT_TRUE(json);
    const hz::mindmap::RavelNode root = buildTreeFromJson(*json, c.fileName);
    EXPECT_EQ(root.text, c.rootText);
    // The root's title for the app bar follows its text, including when that came from the file
    // name.
    EXPECT_EQ(root.appBarTitle, c.rootText);
    QStringList texts;
    for (const auto& child : root.children) texts << child.text;
    EXPECT_EQ(texts, c.childTexts);
    // 32 hexadecimal digits and 4 hyphens.
    EXPECT_EQ(root.id.size(), 36) << "a v4 UUID";
  }
  const auto node = buildTreeFromJson(*parseJson(QStringLiteral(R"({"nodes":[{"title":"a","content":"内容 🔥"}]})")),
                                      QStringLiteral("b.pdf"));
  EXPECT_EQ(node.children.at(0).content, QStringLiteral("内容"));
  // Parent and child each get an id of their own.
  EXPECT_NE(node.id, node.children.at(0).id);
  // Valid JSON that is neither an object nor a list can't be a tree and is reported by an
  // exception.
  EXPECT_THROW(buildTreeFromJson(*parseJson(QStringLiteral("42")), QStringLiteral("a.pdf")), TreeFormatError);
}

TEST(TreeConversionTest, CleaningRemovesFencesAndEscapesBareQuotes) {
  // White space around the fence goes as well, with or without the "json" tag.
  EXPECT_EQ(cleanTreeJson(QStringLiteral("  ```json\n{\"a\":1}\n```  ")), QStringLiteral("{\"a\":1}"));
  EXPECT_EQ(cleanTreeJson(QStringLiteral("```\n[1]\n```")), QStringLiteral("[1]"));
  // Quotes that already delimit keys and values must come through unchanged.
  EXPECT_EQ(cleanTreeJson(QStringLiteral("{\"a\":\"b\"}")), QStringLiteral("{\"a\":\"b\"}"));
  // The inner quotes would end the string early and make the text invalid; after cleaning they are
  // part of the title.
  const auto fixed = hz::base::parseJson(cleanTreeJson(QStringLiteral(R"({"title":"所谓"概述"部分"})")));
  ASSERT_TRUE(fixed) << "a bare quote inside a string is escaped";
  EXPECT_EQ((*fixed)["title"], "所谓\"概述\"部分");
}

// Accepting the map stores it at once, however slowly the backend answers the folder call.
TEST(AiParsingTaskManagerTest, AcceptingAMapNeverWaitsForTheCloudFolder) {
  Fixture f;
  f.steps->builds = {tree(kTree)};
  const QString id = f.start();
  // The late fields must be in place first, since the saved map is expected to contain them.
  ASSERT_TRUE(waitUntil([&] { return f.get(id).message.startsWith(QStringLiteral("已解析完成")); }));
  // Forgets the folder call made by the import itself, so that the list shows the calls of the
  // save.
  f.steps->folders.clear();
  // The folder call now stays unanswered for as long as the save is being watched.
  f.steps->folderGate.closed = true;
  // Two levels: the outer optional tells whether the save has returned, the inner one holds its
  // error text, with nullopt for success.
  std::optional<std::optional<QString>> answer;
  hz::base::AsyncScope scope;
  scope.spawn([](AiParsingTaskManager& m, QString task, std::optional<std::optional<QString>>& out) -> hz::base::Task<> {
    out = co_await m.saveEditedMap(task, QStringLiteral("接受的导图"));
  }(f.manager, id, answer));
  EXPECT_TRUE(waitUntil([&] { return answer.has_value(); }, 2000)) << "the save waited for the folder call";
  // If the save hasn't returned, value_or() supplies a text, which differs from nullopt and fails
  // the check.
  EXPECT_EQ(answer.value_or(QStringLiteral("unanswered")), std::nullopt);
  // The accepted map didn't contain the late fields; the manager merged them in before storing.
  EXPECT_EQ(f.steps->notes.at({QStringLiteral("内科学"), QStringLiteral("x.pdf")}), QStringLiteral("接受的导图+late"));
  EXPECT_EQ(f.steps->folders, std::vector<QString>{QStringLiteral("内科学")}) << "the folder is still asked for";
  f.steps->folderGate.closed = false;
}

TEST(AiParsingTaskManagerTest, AMapSavedFromTheEditorGoesToTheTasksNoteWithTheLateFields) {
  Fixture f;
  // Occupies the plain title, so the import has to store its own note as "x (2).pdf".
  f.steps->notes[{QStringLiteral("内科学"), QStringLiteral("x.pdf")}] = QStringLiteral("更早的笔记");
  f.steps->builds = {tree(kTree)};
  const QString id = f.start();
  ASSERT_TRUE(waitUntil([&] { return f.get(id).message.startsWith(QStringLiteral("已解析完成")); }));
  f.steps->folders.clear();
  EXPECT_EQ(hz::test::awaitTask(f.manager.saveEditedMap(id, QStringLiteral("编辑后"))), std::nullopt);
  // The edit goes to the title the task was stored under, not to the one derived from its file
  // name, which would overwrite the earlier note.
  EXPECT_EQ(f.steps->notes.at({QStringLiteral("内科学"), QStringLiteral("x (2).pdf")}), QStringLiteral("编辑后+late"));
  EXPECT_EQ(f.steps->notes.at({QStringLiteral("内科学"), QStringLiteral("x.pdf")}), QStringLiteral("更早的笔记"));
  // The task's copy is updated with the merged text, so opening it again shows what was stored.
  EXPECT_EQ(f.get(id).resultJson, QStringLiteral("编辑后+late"));
  EXPECT_EQ(f.steps->folders, std::vector<QString>{QStringLiteral("内科学")});
  f.manager.indexNote(id);
  ASSERT_EQ(f.steps->indexed.size(), 1u);
  // Indexing must use the same numbered title, or it would index the earlier note.
  EXPECT_EQ(f.steps->indexed[0].second, QStringLiteral("x (2).pdf"));

  f.steps->saveFails = true;
  // The error comes back as text, not as an exception.
  EXPECT_EQ(hz::test::awaitTask(f.manager.saveEditedMap(id, QStringLiteral("再编辑"))),
            QStringLiteral("本地笔记保存失败"));
  EXPECT_EQ(f.get(id).resultJson, QStringLiteral("编辑后+late")) << "a failed save changes nothing";
  // An unknown id is answered with an error text as well.
  EXPECT_EQ(hz::test::awaitTask(f.manager.saveEditedMap(QStringLiteral("unknown"), QStringLiteral("x"))),
            QStringLiteral("任务不存在"));
}
