// The audit's checks on a small window with one planted fault each: every kind of fault is
// found and named, and the same window without it passes.
#include "audit_checks.h"
#include "page_probe.h"

#include "kit/kit_test_host.h"
#include "kit/ui/box_look.h"
#include "kit/ui/glass_dialog.h"
#include "kit/ui/kit_paint.h"
#include "kit/ui/widget_style.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using hz::audit::Finding;

namespace planted_faults {

QStringList checksOf(const std::vector<Finding>& findings) {
  QStringList out;
  for (const Finding& f : findings) out << f.check;
  return out;
}

std::string said(const std::vector<Finding>& findings) {
  QStringList out;
  for (const Finding& f : findings) out << f.say({QStringLiteral("planted"), QStringLiteral("light"), QSize(800, 600)});
  return out.join(QLatin1Char('\n')).toStdString();
}

// A page of readable Chinese texts and an enabled and a disabled button, on the kit's card.
class Page : public QWidget {
 public:
  explicit Page(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("plantedPage"));
    auto* column = new QVBoxLayout(this);
    title = new QLabel(QStringLiteral("今日复习"), this);
    title->setObjectName(QStringLiteral("plantedTitle"));
    column->addWidget(title);
    save = new QPushButton(QStringLiteral("保存"), this);
    save->setObjectName(QStringLiteral("plantedSave"));
    column->addWidget(save);
    column->addStretch();
  }
  QLabel* title;
  QPushButton* save;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
  }
};

// A button that paints the same whether or not it can be pressed.
class FlatButton : public QPushButton {
 public:
  using QPushButton::QPushButton;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), QColor(0x2563EB));
    p.setPen(Qt::white);
    p.drawText(rect(), Qt::AlignCenter, text());
  }
};

// A chip that elides its text to its width.
class ElidingChip : public QPushButton {
 public:
  using QPushButton::QPushButton;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), QColor(0xE2E8F0));
    p.setPen(Qt::black);
    p.drawText(rect().adjusted(6, 0, -6, 0), Qt::AlignVCenter, fontMetrics().elidedText(text(), Qt::ElideRight, width() - 12));
  }
};

class PlantedFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(host.exposed);
    page = new Page(&host);
    page->setGeometry(host.rect());
    page->show();
    QCoreApplication::processEvents();
  }
  hz::kit::test::Host host{false, QSize(800, 600)};
  Page* page = nullptr;
};

TEST_F(PlantedFaults, TheCleanPageHasNoFinding) {
  const auto findings = hz::audit::auditWindow(&host);
  EXPECT_TRUE(findings.empty()) << said(findings);
  // The probe saw the page's texts, in their own colours.
  const hz::audit::Probe probe = hz::audit::probeWindow(&host);
  QStringList texts;
  for (const auto& t : probe.texts) texts << t.text;
  EXPECT_TRUE(texts.contains(QStringLiteral("今日复习"))) << texts.join(',').toStdString();
  EXPECT_TRUE(texts.contains(QStringLiteral("保存"))) << texts.join(',').toStdString();
}

TEST_F(PlantedFaults, ALowContrastLabelIsFoundWithItsFigure) {
  hz::kit::setTextColor(page->title, QColor(0xAAAAAA));
  const auto findings = hz::audit::auditWindow(&host);
  ASSERT_EQ(checksOf(findings), QStringList{QStringLiteral("contrast")}) << said(findings);
  EXPECT_EQ(findings[0].widget, QStringLiteral("plantedTitle"));
  EXPECT_EQ(findings[0].text, QStringLiteral("今日复习"));
  // #AAAAAA on white.
  EXPECT_TRUE(findings[0].figure.startsWith(QStringLiteral("2.32:1 < 4.5:1"))) << findings[0].figure.toStdString();
}

TEST_F(PlantedFaults, LargeBoldTextNeedsOnlyThreeToOne) {
  hz::kit::setTextColor(page->title, QColor(0x8A8A8A));  // 3.45:1 on white
  EXPECT_EQ(checksOf(hz::audit::auditWindow(&host)), QStringList{QStringLiteral("contrast")});
  QFont big = page->title->font();
  big.setPixelSize(18);
  big.setWeight(QFont::Bold);
  page->title->setFont(big);
  const auto findings = hz::audit::auditWindow(&host);
  EXPECT_TRUE(findings.empty()) << said(findings);
}

TEST_F(PlantedFaults, AnEnglishWordIsFoundAndAllowedWordsAreNot) {
  page->title->setText(QStringLiteral("新建 Folder"));
  const auto findings = hz::audit::auditWindow(&host);
  ASSERT_EQ(checksOf(findings), QStringList{QStringLiteral("words")}) << said(findings);
  EXPECT_TRUE(findings[0].figure.contains(QStringLiteral("\"Folder\""))) << findings[0].figure.toStdString();

  // Units, abbreviations, keys, file names, formulas, addresses, and texts the program's
  // description gives in these words.
  for (const char* fine : {"导出 PDF", "AI 出题", "心电图 ECG", "80 mmHg", "Ctrl+S", "心衰.qmind", "$E=mc^2$",
                           "A. 左心衰", "student@example.com", "https://", "PDF 文档 (pdf)", "专属 Prompt 管理", "Version 1.0.0",
                           "运动功能障碍 (Motor Signs)", "右侧 Babinski (+)",
                           "🔑 添加通行密钥 (Passkey)", "可直接使用 Face ID / 指纹 一触即达"})
    EXPECT_TRUE(hz::audit::allowedLatin(QString::fromUtf8(fine))) << fine;
  for (const char* wrong : {"Folder", "选择 Skill 模板", "learning_quiz_generate", "(Motor Signs)", "Left Homonymous Hemianopia",
                            "Version Prompt", "使用 Passkey 登录", "Face 识别"})
    EXPECT_FALSE(hz::audit::allowedLatin(QString::fromUtf8(wrong))) << wrong;
  page->title->setToolTip(QStringLiteral("Open file"));
  page->title->setText(QStringLiteral("打开"));
  const auto tips = hz::audit::auditWindow(&host);
  ASSERT_EQ(checksOf(tips), QStringList{QStringLiteral("words")}) << said(tips);
  EXPECT_TRUE(tips[0].figure.contains(QStringLiteral("tooltip")));
}

TEST_F(PlantedFaults, AChildOutsideTheWindowIsFound) {
  auto* wide = new QLabel(QStringLiteral("超出窗口的提示"), page);
  wide->setObjectName(QStringLiteral("plantedWide"));
  // The page grows past the window's right edge; the label on it lies partly outside.
  page->setGeometry(0, 0, 1000, 600);
  wide->setGeometry(700, 200, 250, 30);
  wide->show();
  const auto findings = hz::audit::geometryFindings(hz::audit::probeWindow(&host), &host);
  ASSERT_FALSE(findings.empty());
  EXPECT_EQ(findings[0].widget, QStringLiteral("plantedPage")) << said(findings) << " (the outermost one is named)";
  EXPECT_TRUE(findings[0].figure.contains(QStringLiteral("outside the window 800×600"))) << said(findings);
}

TEST_F(PlantedFaults, AnElidedOrCutButtonTextIsFound) {
  const QString full = QStringLiteral("左心衰竭的临床表现与治疗");
  auto* chip = new ElidingChip(full, page);
  chip->setObjectName(QStringLiteral("plantedChip"));
  chip->setGeometry(20, 300, 80, 30);
  chip->show();
  auto* cut = new QPushButton(full, page);
  cut->setObjectName(QStringLiteral("plantedCut"));
  cut->setGeometry(20, 350, 60, 30);
  cut->show();
  const auto findings = hz::audit::geometryFindings(hz::audit::probeWindow(&host), &host);
  QStringList named;
  for (const Finding& f : findings) named << f.check + QLatin1Char(' ') + f.widget;
  named.sort();
  EXPECT_EQ(named, (QStringList{QStringLiteral("elided plantedChip"), QStringLiteral("elided plantedCut")})) << said(findings);
  // Given room, neither is.
  chip->setGeometry(20, 300, 400, 30);
  cut->setGeometry(20, 350, 400, 30);
  const auto roomy = hz::audit::geometryFindings(hz::audit::probeWindow(&host), &host);
  EXPECT_TRUE(roomy.empty()) << said(roomy);
}

TEST_F(PlantedFaults, ADisabledButtonDrawnAsEnabledIsFound) {
  page->save->setEnabled(false);
  EXPECT_TRUE(hz::audit::disabledFindings(&host).empty()) << "Qt's own button greys out";
  auto* flat = new FlatButton(QStringLiteral("提交"), page);
  flat->setObjectName(QStringLiteral("plantedFlat"));
  flat->setGeometry(20, 400, 120, 36);
  flat->show();
  flat->setEnabled(false);
  const auto findings = hz::audit::disabledFindings(&host);
  ASSERT_EQ(findings.size(), 1u) << said(findings);
  EXPECT_EQ(findings[0].widget, QStringLiteral("plantedFlat"));
  EXPECT_FALSE(flat->isEnabled()) << "the button is left as it was";
}

TEST_F(PlantedFaults, ADialogWithoutItsPanelAndADialogTallerThanTheWindowAreFound) {
  // A dialog whose content paints nothing of its own: its texts stand on the barrier.
  auto* bare = hz::kit::openAppGlassDialog(&host, [](hz::kit::GlassDialogRoute&) -> QWidget* {
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("plantedBareDialog"));
    auto* l = new QVBoxLayout(w);
    l->addWidget(new QLabel(QStringLiteral("确定删除吗？")));
    w->setFixedSize(300, 160);
    return w;
  });
  ASSERT_TRUE(hz::kit::test::routeOpen(bare));
  auto findings = hz::audit::panelFindings(&host);
  ASSERT_EQ(checksOf(findings), QStringList{QStringLiteral("panel")}) << said(findings);
  EXPECT_EQ(findings[0].widget, QStringLiteral("plantedBareDialog"));
  bare->close();
  ASSERT_TRUE(hz::test::waitUntil([&] { return hz::kit::GlassRoute::topRoute(&host) == nullptr; }));

  // The kit's alert card paints its panel and fits.
  auto* alert = hz::kit::openAppGlassDialog(&host, [](hz::kit::GlassDialogRoute&) -> QWidget* {
    return new hz::kit::AppGlassAlertDialog(QStringLiteral("提示"), QStringLiteral("确定删除吗？"), {});
  });
  ASSERT_TRUE(hz::kit::test::routeOpen(alert));
  findings = hz::audit::auditWindow(&host);
  EXPECT_TRUE(findings.empty()) << said(findings);
  alert->close();
  ASSERT_TRUE(hz::test::waitUntil([&] { return hz::kit::GlassRoute::topRoute(&host) == nullptr; }));

  // A card of fixed height taller than the window scrolls the page, not its own content.
  auto* tall = hz::kit::openAppGlassDialog(&host, [](hz::kit::GlassDialogRoute&) -> QWidget* {
    auto* card = new hz::kit::AppGlassAlertDialog(QStringLiteral("很长的表单"), QStringLiteral("内容"), {});
    card->setObjectName(QStringLiteral("plantedTallDialog"));
    card->setMinimumHeight(900);
    return card;
  });
  ASSERT_TRUE(hz::kit::test::routeOpen(tall));
  findings = hz::audit::geometryFindings(hz::audit::probeWindow(&host), &host);
  QStringList named;
  for (const Finding& f : findings) named << f.widget + QLatin1Char(' ') + f.figure;
  EXPECT_TRUE(named.filter(QStringLiteral("plantedTallDialog dialog")).size() == 1) << said(findings);
  tall->close();
}

// The fill a text is measured on is the one painted beneath it when it was drawn: a text on
// a chip is measured on the chip, and a text covered later (by a dialog's barrier) is left out.
TEST_F(PlantedFaults, TextIsMeasuredOnTheFillBeneathIt) {
  const hz::audit::Probe probe = hz::audit::probeWindow(&host);
  for (const auto& t : probe.texts)
    if (t.text == QStringLiteral("今日复习")) EXPECT_EQ(t.backdrop, QColor(Qt::white));
  auto* route = hz::kit::openAppGlassDialog(&host, [](hz::kit::GlassDialogRoute&) -> QWidget* {
    return new hz::kit::AppGlassAlertDialog(QStringLiteral("提示"), QStringLiteral("内容"), {});
  });
  ASSERT_TRUE(hz::kit::test::routeOpen(route));
  const hz::audit::Probe under = hz::audit::probeWindow(&host);
  bool seen = false;
  for (const auto& t : under.texts)
    if (t.text == QStringLiteral("今日复习")) {
      seen = true;
      EXPECT_TRUE(t.covered);
    }
  EXPECT_TRUE(seen);
  route->close();
}

// A card faded by an opacity effect: its title is read as it shows, at the effect's opacity.
TEST_F(PlantedFaults, TextUnderAnOpacityEffectIsReadAsItShows) {
  hz::kit::setTextColor(page->title, QColor(0x4B5563));  // 7.6:1 on white
  EXPECT_TRUE(hz::audit::auditWindow(&host).empty());
  auto* fade = new QGraphicsOpacityEffect(page->title);
  fade->setOpacity(0.55);
  page->title->setGraphicsEffect(fade);
  QCoreApplication::processEvents();
  const auto findings = hz::audit::auditWindow(&host);
  ASSERT_EQ(checksOf(findings), QStringList{QStringLiteral("contrast")}) << said(findings);
  EXPECT_EQ(findings[0].text, QStringLiteral("今日复习"));
  EXPECT_TRUE(findings[0].figure.startsWith(QStringLiteral("2."))) << findings[0].figure.toStdString();
  EXPECT_TRUE(fade->isEnabled()) << "the effect is given back as it was";
}

// What a scroll view holds beyond its viewport is not painted: the probe draws the window as
// the window draws itself.
TEST_F(PlantedFaults, TheProbeDrawsWhatTheWindowDraws) {
  auto* area = new QScrollArea(page);
  area->setGeometry(20, 100, 300, 200);
  auto* tall = new QWidget;
  tall->setFixedSize(280, 1000);
  auto* block = new FlatButton(QString(), tall);  // paints its fill over its whole rect
  block->setGeometry(0, 0, 280, 1000);
  area->setWidget(tall);
  hz::kit::useTransparentScroll(area);
  hz::kit::useThinScrollBars(area);
  area->show();
  QCoreApplication::processEvents();
  const QImage fill = hz::audit::probeWindow(&host).fill.convertToFormat(QImage::Format_RGB32);
  const QImage shown = host.grab().toImage().convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(QColor(fill.pixel(100, 200)), QColor(0x2563EB));
  EXPECT_EQ(QColor(fill.pixel(100, 400)), QColor(shown.pixel(100, 400))) << "below the viewport";
  int apart = 0;
  for (int y = 0; y < fill.height(); y += 3)
    for (int x = 0; x < fill.width(); x += 3)
      if (fill.pixel(x, y) != shown.pixel(x, y)) ++apart;
  // Only where the texts are left out.
  EXPECT_LT(apart, fill.width() * fill.height() / 9 / 50);
}

}  // namespace planted_faults
