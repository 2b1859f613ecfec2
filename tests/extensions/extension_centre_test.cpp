// The extension centre as a user meets it: the merged catalogue, a pack fetched with its
// progress and refused when tampered, the detail sheet, a removal that asks first and whose
// deletion mark stays with its account, the create dialog, the centre's skill editor and the
// refresh that says when the content update failed.
#include "base/await.h"
#include "base/hash.h"
#include "extensions/core/content_pack_installer.h"
#include "extensions/core/extension_manager.h"
#include "extensions/core/official_catalogue.h"
#include "extensions/ui/custom_dialogs.h"
#include "extensions/ui/extension_detail_sheet.h"
#include "extensions/ui/extension_store_page.h"
#include "kit/core/app_theme.h"
#include "kit/core/theme_color_source.h"
#include "kit/ui/glass_dialog.h"
#include "kit/ui/glass_route.h"
#include "kit/ui/kit_paint.h"
#include "package/package_signature.h"
#include "runner/test_packages.h"
#include "support/await_task.h"
#include "support/prefs_fixture.h"
#include "support/test_env.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPromise>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QUrl>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace hz::extensions;
using hz::base::Json;
using hz::test::waitUntil;

namespace {

// Drives an ExtensionStorePage inside a shown host widget and checks what it displays, what the
// registry behind it stores and which messages it reports. The Centre fixture stands in for the
// network with two coroutine ports: one signs a ticket over the digest of a package written to
// disk, the other copies a package to where the installer wants it. A test prepares the fixture
// fields or the registry, calls show(), finds child widgets by object name, clicks them and waits
// with waitUntil, because fetches, dialogs and closing sheets finish on later turns of the event
// loop. Messages from the page land in toasts or errors, which often serve as the sign that a flow
// has ended.
ExtensionItem manifest(const char* json) { return ExtensionItem::fromJson(Json::parse(json)); }

// SetUp builds the installer and the registry of account u1 but no widgets. A test calls show()
// once its state is ready, since the page takes its Deps by move when it is built.
class Centre : public hz::test::PrefsFixture {
 protected:
  // One key pair per test: its private half signs the tickets and its public half becomes the
  // installer's trustedKey. Both must come from this object or no ticket would verify.
  hz::test::TestKeys release = hz::test::TestKeys::generate();
  QString served;          // the package whose digest the ticket signs
  QString delivered;       // what the download hands over (a tampered copy when set)
  // Read when a download starts, so it has to be set before the click. While true, the download
  // stops half way until the test calls held->finish().
  bool holdDownload = false;
  // Goes into the ticket and its signed message. Lowering it after an install makes the server's
  // offer older than the pack on disk.
  QString ticketVersion = QStringLiteral("2.0.0");
  // Made by the download port, so it is null until a held download has begun. It also keeps the
  // promise alive: an unfinished QPromise cancels its future when it is destroyed.
  std::shared_ptr<QPromise<void>> held;
  // The installer's own progress callback, kept so that a test can feed it byte counts. Being set
  // also tells the test that the download has been reached.
  std::function<void(qint64, qint64)> report;
  // Declaration order matters for these three. They are destroyed in reverse, so the page goes
  // before the registry it points to, and the registry before the installer it holds as a raw
  // pointer.
  std::unique_ptr<ContentPackInstaller> packages;
  std::unique_ptr<ExtensionManager> registry;
  std::unique_ptr<QWidget> host;
  // Owned by host through Qt's parent link, so it dangles once host is reset and is valid again
  // after the next show().
  ExtensionStorePage* page = nullptr;
  // Filled by the toast callback, whose error flag picks the list. show() does not clear them, so
  // messages add up over a test that shows the page twice or runs several rounds.
  QStringList toasts, errors;

  // Copied out on each call of the officialSkills service. The second entry has neither summary
  // nor tags, so a card must also cope with an item that has only a name.
  std::vector<ExtensionItem> skills = {
      manifest(R"({"id":"official.skill.a","name":"病例推理","category":"skill","summary":"临床思维","tags":["诊断"]})"),
      manifest(R"({"id":"official.skill.b","name":"记忆口诀","category":"skill"})")};
  // The version, description and tag here are the words that the detail sheet test expects to read
  // back.
  std::vector<ExtensionItem> automations = {
      manifest(R"({"id":"official.automation.daily_review","name":"每日复习","category":"automation","version":"1.2.0",
               "description":"每天整理到期卡片","tags":["复习"]})")};

  // The base set-up comes first because dir and prefs, used below and in openRegistry, belong to
  // the base fixture.
  void SetUp() override {
    PrefsFixture::SetUp();
    served = dir.filePath(QStringLiteral("served.pext"));
    // The "[]" in sounds/a.json doubles as a marker: the older-pack test reads the installed file
    // to tell which package is on disk.
    ASSERT_TRUE(hz::test::writePackage(served, {hz::test::PackageEntry::file("manifest.json", R"({"id":"heart"})"),
                                                hz::test::PackageEntry::file("sounds/a.json", "[]")}));
    ContentPackInstaller::Ports ports;
    // The digest is taken from served at every request, so a test may rewrite that file and still
    // get a valid ticket. It ignores delivered, which is how a mismatch between ticket and
    // download is made.
    ports.fetchTicket = [this](QString id) -> hz::base::Task<std::optional<ContentPackTicket>> {
      ContentPackTicket t{ticketVersion, "https://packs.example/" + id, hz::base::sha256FileHex(served), QStringLiteral("free"), {}};
      // The signed message covers id, tier, version and digest, so it can only be built after
      // those fields are filled. Changing one of them afterwards would invalidate the signature.
      t.signature = QString::fromLatin1(release.signature(hz::package::packTicketMessage(id, t.tier, t.version, *t.sha256)).toBase64());
      co_return t;
    };
    // The address is ignored: whatever pack is asked for, the same file is handed over. The result
    // is an HTTP status, 200 for success.
    ports.download = [this](QString, QString file, std::function<void(qint64, qint64)> progress) -> hz::base::Task<int> {
      if (holdDownload) {
        // Both fields are stored before the coroutine suspends. Once a test sees report set, held
        // is there too and may be finished.
        report = progress;
        held = std::make_shared<QPromise<void>>();
        auto future = held->future();
        held->start();
        auto waiting = hz::base::waitFor(future);
        co_await std::move(waiting);
      }
      // QFile::copy does not overwrite an existing file, so anything already at the target path is
      // removed first.
      QFile::remove(file);
      // A failed copy throws instead of returning 200, so a broken test set-up cannot pass for a
      // completed download.
      if (!QFile::copy(delivered.isEmpty() ? served : delivered, file)) throw std::runtime_error("copy failed");
      co_return 200;
    };
    // Has to be set before the ports are given to the installer on the next line.
    ports.trustedKey = release.publicKey;
    packages = std::make_unique<ContentPackInstaller>(dir.filePath(QStringLiteral("extensions")), ports);
    registry = openRegistry(QStringLiteral("u1"));
  }
  // Destroys the widgets while the registry and the installer still exist, because the page works
  // on the registry through a raw pointer.
  void TearDown() override { host.reset(); }

  // Builds a manager over the shared prefs for one account scope. Opening a scope a second time
  // imitates a restart, and another scope imitates another account. They all use the same
  // installer, so a pack on disk is common to the accounts while the records of each stay apart.
  std::unique_ptr<ExtensionManager> openRegistry(const QString& scope) {
    ExtensionManager::Services s;
    s.officialSkills = [this] { return skills; };
    s.builtinAutomations = [this] { return automations; };
    s.officialPlugins = [] { return officialPlugins(); };
    // A fixed clock keeps stored times independent of when the test runs.
    s.nowMillis = [] { return qint64(1700000000000); };
    s.nowIso = [] { return QStringLiteral("2026-12-20T01:00:00.000"); };
    s.packages = packages.get();
    auto m = std::make_unique<ExtensionManager>(ExtensionStorageService(*prefs, scope), std::move(s));
    // Done here so that callers always receive a manager that is ready to use.
    m->init();
    return m;
  }
  // Builds a new host and page; a second call replaces the first host and deletes its page with
  // it. The registry is kept, so an install made in one round is still there in the next.
  void show(ExtensionStorePage::Deps d = {}, bool dark = false) {
    host = std::make_unique<QWidget>();
    // The theme flag and the palette are put on the host before the page is created as its child,
    // so the page is built in the wanted theme.
    hz::kit::setThemeIsDark(host.get(), dark);
    host->setPalette(hz::kit::buildAppTheme(hz::kit::themeSeed(nullptr, dark), dark).palette());
    host->resize(720, 900);
    auto* layout = new QVBoxLayout(host.get());
    layout->setContentsMargins(0, 0, 0, 0);
    // A test may pass its own manager; otherwise the page gets the one for u1. The toast callback,
    // in contrast, is always replaced, so a test's own would be lost.
    if (!d.manager) d.manager = registry.get();
    d.toast = [this](const QString& t, bool error) { (error ? errors : toasts) << t; };
    page = new ExtensionStorePage(std::move(d), host.get());
    layout->addWidget(page);
    host->show();
  }
  // Looks the card up afresh on each call, because a change of state can rebuild the list and
  // leave old pointers dangling. Returns null when the item is not on the current tab or is
  // filtered out by the search.
  QWidget* cardOf(const QString& id) const {
    for (auto* card : page->findChildren<QWidget*>(QStringLiteral("extensionItem")))
      if (card->property("itemId").toString() == id) return card;
    return nullptr;
  }
  // Null means either that the card is absent or that the card lacks the child. A check that
  // something is missing is therefore only telling when the card is known to be there, as with
  // extensionOwn before extensionEditPrompt in the catalogue test.
  template <class W>
  W* inCard(const QString& id, const char* name) const {
    QWidget* card = cardOf(id);
    return card ? card->findChild<W*>(QLatin1String(name)) : nullptr;
  }
  // Likewise null both when no sheet is open and when the open sheet has no such child.
  template <class W>
  W* inSheet(const char* name) const {
    return page->detailSheet() ? page->detailSheet()->findChild<W*>(QLatin1String(name)) : nullptr;
  }
  // Presses the glass dialog's action with this text once it shows.
  void answer(const QString& text) {
    hz::kit::AppGlassDialogAction* found = nullptr;
    // The search starts at the window because dialogs are not children of the page. A failed
    // ASSERT only leaves this helper: the calling test is marked as failed but runs on.
    ASSERT_TRUE(waitUntil([&] {
      // The visibility check passes over equal texts in hidden dialogs. With several visible
      // matches the last one found is pressed.
      for (auto* a : host->window()->findChildren<hz::kit::AppGlassDialogAction*>())
        if (a->isVisible() && a->text() == text) found = a;
      return found != nullptr;
    }));
    QTest::mouseClick(found, Qt::LeftButton);
  }
};

const QString kHeartPack = QStringLiteral("official.plugin.heart_sound");

}  // namespace

TEST_F(Centre, TheCatalogueMergesTheOfficialItemsTheContentUpdateAndTheUsersOwn) {
  // The update names one plugin that already exists and one skill that does not, so a single call
  // covers both replacing and adding.
  registry->applyRemoteHotUpdate(Json::parse(R"({"plugins":[{"id":"official.plugin.neurolab","name":"神经系统学习 2"}],
      "skills":[{"id":"official.skill.new","name":"新技能","category":"skill"}]})"));
  registry->saveUserCustomItem(manifest(R"({"id":"user.skill.1","name":"我的查房","category":"skill","source":"userCustom","isOfficial":false})"));
  registry->saveUserCustomItem(manifest(R"({"id":"user.automation.1","name":"我的流程","category":"automation","source":"userCustom","isOfficial":false})"));
  show();
  // The order is part of the check: official plugins, then skills, then automations, and the
  // update's new item at the very end although it is a skill. The two items of the user must not
  // appear on this first tab.
  QStringList expected;
  for (const ExtensionItem& p : officialPlugins()) expected << p.id;
  expected << "official.skill.a" << "official.skill.b" << "official.automation.daily_review" << "official.skill.new";
  EXPECT_EQ(page->shownIds(), expected);
  // The updated plugin keeps its place with the update's text.
  auto* neuro = inCard<QLabel>(QStringLiteral("official.plugin.neurolab"), "extensionName");
  ASSERT_NE(neuro, nullptr);
  // Only the start is compared, so the label may carry more after the name.
  EXPECT_TRUE(neuro->text().startsWith(QStringLiteral("神经系统学习 2")));
  page->setTab(1);
  // The count equals the built-in list because the update replaced a plugin under its id and did
  // not add a second one.
  EXPECT_EQ(page->shownIds().size(), officialPlugins().size());
  EXPECT_EQ(page->findChild<QWidget*>(QStringLiteral("extensionAutomationBanner")), nullptr);
  page->setTab(2);
  EXPECT_EQ(page->shownIds(), QStringList{"official.automation.daily_review"});
  EXPECT_NE(page->findChild<QWidget*>(QStringLiteral("extensionAutomationBanner")), nullptr);
  // The own items are only on the last tab; an own skill offers its prompt, an automation not.
  page->setTab(4);
  EXPECT_TRUE(page->shownIds().contains("user.skill.1"));
  EXPECT_TRUE(page->shownIds().contains("user.automation.1"));
  EXPECT_NE(inCard<QWidget>("user.skill.1", "extensionOwn"), nullptr);
  EXPECT_NE(inCard<QWidget>("user.skill.1", "extensionEditPrompt"), nullptr);
  EXPECT_NE(inCard<QWidget>("user.automation.1", "extensionOwn"), nullptr);
  EXPECT_EQ(inCard<QWidget>("user.automation.1", "extensionEditPrompt"), nullptr);
  // Spaces only: every item of the tab, without the banner; a miss says so without the button.
  page->setTab(3);
  page->setSearch(QStringLiteral("  "));
  // Three are the two skills of the fixture and the one from the update; the user's own skill is
  // not counted on this tab.
  EXPECT_EQ(page->shownIds().size(), 3);
  EXPECT_EQ(page->findChild<QWidget*>(QStringLiteral("extensionSkillBanner")), nullptr);
  page->setSearch(QStringLiteral("无此项"));
  auto* empty = page->findChild<QLabel*>(QStringLiteral("extensionEmptyTitle"));
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->text(), QStringLiteral("未找到相关扩展"));
  EXPECT_EQ(page->findChild<QWidget*>(QStringLiteral("extensionCreateOwn")), nullptr);
}

TEST_F(Centre, APackIsFetchedWithItsProgressAndATamperedOneIsRefused) {
  holdDownload = true;
  show();
  auto* get = inCard<QPushButton>(kHeartPack, "extensionGet");
  ASSERT_NE(get, nullptr);
  get->click();
  // The download begins only after the ticket has been fetched, so the click alone does not mean
  // that report can be called.
  ASSERT_TRUE(waitUntil([&] { return static_cast<bool>(report); }));
  EXPECT_EQ(toasts.value(0), QStringLiteral("正在获取内容..."));
  // 379 of 900 bytes is about 0.42, yet the test only asks for more than 5 percent and then takes
  // the registry's figure as the reference. How bytes map to overall progress may change without
  // breaking it.
  report(379, 900);
  // The cast cuts off the fraction, so chip and sheet must round down in the same way. No progress
  // at all gives 0 and fails the next check.
  const int percent = static_cast<int>(registry->getDownloadProgress(kHeartPack).value_or(0) * 100);
  EXPECT_GT(percent, 5);
  auto* chip = inCard<QLabel>(kHeartPack, "extensionProgress");
  ASSERT_NE(chip, nullptr);
  EXPECT_EQ(chip->property("percent").toInt(), percent);
  // While the fetch runs, the chip stands in place of the button, so a second fetch cannot be
  // started from the card.
  EXPECT_EQ(inCard<QPushButton>(kHeartPack, "extensionGet"), nullptr);
  // The sheet shows the same fetch, and it cannot be started twice.
  ASSERT_NE(page->openDetail(kHeartPack), nullptr);
  auto* sheetGet = inSheet<QPushButton>("detailGet");
  ASSERT_NE(sheetGet, nullptr);
  EXPECT_FALSE(sheetGet->isEnabled());
  EXPECT_EQ(sheetGet->text(), QStringLiteral("⟳ 正在获取 ") + QString::number(percent) + QStringLiteral("%"));
  // Lets the waiting download go on to copy the package; the install then completes on the event
  // loop.
  held->finish();
  ASSERT_TRUE(waitUntil([&] { return toasts.contains(QStringLiteral("心音听诊专项训练与图谱 获取成功")); }));
  EXPECT_TRUE(registry->isOfficialPluginInstalled(kHeartPack));
  ASSERT_NE(inCard<QCheckBox>(kHeartPack, "extensionSwitch"), nullptr);
  // A pack that has just been fetched is switched on without a further step.
  EXPECT_TRUE(inCard<QCheckBox>(kHeartPack, "extensionSwitch")->isChecked());
  EXPECT_NE(inSheet<QPushButton>("detailToggle"), nullptr);
  EXPECT_TRUE(errors.isEmpty());

  // A package whose bytes differ from the signed digest is refused with the reason.
  holdDownload = false;
  delivered = dir.filePath(QStringLiteral("tampered.pext"));
  // The ticket still carries the digest of served, so this package arrives with a validly signed
  // ticket that does not match its bytes.
  ASSERT_TRUE(hz::test::writePackage(delivered, {hz::test::PackageEntry::file("manifest.json", R"({"id":"evil"})")}));
  const QString lung = QStringLiteral("official.plugin.lung_sound");
  ASSERT_NE(inCard<QPushButton>(lung, "extensionGet"), nullptr);
  inCard<QPushButton>(lung, "extensionGet")->click();
  ASSERT_TRUE(waitUntil([&] { return !errors.isEmpty(); }));
  EXPECT_EQ(errors, QStringList{QStringLiteral("内容包校验失败，请重新获取")});
  EXPECT_FALSE(registry->isInstalled(lung));
  // The offer to fetch is back after the refusal, so the user can try again.
  EXPECT_NE(inCard<QPushButton>(lung, "extensionGet"), nullptr);
}

// The pack on this computer is newer than the one the server offers (another account got it
// first): the centre says so and installs the older one only when the user goes back.
TEST_F(Centre, AnOlderPackIsInstalledOnlyWhenTheUserGoesBack) {
  // Installs through the installer and not through the registry: version 2.0.0 is on disk, but u1
  // has no record of it. That is why the card still offers the get button below.
  hz::test::awaitTask(packages->install(kHeartPack));
  const QString data = QDir(packages->folderOf(kHeartPack)).filePath(QStringLiteral("sounds/a.json"));
  ticketVersion = QStringLiteral("1.0.0");
  // The package behind the ticket is replaced as well, with a text in a.json that shows which
  // version ended up installed.
  QFile::remove(served);
  ASSERT_TRUE(hz::test::writePackage(served, {hz::test::PackageEntry::file("manifest.json", R"({"id":"heart"})"),
                                              hz::test::PackageEntry::file("sounds/a.json", "[\"第一版\"]")}));
  show();
  const QString older = QStringLiteral("云端内容包版本 1.0.0 低于已安装的 2.0.0，已保留当前版本");
  // Keeping has to come first. The success toast of going back stays in toasts and would end the
  // wait of a later round at once.
  for (const char* choice : {"保留当前版本", "退回旧版本"}) {
    SCOPED_TRACE(choice);
    auto* get = inCard<QPushButton>(kHeartPack, "extensionGet");
    ASSERT_NE(get, nullptr);
    get->click();
    QLabel* text = nullptr;
    ASSERT_TRUE(waitUntil([&] {
      auto* body = host->window()->findChild<QScrollArea*>(QStringLiteral("AppGlassDialogBody"));
      // Reset on each poll, so a body that is hidden or holds something other than a label does
      // not leave an earlier pointer behind.
      text = body && body->isVisible() ? qobject_cast<QLabel*>(body->widget()) : nullptr;
      return text != nullptr;
    }));
    EXPECT_EQ(text->text(), QStringLiteral("云端提供的「心音听诊专项训练与图谱」版本 1.0.0 低于已安装的 2.0.0。退回旧版本后，将使用该版本的内容。"));
    if (const QString shots = qEnvironmentVariable("HZ_SHOT_DIR"); !shots.isEmpty()) {
      auto* route = host->window()->findChild<hz::kit::GlassDialogRoute*>();
      // The picture is taken only after the opening animation, and only when the environment names
      // a folder for it.
      ASSERT_TRUE(route && waitUntil([&] { return route->isOpenFinished(); }));
      host->window()->grab().save(shots + QStringLiteral("/extension_go_back.png"));
    }
    answer(QString::fromUtf8(choice));
    // Either outcome ends the wait, so a wrong one shows up in the checks below and not as a
    // timeout.
    ASSERT_TRUE(waitUntil([&] { return !errors.isEmpty() || toasts.contains(QStringLiteral("心音听诊专项训练与图谱 获取成功")); }));
    QFile f(data);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The std::string makes this a comparison of the text; two const char pointers would be
    // compared by address.
    if (std::string(choice) == "保留当前版本") {
      EXPECT_EQ(errors, QStringList{older});
      // Declining leaves the file from 2.0.0 untouched and does not add the pack to this account
      // either.
      EXPECT_EQ(f.readAll(), QByteArray("[]"));
      EXPECT_FALSE(registry->isOfficialPluginInstalled(kHeartPack));
      // Cleared so that the next round's wait does not end on the old message and its check for no
      // errors starts from nothing.
      errors.clear();
    } else {
      EXPECT_TRUE(errors.isEmpty());
      EXPECT_TRUE(f.readAll().contains("第一版"));
      EXPECT_TRUE(registry->isOfficialPluginInstalled(kHeartPack));
    }
    // The old dialog must be gone before the next round, or its body would be found in place of
    // the new one's.
    ASSERT_TRUE(waitUntil([&] { return host->window()->findChild<QWidget*>(QStringLiteral("extensionGoBackConfirm")) == nullptr; }));
  }
}

TEST_F(Centre, TheSheetShowsTheItemRemovesOnlyAfterAskingAndRunsAnEnabledAutomation) {
  QList<QString> runs;
  QList<QUrl> opened;
  ExtensionStorePage::Deps d;
  // QPointer turns null if the widget is deleted, so the later comparison never reads a dangling
  // pointer.
  QList<QPointer<QWidget>> runFrom;
  // Starts as true so that a run which never reaches the callback also fails the check.
  bool sheetOpenAtRun = true;
  // The returned string is the error shown to the user; an empty optional would mean success. The
  // state of the sheet is recorded here, at the moment the run begins, because later it would be
  // gone in either case.
  d.runAutomation = [&](QWidget* from, ExtensionItem it) -> hz::base::Task<std::optional<QString>> {
    runs << it.id;
    runFrom << from;
    auto* route = hz::kit::GlassRoute::topRoute(host.get());
    sheetOpenAtRun = route && !route->isClosing();
    co_return QStringLiteral("步骤失败");
  };
  d.openUrl = [&](const QUrl& url) {
    opened << url;
    // False says that no browser could be opened, which makes the page show the address in an
    // error instead.
    return false;
  };
  d.siteBase = QStringLiteral("https://site.example");
  show(std::move(d));
  const QString daily = QStringLiteral("official.automation.daily_review");
  // A tap on the card (not on its buttons) opens the sheet, as "了解更多" does.
  page->setTab(2);
  QWidget* card = cardOf(daily);
  ASSERT_NE(card, nullptr);
  // Aims at the middle of the card, 6 pixels above its lower edge, to land beside the buttons. A
  // change of the card's layout may require another point.
  QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(card->width() / 2, card->height() - 6));
  ASSERT_TRUE(waitUntil([&] { return page->detailSheet() != nullptr; }));
  EXPECT_EQ(page->detailSheet()->item().id, daily);
  EXPECT_EQ(inSheet<QLabel>("detailVersion")->text(), QStringLiteral("v1.2.0"));
  EXPECT_EQ(inSheet<QLabel>("detailDescription")->text(), QStringLiteral("每天整理到期卡片"));
  EXPECT_EQ(inSheet<QLabel>("detailTags")->text(), QStringLiteral("#复习"));
  EXPECT_EQ(inSheet<QWidget>("detailSubmitReview"), nullptr);
  EXPECT_EQ(inSheet<QWidget>("detailEditPrompt"), nullptr);
  inSheet<QPushButton>("detailDocs")->click();
  EXPECT_EQ(opened, QList<QUrl>{QUrl(QStringLiteral("https://site.example/extensions/") + daily)});
  EXPECT_EQ(errors.value(0), QStringLiteral("无法打开浏览器，请访问: https://site.example/extensions/") + daily);
  // Fetched: installed without a download; the run button follows the enabled state live.
  inSheet<QPushButton>("detailGet")->click();
  ASSERT_TRUE(waitUntil([&] { return registry->isInstalled(daily); }));
  ASSERT_TRUE(waitUntil([&] { return inSheet<QPushButton>("detailRun") != nullptr; }));
  inSheet<QPushButton>("detailToggle")->click();
  // The button is looked up twice and tested for null first, because the sheet may be rebuilding
  // its buttons while this polls.
  ASSERT_TRUE(waitUntil([&] { return inSheet<QPushButton>("detailToggle") && inSheet<QPushButton>("detailToggle")->text().contains("激活启用"); }));
  EXPECT_EQ(inSheet<QPushButton>("detailRun"), nullptr);
  EXPECT_FALSE(registry->isEnabled(daily));
  inSheet<QPushButton>("detailToggle")->click();
  ASSERT_TRUE(waitUntil([&] { return inSheet<QPushButton>("detailRun") != nullptr; }));
  inSheet<QPushButton>("detailRun")->click();
  ASSERT_TRUE(waitUntil([&] { return errors.contains(QStringLiteral("步骤失败")); }));
  // Exactly one run: the disabled state before it and the single click must not have added
  // another.
  EXPECT_EQ(runs, QList<QString>{daily});
  EXPECT_TRUE(toasts.contains(QStringLiteral("正在运行「每日复习」，含 AI 生成的步骤需要几十秒…")));
  // The run's pages open in the page's own place, not under the sheet, which has gone.
  ASSERT_EQ(runFrom.size(), 1);
  EXPECT_EQ(runFrom[0].data(), static_cast<QWidget*>(page)) << "the session opens where the centre is";
  EXPECT_FALSE(sheetOpenAtRun) << "the sheet closes before the run's pages open";
  ASSERT_TRUE(waitUntil([&] { return page->detailSheet() == nullptr; }));
  QTest::mouseClick(cardOf(daily), Qt::LeftButton, {}, QPoint(cardOf(daily)->width() / 2, cardOf(daily)->height() - 6));
  ASSERT_TRUE(waitUntil([&] { return page->detailSheet() != nullptr && inSheet<QAbstractButton>("detailRemove") != nullptr; }));

  // Removing asks first: "取消" keeps it, "移除" takes it off and closes the sheet.
  for (bool confirm : {false, true}) {
    ASSERT_NE(inSheet<QAbstractButton>("detailRemove"), nullptr);
    inSheet<QAbstractButton>("detailRemove")->click();
    answer(confirm ? QStringLiteral("移除") : QStringLiteral("取消"));
    if (!confirm) {
      // Waits until the first dialog is gone, so that the next round opens and answers a new one.
      ASSERT_TRUE(waitUntil([&] { return host->window()->findChild<QWidget*>(QStringLiteral("extensionRemoveConfirm")) == nullptr; }));
      EXPECT_TRUE(registry->isInstalled(daily));
    }
  }
  ASSERT_TRUE(waitUntil([&] { return !registry->isInstalled(daily); }));
  EXPECT_TRUE(toasts.contains(QStringLiteral("已移除")));
  ASSERT_TRUE(waitUntil([&] { return page->detailSheet() == nullptr; }));
  EXPECT_NE(inCard<QPushButton>(daily, "extensionGet"), nullptr);
}

// The ask before a pack is removed from its sheet shows its whole message, wrapped, without
// scrolling, in both themes.
TEST_F(Centre, TheRemoveAskShowsItsWholeMessage) {
  for (const bool dark : {false, true}) {
    show({}, dark);
    auto* get = inCard<QPushButton>(kHeartPack, "extensionGet");
    // Only the light round finds this button. The registry outlives show(), so in the dark round
    // the pack is already installed and the step is skipped.
    if (get) {
      get->click();
      ASSERT_TRUE(waitUntil([&] { return registry->isOfficialPluginInstalled(kHeartPack); }));
    }
    ASSERT_NE(page->openDetail(kHeartPack), nullptr);
    ASSERT_TRUE(waitUntil([&] { return inSheet<QAbstractButton>("detailRemove") != nullptr; }));
    inSheet<QAbstractButton>("detailRemove")->click();
    QScrollArea* body = nullptr;
    ASSERT_TRUE(waitUntil([&] {
      body = host->window()->findChild<QScrollArea*>(QStringLiteral("AppGlassDialogBody"));
      return body && body->isVisible();
    }));
    auto* route = host->window()->findChild<hz::kit::GlassDialogRoute*>();
    ASSERT_NE(route, nullptr);
    // Sizes are measured below, so the dialog must have finished opening and its pending layout
    // must have run.
    ASSERT_TRUE(waitUntil([&] { return route->isOpenFinished(); }));
    QCoreApplication::processEvents();
    auto* text = qobject_cast<QLabel*>(body->widget());
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->text().endsWith(QStringLiteral("之后可随时重新获取。")));
    // A maximum of 0 means that there is nothing to scroll.
    EXPECT_EQ(body->verticalScrollBar()->maximum(), 0) << (dark ? "dark" : "light") << ": the message scrolls";
    // heightForWidth gives the height of the wrapped text at the width it really has, so this also
    // catches text that is cut off although no scroll range exists.
    EXPECT_GE(body->viewport()->height(), text->heightForWidth(body->viewport()->width()));
    answer(QStringLiteral("取消"));
    ASSERT_TRUE(waitUntil([&] { return host->window()->findChild<QWidget*>(QStringLiteral("extensionRemoveConfirm")) == nullptr; }));
  }
}

// The centre stands on the same themed page colour as the other pages (the learning tab's), in
// its header and behind its list.
TEST_F(Centre, ThePageFillsTheThemedPageColour) {
  for (const bool dark : {false, true}) {
    show({}, dark);
    page->setSearch(QStringLiteral("无此项"));  // an empty list: the page's own colour shows
    ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
    const QImage shot = page->grab().toImage();
    const QColor expected = hz::kit::pageBackground(page);
    // One point lies 4 pixels inside the top right corner, in the header, the other 8 pixels above
    // the lower edge, behind the list. QColor::name() compares red, green and blue and leaves
    // alpha out.
    for (const QPoint at : {QPoint(page->width() - 4, 4), QPoint(page->width() / 2, page->height() - 8)})
      EXPECT_EQ(shot.pixelColor(at).name(), expected.name()) << (dark ? "dark" : "light") << " at " << at.x() << "," << at.y();
  }
}

// A refused install leaves the list where the user had scrolled it.
TEST_F(Centre, ARefusedInstallKeepsTheListsScrollPosition) {
  delivered = dir.filePath(QStringLiteral("tampered.pext"));
  ASSERT_TRUE(hz::test::writePackage(delivered, {hz::test::PackageEntry::file("manifest.json", R"({"id":"evil"})")}));
  show();
  // A low window makes the plugin list longer than its view, which the test needs in order to
  // scroll at all.
  host->resize(720, 420);
  page->setTab(1);
  host->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(host.get()));
  auto* list = page->findChild<QScrollArea*>();
  ASSERT_NE(list, nullptr);
  QScrollBar* bar = list->verticalScrollBar();
  // The scroll range is known only after layout, so setting the value any earlier would be clamped
  // to a smaller maximum.
  ASSERT_TRUE(waitUntil([&] { return bar->maximum() > 100; }));
  bar->setValue(bar->maximum());
  const int at = bar->value();
  // With the bar at its end the last card is in view, the place where a jump to the top would be
  // most visible.
  const QString last = page->shownIds().last();
  auto* get = inCard<QPushButton>(last, "extensionGet");
  ASSERT_NE(get, nullptr);
  // A visible widget can still be scrolled out of sight; a non-empty visible region shows that the
  // click can reach it.
  ASSERT_TRUE(waitUntil([&] { return get->isVisible() && get->visibleRegion().boundingRect().width() > 0; }));
  // A mouse click, unlike click(), can also give the button keyboard focus, so the list is rebuilt
  // under the conditions a user creates.
  QTest::mouseClick(get, Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return !errors.isEmpty(); }));
  EXPECT_EQ(errors, QStringList{QStringLiteral("内容包校验失败，请重新获取")});
  // Once the rebuilt list is laid out and shown.
  ASSERT_TRUE(waitUntil([&] {
    // Looked up again because the card with the clicked button is replaced when the list is
    // rebuilt.
    auto* again = inCard<QPushButton>(last, "extensionGet");
    return again && again->isVisible() && !list->widget()->layout()->geometry().isEmpty();
  }));
  QCoreApplication::processEvents();
  EXPECT_EQ(bar->value(), at);
}

TEST_F(Centre, RemovingAnOwnItemLeavesItsDeletionMarkOnlyInItsAccount) {
  const ExtensionItem own = manifest(R"({"id":"user.skill.7","name":"儿科查房","category":"skill","source":"userCustom","isOfficial":false})");
  registry->saveUserCustomItem(own);
  auto other = openRegistry(QStringLiteral("u2"));
  // Both accounts hold an item with the same id, so a deletion mark that was not kept per account
  // would hit this copy as well.
  other->saveUserCustomItem(own);
  std::vector<ExtensionItem> offered;
  ExtensionStorePage::Deps d;
  d.submitReview = [&](const ExtensionItem& it) { offered.push_back(it); };
  show(std::move(d));
  page->setTab(4);
  ASSERT_NE(page->openDetail(own.id), nullptr);
  ASSERT_NE(inSheet<QWidget>("detailEditPrompt"), nullptr);
  inSheet<QPushButton>("detailSubmitReview")->click();
  ASSERT_EQ(offered.size(), 1u);
  EXPECT_EQ(offered[0].id, own.id);
  // Offering the item for review closes the sheet, so it has to be opened again for the removal.
  ASSERT_TRUE(waitUntil([&] { return page->detailSheet() == nullptr; }));
  ASSERT_NE(page->openDetail(own.id), nullptr);
  inSheet<QAbstractButton>("detailRemove")->click();
  answer(QStringLiteral("移除"));
  ASSERT_TRUE(waitUntil([&] { return registry->userCustomItems().empty(); }));
  EXPECT_TRUE(registry->deletedCustom().contains(own.id));
  EXPECT_FALSE(page->shownIds().contains(own.id));
  // The other account keeps its copy and has no deletion mark; the mark survives a restart.
  auto reopened = openRegistry(QStringLiteral("u2"));
  EXPECT_EQ(reopened->userCustomItems().size(), 1u);
  EXPECT_FALSE(reopened->deletedCustom().contains(own.id));
  EXPECT_TRUE(openRegistry(QStringLiteral("u1"))->deletedCustom().contains(own.id));
}

TEST_F(Centre, TheCreateDialogMakesPrivateSkillsAndAutomations) {
  QList<int> canvases;
  ExtensionStorePage::Deps d;
  // Records 1 for an existing automation and 0 for a new one.
  d.editAutomation = [&](std::optional<QString> id) { canvases << (id ? 1 : 0); };
  show(std::move(d));
  // The first four fields are typed or chosen in the dialog, the rest is expected. prompt is read
  // only for skills and targetScope only for automations.
  struct Case {
    ExtensionCategory type;
    QString name, summary, body;
    QString idPrefix, storedSummary, prompt, targetScope;
  };
  // The rows cover trimming, as " 儿科查房 " is stored without its spaces, and the default summary
  // used when none is typed. That default stays out of targetScope: the third row leaves the
  // summary empty and expects "" there, while the fourth gets "总结本周" in both places.
  const Case cases[] = {
      {ExtensionCategory::skill, QStringLiteral(" 儿科查房 "), QStringLiteral(""), QStringLiteral(""), QStringLiteral("user.skill."),
       QStringLiteral("用户自定义能力"), QStringLiteral(""), {}},
      {ExtensionCategory::skill, QStringLiteral("鉴别诊断"), QStringLiteral(" 三步鉴别 "), QStringLiteral(" 先问主诉 "),
       QStringLiteral("user.skill."), QStringLiteral("三步鉴别"), QStringLiteral("先问主诉"), {}},
      {ExtensionCategory::automation, QStringLiteral("晨间复盘"), QStringLiteral(""), QStringLiteral("每天早上"), QStringLiteral("user.automation."),
       QStringLiteral("用户自定义能力"), {}, QStringLiteral("")},
      {ExtensionCategory::automation, QStringLiteral("周末总结"), QStringLiteral("总结本周"), QStringLiteral(""), QStringLiteral("user.automation."),
       QStringLiteral("总结本周"), {}, QStringLiteral("总结本周")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.toStdString());
    const size_t before = registry->userCustomItems().size();
    CreateCustomDialog* dialog = page->openCreateDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->type(), ExtensionCategory::skill);
    dialog->findChild<QAbstractButton*>(c.type == ExtensionCategory::skill ? "createTypeSkill" : "createTypeAutomation")->click();
    // isVisibleTo asks whether the button would show with the dialog, so the check does not depend
    // on the dialog being on screen yet.
    EXPECT_EQ(dialog->findChild<QWidget*>("createOpenCanvas")->isVisibleTo(dialog), c.type == ExtensionCategory::automation);
    dialog->nameField()->setText(c.name);
    dialog->summaryField()->setText(c.summary);
    dialog->bodyField()->setPlainText(c.body);
    dialog->findChild<QAbstractButton*>("createConfirm")->click();
    ASSERT_EQ(registry->userCustomItems().size(), before + 1);
    // New items are added at the end, which makes the last one the item just created.
    const ExtensionItem made = registry->userCustomItems().back();
    EXPECT_TRUE(made.id.startsWith(c.idPrefix)) << made.id.toStdString();
    EXPECT_EQ(made.name, c.name.trimmed());
    EXPECT_EQ(made.category, c.type);
    EXPECT_EQ(made.summary, c.storedSummary);
    EXPECT_EQ(made.author, QStringLiteral("我的自建"));
    EXPECT_TRUE(registry->isEnabled(made.id));
    if (c.type == ExtensionCategory::skill) {
      ASSERT_TRUE(made.skillDefinition);
      EXPECT_EQ(made.skillDefinition->systemPromptTemplate, c.prompt);
    } else {
      ASSERT_TRUE(made.workflowDefinition);
      EXPECT_EQ(made.workflowDefinition->triggerType, QStringLiteral("manual"));
      EXPECT_EQ(made.workflowDefinition->targetScope, c.targetScope);
      EXPECT_TRUE(made.workflowDefinition->nodes.empty());
    }
    EXPECT_EQ(toasts.last(), QStringLiteral("自用能力创建成功"));
    // The closing dialog must be gone, so that the next round's dialog is the only one in the
    // window.
    ASSERT_TRUE(waitUntil([&] { return !host->window()->findChild<CreateCustomDialog*>(); }));
  }
  // A name of spaces keeps the dialog with what was typed; the canvas button leaves for the editor.
  CreateCustomDialog* dialog = page->openCreateDialog();
  dialog->nameField()->setText(QStringLiteral("   "));
  dialog->bodyField()->setPlainText(QStringLiteral("保留"));
  // create() is called directly to see its result: false means that nothing was stored and the
  // dialog stays open.
  EXPECT_FALSE(dialog->create());
  EXPECT_EQ(errors.last(), QStringLiteral("请输入能力名称"));
  EXPECT_EQ(dialog->bodyField()->toPlainText(), QStringLiteral("保留"));
  EXPECT_EQ(registry->userCustomItems().size(), 4u);
  dialog->setType(ExtensionCategory::automation);
  dialog->findChild<QAbstractButton*>("createOpenCanvas")->click();
  // A single 0 shows that the editor was opened once and without an id. The count below stays at
  // the four table rows, so leaving for the canvas stores nothing.
  EXPECT_EQ(canvases, QList<int>{0});
  EXPECT_EQ(registry->userCustomItems().size(), 4u);
}

TEST_F(Centre, TheCentresSkillEditorHasItsOwnWordsAndKeepsAnEditedSkillsDescription) {
  show();
  page->setTab(3);
  auto* add = page->findChild<QAbstractButton*>(QStringLiteral("extensionNewSkill"));
  ASSERT_NE(add, nullptr);
  add->click();
  CustomSkillEditor* editor = nullptr;
  // The assignment inside the condition keeps the editor found by the poll that succeeds.
  ASSERT_TRUE(waitUntil([&] { return (editor = host->window()->findChild<CustomSkillEditor*>()) != nullptr; }));
  EXPECT_EQ(editor->variant(), SkillEditorVariant::centre);
  EXPECT_EQ(editor->findChild<QLabel*>("customSkillTitle")->text(), QStringLiteral("新建芮可 Skill"));
  EXPECT_EQ(editor->saveButton()->text(), QStringLiteral("保存并同步"));
  EXPECT_EQ(editor->tagsField()->placeholderText(), QStringLiteral("如：儿科 问诊 见习 规培"));
  // The prompt starts with the default text, so the save below succeeds with only a name and tags
  // typed.
  EXPECT_EQ(editor->promptField()->toPlainText(), CustomSkillEditor::defaultPrompt());
  editor->nameField()->setText(QStringLiteral("儿科接诊"));
  editor->tagsField()->setText(QStringLiteral("  儿科   问诊 "));
  ASSERT_TRUE(editor->save());
  EXPECT_EQ(toasts.last(), QStringLiteral("自建技能创建成功，已即刻同步至芮可！"));
  ASSERT_EQ(registry->userCustomItems().size(), 1u);
  ExtensionItem made = registry->userCustomItems()[0];
  EXPECT_EQ(made.summary, QStringLiteral("用户自建芮可技能"));
  // Runs of spaces count as one separator and those at the ends give no empty tags: "  儿科   问诊 "
  // becomes two tags.
  EXPECT_EQ(made.tags, (QStringList{"儿科", "问诊"}));
  page->setTab(4);
  ASSERT_TRUE(page->shownIds().contains(made.id));
  ASSERT_NE(inCard<QCheckBox>(made.id, "extensionSwitch"), nullptr);
  EXPECT_TRUE(inCard<QCheckBox>(made.id, "extensionSwitch")->isChecked());

  // The card's chip edits it: same id, the description it had, the new words.
  made.description = QStringLiteral("我的说明");
  registry->saveUserCustomItem(made);
  // The first editor has to be gone, or the search after the click could return it instead of the
  // one that edits.
  ASSERT_TRUE(waitUntil([&] { return !host->window()->findChild<CustomSkillEditor*>(); }));
  inCard<QPushButton>(made.id, "extensionEditPrompt")->click();
  ASSERT_TRUE(waitUntil([&] { return (editor = host->window()->findChild<CustomSkillEditor*>()) != nullptr; }));
  EXPECT_EQ(editor->findChild<QLabel*>("customSkillTitle")->text(), QStringLiteral("编辑芮可 Skill"));
  editor->promptField()->setPlainText(QStringLiteral("先问病史"));
  ASSERT_TRUE(editor->save());
  EXPECT_EQ(toasts.last(), QStringLiteral("自定义技能更新完成"));
  // Index 0 is enough, since the edit must have replaced the single item under its id.
  const ExtensionItem edited = registry->userCustomItems()[0];
  EXPECT_EQ(edited.id, made.id);
  EXPECT_EQ(edited.description, QStringLiteral("我的说明"));
  EXPECT_EQ(edited.skillDefinition->systemPromptTemplate, QStringLiteral("先问病史"));
}

TEST_F(Centre, RefreshReadsTheCatalogueAgainAndSaysWhenTheUpdateFailed) {
  // Captured by reference, so changing it between two clicks changes what the next refresh is
  // told.
  HotUpdateResult next{true, QStringLiteral("内容已更新")};
  int asked = 0;
  ExtensionStorePage::Deps d;
  QStringList steps;
  d.checkUpdates = [&]() -> hz::base::Task<HotUpdateResult> {
    ++asked;
    steps << QStringLiteral("content");
    // New content is applied only on success, as the page shows it by reading the registry again
    // after this call.
    if (next.success) registry->applyRemoteHotUpdate(Json::parse(R"({"automations":[{"id":"official.automation.new","name":"新流程","category":"automation"}]})"));
    co_return next;
  };
  d.checkPacks = [&]() -> hz::base::Task<> {
    steps << QStringLiteral("packs");
    co_return;
  };
  show(std::move(d));
  page->setTab(2);
  EXPECT_EQ(page->shownIds(), QStringList{"official.automation.daily_review"});
  page->findChild<QAbstractButton*>(QStringLiteral("extensionRefresh"))->click();
  ASSERT_TRUE(waitUntil([&] { return toasts.contains(QStringLiteral("扩展工具集已刷新")); }));
  EXPECT_EQ(toasts.first(), QStringLiteral("正在同步扩展工具集..."));
  EXPECT_EQ(page->shownIds(), (QStringList{"official.automation.daily_review", "official.automation.new"}));
  // An update that could not be had is said as such, not as a refresh.
  toasts.clear();
  next = HotUpdateResult{false, QStringLiteral("暂时无法检查内容更新，请检查网络后重试")};
  page->findChild<QAbstractButton*>(QStringLiteral("extensionRefresh"))->click();
  ASSERT_TRUE(waitUntil([&] { return !errors.isEmpty(); }));
  EXPECT_EQ(errors, QStringList{QStringLiteral("暂时无法检查内容更新，请检查网络后重试")});
  EXPECT_FALSE(toasts.contains(QStringLiteral("扩展工具集已刷新")));
  EXPECT_EQ(asked, 2);
  // The second pair shows that a failed content update does not keep the packs from being checked,
  // and that content comes first both times.
  EXPECT_EQ(steps, (QStringList{"content", "packs", "content", "packs"})) << "each refresh checks the packs too";
}

// The centre's own words are Chinese: no English labels and no internal ids on its buttons,
// tabs and banners (the names of what the catalogue holds are its content).
// A template and the user's saved version of it have one name: their cards say which is which.
TEST_F(Centre, ATemplateAndTheUsersVersionOfItAreToldApart) {
  // basedOn in localConfig links this item to the template. The second item below has the same
  // name but no such link, so a mark set by name alone would fail the test.
  registry->saveUserCustomItem(manifest(R"({"id":"user.automation.from.daily_review","name":"每日复习","category":"automation",
      "source":"userCustom","isOfficial":false,"localConfig":{"basedOn":"official.automation.daily_review"}})"));
  registry->saveUserCustomItem(manifest(R"({"id":"user.automation.2","name":"每日复习","category":"automation","source":"userCustom","isOfficial":false})"));
  show();
  page->setTab(2);
  EXPECT_NE(inCard<QWidget>("official.automation.daily_review", "extensionReplaced"), nullptr);
  page->setTab(4);
  ASSERT_TRUE(page->shownIds().contains("user.automation.from.daily_review"));
  EXPECT_NE(inCard<QWidget>("user.automation.from.daily_review", "extensionUserVersion"), nullptr);
  EXPECT_EQ(inCard<QWidget>("user.automation.2", "extensionUserVersion"), nullptr) << "an automation of the user's own";
}

TEST_F(Centre, ItsButtonsAndBannersSpeakChinese) {
  show();
  // Matches three or more Latin letters in a row, or lower-case words joined by underscores. A
  // short form such as "AI" passes, while "Skill" or "daily_review" would be reported.
  static const QRegularExpression english(QStringLiteral("[A-Za-z]{3,}|[a-z]+_[a-z_]+"));
  QStringList found;
  for (int tab = 0; tab < 5; ++tab) {
    page->setTab(tab);
    QCoreApplication::processEvents();
    for (auto* b : page->findChildren<QAbstractButton*>())
      if (b->isVisibleTo(page) && b->property("itemId").isNull() && b->text().contains(english)) found << b->text();
    for (const char* banner : {"extensionAutomationBanner", "extensionSkillBanner"})
      if (auto* box = page->findChild<QWidget*>(QLatin1String(banner)); box && box->isVisibleTo(page))
        for (auto* l : box->findChildren<QLabel*>())
          if (l->text().contains(english)) found << l->text();
  }
  // A button that shows on several tabs is reported once, which keeps the failure message
  // readable.
  found.removeDuplicates();
  EXPECT_TRUE(found.isEmpty()) << found.join(QStringLiteral(" | ")).toStdString();
}

TEST_F(Centre, ScreenshotsLightAndDark) {
  const QString out = qEnvironmentVariable("HZ_SHOT_DIR");
  if (out.isEmpty()) GTEST_SKIP() << "HZ_SHOT_DIR not set";
  registry->saveUserCustomItem(manifest(R"({"id":"user.skill.1","name":"我的查房","category":"skill","source":"userCustom","isOfficial":false,
                                        "tags":["儿科"]})"));
  // Switched off before the first show, so the pictures contain a disabled item as well.
  registry->toggleExtension(QStringLiteral("official.skill.b"), false);
  for (bool dark : {false, true}) {
    const QString tag = dark ? QStringLiteral("_dark") : QStringLiteral("_light");
    // Built anew for each theme because show() takes the Deps by move. The callbacks do nothing
    // but are set, so the page has them available.
    ExtensionStorePage::Deps d;
    d.editAutomation = [](std::optional<QString>) {};
    d.openRunHistory = [] {};
    d.openUrl = [](const QUrl&) { return true; };
    d.runAutomation = [](QWidget*, ExtensionItem) -> hz::base::Task<std::optional<QString>> { co_return std::nullopt; };
    show(std::move(d), dark);
    QTest::qWait(100);
    host->grab().save(out + "/extensions" + tag + ".png");
    page->setTab(2);
    QTest::qWait(50);
    host->grab().save(out + "/extensions_automations" + tag + ".png");
    page->openDetail(officialPlugins()[0].id);
    // A fixed wait gives the sheet time to finish opening; the picture is all that depends on it.
    QTest::qWait(400);
    host->grab().save(out + "/extensions_sheet" + tag + ".png");
    page->detailSheet()->window();
    hz::kit::GlassRoute::topRoute(host.get())->close();
    ASSERT_TRUE(waitUntil([&] { return page->detailSheet() == nullptr; }));
    page->openCreateDialog();
    QTest::qWait(400);
    host->grab().save(out + "/extensions_create" + tag + ".png");
    hz::kit::GlassRoute::topRoute(host.get())->close();
    // No route may be left open, or the next picture would show the closing dialog.
    ASSERT_TRUE(waitUntil([&] { return hz::kit::GlassRoute::topRoute(host.get()) == nullptr; }));
    page->setTab(4);
    page->openSkillEditor(registry->userCustomItems()[0]);
    QTest::qWait(400);
    host->grab().save(out + "/extensions_editor" + tag + ".png");
    hz::kit::GlassRoute::topRoute(host.get())->close();
    ASSERT_TRUE(waitUntil([&] { return hz::kit::GlassRoute::topRoute(host.get()) == nullptr; }));
    // The ask before removing an installed pack.
    if (!registry->isOfficialPluginInstalled(kHeartPack)) {
      page->setTab(1);
      inCard<QPushButton>(kHeartPack, "extensionGet")->click();
      ASSERT_TRUE(waitUntil([&] { return registry->isOfficialPluginInstalled(kHeartPack); }));
    }
    page->openDetail(kHeartPack);
    ASSERT_TRUE(waitUntil([&] { return inSheet<QAbstractButton>("detailRemove") != nullptr; }));
    inSheet<QAbstractButton>("detailRemove")->click();
    QTest::qWait(400);
    host->grab().save(out + "/extensions_remove_ask" + tag + ".png");
    // Cancelling keeps the pack installed, so the dark round can show the same question.
    answer(QStringLiteral("取消"));
    ASSERT_TRUE(waitUntil([&] { return host->window()->findChild<QWidget*>(QStringLiteral("extensionRemoveConfirm")) == nullptr; }));
    hz::kit::GlassRoute::topRoute(host.get())->close();
    ASSERT_TRUE(waitUntil([&] { return page->detailSheet() == nullptr; }));
  }
}
