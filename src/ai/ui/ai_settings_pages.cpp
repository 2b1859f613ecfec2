/*
 * Builds three settings pages on one shared frame, an app bar above a scrolling column, and keeps
 * what they show in step with the preference store. The first page ties switches to stored keys
 * and opens the instruction editor, reading the store again when the editor saves or is destroyed.
 * The editor holds a copy of the saved instructions and makes its rows anew from it when the field
 * or the copy changes. The third page keeps the full prompt of each preset specialty in memory,
 * shows it shortened and edits it in a dialog. Questions to the user run as coroutines spawned on
 * the engine.
 */
#include "ai/ui/ai_settings_pages.h"

#include "accounts/ui/account_page_parts.h"
#include "accounts/ui/account_widgets.h"
#include "ai/core/ai_settings.h"
#include "ai/core/specialties.h"
#include "engine/engine.h"
#include "engine/ui/navigator.h"
#include "engine/ui/window_ui.h"
#include "kit/ui/glass_dialog.h"
#include "kit/ui/glass_text_field.h"
#include "kit/ui/kit_paint.h"
#include "kit/ui/settings_rows.h"
#include "platform/preference_store.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace hz::ai {

namespace {

using accounts::AccountAppBar;
using accounts::navigatorOf;
using accounts::sectionTitle;

// Fills an empty page and hands back two things: the content widget, to be used as parent for the
// page's controls, and through `body` the column they are added to. `body` is written without a
// check, so it must point somewhere.
QWidget* pageFrame(QWidget* page, const QString& title, QVBoxLayout** body) {
  auto* outer = new QVBoxLayout(page);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  auto* bar = new AccountAppBar(title, page);
  // The navigator is looked up at the click, not now: this runs in the page's constructor, before
  // the page is pushed. With the page as context object, the connection ends with it.
  QObject::connect(bar, &AccountAppBar::backRequested, page, [page] {
    if (auto* nav = navigatorOf(page)) nav->pop();
  });
  outer->addWidget(bar);
  auto* scroll = new QScrollArea(page);
  scroll->setFrameShape(QFrame::NoFrame);
  // Makes the content follow the viewport's width; otherwise it would keep its own size and the
  // rows would not stretch with the window.
  scroll->setWidgetResizable(true);
  // Neither the viewport nor the content fills its background, so what the page paints in its own
  // paintEvent stays visible behind the rows.
  scroll->viewport()->setAutoFillBackground(false);
  auto* content = new QWidget(scroll);
  content->setAutoFillBackground(false);
  auto* v = new QVBoxLayout(content);
  v->setContentsMargins(16, 8, 16, 24);
  v->setSpacing(8);
  scroll->setWidget(content);
  outer->addWidget(scroll, 1);
  *body = v;
  return content;
}

// One saved instruction: a rounded card, outlined in the accent colour when it is the
// text in the field; a tap puts it into the field.
class EntryRow : public QWidget {
 public:
  // The mark is fixed for the row's lifetime; a changed mark needs a new row, which rebuildList
  // makes. The object name is how shownEntries and markedEntry find the rows.
  EntryRow(bool marked, std::function<void()> onTap, QWidget* parent) : QWidget(parent), marked_(marked), onTap_(std::move(onTap)) {
    setObjectName(QStringLiteral("entryRow"));
    setCursor(Qt::PointingHandCursor);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor accent = palette().color(QPalette::Highlight);
    const kit::KitColors c = kit::styleFor(this).colors;
    p.setPen(marked_ ? QPen(accent, 1.6) : QPen(c.dark ? c.cardBorder : QColor(0, 0, 0, 24), 1));
    // The theme's card: the entry's text is the window's text colour in either theme.
    p.setBrush(kit::withAlpha(c.card, 235 / 255.0));
    // The inset of 1 keeps the outline inside the widget: half of the 1.6 wide pen, 0.8, falls
    // outside the rectangle and would be clipped at the edge.
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 12, 12);
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    // A press that is dragged off the row and released outside does nothing.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onTap_) onTap_();
  }

 private:
  bool marked_;
  std::function<void()> onTap_;
};

// Breaks the text by hand into at most two lines for the given font and width. The first line
// grows one unit at a time until the next would exceed the width or a line break comes; the
// remainder is joined into one line and elided. "ab\ncd" in a wide field stops at index 2, and
// trimming drops the break from the rest, giving "ab" above "cd".
QString elideTwoLines(const QString& text, const QFont& font, int width) {
  const QFontMetrics fm(font);
  QString first = fm.elidedText(text, Qt::ElideNone, width);
  // Keep whole characters on the first line, the rest elided on the second.
  int n = 0;
  while (n < text.size() && text.at(n) != QLatin1Char('\n') && fm.horizontalAdvance(text.left(n + 1)) <= width) ++n;
  // The whole text fitted on the first line, so there is nothing to break or elide.
  if (n >= text.size()) return text;
  const QString rest = text.mid(n).trimmed();
  return text.left(n) + QLatin1Char('\n') + fm.elidedText(QString(rest).replace(QLatin1Char('\n'), QLatin1Char(' ')), Qt::ElideRight, width);
}

}  // namespace

// ---- AI settings ----

AiSettingsPage::AiSettingsPage(engine::Engine& engine, engine::ui::WindowUi& ui, QWidget* parent)
    : QWidget(parent), engine_(engine), ui_(ui) {
  setObjectName(QStringLiteral("AiSettingsPage"));
  QVBoxLayout* v = nullptr;
  QWidget* content = pageFrame(this, QStringLiteral("AI 设置"), &v);
  v->addWidget(sectionTitle(QStringLiteral("问答功能配置"), content));
  auto* qa = new kit::SettingsGroup(content);
  struct SwitchSpec {
    QString title, subtitle;
    platform::PrefKey<bool> key;
  };
  const SwitchSpec specs[] = {
      {QStringLiteral("检索我的笔记"), QStringLiteral("优先结合你的思维导图与笔记内容作答"), settings::kUseKnowledgeBasePref},
      {QStringLiteral("生成巩固练习"), QStringLiteral("问答完毕后自动生成针对性练习题"), settings::kGenerateQuizPref},
      {QStringLiteral("导图提问涵盖上级分支"), QStringLiteral("在思维导图中问一问AI时，自动附加上层主题路径，定位更精准"),
       settings::kAskIncludeParentContextPref},
  };
  // The preference key is also the switch's object name and its index in switches_, so switchValue
  // and setSwitch are called with the stored key itself.
  for (const SwitchSpec& s : specs) {
    auto* row = qa->add(new kit::SwitchRow(s.title, s.subtitle));
    const QString key = s.key.key();
    row->setObjectName(key + QStringLiteral("_row"));
    row->switchButton()->setObjectName(key);
    row->bind(engine_.preferences(), s.key);
    switches_.insert(key, row);
  }
  v->addWidget(qa);
  v->addWidget(sectionTitle(QStringLiteral("模型行为与偏好"), content));
  auto* model = new kit::SettingsGroup(content);
  skills_ = model->addRow(QStringLiteral("管理芮可 Skills (标准化流程)"));
  skills_->setObjectName(QStringLiteral("skillsRow"));
  skills_->setAction([this] { openSkills(); });
  instruction_ = model->addRow(QStringLiteral("自定义指令"));
  instruction_->setObjectName(QStringLiteral("instructionRow"));
  instruction_->setAction([this] { openCustomInstruction(); });
  v->addWidget(model);
  v->addStretch(1);
  // Both calls write to rows, so they come after skills_ and instruction_ are created. The count
  // shows 0 until setActiveSkillCount is called with another number.
  setActiveSkillCount(0);
  loadSettings();
}

// Reads everything again from the store, so it can be called at any time after construction. A
// missing instruction counts as an empty one, and both show the hint instead of a text.
void AiSettingsPage::loadSettings() {
  auto& prefs = engine_.preferences();
  for (kit::SwitchRow* row : std::as_const(switches_)) row->reload();
  const QString current = prefs.getString(settings::kCurrentInstruction).value_or(QString());
  instruction_->setSubtitle(current.isEmpty() ? QStringLiteral("设置 AI 专属角色与语气预设")
                                              : elideTwoLines(current, kit::kitFont(12), 260));
}

bool AiSettingsPage::switchValue(const QString& key) const {
  auto* row = switches_.value(key);
  return row && row->isOn();
}

// Sets the row and writes the store itself. A key without a row here changes neither, so no stray
// preference is created.
void AiSettingsPage::setSwitch(const QString& key, bool on) {
  auto* row = switches_.value(key);
  if (!row) return;
  row->setOn(on);
  engine_.preferences().setBool(key, on);
}

QString AiSettingsPage::instructionSubtitle() const { return instruction_->subtitle(); }

void AiSettingsPage::setActiveSkillCount(int n) {
  skills_->setSubtitle(QStringLiteral("已启用 %1 个官方与自建问答流程技能，支持 @ 键入调用").arg(n));
}

void AiSettingsPage::openSkills() {
  engine::ui::Navigator* nav = navigatorOf(this);
  // The skill management page comes with the extension centre; until then nothing opens.
  if (auto page = ui_.createPage(QStringLiteral("skill_management")); page && nav) nav->push(std::move(page));
}

void AiSettingsPage::openCustomInstruction() {
  engine::ui::Navigator* nav = navigatorOf(this);
  // The new page has no parent, so it is made only when there is a navigator to hand it to.
  if (!nav) return;
  auto* page = new AiCustomInstructionPage(engine_, ui_);
  QPointer<AiSettingsPage> self(this);
  // Covers leaving by the back button: the editor may have deleted an entry without saving, and
  // the subtitle has to be read again then too.
  connect(page, &QObject::destroyed, this, [self] {
    if (self) self->loadSettings();
  });
  connect(page, &AiCustomInstructionPage::saved, this, [self] {
    if (self) self->loadSettings();
  });
  nav->push(page);
}

void AiSettingsPage::paintEvent(QPaintEvent*) {
  QPainter p(this);
  accounts::paintAccountBackground(p, this);
}

// ---- Custom instruction ----

AiCustomInstructionPage::AiCustomInstructionPage(engine::Engine& engine, engine::ui::WindowUi& ui, QWidget* parent)
    : QWidget(parent), engine_(engine), ui_(ui) {
  setObjectName(QStringLiteral("AiCustomInstructionPage"));
  setMaximumWidth(QWIDGETSIZE_MAX);
  QVBoxLayout* v = nullptr;
  QWidget* content = pageFrame(this, QStringLiteral("自定义指令"), &v);
  // On a wide window the column stops growing at 720, while the page around it still fills the
  // window.
  content->setMaximumWidth(720);
  v->addWidget(sectionTitle(QStringLiteral("系统级扮演设定 (System Prompt)"), content));
  kit::GlassTextFieldOptions o;
  o.hintText = QStringLiteral("例如：你是一个医学教授，请用通俗易懂且富有逻辑的语言解释...");
  o.maxLines = 5;
  o.minLines = 5;
  // Lets the highlighted row follow the typing. rebuildList needs list_ and listLayout_, which are
  // created further down, so the field must not get its text before they exist.
  o.onChanged = [this](const QString&) { rebuildList(); };
  field_ = new kit::AppGlassTextField(o, content);
  field_->setObjectName(QStringLiteral("instructionField"));
  v->addWidget(field_);
  v->addWidget(sectionTitle(QStringLiteral("历史预设记录"), content));
  list_ = new QWidget(content);
  listLayout_ = new QVBoxLayout(list_);
  listLayout_->setContentsMargins(0, 0, 0, 0);
  listLayout_->setSpacing(8);
  v->addWidget(list_);
  auto* save = new QPushButton(QStringLiteral("保存指令"), content);
  save->setObjectName(QStringLiteral("saveInstruction"));
  save->setMinimumHeight(44);
  connect(save, &QPushButton::clicked, this, [this] { saveCurrentInstruction(); });
  v->addSpacing(8);
  v->addWidget(save);
  v->addStretch(1);
  // saved_ is loaded before the field gets its text, because a change callback from setText would
  // already draw the list from it. The rebuild afterwards draws the list even if setText reports
  // no change, as with an empty instruction in an empty field.
  InstructionStore store(engine_.preferences());
  saved_ = store.saved();
  field_->setText(store.current());
  rebuildList();
}

QString AiCustomInstructionPage::fieldText() const { return field_->text(); }
void AiCustomInstructionPage::setFieldText(const QString& text) {
  field_->setText(text);
  rebuildList();
}

// Takes the full texts from the rows' "entry" property, since the labels hold shortened ones. With
// no rows it returns the placeholder's text, so an empty history gives one element, not an empty
// list.
QStringList AiCustomInstructionPage::shownEntries() const {
  QStringList out;
  for (QWidget* row : list_->findChildren<QWidget*>(QStringLiteral("entryRow"))) out << row->property("entry").toString();
  if (out.isEmpty())
    if (auto* empty = list_->findChild<QLabel*>(QStringLiteral("emptyHistory"))) out << empty->text();
  return out;
}

// The mark is read from the label's property, as the row keeps its own flag private. Returns an
// empty string when the field's text matches no saved entry.
QString AiCustomInstructionPage::markedEntry() const {
  for (QWidget* row : list_->findChildren<QWidget*>(QStringLiteral("entryRow")))
    if (auto* l = row->findChild<QLabel*>(QStringLiteral("entryText")); l && l->property("marked").toBool())
      return row->property("entry").toString();
  return {};
}

// Discards all rows and creates them again from saved_ and the field's text. Callers that change
// saved_ must call this afterwards, or the list keeps showing the old entries.
void AiCustomInstructionPage::rebuildList() {
  // takeAt only detaches the item from the layout, so item and widget are each disposed of here.
  while (QLayoutItem* item = listLayout_->takeAt(0)) {
    // A tap on a row leads here through pickEntry while that row's mouse handler is still running;
    // deleting it at once would pull the object from under the handler.
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }
  // Deleted later: take them out of the finders now.
  for (QWidget* w : list_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) w->setParent(nullptr);
  if (saved_.isEmpty()) {
    auto* empty = new QLabel(QStringLiteral("暂无历史记录"), list_);
    empty->setObjectName(QStringLiteral("emptyHistory"));
    listLayout_->addWidget(empty);
    return;
  }
  const QString current = field_->text();
  for (const QString& entry : saved_) {
    // Compared with the field as it stands, not with the stored instruction, and exactly: one
    // added space removes the mark.
    const bool marked = entry == current;
    // The callbacks hold their own copy of the entry, because saved_ is replaced on saving and
    // deleting.
    auto* row = new EntryRow(marked, [this, entry] { pickEntry(entry); }, list_);
    row->setProperty("entry", entry);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(14, 10, 8, 10);
    auto* text = new QLabel(row);
    text->setObjectName(QStringLiteral("entryText"));
    text->setWordWrap(true);
    text->setProperty("marked", marked);
    text->setFont(kit::kitFont(14, marked ? 600 : 400));
    // Measured with the label's own font, set just above: the marked row's heavier weight takes
    // more room. The tooltip keeps the full text.
    text->setText(elideTwoLines(entry, text->font(), 330));
    text->setToolTip(entry);
    auto* del = new QToolButton(row);
    del->setObjectName(QStringLiteral("deleteEntry"));
    del->setAutoRaise(true);
    del->setText(QStringLiteral("✕"));
    del->setToolTip(QStringLiteral("删除"));
    // The coroutine gets the entry by value, so it does not depend on this row, which a rebuild
    // can remove while the question is open.
    connect(del, &QToolButton::clicked, this, [this, entry] { engine_.spawn(confirmDelete(entry), this); });
    h->addWidget(text, 1);
    h->addWidget(del, 0, Qt::AlignVCenter);
    listLayout_->addWidget(row);
  }
}

// Only fills the field; the store stays as it is until the user saves.
void AiCustomInstructionPage::pickEntry(const QString& entry) { setFieldText(entry); }

void AiCustomInstructionPage::saveCurrentInstruction() {
  InstructionStore store(engine_.preferences());
  store.save(field_->text());
  // Read back from the store rather than edited here, so the list shows what the store made of the
  // save.
  saved_ = store.saved();
  ui_.showToast(QStringLiteral("自定义指令保存成功"), kit::ToastKind::Success);
  // Sent after the store is written, because the settings page answers by reading it again.
  // Popping comes last, so no member is used once the page is on its way out.
  Q_EMIT saved();
  if (auto* nav = navigatorOf(this)) nav->pop();
}

// Asks first, then removes the entry from the store and brings the field and the list into line
// with the result.
base::Task<> AiCustomInstructionPage::confirmDelete(QString entry) {
  const QString title = QStringLiteral("确认删除");
  const QString text = QStringLiteral("您确定要删除这条指令记录吗？\n\n\"") + entry + QStringLiteral("\"");
  QList<accounts::DialogChoice> choices;
  choices.append(accounts::DialogChoice{QStringLiteral("取消"), false, false, false});
  choices.append(accounts::DialogChoice{QStringLiteral("删除"), true, true, true});
  const auto answer = co_await accounts::askDialog(this, title, text, choices);
  // Closing the dialog without a choice and choosing to cancel both end here, with nothing
  // changed.
  if (!answer || !answer->toBool()) co_return;
  InstructionStore store(engine_.preferences());
  // The store also gets the field's text and tells by its result whether the field has to be
  // emptied; otherwise text being typed stays.
  if (store.remove(entry, field_->text())) field_->setText(QString());
  saved_ = store.saved();
  // Needed even when the field was left alone, since its change callback then does not run and the
  // deleted row would remain.
  rebuildList();
}

void AiCustomInstructionPage::paintEvent(QPaintEvent*) {
  QPainter p(this);
  accounts::paintAccountBackground(p, this);
}

// ---- Per-subject prompts ----

PromptSettingsPage::PromptSettingsPage(engine::Engine& engine, engine::ui::WindowUi& ui, QWidget* parent)
    : QWidget(parent), engine_(engine), ui_(ui) {
  setObjectName(QStringLiteral("PromptSettingsPage"));
  QVBoxLayout* v = nullptr;
  QWidget* content = pageFrame(this, QStringLiteral("专属 Prompt 管理"), &v);
  for (const QString& subject : presetSpecialties()) {
    // The map holds the full prompt, while the row below gets a two-line version; editing starts
    // from the map, so a shortened text is never saved back.
    prompts_.insert(subject, shownSpecialtyPrompt(engine_.preferences(), subject));
    auto* card = new kit::SettingsGroup(content);
    card->setObjectName(QStringLiteral("subjectCard"));
    card->setProperty("subject", subject);
    auto* row = card->addRow(subject, elideTwoLines(prompts_.value(subject), kit::kitFont(12), 300));
    auto* edit = new QToolButton;
    edit->setObjectName(QStringLiteral("editPrompt"));
    edit->setAutoRaise(true);
    edit->setText(QStringLiteral("✎"));
    edit->setToolTip(QStringLiteral("编辑"));
    row->setTrailingControl(edit);
    // The pencil and the row open the same dialog; the button takes its own clicks, so both need
    // connecting.
    connect(edit, &QToolButton::clicked, this, [this, subject] { engine_.spawn(showEditDialog(subject), this); });
    row->setAction([this, subject] { engine_.spawn(showEditDialog(subject), this); });
    row->setChevron(false);  // the pencil says what a tap does
    // Kept so that savePrompt can change this one subtitle without building the card again. The
    // lookup goes by name and can give null, which savePrompt checks.
    promptLabels_.insert(subject, row->findChild<QLabel*>(QStringLiteral("rowSubtitle")));
    v->addWidget(card);
  }
  v->addStretch(1);
}

QStringList PromptSettingsPage::subjects() const {
  QStringList out;
  for (QWidget* card : findChildren<QWidget*>(QStringLiteral("subjectCard"))) out << card->property("subject").toString();
  return out;
}

QString PromptSettingsPage::shownPrompt(const QString& subject) const { return prompts_.value(subject); }

// Updates the store, the copy in memory and the visible label together; leaving one out would make
// the row, the next dialog and the next start disagree.
void PromptSettingsPage::savePrompt(const QString& subject, const QString& text) {
  engine_.preferences().setString(settings::kSpecialtyPromptPrefix + subject, text);
  prompts_.insert(subject, text);
  if (QLabel* label = promptLabels_.value(subject)) label->setText(elideTwoLines(text, kit::kitFont(12), 300));
}

base::Task<> PromptSettingsPage::showEditDialog(QString subject) {
  // The page may be destroyed while the dialog is open, so after the wait it is reached only
  // through this guarded pointer.
  QPointer<PromptSettingsPage> self(this);
  QPointer<kit::AppGlassTextField> field;
  const QString current = prompts_.value(subject);
  // Held by name: GCC 12 destroys a capturing temporary of a co_await expression twice.
  kit::GlassDialogBuilder builder = [&field, current, subject](kit::GlassDialogRoute& route) {
    kit::GlassTextFieldOptions o;
    o.hintText = QStringLiteral("请输入针对该学科的特有知识组织逻辑，例如：必须包含大体观、镜下观等...");
    o.maxLines = 8;
    o.minLines = 8;
    auto* f = new kit::AppGlassTextField(o);
    f->setObjectName(QStringLiteral("promptField"));
    f->setText(current);
    field = f;
    // The button callbacks run after the builder has returned, so they copy plain pointers to the
    // route and the field instead of referring to its locals.
    auto* r = &route;
    auto* cancel = new kit::AppGlassDialogAction(QStringLiteral("取消"), [r] { r->close(); });
    auto* save = new kit::AppGlassDialogAction(
        QStringLiteral("保存"), [r, f] { r->close(QVariant(f->text())); }, true);
    save->setObjectName(QStringLiteral("savePrompt"));
    return new kit::AppGlassAlertDialog(QStringLiteral("编辑 ") + subject + QStringLiteral(" 的专属提示词"), f,
                                        QList<QWidget*>{cancel, save});
  };
  const auto answer = co_await kit::showAppGlassDialog(this, std::move(builder));
  // Stops if the page is gone, if the dialog ended without an answer or if the answer is not text;
  // cancelling closes the route without a value. An emptied field is still an answer and is saved
  // as an empty prompt.
  if (!self || !answer || !answer->canConvert<QString>()) co_return;
  self->savePrompt(subject, answer->toString());
  self->ui_.showToast(subject + QStringLiteral(" 专属提示词已保存"), kit::ToastKind::Success);
}

void PromptSettingsPage::paintEvent(QPaintEvent*) {
  QPainter p(this);
  accounts::paintAccountBackground(p, this);
}

}  // namespace hz::ai
