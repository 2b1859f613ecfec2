/*
 * Exercises the settings rows against a real preference store: a row is bound to a typed key,
 * changed as a user would, and the store is then read by key name to see what arrived. Binding
 * only reads, so a missing value shows the key's fallback and stays missing until the user changes
 * something. Switches, choices and times are checked right after the change, while a slider holds
 * its write back until it rests or is destroyed. The remaining tests cover dividers, tap actions,
 * where clicks land, and the choice menu, which opens as a route inside the row's own window.
 */
#include "kit/ui/settings_rows.h"
#include "kit/ui/glass_dropdown.h"
#include "kit/ui/glass_menu_parts.h"
#include "kit_test_host.h"
#include "platform/preference_store.h"
#include "support/prefs_fixture.h"
#include "support/test_env.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QTimeEdit>

#include <functional>
#include <memory>

using namespace hz::kit;
using hz::platform::PrefKey;

namespace {

// The fallback is true, so the first click on a row with nothing stored turns it off and writes
// false.
constexpr PrefKey<bool> kSwitchKey{"test_switch", true};
const PrefKey<QString> kChoiceKey{"test_choice", QStringLiteral("medium")};
const PrefKey<QString> kTimeKey{"test_time", QStringLiteral("20:00")};
constexpr PrefKey<qint64> kSliderKey{"test_slider", 40};

class SettingsRowsTest : public hz::test::PrefsFixture {};

}  // namespace

// One table runs the same contract over the row types: show the fallback without writing, write on
// a change, and show the written value in a new row. A new row type needs only another case.
TEST_F(SettingsRowsTest, EachTypedRowShowsItsStoredValueAndWritesItsKey) {
  struct Case {
    const char* name;
    // Makes the row bound to the store, with what it shows before any write.
    std::function<QWidget*(hz::platform::PreferenceStore&, QString& shown)> make;
    // Changes the row as the user does.
    std::function<void(QWidget*)> change;
    // Reads the store directly by key name, not through the row, so a row that updates only its
    // own display fails. The text differs from the shown one for a choice, which stores the
    // option's id "large" but shows its label.
    std::function<QString(hz::platform::PreferenceStore&)> stored;
    QString fallbackShown;
    QString written;
  };
  const Case cases[] = {
      {"switch",
       [](auto& store, QString& shown) {
         auto* row = new SwitchRow(QStringLiteral("开关"));
         row->bind(store, kSwitchKey);
         shown = row->isOn() ? QStringLiteral("on") : QStringLiteral("off");
         return row;
       },
       [](QWidget* w) { QTest::mouseClick(w, Qt::LeftButton); },
       [](auto& store) { return store.getBool(kSwitchKey.key()).value_or(true) ? QStringLiteral("on") : QStringLiteral("off"); },
       QStringLiteral("on"), QStringLiteral("off")},
      {"switch's own knob",
       [](auto& store, QString& shown) {
         auto* row = new SwitchRow(QStringLiteral("开关"));
         row->bind(store, kSwitchKey);
         shown = row->isOn() ? QStringLiteral("on") : QStringLiteral("off");
         return row;
       },
       [](QWidget* w) { QTest::mouseClick(static_cast<SwitchRow*>(w)->switchButton(), Qt::LeftButton); },
       [](auto& store) { return store.getBool(kSwitchKey.key()).value_or(true) ? QStringLiteral("on") : QStringLiteral("off"); },
       QStringLiteral("on"), QStringLiteral("off")},
      {"choice",
       [](auto& store, QString& shown) {
         auto* row = new ChoiceRow(QStringLiteral("大小"), {{QStringLiteral("small"), QStringLiteral("小")},
                                                           {QStringLiteral("medium"), QStringLiteral("中")},
                                                           {QStringLiteral("large"), QStringLiteral("大")}});
         row->bind(store, kChoiceKey);
         shown = row->value();
         return row;
       },
       [](QWidget* w) { static_cast<ChoiceRow*>(w)->choose(QStringLiteral("large")); },
       [](auto& store) { return store.getString(kChoiceKey.key()).value_or(QStringLiteral("<none>")); },
       QStringLiteral("中"), QStringLiteral("large")},
      {"time",
       [](auto& store, QString& shown) {
         auto* row = new TimeRow(QStringLiteral("提醒时间"));
         row->bind(store, kTimeKey);
         shown = row->time().toString(QStringLiteral("HH:mm"));
         return row;
       },
       [](QWidget* w) { static_cast<TimeRow*>(w)->setTime(QTime(7, 5)); },
       [](auto& store) { return store.getString(kTimeKey.key()).value_or(QStringLiteral("<none>")); },
       QStringLiteral("20:00"), QStringLiteral("07:05")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both switch cases use the same key, so without this the second would start from the false
    // that the first one wrote and not from the fallback.
    for (const QString& key : prefs->keys()) prefs->remove(key);
    QString shown;
    // The rows are made without a parent, so this pointer owns the row and deletes it at the end
    // of the case.
    std::unique_ptr<QWidget> row(c.make(*prefs, shown));
    EXPECT_EQ(shown, c.fallbackShown) << "a missing value shows the key's fallback";
    EXPECT_TRUE(prefs->keys().isEmpty()) << "showing writes nothing";
    c.change(row.get());
    EXPECT_EQ(c.stored(*prefs), c.written);
    // A second row on the same key shows what the first wrote.
    QString again;
    std::unique_ptr<QWidget> other(c.make(*prefs, again));
    // Compared with the fallback and not with the written text, because shown and stored forms can
    // differ: a choice writes "large" and shows its label.
    EXPECT_NE(again, c.fallbackShown);
  }
}

TEST_F(SettingsRowsTest, AChoiceRowIgnoresAValueItDoesNotOffer) {
  ChoiceRow row(QStringLiteral("大小"), {{QStringLiteral("small"), QStringLiteral("小")}, {QStringLiteral("large"), QStringLiteral("大")}});
  row.bind(*prefs, kChoiceKey);  // the fallback "medium" is not offered: the first option shows
  EXPECT_EQ(row.current(), QStringLiteral("small"));
  row.choose(QStringLiteral("huge"));
  EXPECT_EQ(row.current(), QStringLiteral("small"));
  // Neither falling back to the first option nor refusing "huge" may write, so the key is still
  // absent.
  EXPECT_FALSE(prefs->containsKey(kChoiceKey.key()));
}

// With a gate set, a click only passes on the wanted state; the row does not move, emit or write
// by itself. As it stays on, the second click asks for false again, not for true, whether it lands
// on the row or on its knob.
TEST_F(SettingsRowsTest, AGatedSwitchAsksAndOnlyTheGateTurnsIt) {
  SwitchRow row(QStringLiteral("授权"));
  row.bind(*prefs, kSwitchKey);
  std::vector<bool> asked;
  row.setGate([&](bool wanted) { asked.push_back(wanted); });
  QSignalSpy toggled(&row, &SwitchRow::toggledByUser);
  QTest::mouseClick(&row, Qt::LeftButton);
  QTest::mouseClick(row.switchButton(), Qt::LeftButton);
  EXPECT_EQ(asked, (std::vector<bool>{false, false}));
  EXPECT_TRUE(row.isOn());
  EXPECT_EQ(toggled.count(), 0);
  EXPECT_FALSE(prefs->containsKey(kSwitchKey.key()));
}

TEST_F(SettingsRowsTest, ASliderWritesOnceAfterItRestsAndFlushesWhenItGoes) {
  // Held by pointer so that the test can destroy the row midway and see its waiting value written.
  auto row = std::make_unique<SliderRow>(QStringLiteral("字号"), SliderRow::Range{10, 60, 1}, 200);
  row->bind(*prefs, kSliderKey);
  EXPECT_EQ(row->current(), 40);
  EXPECT_EQ(row->value(), QStringLiteral("40"));
  QSignalSpy writes(prefs.get(), &hz::platform::PreferenceStore::changed);
  // Three moves in a row must end in a single write holding the last value, 52; 41 and 45 never
  // reach the store.
  for (qint64 v : {41, 45, 52}) row->slideTo(v);
  EXPECT_EQ(row->value(), QStringLiteral("52")) << "the value shows at once";
  EXPECT_TRUE(row->writePending());
  EXPECT_EQ(writes.count(), 0) << "nothing is written while the slider moves";
  hz::test::waitUntil([&] { return !row->writePending(); });
  // The wait above gives up after a time and its result is not used, so this check is what stops
  // the test if the write never came.
  ASSERT_FALSE(row->writePending());
  EXPECT_EQ(writes.count(), 1);
  EXPECT_EQ(prefs->getInt(kSliderKey.key()), 52);

  // A value still waiting when the page closes is kept.
  row->slideTo(30);
  EXPECT_TRUE(row->writePending());
  row.reset();
  // The spy still counts from the start: one write after the rest and one from the destructor. The
  // store has to outlive the row for that last write.
  EXPECT_EQ(writes.count(), 2);
  EXPECT_EQ(prefs->getInt(kSliderKey.key()), 30);
}

TEST_F(SettingsRowsTest, AGroupDrawsADividerUnderEveryRowButItsLast) {
  SettingsGroup group;
  SettingsRow* first = group.addRow(QStringLiteral("一"));
  // A lone row is also the last one, so it has no divider; it gets one when the second row is
  // added. Adding must therefore update the row before it, not only the new one.
  EXPECT_FALSE(first->hasDivider());
  SettingsRow* second = group.addRow(QStringLiteral("二"), QStringLiteral("说明"));
  auto* third = group.add(new SwitchRow(QStringLiteral("三")));
  EXPECT_TRUE(first->hasDivider());
  EXPECT_TRUE(second->hasDivider());
  EXPECT_FALSE(third->hasDivider());
  EXPECT_EQ(group.rows(), (QList<SettingsRow*>{first, second, third}));
  EXPECT_EQ(second->subtitle(), QStringLiteral("说明"));
  // The group is never shown on screen, so isVisible() would be false for any label here;
  // isHidden() tells whether the label itself was hidden.
  EXPECT_TRUE(first->subtitleLabel()->isHidden()) << "a row without a subtitle shows none";
}

TEST_F(SettingsRowsTest, ALinkRowRunsItsActionOnATap) {
  SettingsRow row(QStringLiteral("关于"));
  int runs = 0;
  // A click before any action is set must do nothing, which is why two clicks give one run.
  QTest::mouseClick(&row, Qt::LeftButton);
  row.setAction([&] { ++runs; });
  QTest::mouseClick(&row, Qt::LeftButton);
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(row.hasAction());
}

// Clicks sent to the window, so they land where a pointer would: on the topmost widget there
// that takes mouse events.
TEST_F(SettingsRowsTest, ATrailingWidgetPassesClicksToTheRowAndATrailingControlTakesItsOwn) {
  for (const bool control : {false, true}) {
    QWidget window;
    window.resize(480, 80);
    auto* row = new SettingsRow(QStringLiteral("心电图谱切片缓存"), QString(), &window);
    row->setGeometry(0, 0, 480, 64);
    int rowTaps = 0, buttonClicks = 0;
    row->setAction([&] { ++rowTaps; });
    auto* button = new QPushButton(QStringLiteral("清理"));
    QObject::connect(button, &QPushButton::clicked, [&] { ++buttonClicks; });
    // The same button is added in both ways: as a control it keeps its clicks, as a plain trailing
    // widget it lets them through to the row. Exactly one of the two counters moves in each pass.
    if (control) row->setTrailingControl(button);
    else row->setTrailing(button);
    window.show();
    // windowHandle() is null until the window has been created natively, and the click needs an
    // exposed window to be delivered.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // mapTo() requires the window to be an ancestor of the button, so this holds only after the
    // row has taken the button in.
    const QPoint at = button->mapTo(&window, button->rect().center());
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, at);
    EXPECT_EQ(buttonClicks, control ? 1 : 0) << control;
    EXPECT_EQ(rowTaps, control ? 0 : 1) << control;
  }
}

TEST_F(SettingsRowsTest, AChoiceRowsMenuIsDrawnInsideItsWindowInEitherTheme) {
  for (bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    // The first pass stores "large"; without clearing it the second theme would not start with the
    // middle option marked.
    for (const QString& key : prefs->keys()) prefs->remove(key);
    hz::kit::test::Host host(dark, QSize(600, 400));
    ASSERT_TRUE(host.exposed);
    auto* row = new ChoiceRow(QStringLiteral("大小"), {{QStringLiteral("small"), QStringLiteral("小")},
                                                      {QStringLiteral("medium"), QStringLiteral("中")},
                                                      {QStringLiteral("large"), QStringLiteral("大")}},
                              &host);
    row->bind(*prefs, kChoiceKey);
    row->setGeometry(0, 40, 600, 56);
    row->setVisible(true);
    // Counted before the tap, so a menu that came as a window of its own would raise the number.
    const QWidgetList windowsBefore = QApplication::topLevelWidgets();
    QSignalSpy chosen(row, &ChoiceRow::chosen);

    // A tap opens the glass menu as a layer of the same window: no menu window of its own,
    // which a plain X server without a compositor would show unpainted.
    QTest::mouseClick(row, Qt::LeftButton);
    // The route must exist as soon as the click returns; only its opening is waited for. The cast
    // gives null for any other kind of route.
    auto* route = qobject_cast<GlassMenuRoute*>(GlassRoute::topRoute(&host));
    ASSERT_NE(route, nullptr);
    ASSERT_TRUE(hz::kit::test::routeOpen(route));
    EXPECT_EQ(route->window(), &host);
    EXPECT_EQ(QApplication::topLevelWidgets().size(), windowsBefore.size());
    // The row covers y 40 to 96, so the card starts at 96 or lower, and it stays 12 clear of the
    // right edge of the 600 wide host.
    EXPECT_TRUE(route->card()->geometry().top() >= 40 + 56) << "under the row";
    EXPECT_TRUE(route->card()->geometry().right() <= 600 - 12);

    // The entries are the options in order, the current one marked; the card follows the theme.
    const auto entries = route->entries();
    ASSERT_EQ(entries.size(), 3);
    EXPECT_TRUE(static_cast<MenuEntryRow*>(entries[1])->isSelected());
    EXPECT_FALSE(static_cast<MenuEntryRow*>(entries[0])->isSelected());
    const QImage shot = host.grab().toImage();
    const QColor cardMiddle = shot.pixelColor(route->card()->geometry().center());
    // Lightness runs from 0 to 255, so its middle tells a dark card from a light one without tying
    // the test to an exact colour.
    EXPECT_EQ(cardMiddle.lightness() < 128, dark) << cardMiddle.name().toStdString();

    QTest::mouseClick(entries[2], Qt::LeftButton);
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen[0][0].toString(), QStringLiteral("large"));
    EXPECT_EQ(row->value(), QStringLiteral("大"));
    EXPECT_EQ(prefs->getString(kChoiceKey.key()).value_or(QString()), QStringLiteral("large"));
    // The choice is reported and stored at once, but the route may take a while to go, so this
    // waits before the host is destroyed.
    ASSERT_TRUE(hz::test::waitUntil([&] { return GlassRoute::topRoute(&host) == nullptr; }));
  }
}
