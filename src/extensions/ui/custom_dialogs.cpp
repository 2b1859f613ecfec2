/*
 * Holds the bodies of two dialogs in which users write their own extension items: a full skill
 * editor, for new or existing skills, and a shorter form that makes a skill or an automation. Both
 * collect the typed text into an item, hand it to the ExtensionManager and report through a toast
 * callback. Neither closes itself: they emit finished, true after a successful save and false on
 * cancel, and whoever opened them closes the dialog. A missing name or a failed save emits
 * nothing, so the form stays open with its text.
 */
#include "extensions/ui/custom_dialogs.h"

#include "base/log.h"
#include "extensions/core/extension_manager.h"
#include "extensions/ui/tab_chip.h"
#include "kit/ui/glass_dialog.h"
#include "kit/ui/tap_card.h"
#include "kit/ui/widget_style.h"

#include <QDateTime>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>
#include <QVBoxLayout>

namespace hz::extensions {

namespace {

const QColor kEditorViolet(0x8B, 0x5C, 0xF6);

// The text is forced to plain, so characters that look like markup are shown as they are. The
// object name is set only when one is given.
QLabel* editorLabel(const QString& text, int px, bool bold, QWidget* parent, const char* name = nullptr) {
  auto* l = kit::sizedLabel(text, px, bold, parent);
  l->setWordWrap(true);
  l->setTextFormat(Qt::PlainText);
  if (name) l->setObjectName(QLatin1String(name));
  return l;
}

// Puts a title over the field and takes the field into the new box, which owns it from then on.
// The editor relies on this, as it creates its inputs without a parent.
QWidget* editorField(const QString& title, QWidget* field, QWidget* parent) {
  auto* box = new QWidget(parent);
  auto* v = new QVBoxLayout(box);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(4);
  v->addWidget(editorLabel(title, 13, true, box));
  field->setParent(box);
  v->addWidget(field);
  return box;
}

// The texts and the prompt height that differ between the two places the skill editor is opened
// from; the rest of the form is the same for both.
struct SkillEditorWords {
  QString titleNew, titleEdit, tagsHint, promptHint, saveLabel, defaultSummary, createdToast;
  int promptLines;
};

// The values are matched to the fields by position, with the number of prompt lines last. Any
// variant other than centre gets the second set.
SkillEditorWords skillEditorWords(SkillEditorVariant v) {
  if (v == SkillEditorVariant::centre)
    return {QStringLiteral("新建芮可 Skill"),
            QStringLiteral("编辑芮可 Skill"),
            QStringLiteral("如：儿科 问诊 见习 规培"),
            QStringLiteral("写入你希望 AI 严格遵循的标准回答步骤与临床推理结构..."),
            QStringLiteral("保存并同步"),
            QStringLiteral("用户自建芮可技能"),
            QStringLiteral("自建技能创建成功，已即刻同步至芮可！"),
            7};
  return {QStringLiteral("新建自定义 Skill"),
          QStringLiteral("编辑自定义 Skill"),
          QStringLiteral("如：儿科 问诊 见习"),
          QStringLiteral("写入你希望 AI 严格遵循的标准回答步骤与结构..."),
          QStringLiteral("保存技能"),
          QStringLiteral("用户自建技能"),
          QStringLiteral("自建技能创建成功"),
          8};
}

// The dialog's card in the theme's card colour, so its fields read over the barrier.
void paintDialogCard(QWidget* w) {
  const kit::KitStyle s = kit::styleFor(w);
  QPainter p(w);
  p.setRenderHint(QPainter::Antialiasing);
  // The outline is the text colour made faint, a little stronger on a dark theme.
  p.setPen(QPen(kit::withAlpha(s.colors.text, s.colors.dark ? 0.14 : 0.08), 1));
  p.setBrush(s.colors.card);
  // The half-pixel inset keeps the one-pixel outline inside the widget: at 520 wide it runs from
  // 0.5 to 519.5, where an outline on the edge itself would lose its outer half.
  p.drawRoundedRect(QRectF(w->rect()).adjusted(0.5, 0.5, -0.5, -0.5), 20, 20);
}

// A save that failed (the preference store could not be written) is logged.
bool saveOwnItem(ExtensionManager& manager, const ExtensionItem& item) {
  // The error ends here and becomes false, so a click handler never sees the exception and the
  // caller can keep its dialog open. Only types derived from std::exception are caught.
  try {
    manager.saveUserCustomItem(item);
    return true;
  } catch (const std::exception& e) {
    base::logLine(QStringLiteral("[ExtensionStorePage] 保存自建能力失败: ") + QString::fromUtf8(e.what()));
    return false;
  }
}

}  // namespace

void CustomSkillEditor::paintEvent(QPaintEvent*) { paintDialogCard(this); }
void CreateCustomDialog::paintEvent(QPaintEvent*) { paintDialogCard(this); }

// With an initial item the form edits it, without one it makes a new skill. The arguments are
// moved into members, so the body must read initial_ and toast_; the parameters are already
// emptied.
CustomSkillEditor::CustomSkillEditor(ExtensionManager& manager, std::optional<ExtensionItem> initial,
                                     std::function<void(const QString&, bool)> toast, SkillEditorVariant variant, QWidget* parent)
    : QWidget(parent), manager_(manager), initial_(std::move(initial)), toast_(std::move(toast)), variant_(variant) {
  const SkillEditorWords words = skillEditorWords(variant_);
  setObjectName(QStringLiteral("customSkillEditor"));
  setMaximumSize(520, 620);
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(20, 18, 20, 18);
  v->setSpacing(12);
  auto* header = new QHBoxLayout();
  header->addWidget(editorLabel(QStringLiteral("✦"), 18, true, this));
  header->addWidget(editorLabel(initial_ ? words.titleEdit : words.titleNew, 17, true, this, "customSkillTitle"), 1);
  auto* closeButton = new QToolButton(this);
  closeButton->setText(QStringLiteral("✕"));
  closeButton->setToolTip(QStringLiteral("关闭"));
  // The close mark and the cancel button send the same finished(false), so a listener cannot tell
  // them apart and nothing is saved.
  connect(closeButton, &QToolButton::clicked, this, [this] { Q_EMIT finished(false); });
  header->addWidget(closeButton);
  v->addLayout(header);

  // The four inputs start without a parent and get one when editorField boxes them further down.
  name_ = new QLineEdit();
  name_->setObjectName(QStringLiteral("customSkillName"));
  name_->setPlaceholderText(QStringLiteral("如：儿科接诊流程、循证辨析"));
  summary_ = new QLineEdit();
  summary_->setObjectName(QStringLiteral("customSkillSummary"));
  summary_->setPlaceholderText(QStringLiteral("如：按专科特征问诊与体格检查规范梳理病案"));
  tags_ = new QLineEdit();
  tags_->setObjectName(QStringLiteral("customSkillTags"));
  tags_->setPlaceholderText(words.tagsHint);
  prompt_ = new QPlainTextEdit();
  prompt_->setObjectName(QStringLiteral("customSkillPrompt"));
  prompt_->setPlaceholderText(words.promptHint);
  QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  mono.setPointSize(12);
  prompt_->setFont(mono);
  // Must follow setFont, because the height comes from the line spacing of the fixed-width font.
  // With a spacing of 20, seven lines give 7 * 20 + 16 = 156 pixels and eight give 176.
  prompt_->setFixedHeight(prompt_->fontMetrics().lineSpacing() * words.promptLines + 16);
  if (initial_) {
    name_->setText(initial_->name);
    summary_->setText(initial_->summary);
    // Joined by a space because save() splits the field on whitespace.
    tags_->setText(initial_->tags.join(QLatin1Char(' ')));
  }
  // The starter text fills in for a new skill and also for an existing item that carries no skill
  // definition.
  prompt_->setPlainText(initial_ && initial_->skillDefinition ? initial_->skillDefinition->systemPromptTemplate : defaultPrompt());
  v->addWidget(editorField(QStringLiteral("技能名称"), name_, this));
  v->addWidget(editorField(QStringLiteral("一句话简介"), summary_, this));
  v->addWidget(editorField(QStringLiteral("标签 (空格分隔)"), tags_, this));
  v->addWidget(editorField(QStringLiteral("标准化回复引导指令"), prompt_, this));

  auto* buttons = new QHBoxLayout();
  auto* cancel = new QPushButton(QStringLiteral("取消"), this);
  connect(cancel, &QPushButton::clicked, this, [this] { Q_EMIT finished(false); });
  auto* saveButton = new QPushButton(words.saveLabel, this);
  saveButton->setObjectName(QStringLiteral("customSkillSave"));
  kit::useTintedPill(saveButton, kEditorViolet);
  connect(saveButton, &QPushButton::clicked, this, [this] { save(); });
  save_ = saveButton;
  buttons->addWidget(cancel, 2);
  buttons->addWidget(saveButton, 3);
  v->addLayout(buttons);
}

// A real starting text, not a placeholder: left untouched, it is saved as the skill's prompt.
QString CustomSkillEditor::defaultPrompt() {
  return QStringList{QStringLiteral("【自定义标准化问答流程】："), QStringLiteral("请引导医学生按照以下规范解答："),
                     QStringLiteral("1. 【核心机制】："), QStringLiteral("2. 【鉴别要点】："), QStringLiteral("3. 【临床决策】：")}
      .join(QLatin1Char('\n'));
}

// Returns true only when the item was stored. The order is check, build, store, toast, finished;
// each early return leaves the form as it was.
bool CustomSkillEditor::save() {
  const QString name = name_->text().trimmed();
  // The name is trimmed first, so one made of spaces counts as missing. It is the one required
  // field; the toast callback may be empty, hence the test.
  if (name.isEmpty()) {
    if (toast_) toast_(QStringLiteral("请输入技能名称"), true);
    return false;
  }
  const SkillEditorWords words = skillEditorWords(variant_);
  // Starts from a default item, not from a copy of initial_, so anything that has to survive an
  // edit must be carried over explicitly below.
  ExtensionItem item;
  // An edit keeps the id, so it is still the same skill to the manager. A new skill gets
  // "user.skill." followed by the current time in milliseconds.
  item.id = initial_ ? initial_->id : QStringLiteral("user.skill.") + QString::number(QDateTime::currentMSecsSinceEpoch());
  item.name = name;
  item.category = ExtensionCategory::skill;
  item.author = QStringLiteral("我的自建");
  const QString summary = summary_->text().trimmed();
  // The fallback depends on the variant: "用户自建芮可技能" in the centre, "用户自建技能" elsewhere.
  item.summary = summary.isEmpty() ? words.defaultSummary : summary;
  // An edited skill keeps its description and its own bookkeeping (what it replaces).
  if (initial_) {
    item.description = initial_->description;
    item.localConfig = initial_->localConfig;
  }
  // Runs of whitespace count as one separator and empty pieces are dropped: "儿科  问诊" gives two
  // tags, a blank field gives none.
  item.tags = tags_->text().trimmed().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
  item.source = ExtensionSource::userCustom;
  item.isOfficial = false;
  item.isInstalled = true;
  item.isEnabled = true;
  SkillDefinition d;
  // The prompt is not checked like the name; a field the user has emptied is stored as an empty
  // template.
  d.systemPromptTemplate = prompt_->toPlainText().trimmed();
  item.skillDefinition = d;
  if (!saveOwnItem(manager_, item)) return false;  // the dialog stays with what was typed
  if (toast_) toast_(initial_ ? QStringLiteral("自定义技能更新完成") : words.createdToast, false);
  // Emitted last, since the listener closes the dialog in response; no member is read after it.
  Q_EMIT finished(true);
  return true;
}

// canvasAvailable decides whether the button to the canvas is built at all; when it is built,
// applyType() shows it for automations only.
CreateCustomDialog::CreateCustomDialog(ExtensionManager& manager, std::function<void(const QString&, bool)> toast,
                                       bool canvasAvailable, QWidget* parent)
    : QWidget(parent), manager_(manager), toast_(std::move(toast)) {
  setObjectName(QStringLiteral("createCustomDialog"));
  setMaximumWidth(480);
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(20, 18, 20, 18);
  v->setSpacing(10);
  v->addWidget(editorLabel(QStringLiteral("创建自用能力 (仅本人私有)"), 17, true, this, "createTitle"));
  auto* note = editorLabel(QStringLiteral("依据官方规范：自建能力保存在本地，默认私有。可在体验满意后提交给官方收编发布。"), 12, false, this);
  kit::followTextColor(note, [](const kit::KitStyle& s) { return s.colors.textCaption; });
  v->addWidget(note);
  auto* chips = new QHBoxLayout();
  chips->setSpacing(8);
  skillChip_ = new TabChip(QStringLiteral("芮可技能"), this);
  skillChip_->setObjectName(QStringLiteral("createTypeSkill"));
  automationChip_ = new TabChip(QStringLiteral("自动化工作流"), this);
  automationChip_->setObjectName(QStringLiteral("createTypeAutomation"));
  // Both chips go through setType(), so the marked chip, the hint and the canvas button change
  // together.
  connect(skillChip_, &QAbstractButton::clicked, this, [this] { setType(ExtensionCategory::skill); });
  connect(automationChip_, &QAbstractButton::clicked, this, [this] { setType(ExtensionCategory::automation); });
  chips->addWidget(skillChip_, 1);
  chips->addWidget(automationChip_, 1);
  v->addLayout(chips);
  name_ = new QLineEdit(this);
  name_->setObjectName(QStringLiteral("createName"));
  name_->setPlaceholderText(QStringLiteral("能力名称（如：儿科查房诊断助手）"));
  v->addWidget(name_);
  summary_ = new QLineEdit(this);
  summary_->setObjectName(QStringLiteral("createSummary"));
  summary_->setPlaceholderText(QStringLiteral("一句话简介"));
  v->addWidget(summary_);
  body_ = new QPlainTextEdit(this);
  body_->setObjectName(QStringLiteral("createBody"));
  body_->setFixedHeight(body_->fontMetrics().lineSpacing() * 4 + 16);
  v->addWidget(body_);
  if (canvasAvailable) {
    auto* canvas = new QPushButton(QStringLiteral("进入自动化拼图画布编排"), this);
    canvas->setObjectName(QStringLiteral("createOpenCanvas"));
    kit::useTintedPill(canvas, QColor(0x10, 0xB9, 0x81));
    // The dialog only passes the wish on; opening the canvas and closing this form are left to the
    // listener.
    connect(canvas, &QPushButton::clicked, this, [this] { Q_EMIT canvasAsked(); });
    canvas_ = canvas;
    v->addWidget(canvas);
  }
  auto* buttons = new QHBoxLayout();
  auto* cancel = new QPushButton(QStringLiteral("取消"), this);
  connect(cancel, &QPushButton::clicked, this, [this] { Q_EMIT finished(false); });
  auto* make = new QPushButton(QStringLiteral("创建"), this);
  make->setObjectName(QStringLiteral("createConfirm"));
  kit::useTintedPill(make, kEditorViolet);
  connect(make, &QPushButton::clicked, this, [this] { create(); });
  buttons->addStretch(1);
  buttons->addWidget(cancel);
  buttons->addWidget(make);
  v->addLayout(buttons);
  // Comes after all widgets exist, because it uses both chips and the body field without testing
  // them for null.
  applyType();
}

// Anything but automation becomes skill, so a plugin category passed in selects skill. create()
// depends on this: its else branch takes every type that is not a skill to be an automation.
void CreateCustomDialog::setType(ExtensionCategory type) {
  type_ = type == ExtensionCategory::automation ? ExtensionCategory::automation : ExtensionCategory::skill;
  applyType();
}

// Brings the widgets in line with type_. It changes no typed text, so switching back and forth
// loses nothing.
void CreateCustomDialog::applyType() {
  const bool skill = type_ == ExtensionCategory::skill;
  skillChip_->setChecked(skill);
  // The two chips are always set to opposite states from type_, so a click on the chosen chip
  // cannot leave both unmarked.
  automationChip_->setChecked(!skill);
  skillChip_->update();
  automationChip_->update();
  body_->setPlaceholderText(skill ? QStringLiteral("输入系统指令与规则...") : QStringLiteral("输入自动化流程备注与执行目标说明..."));
  // The button is missing when the dialog was made without a canvas, hence the test.
  if (canvas_) canvas_->setVisible(!skill);
}

// Follows the same order as the editor's save(), but always makes a new item and needs only a
// name; summary and body may be blank.
bool CreateCustomDialog::create() {
  const QString name = name_->text().trimmed();
  if (name.isEmpty()) {
    if (toast_) toast_(QStringLiteral("请输入能力名称"), true);
    return false;
  }
  const QString summary = summary_->text().trimmed();
  const QString body = body_->toPlainText().trimmed();
  ExtensionItem item;
  // The category is part of the id, so skills and automations get different prefixes before the
  // millisecond time.
  item.id = QStringLiteral("user.") + categoryName(type_) + QLatin1Char('.') + QString::number(QDateTime::currentMSecsSinceEpoch());
  item.name = name;
  item.category = type_;
  item.author = QStringLiteral("我的自建");
  item.summary = summary.isEmpty() ? QStringLiteral("用户自定义能力") : summary;
  // The body is kept as the description for both types; for a skill the same text also becomes the
  // system prompt below.
  item.description = body;
  item.source = ExtensionSource::userCustom;
  item.isOfficial = false;
  // Exactly one of the two definitions is filled, the one that matches the category.
  if (type_ == ExtensionCategory::skill) {
    SkillDefinition d;
    d.systemPromptTemplate = body;
    item.skillDefinition = d;
  } else {
    WorkflowDefinition w;
    w.targetScope = summary;  // the aim as typed; the default summary is not an aim
    item.workflowDefinition = w;
  }
  if (!saveOwnItem(manager_, item)) return false;  // the dialog stays with what was typed
  if (toast_) toast_(QStringLiteral("自用能力创建成功"), false);
  Q_EMIT finished(true);
  return true;
}

// Opens the editor in a glass dialog and returns it. The dialog is closed here, in answer to
// finished, and saved runs only after a successful save.
CustomSkillEditor* openCustomSkillEditor(QWidget* context, ExtensionManager& manager, std::optional<ExtensionItem> item,
                                         std::function<void(const QString&, bool)> toast, SkillEditorVariant variant,
                                         std::function<void()> saved) {
  // The builder below writes to this local through a reference, so it has to run before this
  // function returns; if it has not run, the result is null.
  CustomSkillEditor* editor = nullptr;
  kit::GlassDialogOptions options;
  options.barrierDismissible = false;  // typed text is not lost by a stray tap
  options.maxWidth = 520;
  // Captured as a plain pointer, so the manager must outlive the dialog.
  ExtensionManager* m = &manager;
  kit::openAppGlassDialog(
      context,
      [&editor, m, item, toast, variant, saved](kit::GlassDialogRoute& route) -> QWidget* {
        editor = new CustomSkillEditor(*m, item, toast, variant);
        // Turns null when the route is destroyed, so the handler can test whether there is still
        // something to close.
        QPointer<kit::GlassDialogRoute> r(&route);
        // The route is the context object, so the connection ends with it and a late signal cannot
        // reach a destroyed route.
        QObject::connect(editor, &CustomSkillEditor::finished, &route, [r, saved](bool ok) {
          // Runs before the close, while the dialog is still up; the guard on r below covers a
          // callback that takes the route down itself.
          if (ok && saved) saved();
          // Closed without a result, because the outcome has already gone out through the saved
          // callback.
          if (r) r->close(std::nullopt);
        });
        return editor;
      },
      options);
  return editor;
}

}  // namespace hz::extensions
