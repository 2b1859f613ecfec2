#pragma once

// The dialog of one exam schedule (new, changed or deleted) and the list of all exams with
// their locations. Both reach the store only through `ExamScheduleStore`.
#include "base/json.h"
#include "base/task.h"
#include "review/plan/exam_schedule.h"

#include <QDate>
#include <QTime>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QRadioButton;
class QVBoxLayout;
class QStackedWidget;

namespace hz::base { class AsyncScope; }
namespace hz::kit {
class GlassDialogRoute;
class GlassDropdownButton;
class AppGlassDialogAction;
}  // namespace hz::kit

namespace hz::review {

struct ExamScheduleStore {
  std::function<base::Task<base::Json>()> load;
  std::function<base::Task<>(base::Json record)> save;
  std::function<base::Task<>(QString id)> remove;
  // Runs `changed` while `context` lives whenever a pull brought cloud changes (the plans
  // made on another computer among them).
  std::function<void(QObject* context, std::function<void()> changed)> watch;
};

// The pickers and the clock the dialogs use; the kit's glass pickers and the wall clock
// unless a test gives its own.
struct ExamDialogHooks {
  std::function<base::Task<std::optional<QDate>>(QWidget* context, QDate first, QDate initial, QDate last)> pickDate;
  std::function<base::Task<std::optional<QTime>>(QWidget* context, QTime initial)> pickTime;
  std::function<QDate()> today;
  // The location editor: the entered text, or nothing when cancelled.
  std::function<base::Task<std::optional<QString>>(QWidget* context, QString current)> editLocation;
};
ExamDialogHooks withDefaults(ExamDialogHooks hooks);


class ExamScheduleDialog : public QWidget {
  Q_OBJECT
 public:
  ExamScheduleDialog(QStringList subjects, std::optional<base::Json> record, ExamScheduleStore store, ExamDialogHooks hooks,
                     QWidget* parent = nullptr);
  ~ExamScheduleDialog() override;

  const ExamScheduleForm& form() const { return form_; }
  bool isEditing() const { return record_.has_value(); }
  QString title() const;
  kit::GlassDropdownButton* subjectChoice() const { return subjectChoice_; }
  kit::GlassDropdownButton* segmentChoice() const { return segmentChoice_; }
  // The actions, left to right ("删除" only when editing).
  QList<QWidget*> actions() const { return actions_; }
  // Set by the opener: closed with `true` after a save or a delete.
  void setRoute(kit::GlassDialogRoute* route) { route_ = route; }

  void chooseSubject(const QString& subject);
  void pickExamDate();
  void pickExamStart();
  void pickExamEnd();
  void pickReviewStart();
  void pickReviewEnd();
  void setMode(ReviewPlanning mode);
  void chooseSegment(const QString& segment);
  // "保存计划" and "删除".
  base::Task<> submit();
  base::Task<> remove();

 private:
  void redraw();
  void finish();
  base::Task<> pickDateInto(std::optional<QDate>* target, QDate first, QDate initial);
  base::Task<> pickTimeInto(std::optional<QTime>* target, QTime fallback);

  std::optional<base::Json> record_;
  ExamScheduleStore store_;
  ExamDialogHooks hooks_;
  ExamScheduleForm form_;
  kit::GlassDialogRoute* route_ = nullptr;
  kit::GlassDropdownButton* subjectChoice_ = nullptr;
  QLabel* subjectText_ = nullptr;
  QLabel* examDateText_ = nullptr;
  QLabel* startText_ = nullptr;
  QLabel* endText_ = nullptr;
  QRadioButton* automatic_ = nullptr;
  QRadioButton* manual_ = nullptr;
  QStackedWidget* planPart_ = nullptr;
  QLabel* reviewStartText_ = nullptr;
  QLabel* reviewEndText_ = nullptr;
  kit::GlassDropdownButton* segmentChoice_ = nullptr;
  QLabel* segmentText_ = nullptr;
  QList<QWidget*> actions_;
  std::unique_ptr<base::AsyncScope> scope_;
};

// Opens the schedule dialog over `context`; true when it was closed after a save or a delete.
base::Task<bool> showExamScheduleDialog(QWidget* context, QStringList subjects, std::optional<base::Json> record,
                                        ExamScheduleStore store, ExamDialogHooks hooks = {});

// The content of the exam list: all schedules by exam day, each with its time, its location
// (tap to edit) and a delete button.
class ExamListView : public QWidget {
  Q_OBJECT
 public:
  ExamListView(ExamScheduleStore store, ExamDialogHooks hooks, QWidget* parent = nullptr);
  ~ExamListView() override;

  bool isLoading() const { return loading_; }
  const std::vector<base::Json>& schedules() const { return shown_; }
  // The entry widgets in order; each holds the labels "examSubject", "examDay", "examTime",
  // "examLocation" and the buttons "examLocationRow" and "examDelete".
  QList<QWidget*> entries() const { return entries_; }
  base::Task<> loadSchedules();
  base::Task<> editLocation(int index);
  base::Task<> deleteAt(int index);

 Q_SIGNALS:
  void redrawn();

 private:
  void redraw();
  ExamScheduleStore store_;
  ExamDialogHooks hooks_;
  bool loading_ = true;
  std::vector<base::Json> shown_;
  QVBoxLayout* column_ = nullptr;
  QWidget* body_ = nullptr;
  QList<QWidget*> entries_;
  std::unique_ptr<base::AsyncScope> scope_;
};

// "所有考试安排" with "关闭".
kit::GlassDialogRoute* openExamListDialog(QWidget* context, ExamScheduleStore store, ExamDialogHooks hooks = {});

}  // namespace hz::review
