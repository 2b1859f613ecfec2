// The exam schedule dialog and the exam list as real widgets over an in-memory store: what
// a save writes, what editing keeps, the warning on a missing field, the list's order,
// locations and deletes, and the 复习 tab's calendar list following them.
#include "review/ui/exam_schedule_dialog.h"

#include "base/json.h"
#include "kit/core/theme_color_source.h"
#include "kit/kit_test_host.h"
#include "kit/ui/app_toast.h"
#include "kit/ui/glass_dialog.h"
#include "kit/ui/glass_dropdown.h"
#include "kit/ui/glass_route.h"
#include "review/ui/review_tab_page.h"
#include "support/await_task.h"
#include "support/test_env.h"

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <deque>

using namespace hz;
using namespace hz::review;
using base::Json;

namespace {

// The schedules as the store keeps them, with the rule of a save (same id replaced, moved
// to the end) and switches for failures.
struct FakeStore {
  // Kept in stored order, so the tests below read records by index; a save may change which index
  // a record has.
  Json list = Json::array();
  bool failSave = false;
  // Starts at 100 so that generated ids (100, then 101) stay clear of the short ids the tests
  // write themselves, such as "7" and "8".
  int nextId = 100;
  // The three functions capture this object by pointer, so the FakeStore has to outlive the
  // dialogs and views using them. The tests declare it before them for that reason.
  ExamScheduleStore store() {
    ExamScheduleStore s;
    s.load = [this]() -> base::Task<Json> { co_return list; };
    s.save = [this](Json r) -> base::Task<> {
      // Thrown before the list is touched, so a failed save leaves the stored records as they
      // were.
      if (failSave) throw std::runtime_error("写入失败");
      // A missing id marks a new record. The id has to be set before the loop below, which
      // compares every stored id with it.
      if (!r.contains("id")) r["id"] = std::to_string(nextId++);
      Json kept = Json::array();
      // A stored record without an id reads as an empty string here, so it does not match a real
      // id and is kept.
      for (const Json& x : list)
        if (x.value("id", std::string()) != r["id"].get<std::string>()) kept.push_back(x);
      // Appending after the filter is what moves an edited record: saving "7" into [7, 8] gives
      // [8, 7].
      kept.push_back(r);
      list = kept;
      co_return;
    };
    // An id that is not in the list removes nothing and raises no error.
    s.remove = [this](QString id) -> base::Task<> {
      Json kept = Json::array();
      for (const Json& x : list)
        if (x.value("id", std::string()) != id.toStdString()) kept.push_back(x);
      list = kept;
      co_return;
    };
    return s;
  }
};

// Pickers that answer from queues (nothing queued: cancelled) and a fixed today.
struct Pickers {
  // An empty optional can also be queued, which cancels one picker and still answers the next one.
  std::deque<std::optional<QDate>> dates;
  std::deque<std::optional<QTime>> times;
  std::deque<std::optional<QString>> locations;
  // Each ask is kept as first, initial and last day, so get<0> is the lower bound and get<2> the
  // upper one.
  std::vector<std::tuple<QDate, QDate, QDate>> dateAsks;
  std::vector<QTime> timeAsks;
  // The expected review dates in the cases below are counted from this day, so changing it changes
  // all of them.
  QDate today{2025, 5, 10};
  ExamDialogHooks hooks() {
    ExamDialogHooks h;
    h.today = [this] { return today; };
    h.pickDate = [this](QWidget*, QDate first, QDate initial, QDate last) -> base::Task<std::optional<QDate>> {
      // Noted before the queue is looked at, so a cancelled picker is recorded too.
      dateAsks.emplace_back(first, initial, last);
      if (dates.empty()) co_return std::nullopt;
      auto d = dates.front();
      dates.pop_front();
      co_return d;
    };
    h.pickTime = [this](QWidget*, QTime initial) -> base::Task<std::optional<QTime>> {
      timeAsks.push_back(initial);
      if (times.empty()) co_return std::nullopt;
      auto t = times.front();
      times.pop_front();
      co_return t;
    };
    h.editLocation = [this](QWidget*, QString) -> base::Task<std::optional<QString>> {
      if (locations.empty()) co_return std::nullopt;
      auto l = locations.front();
      locations.pop_front();
      co_return l;
    };
    return h;
  }
};

// Several rounds, because handling one event can post another. The number is fixed and nothing is
// checked, so steps that may take longer use waitUntil instead.
void settle() {
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

// A failed ASSERT returns from this helper only: the failure is recorded under the row's name, but
// the calling test runs on.
void tapRow(QWidget* root, const char* name) {
  auto* row = root->findChild<QWidget*>(QString::fromLatin1(name));
  ASSERT_TRUE(row) << name;
  QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
  settle();
}

// Takes the last label found in the row as its value, so it depends on the value label coming
// after the caption. The row itself must exist.
QString secondLine(QWidget* root, const char* row) {
  QStringList texts;
  for (QLabel* l : root->findChild<QWidget*>(QString::fromLatin1(row))->findChildren<QLabel*>()) texts << l->text();
  // With no labels the index is -1, for which value() gives an empty string instead of reading out
  // of range.
  return texts.value(texts.size() - 1);
}

void press(QWidget* action) {
  QTest::mouseClick(action, Qt::LeftButton, {}, action->rect().center());
  settle();
}

// Looks among the buttons of this one route and gives null when none has the label, which a test
// uses to show that a button is absent.
QWidget* actionNamed(kit::GlassRoute* route, const QString& label) {
  for (auto* a : route->findChildren<kit::AppGlassDialogAction*>())
    if (a->text() == label) return a;
  return nullptr;
}

// Opens the dialog in a host window; `result` is set when it closes.
struct Opened {
  // Declared before the host and so destroyed after it: the window and the dialog in it go first,
  // then the scope that runs the coroutine.
  base::AsyncScope scope;
  QWidget host;
  // The outer optional stays empty while the dialog is open; then it holds true after a save or
  // delete and false after a cancel. It is shared so the coroutine can still write to it whatever
  // the order of destruction.
  std::shared_ptr<std::optional<bool>> result = std::make_shared<std::optional<bool>>();
  kit::GlassRoute* route = nullptr;
  ExamScheduleDialog* dialog = nullptr;
  Opened(QStringList subjects, std::optional<Json> record, FakeStore& store, Pickers& pickers) {
    host.resize(900, 800);
    host.show();
    auto r = result;
    // Everything is passed as a parameter and nothing captured: parameters are copied into the
    // coroutine's frame, while captures would die with this lambda when the constructor returns.
    auto run = [](QWidget* h, QStringList s, std::optional<Json> rec, ExamScheduleStore st, ExamDialogHooks hk,
                  std::shared_ptr<std::optional<bool>> out) -> base::Task<> {
      *out = co_await showExamScheduleDialog(h, std::move(s), std::move(rec), std::move(st), std::move(hk));
    };
    scope.spawn(run(&host, std::move(subjects), std::move(record), store.store(), pickers.hooks(), r));
    // EXPECT, because GoogleTest's ASSERT cannot return from a constructor. The tests therefore
    // check `dialog` before using it.
    EXPECT_TRUE(test::waitUntil([&] { return (dialog = host.findChild<ExamScheduleDialog*>()) != nullptr; }));
    // The buttons 保存计划, 取消 and 删除 are searched for on the route, not inside the dialog widget.
    route = kit::GlassRoute::topRoute(&host);
  }
};

// Each case gets its own store, pickers and dialog, fills the form by tapping the rows as a user
// would, and compares the one stored record.
TEST(ExamScheduleDialog, ANewScheduleIsPlannedAndSavedFromWhatWasPicked) {
  struct Case {
    const char* name;
    QDate exam;
    bool manual;
    // Given together or not at all, and read only for manual cases.
    std::optional<QDate> reviewStart, reviewEnd;
    const char* start;
    const char* end;
  };
  // With today at 10 May, an exam on 20 May is reviewed from tomorrow (11) to the day before (19).
  // Two days ahead, the start falls back to today (10 to 11); for an exam tomorrow the end is the
  // exam day itself. Manual without dates runs from today to the day before the exam, and a manual
  // start of the 18th with an end of the 14th is pulled back to the 14th.
  const std::vector<Case> cases = {
      {"automatic, exam today", {2025, 5, 10}, false, {}, {}, "2025-05-10", "2025-05-10"},
      {"automatic, exam tomorrow", {2025, 5, 11}, false, {}, {}, "2025-05-10", "2025-05-11"},
      {"automatic, in two days", {2025, 5, 12}, false, {}, {}, "2025-05-10", "2025-05-11"},
      {"automatic, in ten days", {2025, 5, 20}, false, {}, {}, "2025-05-11", "2025-05-19"},
      {"manual without dates", {2025, 5, 20}, true, {}, {}, "2025-05-10", "2025-05-19"},
      {"manual, start after end", {2025, 5, 20}, true, QDate(2025, 5, 18), QDate(2025, 5, 14), "2025-05-14", "2025-05-14"},
  };
  for (const Case& c : cases) {
    FakeStore store;
    Pickers pickers;
    // 智能问答 is passed in between two real subjects to show that the dialog leaves it out of the
    // choice.
    Opened o({"内科学", "智能问答", "外科学"}, std::nullopt, store, pickers);
    ASSERT_TRUE(o.dialog) << c.name;
    EXPECT_EQ(o.dialog->title(), QStringLiteral("新增考试时间安排"));
    QStringList offered;
    for (const auto& item : o.dialog->subjectChoice()->items()) offered << item.label;
    EXPECT_EQ(offered, (QStringList{"内科学", "外科学"})) << c.name;
    EXPECT_EQ(secondLine(o.dialog, "examDateRow"), QStringLiteral("请选择考试日期"));
    EXPECT_TRUE(o.dialog->findChild<QRadioButton*>("examAutomatic")->isChecked());

    o.dialog->chooseSubject(QStringLiteral("外科学"));
    // Queued before the tap, since the picker takes its answer during the tap and an empty queue
    // would count as a cancel.
    pickers.dates.push_back(c.exam);
    tapRow(o.dialog, "examDateRow");
    pickers.times = {QTime(9, 5), QTime(14, 30)};
    tapRow(o.dialog, "examStartRow");
    tapRow(o.dialog, "examEndRow");
    // The times the pickers propose, not the ones chosen: the end still starts from 11:00 after
    // 9:05 was picked as the start.
    EXPECT_EQ(pickers.timeAsks, (std::vector<QTime>{QTime(9, 0), QTime(11, 0)})) << c.name;
    // The latest exam day on offer is one year after today.
    EXPECT_EQ(std::get<2>(pickers.dateAsks[0]), QDate(2026, 5, 10)) << c.name;
    if (c.manual) {
      QTest::mouseClick(o.dialog->findChild<QRadioButton*>("examManual"), Qt::LeftButton);
      settle();
      if (c.reviewStart) {
        pickers.dates = {c.reviewStart, c.reviewEnd};
        tapRow(o.dialog, "examReviewStartRow");
        tapRow(o.dialog, "examReviewEndRow");
        // The end picker starts at the chosen start.
        EXPECT_EQ(std::get<0>(pickers.dateAsks.back()), *c.reviewStart) << c.name;
      }
    }
    press(actionNamed(o.route, QStringLiteral("保存计划")));
    ASSERT_TRUE(test::waitUntil([&] { return o.result->has_value(); })) << c.name;
    // The first star follows the shared pointer, the second takes the value out of the optional.
    EXPECT_TRUE(**o.result);
    ASSERT_EQ(store.list.size(), 1u) << c.name;
    const Json& r = store.list[0];
    EXPECT_EQ(r["subject"], "外科学");
    // Hours are stored without a leading zero and minutes with one, so 9:05 and not 09:05.
    EXPECT_EQ(r["examStartTime"], "9:05");
    EXPECT_EQ(r["examEndTime"], "14:30");
    // No segment was chosen, so this is the default.
    EXPECT_EQ(r["segment"], "全天");
    // Days are stored as midnight with milliseconds and no zone, and compared as text.
    EXPECT_EQ(r["startDate"], std::string(c.start) + "T00:00:00.000") << c.name;
    EXPECT_EQ(r["endDate"], std::string(c.end) + "T00:00:00.000") << c.name;
  }
}

TEST(ExamScheduleDialog, MissingFieldsWarnAndCancelledPickersChangeNothing) {
  FakeStore store;
  Pickers pickers;
  Opened o({}, std::nullopt, store, pickers);
  ASSERT_TRUE(o.dialog);
  EXPECT_TRUE(o.dialog->subjectChoice()->items().isEmpty());
  // One answer for two taps: the second tap finds the queue empty, and the first date must survive
  // it.
  pickers.dates.push_back(QDate(2025, 6, 1));
  tapRow(o.dialog, "examDateRow");
  tapRow(o.dialog, "examDateRow");  // cancelled
  EXPECT_EQ(secondLine(o.dialog, "examDateRow"), QStringLiteral("2025-06-01"));
  EXPECT_EQ(secondLine(o.dialog, "examStartRow"), QStringLiteral("未设置"));
  // Only the exam date is set; the subject and both times are still missing.
  press(actionNamed(o.route, QStringLiteral("保存计划")));
  ASSERT_TRUE(test::waitUntil([&] {
    auto* t = kit::ToastHost::of(&o.host)->current();
    return t && t->message() == QStringLiteral("请完善科目及完整的考试时间") && t->type() == kit::ToastKind::Warning;
  }));
  EXPECT_TRUE(store.list.empty());
  // The refused save left the dialog open, so the cancel below still has something to close.
  EXPECT_FALSE(o.result->has_value());
  // No delete for a new schedule; cancel closes without a result.
  EXPECT_FALSE(actionNamed(o.route, QStringLiteral("删除")));
  press(actionNamed(o.route, QStringLiteral("取消")));
  ASSERT_TRUE(test::waitUntil([&] { return o.result->has_value(); }));
  EXPECT_FALSE(**o.result);
}

// With no subjects yet, a tap on the subject field opens no empty menu: it says where the
// subjects come from, and the field stays on "选择科目".
TEST(ExamScheduleDialog, WithoutSubjectsTheFieldSaysWhereTheyComeFrom) {
  FakeStore store;
  Pickers pickers;
  Opened o({}, std::nullopt, store, pickers);
  ASSERT_TRUE(o.dialog);
  ASSERT_TRUE(test::waitUntil([&] { return o.route && o.route->isOpenFinished(); }));
  kit::GlassDropdownButton* field = o.dialog->subjectChoice();
  QTest::mouseClick(field, Qt::LeftButton, {}, field->rect().center());
  ASSERT_TRUE(test::waitUntil([&] {
    auto* t = kit::ToastHost::of(&o.host)->current();
    return t && t->message() == QStringLiteral("还没有科目：科目来自笔记的学科文件夹，先新建一篇笔记吧");
  }));
  // An opened menu would be a route of its own above the dialog's, so an unchanged top route means
  // that none opened.
  EXPECT_EQ(kit::GlassRoute::topRoute(&o.host), o.route) << "no menu over the dialog";
  press(actionNamed(o.route, QStringLiteral("取消")));
  ASSERT_TRUE(test::waitUntil([&] { return o.result->has_value(); }));
}

// Pictures of the subject field tapped, without subjects and with two, light and dark, to look
// at (HZ_SHOT_DIR names their folder).
TEST(ExamScheduleShots, TheSubjectFieldTappedLightAndDark) {
  const QString dir = qEnvironmentVariable("HZ_SHOT_DIR");
  if (dir.isEmpty()) GTEST_SKIP() << "HZ_SHOT_DIR not set";
  QDir().mkpath(dir);
  // Two themes by two subject lists give four pictures, from exam_subject_none_light.png to
  // exam_subject_two_dark.png.
  for (bool dark : {false, true}) {
    for (const QStringList& subjects : {QStringList{}, QStringList{QStringLiteral("内科学"), QStringLiteral("外科学")}}) {
      FakeStore store;
      Pickers pickers;
      kit::test::Host host(dark, QSize(900, 800));
      base::AsyncScope scope;
      // The lambda is a temporary that ends with this statement, so the coroutine takes its values
      // as parameters, not captures.
      scope.spawn([](QWidget* h, QStringList s, ExamScheduleStore st, ExamDialogHooks hk) -> base::Task<> {
        co_await showExamScheduleDialog(h, std::move(s), std::nullopt, std::move(st), std::move(hk));
      }(&host, subjects, store.store(), pickers.hooks()));
      ExamScheduleDialog* dialog = nullptr;
      ASSERT_TRUE(test::waitUntil([&] { return (dialog = host.findChild<ExamScheduleDialog*>()) != nullptr; }));
      kit::GlassRoute* route = kit::GlassRoute::topRoute(&host);
      ASSERT_TRUE(test::waitUntil([&] { return route && route->isOpenFinished(); }));
      kit::GlassDropdownButton* field = dialog->subjectChoice();
      QTest::mouseClick(field, Qt::LeftButton, {}, field->rect().center());
      // The tap ends differently in the two cases: a toast without subjects, a fully opened menu
      // with them. The picture is taken only after that.
      ASSERT_TRUE(test::waitUntil([&] {
        kit::GlassRoute* top = kit::GlassRoute::topRoute(&host);
        return subjects.isEmpty() ? kit::ToastHost::of(&host)->current() != nullptr : top != route && top->isOpenFinished();
      }));
      host.grab().save(QStringLiteral("%1/exam_subject_%2_%3.png").arg(dir, subjects.isEmpty() ? QStringLiteral("none") : QStringLiteral("two"),
                                                                       dark ? QStringLiteral("dark") : QStringLiteral("light")));
    }
  }
}

TEST(ExamScheduleDialog, EditingKeepsTheIdAndLocationAndAFailedSaveKeepsTheDialogOpen) {
  FakeStore store;
  store.list = Json::array({Json{{"id", "7"}, {"subject", "儿科"}, {"examDate", "2025-05-30T00:00:00.000"},
                                 {"examStartTime", "8:00"}, {"examEndTime", "10:00"}, {"startDate", "2025-05-20T00:00:00.000"},
                                 {"endDate", "2025-05-29T00:00:00.000"}, {"segment", "上午"}, {"location", "三教"}},
                            Json{{"id", "8"}, {"subject", "内科"}}});
  Pickers pickers;
  // The record's 儿科 is not among the offered subjects, and the save below must go through all the
  // same.
  Opened o({"内科"}, store.list[0], store, pickers);
  ASSERT_TRUE(o.dialog);
  EXPECT_EQ(o.dialog->title(), QStringLiteral("修改考试时间安排"));
  // An edited record opens in manual mode and shows its stored review days instead of planning new
  // ones.
  EXPECT_TRUE(o.dialog->findChild<QRadioButton*>("examManual")->isChecked());
  EXPECT_EQ(secondLine(o.dialog, "examReviewStartRow"), QStringLiteral("2025-05-20"));
  // This change is how the checks below tell whether a save reached the store.
  o.dialog->chooseSegment(QStringLiteral("晚上"));

  store.failSave = true;
  press(actionNamed(o.route, QStringLiteral("保存计划")));
  EXPECT_FALSE(o.result->has_value());
  EXPECT_EQ(store.list[0]["segment"], "上午");

  store.failSave = false;
  // Nothing is entered again: the dialog must have kept the chosen segment through the failed
  // save.
  press(actionNamed(o.route, QStringLiteral("保存计划")));
  ASSERT_TRUE(test::waitUntil([&] { return o.result->has_value(); }));
  // Still two records, so the save replaced the old one and did not add a copy.
  ASSERT_EQ(store.list.size(), 2u);
  EXPECT_EQ(store.list[1]["id"], "7");  // moved to the end
  EXPECT_EQ(store.list[1]["location"], "三教");
  EXPECT_EQ(store.list[1]["segment"], "晚上");
  EXPECT_EQ(store.list[1]["startDate"], "2025-05-20T00:00:00.000");

  // The record is read from index 1, where the save moved it. Deleting gives true as a save does,
  // unlike a cancel.
  Opened again({"内科"}, store.list[1], store, pickers);
  press(actionNamed(again.route, QStringLiteral("删除")));
  ASSERT_TRUE(test::waitUntil([&] { return again.result->has_value(); }));
  EXPECT_TRUE(**again.result);
  ASSERT_EQ(store.list.size(), 1u);
  EXPECT_EQ(store.list[0]["id"], "8");
}

// Reads one label from each entry in the order shown; each entry must have a label of that name.
QStringList entryTexts(ExamListView* v, const char* label) {
  QStringList out;
  for (QWidget* e : v->entries()) out << e->findChild<QLabel*>(QString::fromLatin1(label))->text();
  return out;
}

TEST(ExamListDialog, ListsByExamDayEditsLocationsAndDeletes) {
  FakeStore store;
  Pickers pickers;
  QWidget host;
  host.resize(900, 800);
  host.show();
  {
    // In a block of its own so that this view is gone before the next one is built in the same
    // host.
    ExamListView empty(store.store(), pickers.hooks(), &host);
    ASSERT_TRUE(test::waitUntil([&] { return !empty.isLoading(); }));
    ASSERT_TRUE(empty.findChild<QLabel*>("examListEmpty"));
    EXPECT_EQ(empty.findChild<QLabel*>("examListEmpty")->text(), QStringLiteral("暂无考试安排"));
  }
  // Stored out of day order, with one record holding nothing but an id. The view shows ids 3, 1,
  // 2: by exam day, the undated one last.
  store.list = Json::array({Json{{"id", "1"}, {"subject", "外科"}, {"examDate", "2025-07-01T09:30:00.000"}},
                            Json{{"id", "2"}},
                            Json{{"id", "3"}, {"subject", "内科"}, {"examDate", "2025-06-01T00:00:00.000"},
                                 {"examStartTime", "9:00"}, {"location", ""}}});
  ExamListView view(store.store(), pickers.hooks(), &host);
  ASSERT_TRUE(test::waitUntil([&] { return !view.isLoading(); }));
  EXPECT_EQ(entryTexts(&view, "examSubject"), (QStringList{"内科", "外科", "未知科目"}));
  EXPECT_EQ(entryTexts(&view, "examDay"), (QStringList{"2025-06-01", "2025-07-01", "未设置日期"}));
  EXPECT_EQ(entryTexts(&view, "examTime")[0], QStringLiteral("🕒 9:00 - 未设置"));
  // A missing location and an empty one show the same text.
  EXPECT_EQ(entryTexts(&view, "examLocation"), (QStringList{"未设置考试地点", "未设置考试地点", "未设置考试地点"}));

  // A location of blanks is stored empty; a real one shows in the normal colour.
  pickers.locations = {QStringLiteral("   "), QStringLiteral("  三教 201 ")};
  // The index counts entries as shown: entry 0 is the record with id "3", at index 2 of the store.
  // It is already last there, so saving it does not move it.
  test::awaitTask(view.editLocation(0));
  EXPECT_EQ(store.list[2]["location"], "");
  test::awaitTask(view.editLocation(0));
  EXPECT_EQ(store.list[2]["location"], "三教 201");
  // Read straight after the task with no further wait, so an edit has to refresh the entries
  // before it finishes.
  EXPECT_EQ(entryTexts(&view, "examLocation")[0], QStringLiteral("三教 201"));
  EXPECT_FALSE(view.entries()[0]->findChild<QLabel*>("examLocation")->property("hzUnset").toBool());
  // A cancelled editor changes nothing.
  test::awaitTask(view.editLocation(1));
  // Both queued answers are used up, so this editor was cancelled. Shown entry 1 is the record
  // with id "1", at index 0 of the store, and it must not even gain an empty location.
  EXPECT_FALSE(store.list[0].contains("location"));

  // Delete: no question, the entry is gone after the reload.
  auto* del = view.entries()[1]->findChild<QToolButton*>("examDelete");
  QTest::mouseClick(del, Qt::LeftButton);
  // The click only starts the delete, so the test waits for both the shorter list and the end of
  // the reload.
  ASSERT_TRUE(test::waitUntil([&] { return view.entries().size() == 2 && !view.isLoading(); }));
  EXPECT_EQ(entryTexts(&view, "examSubject"), (QStringList{"内科", "未知科目"}));
}

TEST(ExamListDialog, TheEntriesTakeTheColoursOfTheWindowTheyOpenIn) {
  FakeStore store;
  store.list = Json::array({Json{{"id", "1"}, {"subject", "外科"}, {"examDate", "2025-07-01T00:00:00.000"}}});
  Pickers pickers;
  QWidget host;
  // Only the host is set to dark, so the view can learn of it only once it is placed inside.
  kit::setThemeIsDark(&host, true);
  host.show();
  // Built first and put into the dialog afterwards, as the dialog route does.
  auto* view = new ExamListView(store.store(), pickers.hooks());
  view->setParent(&host);
  view->show();
  ASSERT_TRUE(test::waitUntil([&] { return !view->isLoading() && view->entries().size() == 1; }));
  const QColor text = view->entries()[0]->findChild<QLabel*>("examSubject")->palette().color(QPalette::WindowText);
  // Lightness runs from 0 to 255, so text chosen for a light window, near black, would fail this.
  EXPECT_GT(text.lightness(), 160) << text.name().toStdString();
}

TEST(ExamListDialog, AFailedLoadDoesNotLeaveTheSpinner) {
  // Only load is set, as this test neither saves nor deletes.
  ExamScheduleStore broken;
  broken.load = []() -> base::Task<Json> {
    throw std::runtime_error("数据库已关闭");
    // Never reached, but its co_return makes the lambda a coroutine, so the error arrives through
    // the awaited task and not from the call itself.
    co_return Json::array();
  };
  Pickers pickers;
  QWidget host;
  host.show();
  ExamListView view(broken, pickers.hooks(), &host);
  ASSERT_TRUE(test::waitUntil([&] { return !view.isLoading(); }));
  // After a failed load the view falls back to the label it shows for an empty list.
  EXPECT_TRUE(view.findChild<QLabel*>("examListEmpty"));
}

}  // namespace
