/*
 * Builds a modal form for one workflow node and hands back an edited copy. The node's type selects
 * a section, whose rows read their values from a working copy of the parameters and write changes
 * back into it. Sliders and text fields write in place, while dropdowns, chips, switches and
 * pickers also queue a rebuild, so the section is drawn again from the stored values. Saving emits
 * the node with the new name, note and parameters; closing or cancelling drops the working copy.
 */
#include "automation/canvas/node_inspector_dialog.h"

#include "automation/core/official_automations.h"

#include "automation/canvas/canvas_painters.h"
#include "automation/core/custom_block.h"
#include "kit/ui/glass_pickers.h"
#include "kit/ui/tap_card.h"
#include "kit/ui/widget_style.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QPainter>
#include <QPointer>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace hz::automation::canvas {

namespace {

const QColor kGreen(0x10, 0xB9, 0x81);
const QColor kViolet(0x8B, 0x5C, 0xF6);

// A key holding null counts as missing, so the callers fall back to their defaults for it. The
// tests run in this order so that at() is not reached for a key that does not exist.
bool present(const Json& p, const char* key) { return p.is_object() && p.contains(key) && !p.at(key).is_null(); }

QString textOf(const Json& v) {
  if (v.is_string()) return base::toQt(v.get<std::string>());
  // Whole numbers are tested before numbers in general, so a stored 5 keeps its exact digits.
  // Other numbers go through QString's default format of six significant digits, which turns
  // 0.123456789 into 0.123457. Arrays and objects end up as their JSON text.
  if (v.is_number_integer()) return QString::number(v.get<qint64>());
  if (v.is_number()) return QString::number(v.get<double>());
  if (v.is_boolean()) return v.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
  return base::toQt(v.dump());
}

// Reads "h:m" with the given fallbacks (a missing minute reads 0).
QTime timeOf(const QString& text, int fallbackHour, int fallbackMinute) {
  // "8:5" gives 08:05 and "25:70" is clamped to 23:59. An unreadable hour takes fallbackHour
  // without touching the minute, so "x:15" with fallback 8 gives 08:15, and parts after the second
  // are ignored.
  const QStringList parts = text.split(QLatin1Char(':'));
  bool ok = false;
  int h = parts.value(0).trimmed().toInt(&ok);
  if (!ok) h = fallbackHour;
  int m = 0;
  if (parts.size() > 1) {
    m = parts.at(1).trimmed().toInt(&ok);
    // The minute fallback applies when a minute is written but unreadable, as in "7:x"; a plain
    // "7" keeps the 0 set above.
    if (!ok) m = fallbackMinute;
  }
  return QTime(std::clamp(h, 0, 23), std::clamp(m, 0, 59));
}

QString weekdayLabel(int day) {
  static const QStringList labels{"一", "二", "三", "四", "五", "六", "日"};
  // Days run from 1 for Monday to 7 for Sunday. The clamp keeps the index inside the list for
  // stored numbers outside that range: 0 reads as Monday and 9 as Sunday.
  return labels.at(std::clamp(day, 1, 7) - 1);
}

// The stored weekdays as whole numbers, or 1, 3, 5.
std::vector<int> shownWeekdays(const Json& p) {
  // The default covers a missing, null or non-array value. An empty array is returned as it is,
  // because it means the user has switched off the last day, and cycleSummary has its own text for
  // that.
  if (!present(p, "custom_weekdays") || !p.at("custom_weekdays").is_array()) return {1, 3, 5};
  std::vector<int> out;
  for (const Json& v : p.at("custom_weekdays"))
    if (v.is_number()) out.push_back(static_cast<int>(v.get<double>()));
  return out;
}

// A chip or a day toggle: green (or violet) fill when selected.
class Chip : public QPushButton {
 public:
  // The selected state is fixed from the stored value when the chip is made, including the bold
  // font. A click toggles the checked state at once, but the font and the neighbouring chips are
  // put right by the section rebuild that follows.
  Chip(const QString& text, bool selected, QColor accent, QWidget* parent) : QPushButton(text, parent), accent_(accent) {
    setCheckable(true);
    setChecked(selected);
    setCursor(Qt::PointingHandCursor);
    setFlat(true);
    QFont f = font();
    f.setBold(selected);
    setFont(f);
    setMinimumHeight(30);
  }
  QSize sizeHint() const override {
    const QSize s = QPushButton::sizeHint();
    // The extra 28 pixels leave 14 on either side of the centred text, clear of the rounded ends.
    return {fontMetrics().horizontalAdvance(text()) + 28, std::max(s.height(), 30)};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const kit::KitStyle s = kit::styleFor(this);
    // Half a pixel is taken off along the edges so that the one-pixel outline falls inside the
    // widget and is not clipped. The radius is half the height, which makes a pill, or a circle
    // for the square weekday toggles.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(isChecked() ? accent_ : s.colors.field.border.color, 1));
    p.setBrush(isChecked() ? accent_ : s.colors.field.fill);
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    p.setPen(isChecked() ? QColor(Qt::white) : s.colors.textCaption);
    p.drawText(r, Qt::AlignCenter, text());
  }

 private:
  QColor accent_;
};

QLabel* caption(const QString& text, QWidget* parent, int px = 13, bool bold = true) {
  auto* l = kit::sizedLabel(text, px, bold, parent);
  l->setWordWrap(true);
  return l;
}

// A slider's label, which wraps, and its value on one line beside it, which the row never
// narrows below its text (any stored number included).
QHBoxLayout* sliderHeader(const QString& label, QLabel* value, QWidget* parent) {
  // The row has no parent yet; it gets one when the caller adds it to the section's layout. The
  // caller also creates the value label and keeps the pointer, to update its text as the slider
  // moves.
  auto* row = new QHBoxLayout;
  row->addWidget(caption(label, parent), 1);
  value->setWordWrap(false);
  value->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
  value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  kit::setTextColor(value, kGreen);
  row->addWidget(value, 0, Qt::AlignTop);
  return row;
}

}  // namespace

// The first entry is the fallback for flashcards and custom blocks, and other sections use further
// entries as theirs. Keep those fallbacks in step when renaming an entry, since a dropdown shows
// its fallback when the stored subject is not in this list.
const QStringList& NodeInspectorDialog::subjects() {
  static const QStringList list{"全部科目", "内科学", "外科学", "儿科学", "妇产科学", "神经病学", "诊断学", "病理生理学", "药理学"};
  return list;
}

// Shared by the case and clerkship sections, whose fallback is the first entry. The text shown is
// also the text stored, so renaming an entry makes older nodes display the fallback.
const QStringList& NodeInspectorDialog::departments() {
  static const QStringList list{"心血管内科", "呼吸内科", "消化内科", "神经内科", "肾脏内科", "急诊医学科", "普通外科", "儿科"};
  return list;
}

// params_ is copied out of node_, so node_ has to be initialised first. Parameters that are not an
// object are replaced by an empty one, because store() writes by key and that fails on an array or
// a plain value.
NodeInspectorDialog::NodeInspectorDialog(WorkflowNode node, QWidget* parent)
    : QDialog(parent), node_(std::move(node)), params_(node_.params.is_object() ? node_.params : Json::object()),
      scope_(base::AsyncScope::loggingAs(QStringLiteral("[NodeInspector] "))) {
  setObjectName(QStringLiteral("nodeInspector"));
  setWindowTitle(QStringLiteral("配置组块属性"));
  setModal(true);
  resize(480, 640);
  setMaximumSize(500, 680);
  // These are the default pickers; setPickers can put others in their place. The date picker takes
  // the earliest date, the initial date and the latest date, in that order.
  pickTime_ = [](QWidget* c, QTime t) { return kit::showGlassTimePicker(c, t); };
  pickDate_ = [](QWidget* c, QDate f, QDate i, QDate l) { return kit::showGlassDatePicker(c, f, i, l); };

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(20, 18, 20, 16);
  // Header: the name as opened (it does not follow the field).
  auto* header = new QHBoxLayout;
  auto* tile = kit::sizedLabel(QStringLiteral("⚙"), 18, false, this);
  tile->setFixedSize(36, 36);
  tile->setAlignment(Qt::AlignCenter);
  kit::setTextColor(tile, kGreen);
  header->addWidget(tile);
  auto* titles = new QVBoxLayout;
  auto* title = caption(QStringLiteral("配置组块属性 · ") + node_.name, this, 15, true);
  title->setObjectName(QStringLiteral("inspectorTitle"));
  titles->addWidget(title);
  // The kind of block in words: a custom block is its own kind; the catalogue names the rest.
  const bool custom = node_.params.is_object() && node_.params.value("isCustom", false) == true;
  const QString kind = custom ? QStringLiteral("自定义组块") : OfficialAutomations::nameOfType(node_.type);
  auto* type = caption(QStringLiteral("类型: ") + kind + QStringLiteral(" (") + categoryLabel(node_.category) + QStringLiteral(")"),
                       this, 12, false);
  type->setObjectName(QStringLiteral("inspectorType"));
  kit::followTextColor(type, [](const kit::KitStyle& s) { return s.colors.textCaption; });
  titles->addWidget(type);
  header->addLayout(titles, 1);
  auto* close = new QToolButton(this);
  close->setObjectName(QStringLiteral("inspectorClose"));
  close->setText(QStringLiteral("✕"));
  close->setAutoRaise(true);
  // Rejecting emits no saved signal, so changes made to params_ up to now are lost with the
  // dialog.
  connect(close, &QToolButton::clicked, this, &QDialog::reject);
  header->addWidget(close, 0, Qt::AlignTop);
  outer->addLayout(header);
  outer->addWidget(kit::thinDivider(this));

  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* body = new QWidget(scroll);
  auto* col = new QVBoxLayout(body);
  col->setContentsMargins(0, 8, 4, 8);
  col->setSpacing(8);
  col->addWidget(caption(QStringLiteral("组块显示名称"), body));
  name_ = new QLineEdit(node_.name, body);
  name_->setObjectName(QStringLiteral("inspectorName"));
  col->addWidget(name_);
  // The type-dependent rows live in this host alone. The name and note fields sit outside it, so a
  // rebuild leaves their text, cursor and focus untouched.
  sectionHost_ = new QWidget(body);
  section_ = new QVBoxLayout(sectionHost_);
  section_->setContentsMargins(0, 6, 0, 6);
  section_->setSpacing(6);
  col->addWidget(sectionHost_);
  col->addWidget(caption(QStringLiteral("备注或说明"), body));
  desc_ = new QLineEdit(node_.description, body);
  desc_->setObjectName(QStringLiteral("inspectorNote"));
  desc_->setPlaceholderText(QStringLiteral("可选，填写该步骤执行目标..."));
  col->addWidget(desc_);
  col->addStretch(1);
  scroll->setWidget(body);
  outer->addWidget(scroll, 1);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  auto* cancel = new QPushButton(QStringLiteral("取消"), this);
  cancel->setObjectName(QStringLiteral("inspectorCancel"));
  cancel->setFlat(true);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  buttons->addWidget(cancel);
  auto* save = new QPushButton(QStringLiteral("✓ 保存配置"), this);
  save->setObjectName(QStringLiteral("inspectorSave"));
  kit::useTintedPill(save, kGreen);
  connect(save, &QPushButton::clicked, this, &NodeInspectorDialog::submit);
  buttons->addWidget(save);
  outer->addLayout(buttons);
  // The first build comes last because it needs section_ and params_ in place.
  rebuild();
}

// An empty function leaves the current picker as it is, so one of the two can be replaced alone. A
// picker that is already open is not affected, since it was started from a copy.
void NodeInspectorDialog::setPickers(TimePicker time, DatePicker date) {
  if (time) pickTime_ = std::move(time);
  if (date) pickDate_ = std::move(date);
}

// The custom test comes first, so a node flagged isCustom gets the custom section even if its type
// is one of the table's, such as learning_quiz_generate. The names returned here must match the
// ones buildSection compares with; an unknown name ends in its default text.
QString NodeInspectorDialog::sectionOf(const WorkflowNode& node) {
  const QString& t = node.type;
  if (t.startsWith(QLatin1String("custom_")) ||
      (node.params.is_object() && node.params.value("isCustom", Json()) == Json(true)))
    return QStringLiteral("custom");
  static const std::vector<std::pair<const char*, const char*>> byType = {
      {"learning_flashcard", "flashcard"},
      {"learning_quiz_generate", "quiz"},
      {"learning_mistake_review", "mistake"},
      {"learning_case_thinker", "case"},
      {"learning_knowledge_breakdown", "knowledge"},
      {"trigger_schedule", "schedule"},
      {"trigger_countdown", "countdown"},
      {"trigger_clerkship", "clerkship"},
      {"trigger_forgetting_alert", "forgettingTrigger"},
      {"trigger_mistake_event", "mistakeEvent"},
      {"logic_weakness_analyzer", "weakness"},
      {"logic_forgetting_curve", "forgetting"},
      {"logic_pacing_calculator", "pacing"},
  };
  for (const auto& [type, section] : byType)
    if (t == QLatin1String(type)) return QLatin1String(section);
  // Has to stand before the prefix test below, which would also match this type and show the
  // delivery name instead of the notification title.
  if (t == QLatin1String("output_notification")) return QStringLiteral("notification");
  if (t.startsWith(QLatin1String("output_"))) return QStringLiteral("output");
  return QStringLiteral("default");
}

// Missing values read as 20:30 and daily, the same defaults the schedule section shows, so the
// sentence agrees with the controls above it. With custom days 1, 3, 5 at 20:30 it reads "每
// 周一、周三、周五 的 20:30 准时触发".
QString NodeInspectorDialog::cycleSummary(const Json& p) {
  const QString time = present(p, "time") ? textOf(p.at("time")) : QStringLiteral("20:30");
  const QString repeat = present(p, "repeat") ? textOf(p.at("repeat")) : QStringLiteral("daily");
  if (repeat == QLatin1String("daily")) return QStringLiteral("每天 ") + time + QStringLiteral(" 准时触发");
  if (repeat == QLatin1String("workday")) return QStringLiteral("每周一至周五 ") + time + QStringLiteral(" 触发");
  if (repeat == QLatin1String("weekend")) return QStringLiteral("每周六、周日 ") + time + QStringLiteral(" 触发");
  if (repeat == QLatin1String("every_2_days")) return QStringLiteral("每隔 2 天 ") + time + QStringLiteral(" 触发");
  if (repeat == QLatin1String("weekly_sunday")) return QStringLiteral("每周日晚 ") + time + QStringLiteral(" 触发");
  if (repeat == QLatin1String("custom")) {
    const std::vector<int> days = shownWeekdays(p);
    if (days.empty()) return QStringLiteral("未选星期（暂不自动触发）");
    QStringList names;
    for (int d : days) names << QStringLiteral("周") + weekdayLabel(d);
    return QStringLiteral("每 ") + names.join(QStringLiteral("、")) + QStringLiteral(" 的 ") + time +
           QStringLiteral(" 准时触发");
  }
  // An unknown repeat value is shown raw in front of the time, so it stays visible and is not
  // mistaken for one of the known cycles.
  return repeat + QLatin1Char(' ') + time;
}

// A blank name keeps the name the node was opened with, while a blank note is passed on as an
// empty description. params_ goes in whole, so keys that the section has no control for are
// carried over unchanged.
WorkflowNode NodeInspectorDialog::editedNode() const {
  const QString name = name_->text().trimmed();
  return node_.copyWith({.name = name.isEmpty() ? node_.name : name, .description = desc_->text().trimmed(), .params = params_});
}

// The flag makes a second click harmless: saved is emitted once per dialog. It is emitted before
// accept(), so receivers have the node before the dialog reports that it finished.
void NodeInspectorDialog::submit() {
  if (submitted_) return;
  submitted_ = true;
  Q_EMIT saved(editedNode());
  accept();
}

// The fallback is used for a missing or null key. A stored empty string is returned as empty, so a
// field the user has cleared stays clear after a rebuild.
QString NodeInspectorDialog::text(const char* key, const QString& fallback) const {
  return present(params_, key) ? textOf(params_.at(key)) : fallback;
}

// Callers run inside a signal of a widget that the rebuild removes, so the rebuild is queued until
// that signal has returned. Having the dialog as context drops the queued call if the dialog is
// gone by then. Pass false for typing and dragging, where replacing the widget would interrupt the
// user.
void NodeInspectorDialog::store(const char* key, Json value, bool rebuildAfter) {
  params_[key] = std::move(value);
  if (rebuildAfter) QMetaObject::invokeMethod(this, [this] { rebuild(); }, Qt::QueuedConnection);
}

// The rows are created anew from params_, so what a control shows must have been stored there
// before this runs. State kept solely in a widget of the section is lost.
void NodeInspectorDialog::rebuild() {
  kit::clearLayoutLater(section_);
  buildSection(sectionOf(node_));
}

// Fallbacks passed here are for display: a control that is not touched leaves its key unset. The
// exception is the weekday row, which stores its default as it is built. For sliders the numbers
// are minimum, maximum and count of steps, so 3, 30, 27 moves in steps of 1.
void NodeInspectorDialog::buildSection(const QString& s) {
  const QStringList& subj = subjects();
  if (s == QLatin1String("flashcard")) {
    addDropdown(QStringLiteral("闪卡科目"), "subject", subj, QStringLiteral("全部科目"), false);
    addSlider(QStringLiteral("复习闪卡张数"), QStringLiteral("张"), 3, 30, 27, "count", 6);
    addChips(QStringLiteral("抽卡筛选策略"), "strategy",
             {{"SM-2 到期优先", "sm2_due"}, {"遗忘高危优先", "forgetting_risk"}, {"随机抽取", "random"}}, "sm2_due");
  } else if (s == QLatin1String("quiz")) {
    addDropdown(QStringLiteral("目标学科"), "subject", subj, QStringLiteral("内科学"), false);
    addSlider(QStringLiteral("生成题目数量"), QStringLiteral("道题"), 1, 20, 19, "count", 5);
    addChips(QStringLiteral("试题题型"), "questionType",
             {{"A1单选题", "A1单选题"}, {"A2病例单选", "A2病例单选"}, {"A3/A4病例串联", "A3/A4病例串联"}, {"多选题", "多选题"}},
             QStringLiteral("A1单选题"));
    // The last argument lets a stored difficulty that is not among the four choices appear on the
    // button, whereas the subject dropdown would show its fallback.
    addDropdown(QStringLiteral("难度等级"), "difficulty", {"基础巩固", "考研/执医标准", "进阶拔高", "USMLE挑战"},
                QStringLiteral("考研/执医标准"), true);
  } else if (s == QLatin1String("mistake")) {
    addSlider(QStringLiteral("复习错题数量"), QStringLiteral("道"), 1, 15, 14, "count", 3);
    addChips(QStringLiteral("追踪阶段模式"), "stage",
             {{"智能阶段自适应", "smart_stage"}, {"Day 0 复盘", "day0"}, {"Day 1 原题再测", "day1"},
              {"Day 3 变式题", "day3_variant"}, {"Day 7 病例化", "day7_case"}, {"Day 21 长期回顾", "day21"}},
             "smart_stage");
    addSwitch(QStringLiteral("自动补充相似变式题"), QStringLiteral("根据错因生成 1~2 道同考点变式题"), "includeVariant", true);
  } else if (s == QLatin1String("case")) {
    addDropdown(QStringLiteral("临床科室"), "department", departments(), QStringLiteral("心血管内科"), false);
    addSlider(QStringLiteral("病例推演数量"), QStringLiteral("例"), 1, 5, 4, "count", 1);
    addChips(QStringLiteral("思维引导模式"), "mode",
             {{"临床思维路径 (标准)", "clinical_pathway"}, {"鉴别诊断区分", "differential"}, {"急危重症抢救", "emergency"}},
             "clinical_pathway");
  } else if (s == QLatin1String("knowledge")) {
    // The last argument is real text in the field, shown when no topic is stored, so the
    // placeholder appears once the user has cleared the field.
    addText(QStringLiteral("拆解主题 / 疾病名称"), "topic", QStringLiteral("如：小儿腹泻、肾前性AKI与ATN"), false, false,
            QStringLiteral("自适应推荐"));
    addChips(QStringLiteral("拆解深度"), "mode",
             {{"极速速通 (1~2分钟)", "fast_mode"}, {"高频考点模式", "exam"}, {"完整机制剖析", "complete"}}, "fast_mode");
  } else if (s == QLatin1String("schedule")) {
    addTimeRow(QStringLiteral("触发时间"), QStringLiteral("20:30"), 20, 30, QString());
    addChips(QStringLiteral("重复周期"), "repeat",
             {{"每天", "daily"}, {"仅工作日", "workday"}, {"仅周末", "weekend"}, {"隔天一次", "every_2_days"},
              {"每周日晚", "weekly_sunday"}, {"自定义周期...", "custom"}},
             "daily");
    // Choosing the custom chip stores the value and queues a rebuild, and it is that second pass
    // that gets here and adds the weekday row. The summary comes after it and is refreshed by the
    // same rebuild.
    if (text("repeat", QStringLiteral("daily")) == QLatin1String("custom")) addWeekdays();
    addInfo(cycleSummary(params_));
  } else if (s == QLatin1String("countdown")) {
    addTimeRow(QStringLiteral("每天运行时间"), QStringLiteral("08:00"), 8, 0, QStringLiteral("每天运行一次，考试日期过后自动停止"));
    addDropdown(QStringLiteral("考试科目"), "subject", subj, QStringLiteral("儿科学"), false);
    addDateRow();
  } else if (s == QLatin1String("clerkship")) {
    // Whatever is stored other than internship counts as clerkship. The result is handed to
    // addChips as the explicit selection, so one chip is lit even for a value that matches
    // neither.
    const bool intern = text("practiceType", QString()) == QLatin1String("internship");
    addChips(QStringLiteral("见习还是实习"), "practiceType", {{"见习", "clerkship"}, {"实习", "internship"}},
             QStringLiteral("clerkship"), intern ? QStringLiteral("internship") : QStringLiteral("clerkship"));
    addDropdown(intern ? QStringLiteral("实习科室") : QStringLiteral("见习科室"), "department", departments(),
                QStringLiteral("心血管内科"), false);
    addTimeRow(QStringLiteral("每天运行时间"), QStringLiteral("21:00"), 8, 0, QStringLiteral("前一晚预习：病例思考等组块会默认用这个科室"));
  } else if (s == QLatin1String("forgettingTrigger")) {
    addThreshold();
  } else if (s == QLatin1String("mistakeEvent")) {
    addInfo(QStringLiteral("答错题后自动运行：等这一轮做完（90 秒内没有再答错）再触发，同一自动化 30 分钟内最多运行一次。"));
  } else if (s == QLatin1String("weakness")) {
    addSlider(QStringLiteral("学情回溯统计天数"), QStringLiteral("天"), 3, 30, 27, "periodDays", 7);
    addSlider(QStringLiteral("重点提取薄弱点上限"), QStringLiteral("个弱项"), 1, 5, 4, "maxWeakPoints", 2);
  } else if (s == QLatin1String("forgetting")) {
    addSlider(QStringLiteral("高危遗忘考点筛选数量 Top"), QStringLiteral("个"), 3, 10, 7, "topN", 5);
  } else if (s == QLatin1String("pacing")) {
    // 33 steps over the 165 minutes from 15 to 180 give 5 minutes per step. Changing one of the
    // limits without the step count would lead to uneven values.
    addSlider(QStringLiteral("每日建议学习时长配额"), QStringLiteral("分钟"), 15, 180, 33, "dailyTimeMinutes", 60);
  } else if (s == QLatin1String("output")) {
    addDeliveryName();
  } else if (s == QLatin1String("notification")) {
    addText(QStringLiteral("通知标题"), "title", QStringLiteral("衡知册学习提醒"), true, false, QString());
    addInfo(QStringLiteral("通知正文会自动汇总本次运行前面各步骤的真实结果。"));
  } else if (s == QLatin1String("custom")) {
    addCustomSummary();
    addDropdown(QStringLiteral("适用学科 / 范围"), "subject", subj, QStringLiteral("全部科目"), false);
    addSlider(QStringLiteral("处理数量 / 批次规模"), QStringLiteral("项"), 1, 20, 19, "count", 5);
    addText(QStringLiteral("聚焦主题（选填，用来检索资料）"), "topic", QStringLiteral("如：心力衰竭"), true, false, QString());
    // Stored untrimmed, so line breaks and spaces at the ends of the instruction are kept as
    // typed.
    addText(QStringLiteral("给 AI 的指令（可用 {学科} {数量} {主题}）"), "promptTemplate",
            QStringLiteral("如：把资料里的易错点整理成{数量}条清单"), false, true, QString());
  } else {
    addInfo(QStringLiteral("该组块支持默认参数，已准备就绪"));
  }
}

void NodeInspectorDialog::addTitle(const QString& text) { section_->addWidget(caption(text, sectionHost_)); }

void NodeInspectorDialog::addSlider(const QString& label, const QString& unit, int min, int max, int divisions,
                                    const char* key, int fallback) {
  // The slider itself counts steps from 0 and this factor converts them. For 15 to 180 in 33 steps
  // it is 5, so a stored 60 sits at position 9 and position 10 stands for 65. divisions must not
  // be 0.
  const double step = double(max - min) / divisions;
  // A stored value that is not a number is treated as missing. The label shows the stored number
  // even when it is outside the range or between two steps.
  const double shown = present(params_, key) && params_.at(key).is_number() ? params_.at(key).get<double>() : fallback;
  auto* value = kit::sizedLabel(QString::number(static_cast<qint64>(shown)) + QLatin1Char(' ') + unit, 13, true, sectionHost_);
  value->setObjectName(QStringLiteral("value_") + QLatin1String(key));
  section_->addLayout(sliderHeader(label, value, sectionHost_));
  auto* slider = new QSlider(Qt::Horizontal, sectionHost_);
  slider->setObjectName(QStringLiteral("param_") + QLatin1String(key));
  slider->setRange(0, divisions);
  // Set before the signal is connected, so opening the dialog stores nothing. The slider limits
  // the position to its range: a stored 45 on a scale of 3 to 30 puts the thumb at the end, but
  // the label and params_ keep 45 until the thumb is moved.
  slider->setValue(static_cast<int>(std::lround((shown - min) / step)));
  // The value label follows the thumb; the section is not rebuilt under the pointer.
  connect(slider, &QSlider::valueChanged, this, [this, key, min, step, value, unit](int i) {
    // Rounded because the step is a fraction when the range does not divide evenly. The key is
    // captured as a bare pointer, so callers have to pass a string literal or something else that
    // outlives the widgets.
    const qint64 v = std::lround(min + i * step);
    value->setText(QString::number(v) + QLatin1Char(' ') + unit);
    store(key, v, false);
  });
  section_->addWidget(slider);
}

void NodeInspectorDialog::addDropdown(const QString& label, const char* key, const QStringList& values,
                                      const QString& fallback, bool showOutsideValue) {
  addTitle(label);
  QString shown = text(key, fallback);
  // This changes the display alone; the stored value stays in params_ until the user picks an
  // entry. The fallback should be one of the values, or no menu entry is ticked.
  if (!showOutsideValue && !values.contains(shown)) shown = fallback;
  auto* box = new QPushButton(shown + QStringLiteral("  ▾"), sectionHost_);
  box->setObjectName(QStringLiteral("param_") + QLatin1String(key));
  auto* menu = new QMenu(box);
  for (const QString& v : values) {
    QAction* a = menu->addAction(v);
    a->setCheckable(true);
    a->setChecked(v == shown);
    // The rebuild is what updates the button's text and the tick, since neither is changed here.
    connect(a, &QAction::triggered, this, [this, key, v] { store(key, v.toStdString(), true); });
  }
  box->setMenu(menu);
  section_->addWidget(box);
}

void NodeInspectorDialog::addChips(const QString& label, const char* key,
                                   const std::vector<std::pair<QString, QString>>& chips, const QString& fallback,
                                   std::optional<QString> selected) {
  addTitle(label);
  // An explicit selection overrides the stored value for display without writing it back. If the
  // result matches none of the chips, none is lit.
  const QString stored = selected.value_or(text(key, fallback));
  auto* wrap = new QWidget(sectionHost_);
  auto* flow = new QGridLayout(wrap);
  flow->setContentsMargins(0, 0, 0, 0);
  flow->setSpacing(8);
  int i = 0;
  for (const auto& entry : chips) {
    const QString value = entry.second;
    auto* chip = new Chip(entry.first, value == stored, kGreen, wrap);
    chip->setObjectName(QStringLiteral("chip_") + QLatin1String(key) + QLatin1Char('_') + value);
    // The chips are not in an exclusive group, so a click on the lit chip would switch it off by
    // itself. Storing the same value again and rebuilding lights it once more and clears the
    // others.
    connect(chip, &QPushButton::clicked, this, [this, key, value] { store(key, value.toStdString(), true); });
    // Three chips to a row: the fifth one, with i at 4, lands in row 1, column 1, counted from 0.
    flow->addWidget(chip, i / 3, i % 3);
    ++i;
  }
  section_->addWidget(wrap);
}

void NodeInspectorDialog::addSwitch(const QString& label, const QString& detail, const char* key, bool fallback) {
  auto* box = new QCheckBox(label + QStringLiteral("\n") + detail, sectionHost_);
  box->setObjectName(QStringLiteral("param_") + QLatin1String(key));
  // A value of another type, such as the number 1, is not converted and gives the fallback. The
  // state is set before connecting, so showing the switch does not store it.
  box->setChecked(present(params_, key) && params_.at(key).is_boolean() ? params_.at(key).get<bool>() : fallback);
  connect(box, &QCheckBox::toggled, this, [this, key](bool on) { store(key, on, true); });
  section_->addWidget(box);
}

// Trimming affects the stored text and not the field, so a space typed between two words is not
// swallowed while the user is still writing. With trim on, "a " in the field is stored as "a".
void NodeInspectorDialog::addText(const QString& label, const char* key, const QString& hint, bool trim,
                                  bool multiLine, const QString& fallback) {
  addTitle(label);
  const QString shown = text(key, fallback);
  if (multiLine) {
    auto* edit = new QPlainTextEdit(shown, sectionHost_);
    edit->setObjectName(QStringLiteral("param_") + QLatin1String(key));
    edit->setPlaceholderText(hint);
    edit->setFixedHeight(72);
    // textChanged also fires for changes made by code, so the initial text is given to the
    // constructor, before this connection exists.
    connect(edit, &QPlainTextEdit::textChanged, this, [this, key, edit, trim] {
      const QString t = edit->toPlainText();
      store(key, (trim ? t.trimmed() : t).toStdString(), false);
    });
    section_->addWidget(edit);
    return;
  }
  auto* edit = new QLineEdit(shown, sectionHost_);
  edit->setObjectName(QStringLiteral("param_") + QLatin1String(key));
  edit->setPlaceholderText(hint);
  // textEdited reports the user's changes and ignores setText, so filling the field from code
  // would not reach params_.
  connect(edit, &QLineEdit::textEdited, this,
          [this, key, trim](const QString& t) { store(key, (trim ? t.trimmed() : t).toStdString(), false); });
  section_->addWidget(edit);
}

void NodeInspectorDialog::addTimeRow(const QString& label, const QString& fallback, int fallbackHour,
                                     int fallbackMinute, const QString& detail) {
  addTitle(label);
  auto* row = new QHBoxLayout;
  auto* clock = caption(QStringLiteral("🕒"), sectionHost_, 18, false);
  kit::setTextColor(clock, kViolet);
  row->addWidget(clock);
  auto* texts = new QVBoxLayout;
  // With no time stored, the fallback text is displayed and is also what the picker starts from.
  // The hour and minute fallbacks come in when the displayed text cannot be parsed.
  const QString shown = text("time", fallback);
  auto* time = caption(shown, sectionHost_, 22, true);
  time->setObjectName(QStringLiteral("value_time"));
  texts->addWidget(time);
  if (!detail.isEmpty()) {
    auto* d = caption(detail, sectionHost_, 11, false);
    kit::followTextColor(d, [](const kit::KitStyle& s) { return s.colors.textCaption; });
    texts->addWidget(d);
  }
  row->addLayout(texts, 1);
  auto* change = new QPushButton(QStringLiteral("修改时间"), sectionHost_);
  change->setObjectName(QStringLiteral("param_time"));
  kit::useTintedPill(change, kViolet);
  connect(change, &QPushButton::clicked, this, [this, shown, fallbackHour, fallbackMinute] {
    const QTime initial = timeOf(shown, fallbackHour, fallbackMinute);
    // The coroutine outlives this click handler and the lambda object with it. It therefore
    // captures nothing and takes what it needs as arguments, which are copied into its own frame.
    auto pick = [](NodeInspectorDialog* self, TimePicker picker, QTime at) -> base::Task<> {
      QPointer<NodeInspectorDialog> guard(self);
      auto wait = picker(self, at);
      const std::optional<QTime> picked = co_await std::move(wait);
      // The dialog may have been destroyed while the picker was open, so the guard is tested
      // before self is used. A picker closed without a choice leaves the time as it was.
      if (!guard || !picked) co_return;
      // The format pads both parts, so 8:05 is stored as "08:05".
      self->store("time", picked->toString(QStringLiteral("HH:mm")).toStdString(), true);
    };
    scope_.spawn(pick(this, pickTime_, initial), this);
  });
  row->addWidget(change);
  section_->addLayout(row);
}

void NodeInspectorDialog::addInfo(const QString& text) {
  auto* box = caption(text, sectionHost_, 12, false);
  box->setObjectName(QStringLiteral("inspectorInfo"));
  box->setFrameShape(QFrame::StyledPanel);
  box->setMargin(10);
  section_->addWidget(box);
}

// Building this row can change params_: with no weekdays stored it writes 1, 3, 5 at the end, so a
// save made without touching the toggles still carries them.
void NodeInspectorDialog::addWeekdays() {
  addTitle(QStringLiteral("按周自定义执行日（可多选）"));
  auto* row = new QHBoxLayout;
  const std::vector<int> shown = shownWeekdays(params_);
  for (int day = 1; day <= 7; ++day) {
    const bool on = std::find(shown.begin(), shown.end(), day) != shown.end();
    auto* t = new Chip(weekdayLabel(day), on, kViolet, sectionHost_);
    t->setObjectName(QStringLiteral("weekday_%1").arg(day));
    t->setFixedSize(36, 36);
    // The toggle works on the copy of the days taken at build time, and the rebuild after a click
    // gives the new toggles a fresh copy. From 1, 3, 5 a click on 3 leaves 1, 5 and a click on 2
    // gives 1, 2, 3, 5. Removing the last day stores an empty array, which is not replaced by the
    // default.
    connect(t, &QPushButton::clicked, this, [this, day, shown] {
      std::vector<int> next = shown;
      if (auto it = std::find(next.begin(), next.end(), day); it != next.end()) {
        next.erase(it);
      } else {
        next.push_back(day);
        std::sort(next.begin(), next.end());
      }
      Json list = Json::array();
      for (int d : next) list.push_back(d);
      store("custom_weekdays", std::move(list), true);
    });
    row->addWidget(t);
  }
  section_->addLayout(row);
  // The weekdays the panel shows are the ones a save stores.
  if (!present(params_, "custom_weekdays")) params_["custom_weekdays"] = Json::array({1, 3, 5});
}

void NodeInspectorDialog::addDateRow() {
  addTitle(QStringLiteral("考试目标日期"));
  auto* row = new QHBoxLayout;
  const QString shown = text("examDate", QStringLiteral("2026-12-20"));
  auto* date = caption(QStringLiteral("📅 ") + shown, sectionHost_, 15, true);
  date->setObjectName(QStringLiteral("value_examDate"));
  row->addWidget(date, 1);
  auto* pickButton = new QPushButton(QStringLiteral("选择考期"), sectionHost_);
  pickButton->setObjectName(QStringLiteral("param_examDate"));
  kit::useTintedPill(pickButton, kViolet);
  connect(pickButton, &QPushButton::clicked, this, [this, shown] {
    // The clock is read at the click and not when the row is built, so the range is right even if
    // the dialog stays open past midnight.
    const QDateTime now = QDateTime::currentDateTime();
    const QDate today = now.date();
    // 63,072,000 seconds are 730 days, the furthest the picker is allowed to go.
    const QDate last = now.addSecs(63'072'000).date();
    // The single-letter month and day accept both "2026-3-5" and "2026-03-05". Text that does not
    // parse starts the picker 30 days from now.
    QDate initial = QDate::fromString(shown.trimmed(), QStringLiteral("yyyy-M-d"));
    if (!initial.isValid()) initial = now.addDays(30).date();
    // Brings a stored date that has passed, or lies beyond the limit, to the nearest selectable
    // day. The stored text itself changes when a date is picked.
    initial = std::clamp(initial, today, last);
    auto pick = [](NodeInspectorDialog* self, DatePicker picker, QDate first, QDate at, QDate end) -> base::Task<> {
      QPointer<NodeInspectorDialog> guard(self);
      auto wait = picker(self, first, at, end);
      const std::optional<QDate> picked = co_await std::move(wait);
      if (!guard || !picked) co_return;
      // Pads the month and day to two digits, so 5 March 2027 becomes "2027-03-05", which the
      // parse above reads back.
      const QString text = QStringLiteral("%1-%2-%3")
                               .arg(picked->year())
                               .arg(picked->month(), 2, 10, QLatin1Char('0'))
                               .arg(picked->day(), 2, 10, QLatin1Char('0'));
      self->store("examDate", text.toStdString(), true);
    };
    scope_.spawn(pick(this, pickDate_, today, initial, last), this);
  });
  row->addWidget(pickButton);
  section_->addLayout(row);
}

void NodeInspectorDialog::addDeliveryName() {
  addTitle(QStringLiteral("目标范围 / 交付名称"));
  QString shown = QStringLiteral("默认输出目标");
  // The first key present wins, in this order. The edit handler writes the first two, so typed
  // text is what shows next time, and title is read as a last resort but left unchanged.
  for (const char* key : {"targetScope", "packName", "title"}) {
    if (present(params_, key)) {
      shown = textOf(params_.at(key));
      break;
    }
  }
  auto* edit = new QLineEdit(shown, sectionHost_);
  edit->setObjectName(QStringLiteral("param_targetScope"));
  connect(edit, &QLineEdit::textEdited, this, [this](const QString& t) {
    store("targetScope", t.toStdString(), false);
    store("packName", t.toStdString(), false);
  });
  section_->addWidget(edit);
}

// The threshold is stored as a fraction and shown in percent. The scale runs from 20 to 70 in
// steps of 5: the default 0.4 becomes 40 and lands on position 4.
void NodeInspectorDialog::addThreshold() {
  const double stored = present(params_, "threshold") && params_.at("threshold").is_number()
                            ? params_.at("threshold").get<double>()
                            : 0.4;
  const int percent = static_cast<int>(std::lround(stored * 100));
  auto* value = kit::sizedLabel(QString::number(percent) + QStringLiteral(" %"), 13, true, sectionHost_);
  value->setObjectName(QStringLiteral("value_threshold"));
  section_->addLayout(sliderHeader(QStringLiteral("留存率低于多少时触发（每天检查一次）"), value, sectionHost_));
  auto* slider = new QSlider(Qt::Horizontal, sectionHost_);
  slider->setObjectName(QStringLiteral("param_threshold"));
  slider->setRange(0, 10);
  // A stored 0.33 shows as 33 % with the thumb on position 3, which stands for 35. The label and
  // the stored value take the 35 after the thumb has been moved there, and a value above 70 rests
  // at the right end.
  slider->setValue(static_cast<int>(std::lround((percent - 20) / 5.0)));
  connect(slider, &QSlider::valueChanged, this, [this, value](int i) {
    value->setText(QString::number(20 + i * 5) + QStringLiteral(" %"));
    // Divided by 100.0 and not by 100, because whole-number division would turn these fractions
    // into 0.
    store("threshold", (20 + i * 5) / 100.0, false);
  });
  section_->addWidget(slider);
}

// Display alone: the sources and the output kind are read from params_ and have no control here,
// so a save returns them unchanged.
void NodeInspectorDialog::addCustomSummary() {
  auto* badge = caption(QStringLiteral("✦ 自定义组块"), sectionHost_, 11, true);
  kit::setTextColor(badge, QColor(0x63, 0x66, 0xF1));
  section_->addWidget(badge);
  // The slots cleaned as the store keeps them, each named by its catalogue label.
  QStringList sources;
  for (const QString& key : CustomBlockService::normalizeSlots(params_.value("capabilitySlots", Json())))
    if (const BlockCapabilitySlot* slot = findSlot(key)) sources << slot->label;
  // An outputMode that is missing or holds something other than quiz is described as generated
  // content.
  const bool quiz = text("outputMode", QString()) == QLatin1String("quiz");
  auto* summary = caption(QStringLiteral("资料来源：") + (sources.isEmpty() ? QStringLiteral("无") : sources.join(QStringLiteral("、"))) +
                              QStringLiteral(" · 产出：") + (quiz ? QStringLiteral("出选择题存进题库") : QStringLiteral("生成内容")) +
                              QStringLiteral("\n（资料来源和产出方式在「组块库 → 编辑自定义组块」里修改）"),
                          sectionHost_, 11, false);
  summary->setObjectName(QStringLiteral("customSummary"));
  kit::followTextColor(summary, [](const kit::KitStyle& s) { return s.colors.textCaption; });
  section_->addWidget(summary);
}

}  // namespace hz::automation::canvas
