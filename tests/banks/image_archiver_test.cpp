// The medical image archiver offscreen: a picture recognised, corrected and archived into the
// ECG bank (its catalog then holds it), listed, studied and deleted; the own channel asked for
// before an analysis that needs it; the target switch; failures; large picks scaled.
#include "banks/core/bank_library.h"
#include "banks/ui/bank_catalog_page.h"
#include "banks/ui/image_archiver_dialog.h"
#include "kit/ui/glass_dropdown.h"
#include "net/http_transport.h"
#include "net/secret_store.h"
#include "support/await_task.h"
#include "support/prefs_fixture.h"
#include "support/test_env.h"

#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace hz::banks;
using hz::test::awaitTask;
using hz::test::waitUntil;

namespace {

// Carries both a general system and an ECG chapter. With isEcg set, the tests expect the dialog to
// file under the ECG pair and leave cardiovascular_system aside.
VisionResult ecgResult() {
  VisionResult r;
  r.systemKey = "cardiovascular_system";
  r.systemDisplayName = "循环系统";
  r.topicName = "心房颤动";
  r.diagnosis = "心房颤动伴快速心室率";
  r.features = "P波消失，RR间期绝对不齐";
  r.question = "该心电图最可能的诊断是？";
  r.options = {{"A", "心房颤动伴快速心室率"}, {"B", "窦性心动过速"}};
  r.analysis = "f波与绝对不齐的RR间期。";
  r.isEcg = true;
  r.ecgSystemKey = "04_心律失常";
  r.ecgSystemDisplayName = "心律失常与传导异常";
  return r;
}

// Runs the real bank library and channel settings on the fixture's preferences, and replaces the
// dialog's outside effects with callbacks that record into the vectors below. The dialog holds raw
// pointers to `banks` and `settings`; it is declared after them and so destroyed before them.
class Archiver : public hz::test::PrefsFixture {
 protected:
  hz::net::MemorySecretStore secrets;
  hz::net::QtHttpTransport transport;
  std::unique_ptr<BankLibrary> banks;
  std::unique_ptr<VisionChannelSettings> settings;
  std::unique_ptr<ImageArchiverDialog> dialog;
  std::vector<std::pair<QString, hz::kit::ToastKind>> toasts;
  std::vector<std::pair<QString, std::optional<QString>>> analysed;
  // Called anew for each analysis, so a test can swap it between two runs, also for one that
  // throws.
  std::function<VisionResult()> answer = ecgResult;
  // Keeps the callback given to each channel dialog, so a test can play the user pressing save by
  // calling it.
  std::vector<std::function<void(const VisionChannelConfig&)>> channelDialogs;
  // An empty value stands for a pick the user cancelled.
  std::optional<QString> nextPick;
  struct Study {
    BankKind bank;
    QString title;
    std::vector<BankQuestion> questions;
  };
  std::vector<Study> studies;

  void SetUp() override {
    PrefsFixture::SetUp();
    banks = std::make_unique<BankLibrary>(*prefs, BankLibrary::Folders{dir.filePath("support"), dir.filePath("docs")});
    settings = std::make_unique<VisionChannelSettings>(*prefs, secrets, transport);
  }
  // Kept apart from SetUp so that a test can save channel settings or script an answer before the
  // dialog first reads them.
  void open() {
    ImageArchiverDialog::Deps d;
    d.banks = banks.get();
    d.settings = settings.get();
    d.analyze = [this](QString file, std::optional<QString> hint) -> hz::base::Task<VisionResult> {
      // Recorded before answer() runs, so an analysis that fails is counted as well.
      analysed.emplace_back(file, hint);
      co_return answer();
    };
    d.pickImage = [this](bool) { return nextPick; };
    d.toast = [this](const QString& t, hz::kit::ToastKind k) { toasts.emplace_back(t, k); };
    d.study = [this](BankKind b, QString title, std::vector<BankQuestion> q) { studies.push_back({b, title, std::move(q)}); };
    d.editChannel = [this](VisionChannelConfig, std::function<void(const VisionChannelConfig&)> saved) {
      channelDialogs.push_back(std::move(saved));
    };
    d.scratchFolder = dir.filePath("scratch");
    dialog = std::make_unique<ImageArchiverDialog>(std::move(d));
    dialog->resize(600, 900);
    dialog->show();
    // A fatal assertion leaves open() but not the test that called it; the test body goes on after
    // the failure is recorded.
    ASSERT_TRUE(waitUntil([this] { return !dialog->isLoadingLists(); }));
  }
  // The suffix of `name` picks the file format. The save is checked with EXPECT because ASSERT
  // can't be used in a function that returns a value.
  QString picture(const QString& name, QSize size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(30, 120, 60));
    const QString path = dir.filePath(name);
    EXPECT_TRUE(image.save(path));
    return path;
  }
  QString lastToast() const { return toasts.empty() ? QString() : toasts.back().first; }
};

}  // namespace

// Follows one item through its whole life. Each stage builds on the state the one before it left,
// so the blocks can't be reordered.
TEST_F(Archiver, ARecognisedTracingIsArchivedIntoTheEcgBankListedStudiedAndDeleted) {
  open();
  EXPECT_FALSE(dialog->emptyState()->isHidden());
  EXPECT_EQ(dialog->tabButton(1)->text(), QStringLiteral("已归档切片库 (0)"));
  EXPECT_FALSE(dialog->analyseButton()->isEnabled());
  EXPECT_EQ(dialog->channelLine()->text(), QStringLiteral("官方通道：官方高级模型识图"));

  // At 400 pixels wide the picture is taken as it is, so the picked path equals the given one; a
  // 3200 pixel pick is replaced by a scaled copy in a later test.
  nextPick = picture("strip.png", {400, 200});
  dialog->pickButton()->click();
  EXPECT_EQ(dialog->pickedImage(), nextPick);
  EXPECT_TRUE(dialog->analyseButton()->isEnabled());
  EXPECT_EQ(dialog->analyseButton()->text(), QStringLiteral("开始 AI 识图与章节归类"));
  // The spaces around the hint must be gone by the time it reaches the analyser.
  dialog->hintField()->setText("  突发心悸  ");
  awaitTask(dialog->runAiAnalysis());
  ASSERT_EQ(analysed.size(), 1u);
  EXPECT_EQ(analysed[0].second, QStringLiteral("突发心悸"));
  // Nobody has chosen a target here: the recognised isEcg moves the dialog to the ECG bank and its
  // chapter.
  EXPECT_EQ(dialog->target(), BankKind::Ecg);
  EXPECT_EQ(dialog->chapter().key, QStringLiteral("04_心律失常"));
  EXPECT_TRUE(dialog->resultCard()->isVisible());
  EXPECT_EQ(dialog->resultHeading()->text(), QStringLiteral("AI 心电图（ECG）波形与特征提取完成"));
  EXPECT_TRUE(dialog->resultNotice()->text().startsWith(QStringLiteral("智能识别：此医学图像为【心电图 ECG】")));
  EXPECT_EQ(dialog->chapterDropdown()->objectName(), QStringLiteral("system_dropdown_ecg"));
  EXPECT_EQ(lastToast(), QStringLiteral("检测到心电图（ECG），已提取波形特征并自动归类至【心电图谱 · 心律失常与传导异常 · 心房颤动】！"));
  EXPECT_EQ(dialog->diagnosisField()->text(), QStringLiteral("心房颤动伴快速心室率"));

  // A blank topic takes the recognised one; a typed diagnosis is trimmed.
  dialog->topicField()->clear();
  dialog->diagnosisField()->setText("  房颤  ");
  dialog->notesField()->setPlainText("记得看f波");
  awaitTask(dialog->saveAndArchive());
  EXPECT_EQ(lastToast(), QStringLiteral("切片已成功归档至【心电图谱 · 心律失常与传导异常 · 心房颤动】！"));
  EXPECT_EQ(dialog->currentTab(), 1);
  EXPECT_EQ(dialog->listCategory(), BankKind::Ecg);
  // Archiving clears the form for the next picture and moves to the list tab.
  EXPECT_FALSE(dialog->pickedImage().has_value());
  EXPECT_FALSE(dialog->resultCard()->isVisible());
  EXPECT_TRUE(dialog->topicField()->text().isEmpty());
  EXPECT_EQ(dialog->tabButton(1)->text(), QStringLiteral("已归档切片库 (1)"));
  ASSERT_EQ(dialog->items(BankKind::Ecg).size(), 1u);
  // Copied rather than referenced, because the id and path are still needed after the deletion
  // below has emptied the list.
  const UserItem item = dialog->items(BankKind::Ecg).front();
  EXPECT_EQ(item.topicName, QStringLiteral("心房颤动"));
  EXPECT_EQ(item.diseaseDiagnosis, QStringLiteral("房颤"));
  EXPECT_EQ(item.systemKey, QStringLiteral("04_心律失常"));
  EXPECT_EQ(item.userNotes, QStringLiteral("记得看f波"));
  // The item points at the bank's own copy of the image, not at the file that was picked.
  EXPECT_TRUE(item.localImagePath.startsWith(banks->userFolder(BankKind::Ecg) + "/"));
  EXPECT_TRUE(QFileInfo::exists(item.localImagePath));
  // List entries are found by an object name that ends in the item's id.
  EXPECT_NE(dialog->listColumn()->findChild<QWidget*>("archiverItem_" + item.id), nullptr);
  EXPECT_EQ(dialog->studyButton()->text(), QStringLiteral("心电研读"));
  // The bank's next catalog load holds the item.
  EXPECT_NE(banks->service(BankKind::Ecg).loadCatalog()->find(item.id), nullptr);

  dialog->studyButton()->click();
  ASSERT_EQ(studies.size(), 1u);
  EXPECT_EQ(studies[0].bank, BankKind::Ecg);
  EXPECT_EQ(studies[0].title, QStringLiteral("🫀 我的自建心电图切片研读 (1张)"));
  ASSERT_EQ(studies[0].questions.size(), 1u);
  // The study gets the archived copy's path, so it doesn't depend on the picked file.
  EXPECT_EQ(studies[0].questions[0].imagePath, item.localImagePath);

  // Deleting the last item: the overall empty state, the copy gone, the catalog without it.
  auto* del = dialog->listColumn()->findChild<QToolButton*>("archiverDelete");
  ASSERT_NE(del, nullptr);
  EXPECT_EQ(del->toolTip(), QStringLiteral("删除此心电图"));
  del->click();
  // The deletion may finish after click() has returned, so its toast is awaited before the list,
  // the file and the catalog are checked.
  ASSERT_TRUE(waitUntil([&] { return lastToast() == QStringLiteral("已删除心电图"); }));
  EXPECT_TRUE(dialog->items(BankKind::Ecg).empty());
  EXPECT_FALSE(dialog->emptyState()->isHidden());
  EXPECT_FALSE(QFileInfo::exists(item.localImagePath));
  EXPECT_EQ(banks->service(BankKind::Ecg).loadCatalog()->find(item.id), nullptr);
}

// Two conditions stand before an analysis and are checked in order: first a picture, then a usable
// channel. The analyser must not be called until both are met.
TEST_F(Archiver, AnOwnChannelWithoutAKeyIsAskedForBeforeTheAnalysis) {
  VisionChannelConfig own = VisionChannelConfig::preset(VisionProvider::AliyunQwen);
  awaitTask(settings->save(own));  // no key
  open();
  // The channel text is awaited separately, since open() waits for the lists alone.
  ASSERT_TRUE(waitUntil([&] { return dialog->channelLine()->text() == QStringLiteral("自选通道：qwen-vl-max"); }));
  EXPECT_EQ(dialog->channelStrip()->text(), QStringLiteral("当前使用自选 AI：qwen-vl-max（点击可切换或修改 Key）"));
  awaitTask(dialog->runAiAnalysis());
  EXPECT_EQ(lastToast(), QStringLiteral("请先拍摄或选择一张影像切片图片"));
  // Without a picture the run stops at the toast and never gets as far as asking for the key.
  EXPECT_TRUE(channelDialogs.empty());

  dialog->setPickedImage(picture("x.png", {300, 300}));
  EXPECT_EQ(dialog->analyseButton()->text(), QStringLiteral("调用自选 AI 识图与章节归类"));
  awaitTask(dialog->runAiAnalysis());
  // The run ends without an analysis while the channel dialog is open; saving there has to start a
  // new one.
  EXPECT_TRUE(analysed.empty());
  ASSERT_EQ(channelDialogs.size(), 1u);
  // Saving valid settings there starts the analysis at once.
  own.apiKey = "sk-1";
  channelDialogs[0](own);
  // There is no task to await for a run started by the callback, so the test polls. The call is
  // recorded before the answer is given, hence the second wait for the result.
  ASSERT_TRUE(waitUntil([&] { return analysed.size() == 1u; }));
  EXPECT_TRUE(waitUntil([&] { return dialog->result().has_value(); }));
}

// The recognised ECG result puts the dialog on the ECG bank first, so each chip click below is a
// real change of target.
TEST_F(Archiver, ChoosingAnotherTargetTakesItsFirstChapterAndTextsButKeepsTheFields) {
  open();
  dialog->setPickedImage(picture("y.png", {300, 300}));
  awaitTask(dialog->runAiAnalysis());
  dialog->targetChip(BankKind::Atlas)->click();
  EXPECT_EQ(dialog->target(), BankKind::Atlas);
  EXPECT_EQ(dialog->chapter().key, QStringLiteral("neuro_system"));
  EXPECT_EQ(dialog->chapter().name, QStringLiteral("中枢神经系统"));
  EXPECT_EQ(dialog->chapterLabel()->text(), QStringLiteral("所属系统："));
  EXPECT_EQ(dialog->topicLabel()->text(), QStringLiteral("对应章节："));
  EXPECT_EQ(dialog->archiveButton()->text(), QStringLiteral("确认归档至【影像图册】（供日后自测复习）"));
  EXPECT_EQ(dialog->chapterDropdown()->objectName(), QStringLiteral("system_dropdown_atlas"));
  // This count and the 15 below follow the banks' chapter lists, so adding or removing a chapter
  // there means changing them here.
  EXPECT_EQ(dialog->chapterDropdown()->items().size(), 7);
  EXPECT_TRUE(dialog->resultNotice()->isVisible());  // the notice follows the result
  // Still the recognised topic: a change of target replaces the chapter and the labels but not
  // what stands in the fields.
  EXPECT_EQ(dialog->topicField()->text(), QStringLiteral("心房颤动"));
  // Takes a chapter's key; the display name follows from it.
  dialog->chooseChapter("digestive_system");
  EXPECT_EQ(dialog->chapter().name, QStringLiteral("消化系统"));
  dialog->targetChip(BankKind::Pathology)->click();
  EXPECT_EQ(dialog->chapter().key, QStringLiteral("00_正常结构与对照"));
  EXPECT_EQ(dialog->chapterDropdown()->items().size(), 15);

  // Removing the picture drops the result but keeps the typed hint.
  dialog->hintField()->setText("增强CT");
  dialog->removeButton()->click();
  EXPECT_FALSE(dialog->result().has_value());
  EXPECT_FALSE(dialog->resultCard()->isVisible());
  EXPECT_EQ(dialog->hintField()->text(), QStringLiteral("增强CT"));
}

// The first analysis succeeds so that there is a result to keep when the second one throws.
TEST_F(Archiver, AFailedAnalysisKeepsThePreviousResultAndLargePicksAreScaled) {
  open();
  dialog->setPickedImage(picture("z.png", {300, 300}));
  awaitTask(dialog->runAiAnalysis());
  answer = []() -> VisionResult { throw std::runtime_error("识图通道返回内容为空"); };
  awaitTask(dialog->runAiAnalysis());
  EXPECT_EQ(lastToast(), QStringLiteral("AI 识图异常: 识图通道返回内容为空"));
  EXPECT_EQ(toasts.back().second, hz::kit::ToastKind::Error);
  EXPECT_TRUE(dialog->result().has_value());
  // The busy state must end on the failing path too, not just after a result.
  EXPECT_FALSE(dialog->isAnalysing());

  // Wider than kMaxPickedWidth, so the dialog works on a scaled JPEG at another path instead of
  // the picked PNG.
  nextPick = picture("wide.png", {3200, 1000});
  dialog->pickButton()->click();
  ASSERT_TRUE(dialog->pickedImage().has_value());
  EXPECT_NE(*dialog->pickedImage(), *nextPick);
  // The reader gives format and size from the file, which is enough here without decoding the
  // picture into a QImage.
  QImageReader scaled(*dialog->pickedImage());
  EXPECT_EQ(scaled.format(), QByteArray("jpeg"));
  EXPECT_EQ(scaled.size().width(), ImageArchiverDialog::kMaxPickedWidth);
  EXPECT_FALSE(dialog->result().has_value());  // a new pick drops the result
  nextPick.reset();
  const auto before = dialog->pickedImage();
  dialog->pickButton()->click();  // a cancelled pick changes nothing
  EXPECT_EQ(dialog->pickedImage(), before);

  // A tap on the empty picture card beside its buttons picks from the library too.
  dialog->removePicture();
  nextPick = picture("tap.png", {200, 200});
  QWidget* card = dialog->findChild<QWidget*>("archiverPickCard");
  ASSERT_NE(card, nullptr);
  // The point is in the card's own coordinates, close to its top left corner, and the click is
  // sent to the card itself rather than to a button in it.
  QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(4, 4));
  EXPECT_EQ(dialog->pickedImage(), nextPick);
}

// A tracing filed under a chapter the shipped ECG bank lacks is never dropped: the bank shows
// it in a chapter of that name, and the toast says where it went.
TEST_F(Archiver, ATracingOfAChapterTheBankLacksIsShownInTheBankUnderThatChapter) {
  // Looks for a chapter that the archiver offers and the shipped bank lacks, so the test doesn't
  // depend on which chapters happen to be shipped.
  QSet<QString> shipped;
  for (const BankCategory& c : shippedCatalog(BankKind::Ecg)) shipped.insert(c.systemKey);
  // Used when the loop finds no such chapter, that is, when each one the archiver offers is also
  // shipped.
  ArchiveChapter missing{QStringLiteral("07_起搏心电图"), QStringLiteral("起搏器与植入装置心电图")};
  for (const ArchiveChapter& c : archiveChapters(BankKind::Ecg))
    if (!shipped.contains(c.key)) {
      missing = c;
      break;
    }
  // Captures `missing` by copy because `answer` is a fixture member and outlives this test's
  // locals.
  answer = [missing] {
    VisionResult r = ecgResult();
    r.ecgSystemKey = missing.key;
    r.ecgSystemDisplayName = missing.name;
    return r;
  };
  open();
  nextPick = picture("af.png", {400, 200});
  dialog->pickButton()->click();
  awaitTask(dialog->runAiAnalysis());
  // Fatal, because the checks that follow mean nothing if the dialog fell back to another chapter.
  ASSERT_EQ(dialog->chapter().key, missing.key);
  awaitTask(dialog->saveAndArchive());
  // The toast marks the chapter as newly made. For the starting value of `missing` it would name
  // 起搏器与植入装置心电图（新建章节）.
  EXPECT_EQ(lastToast(), QStringLiteral("切片已成功归档至【心电图谱 · %1（新建章节） · 心房颤动】！").arg(missing.name));
  EXPECT_EQ(toasts.back().second, hz::kit::ToastKind::Success);
  ASSERT_EQ(dialog->items(BankKind::Ecg).size(), 1u);
  const QString id = dialog->items(BankKind::Ecg).front().id;

  BankCatalogPage::Deps d;
  // The page shares the library the dialog archived into, so it can show the item without a
  // restart. Being a local, it is gone before the fixture releases `banks`.
  d.banks = banks.get();
  BankCatalogPage page(BankKind::Ecg, std::move(d));
  page.resize(900, 1400);
  page.show();
  ASSERT_TRUE(waitUntil([&] { return !page.isLoading(); }));
  // Cards are looked up by display name, not by chapter key.
  ASSERT_NE(page.systemCard(missing.name), nullptr) << "the bank shows the chapter made for the item";
  // Held in a variable so that the catalog outlives the loops that refer into it.
  const auto catalog = banks->service(BankKind::Ecg).loadCatalog();
  bool listed = false;
  // Finds the item by its id inside the chapter of that name, which shows that the new chapter
  // holds this item and isn't just an empty card.
  for (const BankCategory& c : catalog->systems)
    if (c.systemDisplayName == missing.name)
      for (const BankTopic& t : c.topics)
        for (const BankQuestion& q : t.questions) listed = listed || q.id == id;
  EXPECT_TRUE(listed);
  // The topic field was left untouched, so the topic made for the item carries the recognised name
  // after the topic_custom_ prefix.
  EXPECT_NE(page.topicList(QStringLiteral("topic_custom_心房颤动")), nullptr);
}
