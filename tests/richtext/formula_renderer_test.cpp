/*
 * Checks how TeX becomes SVG and then images, through one renderer shared by the whole suite.
 * Typesetting is asynchronous: a future or the formulaReady signal tells when a result is there,
 * and later requests for the same text and style are served from a cache. Because that cache
 * outlives a single test, a test that needs a formula not yet typeset must use one that no other
 * test asks for.
 */
#include "richtext/core/formula_renderer.h"

#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace hz::richtext {
namespace {

class FormulaRendererTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    renderer_ = new FormulaRenderer;
    ASSERT_TRUE(renderer_->waitUntilWarm());
  }
  static void TearDownTestSuite() {
    delete renderer_;
    renderer_ = nullptr;
  }
  // Blocks until the result is there, so tests can treat typesetting as a plain call. Display
  // style is the default.
  static FormulaSvg typeset(const QString& tex, bool display = true) {
    QFuture<FormulaSvg> f = renderer_->typeset(tex, display);
    f.waitForFinished();
    return f.result();
  }
  static FormulaRenderer* renderer_;
};
FormulaRenderer* FormulaRendererTest::renderer_ = nullptr;

// The bounds are in em, so they hold at any font size. They are ranges, wide enough for small
// differences in layout but narrow enough to notice a missing row or limit.
struct FormulaCase {
  const char* name;
  QString tex;
  double minWidthEm, maxWidthEm;
  double minHeightEm, maxHeightEm;
};

// Every formula is one flat SVG (QtSvg draws no nested <svg>) whose references resolve, at a
// plausible size.
TEST_F(FormulaRendererTest, TypesetsFlatSvgWithResolvingReferences) {
  const FormulaCase cases[] = {
      {"fraction", "\\frac{a}{b}", 0.5, 1.5, 1.5, 2.5},
      {"root", "\\sqrt{x^2+1}", 2.5, 6, 0.9, 2},
      {"sum with limits", "\\sum_{i=1}^{n} i^2", 2, 5, 2.5, 4.5},
      {"matrix with three rows", "\\begin{pmatrix}1&2\\\\3&4\\\\5&6\\end{pmatrix}", 2.5, 6, 3.4, 6},
      {"long arrow", "A \\xrightarrow{\\text{long label here}} B", 7, 14, 1, 2.5},
      {"chemistry", "\\ce{2H2 + O2 -> 2H2O}", 5, 14, 0.8, 2},
  };
  static const QRegularExpression hrefRule(QStringLiteral(R"re(href="#([^"]+)")re"));
  // The blank before id keeps out attributes whose names merely end in those letters.
  static const QRegularExpression idRule(QStringLiteral(R"re(\sid="([^"]+)")re"));
  for (const FormulaCase& c : cases) {
    const FormulaSvg f = typeset(c.tex);
    ASSERT_TRUE(f.ok()) << c.name << ": " << f.error.toStdString();
    EXPECT_TRUE(f.svg.startsWith("<svg"));
    EXPECT_EQ(f.svg.count("<svg"), 1) << c.name;
    // The ink has no fixed colour, which lets one SVG be drawn in the colour of the surrounding
    // text.
    EXPECT_TRUE(f.svg.contains("currentColor"));
    QSet<QString> ids;
    // The ids are gathered before the references are looked up, so a reference may stand ahead of
    // its target.
    for (auto it = idRule.globalMatch(f.svg); it.hasNext();) ids.insert(it.next().captured(1));
    int refs = 0;
    for (auto it = hrefRule.globalMatch(f.svg); it.hasNext(); ++refs)
      EXPECT_TRUE(ids.contains(it.next().captured(1))) << c.name;
    // Without this count, an SVG with no references would pass the loop above unchecked.
    EXPECT_GT(refs, 0) << c.name;
    EXPECT_GE(f.widthEm(), c.minWidthEm) << c.name;
    EXPECT_LE(f.widthEm(), c.maxWidthEm) << c.name;
    EXPECT_GE(f.ascentEm() + f.descentEm(), c.minHeightEm) << c.name;
    EXPECT_LE(f.ascentEm() + f.descentEm(), c.maxHeightEm) << c.name;
  }
}

TEST_F(FormulaRendererTest, DisplayStyleAndTextStyleDiffer) {
  const FormulaSvg display = typeset("\\sum_{i=1}^{n} i", true);
  const FormulaSvg inlineStyle = typeset("\\sum_{i=1}^{n} i", false);
  ASSERT_TRUE(display.ok() && inlineStyle.ok());
  // Display style sets the limits above and below the sum, text style beside it, so the heights
  // must differ by more than half an em.
  EXPECT_GT(display.ascentEm() + display.descentEm(), inlineStyle.ascentEm() + inlineStyle.descentEm() + 0.5);
}

TEST_F(FormulaRendererTest, TexErrorsComeBackAsMessages) {
  EXPECT_EQ(typeset("\\frac{a").error, "Missing close brace");
  EXPECT_EQ(typeset("\\nosuchmacro x").error, "Undefined control sequence \\nosuchmacro");
  EXPECT_EQ(formulaErrorLine("Missing close brace"), "公式语法错误: Missing close brace");
  const auto image = renderer_->image("\\frac{a", true, Qt::black, 20);
  // A failed formula gives an image that is present but null, while one not typeset yet gives no
  // image at all. The failure is already known here because the first check in this test typeset
  // the same text in display style.
  ASSERT_TRUE(image);
  EXPECT_TRUE(image->isNull());
  EXPECT_EQ(renderer_->errorFor("\\frac{a", true), "Missing close brace");
}

TEST_F(FormulaRendererTest, ATexLongerThanTheCapIsRefusedWithoutHoldingTheNextOne) {
  QString tex;
  while (tex.size() <= FormulaRenderer::kLongestTex) tex += QStringLiteral("x+");
  EXPECT_EQ(typeset(tex).error, QStringLiteral("公式过长，无法排版"));
  // Cutting the text to one character below the cap shows that the length alone caused the
  // refusal.
  EXPECT_TRUE(typeset(tex.left(FormulaRenderer::kLongestTex - 1)).ok());
  EXPECT_TRUE(typeset(QStringLiteral("\\alpha")).ok());
}

TEST_F(FormulaRendererTest, ImagesAreDrawnInTheTextColourAndCached) {
  // This needs a formula that is new to the shared renderer. If another test typeset it in text
  // style, the image would be there at once and this check would fail.
  EXPECT_FALSE(renderer_->image("\\alpha+\\beta", false, Qt::red, 20));  // not typeset yet: requested
  QSignalSpy ready(renderer_, &FormulaRenderer::formulaReady);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        // The signal can also come for other formulas, so both the text and the style flag have to
        // match.
        for (const auto& args : ready)
          if (args.at(0).toString() == "\\alpha+\\beta" && !args.at(1).toBool()) return true;
        return false;
      },
      10000));
  // The request was made in red, yet blue is drawn without typesetting again, since the colour is
  // applied only when the image is drawn.
  const auto image = renderer_->image("\\alpha+\\beta", false, QColor(0, 0, 255), 20, 2.0);
  ASSERT_TRUE(image && !image->isNull());
  const FormulaSvg svg = *renderer_->cachedSvg("\\alpha+\\beta", false);
  // Sizes are in logical pixels, em times the font size of 20. The pixel ratio of 2 enlarges only
  // the bitmap: a width of 50.3 needs at least 100 pixels.
  EXPECT_NEAR(image->width, svg.widthEm() * 20, 0.01);
  EXPECT_NEAR(image->ascent, svg.ascentEm() * 20, 0.01);
  EXPECT_EQ(image->image.devicePixelRatio(), 2.0);
  EXPECT_GE(image->image.width(), qFloor(image->width * 2));
  int blue = 0, other = 0;
  for (int y = 0; y < image->image.height(); ++y)
    for (int x = 0; x < image->image.width(); ++x) {
      const QRgb p = image->image.pixel(x, y);
      // Faint pixels at the smoothed edges are skipped, so only solid ink is judged.
      if (qAlpha(p) < 200) continue;
      (qBlue(p) > 150 && qRed(p) < 100 && qGreen(p) < 100 ? blue : other)++;
    }
  EXPECT_GT(blue, 20);
  EXPECT_EQ(other, 0);
  const auto again = renderer_->image("\\alpha+\\beta", false, QColor(0, 0, 255), 20, 2.0);
  ASSERT_TRUE(again);
  // Equal cache keys mean that both images share the same pixel data, so the second call did not
  // draw again.
  EXPECT_EQ(again->image.cacheKey(), image->image.cacheKey());
  // The future is finished as soon as it is returned, because the SVG is already cached.
  EXPECT_TRUE(renderer_->typeset("\\alpha+\\beta", false).isFinished());
}

}  // namespace
}  // namespace hz::richtext
