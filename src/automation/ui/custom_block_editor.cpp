/*
 * Lets the user create or change a custom block, fill the form from one sentence through the AI,
 * look at the material it would read and try it out. The choices live in plain members; the
 * setters change them and call refresh, which repaints chips, boxes and buttons, while typed text
 * stays in its input fields. currentParams joins both into the JSON that saving, preview and trial
 * run all start from. Generating, previewing and trying out are coroutines in scope_ that exclude
 * each other through isBusy. showCustomBlockEditorDialog wraps the editor in a dialog and returns
 * the saved block, or none.
 */
#include "automation/ui/custom_block_editor.h"

#include "kit/ui/flow_layout.h"

#include "automation/core/workflow_engine.h"
#include "automation/ui/automation_widgets.h"
#include "base/describe_exception.h"
#include "base/json.h"
#include "kit/core/kit_style.h"
#include "kit/ui/glass_dialog.h"
#include "kit/ui/widget_style.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextCursor>
#include <QVBoxLayout>

#include <cmath>

namespace hz::automation::ui {

namespace {

using base::toStd;

// A click puts the text into the AI input and sends it as the wish, so each entry must work as a
// complete request.
const QStringList kPresets{QStringLiteral("把今天的错题整理成易错点清单"), QStringLiteral("按到期闪卡出 5 道选择题存进题库"),
                           QStringLiteral("结合课本和我的导图，把一个主题写成一页速记")};

// The hint takes the spare width; without one a stretch does, so the title stays at the left
// either way.
QLabel* sectionTitle(const QString& title, const QString& hint, QWidget* parent, QVBoxLayout* into) {
  auto* row = new QHBoxLayout();
  QLabel* t = textLabel(title, 14, true, parent);
  t->setWordWrap(false);
  row->addWidget(t);
  if (!hint.isEmpty()) {
    QLabel* h = textLabel(hint, 12, false, parent, [](const kit::KitStyle& s) { return s.colors.textCaption; });
    row->addWidget(h, 1);
  } else {
    row->addStretch(1);
  }
  into->addLayout(row);
  return t;
}

QPushButton* chip(const QString& text, QWidget* parent) {
  auto* b = new QPushButton(text, parent);
  b->setCursor(Qt::PointingHandCursor);
  b->setCheckable(true);
  return b;
}

// A chip tinted with `accent` when chosen, in the neutral caption colour otherwise.
void paintChip(QPushButton* b, bool chosen, const QColor& accent) {
  // A click has already toggled the checkable button, so the state is set again from the editor's
  // own value. That way clicking the chosen category a second time leaves it chosen.
  b->setChecked(chosen);
  QFont f = b->font();
  f.setBold(chosen);
  b->setFont(f);
  kit::useTintedPill(b, chosen ? accent : QColor(0x94, 0xA3, 0xB8));
}

// Reads a stored count strictly: missing, null, not a whole number or not on the list all give 5.
// A stored 12 therefore becomes 5, not the nearest entry; nearestCount is for the AI's drafts.
int storedCount(const Json& params) {
  const Json* v = params.is_object() && params.contains("count") ? &params.at("count") : nullptr;
  if (!v || v->is_null()) return 5;
  bool ok = false;
  const int n = base::jsonValueText(*v).toInt(&ok);
  if (!ok) return 5;
  const auto& allowed = customBlockCounts();
  return std::find(allowed.begin(), allowed.end(), n) != allowed.end() ? n : 5;
}

// Drops the fraction, then takes the closest allowed count. 12.9 becomes 12, which is 2 away from
// 10 and 3 from 15, so the result is 10; 4 lies between 3 and 5 and gives 3. Values past the ends
// land on 3 or 20.
int nearestCount(double value) {
  const int v = int(std::trunc(value));
  int best = customBlockCounts().front();
  for (int c : customBlockCounts())
    if (std::abs(c - v) < std::abs(best - v)) best = c;  // the smaller wins a tie
  return best;
}

}  // namespace

// The key is what gets stored in the block's parameters, the label is what the icon box shows.
// Changing a key makes blocks stored with it fall outside the table.
const std::vector<BlockIcon>& customBlockIcons() {
  static const std::vector<BlockIcon> icons{
      {"psychology", "病例思考"}, {"auto_stories", "医学讲义"}, {"quiz", "自测问答"},       {"style", "记忆闪卡"},
      {"track_changes", "错题靶向"}, {"insights", "薄弱诊断"}, {"trending_down", "遗忘预测"}, {"alarm", "定时闹钟"},
      {"timer", "考前倒计"},        {"checklist", "学习待办"}, {"notifications", "系统通知"}, {"bar_chart", "统计周报"},
      {"local_hospital", "临床查房"}, {"rate_review", "笔记批注"}, {"table_chart", "医学总表"}, {"smart_toy", "AI 助理"},
      {"bolt", "极速冲刺"},
  };
  return icons;
}

// The first entry is also the constructor's fallback for an unknown subject, so it has to stay in
// the list.
const QStringList& customBlockSubjects() {
  static const QStringList subjects{"医学综合", "内科学", "外科学", "妇产科学", "儿科学",
                                    "神经病学", "生理学", "病理学", "药理学", "诊断学"};
  return subjects;
}

// The ascending order matters to nearestCount, which keeps the earlier entry on a tie. 5 must stay
// in the list, because storedCount falls back to it and refresh looks the count up in the box.
const std::vector<int>& customBlockCounts() {
  static const std::vector<int> counts{3, 5, 10, 15, 20};
  return counts;
}

// Learning and trigger share the default green.
QColor categoryAccent(WorkflowNodeCategory category) {
  switch (category) {
    case WorkflowNodeCategory::logic: return QColor(0xF5, 0x9E, 0x0B);
    case WorkflowNodeCategory::output: return QColor(0xEC, 0x48, 0x99);
    default: return QColor(0x10, 0xB9, 0x81);
  }
}

// First reads the block into the members, then builds the widgets, and paints them with one
// refresh at the end. Without a block the editor starts a new one, using `initialCategory` if it
// is given and not a trigger.
CustomBlockEditor::CustomBlockEditor(std::optional<WorkflowNode> block, std::optional<WorkflowNodeCategory> initialCategory,
                                     Deps deps, QWidget* parent)
    : QWidget(parent), deps_(std::move(deps)), scope_(base::AsyncScope::loggingAs(QStringLiteral("[CustomBlockEditor] "))) {
  setObjectName(QStringLiteral("CustomBlockEditor"));
  // The form and a later save both start from the normalized copy, not from the block as it was
  // passed in.
  if (block) original_ = CustomBlockService::normalizeBlock(*block);
  // Parameters that are not an object are treated as empty, so the lookups below can rely on an
  // object.
  const Json params = original_ && original_->params.is_object() ? original_->params : Json::object();
  // A missing key and an explicit null both read as empty text, which the defaults below then
  // replace.
  auto text = [&params](const char* key) {
    return params.contains(key) && !params.at(key).is_null() ? base::jsonValueText(params.at(key)) : QString();
  };
  if (original_) category_ = original_->category;
  else if (initialCategory && *initialCategory != WorkflowNodeCategory::trigger) category_ = *initialCategory;
  icon_ = text("iconName").isEmpty() ? QStringLiteral("smart_toy") : text("iconName");
  // The full parameter set is kept, including keys the form has no field for; currentParams writes
  // over a copy of it, so those keys survive an edit.
  customParams_ = params;
  customParams_["isCustom"] = true;
  // Only a new block gets the two preset sources. An existing one gets what normalizeSlots makes
  // of its own list, so sources the user removed are not brought back by this default.
  slots_ = original_ ? CustomBlockService::normalizeSlots(params.value("capabilitySlots", Json()))
                     : QStringList{QStringLiteral("bind_mistakes"), QStringLiteral("bind_textbook")};
  outputMode_ = text("outputMode") == QLatin1String("quiz") ? QStringLiteral("quiz") : QStringLiteral("text");
  // Only a real boolean true switches the notice on; a stored text "true" or a number 1 leaves it
  // off.
  notify_ = params.contains("notify") && params.at("notify").is_boolean() && params.at("notify").get<bool>();
  subject_ = customBlockSubjects().contains(text("subject")) ? text("subject") : QStringLiteral("医学综合");
  count_ = storedCount(params);

  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(20, 18, 20, 16);
  v->setSpacing(10);
  title_ = textLabel(isNew() ? QStringLiteral("新建自定义组块") : QStringLiteral("编辑自定义组块"), 17, true, this);
  title_->setObjectName(QStringLiteral("editorTitle"));
  v->addWidget(title_);

  // The form scrolls between the title and the actions where the window is not tall enough.
  auto* form = new QWidget(this);
  auto* f = new QVBoxLayout(form);
  f->setContentsMargins(0, 0, 0, 0);
  f->setSpacing(10);
  // One sentence for the AI.
  auto* ai = new RoundedBox(this, [](const kit::KitStyle&) { return kit::withAlpha(QColor(0x8B, 0x5C, 0xF6), 0.10); });
  auto* av = new QVBoxLayout(ai);
  av->setContentsMargins(12, 10, 12, 10);
  auto* aiTitle = textLabel(QStringLiteral("✨ 一句话生成"), 14, true, ai);
  // The violet of the box, deepened until it reads on the box's tint of it.
  kit::followTextColor(aiTitle, [aiTitle](const kit::KitStyle&) {
    const QColor violet(0x8B, 0x5C, 0xF6);
    return kit::readableTextOn(aiTitle, violet, kit::withAlpha(violet, 0.10));
  });
  av->addWidget(aiTitle);
  auto* aiRow = new QHBoxLayout();
  aiInput_ = new QLineEdit(ai);
  aiInput_->setObjectName(QStringLiteral("editorAiInput"));
  aiInput_->setPlaceholderText(QStringLiteral("说说想让它做什么，AI 帮你填好下面的设置"));
  // Enter still works in the field while the button is disabled, so it needs its own check.
  // Without it, an empty field would raise the "say what you want" notice in the middle of a
  // running task.
  connect(aiInput_, &QLineEdit::returnPressed, this, [this] {
    if (!isBusy()) scope_.spawn(generate(aiInput_->text()), this);
  });
  aiRow->addWidget(aiInput_, 1);
  generate_ = new QPushButton(QStringLiteral("生成"), ai);
  generate_->setObjectName(QStringLiteral("editorGenerate"));
  connect(generate_, &QPushButton::clicked, this, [this] { scope_.spawn(generate(aiInput_->text()), this); });
  aiRow->addWidget(generate_);
  av->addLayout(aiRow);
  // Two rows of presets: three side by side leave none of them room for its whole text.
  auto* presets = new QGridLayout();
  presets->setHorizontalSpacing(6);
  presets->setVerticalSpacing(6);
  for (int at = 0; at < kPresets.size(); ++at) {
    const QString& p = kPresets[at];
    auto* b = new QPushButton(p, ai);
    b->setObjectName(QStringLiteral("editorPreset"));
    kit::useTintedPill(b, QColor(0x8B, 0x5C, 0xF6));
    connect(b, &QPushButton::clicked, this, [this, p] {
      // Checked before the text is replaced; otherwise a preset clicked during a run would
      // overwrite the input although generate then refuses to start.
      if (isBusy()) return;
      aiInput_->setText(p);
      scope_.spawn(generate(p), this);
    });
    // Fills row by row: the third preset, at index 2, goes to row 1, column 0.
    presets->addWidget(b, at / 2, at % 2);
  }
  // The unused third column takes the spare width, so the presets are not stretched.
  presets->setColumnStretch(2, 1);
  av->addLayout(presets);
  f->addWidget(ai);

  sectionTitle(QStringLiteral("名称"), {}, form, f);
  auto* nameRow = new QHBoxLayout();
  name_ = new QLineEdit(original_ ? original_->name : QString(), this);
  name_->setObjectName(QStringLiteral("editorName"));
  name_->setPlaceholderText(QStringLiteral("如：错题易错点清单"));
  nameRow->addWidget(name_, 1);
  iconBox_ = new QComboBox(this);
  iconBox_->setObjectName(QStringLiteral("editorIcon"));
  iconBox_->setToolTip(QStringLiteral("图标"));
  for (const BlockIcon& icon : customBlockIcons()) iconBox_->addItem(icon.label, icon.key);
  const int iconAt = iconBox_->findData(icon_);
  // A stored name outside the table shows the default picture and is kept unless changed.
  iconBox_->setCurrentIndex(iconAt >= 0 ? iconAt : iconBox_->findData(QStringLiteral("psychology")));
  // `activated` fires only when the user picks an entry. Selecting the default picture in code
  // therefore does not replace an icon name that is outside the table.
  connect(iconBox_, &QComboBox::activated, this, [this](int i) { icon_ = iconBox_->itemData(i).toString(); });
  nameRow->addWidget(iconBox_);
  f->addLayout(nameRow);

  sectionTitle(QStringLiteral("分类"), {}, form, f);
  auto* cats = new QHBoxLayout();
  for (WorkflowNodeCategory c : {WorkflowNodeCategory::learning, WorkflowNodeCategory::logic, WorkflowNodeCategory::output}) {
    auto* b = chip(categoryLabel(c), this);
    b->setObjectName(QStringLiteral("editorCategory_") + categoryName(c));
    connect(b, &QPushButton::clicked, this, [this, c] { setCategory(c); });
    cats->addWidget(b, 1);
    // refresh pairs these chips with its own category array by index, so the order here and there
    // must be the same.
    categoryChips_.push_back(b);
  }
  f->addLayout(cats);

  sectionTitle(QStringLiteral("资料来源"), QStringLiteral("运行时会读取这些内容交给 AI"), form, f);
  slotArea_ = new QVBoxLayout();
  f->addLayout(slotArea_);
  summary_ = textLabel(QString(), 12, false, this, [](const kit::KitStyle& s) { return s.colors.textSecondary; });
  summary_->setObjectName(QStringLiteral("editorSlotSummary"));
  f->addWidget(summary_);

  auto* pickers = new QHBoxLayout();
  pickers->addWidget(textLabel(QStringLiteral("学科"), 13, true, this));
  subjectBox_ = new QComboBox(this);
  subjectBox_->setObjectName(QStringLiteral("editorSubject"));
  subjectBox_->addItems(customBlockSubjects());
  subjectBox_->setCurrentText(subject_);
  // Because `activated` reports only the user's choice, refresh can set the box without calling
  // setSubject again; the count box works the same way.
  connect(subjectBox_, &QComboBox::activated, this, [this](int i) { setSubject(subjectBox_->itemText(i)); });
  pickers->addWidget(subjectBox_, 1);
  pickers->addWidget(textLabel(QStringLiteral("数量"), 13, true, this));
  countBox_ = new QComboBox(this);
  countBox_->setObjectName(QStringLiteral("editorCount"));
  for (int c : customBlockCounts()) countBox_->addItem(QString::number(c), c);
  connect(countBox_, &QComboBox::activated, this, [this](int i) { setCount(countBox_->itemData(i).toInt()); });
  pickers->addWidget(countBox_, 1);
  f->addLayout(pickers);

  sectionTitle(QStringLiteral("聚焦主题"), QStringLiteral("选填，用来检索资料"), form, f);
  topic_ = new QLineEdit(text("topic"), this);
  topic_->setObjectName(QStringLiteral("editorTopic"));
  topic_->setPlaceholderText(QStringLiteral("如：心力衰竭；留空则按指令和前面步骤的结果检索"));
  f->addWidget(topic_);

  sectionTitle(QStringLiteral("给 AI 的指令"), {}, form, f);
  auto* tags = new QHBoxLayout();
  for (const QString& tag : {QStringLiteral("{学科}"), QStringLiteral("{数量}"), QStringLiteral("{主题}")}) {
    auto* b = new QPushButton(QStringLiteral("+ ") + tag, this);
    b->setObjectName(QStringLiteral("editorTag"));
    // Clicking a tag must not take the focus away from the instruction, so the user can go on
    // typing right after the inserted tag.
    b->setFocusPolicy(Qt::NoFocus);
    connect(b, &QPushButton::clicked, this, [this, tag] { insertPlaceholder(tag); });
    tags->addWidget(b);
    tagChips_.push_back(b);
  }
  tags->addStretch(1);
  f->addLayout(tags);
  instruction_ = new QPlainTextEdit(text("promptTemplate"), this);
  instruction_->setObjectName(QStringLiteral("editorInstruction"));
  instruction_->setPlaceholderText(QStringLiteral("写清楚要它做什么，比如：把资料里的易错点整理成{数量}条清单，每条说明为什么容易错"));
  // Keeps the field between three and six lines of the current font, plus 16 pixels. At a line
  // spacing of 20 that is 76 to 136 pixels; longer text scrolls inside it.
  const int line = instruction_->fontMetrics().lineSpacing();
  instruction_->setMinimumHeight(line * 3 + 16);
  instruction_->setMaximumHeight(line * 6 + 16);
  // The filter notes whether the user has been in the field yet, which insertPlaceholder needs to
  // know.
  instruction_->installEventFilter(this);
  f->addWidget(instruction_);

  sectionTitle(QStringLiteral("产出"), {}, form, f);
  auto* outputs = new QHBoxLayout();
  // refresh addresses the chips by position, text as 0 and quiz as 1, so this order must stay.
  const std::pair<QString, QString> options[] = {{QStringLiteral("text"), QStringLiteral("生成内容\n写进运行记录")},
                                                 {QStringLiteral("quiz"), QStringLiteral("出选择题\n存进题库")}};
  for (const auto& [mode, label] : options) {
    auto* b = chip(label, this);
    b->setObjectName(QStringLiteral("editorOutput_") + mode);
    connect(b, &QPushButton::clicked, this, [this, m = mode] { setOutputMode(m); });
    outputs->addWidget(b, 1);
    outputChips_.push_back(b);
  }
  f->addLayout(outputs);

  notifySwitch_ = new QCheckBox(QStringLiteral("完成后发通知"), this);
  notifySwitch_->setObjectName(QStringLiteral("editorNotify"));
  // Set before the signal is connected, so loading the stored value does not count as a change by
  // the user.
  notifySwitch_->setChecked(notify_);
  connect(notifySwitch_, &QCheckBox::toggled, this, [this](bool on) { setNotify(on); });
  f->addWidget(notifySwitch_);

  sectionTitle(QStringLiteral("说明"), QStringLiteral("选填，显示在组块卡片上"), form, f);
  description_ = new QLineEdit(original_ ? original_->description : QString(), this);
  description_->setObjectName(QStringLiteral("editorDescription"));
  description_->setPlaceholderText(QStringLiteral("一句话说明这个组块做什么"));
  f->addWidget(description_);

  auto* sideRow = new QHBoxLayout();
  preview_ = new QPushButton(QStringLiteral("👁 预览资料"), this);
  preview_->setObjectName(QStringLiteral("editorPreview"));
  connect(preview_, &QPushButton::clicked, this, [this] { scope_.spawn(preview(), this); });
  trial_ = new QPushButton(QStringLiteral("▶ 试运行"), this);
  trial_->setObjectName(QStringLiteral("editorTrial"));
  connect(trial_, &QPushButton::clicked, this, [this] { scope_.spawn(trialRun(), this); });
  sideRow->addWidget(preview_, 1);
  sideRow->addWidget(trial_, 1);
  f->addLayout(sideRow);
  quizNote_ = textLabel(QStringLiteral("出题模式下试运行会真的把题存进题库"), 12, false, this,
                        [](const kit::KitStyle& s) { return s.colors.warning; });
  quizNote_->setObjectName(QStringLiteral("editorQuizNote"));
  f->addWidget(quizNote_);
  v->addWidget(kit::scrollingDialogForm(form), 1);

  auto* actions = new QHBoxLayout();
  actions->addStretch(1);
  cancel_ = new QPushButton(QStringLiteral("取消"), this);
  // showCustomBlockEditorDialog finds the button by this name; under another name Cancel would not
  // close the dialog.
  cancel_->setObjectName(QStringLiteral("editorCancel"));
  save_ = new QPushButton(QStringLiteral("保存"), this);
  save_->setObjectName(QStringLiteral("editorSave"));
  save_->setDefault(true);
  connect(save_, &QPushButton::clicked, this, [this] { scope_.spawn(save(), this); });
  actions->addWidget(cancel_);
  actions->addWidget(save_);
  v->addLayout(actions);
  // "取消" is wired by the dialog around the editor.

  kit::onThemeChange(this, [this] { refresh(); });
  // Comes last because refresh touches the chips, boxes, labels and buttons created above.
  refresh();
}

// The scope is closed before the members and child widgets go, since the tasks in it use them.
CustomBlockEditor::~CustomBlockEditor() { scope_.close(); }

QString CustomBlockEditor::title() const { return title_->text(); }

void CustomBlockEditor::toast(const QString& text, kit::ToastKind kind) {
  if (deps_.toast) deps_.toast(text, kind);
}

// A custom block cannot be a trigger: the request is ignored, and the form offers no chip for it.
void CustomBlockEditor::setCategory(WorkflowNodeCategory category) {
  if (category == WorkflowNodeCategory::trigger) return;
  category_ = category;
  refresh();
}

// Unknown keys are ignored. A newly chosen source goes to the end, so the list keeps the order of
// choosing, which is also the order in the summary and in the stored parameters.
void CustomBlockEditor::toggleSlot(const QString& key) {
  if (!findSlot(key)) return;
  if (slots_.contains(key)) slots_.removeAll(key);
  else slots_ << key;
  refresh();
}

void CustomBlockEditor::setIconName(const QString& key) {
  // The key is taken over even when it is not in the table; the box then just keeps showing its
  // previous entry.
  icon_ = key;
  const int at = iconBox_->findData(key);
  if (at >= 0) iconBox_->setCurrentIndex(at);
}

void CustomBlockEditor::setSubject(const QString& subject) {
  if (!customBlockSubjects().contains(subject)) return;
  subject_ = subject;
  refresh();
}

// A count off the list is ignored instead of rounded, since the box has no entry to show it.
void CustomBlockEditor::setCount(int count) {
  const auto& allowed = customBlockCounts();
  if (std::find(allowed.begin(), allowed.end(), count) == allowed.end()) return;
  count_ = count;
  refresh();
}

void CustomBlockEditor::setOutputMode(const QString& mode) {
  // Anything other than "quiz" counts as text, the same rule the constructor applies to stored
  // values.
  outputMode_ = mode == QLatin1String("quiz") ? QStringLiteral("quiz") : QStringLiteral("text");
  refresh();
}

void CustomBlockEditor::setNotify(bool on) {
  notify_ = on;
  // Needed when the value comes from code. The changed switch signals back into this method, where
  // the states then agree and the exchange ends.
  if (notifySwitch_->isChecked() != on) notifySwitch_->setChecked(on);
}

// The flag is never cleared here, so one visit to the field is enough. The event itself is passed
// on untouched.
bool CustomBlockEditor::eventFilter(QObject* watched, QEvent* e) {
  if (watched == instruction_ && e->type() == QEvent::FocusIn) instructionFocused_ = true;
  return QWidget::eventFilter(watched, e);
}

void CustomBlockEditor::insertPlaceholder(const QString& tag) {
  QTextCursor cursor = instruction_->textCursor();
  // Before the field's first focus its cursor stands at the start, where a tag would land in front
  // of the stored text. So it is appended then: "列出" becomes "列出{数量}". Later it goes in at the
  // user's cursor and replaces any selection.
  if (!instructionFocused_) cursor.movePosition(QTextCursor::End);
  cursor.insertText(tag);
  instruction_->setTextCursor(cursor);
}

// isHidden reports only an explicit hide, so the answer is right even while the editor itself is
// not on screen.
QString CustomBlockEditor::summaryText() const { return summary_->isHidden() ? QString() : summary_->text(); }

bool CustomBlockEditor::saveEnabled() const { return save_->isEnabled(); }

void CustomBlockEditor::rebuildSlots() {
  // This usually runs inside the click of one of the chips being replaced, so the old chips must
  // outlive the call.
  kit::clearLayoutLater(slotArea_);
  for (BlockSlotGroup g : slotGroups()) {
    slotArea_->addWidget(textLabel(slotGroupLabel(g), 12, true, this, [](const kit::KitStyle& s) { return s.colors.textCaption; }));
    auto* grid = new QGridLayout();
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(6);
    // Counts only the chips of this group, four to a row: the sixth, at index 5, goes to row 1,
    // column 1.
    int i = 0;
    for (const BlockCapabilitySlot& s : blockCapabilitySlots()) {
      if (s.group != g) continue;
      const bool chosen = slots_.contains(s.key);
      auto* b = chip((chosen ? QStringLiteral("✓ ") : QString()) + s.label, this);
      b->setObjectName(QStringLiteral("editorSlot_") + s.key);
      b->setToolTip(kit::plainToolTip(s.description));
      paintChip(b, chosen, s.colour);
      const QString key = s.key;
      connect(b, &QPushButton::clicked, this, [this, key] { toggleSlot(key); });
      grid->addWidget(b, i / 4, i % 4);
      ++i;
    }
    slotArea_->addLayout(grid);
  }
}

// Brings the widgets in line with the members and can be called at any time. It leaves the text
// fields alone, so a click on a chip costs the user nothing already typed.
void CustomBlockEditor::refresh() {
  const QColor accent = categoryAccent(category_);
  // Same order as the chips were created in the constructor.
  const WorkflowNodeCategory cats[] = {WorkflowNodeCategory::learning, WorkflowNodeCategory::logic, WorkflowNodeCategory::output};
  for (size_t i = 0; i < categoryChips_.size(); ++i) paintChip(categoryChips_[i], cats[i] == category_, categoryAccent(cats[i]));
  for (QPushButton* t : tagChips_) kit::useTintedPill(t, accent);
  paintChip(outputChips_[0], outputMode_ == QLatin1String("text"), accent);
  paintChip(outputChips_[1], outputMode_ == QLatin1String("quiz"), accent);
  rebuildSlots();
  QStringList lines;
  // Keys without a known slot add no line, so the summary can be shorter than slots_.
  for (const QString& key : slots_)
    if (const BlockCapabilitySlot* s = findSlot(key)) lines << s->label + QStringLiteral("：") + s->description;
  summary_->setText(lines.join(QLatin1Char('\n')));
  summary_->setVisible(!lines.isEmpty());
  subjectBox_->setCurrentText(subject_);
  // The lookup finds an entry because count_ is only ever set to a listed value, by storedCount,
  // setCount or nearestCount.
  countBox_->setCurrentIndex(countBox_->findData(count_));
  quizNote_->setVisible(outputMode_ == QLatin1String("quiz"));
  // While one task runs, all four actions are disabled, saving included; only the running one
  // changes its caption.
  const bool busy = isBusy();
  generate_->setEnabled(!busy);
  generate_->setText(generating_ ? QStringLiteral("生成中…") : QStringLiteral("生成"));
  preview_->setEnabled(!busy);
  preview_->setText(previewing_ ? QStringLiteral("读取中…") : QStringLiteral("👁 预览资料"));
  trial_->setEnabled(!busy);
  trial_->setText(trialRunning_ ? QStringLiteral("运行中…") : QStringLiteral("▶ 试运行"));
  save_->setEnabled(!busy);
  Q_EMIT formChanged();
}

// Starts from the parameters the block came with and overwrites the ones the form edits. It reads
// the fields as they are, so the instruction may be empty here; save and trialRun check that
// themselves.
Json CustomBlockEditor::currentParams() const {
  Json p = customParams_;
  p["isCustom"] = true;
  p["iconName"] = toStd(icon_);
  p["promptTemplate"] = toStd(instruction_->toPlainText().trimmed());
  p["topic"] = toStd(topic_->text().trimmed());
  Json list = Json::array();
  for (const QString& s : slots_) list.push_back(toStd(s));
  p["capabilitySlots"] = list;
  p["subject"] = toStd(subject_);
  p["count"] = count_;
  p["outputMode"] = toStd(outputMode_);
  p["notify"] = notify_;
  return p;
}

CustomBlockRequest CustomBlockEditor::currentRequest() const {
  Json p = currentParams();
  const QString name = name_->text().trimmed();
  // The name travels inside the parameters only for this request. It is added to the local copy,
  // so a saved block never picks it up from here.
  p["_nodeName"] = toStd(name.isEmpty() ? QStringLiteral("自定义组块") : name);
  return CustomBlockRequest::fromParams(p);
}

// An edited block keeps its id, its type and whatever else the form does not touch. A new one gets
// an id made of the category and the time, which is also its type, so the id still shows the first
// category after a later change.
WorkflowNode CustomBlockEditor::blockToSave(qint64 nowMillis) const {
  WorkflowNode n;
  if (original_) {
    n = *original_;
  } else {
    n.id = QStringLiteral("custom_") + categoryName(category_) + QStringLiteral("_") + QString::number(nowMillis);
    n.type = n.id;
  }
  n.name = name_->text().trimmed();
  QString description = description_->text().trimmed();
  // An empty description is replaced by one built from the sources: two chosen sources give "读取 2
  // 项资料后按指令生成".
  if (description.isEmpty())
    description = slots_.isEmpty() ? QStringLiteral("按指令生成内容")
                                   : QStringLiteral("读取 ") + QString::number(slots_.size()) + QStringLiteral(" 项资料后按指令生成");
  n.description = description;
  n.category = category_;
  Json p = currentParams();
  p["updatedAt"] = nowMillis;
  n.params = std::move(p);
  return n;
}

// Checks the name first, then the instruction, and reports only the first one missing. The editor
// stays open with its content after every refusal.
base::Task<> CustomBlockEditor::save() {
  if (isBusy()) co_return;
  if (name_->text().trimmed().isEmpty()) {
    toast(QStringLiteral("请输入组块名称"), kit::ToastKind::Warning);
    co_return;
  }
  if (instruction_->toPlainText().trimmed().isEmpty()) {
    toast(QStringLiteral("请填写给 AI 的指令"), kit::ToastKind::Warning);
    co_return;
  }
  const qint64 now = deps_.nowMillis ? deps_.nowMillis() : QDateTime::currentMSecsSinceEpoch();
  const WorkflowNode block = blockToSave(now);
  // Having no store counts as a failed save, so the user is not told that something was kept.
  const bool stored = deps_.store && deps_.store->saveCustomBlock(block);
  if (!stored) {
    // A refused save is said, not shown as saved.
    toast(QStringLiteral("自定义组块保存失败，请重试"), kit::ToastKind::Warning);
    co_return;
  }
  toast(QStringLiteral("自定义组块已保存"), kit::ToastKind::Success);
  // Sent last and with the very block that was stored; the dialog reacts by taking it over and
  // closing.
  Q_EMIT saved(block);
}

// Takes the text by value, because the coroutine outlives the click that started it. The form is
// only overwritten once a draft has arrived; after a failure the user's entries are still there.
base::Task<> CustomBlockEditor::generate(QString text) {
  const QString wish = text.trimmed();
  if (wish.isEmpty()) {
    toast(QStringLiteral("先说说你想让这个组块做什么"), kit::ToastKind::Warning);
    co_return;
  }
  if (isBusy()) co_return;
  // Set before the first suspension, so a second click finds the editor busy.
  generating_ = true;
  refresh();
  std::optional<WorkflowNode> drafted;
  try {
    // A missing engine takes the same path as a failed call and ends in the same notice.
    if (!deps_.engine) throw std::runtime_error("no engine");
    auto call = CustomBlockService::generateBlockWithAi(*deps_.engine, wish);
    drafted = co_await std::move(call);
  } catch (...) {
    drafted.reset();
  }
  // Cleared on success and failure alike and before refresh, which would otherwise leave the
  // buttons disabled.
  generating_ = false;
  if (!drafted) {
    refresh();
    toast(QStringLiteral("AI 没能生成配置，请换个说法或手动填写"), kit::ToastKind::Warning);
    co_return;
  }
  const Json& p = drafted->params;
  auto param = [&p](const char* key) {
    return p.contains(key) && !p.at(key).is_null() ? base::jsonValueText(p.at(key)) : QString();
  };
  // From here the draft replaces name, description, instruction, topic, category, sources and
  // output mode, even with empty values. Icon, subject and the notice switch keep what the user
  // had chosen.
  name_->setText(drafted->name);
  description_->setText(drafted->description);
  instruction_->setPlainText(param("promptTemplate"));
  topic_->setText(param("topic"));
  // A draft may name the trigger category, which custom blocks cannot have; learning takes its
  // place.
  category_ = drafted->category == WorkflowNodeCategory::trigger ? WorkflowNodeCategory::learning : drafted->category;
  slots_ = CustomBlockService::normalizeSlots(p.value("capabilitySlots", Json()));
  outputMode_ = param("outputMode") == QLatin1String("quiz") ? QStringLiteral("quiz") : QStringLiteral("text");
  // A number is moved to the nearest allowed count, so a drafted 12 becomes 10. If the draft has
  // no number, the present count stays.
  if (p.contains("count") && p.at("count").is_number()) count_ = nearestCount(p.at("count").get<double>());
  refresh();
  toast(QStringLiteral("已按你的描述填好，可以继续修改"), kit::ToastKind::Success);
}

// Gathers the chosen sources without running the instruction, so it works while that field is
// still empty.
base::Task<> CustomBlockEditor::preview() {
  if (isBusy()) co_return;
  if (slots_.isEmpty()) {
    toast(QStringLiteral("还没选资料来源"), kit::ToastKind::Warning);
    co_return;
  }
  previewing_ = true;
  refresh();
  // Taken once before the wait: fields edited meanwhile do not change it, and the query shown
  // below belongs to the material beside it.
  const CustomBlockRequest request = currentRequest();
  // The optional tells a failed gathering, which has no value, from one that worked but returned
  // no sections.
  std::optional<std::vector<SlotSection>> sections;
  try {
    if (!deps_.engine) throw std::runtime_error("no engine");
    auto gather = deps_.engine->customBlockRunner().gatherContext(*deps_.engine, request);
    sections = co_await std::move(gather);
  } catch (...) {
    sections.reset();
  }
  previewing_ = false;
  refresh();
  if (!sections) co_return;
  auto* content = new QWidget;
  auto* v = new QVBoxLayout(content);
  v->setContentsMargins(0, 0, 0, 0);
  const QString query = request.searchQuery().trimmed();
  if (!query.isEmpty())
    v->addWidget(textLabel(QStringLiteral("检索用的主题：") + query, 12, false, content,
                           [](const kit::KitStyle& s) { return s.colors.textCaption; }));
  for (const SlotSection& s : *sections) {
    const SlotStatus status = s.status;
    // Every status other than ok shares the "⊖" mark; the colour tells a failed source, in the
    // danger colour, from one that merely has nothing to show.
    auto colour = [status](const kit::KitStyle& st) {
      if (status == SlotStatus::ok) return QColor(0x10, 0xB9, 0x81);
      if (status == SlotStatus::failed) return st.colors.danger;
      return st.colors.textFaint;
    };
    auto* row = new QHBoxLayout();
    QLabel* mark = textLabel(status == SlotStatus::ok ? QStringLiteral("✔") : QStringLiteral("⊖"), 14, true, content, colour);
    mark->setWordWrap(false);
    row->addWidget(mark);
    QLabel* label = textLabel(s.label, 13, true, content);
    label->setWordWrap(false);
    row->addWidget(label);
    row->addWidget(textLabel(s.note, 12, false, content, colour), 1);
    v->addLayout(row);
    if (status == SlotStatus::ok) {
      QLabel* body = textLabel(s.text.trimmed(), 12, false, content, [](const kit::KitStyle& st) { return st.colors.textSecondary; });
      body->setContentsMargins(22, 0, 0, 0);
      body->setTextInteractionFlags(Qt::TextSelectableByMouse);
      v->addWidget(body);
    }
  }
  // `content` has no parent, so it is handed to the dialog function, or deleted here when there is
  // none.
  if (deps_.showDialog) deps_.showDialog(this, QStringLiteral("这次能取到的资料"), content);
  else delete content;
}

// Runs the form as it stands, without saving the block or asking for a name. The outcome, good or
// bad, ends in one dialog.
base::Task<> CustomBlockEditor::trialRun() {
  if (isBusy()) co_return;
  if (instruction_->toPlainText().trimmed().isEmpty()) {
    toast(QStringLiteral("请先填写给 AI 的指令"), kit::ToastKind::Warning);
    co_return;
  }
  trialRunning_ = true;
  refresh();
  const CustomBlockRequest request = currentRequest();
  ActionResult result;
  QString failure;
  try {
    // Unlike in generate, this text reaches the user: the handler below turns the exception into
    // the message of the dialog.
    if (!deps_.engine) throw std::runtime_error("自动化引擎不可用");
    auto run = deps_.engine->customBlockRunner().run(*deps_.engine, request);
    result = co_await std::move(run);
  } catch (...) {
    failure = base::describeException(std::current_exception(), QStringLiteral("未知错误"));
  }
  if (!failure.isEmpty()) {
    // Starts from a blank result, so the dialog shows the error and no output.
    result = ActionResult{};
    result.message = QStringLiteral("试运行出错：") + failure;
  }
  trialRunning_ = false;
  refresh();
  auto* content = new QWidget;
  auto* v = new QVBoxLayout(content);
  v->setContentsMargins(0, 0, 0, 0);
  QLabel* message = textLabel(result.message, 12, false, content, [](const kit::KitStyle& s) { return s.colors.textCaption; });
  message->setObjectName(QStringLiteral("trialMessage"));
  v->addWidget(message);
  // Only the message appears when the run returned no output or an empty one.
  if (result.output && !result.output->content.isEmpty()) {
    QLabel* md = markdownLabel(result.output->content, content);
    md->setObjectName(QStringLiteral("trialContent"));
    v->addWidget(md);
  }
  const QString title = result.isSuccess ? QStringLiteral("试运行结果") : QStringLiteral("试运行失败");
  if (deps_.showDialog) deps_.showDialog(this, title, content);
  else delete content;
}

// Completes when the dialog has closed, with the block that was stored or with none if the user
// left without saving. The editor itself does the storing, so the caller must not save the result
// again.
base::Task<std::optional<WorkflowNode>> showCustomBlockEditorDialog(QWidget* context, CustomBlockEditor::Deps deps,
                                                                    std::optional<WorkflowNode> block,
                                                                    std::optional<WorkflowNodeCategory> initialCategory) {
  // A caller's own showDialog is kept; this one is only the default for previews and trial runs.
  if (!deps.showDialog) {
    deps.showDialog = [](QWidget* over, const QString& title, QWidget* content) {
      // The kit's alert card: drawn on its own ground, so the editor below does not show through.
      kit::openAppGlassDialog(over, [title, content](kit::GlassDialogRoute& route) -> QWidget* {
        auto* close = new kit::AppGlassDialogAction(QStringLiteral("关闭"), [&route] { route.close(); }, true);
        return new kit::AppGlassAlertDialog(title, content, {close});
      });
    };
  }
  // Shared between the builder's signal handler and this coroutine, so the block survives the
  // editor that produced it.
  auto holder = std::make_shared<std::optional<WorkflowNode>>();
  auto builder = [deps, block, initialCategory, holder](kit::GlassDialogRoute& route) -> QWidget* {
    auto* editor = new CustomBlockEditor(block, initialCategory, deps);
    // The route is the connection's context, so the handler cannot run after the route is gone.
    // The block is put in the holder before the route closes, because the code waiting below reads
    // it from there.
    QObject::connect(editor, &CustomBlockEditor::saved, &route, [holder, r = &route](const WorkflowNode& node) {
      *holder = node;
      r->close(QVariant(true));
    });
    // Closes without touching the holder, which is how cancelling ends up as no block.
    if (auto* cancel = editor->findChild<QPushButton*>(QStringLiteral("editorCancel")))
      QObject::connect(cancel, &QPushButton::clicked, &route, [r = &route] { r->close(); });
    return editor;
  };
  kit::GlassDialogOptions options;
  options.maxWidth = 640;
  auto shown = kit::showAppGlassDialog(context, builder, options);
  co_await std::move(shown);
  std::optional<WorkflowNode> out = *holder;
  co_return out;
}

// The dialog's card in the theme's card colour: the glass route draws only the barrier, and
// without it the page behind showed through the form.
void CustomBlockEditor::paintEvent(QPaintEvent*) {
  const kit::KitStyle s = kit::styleFor(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The outline is the text colour made faint, a little stronger in the dark theme, where it would
  // be harder to see against the card.
  p.setPen(QPen(kit::withAlpha(s.colors.text, s.colors.dark ? 0.14 : 0.08), 1));
  p.setBrush(s.colors.card);
  // Half a pixel of inset keeps the whole outline within the widget's edge.
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 20, 20);
}

}  // namespace hz::automation::ui
