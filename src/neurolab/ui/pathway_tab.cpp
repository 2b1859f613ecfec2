/*
 * Shows one nerve pathway at a time as a flow diagram, a ladder of segments that can be cut, and a
 * text that tells the outcome of the cut. Two rows of chips filter the pathways and pick one. The
 * category, the pathway index and the lesion values are the state: a click changes them and then
 * ends in rebuild(), which writes them into the widgets. The constructor builds the fixed frame
 * once, while the segment cards are made anew on each rebuild. Picking a pathway drops the lesion,
 * because a level has meaning only within one pathway's segments.
 */
#include "kit/ui/widget_style.h"
#include "neurolab/ui/tabs.h"
#include "neurolab/ui/views.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>

namespace hz::neurolab::ui {

namespace {

// The id is plain Latin-1 and is what matchesCategory() compares; the label holds Chinese text and
// has to be read with fromUtf8().
struct PathCategory {
  const char* id;
  const char* label;
};
// The order is also the order of categoryChips_, which rebuild() pairs with this table by index.
// The numbers in the labels are plain text and do not follow the pathways() table.
const PathCategory kCategories[] = {
    {"all", "全部通路 (9)"}, {"motor", "运动下行系统 (2)"}, {"sensory", "感觉上行系统 (3)"}, {"cranial", "脑神经与反射弧 (4)"}};

}  // namespace

// The cranial category takes in two types, so the visual pathway is listed with the reflexes. An
// id that is none of the three, such as "all", lets every pathway through.
bool PathwayLabTab::matchesCategory(const NeuroPathway& p, const QString& id) {
  if (id == QLatin1String("motor")) return p.type == PathwayType::motorDescending;
  if (id == QLatin1String("sensory")) return p.type == PathwayType::sensoryAscending;
  if (id == QLatin1String("cranial")) return p.type == PathwayType::cranialReflex || p.type == PathwayType::visualPathway;
  return true;
}

PathwayLabTab::PathwayLabTab(QWidget* parent) : QWidget(parent) {
  QWidget* body = scrollBody(this);
  auto* v = static_cast<QVBoxLayout*>(body->layout());
  QBoxLayout* cats = sideScrollRow(v, body);
  for (const PathCategory& c : kCategories) {
    auto* chip = new ChoiceChip(QString::fromUtf8(c.label), {}, {}, body);
    const QString id = QString::fromLatin1(c.id);
    connect(chip, &QAbstractButton::clicked, this, [this, id] { selectCategory(id); });
    cats->addWidget(chip);
    categoryChips_.push_back(chip);
  }
  cats->addStretch(1);
  fitSideRow(cats);
  QBoxLayout* paths = sideScrollRow(v, body);
  // Chip i stands for pathways()[i]. rebuild() and shownPathwayIds() rely on this pairing, so
  // chips for filtered pathways are hidden and not removed.
  for (size_t i = 0; i < pathways().size(); ++i) {
    auto* chip = new ChoiceChip(pathways()[i].name, {}, {}, body);
    const int index = static_cast<int>(i);
    connect(chip, &QAbstractButton::clicked, this, [this, index] { switchPathway(index); });
    paths->addWidget(chip);
    pathwayChips_.push_back(chip);
  }
  paths->addStretch(1);
  fitSideRow(paths);
  v->addWidget(kit::thinDivider(body));

  auto* flowCard = new Card(body);
  auto* fv = new QVBoxLayout(flowCard);
  fv->setContentsMargins(12, 10, 12, 10);
  auto* head = new QHBoxLayout();
  flowTitle_ = makeLabel(QString(), 14, 700, flowCard);
  head->addWidget(flowTitle_, 1);
  play_ = new QPushButton(flowCard);
  play_->setFlat(true);
  head->addWidget(play_);
  restore_ = new QPushButton(QStringLiteral("⟲ 恢复完整"), flowCard);
  restore_->setFlat(true);
  head->addWidget(restore_);
  fv->addLayout(head);
  flow_ = new PathwayFlowView(flowCard);
  fv->addWidget(flow_);
  auto* hint = makeLabel(QStringLiteral("提示：左侧为起点半球，粉红/紫色点为交叉跨中线节点。可在右侧点击制造病灶。"), 11.5, 400, flowCard);
  hint->setAlignment(Qt::AlignCenter);
  kit::followTextColor(hint, [](const kit::KitStyle& s) { return s.colors.textCaption; });
  fv->addWidget(hint);
  // The flow and the feedback: side by side from 820 px on, stacked below.
  sections_ = new QBoxLayout(QBoxLayout::TopToBottom);
  sections_->setSpacing(16);
  auto* flowColumn = new QVBoxLayout();
  flowColumn->addWidget(flowCard);
  // The stretch keeps the card at the top of its column when the feedback beside it is taller.
  flowColumn->addStretch(1);
  sections_->addLayout(flowColumn, 1);
  auto* feedback = new QVBoxLayout();
  feedback->setSpacing(10);
  sections_->addLayout(feedback, 1);
  v->addLayout(sections_);
  // The click only flips the view's state. The caption is changed by the view's playingChanged
  // signal, so it follows the view and not the click.
  connect(play_, &QPushButton::clicked, this, [this] { flow_->setPlaying(!flow_->isPlaying()); });
  connect(flow_, &PathwayFlowView::playingChanged, this, [this](bool playing) {
    play_->setText(playing ? QStringLiteral("❚❚ 暂停") : QStringLiteral("▶ 播放"));
    play_->setToolTip(playing ? QStringLiteral("暂停动画") : QStringLiteral("播放传导"));
  });
  connect(restore_, &QPushButton::clicked, this, [this] { restore(); });

  fields_ = new BinocularFieldView(130, body);
  feedback->addWidget(fields_);
  feedback->addWidget(makeLabel(QStringLiteral("通路传导阶梯节点 (点击切断模拟)："), 13.5, 700, body));
  segments_ = new QVBoxLayout();
  segments_->setSpacing(6);
  feedback->addLayout(segments_);
  result_ = makeLabel(QString(), 12.5, 400, body);
  result_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  auto* resultCard = new Card(body);
  auto* rv = new QVBoxLayout(resultCard);
  rv->setContentsMargins(14, 12, 14, 12);
  rv->addWidget(result_);
  result_->setParent(resultCard);
  feedback->addWidget(resultCard);
  feedback->addStretch(1);
  v->addStretch(1);
  // Captions for the stopped state, so that the button has a text before the first playingChanged
  // arrives.
  play_->setText(QStringLiteral("▶ 播放"));
  play_->setToolTip(QStringLiteral("播放传导"));
  // The rebuild comes before play starts, so the flow view already has its pathway when it begins
  // to run.
  rebuild();
  flow_->setPlaying(true);
}

// The direction is set only when the width crosses 820: going from 900 to 1000 returns early,
// going from 819 to 820 puts the columns side by side.
void PathwayLabTab::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  const bool wide = width() >= 820;
  if (wide == sideBySide_) return;
  sideBySide_ = wide;
  sections_->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
}

// A pathway that fits the new category stays, and its lesion with it. Otherwise the first fitting
// pathway is opened through switchPathway(), which clears the lesion and rebuilds, hence the
// return.
void PathwayLabTab::selectCategory(const QString& id) {
  if (id == category_) return;
  category_ = id;
  const auto& table = pathways();
  if (!matchesCategory(table[static_cast<size_t>(pathway_)], id)) {
    for (size_t i = 0; i < table.size(); ++i)
      if (matchesCategory(table[i], id)) {
        switchPathway(static_cast<int>(i));
        return;
      }
  }
  rebuild();
}

// An index outside the table is ignored. Choosing the pathway already shown still clears its
// lesion.
void PathwayLabTab::switchPathway(int index) {
  if (index < 0 || index >= static_cast<int>(pathways().size())) return;
  pathway_ = index;
  lesion_.reset();
  lesionResult_.reset();
  visual_.reset();
  rebuild();
}

// Levels count from 1, so level 1 is segments[0]. Cutting the level that is already cut restores
// the pathway, and cutting another one moves the cut, so there is at most one lesion.
void PathwayLabTab::toggleLesion(int level) {
  const NeuroPathway& p = pathways()[static_cast<size_t>(pathway_)];
  if (level < 1 || level > static_cast<int>(p.segments.size())) return;
  if (lesion_ == level) {
    restore();
    return;
  }
  // The level is used as a position here, while the buttons pass s.level, so the levels in the
  // table must run 1, 2, 3 in list order.
  const PathwaySegment& s = p.segments[static_cast<size_t>(level - 1)];
  lesion_ = level;
  lesionResult_ = simulateLesion(lesionSideOfSegment(s), s.structureId);
  visual_.reset();
  if (p.type == PathwayType::visualPathway) visual_ = visualDefectOfSegment(s);
  rebuild();
}

void PathwayLabTab::restore() {
  lesion_.reset();
  lesionResult_.reset();
  visual_.reset();
  rebuild();
}

// isHidden() tells whether the filter has hidden a chip, even while the tab itself is not on
// screen; isVisible() would then be false for each chip.
QStringList PathwayLabTab::shownPathwayIds() const {
  QStringList out;
  for (size_t i = 0; i < pathwayChips_.size(); ++i)
    if (!pathwayChips_[i]->isHidden()) out << pathways()[i].id;
  return out;
}

QString PathwayLabTab::resultText() const { return result_->text(); }

void PathwayLabTab::rebuild() {
  const NeuroPathway& p = pathways()[static_cast<size_t>(pathway_)];
  for (size_t i = 0; i < categoryChips_.size(); ++i) categoryChips_[i]->setSelected(QLatin1String(kCategories[i].id) == category_);
  for (size_t i = 0; i < pathwayChips_.size(); ++i) {
    pathwayChips_[i]->setSelected(static_cast<int>(i) == pathway_);
    pathwayChips_[i]->setVisible(matchesCategory(pathways()[i], category_));
  }
  flowTitle_->setText(QStringLiteral("【") + p.name + QStringLiteral("】动态传导拓扑"));
  restore_->setVisible(lesion_.has_value());
  // The view gets a pointer to the table's entry, not a copy, so the entry must stay in place
  // while it is shown.
  flow_->setPathway(&p);
  flow_->setLesionLevel(lesion_);

  fields_->setVisible(p.type == PathwayType::visualPathway);
  if (visual_)
    fields_->setFields(visual_->leftEye, visual_->rightEye, withoutEnglishGloss(visual_->defectName), visual_->causes);
  else
    fields_->setFields({}, {}, QStringLiteral("双眼全视野正常 (通路畅通)"),
                       QStringLiteral("点击下方节点切断视神经、视交叉、迈尔袢或枕叶，观察双眼视野盲区动态变化"));

  // This can run from a click on a button in one of these cards, so clearLayout() has to leave the
  // sender alive until its handler returns.
  clearLayout(segments_);
  const QColor accent = kit::styleFor(this).colors.primary;
  for (const PathwaySegment& s : p.segments) {
    // An empty lesion_ equals no level, so without a lesion no card counts as cut.
    const bool cut = lesion_ == s.level;
    // With a cut at level 2, level 1 keeps its colour, level 2 turns to the danger colour and
    // levels 3 and up go grey.
    const bool downstream = lesion_ && s.level > *lesion_;
    const QColor color = cut ? kit::styleFor(this).colors.danger : s.crossed ? QColor(0xEC, 0x48, 0x99) : accent;
    auto* card = new SectionBox(downstream ? QColor(0x94, 0xA3, 0xB8) : color,
                                QStringLiteral("%1  ").arg(s.level) + s.name, s.role + QStringLiteral(" · ") + s.description, segments_->parentWidget());
    card->setObjectName(QStringLiteral("segment_%1").arg(s.level));
    auto* button = new QPushButton(cut ? QStringLiteral("恢复") : QStringLiteral("制造病灶"), card);
    button->setObjectName(QStringLiteral("cut"));
    const int level = s.level;
    connect(button, &QPushButton::clicked, this, [this, level] { toggleLesion(level); });
    static_cast<QVBoxLayout*>(card->layout())->addWidget(button, 0, Qt::AlignRight);
    segments_->addWidget(card);
    // A child made under a parent that is already on screen starts out hidden, so it is shown
    // explicitly.
    card->show();
  }

  if (!lesionResult_) {
    result_->setText(QStringLiteral("在上方节点点击“制造病灶”，即可观察神经冲动阻断与左右侧神经体征的实时推导。"));
    return;
  }
  QStringList lines{QStringLiteral("⚠ 病灶切断后果分析 (") + lesionResult_->structureName + QStringLiteral(")"), QString()};
  // The headings point at the lists inside lesionResult_; an empty list is skipped together with
  // its heading.
  const std::pair<const char*, const QStringList*> sections[] = {{"🚨 运动体征：", &lesionResult_->motorDeficits},
                                                                 {"👁️ 颅神经与眼动体征：", &lesionResult_->cranialNerveDeficits},
                                                                 {"🚨 感觉体征：", &lesionResult_->sensoryDeficits},
                                                                 {"⚡ 自主神经体征：", &lesionResult_->autonomicDeficits}};
  for (const auto& [heading, items] : sections) {
    if (items->isEmpty()) continue;
    lines << QString::fromUtf8(heading);
    for (const QString& item : *items) lines << QStringLiteral("  • ") + item;
    lines << QString();
  }
  if (visual_) {
    lines << QStringLiteral("👁️ 视野缺损与临床考点：") << QStringLiteral("  • 诊断：") + withoutEnglishGloss(visual_->defectName) << QStringLiteral("  • 考点：") + visual_->keyPoint
          << QString();
  }
  lines << QStringLiteral("🧠 为什么出现此侧体征？") << lesionResult_->mechanism.trimmed();
  result_->setText(lines.join(QLatin1Char('\n')));
}

}  // namespace hz::neurolab::ui
