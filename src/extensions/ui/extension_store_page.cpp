#include "extensions/ui/extension_store_page.h"
#include "extensions/ui/tab_chip.h"

#include "base/describe_exception.h"
#include "engine/ui/navigator.h"
#include "extensions/core/content_pack_installer.h"
#include "extensions/core/extension_manager.h"
#include "kit/ui/tap_card.h"
#include "kit/ui/widget_style.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace hz::extensions {

namespace {

enum Tab { kAll = 0, kPlugins, kAutomations, kSkills, kMine };

QColor accentOf(ExtensionCategory c) {
  switch (c) {
    case ExtensionCategory::skill: return QColor(0x8B, 0x5C, 0xF6);
    case ExtensionCategory::automation: return QColor(0x10, 0xB9, 0x81);
    case ExtensionCategory::plugin: break;
  }
  return QColor(0x3B, 0x82, 0xF6);
}

QString kindLabel(ExtensionCategory c) {
  switch (c) {
    case ExtensionCategory::skill: return QStringLiteral("芮可技能");
    case ExtensionCategory::automation: return QStringLiteral("自动化流程");
    case ExtensionCategory::plugin: break;
  }
  return QStringLiteral("专项工具");
}

// A card in the theme's card colour, its border tinted with the item's accent.
class Card : public QWidget {
 public:
  Card(QColor accent, QWidget* parent) : QWidget(parent), accent_(accent) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    const kit::KitStyle s = kit::styleFor(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(kit::withAlpha(accent_, s.colors.dark ? 0.45 : 0.25), 1));
    p.setBrush(s.colors.card);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
  }

 private:
  QColor accent_;
};

// The item's kind as a tile in its accent colour.
class IconTile : public QWidget {
 public:
  IconTile(QColor accent, QString glyph, QWidget* parent) : QWidget(parent), accent_(accent), glyph_(std::move(glyph)) {
    setFixedSize(44, 44);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const kit::KitStyle s = kit::styleFor(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(kit::blendOver(kit::withAlpha(accent_, s.colors.dark ? 0.28 : 0.14), s.colors.card));
    p.drawRoundedRect(QRectF(rect()), 12, 12);
    QFont f = font();
    f.setPixelSize(20);
    f.setBold(true);
    p.setFont(f);
    p.setPen(kit::readableOn(accent_, s.colors.card, 3.0));
    p.drawText(rect(), Qt::AlignCenter, glyph_);
  }

 private:
  QColor accent_;
  QString glyph_;
};


QString glyphOf(ExtensionCategory c) {
  switch (c) {
    case ExtensionCategory::skill: return QStringLiteral("✦");
    case ExtensionCategory::automation: return QStringLiteral("⟳");
    case ExtensionCategory::plugin: break;
  }
  return QStringLiteral("▣");
}

QLabel* label(const QString& t, int px, bool bold, QWidget* parent, const char* name = nullptr) {
  auto* l = kit::sizedLabel(t, px, bold, parent);
  l->setWordWrap(true);
  if (name) l->setObjectName(QLatin1String(name));
  return l;
}


bool matches(const ExtensionItem& item, const QString& query) {
  const QString q = query.toLower();
  if (item.name.toLower().contains(q) || item.summary.toLower().contains(q)) return true;
  for (const QString& tag : item.tags)
    if (tag.toLower().contains(q)) return true;
  return false;
}

}  // namespace

const std::vector<ContentPackEntry>& officialContentPacks() {
  static const std::vector<ContentPackEntry> packs = {
      {QStringLiteral("official.plugin.heart_sound"), QStringLiteral("心音听诊题库")},
      {QStringLiteral("official.plugin.lung_sound"), QStringLiteral("呼吸音听诊题库")},
      {QStringLiteral("official.plugin.abg_training"), QStringLiteral("血气分析病例库")},
      {QStringLiteral("official.plugin.neurolab"), QStringLiteral("神经定位图谱")},
  };
  return packs;
}

QStringList ExtensionStorePage::tabLabels() {
  return {QStringLiteral("全部"), QStringLiteral("专项工具"), QStringLiteral("自动化流程"), QStringLiteral("芮可技能"),
          QStringLiteral("已获取/我的")};
}

ExtensionStorePage::ExtensionStorePage(Deps deps, QWidget* parent)
    : QWidget(parent), deps_(std::move(deps)), scope_(base::AsyncScope::loggingAs(QStringLiteral("[ExtensionStorePage] "))) {
  setObjectName(QStringLiteral("ExtensionStorePage"));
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
  auto* refresh = new QToolButton(this);
  refresh->setObjectName(QStringLiteral("extensionRefresh"));
  refresh->setText(QStringLiteral("⟳"));
  refresh->setToolTip(QStringLiteral("刷新扩展工具集与云端检查"));
  refresh->setAutoRaise(true);
  connect(refresh, &QToolButton::clicked, this, [this] {
    rebuild();
    if (deps_.toast) deps_.toast(QStringLiteral("扩展工具集已刷新"), false);
  });
  bar->addWidget(back);
  bar->addWidget(label(QStringLiteral("扩展工具集"), 18, true, this, "extensionTitle"), 1);
  bar->addWidget(refresh);
  column->addLayout(bar);

  search_ = new QLineEdit(this);
  search_->setObjectName(QStringLiteral("extensionSearch"));
  search_->setPlaceholderText(QStringLiteral("搜索专项工具、自动化流程、芮可技能..."));
  search_->setClearButtonEnabled(true);
  search_->setMinimumHeight(36);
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
    connect(chip, &QAbstractButton::clicked, this, [this, i] { setTab(i); });
    chips->addWidget(chip);
    chips_.push_back(chip);
  }
  chips->addStretch(1);
  column->addLayout(chips);

  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* host = new QWidget(scroll);
  body_ = new QVBoxLayout(host);
  body_->setContentsMargins(12, 10, 12, 12);
  body_->setSpacing(10);
  scroll->setWidget(host);
  column->addWidget(scroll, 1);

  if (deps_.manager) {
    deps_.manager->init();
    connect(deps_.manager, &ExtensionManager::changed, this, [this] { rebuild(); });
  }
  kit::onThemeChange(this, [this] { rebuild(); });
}

ExtensionStorePage::~ExtensionStorePage() { scope_.close(); }

void ExtensionStorePage::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), palette().window()); }

void ExtensionStorePage::setTab(int tab) {
  if (tab < 0 || tab >= static_cast<int>(chips_.size())) return;
  tab_ = tab;
  rebuild();
}

void ExtensionStorePage::setSearch(const QString& text) { search_->setText(text); }

std::vector<ExtensionItem> ExtensionStorePage::catalog() const {
  if (!deps_.manager) return {};
  // The registry's own items first, then those of the content update it has not got yet.
  OrderedItems out;
  for (const ExtensionItem& item : deps_.manager->allInstalledAndCustom())
    if (item.source != ExtensionSource::userCustom) out.put(item);
  for (const ExtensionItem& item : deps_.manager->remoteCatalog())
    if (!out.contains(item.id)) out.put(item);
  return out.values();
}

std::vector<ExtensionItem> ExtensionStorePage::filtered(int tab) const {
  std::vector<ExtensionItem> list;
  if (tab == kMine) {
    if (deps_.manager) list = deps_.manager->allInstalledAndCustom();
  } else {
    for (const ExtensionItem& item : catalog()) {
      if ((tab == kPlugins && item.category != ExtensionCategory::plugin) ||
          (tab == kAutomations && item.category != ExtensionCategory::automation) ||
          (tab == kSkills && item.category != ExtensionCategory::skill))
        continue;
      list.push_back(item);
    }
  }
  if (query_.trimmed().isEmpty()) return list;
  std::vector<ExtensionItem> out;
  for (const ExtensionItem& item : list)
    if (matches(item, query_)) out.push_back(item);
  return out;
}

QStringList ExtensionStorePage::shownIds() const {
  QStringList ids;
  for (const ExtensionItem& item : filtered(tab_)) ids << item.id;
  return ids;
}

QWidget* ExtensionStorePage::itemCard(const ExtensionItem& item) {
  const QColor accent = accentOf(item.category);
  auto* card = new Card(accent, nullptr);
  card->setObjectName(QStringLiteral("extensionItem"));
  card->setProperty("itemId", item.id);
  auto* row = new QHBoxLayout(card);
  row->setContentsMargins(12, 10, 12, 10);
  row->setSpacing(12);
  row->addWidget(new IconTile(accent, glyphOf(item.category), card), 0, Qt::AlignTop);
  auto* middle = new QVBoxLayout();
  middle->setSpacing(4);
  const bool official = item.source != ExtensionSource::userCustom && item.isOfficial;
  middle->addWidget(label(item.name + (official ? QStringLiteral("  ✓") : QString()), 15, true, card, "extensionName"));
  auto* chips = new QHBoxLayout();
  chips->setSpacing(6);
  auto* kind = label(kindLabel(item.category), 11, false, card, "extensionKind");
  kit::followTextColor(kind, [accent](const kit::KitStyle& s) { return kit::readableOn(accent, s.colors.card); });
  chips->addWidget(kind);
  if (item.source == ExtensionSource::userCustom) {
    auto* own = label(QStringLiteral("自建私有"), 11, false, card);
    kit::followTextColor(own, [](const kit::KitStyle& s) { return s.colors.textCaption; });
    chips->addWidget(own);
  }
  chips->addStretch(1);
  middle->addLayout(chips);
  if (!item.summary.isEmpty()) {
    auto* summary = label(item.summary, 12, false, card);
    kit::followTextColor(summary, [](const kit::KitStyle& s) { return s.colors.textCaption; });
    middle->addWidget(summary);
  }
  row->addLayout(middle, 1);
  if (item.source == ExtensionSource::userCustom && item.category != ExtensionCategory::plugin && deps_.submitReview) {
    auto* offer = new QPushButton(QStringLiteral("提交收编"), card);
    offer->setObjectName(QStringLiteral("extensionSubmitReview"));
    offer->setProperty("itemId", item.id);
    kit::useTintedPill(offer, accent);
    const ExtensionItem copy = item;
    connect(offer, &QPushButton::clicked, this, [this, copy] { deps_.submitReview(copy); });
    row->addWidget(offer, 0, Qt::AlignVCenter);
  }
  if (item.category == ExtensionCategory::automation && deps_.editAutomation) {
    auto* edit = new QPushButton(QStringLiteral("编辑"), card);
    edit->setObjectName(QStringLiteral("extensionEditAutomation"));
    edit->setProperty("itemId", item.id);
    kit::useTintedPill(edit, accent);
    const QString id = item.id;
    connect(edit, &QPushButton::clicked, this, [this, id] { deps_.editAutomation(id); });
    row->addWidget(edit, 0, Qt::AlignVCenter);
  }
  ExtensionManager* manager = deps_.manager;
  if (manager && manager->isInstalled(item.id)) {
    auto* on = new QCheckBox(card);
    on->setObjectName(QStringLiteral("extensionSwitch"));
    on->setProperty("itemId", item.id);
    on->setChecked(manager->isEnabled(item.id));
    on->setAccessibleName(item.name + QStringLiteral(" 启用"));
    on->setToolTip(on->isChecked() ? QStringLiteral("暂时停用") : QStringLiteral("激活启用"));
    const QString id = item.id;
    // The switch follows the registry: its change notice rebuilds the page.
    connect(on, &QCheckBox::clicked, this, [manager, id](bool checked) { manager->toggleExtension(id, checked); });
    row->addWidget(on, 0, Qt::AlignVCenter);
  } else {
    auto* state = label(QStringLiteral("未获取"), 12, false, card, "extensionNotInstalled");
    kit::followTextColor(state, [](const kit::KitStyle& s) { return s.colors.textFaint; });
    row->addWidget(state, 0, Qt::AlignVCenter);
  }
  return card;
}

QWidget* ExtensionStorePage::packCard(const ContentPackEntry& pack) {
  const QColor accent = accentOf(ExtensionCategory::plugin);
  auto* card = new Card(accent, nullptr);
  card->setObjectName(QStringLiteral("extensionPack"));
  card->setProperty("itemId", pack.id);
  auto* row = new QHBoxLayout(card);
  row->setContentsMargins(12, 10, 12, 10);
  row->setSpacing(12);
  row->addWidget(new IconTile(accent, glyphOf(ExtensionCategory::plugin), card), 0, Qt::AlignTop);
  auto* middle = new QVBoxLayout();
  middle->addWidget(label(pack.name + QStringLiteral("  ✓"), 15, true, card, "extensionName"));
  const bool installed = deps_.packInstalled && deps_.packInstalled(pack.id);
  auto* state = label(installed ? QStringLiteral("已安装") : QStringLiteral("官方内容包 · 未安装"), 12, false, card, "extensionPackState");
  kit::followTextColor(state, [](const kit::KitStyle& s) { return s.colors.textCaption; });
  middle->addWidget(state);
  row->addLayout(middle, 1);
  const auto running = packProgress_.constFind(pack.id);
  auto* get = new QPushButton(card);
  get->setObjectName(QStringLiteral("extensionPackInstall"));
  get->setProperty("itemId", pack.id);
  get->setCursor(Qt::PointingHandCursor);
  if (running != packProgress_.constEnd()) {
    get->setText(QStringLiteral("正在获取 ") + QString::number(static_cast<int>(*running * 100)) + QStringLiteral("%"));
    get->setEnabled(false);
  } else {
    get->setText(installed ? QStringLiteral("重新获取") : QStringLiteral("获取"));
    get->setEnabled(static_cast<bool>(deps_.installPack));
  }
  kit::useTintedPill(get, accent);
  const QString id = pack.id;
  connect(get, &QPushButton::clicked, this, [this, id] { scope_.spawn(installPack(id)); });
  row->addWidget(get, 0, Qt::AlignVCenter);
  return card;
}

base::Task<> ExtensionStorePage::installPack(QString packId) {
  if (!deps_.installPack || packProgress_.contains(packId)) co_return;
  QPointer<ExtensionStorePage> self(this);
  packProgress_.insert(packId, 0.0);
  rebuild();
  if (deps_.toast) deps_.toast(QStringLiteral("正在获取内容..."), false);
  QString name = packId;
  for (const ContentPackEntry& p : officialContentPacks())
    if (p.id == packId) name = p.name;
  std::function<void(double)> progress = [self, packId](double f) {
    if (!self || !self->packProgress_.contains(packId)) return;
    const int before = static_cast<int>(self->packProgress_.value(packId) * 100);
    self->packProgress_.insert(packId, f);
    if (static_cast<int>(f * 100) != before) self->rebuild();
  };
  QString failure;
  try {
    auto installing = deps_.installPack(packId, progress);
    co_await installing;
  } catch (const ContentPackError& e) {
    failure = e.message();  // says what was wrong with the package
  } catch (...) {
    failure = QStringLiteral("获取失败，请检查网络后重试");
  }
  if (!self) co_return;
  packProgress_.remove(packId);
  if (deps_.toast) deps_.toast(failure.isEmpty() ? name + QStringLiteral(" 获取成功") : failure, !failure.isEmpty());
  rebuild();
}

void ExtensionStorePage::rebuild() {
  for (int i = 0; i < static_cast<int>(chips_.size()); ++i) {
    chips_[i]->setChecked(i == tab_);
    chips_[i]->update();
  }
  kit::clearLayoutLater(body_);
  const bool packs = (tab_ == kAll || tab_ == kPlugins) && (deps_.packInstalled || deps_.installPack);
  std::vector<const ContentPackEntry*> shownPacks;
  if (packs)
    for (const ContentPackEntry& p : officialContentPacks())
      if (query_.trimmed().isEmpty() || p.name.toLower().contains(query_.toLower())) shownPacks.push_back(&p);
  if (!shownPacks.empty()) {
    body_->addWidget(label(QStringLiteral("官方内容包"), 13, true, nullptr, "extensionPacksTitle"));
    for (const ContentPackEntry* p : shownPacks) body_->addWidget(packCard(*p));
  }
  if (tab_ == kAutomations && deps_.editAutomation) {
    auto* add = new QPushButton(QStringLiteral("＋ 新建自动化"));
    add->setObjectName(QStringLiteral("extensionNewAutomation"));
    kit::useTintedPill(add, accentOf(ExtensionCategory::automation));
    connect(add, &QPushButton::clicked, this, [this] { deps_.editAutomation(std::nullopt); });
    body_->addWidget(add, 0, Qt::AlignLeft);
  }
  const std::vector<ExtensionItem> items = filtered(tab_);
  if (items.empty() && shownPacks.empty()) {
    auto* box = new QWidget();
    box->setObjectName(QStringLiteral("extensionEmpty"));
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(0, 40, 0, 0);
    const bool searching = !query_.isEmpty();
    auto* title = label(searching ? QStringLiteral("未找到相关扩展") : QStringLiteral("暂无") + tabLabels()[tab_] + QStringLiteral("扩展"), 16, true, box);
    title->setAlignment(Qt::AlignCenter);
    auto* line = label(searching ? QStringLiteral("换个关键词试试吧") : QStringLiteral("当前分类暂无已发布的扩展内容"), 13, false, box);
    line->setAlignment(Qt::AlignCenter);
    kit::followTextColor(line, [](const kit::KitStyle& st) { return st.colors.textCaption; });
    v->addWidget(title);
    v->addWidget(line);
    body_->addWidget(box);
  } else if (!items.empty()) {
    if (!shownPacks.empty()) body_->addWidget(label(QStringLiteral("扩展"), 13, true, nullptr));
    for (const ExtensionItem& item : items) body_->addWidget(itemCard(item));
  }
  body_->addStretch(1);
  Q_EMIT rebuilt();
}

}  // namespace hz::extensions
