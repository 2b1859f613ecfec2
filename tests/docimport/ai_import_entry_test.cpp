// The AI import's entry: the settings dialog, the upload with its progress dialog, the
// subject confirmation and the hand-over to the background tasks, driven offscreen.
#include "ai/core/import_progress.h"
#include "base/await.h"
#include "docimport/ui/ai_import_entry.h"
#include "kit/kit_test_host.h"
#include "kit/ui/fit_text.h"
#include "kit/ui/glass_text_field.h"
#include "platform/preference_store.h"
#include "support/await_task.h"
#include "support/prefs_fixture.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

using namespace hz::docimport;
using hz::kit::GlassRoute;
using hz::kit::test::Host;
using hz::kit::test::action;
using hz::kit::test::routeOpen;
using hz::test::waitUntil;

namespace {

// The arguments of one startTask call, kept for comparison. A folder of nullopt stands for an
// import from the workspace.
struct Started {
  QString modelId, specialty, prompt, fileName, filePath, logicMode, text;
  std::optional<QString> folder;
};

// Runs the real entry and its dialogs on an offscreen host, with each outside step replaced by a
// lambda. The lambdas read their answers from the fields below at the time of the call and record
// what they were given, so a test can change an answer between two imports.
class AiImportEntryTest : public hz::test::PrefsFixture {
 protected:
  void SetUp() override {
    // Comes first because d.prefs takes the raw pointer from the base fixture a few lines down.
    PrefsFixture::SetUp();
    AiImportEntry::Deps d;
    d.pickFile = [this](QWidget*) { return picked; };
    d.prefs = prefs.get();
    d.upload = [this](QString path, QString name, hz::ai::ImportProgress* progress) -> hz::base::Task<QString> {
      // Counted before the wait, so a test can tell a running upload from one that hasn't begun.
      ++uploads;
      uploadedPath = path;
      uploadedName = name;
      // Reported before the wait, so the progress dialog has a label and a value to show while the
      // upload sleeps.
      progress->report(QStringLiteral("正在上传…"), 0.5);
      co_await hz::base::sleepFor(std::chrono::milliseconds(uploadMs));
      // Thrown after the wait, so the error reaches the entry through the task, as a broken
      // connection would.
      if (uploadError) throw std::runtime_error(uploadError->toStdString());
      co_return uploadText;
    };
    // Answers without waiting. A specialty of nullopt plays the user who cancels the confirmation;
    // the preset is kept to show what the entry offered.
    d.confirmSpecialty = [this](QWidget*, QString text, std::optional<QString> preset) -> hz::base::Task<std::optional<QString>> {
      confirmedText = text;
      presets.push_back(preset);
      co_return specialty;
    };
    d.startTask = [this](QString m, QString s, QString p, QString n, QString path, QString mode, QString text,
                         std::optional<QString> folder) {
      started.push_back({m, s, p, n, path, mode, text, folder});
    };
    d.toast = [this](const QString& text, hz::kit::ToastKind) { toasts << text; };
    d.settleMs = 10;
    entry = std::make_unique<AiImportEntry>(std::move(d));
  }

  // Null when no settings dialog exists under the host, which the tests use as the sign that it
  // has closed.
  ImportSettingsDialog* settings() { return host.findChild<ImportSettingsDialog*>(); }
  bool openSettings(const QString& name = QStringLiteral("心衰.pdf")) {
    // The task stays in the scope while the dialog is open, so it is spawned and not awaited.
    scope.spawn(entry->openImportSettingsDialog(&host, QStringLiteral("/docs/") + name, name));
    return settings() && routeOpen(GlassRoute::topRoute(&host));
  }
  // Finds an open dialog by a part of any label's text. Null means that no route shows it.
  GlassRoute* routeWith(const QString& text) {
    for (GlassRoute* r : GlassRoute::routesOf(&host)) {
      for (QLabel* l : r->findChildren<QLabel*>()) {
        if (l->text().contains(text)) return r;
      }
    }
    return nullptr;
  }

  // First of the members and so destroyed last, after the entry and the tasks that use it as a
  // parent.
  Host host;
  // Left empty, it plays a file picker that was cancelled.
  std::optional<QString> picked;
  int uploads = 0;
  int uploadMs = 30;
  QString uploadedPath, uploadedName;
  std::optional<QString> uploadError;
  QString uploadText = QStringLiteral("第一章 心力衰竭");
  std::optional<QString> specialty = QStringLiteral("病理学");
  QString confirmedText;
  std::vector<std::optional<QString>> presets;
  std::vector<Started> started;
  QStringList toasts;
  // Holds lambdas that point into this fixture, so it is declared after the fields they use and
  // destroyed before them.
  std::unique_ptr<AiImportEntry> entry;
  // Declared last and so destroyed first: tasks still waiting end before the entry, the dialogs
  // and the fields they refer to.
  hz::base::AsyncScope scope;
};

}  // namespace

TEST_F(AiImportEntryTest, ThePickedFileDecidesWhatFollows) {
  struct Case {
    std::optional<QString> file;
    QString toast;
    bool dialog;
  };
  // The case that opens a dialog must stay last, because the dialog remains open and settings()
  // would be non-null for a case after it. Its upper-case ".PDF" also shows that the extension is
  // compared without regard to case.
  const Case cases[] = {
      {std::nullopt, QString(), false},
      {QStringLiteral("/docs/图.png"),
       QStringLiteral("暂不支持 .png 格式，仅支持 PDF、Word (.docx)、PPT (.pptx)、Markdown、TXT、Excel 等文档"), false},
      {QStringLiteral("/docs/笔记.md"), QStringLiteral("Markdown 导入"), false},
      {QStringLiteral("/docs/讲义.PDF"), QString(), true},
  };
  for (const Case& c : cases) {
    picked = c.file;
    toasts.clear();
    // The awaited task ends although the dialog it opened is still there, so picking a file
    // doesn't wait for the import.
    hz::test::awaitTask(entry->pickAndImport(&host));
    if (c.toast.isEmpty()) {
      EXPECT_TRUE(toasts.isEmpty());
    } else {
      ASSERT_EQ(toasts.size(), 1);
      EXPECT_TRUE(toasts[0].contains(c.toast)) << toasts[0].toStdString();
    }
    EXPECT_EQ(settings() != nullptr, c.dialog);
  }
  ASSERT_TRUE(routeOpen(GlassRoute::topRoute(&host)));
  EXPECT_EQ(settings()->findChild<hz::kit::AdaptiveTitleText*>(QStringLiteral("importFileName"))->text(),
            QStringLiteral("讲义.PDF"));
}

TEST_F(AiImportEntryTest, OneDialogAtATimeAndTheLogicChoiceIsKeptAtOnce) {
  ASSERT_TRUE(openSettings());
  // Asks again while the first dialog is open; the number of routes must stay at one.
  scope.spawn(entry->openImportSettingsDialog(&host, QStringLiteral("/docs/x.pdf"), QStringLiteral("x.pdf")));
  EXPECT_EQ(GlassRoute::routesOf(&host).size(), 1) << "a second tap opens no second dialog";
  ImportSettingsDialog* d = settings();
  EXPECT_EQ(d->logicMode(), QStringLiteral("ppt")) << "the default without a stored choice";
  EXPECT_TRUE(d->pptChip()->isChecked());
  QTest::mouseClick(d->textbookChip(), Qt::LeftButton);
  // Stored by the click itself, before an import is started.
  EXPECT_EQ(prefs->getString(ImportSettingsDialog::logicModeKey()), QStringLiteral("textbook"));
  EXPECT_TRUE(d->textbookChip()->isChecked());
  EXPECT_FALSE(d->pptChip()->isChecked());

  // Dismissed without an import: the choice stays for the next one.
  GlassRoute::topRoute(&host)->barrierTapped();
  // Waits for the entry's flag and for the widget: the next openSettings() needs the entry free
  // and would otherwise find the old dialog.
  ASSERT_TRUE(waitUntil([&] { return !entry->isDialogOpen() && settings() == nullptr; }));
  ASSERT_TRUE(openSettings());
  EXPECT_EQ(settings()->logicMode(), QStringLiteral("textbook"));
  EXPECT_TRUE(settings()->textbookChip()->isChecked());
}

TEST_F(AiImportEntryTest, AModelTileUploadsConfirmsAndStartsTheTask) {
  // Set before the dialog opens, since the dialog takes its choice from the store; the task must
  // receive "textbook" at the end.
  prefs->setString(ImportSettingsDialog::logicModeKey(), QStringLiteral("textbook"));
  // Long enough that a loaded machine still finds the progress dialog open.
  uploadMs = 1500;
  ASSERT_TRUE(openSettings());
  ImportSettingsDialog* d = settings();
  QPlainTextEdit* field = d->requirementField()->textEdit();
  ASSERT_NE(field, nullptr) << "up to three lines";
  field->setFocus();
  field->insertPlainText(QStringLiteral("侧重病因"));
  EXPECT_EQ(d->requirement(), QStringLiteral("侧重病因"));
  QTest::mouseClick(d->modelTile(QStringLiteral("deepseek-chat")), Qt::LeftButton);

  // The progress dialog while the upload runs.
  ASSERT_TRUE(waitUntil([&] { return host.findChild<UploadProgressDialog*>() != nullptr; }));
  auto* progress = host.findChild<UploadProgressDialog*>();
  EXPECT_EQ(progress->label()->text(), QStringLiteral("正在上传…"));
  // Just the percent sign is checked, as the number shown depends on how far the progress has
  // moved.
  EXPECT_TRUE(progress->percent()->text().endsWith(QLatin1Char('%')));
  GlassRoute* progressRoute = GlassRoute::topRoute(&host);
  ASSERT_TRUE(routeOpen(progressRoute));
  progressRoute->barrierTapped();
  // The settings dialog does close on such a tap, so this checks that the progress route is set up
  // differently.
  EXPECT_FALSE(progressRoute->isClosing()) << "a tap outside does not close the progress";

  ASSERT_TRUE(waitUntil([&] { return !started.empty(); }, 10000));
  EXPECT_EQ(uploadedPath, QStringLiteral("/docs/心衰.pdf"));
  EXPECT_EQ(confirmedText, QStringLiteral("第一章 心力衰竭"));
  const Started& s = started[0];
  EXPECT_EQ(s.modelId, QStringLiteral("deepseek-chat"));
  EXPECT_EQ(s.specialty, QStringLiteral("病理学"));
  EXPECT_EQ(s.prompt, QStringLiteral("侧重病因"));
  EXPECT_EQ(s.fileName, QStringLiteral("心衰.pdf"));
  EXPECT_EQ(s.filePath, QStringLiteral("/docs/心衰.pdf"));
  EXPECT_EQ(s.logicMode, QStringLiteral("textbook"));
  EXPECT_EQ(s.text, QStringLiteral("第一章 心力衰竭"));
  EXPECT_EQ(s.folder, std::nullopt) << "the workspace's import names no folder";
  ASSERT_EQ(presets.size(), 1u);
  // A workspace import offers no preset subject; compare the folder import, which offers the
  // folder's name.
  EXPECT_EQ(presets[0], std::nullopt);
  EXPECT_EQ(toasts, QStringList{QStringLiteral("「心衰.pdf」已转入后台解析，可在顶部常驻横幅查看实时进度")});
  // The settings close with their fade: the entry takes a new import once it has ended.
  EXPECT_TRUE(waitUntil([&] { return GlassRoute::routesOf(&host).isEmpty() && !entry->isDialogOpen(); }));
}

TEST_F(AiImportEntryTest, FailuresAndCancellationsLeaveTheSettingsOpenAndStartNothing) {
  // An empty alertTitle means that no alert is expected.
  struct Case {
    const char* name;
    std::optional<QString> uploadError;
    QString text;
    std::optional<QString> specialty;
    QString alertTitle;
    QString alertText;
  };
  const Case cases[] = {
      {"upload fails", QStringLiteral("网络中断"), QStringLiteral("正文"), QStringLiteral("病理学"),
       QStringLiteral("解析失败"), QStringLiteral("文件解析异常，无法获取文档内容：网络中断")},
      {"only white space", std::nullopt, QStringLiteral(" \n\t "), QStringLiteral("病理学"), QStringLiteral("内容为空"),
       QStringLiteral("文档内容提取为空，无法继续生成知识树。")},
      {"subject cancelled", std::nullopt, QStringLiteral("正文"), std::nullopt, QString(), QString()},
  };
  // Opened once, outside the loop: each case taps a tile in the dialog that the case before it had
  // to leave open.
  ASSERT_TRUE(openSettings());
  int expectedUploads = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    uploadError = c.uploadError;
    uploadText = c.text;
    specialty = c.specialty;
    ImportSettingsDialog* d = settings();
    ASSERT_NE(d, nullptr);
    QTest::mouseClick(d->modelTile(QStringLiteral("qwen-plus")), Qt::LeftButton);
    ++expectedUploads;
    // Both conditions are needed. Right after the click there is no progress dialog yet, so its
    // absence alone would be true too early; the count shows that the upload has begun.
    ASSERT_TRUE(waitUntil([&] { return uploads == expectedUploads && host.findChild<UploadProgressDialog*>() == nullptr; }));
    if (!c.alertTitle.isEmpty()) {
      GlassRoute* alert = nullptr;
      // The predicate also stores the route it finds, so the alert is taken from the same look-up
      // that ended the wait.
      ASSERT_TRUE(waitUntil([&] { return (alert = routeWith(c.alertText)) != nullptr; }));
      EXPECT_NE(routeWith(c.alertTitle), nullptr);
      ASSERT_TRUE(routeOpen(alert));
      QTest::mouseClick(action(alert, QStringLiteral("知道了")), Qt::LeftButton);
      // The alert has to be gone before the next case clicks a tile in the dialog beneath it.
      ASSERT_TRUE(waitUntil([&] { return routeWith(c.alertText) == nullptr; }));
    } else {
      // A cancelled confirmation shows nothing to wait for, so a fixed pause gives a task started
      // by mistake time to appear.
      QTest::qWait(100);
    }
    EXPECT_TRUE(started.empty());
    EXPECT_NE(settings(), nullptr) << "the settings dialog stays for another try";
    EXPECT_TRUE(entry->isDialogOpen());
  }
  EXPECT_EQ(uploads, 3) << "each model tap uploads again";
}

TEST_F(AiImportEntryTest, AFolderImportGoesIntoItsFolderAndStartsOnce) {
  // Keeps the first import running long enough for the second click to land inside it.
  uploadMs = 300;
  // The dialog is opened for a child page but its route is looked up on the host, the page's
  // parent.
  QWidget page(&host);
  scope.spawn(entry->openFolderImportSettings(&page, QStringLiteral("/docs/肺炎.pptx"), QStringLiteral("肺炎.pptx"),
                                              QStringLiteral("内科学")));
  ASSERT_TRUE(settings() && routeOpen(GlassRoute::topRoute(&host)));
  ImportSettingsDialog* d = settings();
  EXPECT_EQ(d->findChild<hz::kit::AdaptiveTitleText*>(QStringLiteral("importFileName")), nullptr)
      << "no file name line";
  auto* deepSeek = qobject_cast<hz::mindmap::BigOptionCard*>(d->modelTile(QStringLiteral("deepseek-chat")));
  ASSERT_NE(deepSeek, nullptr);
  EXPECT_EQ(deepSeek->description(), QStringLiteral("DeepSeek 深度思考与推理，准确率极高"));
  // Folder imports are tracked by folder name through isImportingInto(), separately from the flag
  // of the workspace's dialog.
  EXPECT_FALSE(entry->isDialogOpen()) << "the workspace's dialog stays free";

  // Both tiles, one after the other, before the first preparation ends: one upload.
  QTest::mouseClick(d->modelTile(QStringLiteral("qwen-plus")), Qt::LeftButton);
  // The second click must come after the folder is marked as busy, or the test wouldn't exercise
  // the refusal.
  ASSERT_TRUE(waitUntil([&] { return entry->isImportingInto(QStringLiteral("内科学")); }));
  QTest::mouseClick(d->modelTile(QStringLiteral("deepseek-chat")), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return !started.empty(); }, 5000));
  // Gives a second upload or task time to show before the counts are checked.
  QTest::qWait(50);
  EXPECT_EQ(uploads, 1);
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0].folder, QStringLiteral("内科学"));
  EXPECT_EQ(started[0].modelId, QStringLiteral("qwen-plus"));
  ASSERT_EQ(presets.size(), 1u);
  EXPECT_EQ(presets[0], QStringLiteral("内科学")) << "the folder's name is the preset subject";
  EXPECT_EQ(toasts, QStringList{QStringLiteral("「肺炎.pptx」已转入后台解析，完成后将在顶部置顶提醒")});
  // The mark is cleared once the task has been handed over, so the folder can take another import.
  EXPECT_FALSE(entry->isImportingInto(QStringLiteral("内科学")));
}
