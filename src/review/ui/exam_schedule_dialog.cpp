/*
 * Two views over an ExamScheduleStore: a form that adds or edits one exam with its review plan,
 * and a list of the saved exams. In the form the pickers and buttons write to form_ and redraw()
 * copies it to the widgets; submit() and remove() go through the store and then close the route
 * with true. The list rebuilds its rows from what it loads and loads again after a change.
 * Asynchronous steps run in an AsyncScope that the view's destructor closes, and they check a
 * QPointer after a wait before touching the view.
 */
#include "review/ui/exam_schedule_dialog.h"

#include "base/async_scope.h"
#include "base/describe_exception.h"
#include "base/log.h"
#include "kit/ui/app_toast.h"
#include "kit/ui/glass_dialog.h"
#include "kit/ui/glass_dropdown.h"
#include "kit/ui/glass_pickers.h"
#include "kit/ui/glass_text_field.h"
#include "kit/ui/tap_card.h"
#include "kit/ui/widget_style.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPointer>
#include <QRadioButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVariantAnimation>
#include <QVBoxLayout>

namespace hz::review {

namespace {

// These words are values as well as labels: the chosen text itself becomes form_.segment, so
// rewording one changes what the form holds.
const QStringList kSegments{QStringLiteral("全天"), QStringLiteral("上午"), QStringLiteral("下午"), QStringLiteral("晚上")};

// Dates keep one fixed pattern, while timeText follows the user's locale. `none` is the prompt for
// a date not yet chosen.
QString dayText(const std::optional<QDate>& d, const QString& none) {
  return d ? d->toString(QStringLiteral("yyyy-MM-dd")) : none;
}

QString timeText(const std::optional<QTime>& t) {
  return t ? QLocale().toString(*t, QLocale::ShortFormat) : QStringLiteral("未设置");
}

// A missing key, a null and a value of another type all give nullopt, so callers need one fallback
// and get() is not asked for a string that is not there.
std::optional<QString> textOf(const base::Json& r, const char* key) {
  auto it = r.find(key);
  if (it == r.end() || !it->is_string()) return std::nullopt;
  return QString::fromStdString(it->get<std::string>());
}

// A row of the dialog: an icon, a title and a second line; a tap runs `onTap`.
kit::TapCard* pickerRow(const QString& icon, const QString& title, QLabel** second, std::function<void()> onTap,
                        QWidget* parent) {
  // The second label is handed back empty through `second`, which must not be null; the dialog
  // keeps it and redraw() fills it.
  auto* row = new kit::TapCard(std::move(onTap), parent);
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(4, 6, 4, 6);
  if (!icon.isEmpty()) h->addWidget(kit::sizedLabel(icon, 18, false, row));
  auto* v = new QVBoxLayout();
  v->setSpacing(2);
  auto* t = kit::sizedLabel(title, 13, true, row);
  // The title follows the theme by itself. The second line does not, as its colour also depends on
  // whether a value is given; setSecondLine sets it.
  kit::followTextColor(t, [](const kit::KitStyle& s) { return s.colors.text; });
  *second = kit::sizedLabel(QString(), 12, false, row);
  v->addWidget(t);
  v->addWidget(*second);
  h->addLayout(v, 1);
  return row;
}

// Shows a chosen value in the text colour and a prompt in the paler caption colour. The colour is
// read at the time of the call, so a theme change needs another call. hzGiven leaves the same
// distinction readable on the widget.
void setSecondLine(QLabel* l, const QString& text, bool given) {
  l->setText(text);
  l->setProperty("hzGiven", given);
  kit::setTextColor(l, given ? kit::styleFor(l).colors.text : kit::styleFor(l).colors.textCaption);
}

// Climbs the chain of parents to the dialog around `w`. Gives null while the widget is not in a
// dialog yet, as during the first redraw() of a list built without a parent.
kit::GlassDialogRoute* routeOf(QWidget* w) {
  for (QObject* o = w; o; o = o->parent())
    if (auto* r = qobject_cast<kit::GlassDialogRoute*>(o)) return r;
  return nullptr;
}

// The exam list's spinner: a circle in the theme colour pulsing once a second.
class PulsingCircle : public QWidget {
 public:
  explicit PulsingCircle(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("examLoading"));
    setFixedHeight(100);
    auto* a = new QVariantAnimation(this);
    a->setStartValue(0.0);
    a->setEndValue(1.0);
    a->setDuration(1000);
    // -1 repeats without end; the animation is a child of the circle and stops when the circle is
    // destroyed.
    a->setLoopCount(-1);
    connect(a, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
      t_ = v.toDouble();
      update();
    });
    a->start();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor c = kit::styleFor(this).colors.primary;
    // In each round the radius grows from 12 to 20 while the opacity falls from 1 to 0.4.
    const double r = 20 * (0.6 + 0.4 * t_);
    c.setAlphaF(1.0 - 0.6 * t_);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(QPointF(width() / 2.0, height() / 2.0), r, r);
  }

 private:
  double t_ = 0;
};

}  // namespace

// Fills only the hooks left empty, so a caller can replace one and keep the rest. Both views pass
// their hooks through here and then call them without a check.
ExamDialogHooks withDefaults(ExamDialogHooks h) {
  if (!h.pickDate)
    h.pickDate = [](QWidget* c, QDate first, QDate initial, QDate last) { return kit::showGlassDatePicker(c, first, initial, last); };
  if (!h.pickTime) h.pickTime = [](QWidget* c, QTime initial) { return kit::showGlassTimePicker(c, initial); };
  if (!h.today) h.today = [] { return QDate::currentDate(); };
  if (!h.editLocation)
    h.editLocation = [](QWidget* context, QString current) -> base::Task<std::optional<QString>> {
      auto field = std::make_shared<QPointer<kit::AppGlassTextField>>();
      // The builder is a named local, not a temporary of the wait: a temporary with captures
      // would be destroyed twice when the view closes while the dialog is open.
      kit::GlassDialogBuilder builder = [current, field](kit::GlassDialogRoute& route) -> QWidget* {
        kit::GlassTextFieldOptions o;
        o.hintText = QStringLiteral("请输入考场/座位号");
        o.autofocus = true;
        auto* f = new kit::AppGlassTextField(o);
        f->setText(current);
        *field = f;
        auto* cancel = new kit::AppGlassDialogAction(QStringLiteral("取消"), [&route] { route.close(); });
        auto* save = new kit::AppGlassDialogAction(QStringLiteral("保存"), [&route, f] { route.close(QVariant(f->text())); }, true);
        return new kit::AppGlassAlertDialog(QStringLiteral("编辑考试地点"), f, {cancel, save});
      };
      const auto answer = co_await kit::showAppGlassDialog(context, std::move(builder));
      // No answer means the place stays as it was. A saved empty text is an answer and clears it,
      // so the two must not be merged.
      if (!answer) co_return std::nullopt;
      co_return answer->toString();
    };
  return h;
}

// ---- The schedule dialog ----

ExamScheduleDialog::ExamScheduleDialog(QStringList subjects, std::optional<base::Json> record, ExamScheduleStore store,
                                       ExamDialogHooks hooks, QWidget* parent)
    : QWidget(parent),
      record_(std::move(record)),
      store_(std::move(store)),
      hooks_(withDefaults(std::move(hooks))),
      scope_(std::make_unique<base::AsyncScope>(base::AsyncScope::loggingAs(QStringLiteral("[ExamSchedule] ")))) {
  setObjectName(QStringLiteral("ExamScheduleDialog"));
  // Has to come before the widgets are built, as the dropdowns take their first value from form_.
  if (record_) form_ = examScheduleFormOf(*record_);
  // Drops one fixed entry from the choices. form_.subject is left alone, even when a record holds
  // that name.
  subjects.removeAll(QStringLiteral("智能问答"));

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);

  QList<kit::GlassDropdownItem> items;
  for (const QString& s : subjects) items.push_back({s, s, std::nullopt, std::nullopt, std::nullopt});
  auto* subjectField = new QWidget(this);
  auto* sh = new QHBoxLayout(subjectField);
  sh->setContentsMargins(8, 6, 8, 6);
  // The label is part of the field handed to the dropdown, and its text is set in redraw(), not by
  // the choice itself.
  subjectText_ = kit::sizedLabel(QString(), 14, false, subjectField);
  sh->addWidget(subjectText_, 1);
  sh->addWidget(kit::sizedLabel(QStringLiteral("▾"), 14, false, subjectField));
  kit::GlassDropdownOptions opts;
  opts.matchButtonWidth = true;
  opts.maxMenuHeight = 280;
  // Subjects are the folders of the student's notes: with none yet, say so.
  opts.whenEmpty = [this] { kit::AppToast::showWarning(this, QStringLiteral("还没有科目：科目来自笔记的学科文件夹，先新建一篇笔记吧")); };
  subjectChoice_ = new kit::GlassDropdownButton(items, form_.subject ? QVariant(*form_.subject) : QVariant(), subjectField,
                                                std::nullopt, opts, this);
  subjectChoice_->setObjectName(QStringLiteral("examSubject"));
  connect(subjectChoice_, &kit::GlassDropdownButton::changed, this, [this](const QVariant& v) { chooseSubject(v.toString()); });
  column->addWidget(subjectChoice_);

  auto* examRow = pickerRow(QStringLiteral("📅"), QStringLiteral("考试日期"), &examDateText_, [this] { pickExamDate(); }, this);
  examRow->setObjectName(QStringLiteral("examDateRow"));
  column->addWidget(examRow);
  auto* times = new QHBoxLayout();
  auto* startRow = pickerRow(QString(), QStringLiteral("开始时间"), &startText_, [this] { pickExamStart(); }, this);
  startRow->setObjectName(QStringLiteral("examStartRow"));
  auto* endRow = pickerRow(QString(), QStringLiteral("结束时间"), &endText_, [this] { pickExamEnd(); }, this);
  endRow->setObjectName(QStringLiteral("examEndRow"));
  times->addWidget(startRow, 1);
  times->addWidget(endRow, 1);
  column->addLayout(times);

  auto* heading = kit::sizedLabel(QStringLiteral("复习计划安排"), 14, true, this);
  kit::followTextColor(heading, [](const kit::KitStyle& s) { return s.colors.text; });
  column->addWidget(heading);
  auto* modes = new QHBoxLayout();
  automatic_ = new QRadioButton(QStringLiteral("AI智能建议"), this);
  manual_ = new QRadioButton(QStringLiteral("手动排期"), this);
  automatic_->setObjectName(QStringLiteral("examAutomatic"));
  manual_->setObjectName(QStringLiteral("examManual"));
  // clicked and not toggled: redraw() calls setChecked, which would emit toggled and lead back
  // through setMode into redraw().
  connect(automatic_, &QRadioButton::clicked, this, [this] { setMode(ReviewPlanning::automatic); });
  connect(manual_, &QRadioButton::clicked, this, [this] { setMode(ReviewPlanning::manual); });
  modes->addWidget(automatic_);
  modes->addWidget(manual_);
  modes->addStretch(1);
  column->addLayout(modes);

  // Page 0 is the note and page 1 the manual part. redraw() chooses by these numbers, so the order
  // in which the pages are added counts.
  planPart_ = new QStackedWidget(this);
  auto* note = kit::sizedLabel(QStringLiteral("自适应规划：根据考试倒计时与备考周期自动规划最佳复习起止时间，避免临考慌乱。"), 12,
                               false, planPart_);
  note->setWordWrap(true);
  note->setObjectName(QStringLiteral("examAutomaticNote"));
  kit::followTextColor(note, [](const kit::KitStyle& s) { return s.colors.textCaption; });
  planPart_->addWidget(note);
  auto* manualPart = new QWidget(planPart_);
  auto* mv = new QVBoxLayout(manualPart);
  mv->setContentsMargins(0, 0, 0, 0);
  mv->addWidget(kit::thinDivider(manualPart));
  auto* rs = pickerRow(QStringLiteral("▶"), QStringLiteral("复习开始日期"), &reviewStartText_, [this] { pickReviewStart(); }, manualPart);
  rs->setObjectName(QStringLiteral("examReviewStartRow"));
  auto* re = pickerRow(QStringLiteral("■"), QStringLiteral("复习结束日期"), &reviewEndText_, [this] { pickReviewEnd(); }, manualPart);
  re->setObjectName(QStringLiteral("examReviewEndRow"));
  mv->addWidget(rs);
  mv->addWidget(re);
  QList<kit::GlassDropdownItem> segs;
  for (const QString& s : kSegments) segs.push_back({s, s, std::nullopt, std::nullopt, std::nullopt});
  auto* segField = new QWidget(manualPart);
  auto* sgh = new QHBoxLayout(segField);
  sgh->setContentsMargins(8, 6, 8, 6);
  segmentText_ = kit::sizedLabel(QString(), 13, false, segField);
  kit::followTextColor(segmentText_, [](const kit::KitStyle& s) { return s.colors.text; });
  sgh->addWidget(segmentText_, 1);
  sgh->addWidget(kit::sizedLabel(QStringLiteral("▾"), 14, false, segField));
  // Reuses the options of the subject list, its hint for an empty menu included; with four fixed
  // items here that hint does not come up.
  segmentChoice_ = new kit::GlassDropdownButton(segs, form_.segment, segField, std::nullopt, opts, manualPart);
  segmentChoice_->setObjectName(QStringLiteral("examSegment"));
  connect(segmentChoice_, &kit::GlassDropdownButton::changed, this, [this](const QVariant& v) { chooseSegment(v.toString()); });
  mv->addWidget(segmentChoice_);
  planPart_->addWidget(manualPart);
  column->addWidget(planPart_);

  // Deleting is offered only when an existing record was opened. The buttons are gathered in
  // actions_ for the surrounding alert dialog rather than placed in this column.
  if (record_)
    actions_ << new kit::AppGlassDialogAction(QStringLiteral("删除"), [this] { scope_->spawn(remove(), this); }, false, true);
  // route_ is looked up at the click and not captured, because setRoute is called only after
  // construction.
  actions_ << new kit::AppGlassDialogAction(QStringLiteral("取消"), [this] {
    if (route_) route_->close();
  });
  actions_ << new kit::AppGlassDialogAction(QStringLiteral("保存计划"), [this] { scope_->spawn(submit(), this); }, true);
  // Needs all the widgets above, both pages of the plan included, since it writes to each of them.
  redraw();
  // redraw() copies colours out of the current style, so a new theme has to run it again.
  kit::onThemeChange(this, [this] { redraw(); });
}

// Closed in the destructor's body, while the form, the hooks and the store that running steps use
// still exist.
ExamScheduleDialog::~ExamScheduleDialog() { scope_->close(); }

QString ExamScheduleDialog::title() const {
  return record_ ? QStringLiteral("修改考试时间安排") : QStringLiteral("新增考试时间安排");
}

// The one way from form_ to the widgets. Everything is set from the form each time, so a setter
// changes form_ and calls this instead of touching widgets itself.
void ExamScheduleDialog::redraw() {
  const kit::KitStyle s = kit::styleFor(this);
  subjectText_->setText(form_.subject ? *form_.subject : QStringLiteral("选择科目"));
  kit::setTextColor(subjectText_, form_.subject ? s.colors.text : s.colors.textCaption);
  setSecondLine(examDateText_, dayText(form_.examDay, QStringLiteral("请选择考试日期")), form_.examDay.has_value());
  setSecondLine(startText_, timeText(form_.examStart), form_.examStart.has_value());
  setSecondLine(endText_, timeText(form_.examEnd), form_.examEnd.has_value());
  automatic_->setChecked(form_.mode == ReviewPlanning::automatic);
  manual_->setChecked(form_.mode == ReviewPlanning::manual);
  planPart_->setCurrentIndex(form_.mode == ReviewPlanning::automatic ? 0 : 1);
  setSecondLine(reviewStartText_, dayText(form_.reviewStart, QStringLiteral("请选择开始日期")), form_.reviewStart.has_value());
  setSecondLine(reviewEndText_, dayText(form_.reviewEnd, QStringLiteral("请选择结束日期")), form_.reviewEnd.has_value());
  segmentText_->setText(QStringLiteral("时间段: ") + form_.segment);
  subjectChoice_->setValue(form_.subject ? QVariant(*form_.subject) : QVariant());
  segmentChoice_->setValue(form_.segment);
}

void ExamScheduleDialog::chooseSubject(const QString& subject) {
  form_.subject = subject;
  redraw();
}

// Only the mode changes: review dates and segment stay in form_, so going to automatic and back
// shows them again.
void ExamScheduleDialog::setMode(ReviewPlanning mode) {
  form_.mode = mode;
  redraw();
}

void ExamScheduleDialog::chooseSegment(const QString& segment) {
  form_.segment = segment;
  redraw();
}

// `target` points into form_ and dies with the dialog, so it may be written only after `self` has
// shown that the dialog is still there. Cancelling the picker leaves the old value.
base::Task<> ExamScheduleDialog::pickDateInto(std::optional<QDate>* target, QDate first, QDate initial) {
  QPointer<ExamScheduleDialog> self(this);
  const QDate today = hooks_.today();
  // The last day offered is 365 days from today, whatever `first` is.
  const auto picked = co_await hooks_.pickDate(this, first, initial, today.addDays(365));
  if (!self || !picked) co_return;
  *target = *picked;
  redraw();
}

// The picker opens at the time already set, or at `fallback` if there is none. As with the dates,
// `target` lies in the dialog and is written only after the check.
base::Task<> ExamScheduleDialog::pickTimeInto(std::optional<QTime>* target, QTime fallback) {
  QPointer<ExamScheduleDialog> self(this);
  const auto picked = co_await hooks_.pickTime(this, target->value_or(fallback));
  if (!self || !picked) co_return;
  *target = *picked;
  redraw();
}

void ExamScheduleDialog::pickExamDate() {
  // Read once, so that the first day offered and the day the picker opens at cannot differ around
  // midnight.
  const QDate today = hooks_.today();
  scope_->spawn(pickDateInto(&form_.examDay, today, today), this);
}
// An exam without times starts its pickers at 9:00 and 11:00. These are only suggestions: form_
// stays empty until one is confirmed.
void ExamScheduleDialog::pickExamStart() { scope_->spawn(pickTimeInto(&form_.examStart, QTime(9, 0)), this); }
void ExamScheduleDialog::pickExamEnd() { scope_->spawn(pickTimeInto(&form_.examEnd, QTime(11, 0)), this); }
void ExamScheduleDialog::pickReviewStart() {
  const QDate today = hooks_.today();
  scope_->spawn(pickDateInto(&form_.reviewStart, today, today), this);
}
void ExamScheduleDialog::pickReviewEnd() {
  // With a review start chosen, the end can be picked from that day on; without one, from today
  // on.
  const QDate from = form_.reviewStart.value_or(hooks_.today());
  scope_->spawn(pickDateInto(&form_.reviewEnd, from, from), this);
}

// The answer true tells showExamScheduleDialog that something was saved or deleted.
void ExamScheduleDialog::finish() {
  if (route_) route_->close(QVariant(true));
}

base::Task<> ExamScheduleDialog::submit() {
  // An incomplete form gets a warning and the dialog stays open with its entries, as nothing has
  // closed the route.
  if (!examScheduleFormComplete(form_)) {
    kit::AppToast::showWarning(this, QStringLiteral("请完善科目及完整的考试时间"));
    co_return;
  }
  QPointer<ExamScheduleDialog> self(this);
  // The opened record goes in as the base, or an empty object for a new exam. If save throws,
  // finish() is not reached: the dialog stays open with the entries, and the exception goes to the
  // scope.
  co_await store_.save(examScheduleRecord(form_, hooks_.today(), record_.value_or(base::Json::object())));
  if (self) finish();
}

base::Task<> ExamScheduleDialog::remove() {
  // The store deletes by id, so a record without a text id is left alone and the dialog stays
  // open.
  const auto id = record_ ? textOf(*record_, "id") : std::nullopt;
  if (!id) co_return;
  QPointer<ExamScheduleDialog> self(this);
  co_await store_.remove(*id);
  if (self) finish();
}

base::Task<bool> showExamScheduleDialog(QWidget* context, QStringList subjects, std::optional<base::Json> record,
                                        ExamScheduleStore store, ExamDialogHooks hooks) {
  const auto answer = co_await kit::showAppGlassDialog(context, [&](kit::GlassDialogRoute& route) -> QWidget* {
    auto* content = new ExamScheduleDialog(subjects, record, store, hooks);
    // Set before the dialog can take a click, since cancelling and finish() close through this
    // route.
    content->setRoute(&route);
    auto* scroll = new QScrollArea();
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Hands the form over to the scroll area, which owns it from here on.
    scroll->setWidget(content);
    scroll->viewport()->setAutoFillBackground(false);
    // A short form gets its full height plus 4 px and a long one scrolls: a hint of 300 gives a
    // minimum of 304, a hint of 600 gives 420.
    scroll->setMinimumHeight(std::min(420, content->sizeHint().height() + 4));
    return new kit::AppGlassAlertDialog(content->title(), scroll, content->actions());
  });
  // Closing without an answer counts as false, so callers see true only after a save or a delete.
  co_return answer && answer->toBool();
}

// ---- The exam list ----

ExamListView::ExamListView(ExamScheduleStore store, ExamDialogHooks hooks, QWidget* parent)
    : QWidget(parent),
      store_(std::move(store)),
      hooks_(withDefaults(std::move(hooks))),
      scope_(std::make_unique<base::AsyncScope>([this](std::exception_ptr e) {
        // A failed step leaves the list as it was, and never stuck on the spinner.
        base::logLine(QStringLiteral("[ExamList] ") + base::describeException(e));
        // Failures of a delete or an edit arrive here too; with loading_ false they are only
        // logged.
        if (loading_) {
          loading_ = false;
          redraw();
        }
      })) {
  setObjectName(QStringLiteral("ExamListView"));
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(0, 0, 0, 0);
  redraw();
  // Built before it is in the dialog: the colours are those of the window it comes to.
  kit::onThemeChange(this, [this] { redraw(); });
  // Spawned last, as loadSchedules() redraws into the column and needs the layout in place.
  scope_->spawn(loadSchedules(), this);
}

// Ends the running steps before the members they work on are destroyed.
ExamListView::~ExamListView() { scope_->close(); }

// Serves the first load and the refresh after a delete or an edit. shown_ is replaced only once
// the new list has arrived, so after a failed load the earlier rows can be drawn again.
base::Task<> ExamListView::loadSchedules() {
  loading_ = true;
  redraw();
  QPointer<ExamListView> self(this);
  const base::Json list = co_await store_.load();
  if (!self) co_return;
  shown_ = schedulesByExamDate(list);
  loading_ = false;
  redraw();
}

base::Task<> ExamListView::deleteAt(int index) {
  // The index was fixed when the row was built, so it is checked against the list as it is now.
  if (index < 0 || index >= static_cast<int>(shown_.size())) co_return;
  // Copied out before the wait, since a reload may replace shown_ in the meantime.
  const auto id = textOf(shown_[index], "id");
  if (!id) co_return;
  QPointer<ExamListView> self(this);
  co_await store_.remove(*id);
  // Reads the store again instead of dropping the row, so the list shows what the store now holds.
  if (self) co_await loadSchedules();
}

base::Task<> ExamListView::editLocation(int index) {
  if (index < 0 || index >= static_cast<int>(shown_.size())) co_return;
  // A copy and not a reference: the dialog can stay open for long, and a reload in that time would
  // replace shown_.
  base::Json record = shown_[index];
  QPointer<ExamListView> self(this);
  const auto text = co_await hooks_.editLocation(this, textOf(record, "location").value_or(QString()));
  if (!self || !text) co_return;
  // Only this field changes; the rest of the record is saved back as it was read. Spaces alone are
  // trimmed to an empty text, which redraw() shows as not set.
  record["location"] = text->trimmed().toStdString();
  co_await store_.save(record);
  if (self) co_await loadSchedules();
}

// Builds the whole body anew from loading_ and shown_ instead of patching rows, so the colours
// read here are current after a theme change as well.
void ExamListView::redraw() {
  if (body_) {
    // The old body may contain the button whose click led here, so it is deleted later, from the
    // event loop. Hiding it at once keeps it from sharing the column with its successor until
    // then.
    body_->hide();
    body_->deleteLater();
  }
  // These point to rows of the old body, which is about to go.
  entries_.clear();
  const kit::KitStyle s = kit::styleFor(this);
  // Loading is asked first: otherwise the first load would claim that there are no exams while the
  // list is merely still on its way.
  if (loading_) {
    body_ = new PulsingCircle(this);
  } else if (shown_.empty()) {
    auto* empty = kit::sizedLabel(QStringLiteral("暂无考试安排"), 14, false, this);
    empty->setObjectName(QStringLiteral("examListEmpty"));
    empty->setAlignment(Qt::AlignCenter);
    empty->setFixedHeight(100);
    kit::setTextColor(empty, s.colors.textCaption);
    body_ = empty;
  } else {
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setFixedHeight(400);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto* list = new QWidget(scroll);
    auto* lv = new QVBoxLayout(list);
    lv->setContentsMargins(0, 0, 0, 0);
    lv->setSpacing(0);
    for (int i = 0; i < static_cast<int>(shown_.size()); ++i) {
      const base::Json& r = shown_[i];
      if (i > 0) lv->addWidget(kit::thinDivider(list));
      auto* entry = new QWidget(list);
      entry->setObjectName(QStringLiteral("examEntry"));
      auto* eh = new QHBoxLayout(entry);
      eh->setContentsMargins(4, 8, 4, 8);
      auto* ev = new QVBoxLayout();
      ev->setSpacing(4);
      auto* first = new QHBoxLayout();
      auto* subject = kit::sizedLabel(textOf(r, "subject").value_or(QStringLiteral("未知科目")), 16, true, entry);
      subject->setObjectName(QStringLiteral("examSubject"));
      kit::setTextColor(subject, s.colors.text);
      // The stored text may carry a time after a T, and only the part before it is shown; a text
      // without a T is shown whole.
      const auto examDate = textOf(r, "examDate");
      auto* day = kit::sizedLabel(examDate ? examDate->section(QLatin1Char('T'), 0, 0) : QStringLiteral("未设置日期"), 13, true, entry);
      day->setObjectName(QStringLiteral("examDay"));
      kit::setTextColor(day, s.colors.primaryText);
      first->addWidget(subject, 1);
      first->addWidget(day);
      ev->addLayout(first);
      auto* time = kit::sizedLabel(QStringLiteral("🕒 ") + textOf(r, "examStartTime").value_or(QStringLiteral("未设置")) +
                                       QStringLiteral(" - ") + textOf(r, "examEndTime").value_or(QStringLiteral("未设置")),
                                   12, false, entry);
      time->setObjectName(QStringLiteral("examTime"));
      kit::setTextColor(time, s.colors.textSecondary);
      ev->addWidget(time);
      // The row remembers its index in shown_. That holds because a finished load replaces the
      // list and rebuilds the rows in one go, without a wait between.
      auto* locRow = new kit::TapCard([this, i] { scope_->spawn(editLocation(i), this); }, entry);
      locRow->setObjectName(QStringLiteral("examLocationRow"));
      auto* lh = new QHBoxLayout(locRow);
      lh->setContentsMargins(0, 0, 0, 0);
      lh->addWidget(kit::sizedLabel(QStringLiteral("📍"), 12, false, locRow));
      // A missing location and an empty one look the same: a paler prompt with hzUnset set to
      // true.
      const QString location = textOf(r, "location").value_or(QString());
      auto* loc = kit::sizedLabel(location.isEmpty() ? QStringLiteral("未设置考试地点") : location, 12, false, locRow);
      loc->setObjectName(QStringLiteral("examLocation"));
      QFont lf = loc->font();
      lf.setUnderline(true);
      loc->setFont(lf);
      loc->setProperty("hzUnset", location.isEmpty());
      kit::setTextColor(loc, location.isEmpty() ? s.colors.textCaption : s.colors.text);
      lh->addWidget(loc);
      auto* pen = kit::sizedLabel(QStringLiteral("✎"), 12, false, locRow);
      kit::setTextColor(pen, s.colors.primaryText);
      lh->addWidget(pen);
      lh->addStretch(1);
      ev->addWidget(locRow);
      eh->addLayout(ev, 1);
      auto* del = new QToolButton(entry);
      del->setObjectName(QStringLiteral("examDelete"));
      del->setText(QStringLiteral("🗑"));
      del->setToolTip(QStringLiteral("删除"));
      del->setAutoRaise(true);
      kit::setTextColor(del, s.colors.danger);
      connect(del, &QToolButton::clicked, this, [this, i] { scope_->spawn(deleteAt(i), this); });
      eh->addWidget(del);
      lv->addWidget(entry);
      entries_ << entry;
    }
    // Takes up what is left of the 400 px, so a few entries stay together at the top.
    lv->addStretch(1);
    scroll->setWidget(list);
    body_ = scroll;
  }
  column_->addWidget(body_);
  // The new body can differ in height, 100 for the circle or the empty text and 400 for the list,
  // so the dialog around it is repainted. During construction there may be no route yet.
  if (auto* r = routeOf(this)) r->update();
  // Sent last, when the new body and entries_ are complete for whoever listens.
  Q_EMIT redrawn();
}

// Returns the open route instead of waiting for it to close. The builder captures the store and
// the hooks by reference, so it has to run before this function returns.
kit::GlassDialogRoute* openExamListDialog(QWidget* context, ExamScheduleStore store, ExamDialogHooks hooks) {
  return kit::openAppGlassDialog(context, [&](kit::GlassDialogRoute& route) -> QWidget* {
    auto* view = new ExamListView(store, hooks);
    auto* close = new kit::AppGlassDialogAction(QStringLiteral("关闭"), [&route] { route.close(); }, true);
    return new kit::AppGlassAlertDialog(QStringLiteral("所有考试安排"), view, {close});
  });
}

}  // namespace hz::review
