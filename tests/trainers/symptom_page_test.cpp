// The symptom page driven as a learner would: search and chips, cover mode, adding an own
// entry through the dialog, the export, and the statistics counted from the data.
#include "base/json.h"
#include "support/prefs_fixture.h"
#include "support/await_task.h"
#include "support/test_env.h"
#include "trainers/core/symptom_knowledge_service.h"
#include "trainers/ui/symptom_page.h"
#include "kit/kit_test_host.h"
#include "kit/ui/glass_dialog.h"
#include "kit/ui/glass_dropdown.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace hz::trainers;

namespace {

// Drives the symptom page against a real knowledge service over the shipped data, with its
// surroundings replaced: exported maps land in notes, messages in toasts, and the AI gives no
// answer. SetUp builds a service for each test, and the pages borrow it by raw pointer, so a page
// has to go before the service does. The tests act through the page or straight on the service,
// then compare labels, stored items and recorded messages.
class SymptomPageTest : public hz::test::PrefsFixture {
 protected:
  // Saved maps by title, read and written by the service's two callbacks. It is declared before
  // service, so it is destroyed after it and the callbacks never outlive what they reach through
  // this.
  QMap<QString, QString> notes;
  QStringList toasts;
  std::unique_ptr<SymptomKnowledgeService> service;
  void SetUp() override {
    PrefsFixture::SetUp();
    SymptomKnowledgeService::Options o;
    o.dataFile = shippedSymptomDataFile();
    // Parameters are taken by value because a coroutine keeps references as they are, and the
    // caller's string could be gone when the body runs.
    o.mapNoteExists = [this](QString t) -> hz::base::Task<bool> { co_return notes.contains(t); };
    o.saveMapNote = [this](QString t, QString text) -> hz::base::Task<> {
      notes.insert(t, text);
      co_return;
    };
    service = std::make_unique<SymptomKnowledgeService>(*prefs, o);
  }
  std::unique_ptr<SymptomPage> page() {
    SymptomPage::Deps d;
    d.service = service.get();
    d.toast = [this](const QString& t) { toasts << t; };
    d.askAi = [](QString) -> hz::base::Task<std::optional<QString>> { co_return std::nullopt; };
    auto p = std::make_unique<SymptomPage>(std::move(d));
    p->resize(600, 1200);
    p->show();
    return p;
  }
  // Gives an empty string when no label has that name, so a missing label fails the comparison
  // instead of crashing. With several labels of one name, the first found counts.
  static QString text(QWidget* w, const char* name) {
    auto* l = w->findChild<QLabel*>(QLatin1String(name));
    return l ? l->text() : QString();
  }
};

}  // namespace

TEST_F(SymptomPageTest, SearchChipsCoverAndStatistics) {
  auto p = page();
  // A copy of the items. The expected counts come from it, so the test holds when entries are
  // added to the shipped data.
  const auto all = service->items();
  EXPECT_EQ(text(p.get(), "symptomStatCount"), QString::number(all.size()) + QStringLiteral(" 门表现"));
  EXPECT_EQ(text(p.get(), "symptomStatDiseases"), QString::number(distinctDiseaseCount(all)) + QStringLiteral(" 种诊断"));
  p->setSearch(QStringLiteral("阑尾炎"));  // a disease, found through the diseases text
  ASSERT_EQ(p->shown().size(), 1u);
  EXPECT_EQ(p->shown()[0]->symptom, QStringLiteral("转移性右下腹痛"));
  p->setSearch(QStringLiteral("不存在的表现"));
  EXPECT_EQ(text(p.get(), "symptomEmpty"), QStringLiteral("没有找到与「不存在的表现」匹配的症状或疾病"));
  p->setSearch(QString());
  p->selectChip(QStringLiteral("收藏"));
  EXPECT_EQ(text(p.get(), "symptomEmpty"), QStringLiteral("没有找到与「」匹配的症状或疾病"));
  p->selectChip(QStringLiteral("全部"));
  p->toggleCover();
  // findChildren also returns hidden widgets, so an empty list means the labels are gone from the
  // tree, not just invisible. Revealing one id then brings back exactly one.
  EXPECT_TRUE(p->findChildren<QLabel*>("symptomDiseases").isEmpty());
  p->reveal(QStringLiteral("sym_jaundice"));
  EXPECT_EQ(p->findChildren<QLabel*>("symptomDiseases").size(), 1);
  service->toggleMastered(QStringLiteral("sym_jaundice"));
  // The toggle went straight to the service, past the page, so the page is told to read the data
  // again.
  p->rebuild();
  EXPECT_EQ(text(p.get(), "symptomStatMastered"), QStringLiteral("1 / ") + QString::number(all.size()));
}

TEST_F(SymptomPageTest, AnOwnEntryStandsFirstAndTheExportOpensAsAMap) {
  auto p = page();
  QWidget* editor = p->openEditor(std::nullopt);
  editor->findChild<QLineEdit*>("symptomEditorSymptom")->setText(QStringLiteral("  咳粉红色泡沫痰 "));
  EXPECT_FALSE(p->saveEditor());  // the diseases are missing: nothing is stored
  EXPECT_EQ(toasts.last(), QStringLiteral("请完整填写症状表现与对应疾病"));
  // The full-width comma separates two diseases, and the saved entry lists them apart. The spaces
  // typed around the symptom are gone from it too.
  editor->findChild<QPlainTextEdit*>("symptomEditorDiseases")->setPlainText(QStringLiteral("急性左心衰竭，二尖瓣狭窄"));
  ASSERT_TRUE(p->saveEditor());
  ASSERT_FALSE(p->shown().empty());
  EXPECT_EQ(p->shown()[0]->symptom, QStringLiteral("咳粉红色泡沫痰"));
  EXPECT_TRUE(p->shown()[0]->isUserCreated);
  EXPECT_EQ(p->shown()[0]->diseases, (QStringList{"急性左心衰竭", "二尖瓣狭窄"}));
  EXPECT_EQ(text(p.get(), "symptomBadge"), QStringLiteral("自建"));

  p->selectChip(QStringLiteral("呼吸系统"));
  hz::test::awaitTask(p->exportShown());
  // The title is a fixed prefix and the name of the selected chip.
  ASSERT_TRUE(notes.contains(QStringLiteral("常见症状 - 呼吸系统")));
  EXPECT_TRUE(toasts.last().startsWith(QStringLiteral("已成功将 常见症状 - 呼吸系统 导出为思维导图")));
  p->selectChip(QStringLiteral("收藏"));
  // The map keeps one note for each title, so the count grows only when a new title is saved.
  const int before = notes.size();
  hz::test::awaitTask(p->exportShown());  // nothing shown: nothing exported, nothing said
  EXPECT_EQ(notes.size(), before);
}

namespace {

// Texts come in the order of the widget tree, so comparing the list checks the order of the
// buttons as well as their wording.
QStringList actionTexts(QWidget* dialog) {
  QStringList out;
  for (auto* a : dialog->findChildren<hz::kit::AppGlassDialogAction*>()) out << a->text();
  return out;
}

}  // namespace

// The entry dialog is a glass dialog over the page: its buttons follow the entry's kind, its
// dropdown lists an entry's own category, and its buttons restore, delete or cancel.
TEST_F(SymptomPageTest, TheEntryDialogIsAGlassDialogWithTheButtonsOfTheEntry) {
  auto p = page();
  SymptomItem own;
  own.id = QStringLiteral("custom_1");
  own.symptom = QStringLiteral("夜间阵发性呼吸困难");
  own.category = QStringLiteral("心肺急症");  // none of the dropdown's names
  own.diseasesRaw = QStringLiteral("左心衰竭");
  own.diseases = {QStringLiteral("左心衰竭")};
  own.isCustom = true;
  own.isUserCreated = true;
  service->saveSymptomItem(own);
  // Copied before any change to this entry, so it still holds the shipped text when the restore is
  // checked. begin and end come from two calls, which works only while items() returns a reference
  // to one container.
  SymptomItem builtIn = *std::find_if(service->items().begin(), service->items().end(),
                                      [](const SymptomItem& i) { return i.id == QStringLiteral("sym_jaundice"); });
  // The two flags decide the buttons: neither set gives cancel and save, isCustom alone adds
  // restore, and isCustom with isUserCreated adds delete.
  SymptomItem changed = builtIn;
  changed.isCustom = true;
  struct Case {
    const char* name;
    std::optional<SymptomItem> item;
    QString title;
    QStringList actions;
  } cases[] = {
      {"new", std::nullopt, QStringLiteral("新增常见症状条目"), {QStringLiteral("取消"), QStringLiteral("保存并同步")}},
      {"built-in", builtIn, QStringLiteral("编辑常见症状条目"), {QStringLiteral("取消"), QStringLiteral("保存并同步")}},
      {"changed built-in", changed, QStringLiteral("编辑常见症状条目"),
       {QStringLiteral("恢复官方原版"), QStringLiteral("取消"), QStringLiteral("保存并同步")}},
      {"own", own, QStringLiteral("编辑常见症状条目"), {QStringLiteral("删除"), QStringLiteral("取消"), QStringLiteral("保存并同步")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* dialog = qobject_cast<hz::kit::AppGlassAlertDialog*>(p->openEditor(c.item));
    ASSERT_NE(dialog, nullptr);
    hz::kit::GlassDialogRoute* route = p->editorRoute();
    ASSERT_NE(route, nullptr);
    EXPECT_TRUE(route->isVisible());
    EXPECT_EQ(qobject_cast<QLabel*>(dialog->titleWidget())->text(), c.title);
    EXPECT_EQ(actionTexts(dialog), c.actions);
    auto* category = dialog->findChild<hz::kit::GlassDropdownButton*>("symptomEditorCategory");
    ASSERT_NE(category, nullptr);
    EXPECT_EQ(category->value().toString(), c.item ? c.item->category : QStringLiteral("发热与感染"));
    // Eight names are standard. The own entry's category is not among them and is added, which
    // makes nine.
    EXPECT_EQ(category->items().size(), c.item && c.item->id == own.id ? 9 : 8);
    // Closing may delete the route. The QPointer then turns null, so the wait below accepts either
    // a deleted or a hidden route.
    QPointer<hz::kit::GlassDialogRoute> watch(route);
    // The click waits until the opening has finished.
    ASSERT_TRUE(hz::test::waitUntil([&] { return route->isOpenFinished(); }));
    QTest::mouseClick(hz::kit::test::action(dialog, QStringLiteral("取消")), Qt::LeftButton);
    EXPECT_TRUE(hz::test::waitUntil([&] { return !watch || !watch->isVisible(); }));
  }

  // A category chosen in the dropdown is stored with the entry.
  QWidget* dialog = p->openEditor(own);
  auto* category = dialog->findChild<hz::kit::GlassDropdownButton*>("symptomEditorCategory");
  // The signal is emitted directly, as if a name had been picked, so the dropdown's list need not
  // be opened.
  Q_EMIT category->changed(QStringLiteral("循环与心血管"));
  ASSERT_TRUE(p->saveEditor());
  EXPECT_EQ(std::find_if(service->items().begin(), service->items().end(), [&](const SymptomItem& i) { return i.id == own.id; })->category,
            QStringLiteral("循环与心血管"));

  // Restoring a changed built-in entry brings the shipped text back.
  SymptomItem edited = builtIn;
  edited.symptom = QStringLiteral("改过的黄疸");
  // Marks the entry as changed but not user-created, the combination that offers the restore
  // button.
  edited.isCustom = true;
  service->saveSymptomItem(edited);
  dialog = p->openEditor(edited);
  ASSERT_TRUE(hz::test::waitUntil([&] { return p->editorRoute()->isOpenFinished(); }));
  QTest::mouseClick(hz::kit::test::action(dialog, QStringLiteral("恢复官方原版")), Qt::LeftButton);
  // Checked with no wait after the click, so the restore has to be done before the click handler
  // returns.
  EXPECT_EQ(toasts.last(), QStringLiteral("已恢复为官方预置默认内容"));
  EXPECT_EQ(std::find_if(service->items().begin(), service->items().end(), [&](const SymptomItem& i) { return i.id == builtIn.id; })->symptom,
            builtIn.symptom);

  // The flag reports the symptom base, without an item.
  QStringList reports;
  SymptomPage::Deps d;
  d.service = service.get();
  d.reportIssue = [&](QWidget*, QString module, QString item) { reports << module + QStringLiteral(" | ") + item; };
  SymptomPage withReport(std::move(d));
  withReport.show();
  QTest::mouseClick(withReport.findChild<QWidget*>("symptomReport"), Qt::LeftButton);
  // The part after the bar is the item, empty here because the flag belongs to the whole page.
  EXPECT_EQ(reports, QStringList{QStringLiteral("临床常见症状 | ")});
}

// The AI explanation rises as a sheet; the reply fills it; its close button closes it.
TEST_F(SymptomPageTest, TheAiExplanationIsASheet) {
  SymptomPage::Deps d;
  d.service = service.get();
  // Declared before the page, so it outlives the callback that holds it by reference.
  QStringList prompts;
  d.askAi = [&](QString prompt) -> hz::base::Task<std::optional<QString>> {
    prompts << prompt;
    co_return QStringLiteral("**病理生理机制**：胆红素代谢障碍");
  };
  SymptomPage p(std::move(d));
  p.resize(600, 1000);
  p.show();
  const SymptomItem item = service->items().front();
  // The spy is in place before the sheet opens, since the reply may come during that call. The
  // check further down therefore accepts a signal already counted or waits for one.
  QSignalSpy answered(&p, &SymptomPage::aiAnswered);
  hz::kit::GlassSheetRoute* route = p.openAi(item);
  ASSERT_NE(route, nullptr);
  auto* sheet = route->content();
  ASSERT_NE(sheet, nullptr);
  // Three quarters of the page's height of 1000.
  EXPECT_EQ(sheet->height(), 750);
  // The sheet's lower edge in page coordinates. It may stand at most 40 pixels above the page's
  // bottom, from 960 to 1000.
  const int bottom = sheet->mapTo(&p, QPoint(0, sheet->height())).y();
  EXPECT_LE(bottom, 1000) << "the sheet stands inside the window";
  EXPECT_GE(bottom, 960);
  ASSERT_TRUE(answered.count() == 1 || answered.wait());
  ASSERT_EQ(prompts.size(), 1);
  EXPECT_TRUE(prompts[0].contains(item.symptom));
  // The word looked for stands outside the bold marks of the reply, so the check does not depend
  // on how these are rendered.
  EXPECT_TRUE(sheet->findChild<QLabel*>("symptomAiBody")->text().contains(QStringLiteral("胆红素")));
  QPointer<hz::kit::GlassSheetRoute> watch(route);
  ASSERT_TRUE(hz::test::waitUntil([&] { return route->isOpenFinished(); }));
  QTest::mouseClick(sheet->findChild<QWidget*>("symptomAiClose"), Qt::LeftButton);
  EXPECT_TRUE(hz::test::waitUntil([&] { return !watch || !watch->isVisible(); }));
}

TEST_F(SymptomPageTest, ScreenshotsOfTheDialogsLightAndDark) {
  // Pictures are written only when this variable names a folder; an ordinary run skips the test.
  const QString out = qEnvironmentVariable("HZ_SHOT_DIR");
  if (out.isEmpty()) GTEST_SKIP() << "HZ_SHOT_DIR not set";
  for (bool dark : {false, true}) {
    hz::kit::test::Host host(dark, QSize(640, 1000));
    auto* layout = new QVBoxLayout(&host);
    layout->setContentsMargins(0, 0, 0, 0);
    SymptomPage::Deps d;
    d.service = service.get();
    d.askAi = [](QString) -> hz::base::Task<std::optional<QString>> { co_return QStringLiteral("1. 💡 **病理生理机制**：胆红素生成过多或排泄障碍。"); };
    // The host owns the page, so both go at the end of each round and the dark one starts afresh.
    auto* p = new SymptomPage(std::move(d), &host);
    layout->addWidget(p);
    QCoreApplication::processEvents();
    p->openEditor(service->items().front());
    // Gives the opening animation time to settle before the picture is taken.
    QTest::qWait(400);
    host.grab().save(out + (dark ? "/symptom_editor_dark.png" : "/symptom_editor_light.png"));
    // The editor is closed and given time to leave, so that it does not show in the picture of the
    // AI sheet.
    p->editorRoute()->close();
    QTest::qWait(400);
    p->openAi(service->items().front());
    QTest::qWait(400);
    host.grab().save(out + (dark ? "/symptom_ai_dark.png" : "/symptom_ai_light.png"));
  }
}
