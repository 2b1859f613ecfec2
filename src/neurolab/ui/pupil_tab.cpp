/*
 * Builds a two-page teaching widget: one page shows how both pupils react to a torch under a
 * chosen lesion, the other how both eyes move in nine gaze directions under a chosen nerve palsy.
 * The constructor creates all the widgets once and connects the buttons to small setters that
 * change one piece of state and then call rebuild. There the state goes through two evaluation
 * functions, and the results are written to the eye views, labels and chips. The two eye views
 * hold only their last input and draw it when Qt asks for a paint. Nothing on screen follows a
 * state field by itself, so code that changes one must call rebuild afterwards.
 */
#include "neurolab/ui/pupil_tab.h"

#include "kit/ui/kit_paint.h"
#include "kit/ui/widget_style.h"
#include "neurolab/ui/views.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QStackedWidget>

namespace hz::neurolab::ui {

namespace {

using M = PupilPathologyMode;
using P = OcularPalsyMode;
using G = GazeDirection;
using L = LightSourceState;

}  // namespace

// The size is fixed, so paintEvent passes the same 140 by 90 area to the drawing function whatever
// the layout around it does.
PupilEyeView::PupilEyeView(QWidget* parent) : QWidget(parent) { setFixedSize(140, 90); }

// An input equal to the stored one schedules no repaint, which matters because rebuild hands
// inputs to the eye views on both pages after each change. The isDark value passed in has no
// effect on the drawing, since paintEvent overwrites it first.
void PupilEyeView::setInput(PupilEyeInput in) {
  if (in == in_) return;
  in_ = in;
  update();
}

void PupilEyeView::paintEvent(QPaintEvent*) {
  // The theme is read at paint time and not stored by the caller, so a repaint after a theme
  // change uses the new setting without a new setInput.
  in_.isDark = kit::isDark(this);
  QPainter p(this);
  paintPupilEye(p, size(), in_);
}

GazeEyeView::GazeEyeView(QWidget* parent) : QWidget(parent) { setFixedSize(130, 85); }

// Works as the pupil view does: update only queues a paint, so several changes before control
// returns to the event loop can end in one drawing.
void GazeEyeView::setInput(GazeEyeInput in) {
  if (in == in_) return;
  in_ = in;
  update();
}

void GazeEyeView::paintEvent(QPaintEvent*) {
  in_.isDark = kit::isDark(this);
  QPainter p(this);
  paintGazeEye(p, size(), in_);
}

// Gives the wording that rebuild puts after the heading's prefix. The switch has no default, so
// compilers that check enum switches can warn when a new direction has no case.
QString PupilMotilityTab::gazeName(GazeDirection gaze) {
  switch (gaze) {
    case G::center: return QStringLiteral("正中平视");
    case G::up: return QStringLiteral("正上方注视");
    case G::down: return QStringLiteral("正下方注视");
    case G::left: return QStringLiteral("向左方注视");
    case G::right: return QStringLiteral("向右方注视");
    case G::upLeft: return QStringLiteral("左上方注视");
    case G::upRight: return QStringLiteral("右上方注视");
    case G::downLeft: return QStringLiteral("左下方注视");
    case G::downRight: return QStringLiteral("右下方注视 (滑车神经检验位)");
  }
  // Reached only for a value that matches no case; the heading then shows its prefix alone.
  return {};
}

// Button lists are filled in the order of the tables here, and rebuild later finds the selected
// entry by position in most of them. Reordering a table therefore means checking the matching loop
// in rebuild.
PupilMotilityTab::PupilMotilityTab(QWidget* parent) : QWidget(parent) {
  QWidget* body = scrollBody(this);
  auto* v = static_cast<QVBoxLayout*>(body->layout());
  auto* subs = new QHBoxLayout();
  const char* subLabels[] = {"💡 瞳孔对光反射实验", "▦ 九分格眼位与复视"};
  for (int i = 0; i < 2; ++i) {
    auto* b = new ChoiceChip(QString::fromUtf8(subLabels[i]), {}, {}, body);
    // The index is captured by value because the loop variable is gone by the time of a click.
    // Passing this as context ends the connection when the tab is destroyed.
    connect(b, &QAbstractButton::clicked, this, [this, i] { showSubView(i); });
    subs->addWidget(b);
    subButtons_.push_back(b);
  }
  subs->addStretch(1);
  v->addLayout(subs);
  stack_ = new QStackedWidget(body);
  v->addWidget(stack_);
  v->addStretch(1);

  // The pupil light reflex.
  auto* pupil = new QWidget(stack_);
  auto* pv = new QVBoxLayout(pupil);
  pv->setContentsMargins(0, 0, 0, 0);
  pv->addWidget(makeLabel(QStringLiteral("选择受累神经或病理模型："), 13, 600, pupil));
  QBoxLayout* modes = sideScrollRow(pv, pupil);
  // The order must follow the numeric values of PupilPathologyMode, because rebuild compares a
  // chip's position with the mode cast to int. A row out of order would still choose its own mode
  // but highlight a different chip.
  const std::pair<const char*, M> modeChips[] = {{"正常对光反射", M::normal},
                                                 {"左视神经坏死 (传入阻断)", M::leftAfferentDefect},
                                                 {"左侧 RAPD (Marcus Gunn)", M::leftRAPD},
                                                 {"左动眼神经麻痹 (传出瘫痪)", M::leftEfferentDefect},
                                                 {"左侧 Horner 综合征", M::leftHorner},
                                                 {"Argyll Robertson 瞳孔", M::argyllRobertson}};
  for (const auto& [label, mode] : modeChips) {
    auto* chip = new ChoiceChip(QString::fromUtf8(label), {}, {}, pupil);
    // The plain copy is what the lambda captures; before C++20 a structured binding can't be
    // captured.
    const M m = mode;
    connect(chip, &QAbstractButton::clicked, this, [this, m] { choosePathology(m); });
    modes->addWidget(chip);
    pathologyChips_.push_back(chip);
  }
  modes->addStretch(1);
  fitSideRow(modes);
  auto* eyesCard = new Card(pupil);
  auto* ev = new QVBoxLayout(eyesCard);
  ev->setContentsMargins(14, 12, 14, 12);
  pupilTitle_ = makeLabel(QString(), 14, 700, eyesCard);
  pupilTitle_->setAlignment(Qt::AlignCenter);
  ev->addWidget(pupilTitle_);
  auto* eyes = new QHBoxLayout();
  // The view and label come in as references to pointers, so one helper fills the member fields
  // for either eye. It captures locals by reference and must not outlive the constructor.
  auto eyeColumn = [&](const QString& label, PupilEyeView*& view, QLabel*& diameter) {
    auto* col = new QVBoxLayout();
    auto* l = makeLabel(label, 12, 700, eyesCard, false);
    l->setAlignment(Qt::AlignCenter);
    col->addWidget(l);
    view = new PupilEyeView(eyesCard);
    col->addWidget(view, 0, Qt::AlignHCenter);
    diameter = makeLabel(QString(), 11.5, 600, eyesCard, false);
    diameter->setAlignment(Qt::AlignCenter);
    col->addWidget(diameter);
    return col;
  };
  eyes->addStretch(1);
  eyes->addLayout(eyeColumn(QStringLiteral("左眼 (OS)"), leftPupil_, leftDiameter_));
  eyes->addStretch(1);
  eyes->addLayout(eyeColumn(QStringLiteral("右眼 (OD)"), rightPupil_, rightDiameter_));
  eyes->addStretch(1);
  ev->addLayout(eyes);
  ev->addWidget(makeLabel(QStringLiteral("🔦 手电筒光束投射位置控制："), 12.5, 600, eyesCard));
  auto* lights = new QHBoxLayout();
  // This order, left, off, right, is repeated in the lightStates table in rebuild, and both must
  // change together.
  const std::pair<const char*, L> lightButtons[] = {{"照射左眼", L::leftEye}, {"关闭手电", L::none}, {"照射右眼", L::rightEye}};
  for (const auto& [label, state] : lightButtons) {
    auto* b = new ChoiceChip(QString::fromUtf8(label), {}, {}, eyesCard);
    b->setAccent(state == L::none ? QColor(0x64, 0x74, 0x8B) : kit::styleFor(this).colors.warning);
    const L s = state;
    connect(b, &QAbstractButton::clicked, this, [this, s] { pressLight(s); });
    lights->addWidget(b);
    lightButtons_.push_back(b);
  }
  lights->addStretch(1);
  ev->addLayout(lights);
  pv->addWidget(eyesCard);
  auto* reflexCard = new Card(pupil);
  auto* rv = new QVBoxLayout(reflexCard);
  rv->setContentsMargins(14, 12, 14, 12);
  rv->addWidget(makeLabel(QStringLiteral("瞳孔对光反射神经传导弧解析"), 14, 700, reflexCard));
  reflexText_ = makeLabel(QString(), 12.5, 400, reflexCard);
  reflexText_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  rv->addWidget(reflexText_);
  pv->addWidget(reflexCard);
  // Pages are added in the order of the sub-view buttons: this one gets index 0 and the motility
  // page index 1, the values showSubView accepts.
  stack_->addWidget(pupil);

  // Eye movements in nine gazes.
  auto* motility = new QWidget(stack_);
  auto* mv = new QVBoxLayout(motility);
  mv->setContentsMargins(0, 0, 0, 0);
  mv->addWidget(makeLabel(QStringLiteral("选择受累颅神经 (CN III / IV / VI)："), 13, 600, motility));
  QBoxLayout* palsies = sideScrollRow(mv, motility);
  // As with the pathology chips, the position in this table must equal the numeric value of the
  // OcularPalsyMode entry.
  const std::pair<const char*, P> palsyChips[] = {{"正常协同运动", P::normal},
                                                  {"左展神经麻痹 (CN VI / 外直肌瘫)", P::leftCN6Palsy},
                                                  {"左动眼神经麻痹 (CN III / 外下斜位)", P::leftCN3Palsy},
                                                  {"左滑车神经麻痹 (CN IV / 下楼梯复视)", P::leftCN4Palsy}};
  for (const auto& [label, palsy] : palsyChips) {
    auto* chip = new ChoiceChip(QString::fromUtf8(label), {}, {}, motility);
    const P pal = palsy;
    connect(chip, &QAbstractButton::clicked, this, [this, pal] { choosePalsy(pal); });
    palsies->addWidget(chip);
    palsyChips_.push_back(chip);
  }
  palsies->addStretch(1);
  fitSideRow(palsies);
  auto* gazeCard = new Card(motility);
  auto* gv = new QVBoxLayout(gazeCard);
  gv->setContentsMargins(14, 12, 14, 12);
  gazeHeading_ = makeLabel(QString(), 13.5, 700, gazeCard);
  gv->addWidget(gazeHeading_);
  auto* gazeEyes = new QHBoxLayout();
  auto gazeColumn = [&](const QString& label, GazeEyeView*& view) {
    auto* col = new QVBoxLayout();
    auto* l = makeLabel(label, 12, 700, gazeCard, false);
    l->setAlignment(Qt::AlignCenter);
    col->addWidget(l);
    view = new GazeEyeView(gazeCard);
    col->addWidget(view, 0, Qt::AlignHCenter);
    return col;
  };
  gazeEyes->addStretch(1);
  gazeEyes->addLayout(gazeColumn(QStringLiteral("左眼 (OS)"), leftGaze_));
  gazeEyes->addStretch(1);
  gazeEyes->addLayout(gazeColumn(QStringLiteral("右眼 (OD)"), rightGaze_));
  gazeEyes->addStretch(1);
  gv->addLayout(gazeEyes);
  banner_ = makeLabel(QString(), 12.5, 700, gazeCard);
  // The colour depends on the style and on diplopia_. This callback answers for a given style,
  // while rebuild applies the colour again when the diplopia result changes.
  kit::followTextColor(banner_, [this](const kit::KitStyle& s) { return bannerColor(s); });
  gv->addWidget(banner_);
  gv->addWidget(makeLabel(QStringLiteral("点击下方九分格，驱动患者改变注视方向："), 12, 500, gazeCard));
  auto* grid = new QGridLayout();
  grid->setSpacing(6);
  // Listed row by row as the grid is seen, so the index gives the cell: entry 5, the right gaze,
  // lands in row 5 / 3 = 1, column 5 % 3 = 2.
  const std::pair<const char*, G> cells[] = {{"↖ 左上", G::upLeft}, {"↑ 向上", G::up},     {"↗ 右上", G::upRight},
                                             {"← 向左", G::left},   {"• 正中", G::center}, {"→ 向右", G::right},
                                             {"↙ 左下", G::downLeft}, {"↓ 向下", G::down}, {"↘ 右下", G::downRight}};
  for (int i = 0; i < 9; ++i) {
    auto* b = new ChoiceChip(QString::fromUtf8(cells[i].first), {}, {}, gazeCard);
    const G g = cells[i].second;
    // The direction is stored on the button so that rebuild can match it by value; the grid order
    // is free to differ from the enum's order.
    b->setProperty("gaze", static_cast<int>(g));
    connect(b, &QAbstractButton::clicked, this, [this, g] { chooseGaze(g); });
    grid->addWidget(b, i / 3, i % 3);
    gazeButtons_.push_back(b);
  }
  auto* gridRow = new QHBoxLayout();
  gridRow->addLayout(grid);
  gridRow->addStretch(1);
  gv->addLayout(gridRow);
  mv->addWidget(gazeCard);
  auto* muscleCard = new Card(motility);
  auto* uv = new QVBoxLayout(muscleCard);
  uv->setContentsMargins(14, 12, 14, 12);
  uv->addWidget(makeLabel(QStringLiteral("代偿头位与眼外肌受损解构"), 14, 700, muscleCard));
  motilityText_ = makeLabel(QString(), 12.5, 400, muscleCard);
  motilityText_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  uv->addWidget(motilityText_);
  mv->addWidget(muscleCard);
  stack_->addWidget(motility);
  // Must stay last: rebuild writes through the label, view and stack pointers, which are all set
  // only by now.
  rebuild();
}

// An index other than 0 or 1 is ignored and leaves the current page as it is. Switching pages
// keeps the lesion, light, palsy and gaze choices.
void PupilMotilityTab::showSubView(int index) {
  if (index < 0 || index > 1) return;
  subView_ = index;
  rebuild();
}

void PupilMotilityTab::choosePathology(PupilPathologyMode mode) {
  mode_ = mode;
  rebuild();
}

// Pressing the lit eye's button again turns the torch off. With light_ at leftEye, leftEye gives
// none, rightEye moves the beam straight across, and none gives none.
void PupilMotilityTab::pressLight(LightSourceState button) {
  light_ = button == L::none || light_ == button ? L::none : button;
  rebuild();
}

// The gaze stays as it was, so a learner can compare palsies in one direction; chooseGaze likewise
// keeps the palsy.
void PupilMotilityTab::choosePalsy(OcularPalsyMode palsy) {
  palsy_ = palsy;
  rebuild();
}

void PupilMotilityTab::chooseGaze(GazeDirection gaze) {
  gaze_ = gaze;
  rebuild();
}

// Reads diplopia_, so the result is right only after rebuild has stored the latest evaluation. The
// colour is adjusted for reading against the card background.
QColor PupilMotilityTab::bannerColor(const kit::KitStyle& s) const {
  return kit::readableOn(diplopia_ ? s.colors.danger : s.colors.success, s.colors.card);
}

// These getters return the text on display, so they reflect the last rebuild and not a separate
// calculation.
QString PupilMotilityTab::pupilTitle() const { return pupilTitle_->text(); }
QString PupilMotilityTab::diameterText(bool left) const { return (left ? leftDiameter_ : rightDiameter_)->text(); }
QString PupilMotilityTab::diplopiaBanner() const { return banner_->text(); }
QString PupilMotilityTab::gazeHeading() const { return gazeHeading_->text(); }

// Refreshes both pages, including the hidden one, so switching never shows stale content. The
// evaluations depend only on the four state fields passed here.
void PupilMotilityTab::rebuild() {
  const PupilReflexEvaluation pupil = evaluatePupilReflex(light_, mode_);
  const OcularMotilityEvaluation eyes = evaluateOcularMotility(palsy_, gaze_);
  for (size_t i = 0; i < subButtons_.size(); ++i) subButtons_[i]->setSelected(static_cast<int>(i) == subView_);
  stack_->setCurrentIndex(subView_);

  for (size_t i = 0; i < pathologyChips_.size(); ++i) pathologyChips_[i]->setSelected(static_cast<int>(i) == static_cast<int>(mode_));
  const L lightStates[] = {L::leftEye, L::none, L::rightEye};
  for (size_t i = 0; i < lightButtons_.size(); ++i) lightButtons_[i]->setSelected(lightStates[i] == light_);
  pupilTitle_->setText(pupil.title);
  // Only the eye under the beam is marked as lit. The other eye's indirect response shows through
  // its diameter, which comes from the evaluation.
  leftPupil_->setInput({pupil.leftEye.diameterMm, light_ == L::leftEye, pupil.leftEye.hasPtosis, pupil.leftEye.ptosisLevel, false});
  rightPupil_->setInput({pupil.rightEye.diameterMm, light_ == L::rightEye, pupil.rightEye.hasPtosis, pupil.rightEye.ptosisLevel, false});
  // One decimal is always shown, so 4 appears as 4.0 and the label keeps its form as values
  // change.
  leftDiameter_->setText(QStringLiteral("瞳孔直径: %1 mm").arg(pupil.leftEye.diameterMm, 0, 'f', 1));
  rightDiameter_->setText(QStringLiteral("瞳孔直径: %1 mm").arg(pupil.rightEye.diameterMm, 0, 'f', 1));
  // The parts are joined with plus instead of arg, so a percent sign in the evaluation text can't
  // be taken for a placeholder.
  reflexText_->setText(QStringLiteral("⚡ 直接对光反射：") + pupil.directReflex + QStringLiteral("\n⚡ 间接对光反射：") + pupil.consensualReflex +
                       QStringLiteral("\n📥 传入支传导：") + pupil.afferentPath + QStringLiteral("\n📤 传出支传导：") + pupil.efferentPath +
                       QStringLiteral("\n\n🧠 第一性原理解构：\n") + pupil.mechanism + QStringLiteral("\n\n💡 临床与考点提炼：") + pupil.clinicalNote);

  for (size_t i = 0; i < palsyChips_.size(); ++i) palsyChips_[i]->setSelected(static_cast<int>(i) == static_cast<int>(palsy_));
  for (ChoiceChip* b : gazeButtons_) b->setSelected(b->property("gaze").toInt() == static_cast<int>(gaze_));
  gazeHeading_->setText(QStringLiteral("👁 当前目标注视方向：") + gazeName(gaze_));
  leftGaze_->setInput({eyes.leftEye.dx, eyes.leftEye.dy, eyes.leftEye.hasPtosis, eyes.leftEye.ptosisLevel, false});
  rightGaze_->setInput({eyes.rightEye.dx, eyes.rightEye.dy, eyes.rightEye.hasPtosis, eyes.rightEye.ptosisLevel, false});
  // Stored before the colour is set below, because bannerColor reads this field; the other order
  // would colour the new text by the previous result.
  diplopia_ = eyes.hasDiplopia;
  banner_->setText(eyes.hasDiplopia ? QStringLiteral("⚠️ 视轴不平行：") + eyes.diplopiaText : QStringLiteral("✅ 视轴正常平行：无复视"));
  kit::setTextColor(banner_, bannerColor(kit::styleFor(this)));
  // The diplopia text is shown here in either case, while the banner uses it only when diplopia is
  // present.
  motilityText_->setText(QStringLiteral("🎯 受累眼肌：") + eyes.affectedMuscle + QStringLiteral("\n👤 代偿头位：") + eyes.headPosture +
                         QStringLiteral("\n👓 复视特点：") + eyes.diplopiaText + QStringLiteral("\n\n🧠 神经机制与第一性原理：\n") + eyes.mechanism);
}

}  // namespace hz::neurolab::ui
