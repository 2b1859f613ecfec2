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
  EXPECT_GT(tab->gazeEye(false)->input().dx, 0) << "looking to his left moves the eyes to the screen's right";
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
  EXPECT_DOUBLE_EQ(centre.x(), 65 + 0.22 * 0.9 * 130);
  EXPECT_DOUBLE_EQ(gazeIrisCentre(QSizeF(130, 85), 0, 1).y(), 42.5 + 0.2 * 0.68 * 85);
}

}  // namespace
