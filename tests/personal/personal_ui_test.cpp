// The settings pages in a composed window engine, driven as a user does: the index, the
// preferences as a table of key, kind and effect, the storage page over a fixture, the about,
// permission and notification pages.
#include "app/composition.h"
#include "channel/messenger.h"
#include "engine/engine.h"
#include "engine/operation_registry.h"
#include "engine/process.h"
#include "engine/ui/navigator.h"
#include "engine/ui/root_application.h"
#include "engine/ui/window_ui.h"
#include "kit/core/theme_color_source.h"
#include "kit/core/theme_provider.h"
#include "kit/ui/glass_dialog.h"
#include "kit/ui/settings_rows.h"
#include "mindmap/editor_page/ravel_mind_map_editor.h"
#include "mindmap/settings/mind_map_preferences.h"
#include "notes/core/note_document_store.h"
#include "notes/core/note_record.h"
#include "notes/core/storage_service.h"
#include "notify/core/notification_service.h"
#include "personal/core/bookmark_entries.h"
#include "personal/ui/about_page.h"
#include "personal/ui/backup_sync_page.h"
#include "personal/ui/bookmarks_page.h"
#include "personal/ui/collections_page.h"
#include "personal/ui/map_style_preview.h"
#include "personal/ui/mnemonic_library_page.h"
#include "personal/ui/note_map_opening.h"
#include "personal/ui/notifications_page.h"
#include "personal/ui/permissions_page.h"
#include "personal/ui/personal_centre_page.h"
#include "personal/ui/personal_ui.h"
#include "personal/ui/preferences_page.h"
#include "personal/ui/settings_index_page.h"
#include "personal/ui/settings_scaffold.h"
#include "personal/ui/storage_space_page.h"
#include "platform/preference_store.h"
#include "review/progress/study_archives_service.h"
#include "review/progress_ui/progress_ui.h"
#include "review/progress_ui/study_archives_page.h"
#include "kit/ui/glass_route.h"
#include "kit/ui/glass_dropdown.h"
#include "seams/core/qmind_template_seam.h"
#include "seams/core/shell_pages.h"
#include "seams/ui/mind_map_editor_seam.h"
#include "shell/core/editor_preferences_service.h"
#include "support/await_task.h"
#include "support/forward_messenger.h"
#include "support/pixel_contrast.h"
#include "support/test_env.h"

#include <QAbstractButton>
#include <memory>
#include <QPushButton>
#include <QLabel>
#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace hz::personal;
using hz::test::waitUntil;

namespace {

// Runs the settings pages inside a fully composed engine whose backend address refuses
// connections, so results come from local state alone. A test opens a page by name through the
// window UI, pushes it on the navigator and acts through its rows; it then checks three places:
// the preference store, the service that reads the setting, and the toasts collected here. SetUp
// runs the start-up steps for the preferences before the first page is built, because pages read
// those values as they open. Pages depend on the window UI and that on the engine, which fixes the
// order of release in TearDown.
class SettingsWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    QTcpServer probe;  // a closed port: every backend call fails at once
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    // Listening without a port number lets the system pick a free one. It has to be read before
    // the probe closes, as a closed server reports port 0.
    qputenv("HZ_BACKEND_URL", QStringLiteral("http://127.0.0.1:%1").arg(probe.serverPort()).toUtf8());
    probe.close();
    hz::engine::Process::Options o;
    o.preferenceStorePath = dir.filePath(QStringLiteral("prefs.sqlite"));
    o.crashLogPath = dir.filePath(QStringLiteral("crash.txt"));
    process = std::make_unique<hz::engine::Process>(o);
    e = std::make_unique<hz::engine::Engine>(*process, hz::engine::parseLaunchArguments({}),
                                             std::make_unique<hz::test::ForwardMessenger>(pair.second()));
    ui = std::make_unique<hz::engine::ui::WindowUi>(*e);
    hz::app::composeEngine(*e, *ui);
    ui->setToastPresenter([this](const QString& t, hz::kit::ToastKind) { toasts << t; });
    // What the start-up does for these pages: the preferences load, the theme follows them.
    for (auto step : {hz::engine::StartupStep::MindMapPreferencesInit, hz::engine::StartupStep::EditorPreferencesInit}) {
      // A step that has no function registered is passed over. The others are awaited, so the
      // preferences are loaded by the time a page reads them.
      const auto& fn = e->startup().get(step);
      if (fn) hz::test::awaitTask(fn(*e));
    }
    nav = std::make_unique<hz::engine::ui::Navigator>();
    hz::kit::attachThemeColorSource(nav.get(), e->find<hz::kit::ThemeColorSource>());
    nav->resize(480, 900);
    // The empty page at the bottom gives pop() and the back arrows something to return to.
    nav->push(new QWidget);
    nav->show();
  }
  void TearDown() override {
    // The navigator goes first because it holds pages that use the window UI and the engine. The
    // process is a member declared before the engine and is released after it.
    nav.reset();
    ui.reset();
    e.reset();
    qunsetenv("HZ_BACKEND_URL");
  }
  // Creates the page by its registered name and hands it to the navigator. A page of another type
  // is reported and gives null, so callers assert on the result before they use it.
  template <class Page>
  Page* open(const QString& name) {
    QWidget* w = ui->createPage(name).release();
    auto* page = qobject_cast<Page*>(w);
    EXPECT_NE(page, nullptr) << name.toStdString();
    if (page) nav->push(page);
    return page;
  }
  hz::platform::PreferenceStore& prefs() { return e->preferences(); }

  QTemporaryDir dir;
  hz::channel::MessengerPair pair;
  std::unique_ptr<hz::engine::Process> process;
  std::unique_ptr<hz::engine::Engine> e;
  std::unique_ptr<hz::engine::ui::WindowUi> ui;
  std::unique_ptr<hz::engine::ui::Navigator> nav;
  QStringList toasts;
};

}  // namespace

TEST_F(SettingsWindow, TheIndexListsEverySettingsPageAndEachRowOpensOne) {
  auto* index = open<SettingsIndexPage>(hz::seams::pages::kSettings);
  ASSERT_NE(index, nullptr);
  const QStringList expected = {QStringLiteral("账号与数据"), QStringLiteral("偏好设置"), QStringLiteral("消息与通知"),
                                QStringLiteral("隐私与安全"), QStringLiteral("网络与同步"), QStringLiteral("清理缓存"),
                                QStringLiteral("权限"),       QStringLiteral("关于"),       QStringLiteral("备份与同步")};
  // The order counts as well as the titles; a new settings page has to be added here at the place
  // where it appears.
  EXPECT_EQ(index->titles(), expected);
  for (const auto& entry : ui->settingsPages().inCategory(hz::engine::ui::settings_categories::kGeneral)) {
    SCOPED_TRACE(entry.title.toStdString());
    QTest::mouseClick(index->rowFor(entry.id), Qt::LeftButton);
    // Opening and closing are waited for, since a click may not change the top page at once. The
    // next row is clicked only after the index is back on top.
    ASSERT_TRUE(waitUntil([&] { return nav->top() != index; }));
    QWidget* opened = nav->top();
    ASSERT_NE(opened, nullptr);
    // The page's own back arrow leads back to the index.
    if (auto* frame = opened->findChild<SettingsScaffold*>()) QTest::mouseClick(frame->backButton(), Qt::LeftButton);
    else nav->pop();
    ASSERT_TRUE(waitUntil([&] { return nav->top() == index; }));
  }
  // Opening the pages must not produce a message, even though the backend cannot be reached.
  EXPECT_TRUE(toasts.isEmpty()) << toasts.join(QLatin1Char('|')).toStdString();
}

// The daily goal is one setting: 设置 → 偏好设置's row offers the study archive's choices, and a
// goal set in either place shows in the other.
TEST_F(SettingsWindow, TheDailyGoalIsOneSettingInBothPlaces) {
  // The archive page stays open under the preferences page for the whole test, so a goal changed
  // in one can be seen arriving in the other without reopening it.
  auto* archives = open<hz::review::ui::StudyArchivesPage>(hz::review::kStudyArchivesPage);
  ASSERT_NE(archives, nullptr);
  auto* page = open<PreferencesPage>(pages::kPreferences);
  ASSERT_NE(page, nullptr);
  auto* row = qobject_cast<hz::kit::ChoiceRow*>(page->rowFor(QStringLiteral("daily_study_goal")));
  ASSERT_NE(row, nullptr);
  QStringList offered;
  for (const auto& o : row->options()) offered << o.value;
  // The archive's picker, as its dialog shows it.
  archives->pickGoal();
  QStringList picked;
  // The list is cleared on each pass, so a repeated poll does not collect the same buttons twice.
  // The choice is read from the object name: mid(5) drops "goal_" and turns "goal_30" into "30".
  ASSERT_TRUE(waitUntil([&] {
    picked.clear();
    for (QAbstractButton* b : nav->findChildren<QAbstractButton*>())
      if (b->objectName().startsWith(QStringLiteral("goal_"))) picked << b->objectName().mid(5);
    return !picked.isEmpty();
  }));
  // Both lists must agree in order too, not just in content.
  EXPECT_EQ(offered, picked);
  EXPECT_EQ(row->current(), QStringLiteral("30"));
  // Chosen in the archive: the settings row shows it.
  QAbstractButton* twenty = nav->findChild<QAbstractButton*>(QStringLiteral("goal_20"));
  ASSERT_NE(twenty, nullptr);
  // The choice waits until the dialog has finished opening. The route is looked up on each pass
  // and checked for null, because there may not be one yet.
  ASSERT_TRUE(waitUntil([&] { return hz::kit::GlassRoute::topRoute(nav.get()) && hz::kit::GlassRoute::topRoute(nav.get())->isOpenFinished(); }));
  twenty->click();
  ASSERT_TRUE(waitUntil([&] { return row->current() == QStringLiteral("20"); }));
  EXPECT_EQ(row->value(), QStringLiteral("20分钟"));
  // Chosen in the settings: the archive shows it.
  row->choose(QStringLiteral("90"));
  ASSERT_TRUE(waitUntil([&] { return archives->archive() && archives->archive()->stored().dailyGoalMinutes == 90; }));
  // The store holds the goal as its label: choosing "90" writes 1.5小时, while the archive reads it
  // back as 90 minutes.
  EXPECT_EQ(prefs().getString(QStringLiteral("daily_study_goal")), QStringLiteral("1.5小时"));
  // Its drop-down opens at its own row.
  ASSERT_TRUE(waitUntil([&] { return hz::kit::GlassRoute::topRoute(nav.get()) == nullptr; }));
  // Scrolled to, as a student reaches it.
  for (QWidget* w = row->parentWidget(); w; w = w->parentWidget())
    if (auto* area = qobject_cast<QScrollArea*>(w)) area->ensureWidgetVisible(row);
  // Pending events run after the scrolling, so the row has its final place before the menu is
  // opened from it.
  QCoreApplication::processEvents();
  hz::kit::GlassMenuRoute* menu = row->openMenu();
  ASSERT_NE(menu, nullptr);
  ASSERT_TRUE(waitUntil([&] { return menu->isOpenFinished(); }));
  // The row and the card have different parents, so both rectangles are mapped to the navigator
  // before they are compared.
  const QRect rowInWindow(row->mapTo(nav.get(), QPoint(0, 0)), row->size());
  const QRect card(menu->card()->mapTo(nav.get(), QPoint(0, 0)), menu->card()->size());
  EXPECT_TRUE(nav->rect().contains(card)) << "the whole menu in the window";
  // The card may overlap the row or stand up to 12 pixels away on either side. For a row from 400
  // to 449, a card below may start at 461 at the latest, and a card above must reach down to 388
  // or further.
  EXPECT_TRUE(card.top() <= rowInWindow.bottom() + 12 && card.bottom() >= rowInWindow.top() - 12) << "beside the row";
}

// 学习档案's "📚 思维导图 N 张" counts the mind maps only: a Word note and a table note kept
// beside them are no maps, nor are their folders subjects of maps.
TEST_F(SettingsWindow, TheStudyArchiveCountsMindMapsOnly) {
  auto& notes = e->get<hz::notes::StorageService>();
  // Everything is stored in the ravel part, whatever its shape, so the count has to tell maps from
  // other notes by more than that part being filled. The flag is set along with the text to mark
  // the part as present.
  auto save = [&](const QString& book, const QString& node, const char* ravel) {
    hz::notes::NoteContent c;
    c.ravel = ravel;
    c.hasRavel = true;
    hz::test::awaitTask(notes.saveContent(book, QString(), node, c));
  };
  save(QStringLiteral("内科学"), QStringLiteral("心衰"), R"({"rootNode":{"id":"r","text":"心衰"}})");
  save(QStringLiteral("内科学"), QStringLiteral("肺炎"), R"({"rootNode":{"id":"r","text":"肺炎"}})");
  save(hz::notes::kWordNotesBook, QStringLiteral("讲义"), R"({"blocks":[{"type":"paragraph","text":"讲义"}]})");
  // This table sits in an ordinary book, so leaving out the book for Word notes would not be
  // enough to get the count right.
  save(QStringLiteral("药理学"), QStringLiteral("药物表"), R"({"columns":["药名","用法"],"rows":[["呋塞米","口服"]]})");
  auto* archives = open<hz::review::ui::StudyArchivesPage>(hz::review::kStudyArchivesPage);
  ASSERT_NE(archives, nullptr);
  hz::test::awaitTask(archives->load());
  EXPECT_EQ(archives->counts().mindMaps, 2);
  // Four notes were saved and two are maps. Both belong to 内科学, which makes one subject; 药理学 holds
  // just the table and does not count.
  EXPECT_EQ(archives->counts().subjects, 1);
  ASSERT_TRUE(archives->reportText());
  EXPECT_TRUE(archives->reportText()->contains(QStringLiteral("📚 思维导图 2 张（1 个学科）"))) << archives->reportText()->toStdString();
  ASSERT_TRUE(archives->archive());
  EXPECT_EQ(archives->archive()->stored().mindMapCount, 2) << "the archive's own count, as the achievements read it";
}

TEST_F(SettingsWindow, EveryPreferenceRowStoresItsKeyAndReachesWhatReadsIt) {
  auto* page = open<PreferencesPage>(pages::kPreferences);
  ASSERT_NE(page, nullptr);
  auto& mm = e->get<hz::mindmap::MindMapPreferencesService>();
  auto& editor = e->get<hz::shell::EditorPreferencesService>();
  auto& theme = e->get<hz::kit::ThemeColorSource>();
  using Kind = PreferenceRowKind;
  // The value is given in the text form that apply() takes, and the effect asks the code that uses
  // the setting. A null value marks a row that is checked for its presence but not changed here.
  struct Case {
    const char* key;
    Kind kind;
    const char* value;
    std::function<bool()> effect;
  };
  // The rows stand in the page's own order, because they are compared with rowSpecs() by index. A
  // new preference needs its case at the same position, with a value that differs from the
  // default.
  const std::vector<Case> table = {
      {"theme_mode_preference", Kind::Choice, "dark",
       [&] { return e->get<hz::kit::ThemeProvider>().themeMode() == hz::kit::ThemeMode::Dark; }},
      {"mind_map_default_color", Kind::Swatches, "#FF6B8E80", [&] { return theme.themeColor() == QColor::fromRgba(0xFF6B8E80); }},
      {"mind_map_sync_system_color", Kind::Switch, "0", [&] { return !theme.followThemeColor(); }},
      {"mind_map_gradient_angle", Kind::Slider, "90", [&] { return theme.gradientAngle() == 90.0; }},
      {"mind_map_default_layout", Kind::Choice, "right", [&] { return mm.defaultLayout() == hz::mindmap::MindMapLayout::right; }},
      {"mind_map_show_action_pill", Kind::Switch, "1", [&] { return mm.showActionPill(); }},
      {"ai_vok_level", Kind::Choice, "high", [&] { return prefs().getString(QStringLiteral("ai_vok_level")) == QStringLiteral("high"); }},
      {"ai_tesk_level", Kind::Choice, "none", [&] { return prefs().getString(QStringLiteral("ai_tesk_level")) == QStringLiteral("none"); }},
      {"ai_ravel_level", Kind::Choice, "low", [&] { return prefs().getString(QStringLiteral("ai_ravel_level")) == QStringLiteral("low"); }},
      {"editor_flashcard_autosave_interval", Kind::Choice, "300", [&] { return editor.flashcardInterval() == 300; }},
      {"editor_mind_map_autosave_interval", Kind::Choice, "0", [&] { return editor.mindMapInterval() == 0; }},
      {"notification_enabled", Kind::Reminder, nullptr, [&] { return e->find<hz::notify::NotificationService>() != nullptr; }},
      {"daily_study_goal", Kind::Choice, "90",
       [&] { return e->get<hz::review::StudyArchivesService>().loadFromLocal().stored().dailyGoalMinutes == 90; }},
      {"floating_ai_model", Kind::Choice, "deepseek-chat",
       [&] { return prefs().getString(QStringLiteral("floating_ai_model")) == QStringLiteral("deepseek-chat"); }},
  };
  // The table covers every row the page has, and nothing else.
  ASSERT_EQ(PreferencesPage::rowSpecs().size(), table.size());
  for (size_t i = 0; i < table.size(); ++i) {
    const Case& c = table[i];
    const PreferenceRowSpec& spec = PreferencesPage::rowSpecs()[i];
    SCOPED_TRACE(c.key);
    EXPECT_EQ(spec.key, QString::fromUtf8(c.key));
    EXPECT_EQ(spec.kind, c.kind);
    EXPECT_FALSE(spec.effect.isEmpty());
    ASSERT_NE(page->rowFor(spec.key), nullptr);
    if (!c.value) continue;
    // If the value were already in effect, the check after apply() would pass without proving a
    // change. The daily goal, for example, starts at 30 and is set to 90.
    EXPECT_FALSE(c.effect()) << "already in effect before the change";
    page->apply(spec.key, QString::fromUtf8(c.value));
    EXPECT_TRUE(waitUntil(c.effect, 3000));
    // Reading gives back the same text that was applied, whatever type the store uses. A switch
    // reads as "0" or "1", and a colour as "#FF6B8E80" although it is stored as a number.
    EXPECT_EQ(spec.read(PreferenceServices::of(*e)), QString::fromUtf8(c.value));
    EXPECT_TRUE(prefs().containsKey(spec.key));
  }
  // A choice with a toast says what it set.
  EXPECT_TRUE(toasts.contains(QStringLiteral("已更新默认主颜色: 鼠尾草绿"))) << toasts.join('|').toStdString();
  // An interval of 0 means that automatic saving is off, and the toast says so instead of naming a
  // time.
  EXPECT_TRUE(toasts.contains(QStringLiteral("已更新思维导图自动保存间隔: 已关闭"))) << toasts.join('|').toStdString();

  // Opened again, the page shows what is stored.
  nav->pop();
  auto* again = open<PreferencesPage>(pages::kPreferences);
  ASSERT_NE(again, nullptr);
  // The page is a new one, so the row has to find its state in the stored value: "high" is shown
  // as 大量.
  EXPECT_EQ(qobject_cast<hz::kit::ChoiceRow*>(again->rowFor(QStringLiteral("ai_vok_level")))->value(), QStringLiteral("大量"));
  EXPECT_FALSE(qobject_cast<hz::kit::SwitchRow*>(again->rowFor(QStringLiteral("mind_map_sync_system_color")))->isOn());
}

// The colour circles: the chosen preset is the selected one; the custom circle's colour,
// outside the presets, selects the custom circle and reads as such; a tap on a circle chooses it.
TEST_F(SettingsWindow, TheColourCirclesChooseAPresetOrTheCustomColour) {
  auto* page = open<PreferencesPage>(pages::kPreferences);
  ASSERT_NE(page, nullptr);
  auto& theme = e->get<hz::kit::ThemeColorSource>();
  auto* swatches = qobject_cast<hz::kit::SwatchRow*>(page->rowFor(QStringLiteral("mind_map_default_color")));
  ASSERT_NE(swatches, nullptr);
  ASSERT_EQ(swatches->swatches().size(), 10u);
  EXPECT_EQ(swatches->selectedIndex(), 0);
  EXPECT_EQ(swatches->value(), QStringLiteral("雾霭蓝"));
  page->apply(QStringLiteral("mind_map_default_color"), QStringLiteral("#FF6B8E80"));
  // Read without waiting: the row itself follows apply() at once, while the colour source further
  // down is given time to catch up.
  EXPECT_EQ(swatches->selectedIndex(), 1);
  EXPECT_EQ(swatches->value(), QStringLiteral("鼠尾草绿"));
  page->apply(QStringLiteral("mind_map_default_color"), QStringLiteral("#FF123456"));
  EXPECT_TRUE(waitUntil([&] { return theme.themeColor() == QColor::fromRgba(0xFF123456); }, 3000));
  // An index of -1 means that none of the presets matches, and the value text then names the
  // custom colour.
  EXPECT_EQ(swatches->selectedIndex(), -1);
  EXPECT_EQ(swatches->value(), QStringLiteral("自定义色"));
  EXPECT_TRUE(toasts.contains(QStringLiteral("已更新默认主颜色: 自定义色"))) << toasts.join('|').toStdString();
  // Waits for the layout, since circle positions mean nothing until the row is tall enough to hold
  // them. Index 2 is the third circle.
  ASSERT_TRUE(waitUntil([&] { return swatches->circleRect(2).bottom() < swatches->height(); }));
  const QPoint third = swatches->circleRect(2).center();
  QWidget* circles = swatches->childAt(third);
  ASSERT_NE(circles, nullptr);
  // The circles are drawn by a child of the row. The click goes to that child, so the point has to
  // be converted from the row's coordinates to the child's.
  QTest::mouseClick(circles, Qt::LeftButton, {}, circles->mapFrom(swatches, third));
  EXPECT_TRUE(waitUntil([&] { return theme.themeColor() == QColor::fromRgba(0xFFA89886); }, 3000));
  EXPECT_EQ(swatches->value(), QStringLiteral("暖燕麦"));
  // The colour is stored as a positive 64-bit number, 4289239174. Read as a signed 32-bit integer
  // the same bits would give -5728122.
  EXPECT_EQ(prefs().getInt(QStringLiteral("mind_map_default_color")), 0xFFA89886LL);
}

TEST_F(SettingsWindow, TheReminderRowUsesTheNotificationSettings) {
  // Saved before the page is created, so the row shows the time from its first display, with hours
  // and minutes padded to two digits.
  e->get<hz::notify::NotificationService>().saveSettings(true, QTime(7, 5));
  auto* page = open<PreferencesPage>(pages::kPreferences);
  ASSERT_NE(page, nullptr);
  hz::kit::SettingsRow* row = page->rowFor(QStringLiteral("notification_enabled"));
  EXPECT_EQ(row->value(), QStringLiteral("07:05"));
  QTest::mouseClick(row, Qt::LeftButton);
  EXPECT_TRUE(waitUntil([&] { return nav->window()->findChild<hz::kit::AppGlassAlertDialog*>() != nullptr; }));
}

namespace {

void write(const QString& path, qint64 bytes) {
  QDir().mkpath(QFileInfo(path).path());
  QFile f(path);
  // ASSERT_TRUE returns from the function it stands in, so this helper has to return void, and a
  // failure here does not stop the calling test.
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(QByteArray(bytes, 'x'));
}

}  // namespace

TEST_F(SettingsWindow, TheStoragePageMeasuresClearsAndShowsWhatIsLeft) {
  // The roots lie in the test's temporary directory, so the page measures and deletes nothing of
  // the user's. Three files count, 2048, 100 and 300 bytes, and nothing is written under the
  // documents root.
  StorageRoots roots;
  roots.support = dir.filePath(QStringLiteral("support"));
  roots.documents = dir.filePath(QStringLiteral("documents"));
  roots.temp = dir.filePath(QStringLiteral("cache/tmp"));
  write(roots.support + QStringLiteral("/ecg_images/e.png"), 2048);
  write(roots.temp + QStringLiteral("/share.jpg"), 100);
  const QString locked = roots.temp + QStringLiteral("/tmpabc/x.bin");
  write(locked, 300);
  const QString outside = dir.filePath(QStringLiteral("keep.txt"));
  write(outside, 10);
  // This deletion refuses one file and really removes the others, which produces a partly failed
  // clearing without depending on file permissions.
  roots.removeFile = [locked](const QString& p) { return p != locked && QFile::remove(p); };

  // Built directly instead of through createPage(), because the test has to pass in its own roots.
  auto* page = new StorageSpacePage(*e, *ui, roots);
  nav->push(page);
  ASSERT_TRUE(waitUntil([&] { return !page->isScanning(); }));
  EXPECT_EQ(page->row(CacheCategory::EcgImages)->value(), QStringLiteral("2.0 KB"));
  EXPECT_EQ(page->row(CacheCategory::OtherTemp)->value(), QStringLiteral("400 B"));
  EXPECT_EQ(page->clearButton(CacheCategory::AtlasImages)->text(), QStringLiteral("无缓存"));
  EXPECT_FALSE(page->clearButton(CacheCategory::AtlasImages)->isEnabled());
  // The total is 2048 + 100 + 300 = 2448 bytes, and 2448 / 1024 = 2.39 is shown as 2.4 KB.
  EXPECT_EQ(page->clearAllButton()->text(), QStringLiteral("一键清理全部缓存 (2.4 KB)"));

  {
    // Through the window, as a pointer clicks: the chip sits inside a row that takes taps.
    QAbstractButton* chip = page->clearButton(CacheCategory::EcgImages);
    QWidget* top = chip->window();
    // The click is sent to the native window, so Qt itself finds the widget under the point. Sent
    // to the chip directly, it would arrive even if the row around it took the tap.
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, chip->mapTo(top, chip->rect().center()));
  }
  ASSERT_TRUE(waitUntil([&] { return !page->isBusy(); }));
  EXPECT_EQ(page->row(CacheCategory::EcgImages)->value(), QStringLiteral("0 B"));
  EXPECT_EQ(page->clearButton(CacheCategory::EcgImages)->text(), QStringLiteral("无缓存"));
  // The summary falls from 2448 to 400 bytes, which leaves the two temporary files.
  EXPECT_EQ(page->summaryText(), QStringLiteral("400 B"));
  EXPECT_TRUE(toasts.contains(QStringLiteral("心电图谱切片缓存已清理")));

  QTest::mouseClick(page->clearButton(CacheCategory::OtherTemp), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return !page->isBusy(); }));
  // share.jpg with its 100 bytes is gone, and the refused file still counts with 300. The page
  // shows what is on the disk, not what it tried to delete.
  EXPECT_EQ(page->row(CacheCategory::OtherTemp)->value(), QStringLiteral("300 B")) << "not 0 when a deletion failed";
  EXPECT_TRUE(toasts.last().startsWith(QStringLiteral("其他临时文件未能全部清理"))) << toasts.last().toStdString();

  // With the deletion hook emptied, the next page removes files by its own means, and the file
  // refused before can go.
  roots.removeFile = {};
  nav->pop();
  auto* again = new StorageSpacePage(*e, *ui, roots);
  nav->push(again);
  ASSERT_TRUE(waitUntil([&] { return !again->isScanning(); }));
  QTest::mouseClick(again->clearAllButton(), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return !again->isBusy(); }));
  EXPECT_EQ(again->summaryText(), QStringLiteral("0 B"));
  EXPECT_EQ(again->clearAllButton()->text(), QStringLiteral("暂无可清理的缓存"));
  EXPECT_FALSE(again->clearAllButton()->isEnabled());
  EXPECT_EQ(toasts.last(), QStringLiteral("全部缓存已清理"));
  // The file next to the roots, but inside none of them, survives even the clearing of everything.
  EXPECT_TRUE(QFileInfo::exists(outside));
}

TEST_F(SettingsWindow, TheAboutPageShowsTheVersionOnLinuxChecksForUpdatesAndOpensLinks) {
  auto* page = open<AboutPage>(hz::seams::pages::kAbout);
  ASSERT_NE(page, nullptr);
  // HZ_VERSION has to be a string literal, because the compiler joins it to the text on both
  // sides.
  EXPECT_EQ(page->versionLine(), QStringLiteral("Version " HZ_VERSION " · Linux"));
  EXPECT_EQ(page->updateRow()->subtitle(), QStringLiteral("当前已安装: Version " HZ_VERSION " · Linux"));
  // The window's update check runs: here the backend cannot be reached.
  QTest::mouseClick(page->updateRow(), Qt::LeftButton);
  EXPECT_TRUE(waitUntil([&] { return toasts.contains(QStringLiteral("暂未检测到新版本或网络超时")); }, 15000))
      << toasts.join('|').toStdString();
  // The progress message comes first, so nothing was shown before the row was clicked.
  EXPECT_EQ(toasts.first(), QStringLiteral("正在连接云端检查更新..."));

  QList<QUrl> opened;
  bool accept = false;
  // The opener records the address and returns whatever accept holds at that moment, so one
  // function serves both the refused and the accepted link.
  page->setUrlOpener([&](const QUrl& u) {
    opened << u;
    return accept;
  });
  QTest::mouseClick(page->agreementRow(), Qt::LeftButton);
  EXPECT_EQ(toasts.last(), QStringLiteral("无法打开链接"));
  accept = true;
  // A link that opens is silent. The number of toasts is compared because the message from the
  // refused link is still the last one.
  const int before = toasts.size();
  QTest::mouseClick(page->privacyRow(), Qt::LeftButton);
  EXPECT_EQ(toasts.size(), before);
  // The refused address was recorded as well, so both clicks show up here in their order.
  ASSERT_EQ(opened.size(), 2);
  EXPECT_EQ(opened[0].path(), QStringLiteral("/product/solvane/user-agreement"));
  EXPECT_EQ(opened[1].path(), QStringLiteral("/product/solvane/privacy-policy"));

  QTest::mouseClick(page->disclaimerRow(), Qt::LeftButton);
  // The disclaimer opens a dialog inside the window, unlike the two rows before it, which go
  // through the opener.
  ASSERT_TRUE(waitUntil([&] { return nav->window()->findChild<hz::kit::AppGlassAlertDialog*>() != nullptr; }));
}

TEST_F(SettingsWindow, PermissionsShowWhatThisDesktopAllows) {
  bool service = false;
  // The page asks the function for the state of the service, so changing the variable and calling
  // refresh() is enough to see the other state. It is a local object and is not given to the
  // navigator.
  PermissionsPage page(*ui, [&] { return service; });
  EXPECT_EQ(page.cameraRow()->value(), QStringLiteral("无需授权"));
  EXPECT_EQ(page.photosRow()->value(), QStringLiteral("无需授权"));
  EXPECT_EQ(page.notificationsRow()->value(), QStringLiteral("通知服务不可用"));
  service = true;
  page.refresh();
  EXPECT_EQ(page.notificationsRow()->value(), QStringLiteral("已授权"));
}

TEST_F(SettingsWindow, NotificationSwitchesStoreTheirChoiceAndRescheduleTheReminder) {
  bool service = true;
  auto* page = new NotificationsPage(*e, *ui, [&] { return service; });
  nav->push(page);
  // These are the defaults with an empty store: reminder and system messages on, AI replies off,
  // eight in the evening.
  EXPECT_TRUE(page->dailyRow()->isOn());
  EXPECT_TRUE(page->systemRow()->isOn());
  EXPECT_FALSE(page->aiRow()->isOn());
  EXPECT_EQ(page->timeRow()->value(), QStringLiteral("20:00"));

  // This picker answers at once with 06:30, so the stored values can be checked right after the
  // click. The time is kept as two numbers, hour and minute, under separate keys.
  page->setTimePicker([](QWidget*, QTime, std::function<void(QTime)> picked) { picked(QTime(6, 30)); });
  QTest::mouseClick(page->timeRow(), Qt::LeftButton);
  EXPECT_EQ(prefs().getInt(QStringLiteral("notification_hour")), 6);
  EXPECT_EQ(prefs().getInt(QStringLiteral("notification_minute")), 30);
  EXPECT_EQ(toasts.last(), QStringLiteral("提醒时间已更新为 06:30"));

  QTest::mouseClick(page->dailyRow(), Qt::LeftButton);
  EXPECT_EQ(prefs().getBool(QStringLiteral("notification_enabled")), false);
  // With the reminder off, its time has no use and the row disappears.
  EXPECT_FALSE(page->timeRow()->isVisible());
  EXPECT_EQ(toasts.last(), QStringLiteral("已关闭每日复习提醒"));

  // Turned on without a notification service: the reason is shown, the choice kept.
  service = false;
  QTest::mouseClick(page->aiRow(), Qt::LeftButton);
  EXPECT_EQ(prefs().getBool(QStringLiteral("ai_reply_push_enabled")), true);
  EXPECT_TRUE(waitUntil([&] { return nav->window()->findChild<hz::kit::AppGlassAlertDialog*>() != nullptr; }));
}

namespace {

// Gives the text of labels that show text. A label with a picture, or a widget of another kind,
// gives an empty string and is passed over in the contrast check.
QString shownText(const QWidget* w) {
  if (auto* l = qobject_cast<const QLabel*>(w)) return l->pixmap().isNull() ? l->text() : QString();
  return {};
}

// A widget counts as on screen if neither it nor a parent below the given top is hidden, and some
// part of it is not clipped. The last condition leaves out labels scrolled out of view.
bool onScreen(const QWidget* w, const QWidget* top) {
  for (const QWidget* p = w; p && p != top; p = p->parentWidget())
    if (!p->isVisible()) return false;
  return !w->visibleRegion().isEmpty();
}

}  // namespace

// Each settings page of the index, shown in a window in light and in dark: every text reads
// (4.5:1 against what is painted under it). With HZ_SHOTS_DIR set the shots are kept.
TEST_F(SettingsWindow, EverySettingsPageReadsInBothThemes) {
  // The root application brings its own navigator, so the one from SetUp is closed first.
  nav.reset();
  auto root = std::make_unique<hz::engine::ui::RootApplication>(*e, *ui);
  root->resize(900, 900);
  root->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(root.get()));
  ASSERT_TRUE(waitUntil([&] { return root->isBuilt(); }));
  const QString shots = qEnvironmentVariable("HZ_SHOTS_DIR");
  QStringList ids = {hz::seams::pages::kSettings, hz::engine::ui::pages::kPersonalTab, pages::kCollections, pages::kBookmarks,
                     pages::kHelpFeedback};
  for (const auto& entry : ui->settingsPages().inCategory(hz::engine::ui::settings_categories::kGeneral))
    if (entry.id != pages::kAccountData && entry.id != hz::seams::pages::kPrivacySecurity &&
        entry.id != hz::seams::pages::kNetworkSync)  // the pages of other areas have their own tests
      ids << entry.id;
  for (bool dark : {false, true}) {
    e->get<hz::kit::ThemeProvider>().setThemeMode(dark ? hz::kit::ThemeMode::Dark : hz::kit::ThemeMode::Light);
    // The theme change fades. A shot taken before the overlay is gone would measure colours mixed
    // from both themes.
    ASSERT_TRUE(waitUntil([&] { return root->findChild<QWidget*>(QStringLiteral("themeFade")) == nullptr; }, 3000));
    for (const QString& id : ids) {
      SCOPED_TRACE(QString(id + (dark ? " dark" : " light")).toStdString());
      QWidget* page = ui->createPage(id).release();
      ASSERT_NE(page, nullptr);
      // Replaces the whole stack, so the page stands alone and those shown before it do not pile
      // up underneath.
      root->navigator()->resetTo(page);
      ASSERT_TRUE(waitUntil([&] { return page->isVisible(); }));
      if (auto* storage = qobject_cast<StorageSpacePage*>(page)) ASSERT_TRUE(waitUntil([&] { return !storage->isScanning(); }));
      QImage shot = root->grab().toImage();
      // Takes shots until two in a row are equal, which means that animations and late layouts
      // have ended. The shot measured below is the last one, and a page that keeps moving for five
      // seconds fails.
      ASSERT_TRUE(waitUntil([&] {
        const QImage again = root->grab().toImage();
        const bool same = again == shot;
        shot = again;
        return same;
      }, 5000));
      if (!shots.isEmpty()) shot.save(QStringLiteral("%1/%2_%3.png").arg(shots, id, dark ? "dark" : "light"));
      int texts = 0;
      for (const QWidget* w : page->findChildren<QWidget*>()) {
        const QString text = shownText(w);
        if (text.trimmed().isEmpty() || !onScreen(w, page)) continue;
        // Only the visible part of a label is measured, in the coordinates of the shot, so a
        // half-scrolled text is not compared with pixels of something else.
        const QRect r = hz::test::inWindow(w, w->visibleRegion().boundingRect());
        // Strips under 4 pixels in either direction hold too little of a letter to give a
        // contrast.
        if (r.width() < 4 || r.height() < 4) continue;
        ++texts;
        EXPECT_GE(hz::test::textContrast(shot, r), 4.5) << text.left(20).toStdString();
      }
      // Without this, a page with nothing to measure would pass as readable.
      EXPECT_GE(texts, 2);
    }
  }
}

TEST_F(SettingsWindow, ThePersonalCentreShowsWhoIsSignedInAndLeadsToItsPages) {
  auto* centre = open<PersonalCentrePage>(hz::engine::ui::pages::kPersonalTab);
  ASSERT_NE(centre, nullptr);
  EXPECT_EQ(centre->contactLine(), QStringLiteral("未登录"));
  EXPECT_FALSE(centre->uidChip()->isVisible());
  EXPECT_TRUE(centre->genderText().isEmpty());
  QTest::mouseClick(centre->avatar(), Qt::LeftButton);
  // Signed out, a tap on the avatar asks for a sign-in.
  EXPECT_TRUE(waitUntil([&] { return toasts.contains(QStringLiteral("请先登录")); }));

  const std::pair<QString, const char*> entries[] = {
      {pages::kCollections, "CollectionsPage"},
      {pages::kBookmarks, "BookmarksPage"},
      {pages::kHelpFeedback, "HelpFeedbackPage"},
      {hz::seams::pages::kSettings, "SettingsIndexPage"},
  };
  for (const auto& [name, cls] : entries) {
    SCOPED_TRACE(cls);
    QTest::mouseClick(centre->entry(name), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return nav->top() != centre; }));
    // The meta-object gives the class name with its namespaces, so the prefix is added before the
    // comparison.
    EXPECT_STREQ(nav->top()->metaObject()->className(), (std::string("hz::personal::") + cls).c_str());
    nav->pop();
    ASSERT_TRUE(waitUntil([&] { return nav->top() == centre; }));
  }

  // The contact line: the e-mail unless it is the placeholder, then the phone.
  const std::tuple<QString, QString, QString> cases[] = {
      {QStringLiteral("a@b.c"), QStringLiteral("138"), QStringLiteral("a@b.c")},
      {PersonalCentrePage::placeholderEmail(), QStringLiteral("138"), QStringLiteral("138")},
      {PersonalCentrePage::placeholderEmail(), QString(), PersonalCentrePage::placeholderEmail()},
      {QString(), QStringLiteral("139"), QStringLiteral("139")},
  };
  // The order of choice, traced: with the placeholder and 138 the phone is shown; with the
  // placeholder and no phone the placeholder itself stays.
  for (const auto& [email, phone, shown] : cases) EXPECT_EQ(PersonalCentrePage::contactFor(email, phone), shown);
  // The spellings are matched exactly: "F" gives a sign, while "f" and an unknown value give an
  // empty text.
  const std::pair<const char*, const char*> genders[] = {{"女", "♀"}, {"female", "♀"}, {"F", "♀"}, {"男", "♂"}, {"M", "♂"},
                                                          {"male", "♂"}, {"未知", ""}, {"f", ""}};
  for (const auto& [g, symbol] : genders)
    EXPECT_EQ(PersonalCentrePage::genderSymbol(QString::fromUtf8(g)), QString::fromUtf8(symbol)) << g;
}

TEST_F(SettingsWindow, TheMnemonicLibraryKeepsWhatTheUserLeftEvenWhenEmpty) {
  auto& library = e->get<hz::mindmap::QeltMnemonicService>();
  {
    // The page lives in an inner block, so it is gone before the second page is built over the
    // same library.
    MnemonicLibraryPage page(*ui, library);
    ASSERT_EQ(page.all().size(), 5u) << "a library never written gets the samples";
    page.setSearch(QStringLiteral("  "));
    EXPECT_EQ(page.shown().size(), 5u);
    page.setFilter(hz::mindmap::MnemonicCategoryType::story);
    EXPECT_EQ(page.shown().size(), 1u);
    page.setFilter(std::nullopt);
    // The empty id asks for a new entry. A blank title is refused, and the count below goes from 5
    // to 6, which shows that nothing was added by this call.
    EXPECT_FALSE(page.save({}, QStringLiteral(" "), QStringLiteral("内容"), {}, hz::mindmap::MnemonicCategoryType::jingle));
    EXPECT_TRUE(page.save({}, QStringLiteral("二陈汤"), QStringLiteral("Banxia CHENPI 茯苓甘草"), QStringLiteral("方剂学"),
                          hz::mindmap::MnemonicCategoryType::association));
    ASSERT_EQ(page.all().size(), 6u);
    // The stored text has CHENPI in capitals, so a match on the lower-case word proves that case
    // is ignored.
    page.setSearch(QStringLiteral("chenpi"));
    ASSERT_EQ(page.shown().size(), 1u) << "the search ignores letter case";
    EXPECT_EQ(page.shown()[0].mnemonicType, QStringLiteral("association"));
    page.setSearch({});
    // A copy of the list, because remove() changes the original while the loop runs.
    const auto all = page.all();
    for (const auto& m : all) page.remove(m.id);
    EXPECT_TRUE(page.all().empty()) << "deleting the last one brings no samples back";
    EXPECT_EQ(page.emptyText(), QStringLiteral("暂无记忆口诀，点击右下角添加"));
  }
  MnemonicLibraryPage again(*ui, library);
  EXPECT_TRUE(again.all().empty()) << "nor does opening the page again";
}

TEST_F(SettingsWindow, CollectionsGatherFromStoredNotesAndSaveOnlyTheMap) {
  auto& store = e->get<hz::notes::StorageService>();
  hz::notes::NoteContent note;
  const hz::base::Json root{{"text", "心衰"},
                            {"children", hz::base::Json::array({hz::base::Json{
                                             {"text", "病因"},
                                             {"qeltAnnotations", hz::base::Json::array({hz::base::Json{
                                                                     {"type", "vok"},
                                                                     {"content", "见下表\n| 项 | 值 |\n| --- | --- |\n| a | 1 |\n说明"}}})}}})}};
  note.ravel = hz::base::Json{{"rootNode", root}}.dump();
  note.hasRavel = true;
  note.vok = "心衰的关联";
  // The cards are not part of the collection. They are here to show below that saving the map
  // leaves them alone.
  note.flashcards = hz::base::Json::array({hz::base::Json{{"front", "Q"}, {"back", "A"}}});
  hz::test::awaitTask(store.saveContent(QStringLiteral("内科学"), QStringLiteral("循环"), QStringLiteral("心衰"), note));

  CollectionDetailPage page(*e, *ui, QStringLiteral("我的关联"), QStringLiteral("vok"));
  nav->push(&page);
  ASSERT_TRUE(waitUntil([&] { return !page.isLoading(); }));
  // The annotation on 病因 comes first, then the note's own association text.
  ASSERT_EQ(page.entries().size(), 2u);
  EXPECT_EQ(page.entries()[0].topic, QStringLiteral("病因"));
  QWidget* card = page.entryCard(0);
  ASSERT_NE(card, nullptr);
  auto* table = card->findChild<QLabel*>(QStringLiteral("entryTable"));
  ASSERT_NE(table, nullptr) << "the table is split out of the text";
  EXPECT_TRUE(table->text().startsWith(QStringLiteral("| 项 | 值 |")));
  page.setSearch(QStringLiteral("关联"));
  EXPECT_EQ(page.shown().size(), 1u);
  // The page is a local object, so it has to leave the navigator before it goes out of scope.
  nav->removeWidget(&page);

  // A save from the opened map writes the map alone.
  auto doc = e->get<hz::notes::NoteDocuments>().open(
      hz::notes::NoteAddress{QStringLiteral("内科学"), QStringLiteral("循环"), QStringLiteral("心衰")});
  const auto error = hz::test::awaitTask(doc->save(QStringLiteral("{\"rootNode\":{\"text\":\"心衰\"}}")));
  // The save yields an optional error, and an empty one means success.
  EXPECT_FALSE(error.has_value());
  // The note is read back from the store, so the checks concern what was written and not what the
  // document still holds.
  const auto record = hz::test::awaitTask(store.loadContent(QStringLiteral("内科学"), QStringLiteral("循环"), QStringLiteral("心衰")));
  ASSERT_TRUE(record);
  EXPECT_EQ(hz::base::jsonValueText((*record)["ravel"]), QStringLiteral("{\"rootNode\":{\"text\":\"心衰\"}}"));
  EXPECT_EQ(hz::base::jsonValueText((*record)["vok"]), QStringLiteral("心衰的关联"));
  EXPECT_EQ((*record)["flashcards"].size(), 1u);
}

TEST_F(SettingsWindow, BookmarksListEachStarredMapOnce) {
  auto& store = e->get<hz::notes::StorageService>();
  hz::notes::NoteContent note;
  note.ravel = hz::base::Json{{"rootNode", hz::base::Json{{"text", "C"}}}}.dump();
  note.hasRavel = true;
  hz::test::awaitTask(store.saveContent(QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), note));
  hz::test::awaitTask(store.toggleFavorite(QStringLiteral("A"), QStringLiteral("B"), true, QStringLiteral("C")));
  // The same note as the favourite above, but marked by an id with single bars and with an
  // outdated title. Both marks have to meet in one entry.
  hz::test::awaitTask(store.toggleBookmark(QStringLiteral("A|B|C"), true, QStringLiteral("旧标题"), QStringLiteral("main")));
  hz::test::awaitTask(store.toggleBookmark(QStringLiteral("sm-1"), true, QStringLiteral("机制"), QStringLiteral("submap")));
  auto* page = open<BookmarksPage>(pages::kBookmarks);
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(waitUntil([&] { return !page->isLoading(); }));
  ASSERT_EQ(page->entries().size(), 2u) << "the starred note is the bookmark, not a second entry";
  EXPECT_EQ(page->entries()[0].book, QStringLiteral("A"));
  // The entry is named after the node, not by the title stored with the bookmark.
  EXPECT_EQ(page->entries()[0].title, QStringLiteral("C"));
  EXPECT_EQ(page->entries()[1].type, QStringLiteral("submap"));
}

TEST(BookmarkEntries, IdsAndStarredNotesBecomeAddresses) {
  const hz::base::Json marks = hz::base::Json::array({
      hz::base::Json{{"id", ""}, {"title", "空"}},
      hz::base::Json{{"id", "A||默认章节||Topic"}},
      hz::base::Json{{"id", "A|X"}, {"title", "保留的标题"}},
  });
  const std::vector<hz::base::Json> notes = {
      hz::base::Json{{"bookTitle", "A"}, {"chapterTitle", "默认章节"}, {"nodeTitle", "Topic"}, {"is_pinned", true}},
      hz::base::Json{{"bookTitle", "P"}, {"chapterTitle", "Q"}, {"nodeTitle", "R"}, {"favorites", {{"ravel", true}}}},
      hz::base::Json{{"bookTitle", "N"}, {"chapterTitle", "O"}, {"nodeTitle", "不收藏"}},
  };
  const auto entries = bookmarkEntries(marks, notes);
  // Three remain of three marks and three notes: the mark without an id and the unstarred note are
  // dropped, and the pinned Topic note joins its own mark. Marks come before notes that are
  // starred without one.
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].node, QStringLiteral("Topic"));
  EXPECT_EQ(entries[0].chapter, QStringLiteral("默认章节"));
  EXPECT_EQ(entries[1].book, QStringLiteral("A"));
  EXPECT_EQ(entries[1].chapter, QStringLiteral("X"));
  // An id of two parts names a book and a chapter. With no node to take a name from, the stored
  // title is used.
  EXPECT_TRUE(entries[1].node.isEmpty());
  EXPECT_EQ(entries[1].title, QStringLiteral("保留的标题"));
  EXPECT_EQ(entries[2].id, QStringLiteral("P||Q||R"));

  // The workspace stars a map by "book|chapter|node"; with an empty chapter that id holds "||"
  // and is still the address of that note, so opening it edits the map, not a copy elsewhere.
  struct Case {
    const char* id;
    std::vector<hz::base::Json> notes;
    const char* book;
    const char* chapter;
    const char* node;
  };
  // The separator is found from the id itself. "B||||N" splits at double bars into B, an empty
  // chapter and N. "我的学习||未命名思维簿" would give just two parts that way, so it is read with single
  // bars, which gives three with an empty chapter. The second case has no notes, so that reading
  // does not depend on the note being found.
  const Case cases[] = {
      {"我的学习||未命名思维簿", {hz::base::Json{{"bookTitle", "我的学习"}, {"chapterTitle", ""}, {"nodeTitle", "未命名思维簿"}}},
       "我的学习", "", "未命名思维簿"},
      {"我的学习||未命名思维簿", {}, "我的学习", "", "未命名思维簿"},
      {"B|C|N", {}, "B", "C", "N"},
      {"B||C||N", {}, "B", "C", "N"},
      {"B||||N", {}, "B", "", "N"},
      {"B||C||N", {hz::base::Json{{"bookTitle", "B"}, {"chapterTitle", "C"}, {"nodeTitle", "N"}}}, "B", "C", "N"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const auto one = bookmarkEntries(hz::base::Json::array({hz::base::Json{{"id", c.id}, {"title", "T"}}}), c.notes);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].book, QString::fromUtf8(c.book));
    EXPECT_EQ(one[0].chapter, QString::fromUtf8(c.chapter));
    EXPECT_EQ(one[0].node, QString::fromUtf8(c.node));
  }
}

// The default layout chosen on the preferences page is the layout of a new map: a new map
// file and a map the editor starts from a title.
TEST_F(SettingsWindow, ANewMapTakesTheDefaultLayout) {
  auto* prefsPage = open<PreferencesPage>(pages::kPreferences);
  ASSERT_NE(prefsPage, nullptr);
  ASSERT_NE(prefsPage->preview(), nullptr);
  // The starting layout differs from the one chosen next, so the change can be seen.
  EXPECT_EQ(prefsPage->preview()->layoutKind(), hz::mindmap::MindMapLayout::treeRight);
  prefsPage->apply(QStringLiteral("mind_map_default_layout"), QStringLiteral("right"));
  prefsPage->apply(QStringLiteral("mind_map_default_color"), QStringLiteral("#FFA67177"));
  EXPECT_EQ(prefsPage->preview()->layoutKind(), hz::mindmap::MindMapLayout::right) << "the preview follows at once";
  EXPECT_EQ(prefsPage->preview()->colour(), QColor::fromRgba(0xFFA67177));
  const QString file = e->get<hz::seams::QmindTemplateSeam>().createInitialQmindString(QStringLiteral("新导图"));
  const auto parsed = hz::base::parseJson(file);
  ASSERT_TRUE(parsed);
  EXPECT_EQ((*parsed)["mindMap"].value("layout", std::string()), "right");

  hz::seams::MindMapEditorParams p;
  // Just a title is given and no map, so the editor has to start one itself and choose its layout.
  p.title = QStringLiteral("新导图");
  QWidget* page = e->get<hz::seams::MindMapEditorSeam>().createEditor(std::move(p)).release();
  ASSERT_NE(page, nullptr);
  nav->push(page);
  // The editor may be the page itself or a widget inside it, so the children are searched when the
  // first cast gives null.
  hz::mindmap::RavelMindMapEditor* editor = dynamic_cast<hz::mindmap::RavelMindMapEditor*>(page);
  if (!editor)
    for (QWidget* w : page->findChildren<QWidget*>())
      if ((editor = dynamic_cast<hz::mindmap::RavelMindMapEditor*>(w))) break;
  ASSERT_NE(editor, nullptr);
  EXPECT_TRUE(waitUntil([&] { return editor->document().layout == hz::mindmap::MindMapLayout::right; }));
}

TEST_F(SettingsWindow, TheBackupPageShowsTheContentStateAndItsTwoActions) {
  auto* page = open<BackupSyncPage>(pages::kBackupSync);
  ASSERT_TRUE(page);
  ASSERT_TRUE(page->statusRow() && page->resetRow() && page->checkButton());
  EXPECT_EQ(page->statusRow()->subtitle(), QStringLiteral("本地内容版本：1.0.0.base\n最后同步时间：尚未检查"));

  // The check (no site answers here) ends with the service's message and the button back.
  QTest::mouseClick(page->checkButton(), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return toasts.contains(QStringLiteral("暂时无法检查内容更新，请检查网络后重试")); }));
  EXPECT_TRUE(page->checkButton()->isEnabled());
  EXPECT_EQ(page->checkButton()->text(), QStringLiteral("检查最新资源"));
  // A check that failed does not count as a sync, so the time stays unset.
  EXPECT_TRUE(page->statusRow()->subtitle().endsWith(QStringLiteral("尚未检查")));

  // The same operations the page uses are there for anything without a page.
  auto& ops = e->get<hz::engine::OperationRegistry>();
  // The operation reports the same state as the page: the base version, and a null time because no
  // check has succeeded.
  const auto status = hz::test::awaitTask(ops.call(QStringLiteral("extensions.hotUpdateStatus"), hz::base::Json::object()));
  EXPECT_EQ(status.at("currentVersion"), "1.0.0.base");
  EXPECT_TRUE(status.at("lastCheckedAt").is_null());

  QTest::mouseClick(page->resetRow(), Qt::LeftButton);
  // Read right after the click, without waiting: the reset answers at once.
  EXPECT_EQ(toasts.last(), QStringLiteral("已清除，下次打开时重新获取"));
  EXPECT_TRUE(page->resetRow()->isEnabled());
}
