// The formula dialog: quick inserts, the live preview with its error line, and its answers.
#include "richtext/core/formula_renderer.h"
#include "kit/ui/widget_style.h"
#include "richtext/ui/equation_editor_dialog.h"
#include "richtext/ui/formula_preview.h"
#include "richtext/ui/richtext_ui_style.h"
#include "richtext/ui_support.h"

#include <QPlainTextEdit>

#include <gtest/gtest.h>

namespace hz::richtext {
namespace {

using test::Host;
using test::Running;
using Answer = std::optional<QString>;
using State = FormulaPreview::State;

// Shares one warmed renderer between the tests and gives each test a host of its own, so no dialog
// is carried over from one test to the next.
class FormulaDialogTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    renderer = new FormulaRenderer;
    // Warming up is waited for here, so its time does not count against the waits for the preview
    // in the tests.
    ASSERT_TRUE(renderer->waitUntilWarm());
  }
  static void TearDownTestSuite() {
    delete renderer;
    renderer = nullptr;
  }
  static inline FormulaRenderer* renderer = nullptr;

  Host host{false, QSize(900, 760)};

  EquationEditorDialog* dialog() { return test::topDialog<EquationEditorDialog>(&host); }
  // Typesetting finishes later than the edit that asked for it, so the state is polled until it
  // arrives or the limit of 5000 runs out.
  bool previewIs(EquationEditorDialog* d, State state) {
    return hz::test::waitUntil([&] { return d->preview()->state() == state; }, 5000);
  }
  // The preview as the dialog layer shows it; the route draws its open and close transitions
  // from such a grab of the layer.
  QImage shownPreview(EquationEditorDialog* d) {
    // The preview's corner is mapped into the top route, and only that rectangle is grabbed from
    // the route.
    FormulaPreview* preview = d->preview();
    QWidget* top = test::topRoute(&host);
    return top->grab(QRect(preview->mapTo(top, QPoint(0, 0)), preview->size())).toImage();
  }
  // A colour as it shows over the preview's panel (light theme: the panel is opaque).
  static QColor onPanel(EquationEditorDialog* d, const QColor& c) {
    const QColor panel = richTextStyle(kit::styleFor(d)).panel;
    const double a = c.alphaF();
    // Plain alpha blending per channel: at alpha 0.6, a channel of 0 over a panel of 1 shows as
    // 0.4. Pixel counts need this mixed colour, because a translucent colour never appears unmixed
    // in the grab.
    return QColor::fromRgbF(float(c.redF() * a + panel.redF() * (1 - a)), float(c.greenF() * a + panel.greenF() * (1 - a)),
                            float(c.blueF() * a + panel.blueF() * (1 - a)));
  }
  // Finds a quick insert by its exact label, or gives null, which callers check before clicking.
  EquationButton* chip(EquationEditorDialog* d, const QString& label) {
    for (EquationButton* c : d->chips())
      if (c->text() == label) return c;
    return nullptr;
  }
};

TEST_F(FormulaDialogTest, PreviewTypesetsFollowsEveryEditShowsTexErrorsAndWaitsWhenBlank) {
  Running<Answer> answer(showEquationEditorDialog(&host, renderer, QStringLiteral("\\frac{a}{b}")));
  EquationEditorDialog* d = dialog();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->input()->toPlainText(), "\\frac{a}{b}");
  EXPECT_TRUE(d->input()->hasFocus());
  ASSERT_TRUE(previewIs(d, State::Formula));
  const QColor ink = onPanel(d, kit::styleFor(d).colors.text);
  const QImage shown = shownPreview(d);
  EXPECT_GT(test::pixelsNear(shown, ink), 30) << "the fraction is drawn";
  // The formula sits on the preview's panel: its ink covers a small part of it.
  EXPECT_GT(test::pixelsNear(shown, richTextStyle(kit::styleFor(d)).panel, 6), shown.width() * shown.height() / 2)
      << "on the panel, with no box of its own";

  // An unbalanced brace: TeX's message on the error line, in the orange accent.
  d->input()->selectAll();
  // Everything is selected, so the first key typed replaces the old formula.
  QTest::keyClicks(d->input(), QStringLiteral("x^{2"));
  // The text is handed to the preview during the edit itself, so it is checked without waiting;
  // only the typeset outcome has to be waited for.
  EXPECT_EQ(d->renderedText(), "x^{2");
  ASSERT_TRUE(previewIs(d, State::Error));
  const QString line = d->preview()->errorLine();
  EXPECT_TRUE(line.startsWith(QStringLiteral("公式语法错误: "))) << line.toStdString();
  // A line made of the prefix alone would pass the check above, so the length shows that a message
  // follows it.
  EXPECT_GT(line.size(), QStringLiteral("公式语法错误: ").size()) << "with the renderer's message";
  const QColor orange = richTextStyle(kit::styleFor(d)).orange;
  EXPECT_GT(test::pixelsNear(shownPreview(d), orange), 20);

  // Fixing it typesets again; "清空" empties the input, and the preview waits.
  QTest::keyClicks(d->input(), QStringLiteral("}"));
  // The cursor is still at the end, so the brace completes x^{2}.
  EXPECT_TRUE(previewIs(d, State::Formula));
  QTest::mouseClick(d->clearButton(), Qt::LeftButton);
  EXPECT_TRUE(d->input()->toPlainText().isEmpty());
  // Blank input needs no typesetting. The state changes at once and is read without waiting.
  EXPECT_EQ(d->preview()->state(), State::Waiting);
  EXPECT_GT(test::pixelsNear(shownPreview(d), onPanel(d, richTextStyle(kit::styleFor(d)).muted)), 10)
      << "等待输入公式中... is shown";
  EXPECT_FALSE(answer.done()) << "clearing does not close";

  // Blanks only still wait, and confirming them answers the empty text (no formula).
  QTest::keyClicks(d->input(), QStringLiteral("   "));
  EXPECT_EQ(d->preview()->state(), State::Waiting);
  QTest::mouseClick(d->confirmButton(), Qt::LeftButton);
  ASSERT_TRUE(answer.wait());
  // An answer holding empty text differs from no answer at all: the first means the dialog was
  // confirmed with no formula, the second that it was left.
  EXPECT_EQ(answer.result(), Answer(QString()));
}

TEST_F(FormulaDialogTest, QuickInsertsReplaceTheSelectionAndLeaveTheCursorAfterThem) {
  struct Case {
    QString initial;
    int selectFrom, selectTo;
    QString chip;
    QString text;
    int cursor;
  };
  // Cursor positions count from the start of the text. "\pm " has four characters, so inserting it
  // at 1 leaves the cursor at 5. "\sqrt{x}" has eight and replaces the selected y, giving 1 + 8 =
  // 9; the selected text is not put under the root. The last insert fills an empty input, so its
  // cursor equals its length, 44.
  const Case cases[] = {
      {"ab", 1, 1, QStringLiteral("± 正负"), "a\\pm b", 5},
      {"xyz", 1, 2, QStringLiteral("√x 根号"), "x\\sqrt{x}z", 9},
      {"", 0, 0, QStringLiteral("灵敏度公式"), QStringLiteral("\\text{灵敏度} = \\frac{TP}{TP + FN} \\times 100\\%"), 44},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chip.toStdString());
    Running<Answer> answer(showEquationEditorDialog(&host, renderer, c.initial));
    EquationEditorDialog* d = dialog();
    ASSERT_NE(d, nullptr);
    // textCursor() returns a copy. The selection made on it reaches the input only through
    // setTextCursor.
    QTextCursor cursor = d->input()->textCursor();
    cursor.setPosition(c.selectFrom);
    cursor.setPosition(c.selectTo, QTextCursor::KeepAnchor);
    d->input()->setTextCursor(cursor);
    ASSERT_NE(chip(d, c.chip), nullptr);
    QTest::mouseClick(chip(d, c.chip), Qt::LeftButton);
    EXPECT_EQ(d->input()->toPlainText(), c.text);
    EXPECT_FALSE(d->input()->textCursor().hasSelection());
    EXPECT_EQ(d->input()->textCursor().position(), c.cursor);
    EXPECT_EQ(d->renderedText(), c.text) << "the preview follows";
    // Confirming closes the dialog, so the next case finds its own dialog on top.
    QTest::mouseClick(d->confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(answer.wait());
    EXPECT_EQ(answer.result(), Answer(c.text.trimmed()));
  }
  EXPECT_EQ(equationQuickInserts().size(), 15);
}

TEST_F(FormulaDialogTest, OnlyConfirmingAnswersAndItAnswersEvenAFormulaThatDoesNotParse) {
  struct Way {
    const char* name;
    std::function<void(EquationEditorDialog*)> leave;
  };
  // Each way must end in no answer, even though the input holds a valid formula. The backdrop
  // click goes to the route near its corner, away from the dialog, and Escape is sent to the input
  // because that is where the focus is.
  const Way ways[] = {
      {"close button", [](EquationEditorDialog* d) { QTest::mouseClick(d->closeButton(), Qt::LeftButton); }},
      {"cancel", [](EquationEditorDialog* d) { QTest::mouseClick(d->cancelButton(), Qt::LeftButton); }},
      {"backdrop", [this](EquationEditorDialog*) { QTest::mouseClick(test::topRoute(&host), Qt::LeftButton, {}, QPoint(5, 5)); }},
      {"escape", [](EquationEditorDialog* d) { QTest::keyClick(d->input(), Qt::Key_Escape); }},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    Running<Answer> answer(showEquationEditorDialog(&host, renderer, QStringLiteral("E=mc^2")));
    EquationEditorDialog* d = dialog();
    ASSERT_NE(d, nullptr);
    way.leave(d);
    ASSERT_TRUE(answer.wait());
    EXPECT_EQ(answer.result(), std::nullopt);
  }
  Running<Answer> answer(showEquationEditorDialog(&host, renderer, QStringLiteral("  \\frac{a}{b  ")));
  EquationEditorDialog* d = dialog();
  ASSERT_NE(d, nullptr);
  // Waiting for the error first makes sure that confirming happens while the error is showing.
  ASSERT_TRUE(previewIs(d, State::Error));
  QTest::mouseClick(d->confirmButton(), Qt::LeftButton);
  ASSERT_TRUE(answer.wait());
  // Only the outer blanks are removed; the unbalanced brace is returned as typed.
  EXPECT_EQ(answer.result(), Answer(QStringLiteral("\\frac{a}{b")));
}

}  // namespace
}  // namespace hz::richtext
