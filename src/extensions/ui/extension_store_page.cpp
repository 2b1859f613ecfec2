/*
 * Runs the extension store: a tabbed, searchable list of cards from which extensions are fetched,
 * switched, removed, edited or opened in a detail sheet. One rebuild draws the list from the
 * chosen tab, the query, the cached catalogue and the manager's live state, so cards are replaced
 * rather than updated. Work that waits for the network or for an answer runs as coroutines, which
 * hold a weak pointer to the page and test it after waiting, before they touch members. The sheet
 * and the dialogs reach back through callbacks guarded in the same way. Without a manager the page
 * opens but has nothing to list.
 */
#include "extensions/ui/extension_store_page.h"

#include "base/log.h"
#include "engine/ui/navigator.h"
#include "extensions/core/content_pack_installer.h"
#include "extensions/core/extension_manager.h"
#include "extensions/ui/custom_dialogs.h"
#include "extensions/ui/extension_detail_sheet.h"
#include "extensions/ui/extension_visuals.h"
#include "extensions/ui/tab_chip.h"
#include "kit/ui/glass_dialog.h"
#include "kit/ui/kit_paint.h"
#include "kit/ui/tap_card.h"
#include "kit/ui/widget_style.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <utility>

namespace hz::extensions {

namespace {

// The values are positions in tabLabels() and chips_, so all three have to keep one order: kSkills
// is 3, the chip "extensionTab3" and the fourth label.
enum Tab { kAll = 0, kPlugins, kAutomations, kSkills, kMine };

// A substring test that ignores case; one hit in the name, the summary or a tag is enough. The
// query "Card" finds an item tagged "flashcards".
bool storeMatches(const ExtensionItem& item, const QString& query) {
  const QString q = query.toLower();
  if (item.name.toLower().contains(q) || item.summary.toLower().contains(q)) return true;
  for (const QString& tag : item.tags)
    if (tag.toLower().contains(q)) return true;
  return false;
}

// The workshop banners of the automation and skill tabs: a dark gradient in both themes.
class StoreBanner : public QWidget {
 public:
  StoreBanner(QColor accent, QWidget* parent) : QWidget(parent), accent_(accent) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(rect().topLeft(), rect().bottomRight());
    g.setColorAt(0, QColor(0x1E, 0x29, 0x3B));
    // The accent is mixed into a fixed navy, so the banner stays dark whatever the accent and the
    // theme are.
    g.setColorAt(1, kit::blendOver(kit::withAlpha(accent_, 0.45), QColor(0x0F, 0x17, 0x2A)));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(QRectF(rect()), 18, 18);
  }

 private:
  QColor accent_;
};

// A button on a banner: the banner is dark in both themes, so its buttons are light pills.
class BannerButton : public QPushButton {
 public:
  BannerButton(const QString& text, QColor fill, QWidget* parent) : QPushButton(parent), fill_(fill) {
    setText(text);
    setCursor(Qt::PointingHandCursor);
    // sizeHint() measures the text with this font, so it is set here, before a layout can ask.
    QFont f = font();
    f.setPixelSize(13);
    f.setBold(true);
    setFont(f);
  }
  // Room for the text plus 16 px on each side: a text 100 px wide gives a button of 132 by 34.
  QSize sizeHint() const override { return {fontMetrics().horizontalAdvance(text()) + 32, 34}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // darker(115) divides the colour's brightness by 1.15, so a value of 230 becomes 200 while the
    // button is held down.
    p.setBrush(isDown() ? fill_.darker(115) : fill_);
    p.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    p.setPen(QColor(0x0F, 0x17, 0x2A));
    p.drawText(rect(), Qt::AlignCenter, text());
  }

 private:
  QColor fill_;
};

QPushButton* bannerButton(const QString& text, const QColor& fill, QWidget* parent, const char* name) {
  auto* b = new BannerButton(text, fill, parent);
  b->setObjectName(QLatin1String(name));
  return b;
}

// A fixed colour instead of one that follows the theme, because the banner behind it does not
// change with the theme.
QLabel* storeBannerLabel(const QString& text, int px, bool bold, const QColor& color, QWidget* parent) {
  auto* l = extensionLabel(text, px, bold, parent);
  kit::setTextColor(l, color);
  return l;
}

QPushButton* storePill(const QString& text, const QColor& accent, QWidget* parent, const char* name) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(QLatin1String(name));
  b->setCursor(Qt::PointingHandCursor);
  kit::useTintedPill(b, accent);
  return b;
}

}  // namespace

QStringList ExtensionStorePage::tabLabels() {
  return {QStringLiteral("全部"), QStringLiteral("专项工具"), QStringLiteral("自动化流程"), QStringLiteral("芮可技能"),
          QStringLiteral("已获取/我的")};
}

// Builds the frame once: bar, search field, chips and scroll area. Later only the content of body_
// is replaced. chips_, scroll_ and body_ have to exist before anything can call rebuild(), which
// uses all three.
ExtensionStorePage::ExtensionStorePage(Deps deps, QWidget* parent)
    : QWidget(parent), deps_(std::move(deps)), scope_(base::AsyncScope::loggingAs(QStringLiteral("[ExtensionStorePage] "))) {
  setObjectName(QStringLiteral("ExtensionStorePage"));
  // The category only preselects a tab; the user can still move to the others.
  if (deps_.initialCategory) {
    switch (*deps_.initialCategory) {
      case ExtensionCategory::plugin: tab_ = kPlugins; break;
      case ExtensionCategory::automation: tab_ = kAutomations; break;
      case ExtensionCategory::skill: tab_ = kSkills; break;
    }
  }
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  auto* bar = new QHBoxLayout();
  bar->setContentsMargins(8, 8, 12, 0);
  auto* back = new QToolButton(this);
  back->setObjectName(QStringLiteral("extensionBack"));
  back->setText(QStringLiteral("‹"));
  back->setAutoRaise(true);
  connect(back, &QToolButton::clicked, this, [this] { engine::ui::Navigator::popIfTop(this); });
  auto* refreshButton = new QToolButton(this);
  refreshButton->setObjectName(QStringLiteral("extensionRefresh"));
  refreshButton->setText(QStringLiteral("⟳"));
  refreshButton->setToolTip(QStringLiteral("刷新扩展工具集与云端检查"));
  refreshButton->setAutoRaise(true);
  connect(refreshButton, &QToolButton::clicked, this, [this] { scope_.spawn(refresh()); });
  bar->addWidget(back);
  bar->addWidget(extensionLabel(QStringLiteral("扩展工具集"), 18, true, this, "extensionTitle"), 1);
  bar->addWidget(refreshButton);
  column->addLayout(bar);

  search_ = new QLineEdit(this);
  search_->setObjectName(QStringLiteral("extensionSearch"));
  search_->setPlaceholderText(QStringLiteral("搜索专项工具、自动化流程、芮可技能..."));
  search_->setClearButtonEnabled(true);
  search_->setMinimumHeight(36);
  // Typing and setSearch() both arrive here, so query_ mirrors the field.
  connect(search_, &QLineEdit::textChanged, this, [this](const QString& t) {
    query_ = t;
    rebuild();
  });
  auto* searchRow = new QHBoxLayout();
  searchRow->setContentsMargins(12, 6, 12, 0);
  searchRow->addWidget(search_);
  column->addLayout(searchRow);

  auto* chips = new QHBoxLayout();
  chips->setContentsMargins(12, 6, 12, 0);
  chips->setSpacing(8);
  const QStringList labels = tabLabels();
  for (int i = 0; i < labels.size(); ++i) {
    auto* chip = new TabChip(labels[i], this);
    chip->setObjectName(QStringLiteral("extensionTab%1").arg(i));
    // `i` is captured by value; a reference would dangle once the loop has ended.
    connect(chip, &QAbstractButton::clicked, this, [this, i] { setTab(i); });
    chips->addWidget(chip);
    chips_.push_back(chip);
  }
  chips->addStretch(1);
  column->addLayout(chips);

  auto* scroll = new QScrollArea(this);
  scroll_ = scroll;
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* host = new QWidget(scroll);
  body_ = new QVBoxLayout(host);
  body_->setContentsMargins(12, 10, 12, 12);
  body_->setSpacing(10);
  // QScrollArea::setWidget() turns on the widget's autoFillBackground, so it can be switched off
  // only after this call.
  scroll->setWidget(host);
  // The page's own colour shows behind the list.
  host->setAutoFillBackground(false);
  scroll->viewport()->setAutoFillBackground(false);
  column->addWidget(scroll, 1);

  if (deps_.manager) {
    // Initialised before the signal is connected and before the catalogue is read, so the first
    // list comes from a manager that is ready.
    deps_.manager->init();
    // Fetch progress, switches, installs and removals show at once.
    connect(deps_.manager, &ExtensionManager::changed, this, [this] { rebuild(); });
  }
  // Cards and banners take colours while they are built, so a new theme needs new widgets and not
  // just a repaint.
  kit::onThemeChange(this, [this] { rebuild(); });
  // Also makes the first build of the list.
  loadCatalog();
}

ExtensionStorePage::~ExtensionStorePage() {
  scope_.close();
  // The sheet is an overlay that acts on this page, so it must not stay up once the page goes.
  if (sheet_) sheet_->close();
}

void ExtensionStorePage::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), kit::pageBackground(this)); }

// An index without a chip is ignored: with five chips 0 to 4 are accepted, while -1 and 5 leave
// the tab as it was.
void ExtensionStorePage::setTab(int tab) {
  if (tab < 0 || tab >= static_cast<int>(chips_.size())) return;
  tab_ = tab;
  rebuild();
}

// Goes through the field, whose textChanged does the filtering. Setting the text it already holds
// emits nothing and so rebuilds nothing.
void ExtensionStorePage::setSearch(const QString& text) { search_->setText(text); }

// Renews the page's copy of the catalogue and redraws. Tabs and searches work on this copy without
// asking the manager again, so whatever may alter the catalogue (a fetch, a refresh, a removal, a
// saved item) has to end here.
void ExtensionStorePage::loadCatalog() {
  catalog_ = deps_.manager ? deps_.manager->fetchMarketCatalog() : std::vector<ExtensionItem>{};
  rebuild();
}

// Picks the tab's items first and then applies the search. kMine is read live from the manager;
// the other tabs come from the cached catalogue.
std::vector<ExtensionItem> ExtensionStorePage::filtered(int tab) const {
  std::vector<ExtensionItem> list;
  if (tab == kMine) {
    if (deps_.manager) list = deps_.manager->allInstalledAndCustom();
  } else {
    for (const ExtensionItem& item : catalog_) {
      // Each clause can reject only on its own tab. On kAll none of them applies, so the whole
      // catalogue passes.
      if ((tab == kPlugins && item.category != ExtensionCategory::plugin) ||
          (tab == kAutomations && item.category != ExtensionCategory::automation) ||
          (tab == kSkills && item.category != ExtensionCategory::skill))
        continue;
      list.push_back(item);
    }
  }
  // A query of nothing but spaces counts as no search here.
  if (query_.trimmed().isEmpty()) return list;
  std::vector<ExtensionItem> out;
  for (const ExtensionItem& item : list)
    if (storeMatches(item, query_)) out.push_back(item);
  return out;
}

// Uses the same filter as rebuild(), so the ids come in the order of the cards.
QStringList ExtensionStorePage::shownIds() const {
  QStringList ids;
  for (const ExtensionItem& item : filtered(tab_)) ids << item.id;
  return ids;
}

// Looks through the user's own items, then the catalogue, then what is installed. An own item
// therefore wins over a catalogue entry with the same id, and an installed item that has left the
// catalogue is still found.
std::optional<ExtensionItem> ExtensionStorePage::itemOf(const QString& id) const {
  if (deps_.manager)
    for (const ExtensionItem& own : deps_.manager->userCustomItems())
      if (own.id == id) return own;
  for (const ExtensionItem& item : catalog_)
    if (item.id == id) return item;
  if (deps_.manager)
    for (const ExtensionItem& item : deps_.manager->allInstalledAndCustom())
      if (item.id == id) return item;
  return std::nullopt;
}

// The card is made without a parent; the layout it is added to takes it over. Handlers capture the
// id or a copy of the item, because `item` refers into a list that rebuild() drops when it
// returns.
QWidget* ExtensionStorePage::itemCard(const ExtensionItem& item) {
  const QColor accent = accentOf(item.category);
  const QString id = item.id;
  auto* card = new AccentCard(accent, nullptr, [this, id] { openDetail(id); });
  card->setObjectName(QStringLiteral("extensionItem"));
  card->setProperty("itemId", id);
  auto* row = new QHBoxLayout(card);
  row->setContentsMargins(12, 10, 12, 10);
  row->setSpacing(12);
  row->addWidget(new IconTile(accent, glyphOf(item.category), 44, card), 0, Qt::AlignTop);
  auto* middle = new QVBoxLayout();
  middle->setSpacing(4);
  middle->addWidget(extensionLabel(item.name + (isVerified(item) ? QStringLiteral("  ✓") : QString()), 15, true, card, "extensionName"));
  auto* chips = new QHBoxLayout();
  chips->setSpacing(6);
  auto* kind = extensionLabel(kindLabel(item.category), 11, false, card, "extensionKind");
  kit::followTextColor(kind, [accent](const kit::KitStyle& s) { return kit::readableOn(accent, s.colors.card); });
  chips->addWidget(kind);
  if (isOwnItem(item)) chips->addWidget(extensionCaption(QStringLiteral("自建私有"), 11, card, "extensionOwn"));
  // A template and the user's saved version of it share a name: the cards say which is which.
  if (item.category == ExtensionCategory::automation && deps_.manager) {
    // A saved version names its template in "basedOn". An unofficial item based on
    // "official.automation.x" is marked as the user's version, and the official item is marked as
    // replaced when userCopyOf() finds a copy of it.
    const QString basedOn = base::jsonString(item.localConfig, "basedOn");
    if (!item.isOfficial && basedOn.startsWith(QStringLiteral("official.automation.")))
      chips->addWidget(extensionCaption(QStringLiteral("我的修改版"), 11, card, "extensionUserVersion"));
    else if (item.isOfficial && deps_.manager->userCopyOf(item.id))
      chips->addWidget(extensionCaption(QStringLiteral("官方原版 · 已由我的修改版替代"), 11, card, "extensionReplaced"));
  }
  if (isOwnItem(item) && item.category == ExtensionCategory::skill) {
    auto* edit = storePill(QStringLiteral("编辑指令"), accent, card, "extensionEditPrompt");
    const ExtensionItem copy = item;
    connect(edit, &QPushButton::clicked, this, [this, copy] { openSkillEditor(copy); });
    chips->addWidget(edit);
  }
  auto* more = storePill(QStringLiteral("了解更多"), accent, card, "extensionMore");
  connect(more, &QPushButton::clicked, this, [this, id] { openDetail(id); });
  chips->addWidget(more);
  chips->addStretch(1);
  middle->addLayout(chips);
  row->addLayout(middle, 1);

  ExtensionManager* manager = deps_.manager;
  // The card ends in one of three controls: a switch when installed, a percentage while
  // downloading, otherwise the fetch button. Installed is tested first, so fetching an installed
  // item again leaves its switch in place.
  if (manager && manager->isInstalled(id)) {
    auto* on = new QCheckBox(card);
    on->setObjectName(QStringLiteral("extensionSwitch"));
    on->setProperty("itemId", id);
    on->setChecked(manager->isEnabled(id));
    on->setAccessibleName(item.name + QStringLiteral(" 启用"));
    on->setToolTip(on->isChecked() ? QStringLiteral("暂时停用") : QStringLiteral("激活启用"));
    // The switch follows the registry: its change notice rebuilds the page.
    connect(on, &QCheckBox::clicked, this, [manager, id](bool checked) { manager->toggleExtension(id, checked); });
    row->addWidget(on, 0, Qt::AlignVCenter);
  } else if (manager && manager->isDownloading(id)) {
    // Cut to whole percent, so 0.999 shows as 99; a download without a figure yet shows as 0.
    const int percent = static_cast<int>(manager->getDownloadProgress(id).value_or(0.0) * 100);
    auto* progress = extensionLabel(QStringLiteral("⟳ ") + QString::number(percent) + QStringLiteral("%"), 12, true, card,
                                    "extensionProgress");
    progress->setProperty("itemId", id);
    progress->setProperty("percent", percent);
    kit::followTextColor(progress, [accent](const kit::KitStyle& s) { return kit::readableOn(accent, s.colors.card); });
    row->addWidget(progress, 0, Qt::AlignVCenter);
  } else {
    auto* get = storePill(QStringLiteral("获取"), accent, card, "extensionGet");
    get->setProperty("itemId", id);
    const ExtensionItem copy = item;
    // fetch() is a coroutine: the scope holds it while it waits, and the click handler returns.
    connect(get, &QPushButton::clicked, this, [this, copy] { scope_.spawn(fetch(copy)); });
    row->addWidget(get, 0, Qt::AlignVCenter);
  }
  return card;
}

// Meant for the two workshop tabs; any tab other than kAutomations gets the skill banner.
QWidget* ExtensionStorePage::banner(int tab) {
  const bool automations = tab == kAutomations;
  const QColor accent = accentOf(automations ? ExtensionCategory::automation : ExtensionCategory::skill);
  auto* box = new StoreBanner(accent, nullptr);
  box->setObjectName(automations ? QStringLiteral("extensionAutomationBanner") : QStringLiteral("extensionSkillBanner"));
  auto* v = new QVBoxLayout(box);
  v->setContentsMargins(18, 16, 18, 16);
  v->setSpacing(6);
  const QColor white(0xF8, 0xFA, 0xFC), soft(0xCB, 0xD5, 0xE1);
  auto* head = new QHBoxLayout();
  head->addWidget(storeBannerLabel(automations ? QStringLiteral("⟳") : QStringLiteral("✦"), 22, true, accent.lighter(140), box));
  head->addWidget(storeBannerLabel(automations ? QStringLiteral("医学自动化拼图工坊") : QStringLiteral("芮可专业技能工坊"), 17, true, white, box), 1);
  v->addLayout(head);
  v->addWidget(storeBannerLabel(automations ? QStringLiteral("闪卡复习 · 题目生成 · 错题追踪 · 病例思考自由拼接")
                                       : QStringLiteral("机制剖析 · 考点提炼 · 考官对练 · 病例推演 · 支持自建"),
                           12, true, accent.lighter(150), box));
  v->addWidget(storeBannerLabel(
      automations ? QStringLiteral("支持点阵画布、三次贝塞尔连线、流光试运行与细粒度参数调节，已全量植入官方 12 项经典流程模板。")
                  : QStringLiteral("支持自定义标准化回复引导指令。在此新建的技能将自动与芮可工作台及输入「@」快捷菜单无缝同步！"),
      12, false, soft, box));
  auto* buttons = new QHBoxLayout();
  buttons->setSpacing(8);
  if (automations) {
    if (deps_.editAutomation) {
      auto* canvas = bannerButton(QStringLiteral("进入拖拽拼图画布"), accent.lighter(150), box, "extensionNewAutomation");
      // nullopt asks the canvas for a new automation; the detail sheet passes an id through the
      // same callback.
      connect(canvas, &QAbstractButton::clicked, this, [this] { deps_.editAutomation(std::nullopt); });
      buttons->addWidget(canvas);
    }
    if (deps_.openRunHistory) {
      auto* runs = bannerButton(QStringLiteral("运行记录"), soft, box, "extensionRunHistory");
      connect(runs, &QAbstractButton::clicked, this, [this] { deps_.openRunHistory(); });
      buttons->addWidget(runs);
    }
  } else if (deps_.manager) {
    auto* add = bannerButton(QStringLiteral("新增芮可技能"), accent.lighter(150), box, "extensionNewSkill");
    // Without an item the editor starts on a new skill.
    connect(add, &QAbstractButton::clicked, this, [this] { openSkillEditor(std::nullopt); });
    buttons->addWidget(add);
  }
  buttons->addStretch(1);
  v->addLayout(buttons);
  return box;
}

// The wording has three cases. A search comes first and suggests another keyword, then the
// workshop tabs point to making an own item, and the remaining tabs only say that nothing is
// there.
QWidget* ExtensionStorePage::emptyState() {
  auto* box = new QWidget();
  box->setObjectName(QStringLiteral("extensionEmpty"));
  auto* v = new QVBoxLayout(box);
  v->setContentsMargins(0, 40, 0, 0);
  v->setSpacing(8);
  const bool searching = !query_.isEmpty();
  const bool workshop = tab_ == kAutomations || tab_ == kSkills;
  auto* badge = extensionLabel(QStringLiteral("◎"), 30, true, box);
  badge->setAlignment(Qt::AlignCenter);
  kit::followTextColor(badge, [](const kit::KitStyle& s) { return s.colors.textFaint; });
  v->addWidget(badge);
  // Built from the tab's label: with tab_ at 3 and no search the title reads "暂无芮可技能扩展".
  auto* title = extensionLabel(searching ? QStringLiteral("未找到相关扩展") : QStringLiteral("暂无") + tabLabels()[tab_] + QStringLiteral("扩展"),
                               16, true, box, "extensionEmptyTitle");
  title->setAlignment(Qt::AlignCenter);
  v->addWidget(title);
  QString lineText = QStringLiteral("当前分类暂无已发布的扩展内容");
  if (searching) lineText = QStringLiteral("换个关键词试试吧");
  else if (workshop) lineText = QStringLiteral("官方正在规划打磨中，未正式上线的功能保持留空。\n您可点击右上角创建自用专属能力。");
  auto* line = extensionCaption(lineText, 13, box, "extensionEmptyLine");
  line->setAlignment(Qt::AlignCenter);
  v->addWidget(line);
  if (!searching && workshop && deps_.manager) {
    // Only the automation and skill tabs get this far, so two accents are enough.
    auto* create = storePill(QStringLiteral("创建自用能力"), accentOf(tab_ == kSkills ? ExtensionCategory::skill : ExtensionCategory::automation),
                        box, "extensionCreateOwn");
    connect(create, &QPushButton::clicked, this, [this] { openCreateDialog(); });
    v->addWidget(create, 0, Qt::AlignHCenter);
  }
  return box;
}

// Draws the whole list anew. It runs for each keystroke, tab change, theme change and notice from
// the manager, so it has to work from current state alone.
void ExtensionStorePage::rebuild() {
  for (int i = 0; i < static_cast<int>(chips_.size()); ++i) {
    chips_[i]->setChecked(i == tab_);
    chips_[i]->update();
  }
  // Old cards can linger among the children until they are deleted. Without their itemId, a lookup
  // by id matches only the new cards.
  for (QWidget* old : findChildren<QWidget*>(QStringLiteral("extensionItem"))) old->setProperty("itemId", QVariant());
  // The list stays where the user left it: focus on a card that goes would pass to another card
  // and scroll to it, and cards shown only later would shrink the list for a moment.
  QWidget* list = scroll_->widget();
  // Only focus inside the list is moved. The search field lies outside it and keeps its focus, so
  // typing goes on through the rebuilds it causes.
  if (QWidget* focused = QApplication::focusWidget(); focused && list->isAncestorOf(focused)) scroll_->setFocus(Qt::OtherFocusReason);
  // Emptied with deferred deletion, since the rebuild may have been started by a click on a widget
  // in this very list.
  kit::clearLayoutLater(body_);
  const std::vector<ExtensionItem> items = filtered(tab_);
  // addWidget() has to come first because it gives the widget its parent; show() on a widget
  // without one would open a window of its own.
  const auto add = [this](QWidget* w) {
    body_->addWidget(w);
    w->show();
  };
  if (items.empty()) {
    add(emptyState());
  } else {
    // The banner needs both items below it and an empty search field; an empty tab shows the empty
    // state alone.
    if ((tab_ == kAutomations || tab_ == kSkills) && query_.isEmpty()) add(banner(tab_));
    for (const ExtensionItem& item : items) add(itemCard(item));
  }
  body_->addStretch(1);
  Q_EMIT rebuilt();
}

// Fetches one item, reports by toast and renews the list on success. The item is taken by value so
// that it lives in the coroutine's frame while the caller's copy may go. An item already
// downloading is left alone without a message.
base::Task<> ExtensionStorePage::fetch(ExtensionItem item) {
  if (!deps_.manager || deps_.manager->isDownloading(item.id)) co_return;
  QPointer<ExtensionStorePage> self(this);
  if (deps_.toast) deps_.toast(QStringLiteral("正在获取内容..."), false);
  QString failure;
  // The server offers an older version than the installed one: installed only when the user
  // says to go back to it.
  std::optional<std::pair<QString, QString>> older;
  try {
    // The page may be gone when this wait ends. The handlers run before `self` is tested, so they
    // use only the frame's own variables and not deps_.
    auto installing = deps_.manager->installExtension(item);
    co_await installing;
  } catch (const ContentPackOlder& e) {
    // A handler may not contain co_await, so the two versions are only noted here and the question
    // is asked after the try block.
    older = std::make_pair(e.offered(), e.installedVersion());
    failure = e.message();
  } catch (const ContentPackError& e) {
    failure = e.message();  // says what was wrong with the package
  } catch (const std::exception& e) {
    base::logLine(QStringLiteral("[ExtensionStorePage] 获取失败 ") + item.id + QStringLiteral(": ") + QString::fromUtf8(e.what()));
    failure = QStringLiteral("获取失败，请检查网络后重试");
  } catch (...) {
    failure = QStringLiteral("获取失败，请检查网络后重试");
  }
  // From here on members are used, which is valid only while the page exists.
  if (!self) co_return;
  // (The answer is kept in the frame's own scope: GCC 12 ends the locals of a nested block
  // that holds a co_await in a declaration too early.)
  bool back = false;
  if (older) {
    auto asking = askGoBack(item.name, older->first, older->second);
    back = co_await asking;
    if (!self) co_return;
    if (back) {
      // If the user keeps the installed version, the text noted above stays in `failure` and is
      // shown as the outcome. Going back clears it, so only the second attempt decides, this time
      // with the older version allowed.
      failure.clear();
      try {
        auto installing = deps_.manager->installExtension(item, {}, true);
        co_await installing;
      } catch (const ContentPackError& e) {
        failure = e.message();
      } catch (const std::exception& e) {
        base::logLine(QStringLiteral("[ExtensionStorePage] 获取失败 ") + item.id + QStringLiteral(": ") + QString::fromUtf8(e.what()));
        failure = QStringLiteral("获取失败，请检查网络后重试");
      }
      if (!self) co_return;
    }
  }
  // An empty `failure` stands for success, and picks both the text and the error flag of the
  // toast.
  if (deps_.toast) deps_.toast(failure.isEmpty() ? item.name + QStringLiteral(" 获取成功") : failure, !failure.isEmpty());
  if (failure.isEmpty()) loadCatalog();
}

// Asks whether to install the older version. Only the second button gives true; keeping the
// current one, closing the dialog without an answer, or losing the page all give false.
base::Task<bool> ExtensionStorePage::askGoBack(QString name, QString offered, QString installed) {
  QPointer<ExtensionStorePage> self(this);
  // The three texts go in with one arg() call, which replaces them in a single pass: a name that
  // itself contains "%2" stays as it is.
  const QString text = QStringLiteral("云端提供的「%1」版本 %2 低于已安装的 %3。退回旧版本后，将使用该版本的内容。").arg(name, offered, installed);
  // With the detail sheet open the dialog is opened from the sheet, otherwise from the page.
  QWidget* context = sheetContent_ ? static_cast<QWidget*>(sheetContent_) : this;
  auto asking = kit::showAppGlassDialog(context, [text](kit::GlassDialogRoute& route) -> QWidget* {
    auto* r = &route;
    auto* keep = new kit::AppGlassDialogAction(QStringLiteral("保留当前版本"), [r] { r->close(QVariant(false)); });
    auto* back = new kit::AppGlassDialogAction(QStringLiteral("退回旧版本"), [r] { r->close(QVariant(true)); }, false, true);
    back->setObjectName(QStringLiteral("extensionGoBackConfirm"));
    return new kit::AppGlassAlertDialog(QStringLiteral("退回旧版本"), text, {keep, back});
  });
  const std::optional<QVariant> answer = co_await asking;
  co_return self && answer && answer->toBool();
}

// Checks for updates, then for changed packs, and then redraws. Both checks are optional and a
// failed update does not stop the pack check; its message is kept for the end.
base::Task<> ExtensionStorePage::refresh() {
  QPointer<ExtensionStorePage> self(this);
  if (deps_.toast) deps_.toast(QStringLiteral("正在同步扩展工具集..."), false);
  // Starts as a success, so a page without an update check reports a plain refresh.
  HotUpdateResult result{true, {}};
  if (deps_.checkUpdates) {
    auto checking = deps_.checkUpdates();
    result = co_await checking;
  }
  if (!self) co_return;
  // The packs too: one whose server copy changed is fetched again (its failures are logged).
  if (deps_.checkPacks) {
    auto packs = deps_.checkPacks();
    co_await packs;
  }
  if (!self) co_return;
  loadCatalog();
  // A failed update is said as such: the catalogue stays as it was.
  if (!deps_.toast) co_return;
  if (result.success) deps_.toast(QStringLiteral("扩展工具集已刷新"), false);
  else deps_.toast(result.message.isEmpty() ? QStringLiteral("内容更新失败，请稍后重试") : result.message, true);
}

// Asks first and gives true only after the item was removed. An unknown id, a refusal or a closed
// dialog gives false and changes nothing.
base::Task<bool> ExtensionStorePage::remove(QString id) {
  if (!deps_.manager) co_return false;
  const std::optional<ExtensionItem> item = itemOf(id);
  if (!item) co_return false;
  QPointer<ExtensionStorePage> self(this);
  // Own items are deleted for good, others are uninstalled and can be fetched again. An id
  // starting with "official." takes the second way even if the item counts as the user's own.
  const bool own = isOwnItem(*item) && !item->id.startsWith(QStringLiteral("official."));
  const QString title = own ? QStringLiteral("删除自建能力") : QStringLiteral("移除扩展");
  const QString text = own ? QStringLiteral("确定要删除「") + item->name + QStringLiteral("」吗？删除后将无法恢复，登录同一账号的其他设备上也会一并删除。")
                           : QStringLiteral("确定要移除「") + item->name + QStringLiteral("」吗？其本地内容将被清除，之后可随时重新获取。");
  QWidget* context = sheetContent_ ? static_cast<QWidget*>(sheetContent_) : this;
  auto asking = kit::showAppGlassDialog(context, [title, text](kit::GlassDialogRoute& route) -> QWidget* {
    auto* r = &route;
    auto* cancel = new kit::AppGlassDialogAction(QStringLiteral("取消"), [r] { r->close(QVariant(false)); });
    auto* yes = new kit::AppGlassDialogAction(QStringLiteral("移除"), [r] { r->close(QVariant(true)); }, false, true);
    yes->setObjectName(QStringLiteral("extensionRemoveConfirm"));
    return new kit::AppGlassAlertDialog(title, text, {cancel, yes});
  });
  const std::optional<QVariant> answer = co_await asking;
  // `self` is tested first, because the page can go while the question is open; an answer without
  // a value counts as no.
  if (!self || !answer || !answer->toBool()) co_return false;
  if (own) deps_.manager->deleteUserCustomItem(id);
  else deps_.manager->uninstallExtension(id);
  // The sheet would still show the removed item, so it goes before the list is renewed.
  if (sheet_) sheet_->close();
  if (deps_.toast) deps_.toast(QStringLiteral("已移除"), false);
  loadCatalog();
  co_return true;
}

// Opens the sheet for an item and returns its content, or null without a manager or for an unknown
// id. A sheet that is already open is closed first, so there is one at a time.
ExtensionDetailSheet* ExtensionStorePage::openDetail(const QString& id) {
  if (!deps_.manager) return nullptr;
  const std::optional<ExtensionItem> item = itemOf(id);
  if (!item) return nullptr;
  if (sheet_) sheet_->close();
  QPointer<ExtensionStorePage> self(this);
  ExtensionDetailSheet::Actions a;
  // The sheet's callbacks hold the page weakly and do nothing once it is gone.
  a.fetch = [self](const ExtensionItem& it) {
    if (self) self->scope_.spawn(self->fetch(it));
  };
  a.remove = [self](const QString& itemId) {
    // The lambda captures nothing and takes its data as parameters: those are copied into the
    // coroutine's frame, while captures would vanish with the lambda at the end of this statement.
    // It also drops the bool that remove() returns.
    if (self) self->scope_.spawn([](QPointer<ExtensionStorePage> page, QString target) -> base::Task<> {
      if (!page) co_return;
      auto removing = page->remove(target);
      co_await removing;
    }(self, itemId));
  };
  // An action the page cannot carry out stays empty, and the sheet then shows no button for it.
  if (deps_.runAutomation)
    a.runAutomation = [self](const ExtensionItem& it) {
      if (self) self->scope_.spawn(self->run(it));
    };
  if (deps_.editAutomation)
    a.editAutomation = [self](const ExtensionItem& it) {
      if (self) self->deps_.editAutomation(it.id);
    };
  a.editPrompt = [self](const ExtensionItem& it) {
    if (self) self->openSkillEditor(it);
  };
  if (deps_.openUrl)
    a.openDocs = [self](const QString& itemId) {
      if (self) self->openItemDocs(itemId);
    };
  if (deps_.submitReview)
    a.submitReview = [self](const ExtensionItem& it) {
      if (self) self->deps_.submitReview(it);
    };
  ExtensionManager* manager = deps_.manager;
  // At most 85% of the window: 1000 px allows 850. For a low window the builder below raises the
  // cap to 240, so 200 px gives 240 and not 170.
  const int maxHeight = static_cast<int>((window() ? window()->height() : height()) * 0.85);
  ExtensionDetailSheet* content = nullptr;
  // The builder writes to the local `content` by reference, so it has to run before this call
  // returns; the pointer is read right after.
  sheet_ = kit::openAppGlassModalPopup(this, [&content, manager, item, a, maxHeight](kit::GlassSheetRoute& route) -> QWidget* {
    ExtensionDetailSheet::Actions actions = a;
    QPointer<kit::GlassSheetRoute> r(&route);
    // The route may have ended before the sheet asks to close, hence the weak pointer.
    actions.close = [r] {
      if (r) r->close();
    };
    content = new ExtensionDetailSheet(*manager, *item, std::move(actions), std::max(240, maxHeight));
    return content;
  });
  sheetContent_ = content;
  return content;
}

ExtensionDetailSheet* ExtensionStorePage::detailSheet() const { return sheetContent_.data(); }

// Runs an automation and reports only a failure. The item is taken by value, because the caller's
// copy belongs to a button of the sheet that is closed here.
base::Task<> ExtensionStorePage::run(ExtensionItem item) {
  QPointer<ExtensionStorePage> self(this);
  if (deps_.toast) deps_.toast(QStringLiteral("正在运行「") + item.name + QStringLiteral("」，含 AI 生成的步骤需要几十秒…"), false);
  // The sheet is an overlay above the pages: the run's pages open where this page is, so it
  // goes first (a page pushed under it would stay hidden behind it).
  if (sheet_) sheet_->close();
  // The item is moved away in this call, so its name had to be used for the toast before.
  auto running = deps_.runAutomation(this, std::move(item));
  const std::optional<QString> failure = co_await running;
  if (!self) co_return;
  // No value means the run has nothing to report.
  if (failure && deps_.toast) deps_.toast(*failure, true);
}

// Opens the create dialog and returns it, or null without a manager. The builder sets `dialog` by
// reference and so has to run within the open call.
CreateCustomDialog* ExtensionStorePage::openCreateDialog() {
  if (!deps_.manager) return nullptr;
  CreateCustomDialog* dialog = nullptr;
  ExtensionManager* manager = deps_.manager;
  auto toast = deps_.toast;
  QPointer<ExtensionStorePage> self(this);
  const bool canvas = static_cast<bool>(deps_.editAutomation);
  kit::GlassDialogOptions options;
  options.maxWidth = 480;
  kit::openAppGlassDialog(
      this,
      [&dialog, manager, toast, self, canvas](kit::GlassDialogRoute& route) -> QWidget* {
        dialog = new CreateCustomDialog(*manager, toast, canvas);
        QPointer<kit::GlassDialogRoute> r(&route);
        QObject::connect(dialog, &CreateCustomDialog::finished, &route, [r, self](bool created) {
          // The dialog closes whether or not something was made; the list is renewed only for a
          // new item.
          if (r) r->close(std::nullopt);
          if (created && self) self->loadCatalog();
        });
        QObject::connect(dialog, &CreateCustomDialog::canvasAsked, &route, [r, self] {
          // Closed first, so the canvas does not open behind the dialog.
          if (r) r->close(std::nullopt);
          if (self && self->deps_.editAutomation) self->deps_.editAutomation(std::nullopt);
        });
        return dialog;
      },
      options);
  return dialog;
}

// Opens the editor on the given skill, or on a new one for nullopt. The list is renewed by the
// callback that runs after a save, so leaving without saving does not touch it.
CustomSkillEditor* ExtensionStorePage::openSkillEditor(std::optional<ExtensionItem> item) {
  if (!deps_.manager) return nullptr;
  QPointer<ExtensionStorePage> self(this);
  return openCustomSkillEditor(this, *deps_.manager, std::move(item), deps_.toast, SkillEditorVariant::centre, [self] {
    if (self) self->loadCatalog();
  });
}

// Opens the item's page on the site, whose address is siteBase, "/extensions/" and the id. Without
// openUrl nothing happens.
void ExtensionStorePage::openItemDocs(const QString& id) {
  if (!deps_.openUrl) return;
  const QString address = deps_.siteBase + QStringLiteral("/extensions/") + id;
  try {
    // False from openUrl means that no browser opened, so the toast gives the address for the user
    // to visit by hand.
    if (!deps_.openUrl(QUrl(address)) && deps_.toast) deps_.toast(QStringLiteral("无法打开浏览器，请访问: ") + address, true);
  } catch (const std::exception& e) {
    if (deps_.toast) deps_.toast(QStringLiteral("打开官网页面失败: ") + QString::fromUtf8(e.what()), true);
  }
}

}  // namespace hz::extensions
