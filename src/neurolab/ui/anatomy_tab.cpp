/*
 * Lets the user browse the structure table by category, with a section drawing that can be zoomed
 * and dragged and a card of details below it. Clicks change category_ or structureId_ and then
 * call rebuild(), which derives the chips, titles, drawing and card anew from those two values and
 * the service's favourites. The viewer keeps its own zoom and pan, and caches the drawing as an
 * image so that moving it does not paint the section again.
 */
#include "neurolab/ui/anatomy_tab.h"

#include "kit/ui/kit_paint.h"
#include "kit/ui/widget_style.h"
#include "neurolab/core/neurolab_service.h"
#include "neurolab/ui/views.h"

#include <QBoxLayout>
#include <QGestureEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QWheelEvent>

#include <algorithm>

namespace hz::neurolab::ui {

namespace {

using S = NeuroSubsystem;

// Ties a category to the drawing and texts shown for it. The order of kRegions is the order of the
// chips, so the spinal cord comes first although the cerebrum is first in the enum.
struct Region {
  S category;
  const char* title;
  const char* caption;
  SectionKind section;
};
const Region kRegions[] = {
    {S::spinalCord, "脊髓横断面感觉运动传导束排列", "自绘教学示意图，非教材插图", SectionKind::spinalCord},
    {S::cerebrum, "大脑水平截面与内囊“> <”形纤维束", "自绘教学示意图，非教材插图", SectionKind::brain},
    {S::brainstem, "延髓横断面与核团 (Wallenberg/Dejerine区)", "自绘教学示意图，非教材插图", SectionKind::brainstem},
    {S::cranialNerves, "十二对脑神经出脑部位分布全貌", "自绘教学示意图，非教材插图", SectionKind::cranialNerves},
};

// Limits of the zoom factor, where 1 fits the drawing to the widget. The lower one stays above
// zero, so the scale cannot collapse or flip.
constexpr double kMinZoom = 0.8;
constexpr double kMaxZoom = 4.0;

}  // namespace

SectionViewer::SectionViewer(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("sectionViewer"));
  setFixedHeight(320);
  setCursor(Qt::OpenHandCursor);
  grabGesture(Qt::PinchGesture);
  kit::onThemeChange(this, [this] { update(); });
}

// Zoom and pan are reset only when the drawing itself changes. rebuild() calls this after every
// click, so picking another structure in the same section keeps the view; the comparison must come
// before kind_ is overwritten.
void SectionViewer::setSection(SectionKind kind, std::optional<QString> selectedId) {
  if (kind != kind_) {
    zoom_ = 1;
    pan_ = {};
  }
  kind_ = kind;
  input_.selectedStructureId = std::move(selectedId);
  update();
}

void SectionViewer::setZoom(double zoom) {
  zoom_ = std::clamp(zoom, kMinZoom, kMaxZoom);
  update();
}

void SectionViewer::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  const kit::KitStyle s = kit::styleFor(this);
  QPainterPath clip;
  clip.addRoundedRect(box, 14, 14);
  p.fillPath(clip, s.colors.card);
  // Refreshed on each paint and before the cache check, so that the comparison with drawnInput_
  // sees the current theme.
  input_.isDark = kit::isDark(this);
  const qreal dpr = devicePixelRatioF();
  const QSize pixels = (QSizeF(size()) * dpr).toSize();
  // The cached image is in device pixels: 320 units of height at a ratio of 1.5 give 480. It is
  // redrawn on first use, after a change of size, screen ratio or section, or when the inputs
  // differ enough. Zoom and pan are left out because they are applied when the image is drawn.
  if (drawn_.isNull() || drawn_.size() != pixels || drawnKind_ != kind_ || sectionShouldRepaint(drawnInput_, input_)) {
    drawn_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    drawn_.setDevicePixelRatio(dpr);
    drawn_.fill(Qt::transparent);
    QPainter ip(&drawn_);
    paintSection(ip, QSizeF(size()), kind_, input_);
    ip.end();
    drawnInput_ = input_;
    drawnKind_ = kind_;
    ++renders_;
  }
  p.save();
  p.setClipPath(clip);
  const QPointF centre = QRectF(rect()).center();
  // Scales about the centre of the box, then shifts by the pan. In a box of 400 by 320 with zoom 2
  // and no pan, the point (300, 160) lands at (400, 160), while the centre stays where it is.
  p.translate(centre + pan_);
  p.scale(zoom_, zoom_);
  p.translate(-centre);
  if (zoom_ > 1.01) paintSection(p, QSizeF(size()), kind_, input_);  // sharp when enlarged
  else {
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QPointF(0, 0), drawn_);
  }
  p.restore();
  // Drawn after restore(), so the border and the corner text keep their size and place while the
  // drawing is zoomed or dragged.
  p.setPen(QPen(input_.isDark ? s.colors.cardBorder : QColor(0xE2, 0xE8, 0xF0), 1));
  p.setBrush(Qt::NoBrush);
  p.drawPath(clip);
  // Our own drawing, for teaching: said in the corner.
  QFont f = font();
  f.setPixelSize(10);
  p.setFont(f);
  p.setPen(s.colors.textCaption);
  p.drawText(QRectF(rect()).adjusted(10, 6, -12, -6), Qt::AlignRight | Qt::AlignBottom, QStringLiteral("教学示意图"));
}

void SectionViewer::wheelEvent(QWheelEvent* e) {
  // The exponent makes steps multiply: a usual notch of 120 scales by about 1.2, and a notch back
  // undoes it unless a limit was hit.
  setZoom(zoom_ * std::pow(1.0015, e->angleDelta().y()));
  e->accept();
}

// Stores the press point less the current pan, so a drag continues without a jump. With pan (10,
// 0), a press at (100, 50) stores (90, 50), and moving to (130, 50) gives pan (40, 0).
void SectionViewer::mousePressEvent(QMouseEvent* e) { dragFrom_ = e->position() - pan_; }

void SectionViewer::mouseMoveEvent(QMouseEvent* e) {
  if (!(e->buttons() & Qt::LeftButton)) return;
  // The drawing may move at most so far that some of it stays in the box.
  const QPointF limit(width() * zoom_ / 2, height() * zoom_ / 2);
  const QPointF next = e->position() - dragFrom_;
  pan_ = QPointF(std::clamp(next.x(), -limit.x(), limit.x()), std::clamp(next.y(), -limit.y(), limit.y()));
  update();
}

bool SectionViewer::event(QEvent* e) {
  if (e->type() == QEvent::Gesture) {
    auto* g = static_cast<QGestureEvent*>(e);
    if (auto* pinch = static_cast<QPinchGesture*>(g->gesture(Qt::PinchGesture))) {
      // The factor of a pinch is relative to the previous gesture event, so multiplying it into
      // the current zoom adds up correctly.
      setZoom(zoom_ * pinch->scaleFactor());
      return true;
    }
  }
  return QWidget::event(e);
}

// Text before the first " (", so "动眼神经 (CN III)" gives "动眼神经"; a name without that mark is
// returned whole.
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
  kit::followTextColor(pill_, [this](const kit::KitStyle& s) { return kit::readableTextOn(pill_, s.colors.primary); });
  pill_->setMaximumWidth(140);
  head->addWidget(pill_);
  v->addLayout(head);
  viewer_ = new SectionViewer(body);
  v->addWidget(viewer_);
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
  // Must come last, because it writes to nearly every widget created above.
  rebuild();
}

// An id that is empty or unknown falls back to the first row of the current category, so null
// means that the category has no rows.
const NeuroStructure* AnatomyExplorerTab::selectedStructure() const {
  if (!structureId_.isEmpty())
    if (const NeuroStructure* s = findStructure(structureId_)) return s;
  for (const NeuroStructure& s : structures())
    if (s.subsystem == category_) return &s;
  return nullptr;
}

void AnatomyExplorerTab::selectCategory(NeuroSubsystem category) {
  // Clicking the active category again keeps the chosen structure instead of jumping back to the
  // first one.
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
  // The service may be null; the tab then still works, with no structure shown as a favourite.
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
QString AnatomyExplorerTab::sectionCaption() const { return caption_->text(); }
bool AnatomyExplorerTab::favoriteShown() const { return star_->text() == QStringLiteral("★"); }

// Reads the titles back from the boxes in layout order: five for precentral_gyrus, four for
// broca_area, which has no crossing note.
QStringList AnatomyExplorerTab::infoTitles() const {
  QStringList out;
  for (int i = 0; i < info_->count(); ++i)
    if (auto* box = qobject_cast<SectionBox*>(info_->itemAt(i)->widget())) out << box->title();
  return out;
}

void AnatomyExplorerTab::rebuild() {
  for (auto& [category, chip] : chips_) chip->setSelected(category == category_);
  // Stays null for the peripheral nerves, which have no region; the general title, a hidden
  // caption and the spinal cord drawing are used then.
  const Region* region = nullptr;
  for (const Region& r : kRegions)
    if (r.category == category_) region = &r;
  title_->setText(region ? QString::fromUtf8(region->title) : QStringLiteral("神经系统解剖横断面"));
  caption_->setText(region ? QString::fromUtf8(region->caption) + QStringLiteral(" · 支持双指缩放拖拽") : QString());
  viewer_->setSection(region ? region->section : SectionKind::spinalCord, structureId_.isEmpty() ? std::nullopt : std::optional<QString>(structureId_));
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
    // A child created while its parent is already on screen starts hidden, so it is shown
    // explicitly.
    chip->show();
  }

  card_->setVisible(selected != nullptr);
  empty_->setVisible(selected == nullptr);
  // Cleared before the early return, so no boxes of an earlier structure remain when nothing is
  // selected.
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
  add(kit::styleFor(this).colors.danger, QStringLiteral("⚠️ 损伤表现与定位体征"), selected->lesionPresentation);
  if (!selected->relatedConditions.isEmpty())
    add(QColor(0x0D, 0x94, 0x88), QStringLiteral("🏥 常见临床疾病与综合征"), bullets(selected->relatedConditions));
}

}  // namespace hz::neurolab::ui
