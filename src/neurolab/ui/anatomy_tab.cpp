#include "neurolab/ui/anatomy_tab.h"

#include "kit/ui/kit_paint.h"
#include "kit/ui/widget_style.h"
#include "neurolab/core/neurolab_service.h"
#include "neurolab/ui/views.h"

#include <QBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace hz::neurolab::ui {

namespace {

using S = NeuroSubsystem;

struct Region {
  S category;
  const char* title;
  const char* caption;
};
const Region kRegions[] = {
    {S::spinalCord, "脊髓横断面感觉运动传导束排列", "依据《神经病学（第9版）》图 2-17"},
    {S::cerebrum, "大脑水平截面与内囊“> <”形纤维束", "依据《神经病学（第9版）》图 2-5"},
    {S::brainstem, "延髓横断面与核团 (Wallenberg/Dejerine区)", "依据《神经病学（第9版）》图 2-12~2-14"},
    {S::cranialNerves, "十二对脑神经出脑部位分布全貌", "依据《神经病学（第9版）》图 2-7"},
};

}  // namespace

QString AnatomyExplorerTab::shortName(const QString& name) {
  const int cut = name.indexOf(QStringLiteral(" ("));
  return cut < 0 ? name : name.left(cut);
}

AnatomyExplorerTab::AnatomyExplorerTab(NeuroLabService* service, QWidget* parent) : QWidget(parent), service_(service) {
  QWidget* body = scrollBody(this);
  auto* v = static_cast<QVBoxLayout*>(body->layout());
  QBoxLayout* chips = sideScrollRow(v, body);
  for (const Region& r : kRegions) {
    auto* chip = new ChoiceChip(subsystemChipLabel(r.category), {}, {}, body);
    const S c = r.category;
    connect(chip, &QAbstractButton::clicked, this, [this, c] { selectCategory(c); });
    chips->addWidget(chip);
    chips_.emplace_back(r.category, chip);
  }
  chips->addStretch(1);
  fitSideRow(chips);
  v->addWidget(kit::thinDivider(body));

  auto* head = new QHBoxLayout();
  auto* titles = new QVBoxLayout();
  title_ = makeLabel(QString(), 14, 700, body);
  caption_ = makeLabel(QString(), 11.5, 400, body);
  kit::followTextColor(caption_, [](const kit::KitStyle& s) { return s.colors.textCaption; });
  titles->addWidget(title_);
  titles->addWidget(caption_);
  head->addLayout(titles, 1);
  pill_ = makeColoredLabel(QString(), 12, 700, kit::styleFor(this).colors.primary, body);
  kit::followTextColor(pill_, [](const kit::KitStyle& s) { return kit::readableOn(s.colors.primary, s.colors.card, 3.0); });
  pill_->setMaximumWidth(140);
  head->addWidget(pill_);
  v->addLayout(head);
  auto* visual = new Card(body);
  visual->setFixedHeight(120);
  auto* vv = new QVBoxLayout(visual);
  auto* notYet = makeLabel(QStringLiteral("「解剖截面图」暂未开放，敬请期待"), 13, 500, visual);
  notYet->setAlignment(Qt::AlignCenter);
  kit::followTextColor(notYet, [](const kit::KitStyle& s) { return s.colors.textCaption; });
  vv->addWidget(notYet);
  v->addWidget(visual);
  v->addWidget(makeLabel(QStringLiteral("👆 点击下方结构，查看其定位、功能与损伤表现："), 12.5, 700, body));
  items_ = new QVBoxLayout();
  items_->setSpacing(6);
  v->addLayout(items_);

  card_ = new Card(body);
  auto* cv = new QVBoxLayout(card_);
  cv->setContentsMargins(14, 12, 14, 12);
  cv->setSpacing(8);
  auto* cardHead = new QHBoxLayout();
  auto* names = new QVBoxLayout();
  name_ = makeLabel(QString(), 16, 700, card_);
  english_ = makeLabel(QString(), 11.5, 400, card_);
  kit::followTextColor(english_, [](const kit::KitStyle& s) { return s.colors.textCaption; });
  names->addWidget(name_);
  names->addWidget(english_);
  cardHead->addLayout(names, 1);
  star_ = new QToolButton(card_);
  star_->setObjectName(QStringLiteral("favoriteStar"));
  star_->setAutoRaise(true);
  star_->setFont(kit::kitFont(20, 700));
  connect(star_, &QToolButton::clicked, this, [this] { toggleFavorite(); });
  cardHead->addWidget(star_, 0, Qt::AlignTop);
  cv->addLayout(cardHead);
  info_ = new QVBoxLayout();
  info_->setSpacing(8);
  cv->addLayout(info_);
  v->addWidget(card_);
  empty_ = makeLabel(QStringLiteral("请选择任意结构"), 13, 500, body);
  empty_->setAlignment(Qt::AlignCenter);
  v->addWidget(empty_);
  v->addStretch(1);
  rebuild();
}

const NeuroStructure* AnatomyExplorerTab::selectedStructure() const {
  if (!structureId_.isEmpty())
    if (const NeuroStructure* s = findStructure(structureId_)) return s;
  for (const NeuroStructure& s : structures())
    if (s.subsystem == category_) return &s;
  return nullptr;
}

void AnatomyExplorerTab::selectCategory(NeuroSubsystem category) {
  if (category == category_) return;
  category_ = category;
  for (const NeuroStructure& s : structures())
    if (s.subsystem == category) {
      structureId_ = s.id;
      break;
    }
  rebuild();
}

void AnatomyExplorerTab::selectStructure(const QString& id) {
  structureId_ = id;
  rebuild();
}

void AnatomyExplorerTab::toggleFavorite() {
  const NeuroStructure* s = selectedStructure();
  if (!s) return;
  if (service_) service_->toggleFavoriteStructure(s->id);
  rebuild();
}

QStringList AnatomyExplorerTab::listedIds() const {
  QStringList out;
  for (const NeuroStructure& s : structures())
    if (s.subsystem == category_) out << s.id;
  return out;
}

QString AnatomyExplorerTab::pillText() const { return pill_->text(); }
QString AnatomyExplorerTab::sectionTitle() const { return title_->text(); }
bool AnatomyExplorerTab::favoriteShown() const { return star_->text() == QStringLiteral("★"); }

QStringList AnatomyExplorerTab::infoTitles() const {
  QStringList out;
  for (int i = 0; i < info_->count(); ++i)
    if (auto* box = qobject_cast<SectionBox*>(info_->itemAt(i)->widget())) out << box->title();
  return out;
}

void AnatomyExplorerTab::rebuild() {
  for (auto& [category, chip] : chips_) chip->setSelected(category == category_);
  const Region* region = nullptr;
  for (const Region& r : kRegions)
    if (r.category == category_) region = &r;
  title_->setText(region ? QString::fromUtf8(region->title) : QStringLiteral("神经系统解剖横断面"));
  caption_->setText(region ? QString::fromUtf8(region->caption) : QString());
  caption_->setVisible(!caption_->text().isEmpty());

  const NeuroStructure* selected = selectedStructure();
  pill_->setText(selected ? QStringLiteral("高亮: ") + shortName(selected->name) : QString());
  clearLayout(items_);
  for (const NeuroStructure& s : structures()) {
    if (s.subsystem != category_) continue;
    auto* chip = new ChoiceChip(shortName(s.name), {}, {}, items_->parentWidget());
    chip->setSelected(s.id == structureId_);
    const QString id = s.id;
    connect(chip, &QAbstractButton::clicked, this, [this, id] { selectStructure(id); });
    items_->addWidget(chip, 0, Qt::AlignLeft);
    chip->show();
  }

  card_->setVisible(selected != nullptr);
  empty_->setVisible(selected == nullptr);
  clearLayout(info_);
  if (!selected) return;
  name_->setText(selected->name);
  english_->setText(selected->englishName);
  const bool favorite = service_ && service_->profile().favoriteStructureIds.contains(selected->id);
  star_->setText(favorite ? QStringLiteral("★") : QStringLiteral("☆"));
  star_->setToolTip(favorite ? QStringLiteral("取消收藏") : QStringLiteral("收藏此结构"));
  kit::setTextColor(star_, favorite ? QColor(0xFF, 0xC1, 0x07) : QColor(0x9E, 0x9E, 0x9E));
  auto bullets = [](const QStringList& items) {
    QStringList out;
    for (const QString& s : items) out << QStringLiteral("• ") + s;
    return out.join(QLatin1Char('\n'));
  };
  const QColor neutral(0x64, 0x74, 0x8B);
  auto add = [&](const QColor& color, const QString& title, const QString& text) {
    auto* box = new SectionBox(color, title, text, card_);
    info_->addWidget(box);
    box->show();
  };
  add(neutral, QStringLiteral("📍 解剖位置"), selected->location);
  add(neutral, QStringLiteral("⚡ 核心生理功能"), bullets(selected->coreFunctions));
  if (selected->crossingNote) add(QColor(0x8B, 0x5C, 0xF6), QStringLiteral("🔀 纤维交叉特性 (关键定位线索)"), *selected->crossingNote);
  add(QColor(0xEF, 0x44, 0x44), QStringLiteral("⚠️ 损伤表现与定位体征"), selected->lesionPresentation);
  if (!selected->relatedConditions.isEmpty())
    add(QColor(0x0D, 0x94, 0x88), QStringLiteral("🏥 常见临床疾病与综合征"), bullets(selected->relatedConditions));
}

}  // namespace hz::neurolab::ui
