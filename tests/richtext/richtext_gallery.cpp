// The rich-text area on one page, for looking at it as a whole (not part of the product).
//   richtext_gallery [--dark] [--shot <file.png>]
//                    [--open formula|formula-error|picker|custom|paragraph|table|colors]
#include "base/async_scope.h"
#include "kit/core/app_theme.h"
#include "kit/core/theme_color_source.h"
#include "kit/ui/glass_dialog.h"
#include "kit/ui/glass_route.h"
#include "kit/ui/kit_paint.h"
#include "richtext/core/formula_renderer.h"
#include "richtext/ui/equation_editor_dialog.h"
#include "richtext/ui/paragraph_settings_dialog.h"
#include "richtext/ui/rich_text_views.h"
#include "richtext/ui/table_cell_grid.h"
#include "richtext/ui/table_grid_picker_dialog.h"
#include "richtext/ui/table_input_page.h"
#include "richtext/ui/table_op_icon_painter.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

using namespace hz::richtext;
using namespace hz::kit;

namespace {

// Colours are picked by hand from dark, not from the theme, so the caller has to pass the same
// flag the page uses. The label has no parent here; it gets one when the caller's layout takes it.
QLabel* heading(const QString& t, bool dark) {
  auto* l = new QLabel(t);
  l->setFont(kitFont(13, 700));
  setTextColor(l, dark ? QColor(255, 255, 255, 200) : QColor(0, 0, 0, 200));
  return l;
}

TextStyle nodeStyle(int px, bool dark, Qt::Alignment align = Qt::AlignLeft) {
  TextStyle s;
  s.font = kitFont(px);
  s.color = dark ? QColor(255, 255, 255, 230) : QColor(0, 0, 0, 222);
  s.alignment = align;
  return s;
}

// The seven table-operation icons at the ribbon's and the toolbar's sizes.
class OpIcons : public QWidget {
 public:
  // The minimum size has to hold both rows of icons: the seventh large icon ends at x = 14 + 6 ×
  // 48 + 22 = 324 and the small row ends at y = 56 + 12 = 68. Wider spacing or more icons need a
  // larger size here.
  explicit OpIcons(bool dark) : dark_(dark) { setMinimumSize(360, 90); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const QColor line = dark_ ? QColor(0xE2, 0xE8, 0xF0) : QColor(0x33, 0x41, 0x55);
    const QColor halo = TableOpIconPainter::haloFor(dark_);
    const TableOpType ops[] = {TableOpType::rowAbove,  TableOpType::rowBelow, TableOpType::colLeft,
                               TableOpType::colRight,  TableOpType::deleteRow, TableOpType::deleteCol,
                               TableOpType::deleteTable};
    for (int i = 0; i < 7; ++i) {
      // Each operation gets one 48-pixel column. The small icon starts 3 pixels further right than
      // the large one so that both share a centre: 14 + 11 = 25 and 17 + 8 = 25.
      TableOpIconPainter(ops[i], line, halo).paint(p, QRectF(14 + i * 48, 14, 22, 18));
      TableOpIconPainter(ops[i], line, halo).paint(p, QRectF(17 + i * 48, 56, 16, 12));
    }
  }

 private:
  bool dark_;
};

// Builds the whole page in the constructor, in two columns, and can then lay one dialog or the
// table page over it through open(). All views and the equation dialog share the one renderer_,
// and the theme colour comes from source_, so both live as members as long as the page is in use.
class Gallery : public QWidget {
 public:
  explicit Gallery(bool dark) : dark_(dark) {
    // The seed colour must be in source_ before themeSeed() reads it for the palette below.
    source_.setThemeColor(QColor::fromRgba(ThemeColorSource::kDefaultThemeColor));
    attachThemeColorSource(this, &source_);
    setThemeIsDark(this, dark);
    setPalette(buildAppTheme(themeSeed(&source_, dark), dark).palette());
    setAutoFillBackground(true);
    setFont(appFont());
    setWindowTitle(QStringLiteral("衡知册 rich text"));
    renderer_.warmUp();

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(24, 20, 24, 20);
    grid->setHorizontalSpacing(28);

    auto* c1 = new QVBoxLayout;
    c1->setSpacing(8);
    c1->addWidget(heading(QStringLiteral("MindMapNodeTextView"), dark));
    // The position of a sample matters: the loop below gives search words to index 4 alone, so a
    // sample inserted before it would move the highlight to the wrong text.
    const QStringList texts = {
        QStringLiteral("**加粗** *斜体* <u>下划线</u> ~~删除线~~ ***粗斜体***"),
        QStringLiteral("<font color=\"#E53935\">红色</font> <font bgcolor=\"#FFF59D\" color=\"#1E88E5\">蓝字黄底</font> "
                       "<font color=\"#804CAF50\">半透明绿</font>"),
        QStringLiteral("<font size=\"22\">大号</font> <font size=\"11\">小号</font> "
                       "<font face=\"DejaVu Serif\">Serif 字体</font>"),
        QStringLiteral("H<sub>2</sub>O 与 x<sup>2</sup>+y<sup>2</sup>，完形填空：{{心输出量}} = 每搏量 × 心率"),
        QStringLiteral("搜索词高亮：心肌细胞的心肌动作电位（心肌）"),
        QStringLiteral("节点公式：$\\frac{-b \\pm \\sqrt{b^2 - 4ac}}{2a}$ 求根"),
    };
    for (int i = 0; i < texts.size(); ++i) {
      const QStringList words = i == 4 ? QStringList{QStringLiteral("心肌")} : QStringList{};
      auto* v = new MindMapNodeTextView(texts[i], nodeStyle(16, dark), words, &renderer_);
      c1->addWidget(v);
    }
    c1->addWidget(heading(QStringLiteral("TableOpIconPainter (22 × 18, 16 × 12)"), dark));
    c1->addWidget(new OpIcons(dark));
    c1->addStretch(1);
    grid->addLayout(c1, 0, 0);

    auto* c2 = new QVBoxLayout;
    c2->addWidget(heading(QStringLiteral("ColoredMarkdownBody"), dark));
    // Backslashes are doubled for C++, so the matrix row break needs four of them to reach the
    // parser as two. The last formula leaves a brace open, which shows how a broken formula looks
    // inside running text.
    const QString markdown = QStringLiteral(
        "### 酸碱平衡\n"
        "Henderson–Hasselbalch 方程 $pH = pK_a + \\log\\frac{[HCO_3^-]}{0.03 \\times PaCO_2}$，"
        "阴离子间隙 \\(AG = Na^+ - (Cl^- + HCO_3^-)\\)。\n\n"
        "$$\\sum_{i=1}^{n} x_i \\xrightarrow{\\text{代偿}} \\begin{pmatrix}1&0\\\\0&1\\\\2&3\\end{pmatrix}$$\n\n"
        "- <font color=\"red\">**代谢性酸中毒**</font>：HCO₃⁻ 原发性 <u>**降低**</u>\n"
        "- 呼吸性碱中毒：~~PaCO₂ 升高~~ PaCO₂ 降低 $\\ce{CO2 + H2O <=> H2CO3}$\n"
        "- 参考 [指南](https://example.com/guide)\n\n"
        "| 类型 | pH | HCO₃⁻ |\n|---|:-:|---|\n| 代酸 | ↓ | ↓ |\n| 呼碱 | ↑ | ↓ (代偿) |\n\n"
        "> 先看 pH，再看原发改变。\n\n"
        "`AG = Na - Cl - HCO3` 与错误公式 $\\frac{a}{b$ 。");
    auto* body = new ColoredMarkdownBody(markdown, true, std::nullopt, {}, &renderer_);
    c2->addWidget(body);
    c2->addStretch(1);
    grid->addLayout(c2, 0, 1);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
  }

  // Takes the value of --open. A name that matches no branch opens nothing and reports nothing.
  void open(const QString& what) {
    if (what == QLatin1String("formula")) {
      openEquationEditorDialog(this, &renderer_, QStringLiteral("\\frac{-b \\pm \\sqrt{b^2 - 4ac}}{2a}"));
    } else if (what == QLatin1String("formula-error")) {
      openEquationEditorDialog(this, &renderer_, QStringLiteral("\\frac{a}{b"));
    } else if (what == QLatin1String("picker") || what == QLatin1String("custom")) {
      openTableGridPickerDialog(this, [] {});
      // The picker gets half a second to appear before it is looked up. The name is copied into
      // the lambda because the caller's reference may be gone by then, and a route that is missing
      // or holds another dialog ends the step quietly.
      QTimer::singleShot(500, this, [this, what] {
        auto* route = qobject_cast<GlassDialogRoute*>(GlassRoute::topRoute(this));
        auto* picker = route ? qobject_cast<TableGridPickerDialog*>(route->content()) : nullptr;
        if (!picker) return;
        TableGridSquares* squares = picker->squares();
        // A made-up move to row 3, column 4 shows the hover state without a real pointer, so a
        // screenshot comes out the same each time. sendEvent() delivers it at once, which is why
        // the event can live on the stack.
        QMouseEvent move(QEvent::MouseMove, squares->squareCentre(3, 4), squares->mapToGlobal(squares->squareCentre(3, 4)),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(squares, &move);
        if (what == QLatin1String("custom")) picker->showCustomSizeDialog();
      });
    } else if (what == QLatin1String("paragraph")) {
      ParagraphDialogNode node;
      node.customWidth = 300;
      node.firstLineIndent = 2;
      node.lineHeight = 1.5;
      openParagraphSettingsDialog(this, node, 3);
    } else if (what == QLatin1String("table") || what == QLatin1String("colors")) {
      // In a raw string the \n stays as two characters, and the JSON parser turns it into the line
      // break inside the cell. Colours are eight hex digits with alpha first, so 80EF9A9A is about
      // half transparent (128 of 255), and null means no colour.
      const QString table = QStringLiteral(
          R"({"columns":[{"title":"药物","field":"col_0"},{"title":"作用","field":"col_1"},{"title":"不良反应","field":"col_2"}],)"
          R"("rows":[{"col_0":{"value":"地高辛","color":null},"col_1":{"value":"增强心肌收缩力\n减慢心率","color":"FFFFF59D"},)"
          R"("col_2":{"value":"洋地黄中毒","color":"80EF9A9A"}},)"
          R"({"col_0":{"value":"呋塞米","color":null},"col_1":{"value":"利尿","color":null},"col_2":{"value":"低钾血症","color":null}}]})");
      auto* page = new TableInputPage(AppColors(&source_).primary(), QStringLiteral("内科学"), QStringLiteral("心衰"), {},
                                      table, this);
      // The page is a child laid over the gallery without a layout. Being created after the window
      // was shown, it stays hidden until show() is called.
      page->setGeometry(rect());
      page->show();
      page->raise();
      if (what == QLatin1String("colors")) {
        QTimer::singleShot(300, page, [page] {
          // The colour picker works on the selected cell, so a cell takes the focus first. Row 0,
          // column 1 is the yellow one, so the picker has a stored colour to start from.
          if (CellEdit* e = page->grid()->cellEditor(0, 1)) e->setFocus();
          page->showColorPicker();
        });
      }
    }
  }

 private:
  bool dark_;
  ThemeColorSource source_;
  FormulaRenderer renderer_;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QCommandLineParser parser;
  parser.addOption({QStringLiteral("dark"), QStringLiteral("Dark theme")});
  parser.addOption({QStringLiteral("shot"), QStringLiteral("Save a screenshot and quit"), QStringLiteral("file")});
  parser.addOption({QStringLiteral("open"), QStringLiteral("Open a dialog or page"), QStringLiteral("what")});
  // An unknown option ends the program here with an error message.
  parser.process(app);
  Gallery gallery(parser.isSet(QStringLiteral("dark")));
  gallery.resize(1320, 860);
  gallery.show();
  const QString what = parser.value(QStringLiteral("open"));
  // Capturing by reference works because what and gallery live in main() until exec() returns.
  QTimer::singleShot(900, &gallery, [&] {
    if (!what.isEmpty()) gallery.open(what);
  });
  if (parser.isSet(QStringLiteral("shot"))) {
    const QString file = parser.value(QStringLiteral("shot"));
    // The picker path needs 900 + 500 = 1400 ms before its hover is set, so the picture at 3000 ms
    // leaves time for it; keep this delay the longest. file is copied because its block ends
    // before the timer fires.
    QTimer::singleShot(3000, &gallery, [&gallery, file] {
      gallery.grab().save(file);
      QApplication::quit();
    });
  }
  return app.exec();
}
