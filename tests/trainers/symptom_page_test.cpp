// The symptom page driven as a learner would: search and chips, cover mode, adding an own
// entry through the dialog, the export, and the statistics counted from the data.
#include "base/json.h"
#include "support/prefs_fixture.h"
#include "support/await_task.h"
#include "support/test_env.h"
#include "trainers/core/symptom_knowledge_service.h"
#include "trainers/ui/symptom_page.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace hz::trainers;

namespace {

class SymptomPageTest : public hz::test::PrefsFixture {
 protected:
  QMap<QString, QString> notes;
  QStringList toasts;
  std::unique_ptr<SymptomKnowledgeService> service;
  void SetUp() override {
    PrefsFixture::SetUp();
    SymptomKnowledgeService::Options o;
    o.dataFile = shippedSymptomDataFile();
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
  static QString text(QWidget* w, const char* name) {
    auto* l = w->findChild<QLabel*>(QLatin1String(name));
    return l ? l->text() : QString();
  }
};

}  // namespace

TEST_F(SymptomPageTest, SearchChipsCoverAndStatistics) {
  auto p = page();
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
  EXPECT_TRUE(p->findChildren<QLabel*>("symptomDiseases").isEmpty());
  p->reveal(QStringLiteral("sym_jaundice"));
  EXPECT_EQ(p->findChildren<QLabel*>("symptomDiseases").size(), 1);
  service->toggleMastered(QStringLiteral("sym_jaundice"));
  p->rebuild();
  EXPECT_EQ(text(p.get(), "symptomStatMastered"), QStringLiteral("1 / ") + QString::number(all.size()));
}

TEST_F(SymptomPageTest, AnOwnEntryStandsFirstAndTheExportOpensAsAMap) {
  auto p = page();
  QWidget* editor = p->openEditor(std::nullopt);
  editor->findChild<QLineEdit*>("symptomEditorSymptom")->setText(QStringLiteral("  咳粉红色泡沫痰 "));
  EXPECT_FALSE(p->saveEditor());  // the diseases are missing: nothing is stored
  EXPECT_EQ(toasts.last(), QStringLiteral("请完整填写症状表现与对应疾病"));
  editor->findChild<QPlainTextEdit*>("symptomEditorDiseases")->setPlainText(QStringLiteral("急性左心衰竭，二尖瓣狭窄"));
  ASSERT_TRUE(p->saveEditor());
  ASSERT_FALSE(p->shown().empty());
  EXPECT_EQ(p->shown()[0]->symptom, QStringLiteral("咳粉红色泡沫痰"));
  EXPECT_TRUE(p->shown()[0]->isUserCreated);
  EXPECT_EQ(p->shown()[0]->diseases, (QStringList{"急性左心衰竭", "二尖瓣狭窄"}));
  EXPECT_EQ(text(p.get(), "symptomBadge"), QStringLiteral("自建"));

  p->selectChip(QStringLiteral("呼吸系统"));
  hz::test::awaitTask(p->exportShown());
  ASSERT_TRUE(notes.contains(QStringLiteral("常见症状 - 呼吸系统")));
  EXPECT_TRUE(toasts.last().startsWith(QStringLiteral("已成功将 常见症状 - 呼吸系统 导出为思维导图")));
  p->selectChip(QStringLiteral("收藏"));
  const int before = notes.size();
  hz::test::awaitTask(p->exportShown());  // nothing shown: nothing exported, nothing said
  EXPECT_EQ(notes.size(), before);
}
