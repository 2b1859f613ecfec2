// The trainers' pages in the composed main window, their official packs installed the way a
// student installs them (the page's own download, served here from the project's packs): the
// symptom page's export under 全部, the blood-gas case area's columns, the sound catalogue's
// empty lists and its resume strip.
#include "composed_window.h"

#include "base/hash.h"
#include "engine/ui/navigator.h"
#include "extensions/core/content_pack_installer.h"
#include "extensions/core/extension_manager.h"
#include "kit/ui/app_toast.h"
#include "notes/core/storage_service.h"
#include "officialpacks/official_packs.h"
#include "package/package_signature.h"
#include "runner/test_packages.h"
#include "support/await_task.h"
#include "trainers/area/trainers_area.h"
#include "trainers/core/symptom_knowledge_service.h"
#include "trainers/ui/abg_quiz_page.h"
#include "trainers/ui/sound_catalog_page.h"
#include "trainers/ui/symptom_page.h"
#include "trainers/ui/trainers_ui.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <map>
#include <memory>

using hz::test::awaitTask;
using hz::test::waitUntil;

namespace {

// The window's content packs come from the project's own official packs, signed by a key of
// the test, as the stand-in would serve them.
struct ServedPacks {
  QTemporaryDir dir;
  hz::test::TestKeys release = hz::test::TestKeys::generate();

  void provide(hz::engine::Engine& e, const QString& extensionsRoot) {
    ServedPacks* self = this;
    e.services().provide<hz::extensions::ContentPackInstaller>([self, extensionsRoot](hz::engine::Engine&) {
      hz::extensions::ContentPackInstaller::Ports ports;
      ports.fetchTicket = [self](QString id) -> hz::base::Task<std::optional<hz::extensions::ContentPackTicket>> {
        const QString served = self->served(id);
        hz::extensions::ContentPackTicket t{QStringLiteral("1.0.0"), QStringLiteral("https://packs.example/") + id,
                                            hz::base::sha256FileHex(served), QStringLiteral("free"), {}};
        t.signature = QString::fromLatin1(
            self->release.signature(hz::package::packTicketMessage(id, t.tier, t.version, *t.sha256)).toBase64());
        co_return t;
      };
      ports.download = [self](QString url, QString file, std::function<void(qint64, qint64)>) -> hz::base::Task<int> {
        QFile::remove(file);
        if (!QFile::copy(self->served(url.section(QLatin1Char('/'), -1)), file)) throw std::runtime_error("copy failed");
        co_return 200;
      };
      ports.trustedKey = self->release.publicKey;
      return std::make_unique<hz::extensions::ContentPackInstaller>(extensionsRoot, ports);
    });
  }
  QString served(const QString& id) {
    const QString path = dir.filePath(id + QStringLiteral(".pext"));
    if (!QFile::exists(path)) {
      const auto special = instead.find(id);
      EXPECT_TRUE(hz::officialpacks::writePext(path, special != instead.end() ? special->second
                                                                                : hz::officialpacks::officialPack(id).entries));
    }
    return path;
  }
  // Packages served in place of an official one.
  std::map<QString, std::vector<hz::officialpacks::PackEntry>> instead;
};

struct TrainerWindow {
  ServedPacks packs;
  hz::test::ComposedProcess process;
  hz::test::ComposedAppWindow w;
  hz::engine::ui::Navigator nav;
  bool started = false;
  TrainerWindow()
      : w(*process.process, {}, [this](hz::engine::Engine& e) { packs.provide(e, process.dir.filePath(QStringLiteral("extensions"))); }) {
    w.ui->setRootNavigator(&nav);
  }
  // The page of the window, started first when it is not.
  template <class Page>
  Page* open(const char* name, int width) {
    if (!started && !(started = w.start())) return nullptr;
    auto* page = qobject_cast<Page*>(w.ui->createPage(QString::fromLatin1(name)).release());
    if (!page) return nullptr;
    nav.resize(width, 820);
    nav.push(page);
    nav.show();
    return QTest::qWaitForWindowExposed(&nav) ? page : nullptr;
  }
};

}  // namespace

// Exported under the chip 全部, the symptom page's map is the whole collection's.
TEST(TrainerPagesInTheWindow, TheSymptomExportUnderAllIsTheWholeCollection) {
  hz::test::ClosedBackend backend;
  TrainerWindow window;
  auto* page = window.open<hz::trainers::SymptomPage>(hz::trainers::kSymptomPage, 900);
  ASSERT_NE(page, nullptr);
  awaitTask(page->exportShown());
  auto& notes = window.w.e().get<hz::notes::StorageService>();
  EXPECT_TRUE(awaitTask(notes.loadContent(hz::trainers::kSymptomMapBook, hz::trainers::kSymptomMapChapter,
                                          QStringLiteral("常见症状与疾病鉴别大合集")))
                  .has_value());
  EXPECT_FALSE(awaitTask(notes.loadContent(hz::trainers::kSymptomMapBook, hz::trainers::kSymptomMapChapter,
                                           QStringLiteral("常见症状 - 全部")))
                   .has_value());
}

// The blood-gas case area stands in two columns from 900 on: the history and the report at
// the left, the question at the right; at 899 it is one column.
TEST(TrainerPagesInTheWindow, TheBloodGasCaseAreaHasTwoColumnsFromNineHundredOn) {
  hz::test::ClosedBackend backend;
  TrainerWindow window;
  auto* page = window.open<hz::trainers::AbgQuizPage>(hz::trainers::kAbgQuizPage, 1000);
  ASSERT_NE(page, nullptr);
  QPushButton* install = page->findChild<QPushButton*>(QStringLiteral("abgInstall"));
  if (install && install->isVisible()) install->click();
  ASSERT_TRUE(waitUntil([&] { return page->state().currentCase() != nullptr; }, 10000));
  const auto shownIn = [&](const char* column, const char* name) {
    auto* host = page->findChild<QWidget*>(QLatin1String(column));
    auto* w = host ? host->findChild<QWidget*>(QLatin1String(name)) : nullptr;
    return w && w->isVisible();
  };
  const struct {
    int width;
    bool two;
  } widths[] = {{1000, true}, {899, false}, {900, true}, {640, false}};
  for (const auto& c : widths) {
    SCOPED_TRACE(c.width);
    window.nav.resize(c.width, 820);
    ASSERT_TRUE(waitUntil([&] { return page->width() == c.width && page->showsTwoColumns() == c.two; }));
    if (c.two) {
      EXPECT_TRUE(waitUntil([&] { return shownIn("abgCaseLeft", "abgHistory") && shownIn("abgCaseLeft", "abgLab"); }));
      EXPECT_TRUE(shownIn("abgCaseRight", "abgQuestion"));
      EXPECT_FALSE(shownIn("abgCaseLeft", "abgQuestion"));
      EXPECT_TRUE(page->findChild<QWidget*>(QStringLiteral("abgCaseDivider"))->isVisible());
    } else {
      EXPECT_TRUE(waitUntil([&] { return shownIn("abgCaseScroll", "abgHistory") && shownIn("abgCaseScroll", "abgQuestion"); }));
      EXPECT_FALSE(page->findChild<QWidget*>(QStringLiteral("abgCaseColumns"))->isVisible());
    }
  }
}

// The sound catalogue says for four seconds that its wrong-answer list or its favourites are
// empty, instead of opening nothing; its resume strip names where the last run stood.
TEST(TrainerPagesInTheWindow, TheSoundCatalogueSaysWhenAListIsEmptyAndWhereTheLastRunStood) {
  hz::test::ClosedBackend backend;
  TrainerWindow window;
  auto* page = window.open<hz::trainers::SoundCatalogPage>(hz::trainers::kHeartSoundCatalogPage, 700);
  ASSERT_NE(page, nullptr);
  if (auto* install = page->findChild<QPushButton*>(QStringLiteral("catalogInstall"))) install->click();
  ASSERT_TRUE(waitUntil([&] { return page->findChild<QPushButton*>(QStringLiteral("catalogStart")) != nullptr; }, 10000));

  const struct {
    const char* button;
    QString message;
  } empty[] = {{"catalogWrong", QStringLiteral("当前错题本为空，继续保持！")}, {"catalogFavorites", QStringLiteral("暂无收藏的心音题目")}};
  for (const auto& c : empty) {
    SCOPED_TRACE(c.button);
    page->findChild<QToolButton*>(QLatin1String(c.button))->click();
    hz::kit::ToastHost* toasts = hz::kit::ToastHost::of(page);
    ASSERT_TRUE(waitUntil([&] { return toasts->current() && toasts->current()->message() == c.message; }));
    EXPECT_EQ(toasts->current()->durationMs(), 4000);
    EXPECT_EQ(window.nav.top(), page) << "no player opens on an empty list";
    toasts->expireCurrent();
  }

  // A run left at its third item: the strip counts from one.
  auto& bank = window.w.e().get<hz::trainers::HeartSoundService>();
  std::vector<hz::trainers::AuscultationQuestion> run;
  for (const auto& system : bank.loadCatalog())
    for (const auto& topic : system.topics)
      for (const auto& q : topic.questions) run.push_back(q);
  ASSERT_GE(run.size(), 3u);
  bank.saveProgress(2, QStringLiteral("quiz"), run, QStringLiteral("心音听诊 (4专题·12题)"));
  page->rebuild();
  auto* strip = page->findChild<QWidget*>(QStringLiteral("catalogResume"));
  ASSERT_NE(strip, nullptr);
  auto* text = strip->findChild<QLabel*>(QStringLiteral("catalogResumeText"));
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->text(), QStringLiteral("继续上次进度: 心音听诊 (4专题·12题) (第3题)"));
  EXPECT_NE(strip->findChild<QLabel*>(QStringLiteral("catalogResumeIcon")), nullptr);
  EXPECT_NE(strip->findChild<QLabel*>(QStringLiteral("catalogResumeArrow")), nullptr);
  // A tap resumes the run where it stood.
  QTest::mouseClick(strip, Qt::LeftButton, {}, strip->rect().center());
  EXPECT_TRUE(waitUntil([&] { return window.nav.top() != page; }));
}

// An installed official package is kept inside its plugin's folder, named after its version
// and tier; a package with an entry climbing out of the folder is refused in Chinese only.
TEST(TrainerPagesInTheWindow, AnOfficialPackageIsKeptInItsFolderAndAnUnsafeOneIsRefusedInChinese) {
  hz::test::ClosedBackend backend;
  TrainerWindow window;
  window.packs.instead[QStringLiteral("official.plugin.lung_sound")] = {
      {QStringLiteral("manifest.json"), R"({"id":"official.plugin.lung_sound"})"}, {QStringLiteral("../x"), "x"}};
  const QString extensions = window.process.dir.filePath(QStringLiteral("extensions"));

  auto* heart = window.open<hz::trainers::SoundCatalogPage>(hz::trainers::kHeartSoundCatalogPage, 700);
  ASSERT_NE(heart, nullptr);
  heart->findChild<QPushButton*>(QStringLiteral("catalogInstall"))->click();
  ASSERT_TRUE(waitUntil([&] { return heart->findChild<QPushButton*>(QStringLiteral("catalogStart")) != nullptr; }, 10000));
  const QString id = QStringLiteral("official.plugin.heart_sound");
  const QString kept = QDir(extensions).filePath(id + QStringLiteral("/1.0.0_free.pext"));
  EXPECT_TRUE(QFileInfo(kept).isFile()) << "inside the plugin's folder, under its version and tier";
  EXPECT_FALSE(QFileInfo::exists(QDir(extensions).filePath(id + QStringLiteral(".pext")))) << "nothing beside the folder";
  EXPECT_EQ(QDir(QDir(extensions).filePath(id)).entryList({QStringLiteral("*.pext")}, QDir::Files).size(), 1);
  const auto* installed = window.w.e().get<hz::extensions::ExtensionManager>().getById(id);
  ASSERT_NE(installed, nullptr);
  EXPECT_EQ(installed->localConfig.value("localPackagePath", std::string()), kept.toStdString());

  auto* lung = window.open<hz::trainers::SoundCatalogPage>(hz::trainers::kLungSoundCatalogPage, 700);
  ASSERT_NE(lung, nullptr);
  lung->findChild<QPushButton*>(QStringLiteral("catalogInstall"))->click();
  ASSERT_TRUE(waitUntil([&] { return window.w.toasts.contains(QStringLiteral("扩展包包含非法路径条目：../x")); }, 10000))
      << window.w.toasts.join(QStringLiteral(" | ")).toStdString();
  EXPECT_FALSE(QFileInfo::exists(window.process.dir.filePath(QStringLiteral("x"))));
  EXPECT_NE(lung->findChild<QWidget*>(QStringLiteral("catalogNotInstalled")), nullptr) << "nothing installed";
}
