/*
 * Simulates the signs of a nervous system lesion from a chosen preset and side. The state is
 * category_, siteId_ and side_; recalculate() turns site and side into result_, from which the
 * body map, the badge and the detail boxes are filled. The category just filters the preset row,
 * but changing it can also move the site, so that the selected preset stays among those listed.
 * Preset chips are rebuilt on a category change and merely re-marked on a preset change.
 */
#include "kit/ui/kit_paint.h"
#include "kit/ui/widget_style.h"
#include "neurolab/ui/tabs.h"
#include "neurolab/ui/views.h"

#include <QBoxLayout>
#include <QLabel>
#include <QResizeEvent>

namespace hz::neurolab::ui {

namespace {

// Ids and categories are plain ASCII keys, so Latin-1 decoding is enough for them. Titles and
// subtitles hold Chinese text and need UTF-8, or they would come out garbled.
LesionPreset preset(const char* id, const char* title, const char* subtitle, const char* category, bool bilateral = false) {
  return {QString::fromLatin1(id), QString::fromUtf8(title), QString::fromUtf8(subtitle), QString::fromLatin1(category), bilateral};
}

}  // namespace

// Built on the first call and kept for the life of the program, so the reference stays valid. The
// position matters: rebuildChips() matches chip i to entry i. The numbers in the labels are typed
// by hand, so adding a preset means raising its category's count and the total, here 8 + 6 + 7 + 4
// = 25.
const std::vector<LesionCategory>& lesionCategories() {
  static const std::vector<LesionCategory> c = {
      {QStringLiteral("all"), QStringLiteral("全部经典疾病 (25)")},
      {QStringLiteral("brainstem"), QStringLiteral("脑干交叉瘫及综合征 (8)")},
      {QStringLiteral("cerebrum"), QStringLiteral("大脑皮层与间脑 (6)")},
      {QStringLiteral("spinal"), QStringLiteral("脊髓节段与脊髓病 (7)")},
      {QStringLiteral("peripheral"), QStringLiteral("脑神经与周围系统 (4)")},
  };
  return c;
}

// Each id is also the site handed to simulateLesion(), and each category must equal an id from
// lesionCategories(), or the preset would appear under "all" alone. The order is the display
// order, and the first entry of a category is the one selectCategory() falls back on.
const std::vector<LesionPreset>& lesionPresets() {
  static const std::vector<LesionPreset> p = {
      preset("medulla_lateral_wallenberg", "延髓背外侧综合征 (Wallenberg)", "交叉性感觉障碍 + Horner + 疑核球麻痹 (PICA闭塞)", "brainstem"),
      preset("medulla_medial_dejerine", "延髓内侧综合征 (Dejerine)", "同侧舌下神经瘫 + 对侧中枢偏瘫与深感觉丧失 (舌下交叉瘫)", "brainstem"),
      preset("pons_basis_lateral", "脑桥腹外侧综合征 (Millard-Gubler)", "同侧面神经/展神经麻痹 + 对侧偏瘫", "brainstem"),
      preset("pons_basis_medial_foville", "脑桥腹内侧综合征 (Foville)", "同侧面瘫/展瘫 + 双眼向对侧偏视凝视 + 对侧肢体偏瘫", "brainstem"),
      preset("pons_basis_bilateral_locked_in", "双侧脑桥闭锁综合征 (Locked-in)", "四肢全瘫 + 失音失吞咽，神志清醒保留垂直眼动与眨眼", "brainstem", true),
      preset("midbrain_crus_cerebri", "中脑大脑脚综合征 (Weber)", "同侧完全性动眼麻痹 + 对侧中枢性偏瘫 (动眼交叉瘫)", "brainstem"),
      preset("midbrain_tegmentum_benedikt", "中脑红核综合征 (Benedikt)", "同侧动眼麻痹 + 对侧意向性震颤舞蹈徐动 (红核黑质受累)", "brainstem"),
      preset("midbrain_tectum_parinaud", "中脑顶盖帕里诺综合征 (Parinaud)", "双眼垂直上视麻痹 + 瞳孔光-近分离 (松果体区压迫)", "brainstem", true),
      preset("internal_capsule_posterior_limb", "内囊后肢梗死 (三偏综合征)", "对侧偏瘫 + 对侧偏身感觉障碍 + 对侧同向偏盲", "cerebrum"),
      preset("internal_capsule_genu", "内囊膝部病损 (单纯中枢面舌瘫)", "对侧中枢性面瘫 + 伸舌偏斜，四肢肌力5级正常", "cerebrum"),
      preset("thalamus_vpl", "丘脑综合征 (Dejerine-Roussy)", "对侧偏身感觉全失 + 剧烈中枢性丘脑自发痛/感觉倒错", "cerebrum"),
      preset("broca_area", "Broca 运动性失语 (额下回)", "听得懂但说不出，电报样语言，非流利性失语", "cerebrum"),
      preset("wernicke_area", "Wernicke 感觉性失语 (颞上回)", "听不懂他人与己言，言语流利但语词杂拌，缺乏病识感", "cerebrum"),
      preset("gerstmann_angular_gyrus", "优势半球角回 (Gerstmann)", "手指失认 + 左右失认 + 失写 + 失算经典四联征", "cerebrum"),
      preset("spinal_lateral_corticospinal", "胸髓半切综合征 (Brown-Séquard)", "同侧运动与深感觉丧失 + 对侧痛温觉丧失", "spinal"),
      preset("anterior_white_commissure", "脊髓前白连合 (脊髓空洞症)", "双侧节段性痛温觉脱失而深感觉保留 (分离性感觉障碍)", "spinal", true),
      preset("spinal_cervical_enlargement", "颈膨大横贯损伤 (C5~T2)", "双上肢弛缓软瘫 + 双下肢痉挛硬瘫 + C5以下感觉全失", "spinal", true),
      preset("spinal_thoracic_transverse", "急性胸髓横贯脊髓炎 (T4)", "双下肢完全截瘫 + T4乳头平面感觉全失 + 神经源性膀胱", "spinal", true),
      preset("spinal_subacute_combined_degeneration", "脊髓亚急性联合变性 (SCD)", "双侧后索(深感觉丧失Romberg+) + 侧索(下肢痉挛瘫)", "spinal", true),
      preset("spinal_anterior_horn", "进行性脊肌萎缩 (前角SMA/灰质炎)", "纯运动性下运动神经元瘫，肌萎缩肌跳，感觉完全正常", "spinal", true),
      preset("anterior_spinal_artery", "脊髓前动脉综合征 (Beck)", "双下肢截瘫 + 痛温觉全失，背侧后索深感觉完全保留", "spinal", true),
      preset("cn_7_facial", "特发性面神经麻痹 (Bell 面瘫)", "同侧整侧面肌下运动瘫，额纹消失，Bell征阳性", "peripheral"),
      preset("pons_tegmentum_one_and_a_half", "一个半综合征 (One-and-a-Half)", "患眼完全不能动，健眼向健侧仅能外展伴眼震", "peripheral"),
      preset("neuromuscular_junction_mg", "重症肌无力 (Myasthenia Gravis)", "病态易疲劳晨轻暮重，波动性上睑下垂复视，新斯的明+", "peripheral", true),
      preset("peripheral_roots_gbs", "吉兰-巴雷综合征 (GBS)", "四肢进行性弛缓瘫 + 腱反射消失 + 蛋白细胞分离", "peripheral", true),
  };
  return p;
}

LesionSimulatorTab::LesionSimulatorTab(QWidget* parent) : QWidget(parent) {
  QWidget* body = scrollBody(this);
  auto* v = static_cast<QVBoxLayout*>(body->layout());
  v->addWidget(makeLabel(QStringLiteral("选择神经病学经典疾病与病灶模拟："), 15, 700, body));
  categoryRow_ = sideScrollRow(v, body);
  for (const LesionCategory& c : lesionCategories()) {
    auto* chip = new ChoiceChip(c.label, {}, {}, body);
    const QString id = c.id;
    connect(chip, &QAbstractButton::clicked, this, [this, id] { selectCategory(id); });
    categoryRow_->addWidget(chip);
    categoryChips_.push_back(chip);
  }
  categoryRow_->addStretch(1);
  fitSideRow(categoryRow_);
  // Left empty here; rebuildChips() fills it for the current category.
  presetRow_ = sideScrollRow(v, body);

  auto* sideRow = new QHBoxLayout();
  sideRow->setSpacing(8);
  sideRow->addWidget(makeLabel(QStringLiteral("病灶发生侧："), 13, 600, body, false));
  leftSide_ = new ChoiceChip(QStringLiteral("左侧病灶"), {}, {}, body);
  rightSide_ = new ChoiceChip(QStringLiteral("右侧病灶"), {}, {}, body);
  connect(leftSide_, &QAbstractButton::clicked, this, [this] { selectSide(QStringLiteral("left")); });
  connect(rightSide_, &QAbstractButton::clicked, this, [this] { selectSide(QStringLiteral("right")); });
  sideRow->addWidget(leftSide_);
  sideRow->addWidget(rightSide_);
  bilateralNote_ = makeColoredLabel(QStringLiteral("注：此疾病病理为双侧对称受累"), 12, 500, kit::styleFor(this).colors.warning, body, false);
  sideRow->addWidget(bilateralNote_);
  sideRow->addStretch(1);
  v->addLayout(sideRow);

  bodyCard_ = new Card(body);
  auto* bv = new QVBoxLayout(bodyCard_);
  bv->setContentsMargins(14, 12, 14, 12);
  auto* titleRow = new QHBoxLayout();
  titleRow->addWidget(makeLabel(QStringLiteral("体征体表投影映射"), 14, 700, bodyCard_, false));
  titleRow->addStretch(1);
  badge_ = makeColoredLabel(QString(), 12, 700, kit::styleFor(this).colors.danger, bodyCard_, false);
  titleRow->addWidget(badge_);
  bv->addLayout(titleRow);
  body_ = new BodyMapView(bodyCard_);
  bv->addWidget(body_);
  auto* legend = new QHBoxLayout();
  legend->addStretch(1);
  // The swatches take their colours from body_colors by name, so a colour changed there reaches
  // the legend without an edit here.
  const std::pair<const char*, QColor> entries[] = {{"运动功能", body_colors::kMotor},
                                                    {"粗触压觉", body_colors::kCrudeTouch},
                                                    {"精细触觉", body_colors::kFineTouch},
                                                    {"痛温觉", body_colors::kPainTemperature},
                                                    {"深感觉", body_colors::kDeep}};
  for (const auto& [label, color] : entries) {
    auto* square = new QLabel(bodyCard_);
    QPixmap pm(10, 10);
    pm.fill(color);
    square->setPixmap(pm);
    legend->addWidget(square);
    legend->addWidget(makeLabel(QString::fromUtf8(label), 11.5, 500, bodyCard_, false));
    legend->addSpacing(6);
  }
  legend->addStretch(1);
  bv->addLayout(legend);
  bv->addStretch(1);

  detailsCard_ = new Card(body);
  details_ = new QVBoxLayout(detailsCard_);
  details_->setContentsMargins(14, 12, 14, 12);
  details_->setSpacing(10);

  // A plain QBoxLayout is used because its direction can be switched later, which placeCards()
  // does. The body card must stay at index 0 and the details at index 1, since the stretches are
  // set by those positions.
  cards_ = new QBoxLayout(QBoxLayout::TopToBottom);
  cards_->setSpacing(16);
  cards_->addWidget(bodyCard_, 4, Qt::AlignTop);
  cards_->addWidget(detailsCard_, 6, Qt::AlignTop);
  v->addLayout(cards_);
  v->addStretch(1);
  // Both calls need the widgets above to exist. recalculate() does not touch the preset chips, so
  // rebuildChips() has to follow to create them and mark the current one.
  recalculate();
  rebuildChips();
}

// Run this after each change of side_ or siteId_; it refreshes what depends on the result, but
// leaves the preset chips to the caller.
void LesionSimulatorTab::recalculate() {
  result_ = simulateLesion(side_, siteId_);
  body_->setRegions(result_.motorRegions, result_.painTemperatureRegions, result_.deepSensationRegions, result_.deepSensationRegions);
  badge_->setText(result_.sideLabel + QStringLiteral("病灶"));
  leftSide_->setSelected(side_ == QLatin1String("left"));
  // Tested as "not left" rather than as "right", so exactly one of the two chips is marked
  // whatever side_ holds.
  rightSide_->setSelected(side_ != QLatin1String("left"));
  // The flag is looked up in the preset table, not in the simulation result. For example,
  // spinal_thoracic_transverse shows the note and cn_7_facial hides it; a site without a preset
  // hides it as well.
  bool bilateral = false;
  for (const LesionPreset& p : lesionPresets())
    if (p.id == siteId_) bilateral = p.isBilateral;
  bilateralNote_->setVisible(bilateral);
  rebuildDetails();
}

// Refills the preset row for category_ and marks the chip of siteId_, so both must be final before
// the call.
void LesionSimulatorTab::rebuildChips() {
  for (size_t i = 0; i < categoryChips_.size(); ++i) categoryChips_[i]->setSelected(lesionCategories()[i].id == category_);
  clearLayout(presetRow_);
  // The old pointers go together with the old chips, so that selectPreset() and shownPresetIds()
  // do not reach chips that have left the row.
  presetChips_.clear();
  for (const LesionPreset& p : lesionPresets()) {
    if (category_ != QLatin1String("all") && p.category != category_) continue;
    auto* chip = new ChoiceChip(p.title, p.subtitle, p.isBilateral ? QStringLiteral("双侧") : QString(), presetRow_->parentWidget());
    // Kept on the chip so that selection marks and shownPresetIds() can be worked out from the
    // chips alone.
    chip->setProperty("presetId", p.id);
    chip->setSelected(p.id == siteId_);
    const QString id = p.id;
    connect(chip, &QAbstractButton::clicked, this, [this, id] { selectPreset(id); });
    presetRow_->addWidget(chip);
    chip->show();
    presetChips_.push_back(chip);
  }
  presetRow_->addStretch(1);
  fitSideRow(presetRow_);
}

// Lists the result in a fixed order: syndromes, pathways, deficits, mechanism. Pathways and
// mechanism get a box in every case, the others just when they have entries. A result with motor
// deficits but no syndromes or other deficits therefore gives three boxes.
void LesionSimulatorTab::rebuildDetails() {
  clearLayout(details_);
  const QColor accent = kit::styleFor(this).colors.primary;
  // Puts one item on each line: "a" and "b" become "• a", a line break and "• b". An empty list
  // gives an empty string.
  auto bullets = [](const QStringList& items) {
    QStringList out;
    for (const QString& s : items) out << QStringLiteral("• ") + s;
    return out.join(QLatin1Char('\n'));
  };
  if (!result_.syndromes.isEmpty())
    details_->addWidget(new SectionBox(QColor(0x0D, 0x94, 0x88), QStringLiteral("✔ 符合综合征：") + result_.syndromes.join(QStringLiteral("、")), {}, detailsCard_));
  details_->addWidget(new SectionBox(accent, QStringLiteral("受累神经通路与核团"), bullets(result_.affectedPathways), detailsCard_));
  // The table points into result_ instead of copying the lists, which holds because result_ does
  // not change during this call.
  const std::tuple<const char*, const QStringList*, QColor> sections[] = {
      {"运动功能障碍", &result_.motorDeficits, kit::styleFor(this).colors.danger},
      {"感觉功能障碍", &result_.sensoryDeficits, QColor(0x8B, 0x5C, 0xF6)},
      {"颅神经受累", &result_.cranialNerveDeficits, kit::styleFor(this).colors.warning},
      {"自主神经系统", &result_.autonomicDeficits, QColor(0x64, 0x74, 0x8B)},
  };
  for (const auto& [title, items, color] : sections)
    if (!items->isEmpty()) details_->addWidget(new SectionBox(color, QString::fromUtf8(title), bullets(*items), detailsCard_));
  details_->addWidget(new SectionBox(accent, QStringLiteral("✦ 规则引擎第一性原理解析"), result_.mechanism.trimmed(), detailsCard_));
  // Boxes added to a parent already on screen start hidden. The loop expects a widget in every
  // item, so a stretch or nested layout in details_ would give a null pointer here.
  for (int i = 0; i < details_->count(); ++i) details_->itemAt(i)->widget()->show();
}

void LesionSimulatorTab::selectCategory(const QString& id) {
  if (id == category_) return;
  category_ = id;
  // Finds out whether the current site belongs to the new category and notes the category's first
  // preset. With thalamus_vpl selected, "cerebrum" or "all" keeps it, while "brainstem" moves to
  // medulla_lateral_wallenberg. A category without presets keeps the old site and leaves the row
  // empty.
  bool present = false;
  QString first;
  for (const LesionPreset& p : lesionPresets()) {
    if (id != QLatin1String("all") && p.category != id) continue;
    if (first.isEmpty()) first = p.id;
    present = present || p.id == siteId_;
  }
  if (!present && !first.isEmpty()) {
    siteId_ = first;
    recalculate();
  }
  // Follows the change of site, so that the new row marks the right chip.
  rebuildChips();
}

void LesionSimulatorTab::selectPreset(const QString& id) {
  if (id == siteId_) return;
  siteId_ = id;
  recalculate();
  // Re-marks the chips in place. Calling rebuildChips() would clear the row while one of its own
  // chips is still handling the click.
  for (ChoiceChip* chip : presetChips_) chip->setSelected(chip->property("presetId").toString() == siteId_);
}

// The preset chips do not depend on the side, so recalculating is enough.
void LesionSimulatorTab::selectSide(const QString& side) {
  side_ = side;
  recalculate();
}

QStringList LesionSimulatorTab::shownPresetIds() const {
  QStringList out;
  for (ChoiceChip* chip : presetChips_) out << chip->property("presetId").toString();
  return out;
}

QStringList LesionSimulatorTab::sectionTitles() const {
  QStringList out;
  for (int i = 0; i < details_->count(); ++i)
    if (auto* box = qobject_cast<SectionBox*>(details_->itemAt(i)->widget())) out << box->title();
  return out;
}

QString LesionSimulatorTab::badgeText() const { return badge_->text(); }
bool LesionSimulatorTab::bilateralNoteShown() const { return !bilateralNote_->isHidden(); }

// Puts the cards side by side from a width of 840 and stacks them below that: 840 gives two
// columns sharing the width 4 to 6, 839 gives one column. It returns early when the layout already
// has the wanted form, so ordinary resizing does not disturb it.
void LesionSimulatorTab::placeCards() {
  const bool wide = width() >= 840;
  if (wide == sideBySide_ && cards_->direction() == (wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom)) return;
  sideBySide_ = wide;
  cards_->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
  // Stretch acts along the layout's direction. Side by side it divides the width; stacked it would
  // divide the height, so it is set to 0.
  cards_->setStretch(0, wide ? 4 : 0);
  cards_->setStretch(1, wide ? 6 : 0);
}

void LesionSimulatorTab::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  placeCards();
}

}  // namespace hz::neurolab::ui
