/*
 * Builds a two-tab page of skill cards and passes what the user does on a card to the extension
 * manager or the skill engine. The page keeps just the current tab and the set of unfolded ids;
 * whether a skill is enabled or mounted is asked of the manager and the engine while each card is
 * built. rebuild() is the centre: it drops the old cards, takes the tab's items from itemsOf() and
 * makes a new card() for each. The changed signals of both objects lead there, and so do tab
 * switches and unfolding. Cards are therefore never updated in place.
 */
#include "extensions/ui/skill_management_page.h"
#include "extensions/ui/tab_chip.h"

#include "assistant/chat/skill_engine.h"
#include "extensions/core/extension_manager.h"
#include "kit/ui/glass_dialog.h"
#include "kit/ui/settings_rows.h"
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
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace hz::extensions {

namespace {

const QColor kViolet(0x8B, 0x5C, 0xF6);

// Plain text is forced because QLabel otherwise guesses the format, and a skill name or prompt
// holding something like <b> would be shown as markup. The optional name becomes the object name
// by which the widget can be found.
QLabel* skillLabel(const QString& text, int px, bool bold, QWidget* parent, const char* name = nullptr) {
  auto* l = kit::sizedLabel(text, px, bold, parent);
  l->setWordWrap(true);
  l->setTextFormat(Qt::PlainText);
  if (name) l->setObjectName(QLatin1String(name));
  return l;
}

QLabel* captionLabel(const QString& text, QWidget* parent, const char* name = nullptr) {
  auto* l = skillLabel(text, 12, false, parent, name);
  kit::followTextColor(l, [](const kit::KitStyle& s) { return s.colors.textCaption; });
  return l;
}

// A skill card: the theme's card colour, a violet and thicker border while it is mounted.
class SkillCardFrame : public QWidget {
 public:
  // The mounted state is fixed for the life of the frame; mounting another skill shows once
  // rebuild() has made new cards.
  SkillCardFrame(bool active, QWidget* parent) : QWidget(parent), active_(active) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    const kit::KitStyle s = kit::styleFor(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double width = active_ ? 2.0 : 1.0;
    p.setPen(QPen(active_ ? kViolet : kit::withAlpha(s.colors.text, s.colors.dark ? 0.16 : 0.10), width));
    p.setBrush(s.colors.card);
    // A pen is centred on the path, so the rectangle is pulled in by half its width to keep the
    // whole stroke inside the widget: 1 px for the 2 px violet border, 0.5 px for the thin one.
    p.drawRoundedRect(QRectF(rect()).adjusted(width / 2, width / 2, -width / 2, -width / 2), 14, 14);
  }

 private:
  bool active_;
};


}  // namespace

// The fixed parts are made once here; body_ is the layout that rebuild() empties and refills, so
// it has to exist before the first rebuild at the end.
SkillManagementPage::SkillManagementPage(Deps deps, QWidget* parent) : QWidget(parent), deps_(std::move(deps)) {
  setObjectName(QStringLiteral("SkillManagementPage"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(20, 16, 20, 0);
  outer->setSpacing(12);
  auto* bar = new QHBoxLayout();
  bar->addWidget(skillLabel(QStringLiteral("芮可 Skills 管理"), 20, true, this, "skillPageTitle"), 1);
  auto* add = new QToolButton(this);
  add->setObjectName(QStringLiteral("skillPageAdd"));
  add->setText(QStringLiteral("＋"));
  add->setToolTip(QStringLiteral("自建 Skill 问答流程"));
  connect(add, &QToolButton::clicked, this, [this] { openEditor(std::nullopt); });
  bar->addWidget(add);
  auto* store = new QToolButton(this);
  store->setObjectName(QStringLiteral("skillPageStore"));
  store->setText(QStringLiteral("⊞"));
  store->setToolTip(QStringLiteral("扩展能力商店"));
  connect(store, &QToolButton::clicked, this, [this] {
    // The callback is looked up at the click, not captured, so one given later through
    // setCloseAndStore() takes effect.
    if (deps_.openStore) deps_.openStore();
  });
  bar->addWidget(store);
  outer->addLayout(bar);

  auto* tabs = new QHBoxLayout();
  tabs->setSpacing(8);
  const QStringList labels = {officialTabLabel(), QStringLiteral("我的自建技能")};
  // The loop index is the tab number: 0 lists the official skills, 1 the user's own. itemsOf() and
  // rebuild() rely on the same numbers, so the order of the labels must match them.
  for (int i = 0; i < labels.size(); ++i) {
    auto* chip = new TabChip(labels[i], this);
    connect(chip, &QAbstractButton::clicked, this, [this, i] { setTab(i); });
    chips_.push_back(chip);
    tabs->addWidget(chip);
  }
  tabs->addStretch(1);
  outer->addLayout(tabs);

  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* holder = new QWidget(scroll);
  body_ = new QVBoxLayout(holder);
  body_->setContentsMargins(0, 0, 0, 16);
  body_->setSpacing(10);
  scroll->setWidget(holder);
  outer->addWidget(scroll, 1);

  // Either object may be absent. Without a manager the page still builds, with no cards; without
  // an engine no skill counts as mounted.
  if (deps_.manager) connect(deps_.manager, &ExtensionManager::changed, this, &SkillManagementPage::rebuild);
  if (deps_.skills) connect(deps_.skills, &assistant::SkillEngine::changed, this, &SkillManagementPage::rebuild);
  rebuild();
}

QString SkillManagementPage::officialTabLabel() {
  // The count of what the tab lists (the fixed "(10)" was wrong with fourteen skills).
  return QStringLiteral("官方标准流程 (%1)").arg(assistant::officialSkills().size());
}

// Takes 0 or 1. It rebuilds even when the tab stays the same, which also puts the chips' checked
// state right again.
void SkillManagementPage::setTab(int tab) {
  tab_ = tab;
  rebuild();
}

// Returns copies, so the cards can be built without holding on to the manager's own items. No
// manager gives an empty list.
std::vector<ExtensionItem> SkillManagementPage::itemsOf(int tab) const {
  std::vector<ExtensionItem> out;
  if (!deps_.manager) return out;
  if (tab == 0) {
    // Both tests are needed here: the category drops automations, the id prefix drops skills that
    // did not come with the official set. The other tab needs the category test alone, as its
    // source is the user's items.
    for (const ExtensionItem& item : deps_.manager->allInstalledAndCustom())
      if (item.category == ExtensionCategory::skill && item.id.startsWith(QStringLiteral("official.skill."))) out.push_back(item);
  } else {
    for (const ExtensionItem& item : deps_.manager->userCustomItems())
      if (item.category == ExtensionCategory::skill) out.push_back(item);
  }
  return out;
}

QStringList SkillManagementPage::shownIds() const {
  QStringList ids;
  for (const ExtensionItem& item : itemsOf(tab_)) ids << item.id;
  return ids;
}

// After a rebuild an old card may still be a child of the page beside the new one with the same
// id, so cards marked gone are passed over. Null when the current tab has no such card.
QWidget* SkillManagementPage::cardOf(const QString& id) const {
  for (QWidget* w : findChildren<QWidget*>(QStringLiteral("skillCard")))
    if (w->property("itemId").toString() == id && !w->property("gone").toBool()) return w;
  return nullptr;
}

// Needs a manager. Switching off the mounted skill also unmounts it, so the chat is not left with
// a disabled skill; switching one on does not mount it. This two-argument form hides
// QWidget::setEnabled(bool), which has to be called with its class name on this page.
void SkillManagementPage::setEnabled(const QString& id, bool enabled) {
  deps_.manager->toggleExtension(id, enabled);
  if (!enabled && deps_.skills && deps_.skills->activeSkillId() == id) deps_.skills->selectSkill(std::nullopt);
}

// Unmounting leaves the page open, while mounting closes it through deps_.close. Selecting a skill
// replaces the one mounted before, as the engine has a single active id.
void SkillManagementPage::toggleMounted(const QString& id) {
  if (!deps_.skills) return;
  if (deps_.skills->activeSkillId() == id) {
    deps_.skills->selectSkill(std::nullopt);
    if (deps_.toast) deps_.toast(QStringLiteral("已取消挂载该技能"), false);
    return;
  }
  const ExtensionItem* item = deps_.manager->getById(id);
  deps_.skills->selectSkill(id);
  // The id stands in for the name when the manager does not know the skill.
  if (deps_.toast) deps_.toast(QStringLiteral("已挂载芮可技能 · ") + (item ? item->name : id), false);
  if (deps_.close) deps_.close();
}

void SkillManagementPage::toggleExpanded(const QString& id) {
  // remove() returns true when the id was in the set, so one call both tests and folds; only when
  // nothing was removed is the id added. Ids stay in the set across rebuilds and tab switches.
  if (!expanded_.remove(id)) expanded_.insert(id);
  rebuild();
}

// Needs a manager. With an item the editor works on that skill, with nullopt it starts a new one.
CustomSkillEditor* SkillManagementPage::openEditor(std::optional<ExtensionItem> item) {
  return openCustomSkillEditor(this, *deps_.manager, std::move(item), deps_.toast, SkillEditorVariant::skillPage);
}

// The id is taken by value because the coroutine outlives the click that started it: it is
// suspended while the dialog is open.
base::Task<> SkillManagementPage::confirmDelete(QString id) {
  // The page may be destroyed while the question is open, so this guard is tested after the wait,
  // before any member is touched.
  QPointer<SkillManagementPage> self(this);
  auto asking = kit::showAppGlassDialog(this, [](kit::GlassDialogRoute& route) -> QWidget* {
    auto* r = &route;
    auto* cancel = new kit::AppGlassDialogAction(QStringLiteral("取消"), [r] { r->close(QVariant(false)); });
    auto* remove = new kit::AppGlassDialogAction(QStringLiteral("删除"), [r] { r->close(QVariant(true)); }, false, true);
    remove->setObjectName(QStringLiteral("skillDeleteConfirm"));
    return new kit::AppGlassAlertDialog(QStringLiteral("删除自建 Skill"), QStringLiteral("确定要删除此自定义技能吗？删除后将无法恢复。"),
                                        {cancel, remove});
  });
  const std::optional<QVariant> answer = co_await asking;
  // Ends without deleting in three cases: the page is gone, the dialog closed without an answer,
  // or the answer was the cancel button's false.
  if (!self || !answer || !answer->toBool()) co_return;
  // Unmounted before the deletion, so the engine never has an active id whose skill no longer
  // exists.
  if (deps_.skills && deps_.skills->activeSkillId() == id) deps_.skills->selectSkill(std::nullopt);
  deps_.manager->deleteUserCustomItem(id);
  if (deps_.toast) deps_.toast(QStringLiteral("已删除自建技能"), false);
}

// Builds one card from the item and the present enabled and mounted states. It starts without a
// parent and gets one when rebuild() adds it to body_. The item is needed only during the call,
// since the click handlers take copies. Needs a manager.
QWidget* SkillManagementPage::card(const ExtensionItem& item, bool custom) {
  const bool enabled = deps_.manager->isEnabled(item.id);
  const bool active = deps_.skills && deps_.skills->activeSkillId() == item.id;
  auto* frame = new SkillCardFrame(active, nullptr);
  frame->setObjectName(QStringLiteral("skillCard"));
  // cardOf() finds a card by this property; the object name is the same for all cards.
  frame->setProperty("itemId", item.id);
  auto* v = new QVBoxLayout(frame);
  v->setContentsMargins(14, 12, 14, 12);
  v->setSpacing(6);
  auto* top = new QHBoxLayout();
  auto* middle = new QVBoxLayout();
  middle->setSpacing(4);
  middle->addWidget(skillLabel(item.name, 15, true, frame, "skillName"));
  auto* badges = new QHBoxLayout();
  badges->setSpacing(6);
  badges->addWidget(captionLabel(custom ? QStringLiteral("我的自建") : QStringLiteral("✓ 衡知册官方"), frame, "skillOrigin"));
  if (active) {
    auto* mounted = skillLabel(QStringLiteral("对话挂载中"), 12, true, frame, "skillMounted");
    kit::setTextColor(mounted, kViolet);
    badges->addWidget(mounted);
  }
  badges->addStretch(1);
  middle->addLayout(badges);
  if (!item.summary.isEmpty()) middle->addWidget(captionLabel(item.summary, frame, "skillSummary"));
  if (!item.tags.isEmpty()) {
    QStringList tags;
    for (const QString& t : item.tags) tags << QStringLiteral("#") + t;
    middle->addWidget(captionLabel(tags.join(QLatin1Char(' ')), frame, "skillTags"));
  }
  top->addLayout(middle, 1);
  auto* switchBox = new QVBoxLayout();
  kit::SettingsSwitchStyle switchStyle;
  switchStyle.size = QSize(58, 26);
  auto* toggle = new kit::SettingsSwitch(switchStyle, frame);
  toggle->setObjectName(QStringLiteral("skillSwitch"));
  toggle->setCheckable(true);
  toggle->setChecked(enabled);
  // The item reference points into a list local to rebuild(), so the handlers below capture this
  // copy of the id instead.
  const QString id = item.id;
  // clicked is sent for the user's click but not for setChecked(), so setting the initial state
  // cannot write back to the manager.
  connect(toggle, &QAbstractButton::clicked, this, [this, id](bool on) { setEnabled(id, on); });
  switchBox->addWidget(toggle, 0, Qt::AlignHCenter);
  switchBox->addWidget(captionLabel(enabled ? QStringLiteral("已启用") : QStringLiteral("已停用"), frame, "skillState"), 0,
                       Qt::AlignHCenter);
  top->addLayout(switchBox);
  v->addLayout(top);

  auto* lower = new QHBoxLayout();
  const bool open = expanded_.contains(item.id);
  auto* more = new QPushButton(open ? QStringLiteral("收起标准流程") : QStringLiteral("查看标准输出流程"), frame);
  more->setObjectName(QStringLiteral("skillExpand"));
  more->setFlat(true);
  more->setCursor(Qt::PointingHandCursor);
  connect(more, &QPushButton::clicked, this, [this, id] { toggleExpanded(id); });
  lower->addWidget(more);
  lower->addStretch(1);
  if (custom) {
    auto* edit = new QToolButton(frame);
    edit->setObjectName(QStringLiteral("skillEdit"));
    edit->setText(QStringLiteral("✎"));
    edit->setToolTip(QStringLiteral("编辑技能"));
    // The editor needs the whole item, as it was when the card was built; a change in the manager
    // reaches the button with the next rebuild.
    const ExtensionItem copy = item;
    connect(edit, &QToolButton::clicked, this, [this, copy] { openEditor(copy); });
    lower->addWidget(edit);
    auto* remove = new QToolButton(frame);
    remove->setObjectName(QStringLiteral("skillDelete"));
    remove->setText(QStringLiteral("🗑"));
    remove->setToolTip(QStringLiteral("删除自建技能"));
    connect(remove, &QToolButton::clicked, this, [this, id] { scope_.spawn(confirmDelete(id)); });
    lower->addWidget(remove);
  }
  auto* use = new QPushButton(active ? QStringLiteral("正在使用") : QStringLiteral("立即使用"), frame);
  use->setObjectName(QStringLiteral("skillUse"));
  // A skill that is switched off cannot be mounted from its card.
  use->setEnabled(enabled);
  use->setCursor(Qt::PointingHandCursor);
  kit::useTintedPill(use, kViolet);
  connect(use, &QPushButton::clicked, this, [this, id] { toggleMounted(id); });
  lower->addWidget(use);
  v->addLayout(lower);

  if (open) {
    v->addWidget(skillLabel(QStringLiteral("标准回复引导指令："), 12, true, frame));
    auto* prompt = skillLabel(item.skillDefinition ? item.skillDefinition->systemPromptTemplate : QStringLiteral("暂无指令详情"), 12,
                              false, frame, "skillPrompt");
    prompt->setTextInteractionFlags(Qt::TextSelectableByMouse);
    prompt->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    v->addWidget(prompt);
  }
  return frame;
}

void SkillManagementPage::rebuild() {
  // A click on a checkable chip flips it before the handler runs, so clicking the current tab
  // would leave it unchecked. Setting every chip from tab_ undoes that and keeps exactly one
  // checked.
  for (int i = 0; i < static_cast<int>(chips_.size()); ++i) {
    chips_[i]->setChecked(i == tab_);
    chips_[i]->update();
  }
  // Marked before the layout is cleared, so that cardOf() ignores these cards for as long as they
  // remain children of the page.
  for (QWidget* old : findChildren<QWidget*>(QStringLiteral("skillCard"))) old->setProperty("gone", true);
  kit::clearLayoutLater(body_);
  if (tab_ == 0) {
    body_->addWidget(captionLabel(QStringLiteral("官方 Skills 为写给 AI 的标准化临床/思维流程。在芮可输入框键入 @ 可直接呼出并挂载技能。"),
                                  nullptr, "skillNote"));
  }
  const std::vector<ExtensionItem> items = itemsOf(tab_);
  for (const ExtensionItem& item : items) body_->addWidget(card(item, tab_ == 1));
  if (tab_ == 1) {
    // An empty list gets a hint with the create button inside it, a filled one the button below
    // the cards. Both buttons carry the same object name, and each rebuild makes just one of them.
    if (items.empty()) {
      auto* empty = new QWidget();
      empty->setObjectName(QStringLiteral("skillEmpty"));
      auto* ev = new QVBoxLayout(empty);
      ev->setContentsMargins(0, 32, 0, 0);
      auto* title = skillLabel(QStringLiteral("暂无自建 Skill"), 16, true, empty);
      title->setAlignment(Qt::AlignCenter);
      auto* line = captionLabel(QStringLiteral("您可以创建专属于自己科室、复习节奏或答题风格的标准化流程指令。"), empty);
      line->setAlignment(Qt::AlignCenter);
      ev->addWidget(title);
      ev->addWidget(line);
      auto* create = new QPushButton(QStringLiteral("新建自定义 Skill"), empty);
      create->setObjectName(QStringLiteral("skillCreate"));
      kit::useTintedPill(create, kViolet);
      connect(create, &QPushButton::clicked, this, [this] { openEditor(std::nullopt); });
      ev->addWidget(create, 0, Qt::AlignHCenter);
      body_->addWidget(empty);
    } else {
      auto* create = new QPushButton(QStringLiteral("创建新的自定义技能"));
      create->setObjectName(QStringLiteral("skillCreate"));
      connect(create, &QPushButton::clicked, this, [this] { openEditor(std::nullopt); });
      body_->addWidget(create);
    }
  }
  // Takes up the spare height, so a short list stays at the top instead of spreading out.
  body_->addStretch(1);
  // Sent when the new cards are in place, so a receiver can call cardOf() at once. The first one
  // is sent from the constructor, before a caller can connect.
  Q_EMIT rebuilt();
}

}  // namespace hz::extensions
