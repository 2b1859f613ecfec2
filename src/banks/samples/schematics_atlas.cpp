#include "banks/samples/schematics.h"

#include "banks/samples/schematic_paint.h"

#include <QPainterPath>

namespace hz::banks::samples {

namespace {

constexpr int kAtlasWidth = kSchematicWidth;
constexpr int kAtlasPictureHeight = kSchematicPictureHeight;


void headCt(QPainter& p) {
  p.fillRect(0, 0, kAtlasWidth, kAtlasPictureHeight, Qt::black);
  p.setPen(Qt::NoPen);
  p.setBrush(grey(235));
  p.drawEllipse(QRectF(210, 40, 380, 460));  // skull
  p.setBrush(grey(112));
  p.drawEllipse(QRectF(226, 56, 348, 428));  // brain
  p.setBrush(grey(40));
  p.drawEllipse(QRectF(355, 220, 38, 90));   // ventricles
  p.drawEllipse(QRectF(405, 220, 38, 90));
}

void epiduralHematoma(QPainter& p) {
  headCt(p);
  // A biconvex, sharply bounded high density against the inner table, pressing the brain.
  QPainterPath lens;
  lens.moveTo(560, 150);
  lens.quadTo(610, 270, 560, 390);
  lens.quadTo(470, 270, 560, 150);
  p.setBrush(grey(205));
  p.drawPath(lens);
  p.setPen(QPen(grey(150), 2, Qt::DashLine));
  p.drawLine(QPointF(392, 70), QPointF(384, 470));  // the midline, shifted
}

void chestFilm(QPainter& p, bool drawMarkings = true) {
  p.fillRect(0, 0, kAtlasWidth, kAtlasPictureHeight, Qt::black);
  p.setPen(Qt::NoPen);
  p.setBrush(grey(95));
  p.drawRoundedRect(QRectF(140, 40, 520, 480), 120, 80);  // chest wall and soft tissue
  p.setBrush(grey(28));
  p.drawRoundedRect(QRectF(180, 80, 190, 400), 90, 60);   // the right lung (viewer's left)
  p.drawRoundedRect(QRectF(430, 80, 190, 400), 90, 60);
  if (drawMarkings) {
    p.setPen(QPen(grey(70), 2));
    for (int i = 0; i < 8; ++i) {
      p.drawLine(QPointF(360, 250), QPointF(230 + i * 12, 120 + i * 40));
      p.drawLine(QPointF(440, 250), QPointF(570 - i * 12, 120 + i * 40));
    }
  }
  p.setPen(Qt::NoPen);
  p.setBrush(grey(200));
  QPainterPath heart;
  heart.moveTo(370, 80);
  heart.lineTo(430, 80);
  heart.lineTo(440, 260);
  heart.cubicTo(540, 300, 530, 470, 420, 470);
  heart.lineTo(350, 470);
  heart.cubicTo(320, 420, 330, 300, 365, 260);
  heart.closeSubpath();
  p.drawPath(heart);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(grey(150), 6));
  for (int i = 0; i < 6; ++i) {  // ribs
    p.drawArc(QRectF(170, 90 + i * 58, 220, 90), 20 * 16, 140 * 16);
    p.drawArc(QRectF(410, 90 + i * 58, 220, 90), 20 * 16, 140 * 16);
  }
  p.setPen(QPen(grey(190), 10));
  p.drawLine(QPointF(200, 70), QPointF(370, 95));  // clavicles
  p.drawLine(QPointF(600, 70), QPointF(430, 95));
}

void lobarPneumonia(QPainter& p) {
  chestFilm(p);
  // Right lower lobe consolidation bounded above by the fissure, with air bronchograms.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(215, 215, 215, 220));
  QPainterPath patch;
  patch.moveTo(185, 300);
  patch.lineTo(365, 285);
  patch.lineTo(365, 470);
  patch.quadTo(190, 480, 185, 300);
  p.drawPath(patch);
  p.setPen(QPen(grey(60), 4));
  p.drawLine(QPointF(350, 300), QPointF(270, 440));
  p.drawLine(QPointF(310, 370), QPointF(230, 420));
}

void pneumothorax(QPainter& p) {
  chestFilm(p, false);
  p.setPen(QPen(grey(70), 2));
  for (int i = 0; i < 8; ++i) p.drawLine(QPointF(360, 250), QPointF(230 + i * 12, 120 + i * 40));
  // The left lung has fallen away from the wall: a thin pleural line, no markings beyond it.
  p.setPen(QPen(grey(225), 3));
  p.setBrush(grey(45));
  p.drawRoundedRect(QRectF(440, 170, 95, 250), 45, 60);
  p.setPen(QPen(grey(70), 2));
  for (int i = 0; i < 4; ++i) p.drawLine(QPointF(445, 260), QPointF(470 + i * 15, 200 + i * 50));
}

void pleuralEffusion(QPainter& p) {
  chestFilm(p);
  // A dense base with a meniscus climbing the lateral wall; the costophrenic angle is gone.
  QPainterPath fluid;
  fluid.moveTo(182, 330);
  fluid.quadTo(250, 420, 368, 410);
  fluid.lineTo(368, 480);
  fluid.lineTo(182, 480);
  fluid.closeSubpath();
  p.setPen(Qt::NoPen);
  p.setBrush(grey(205));
  p.drawPath(fluid);
}

void cardiomegaly(QPainter& p) {
  chestFilm(p);
  p.setPen(Qt::NoPen);
  p.setBrush(grey(200));
  p.drawEllipse(QRectF(270, 250, 320, 225));  // the heart wider than half the chest
  p.setPen(QPen(QColor(90, 200, 255), 3, Qt::DashLine));
  p.drawLine(QPointF(270, 500), QPointF(590, 500));
  p.drawLine(QPointF(160, 520), QPointF(640, 520));
}

void bowelObstruction(QPainter& p) {
  p.fillRect(0, 0, kAtlasWidth, kAtlasPictureHeight, Qt::black);
  p.setPen(Qt::NoPen);
  p.setBrush(grey(110));
  p.drawRoundedRect(QRectF(120, 30, 560, 490), 90, 90);
  // Dilated loops with air over fluid: flat levels in a stepladder.
  const QPointF loops[] = {{230, 120}, {360, 170}, {490, 130}, {280, 270}, {430, 310}, {330, 410}, {500, 420}};
  for (const QPointF& c : loops) {
    p.setBrush(grey(25));
    p.drawChord(QRectF(c.x() - 55, c.y() - 40, 110, 80), 0, 180 * 16);
    p.setBrush(grey(150));
    p.drawChord(QRectF(c.x() - 55, c.y() - 40, 110, 80), 180 * 16, 180 * 16);
    p.setPen(QPen(grey(230), 2));
    p.drawLine(QPointF(c.x() - 55, c.y()), QPointF(c.x() + 55, c.y()));
    p.setPen(Qt::NoPen);
  }
}

void kidneyStone(QPainter& p) {
  p.fillRect(0, 0, kAtlasWidth, kAtlasPictureHeight, Qt::black);
  p.setPen(Qt::NoPen);
  p.setBrush(grey(100));
  p.drawRoundedRect(QRectF(120, 30, 560, 490), 80, 80);
  p.setBrush(grey(175));
  p.drawRect(QRectF(380, 30, 40, 490));  // the spine
  p.setBrush(grey(125));
  p.drawEllipse(QRectF(230, 120, 110, 190));
  p.drawEllipse(QRectF(460, 130, 110, 190));
  p.setBrush(grey(250));
  QPainterPath stone;  // a dense branching calculus in the renal pelvis
  stone.addEllipse(QRectF(300, 200, 34, 26));
  stone.addEllipse(QRectF(285, 180, 18, 16));
  p.drawPath(stone);
}

void boneFracture(QPainter& p) {
  p.fillRect(0, 0, kAtlasWidth, kAtlasPictureHeight, Qt::black);
  p.setPen(Qt::NoPen);
  p.setBrush(grey(90));
  p.drawRoundedRect(QRectF(300, 10, 200, 520), 80, 40);  // the limb
  p.setBrush(grey(220));
  p.drawRoundedRect(QRectF(360, 10, 80, 255), 20, 20);   // upper fragment
  p.drawRoundedRect(QRectF(372, 275, 80, 255), 20, 20);  // lower fragment, shifted
  p.setBrush(grey(150));
  p.drawRect(QRectF(375, 10, 50, 250));  // medullary canal
  p.drawRect(QRectF(387, 280, 50, 250));
}

void sinusitis(QPainter& p) {
  p.fillRect(0, 0, kAtlasWidth, kAtlasPictureHeight, Qt::black);
  p.setPen(Qt::NoPen);
  p.setBrush(grey(150));
  p.drawEllipse(QRectF(180, 30, 440, 490));
  p.setBrush(grey(30));
  p.drawEllipse(QRectF(260, 140, 100, 80));   // orbits
  p.drawEllipse(QRectF(440, 140, 100, 80));
  p.drawRoundedRect(QRectF(250, 250, 120, 130), 30, 30);  // maxillary sinuses
  p.drawRoundedRect(QRectF(430, 250, 120, 130), 30, 30);
  p.setBrush(grey(175));
  p.drawRoundedRect(QRectF(430, 320, 120, 60), 20, 20);  // fluid with a level on one side
  p.setPen(QPen(grey(230), 2));
  p.drawLine(QPointF(433, 320), QPointF(547, 320));
}


void subduralHematoma(QPainter& p) {
  headCt(p);
  // A crescent along the inner table, concave to the brain, spreading over the hemisphere.
  QPainterPath crescent;
  crescent.moveTo(300, 80);
  crescent.cubicTo(200, 160, 200, 380, 300, 460);
  crescent.cubicTo(255, 380, 255, 160, 300, 80);
  p.setPen(Qt::NoPen);
  p.setBrush(grey(200));
  p.drawPath(crescent);
  p.setPen(QPen(grey(150), 2, Qt::DashLine));
  p.drawLine(QPointF(412, 70), QPointF(420, 470));  // the midline pushed to the other side
}

void thyroidGoitre(QPainter& p) {
  p.fillRect(0, 0, kAtlasWidth, kAtlasPictureHeight, Qt::black);
  p.setPen(Qt::NoPen);
  p.setBrush(grey(105));
  p.drawEllipse(QRectF(150, 60, 500, 420));  // the neck in cross-section
  p.setBrush(grey(225));
  p.drawEllipse(QRectF(355, 330, 90, 80));   // the vertebral body
  p.setBrush(grey(150));
  p.drawEllipse(QRectF(230, 150, 200, 170)); // an enlarged right lobe (viewer's left)
  p.drawEllipse(QRectF(440, 180, 95, 110));  // the left lobe
  p.setBrush(grey(10));
  p.drawEllipse(QRectF(440, 215, 44, 40));   // the trachea, narrowed and pushed aside
  p.setBrush(grey(175));
  p.drawEllipse(QRectF(200, 270, 40, 40));   // the carotid sheaths
  p.drawEllipse(QRectF(560, 270, 40, 40));
}

void aorticDissection(QPainter& p) {
  p.fillRect(0, 0, kAtlasWidth, kAtlasPictureHeight, Qt::black);
  p.setPen(Qt::NoPen);
  p.setBrush(grey(100));
  p.drawEllipse(QRectF(90, 60, 620, 430));   // the chest
  p.setBrush(grey(25));
  p.drawEllipse(QRectF(130, 110, 220, 330)); // the lungs
  p.drawEllipse(QRectF(450, 110, 220, 330));
  p.setBrush(grey(220));
  p.drawEllipse(QRectF(355, 130, 90, 90));   // the ascending aorta, contrast-filled
  p.drawEllipse(QRectF(400, 300, 80, 80));   // the descending aorta
  // The intimal flap splits both: a brighter true lumen and a duller false one.
  p.setBrush(grey(160));
  p.drawChord(QRectF(355, 130, 90, 90), 200 * 16, 160 * 16);
  p.drawChord(QRectF(400, 300, 80, 80), 30 * 16, 150 * 16);
  p.setPen(QPen(grey(40), 4));
  p.drawLine(QPointF(360, 160), QPointF(440, 190));
  p.drawLine(QPointF(405, 325), QPointF(478, 345));
  p.setPen(Qt::NoPen);
  p.setBrush(grey(235));
  p.drawEllipse(QRectF(370, 400, 60, 55));   // the spine
}

void freeAir(QPainter& p) {
  chestFilm(p);
  // Below the domes: the liver on the right, and a thin black crescent of gas above it.
  p.setPen(Qt::NoPen);
  p.setBrush(grey(175));
  QPainterPath liver;
  liver.moveTo(150, 470);
  liver.quadTo(265, 395, 380, 470);
  liver.lineTo(380, 540);
  liver.lineTo(150, 540);
  liver.closeSubpath();
  p.drawPath(liver);
  QPainterPath gas;
  gas.moveTo(175, 462);
  gas.quadTo(265, 390, 360, 462);
  gas.quadTo(265, 415, 175, 462);
  p.setBrush(grey(5));
  p.drawPath(gas);
  p.setPen(QPen(grey(210), 3));
  p.setBrush(Qt::NoBrush);
  p.drawArc(QRectF(170, 390, 195, 120), 20 * 16, 140 * 16);  // the diaphragm lifted off the liver
}

void hydronephrosis(QPainter& p) {
  p.fillRect(0, 0, kAtlasWidth, kAtlasPictureHeight, Qt::black);
  p.setPen(Qt::NoPen);
  p.setBrush(grey(100));
  p.drawEllipse(QRectF(100, 80, 600, 400));  // the abdomen in cross-section
  p.setBrush(grey(235));
  p.drawEllipse(QRectF(365, 330, 70, 70));   // the vertebral body
  p.setBrush(grey(165));
  p.drawEllipse(QRectF(200, 190, 150, 200)); // the right kidney (viewer's left)
  p.drawEllipse(QRectF(470, 210, 110, 160)); // the left kidney
  // On the right the pelvis and calyces are ballooned with urine and the cortex thinned.
  p.setBrush(grey(45));
  p.drawEllipse(QRectF(225, 225, 100, 130));
  for (const QPointF c : {QPointF(235, 215), QPointF(300, 215), QPointF(235, 360), QPointF(300, 360)}) p.drawEllipse(c, 20, 16);
  p.setBrush(grey(80));
  p.drawEllipse(QRectF(520, 275, 22, 30));   // a normal small pelvis on the left
}

void shoulderDislocation(QPainter& p) {
  p.fillRect(0, 0, kAtlasWidth, kAtlasPictureHeight, Qt::black);
  p.setPen(Qt::NoPen);
  p.setBrush(grey(85));
  p.drawRoundedRect(QRectF(120, 40, 600, 500), 160, 120);  // the shoulder's soft tissue
  p.setBrush(grey(200));
  QPainterPath scapula;
  scapula.moveTo(540, 120);
  scapula.lineTo(680, 160);
  scapula.lineTo(650, 520);
  scapula.lineTo(500, 300);
  scapula.closeSubpath();
  p.drawPath(scapula);
  p.setBrush(grey(60));
  p.drawEllipse(QRectF(478, 215, 40, 95));   // the glenoid, empty
  p.setPen(QPen(grey(215), 18, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(320, 90), QPointF(640, 110));  // the clavicle
  p.setPen(Qt::NoPen);
  p.setBrush(grey(225));
  // The humeral head lies below and in front of the glenoid, under the coracoid.
  p.drawEllipse(QRectF(400, 300, 130, 130));
  p.drawRoundedRect(QRectF(370, 380, 80, 160), 30, 30);
  p.setBrush(grey(170));
  p.drawRect(QRectF(392, 420, 36, 120));     // the medullary canal
}

}  // namespace

const std::vector<SchematicItem>& atlasSchematics() {
  auto item = [](const char* key, const char* system, const char* folder, const char* topic, const char* name, const char* stem,
                 const char* answer, QStringList wrong, void (*draw)(QPainter&)) {
    return SchematicItem{QString::fromUtf8(key), QString::fromUtf8(system), QString::fromUtf8(folder), QString::fromUtf8(topic),
                         QString::fromUtf8(name), QString::fromUtf8(stem), QString::fromUtf8(answer), std::move(wrong), QString(), draw};
  };
  static const std::vector<SchematicItem> items = {
      item("neuro", "中枢神经系统", "neuro", "atlas_edh", "硬膜外血肿", "epidural_hematoma", "硬膜外血肿",
           {QStringLiteral("硬膜下血肿"), QStringLiteral("蛛网膜下腔出血"), QStringLiteral("脑梗死")}, epiduralHematoma),
      item("neuro", "中枢神经系统", "neuro", "atlas_sdh", "硬膜下血肿", "subdural_hematoma", "急性硬膜下血肿",
           {QStringLiteral("硬膜外血肿"), QStringLiteral("脑挫裂伤"), QStringLiteral("正常颅脑 CT")}, subduralHematoma),
      item("head_neck", "头颈部", "head_neck", "atlas_sinusitis", "上颌窦炎", "maxillary_sinusitis", "急性上颌窦炎",
           {QStringLiteral("上颌窦癌"), QStringLiteral("正常鼻窦"), QStringLiteral("鼻息肉")}, sinusitis),
      item("head_neck", "头颈部", "head_neck", "atlas_goitre", "甲状腺肿大压迫气管", "thyroid_goitre", "甲状腺肿大伴气管受压移位",
           {QStringLiteral("颈部淋巴结肿大"), QStringLiteral("喉癌"), QStringLiteral("正常颈部 CT")}, thyroidGoitre),
      item("chest", "胸部与肺", "chest", "atlas_pneumonia", "大叶性肺炎", "lobar_pneumonia", "大叶性肺炎",
           {QStringLiteral("肺不张"), QStringLiteral("胸腔积液"), QStringLiteral("肺结核")}, lobarPneumonia),
      item("chest", "胸部与肺", "chest", "atlas_ptx", "气胸", "pneumothorax", "气胸",
           {QStringLiteral("肺大疱"), QStringLiteral("肺气肿"), QStringLiteral("胸腔积液")}, pneumothorax),
      item("chest", "胸部与肺", "chest", "atlas_effusion", "胸腔积液", "pleural_effusion", "胸腔积液",
           {QStringLiteral("大叶性肺炎"), QStringLiteral("膈疝"), QStringLiteral("气胸")}, pleuralEffusion),
      item("cardio", "循环系统", "cardio", "atlas_cardiomegaly", "心影增大", "cardiomegaly", "心脏增大",
           {QStringLiteral("纵隔肿瘤"), QStringLiteral("正常心影"), QStringLiteral("主动脉夹层")}, cardiomegaly),
      item("cardio", "循环系统", "cardio", "atlas_dissection", "主动脉夹层", "aortic_dissection", "主动脉夹层（累及升主动脉）",
           {QStringLiteral("主动脉瘤附壁血栓"), QStringLiteral("肺动脉栓塞"), QStringLiteral("正常胸部增强 CT")}, aorticDissection),
      item("digestive", "消化系统", "digestive", "atlas_sbo", "肠梗阻", "bowel_obstruction", "机械性肠梗阻",
           {QStringLiteral("消化道穿孔"), QStringLiteral("正常腹部平片"), QStringLiteral("胆囊结石")}, bowelObstruction),
      item("digestive", "消化系统", "digestive", "atlas_free_air", "膈下游离气体", "free_air", "膈下游离气体（消化道穿孔）",
           {QStringLiteral("间位结肠"), QStringLiteral("膈下脓肿"), QStringLiteral("正常立位胸片")}, freeAir),
      item("urogenital", "泌尿生殖系统", "urogenital", "atlas_stone", "肾结石", "kidney_stone", "肾结石",
           {QStringLiteral("胆囊结石"), QStringLiteral("肾囊肿"), QStringLiteral("肾积水")}, kidneyStone),
      item("urogenital", "泌尿生殖系统", "urogenital", "atlas_hydronephrosis", "肾积水", "hydronephrosis", "右肾积水",
           {QStringLiteral("多囊肾"), QStringLiteral("肾结石"), QStringLiteral("肾细胞癌")}, hydronephrosis),
      item("bone", "骨关节", "bone", "atlas_fracture", "长骨骨折", "long_bone_fracture", "胫骨干横行骨折",
           {QStringLiteral("骨肉瘤"), QStringLiteral("骨髓炎"), QStringLiteral("正常胫骨")}, boneFracture),
      item("bone", "骨关节", "bone", "atlas_dislocation", "肩关节前脱位", "shoulder_dislocation", "肩关节前脱位",
           {QStringLiteral("肱骨外科颈骨折"), QStringLiteral("肩锁关节脱位"), QStringLiteral("正常肩关节")}, shoulderDislocation),
  };
  return items;
}

}  // namespace hz::banks::samples
