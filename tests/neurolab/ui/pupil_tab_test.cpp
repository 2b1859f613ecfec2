// The pupils and eye-movements tab driven offscreen: the torch, the pathologies, the palsies
// and the nine gazes, checked on what the eyes show; the eye painters at known places.
#include "kit/kit_test_host.h"
#include "neurolab/ui/pupil_tab.h"
#include "neurolab/ui/views.h"

#include <QImage>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace hz;
using namespace hz::neurolab;
using namespace hz::neurolab::ui;

namespace {

ChoiceChip* pupilChip(QWidget* in, const QString& text) {
  for (auto* c : in->findChildren<ChoiceChip*>())
    if (c->text() == text) return c;
  return nullptr;
}

void savePupilShot(QWidget* w, const QString& name) {
  const QByteArray dir = qgetenv("HZ_SHOTS_DIR");
  if (dir.isEmpty()) return;
  QTest::qWait(100);  // only for the picture: the layout settles as it would on screen
  w->grab().save(QString::fromLocal8Bit(dir) + QLatin1Char('/') + name);
}

TEST(PupilMotilityTab, TorchPathologiesPalsiesAndGazes) {
  kit::test::Host host(false, QSize(900, 1200));
  auto* tab = new PupilMotilityTab(&host);
  auto* v = new QVBoxLayout(&host);
  v->addWidget(tab);
  QCoreApplication::processEvents();
  EXPECT_EQ(tab->subView(), 0);
  EXPECT_EQ(tab->pupilTitle(), QStringLiteral("环境光照：双侧瞳孔对称 (约 3.5mm)"));
  EXPECT_EQ(tab->diameterText(true), QStringLiteral("瞳孔直径: 3.5 mm"));
  ASSERT_TRUE(pupilChip(tab, QStringLiteral("关闭手电"))->isSelected());

  QTest::mouseClick(pupilChip(tab, QStringLiteral("照射左眼")), Qt::LeftButton);
  EXPECT_EQ(tab->light(), LightSourceState::leftEye);
  EXPECT_TRUE(tab->pupilEye(true)->input().isLit);
  QTest::mouseClick(pupilChip(tab, QStringLiteral("照射左眼")), Qt::LeftButton);
  EXPECT_EQ(tab->light(), LightSourceState::none) << "a second press puts the light out";
  QTest::mouseClick(pupilChip(tab, QStringLiteral("照射左眼")), Qt::LeftButton);
  QTest::mouseClick(pupilChip(tab, QStringLiteral("照射右眼")), Qt::LeftButton);
  EXPECT_EQ(tab->light(), LightSourceState::rightEye) << "straight from one eye to the other";

  QTest::mouseClick(pupilChip(tab, QStringLiteral("左侧 RAPD (Marcus Gunn)")), Qt::LeftButton);
  EXPECT_EQ(tab->diameterText(true), QStringLiteral("瞳孔直径: 2.0 mm"));
  EXPECT_EQ(tab->diameterText(false), QStringLiteral("瞳孔直径: 2.0 mm"));
  QTest::mouseClick(pupilChip(tab, QStringLiteral("照射左眼")), Qt::LeftButton);
  EXPECT_EQ(tab->diameterText(true), QStringLiteral("瞳孔直径: 3.5 mm"));
  EXPECT_EQ(tab->diameterText(false), QStringLiteral("瞳孔直径: 3.5 mm"));
  QTest::mouseClick(pupilChip(tab, QStringLiteral("左动眼神经麻痹 (传出瘫痪)")), Qt::LeftButton);
  EXPECT_TRUE(tab->pupilEye(true)->input().hasPtosis);
  EXPECT_DOUBLE_EQ(tab->pupilEye(true)->input().diameterMm, 6.0);
  EXPECT_EQ(tab->light(), LightSourceState::leftEye) << "the light stays when the pathology changes";
  savePupilShot(&host, QStringLiteral("neurolab_pupil_light.png"));

  tab->showSubView(1);
  QCoreApplication::processEvents();
  QTest::mouseClick(pupilChip(tab, QStringLiteral("左展神经麻痹 (CN VI / 外直肌瘫)")), Qt::LeftButton);
  QTest::mouseClick(pupilChip(tab, QStringLiteral("• 正中")), Qt::LeftButton);
  EXPECT_TRUE(tab->diplopiaBanner().startsWith(QStringLiteral("⚠️ 视轴不平行：")));
  EXPECT_DOUBLE_EQ(tab->gazeEye(true)->input().dx, -0.2);
  QTest::mouseClick(pupilChip(tab, QStringLiteral("↑ 向上")), Qt::LeftButton);
  EXPECT_EQ(tab->diplopiaBanner(), QStringLiteral("✅ 视轴正常平行：无复视"));
  EXPECT_EQ(tab->gazeHeading(), QStringLiteral("👁 当前目标注视方向：正上方注视"));
  QTest::mouseClick(pupilChip(tab, QStringLiteral("← 向左")), Qt::LeftButton);
  EXPECT_GT(tab->gazeEye(false)->input().dx, 0) << "he looks to his own left";
  QTest::mouseClick(pupilChip(tab, QStringLiteral("左动眼神经麻痹 (CN III / 外下斜位)")), Qt::LeftButton);
  for (auto* b : {"↖ 左上", "↑ 向上", "↗ 右上", "← 向左", "• 正中", "→ 向右", "↙ 左下", "↓ 向下", "↘ 右下"}) {
    QTest::mouseClick(pupilChip(tab, QString::fromUtf8(b)), Qt::LeftButton);
    EXPECT_TRUE(tab->diplopiaBanner().startsWith(QStringLiteral("⚠️"))) << b;
    EXPECT_TRUE(tab->gazeEye(true)->input().hasPtosis);
    EXPECT_DOUBLE_EQ(tab->gazeEye(true)->input().dy, 0.55);
  }
  host.setDark(true);
  savePupilShot(&host, QStringLiteral("neurolab_gaze_dark.png"));
  tab->showSubView(0);
  EXPECT_EQ(tab->light(), LightSourceState::leftEye) << "switching views keeps the choices";
  EXPECT_DOUBLE_EQ(tab->pupilEye(true)->input().diameterMm, 6.0);
}

// Where a drawn eye looks: the centroid of its pupil's dark pixels against the eye's middle,
// in units of the painter's full travel (0.22 of the eye's width across, 0.2 of its height down).
QPointF drawnGaze(GazeEyeView* view) {
  const QImage img = view->grab().toImage();
  double sx = 0, sy = 0;
  int n = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (img.pixelColor(x, y).lightness() < 30) {
        sx += x;
        sy += y;
        ++n;
      }
  if (n == 0) return QPointF(99, 99);
  const double w = img.width() / view->devicePixelRatioF(), h = img.height() / view->devicePixelRatioF();
  const double scale = img.width() / w;
  return QPointF((sx / n / scale - w / 2) / (0.22 * 0.9 * w), (sy / n / scale - h / 2) / (0.2 * 0.68 * h));
}

// Horizontal: T turned out (temporal), N turned in (nasal), C at the midline; vertical: U up,
// D down, L level. OS stands on the screen's left, so its temporal side is the screen's left.
struct GazeCase {
  OcularPalsyMode palsy;
  const char* button;
  const char* os;
  const char* od;
};

TEST(PupilMotilityTab, DrawnEyesTurnAsTheLesionTurnsThemInEveryPalsyAndGaze) {
  using P = OcularPalsyMode;
  const GazeCase cases[] = {
      // Both eyes follow the gaze: to his left, OS turns out and OD in.
      {P::normal, "• 正中", "CL", "CL"}, {P::normal, "↑ 向上", "CU", "CU"}, {P::normal, "↓ 向下", "CD", "CD"},
      {P::normal, "← 向左", "TL", "NL"}, {P::normal, "→ 向右", "NL", "TL"}, {P::normal, "↖ 左上", "TU", "NU"},
      {P::normal, "↗ 右上", "NU", "TU"}, {P::normal, "↙ 左下", "TD", "ND"}, {P::normal, "↘ 右下", "ND", "TD"},
      // Left abducens: OS turned in at rest (esotropia) and stopped at the midline looking left.
      {P::leftCN6Palsy, "• 正中", "NL", "CL"}, {P::leftCN6Palsy, "↑ 向上", "CU", "CU"},
      {P::leftCN6Palsy, "↓ 向下", "CD", "CD"}, {P::leftCN6Palsy, "← 向左", "CL", "NL"},
      {P::leftCN6Palsy, "→ 向右", "NL", "TL"}, {P::leftCN6Palsy, "↖ 左上", "CU", "NU"},
      {P::leftCN6Palsy, "↗ 右上", "NU", "TU"}, {P::leftCN6Palsy, "↙ 左下", "CD", "ND"},
      {P::leftCN6Palsy, "↘ 右下", "ND", "TD"},
      // Left oculomotor: OS down and out whatever the gaze.
      {P::leftCN3Palsy, "• 正中", "TD", "CL"}, {P::leftCN3Palsy, "↑ 向上", "TD", "CU"},
      {P::leftCN3Palsy, "↓ 向下", "TD", "CD"}, {P::leftCN3Palsy, "← 向左", "TD", "NL"},
      {P::leftCN3Palsy, "→ 向右", "TD", "TL"}, {P::leftCN3Palsy, "↖ 左上", "TD", "NU"},
      {P::leftCN3Palsy, "↗ 右上", "TD", "TU"}, {P::leftCN3Palsy, "↙ 左下", "TD", "ND"},
      {P::leftCN3Palsy, "↘ 右下", "TD", "TD"},
      // Left trochlear: OS fails to go down, most of all when adducted (it rides high, turned in).
      {P::leftCN4Palsy, "• 正中", "CL", "CL"}, {P::leftCN4Palsy, "↑ 向上", "CU", "CU"},
      {P::leftCN4Palsy, "↓ 向下", "NL", "CD"}, {P::leftCN4Palsy, "← 向左", "TL", "NL"},
      {P::leftCN4Palsy, "→ 向右", "NL", "TL"}, {P::leftCN4Palsy, "↖ 左上", "TU", "NU"},
      {P::leftCN4Palsy, "↗ 右上", "NU", "TU"}, {P::leftCN4Palsy, "↙ 左下", "TD", "ND"},
      {P::leftCN4Palsy, "↘ 右下", "NL", "TD"},
  };
  kit::test::Host host(false, QSize(900, 1200));
  auto* tab = new PupilMotilityTab(&host);
  auto* v = new QVBoxLayout(&host);
  v->addWidget(tab);
  tab->showSubView(1);
  QCoreApplication::processEvents();
  ASSERT_LT(tab->gazeEye(true)->mapTo(&host, QPoint()).x(), tab->gazeEye(false)->mapTo(&host, QPoint()).x())
      << "OS stands on the viewer's left";
  const char* chips[] = {"正常协同运动", "左展神经麻痹 (CN VI / 外直肌瘫)", "左动眼神经麻痹 (CN III / 外下斜位)",
                         "左滑车神经麻痹 (CN IV / 下楼梯复视)"};
  // Screen direction of "temporal" for each eye: OS out is leftwards, OD out is rightwards.
  auto classify = [](QPointF g, bool leftEye) {
    const double out = leftEye ? -g.x() : g.x();
    const char h = out > 0.15 ? 'T' : out < -0.15 ? 'N' : 'C';
    const char vv = g.y() > 0.15 ? 'D' : g.y() < -0.15 ? 'U' : 'L';
    return std::string{h, vv};
  };
  for (const GazeCase& c : cases) {
    QTest::mouseClick(pupilChip(tab, QString::fromUtf8(chips[int(c.palsy)])), Qt::LeftButton);
    QTest::mouseClick(pupilChip(tab, QString::fromUtf8(c.button)), Qt::LeftButton);
    const QPointF os = drawnGaze(tab->gazeEye(true)), od = drawnGaze(tab->gazeEye(false));
    EXPECT_EQ(classify(os, true), c.os) << chips[int(c.palsy)] << " " << c.button << " OS";
    EXPECT_EQ(classify(od, false), c.od) << chips[int(c.palsy)] << " " << c.button << " OD";
    if (c.palsy == P::leftCN4Palsy && c.os[1] == 'L' && c.od[1] == 'D')
      EXPECT_LT(os.y(), od.y()) << c.button << ": the palsied eye rides higher";
  }
}

TEST(EyePainters, PupilSizeLidAndIrisPosition) {
  const QSizeF size(140, 90);
  EXPECT_DOUBLE_EQ(pupilRadius(size, 1.5), 6.0);
  EXPECT_DOUBLE_EQ(pupilRadius(size, 2.2), 6.0);
  EXPECT_GT(pupilRadius(size, 6.0), pupilRadius(size, 3.5));
  auto draw = [&](const PupilEyeInput& in) {
    QImage img(size.toSize(), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    QPainter p(&img);
    paintPupilEye(p, size, in);
    return img;
  };
  const QImage small = draw({2.0, false, false, 0, false});
  const QImage wide = draw({6.0, false, false, 0, false});
  const QPoint ring(70 + 9, 45);  // outside a 6-point pupil, inside a 6 mm one
  EXPECT_GT(small.pixelColor(ring).lightness(), 60);
  EXPECT_LT(wide.pixelColor(ring).lightness(), 40);
  const QImage droop = draw({6.0, false, true, 0.85, false});
  EXPECT_EQ(droop.pixelColor(70, 38).rgb(), QColor(0xCB, 0xD5, 0xE1).rgb()) << "the lid covers the upper half";
  const QPointF centre = gazeIrisCentre(QSizeF(130, 85), 1, 0);
  EXPECT_DOUBLE_EQ(centre.x(), 65 - 0.22 * 0.9 * 130) << "his left is the screen's left";
  EXPECT_DOUBLE_EQ(gazeIrisCentre(QSizeF(130, 85), 0, 1).y(), 42.5 + 0.2 * 0.68 * 85);
}

}  // namespace
