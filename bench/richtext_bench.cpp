// Speed of the rich-text core on large inputs: markup of 100 kB, a 10,000-character field, a
// 1,000-row table, and formulas once MathJax is warm.
#include "richtext/core/formula_renderer.h"
#include "richtext/core/markdown_color_builder.h"
#include "richtext/core/markdown_color_text_editing_controller.h"
#include "richtext/core/markdown_table.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

namespace {

using namespace hz::richtext;

// About 100 kB of markup: prose with every kind of element, as node and note texts have.
QString largeMarkup() {
  const QString piece = QStringLiteral(
      "心力衰竭的**代偿机制**包括 *Frank-Starling* 机制、~~神经体液~~激活和<u>心肌重构</u>；"
      "<font color=\"#e53935\" size=\"16\">血钾</font>低于 3.5 mmol/L 为低钾，H<sub>2</sub>O 与 x<sup>2</sup>，"
      "***重点***内容。\n");
  QString out;
  while (out.size() * 2 < 100 * 1024) out += piece;
  return out;
}

void BM_MarkupParse100kB(benchmark::State& state) {
  const QString markup = largeMarkup();
  for (auto _ : state) benchmark::DoNotOptimize(parseMarkup(markup));
  state.SetBytesProcessed(state.iterations() * markup.size() * 2);
}
BENCHMARK(BM_MarkupParse100kB)->Unit(benchmark::kMillisecond);

void BM_MarkupWrite100kB(benchmark::State& state) {
  const StyledText content = parseMarkup(largeMarkup());
  for (auto _ : state) benchmark::DoNotOptimize(writeMarkup(content.text, content.styles));
}
BENCHMARK(BM_MarkupWrite100kB)->Unit(benchmark::kMillisecond);

// One keystroke in the middle of a 10,000-character styled text.
void BM_ControllerTypeInto10k(benchmark::State& state) {
  QString markup;
  while (extractPureText(markup).size() < 10000) markup += QStringLiteral("普通文字 **加粗** <u>下划线</u> ");
  MarkdownColorTextEditingController c(markup);
  const int mid = int(c.text().size() / 2);
  c.setSelection(TextSelection::collapsed(mid));
  bool insert = true;
  for (auto _ : state) {
    TextEditingValue v = c.value();
    if (insert) v.text.insert(mid, QLatin1Char('x'));
    else v.text.remove(mid, 1);
    v.selection = TextSelection::collapsed(mid + (insert ? 1 : 0));
    c.setValue(v);
    if (!insert) c.setSelection(TextSelection::collapsed(mid));
    insert = !insert;
  }
}
BENCHMARK(BM_ControllerTypeInto10k)->Unit(benchmark::kMicrosecond);

void BM_MdTable1000RowsToJson(benchmark::State& state) {
  QString md = QStringLiteral("| 药物 | 作用 | 剂量 |\n|---|---|---|\n");
  for (int i = 0; i < 1000; ++i) md += QStringLiteral("| 地高辛 %1 | 增强心肌收缩力 | 0.125 mg |\n").arg(i);
  for (auto _ : state) benchmark::DoNotOptimize(qeltMdTableToJson(md));
}
BENCHMARK(BM_MdTable1000RowsToJson)->Unit(benchmark::kMillisecond);

FormulaRenderer& renderer() {
  static FormulaRenderer* r = [] {
    auto* created = new FormulaRenderer;
    created->waitUntilWarm();
    return created;
  }();
  return *r;
}

// Typesetting after warm-up; each run is one formula not seen before (the kinds in turn), and
// the median over the runs is the figure.
const char* const kFormulaKinds[] = {
    "E = mc^2 + %1",
    "\\frac{a+%1}{b}",
    "\\sqrt{x^2 + %1}",
    "\\sum_{i=1}^{n} i^%1",
    "\\frac{-b \\pm \\sqrt{b^2 - 4ac}}{2a} + %1",
    "\\begin{pmatrix}1&%1\\\\3&4\\\\5&6\\end{pmatrix}",
    "A \\xrightarrow{%1} B",
    "\\ce{H2O + %1 CO2}",
};

void BM_FormulaTypesetWarm(benchmark::State& state) {
  FormulaRenderer& r = renderer();
  static int n = 0;
  for (auto _ : state) {
    const int i = n++;
    const char* kind = kFormulaKinds[state.range(0) >= 0 ? state.range(0) : i % 8];
    QFuture<FormulaSvg> f = r.typeset(QString::fromLatin1(kind).arg(i), true);
    f.waitForFinished();
    benchmark::DoNotOptimize(f.result());
  }
}
// -1: every kind in turn; 4: the quadratic formula alone. The typesetting runs on the
// renderer's worker thread while this one waits: timed by the wall clock.
BENCHMARK(BM_FormulaTypesetWarm)->Arg(-1)->Arg(4)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(80)->ReportAggregatesOnly(true)->UseRealTime();

// Redrawing a formula whose image is cached: lookup and draw.
void BM_FormulaCachedRedraw(benchmark::State& state) {
  FormulaRenderer& r = renderer();
  const QString tex = QStringLiteral("\\sum_{i=1}^{n} i^2 = \\frac{n(n+1)(2n+1)}{6}");
  r.typeset(tex, true).waitForFinished();
  QImage target(400, 120, QImage::Format_ARGB32_Premultiplied);
  QPainter p(&target);
  for (auto _ : state) {
    const auto image = r.image(tex, true, Qt::black, 20);
    p.drawImage(QPointF(0, 0), image->image);
  }
}
BENCHMARK(BM_FormulaCachedRedraw)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
