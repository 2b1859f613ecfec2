// Screenshots of the 复习 tab with three exam windows, the schedule dialog and the exam
// list, light and dark (a tool for looking at them, not part of the product):
//   review_shots <out dir>
#include "base/async_scope.h"
#include "engine/command_registry.h"
#include "base/json.h"
#include "kit/core/app_theme.h"
#include "kit/core/theme_color_source.h"
#include "kit/ui/glass_route.h"
#include "review/ui/exam_schedule_dialog.h"
#include "review/ui/reminder_settings_dialog.h"
#include "review/ui/review_tab_page.h"

#include <QApplication>
#include <QDir>
#include <QTest>

using namespace hz;
using base::Json;

// Runs the same sequence once per theme and writes four pictures each time, named like
// review_tab_light.png. The output folder must already exist, because saving a pixmap does not
// create it.
int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
  // The windows are chosen around 8 May 2025, the day the dialog is given as today: the first
  // starts that day, the second is a single later day, and the third is already running and
  // overlaps both.
  Json stored = Json::array({
      Json{{"id", "1"}, {"subject", "内科学"}, {"examDate", "2025-05-16T00:00:00.000"}, {"examStartTime", "9:00"},
           {"examEndTime", "11:00"}, {"startDate", "2025-05-08T00:00:00.000"}, {"endDate", "2025-05-15T00:00:00.000"},
           {"segment", "全天"}, {"location", "三教 201"}},
      Json{{"id", "2"}, {"subject", "外科学"}, {"examDate", "2025-05-12T00:00:00.000"}, {"examStartTime", "14:30"},
           {"examEndTime", "16:30"}, {"startDate", "2025-05-10T00:00:00.000"}, {"endDate", "2025-05-10T00:00:00.000"},
           {"segment", "下午"}},
      Json{{"id", "3"}, {"subject", "病理学与病理生理学"}, {"examDate", "2025-05-20T00:00:00.000"}, {"examStartTime", "8:00"},
           {"examEndTime", "10:00"}, {"startDate", "2025-05-04T00:00:00.000"}, {"endDate", "2025-05-19T00:00:00.000"},
           {"segment", "上午"}},
  });
  for (bool dark : {false, true}) {
    const QString theme = dark ? QStringLiteral("dark") : QStringLiteral("light");
    // The registry and the colour source are declared before root, so they are destroyed after it
    // and after the page it owns.
    engine::CommandRegistry windowCommands;
    kit::ThemeColorSource source;
    source.setThemeColor(QColor::fromRgba(kit::ThemeColorSource::kDefaultThemeColor));
    QWidget root;
    kit::attachThemeColorSource(&root, &source);
    kit::setThemeIsDark(&root, dark);
    kit::markOverlayHost(&root);
    root.setPalette(kit::buildAppTheme(kit::themeSeed(&source, dark), dark).palette());
    root.setAutoFillBackground(true);
    root.resize(900, 1000);

    review::ReviewTabPage::Deps d;
    d.commands = &windowCommands;
    // Fixed answers replace real storage, and saving or removing does nothing, so both themes
    // start from the same data.
    d.countMistakes = []() -> base::Task<int> { co_return 12; };
    d.countFavorites = []() -> base::Task<int> { co_return 3; };
    d.schedules.load = [&]() -> base::Task<Json> { co_return stored; };
    d.schedules.save = [](Json) -> base::Task<> { co_return; };
    d.schedules.remove = [](QString) -> base::Task<> { co_return; };
    d.bookTitles = []() -> base::Task<QStringList> { co_return QStringList{"内科学", "外科学"}; };
    d.dialogHooks.today = [] { return QDate(2025, 5, 8); };
    d.reminder.load = [] { return std::pair<bool, QTime>(true, QTime(20, 0)); };
    d.reminder.save = [](bool, QTime) {};
    // root is the parent and deletes the page at the end of the pass.
    auto* page = new review::ReviewTabPage(d, &root);
    page->resize(root.size());
    root.show();
    // qWait keeps the event loop running, which lets loading tasks, layout and painting go on; a
    // plain sleep would block them.
    QTest::qWait(300);
    root.grab().save(out + QStringLiteral("/review_tab_") + theme + QStringLiteral(".png"));

    base::AsyncScope scope;
    // main is no coroutine and cannot await the dialog, so the scope runs the task while the lines
    // below take the picture.
    scope.spawn(page->showAddOrEditScheduleDialog(stored[0]));
    QTest::qWait(700);
    root.grab().save(out + QStringLiteral("/review_schedule_dialog_") + theme + QStringLiteral(".png"));
    // Each overlay is closed before the next opens; otherwise it could still be in the next
    // picture, and topRoute has to find the one just shown.
    kit::GlassRoute::topRoute(&root)->close();
    QTest::qWait(500);
    page->showExamList();
    QTest::qWait(700);
    root.grab().save(out + QStringLiteral("/review_exam_list_") + theme + QStringLiteral(".png"));
    kit::GlassRoute::topRoute(&root)->close();
    QTest::qWait(500);
    page->showNotificationSettings();
    QTest::qWait(700);
    root.grab().save(out + QStringLiteral("/review_reminder_") + theme + QStringLiteral(".png"));
    kit::GlassRoute::topRoute(&root)->close();
    // Gives the last overlay time to finish closing before the scope and root are destroyed.
    QTest::qWait(500);
  }
  return 0;
}
