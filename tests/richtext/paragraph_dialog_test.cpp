// The paragraph settings dialog: starting values, the controls, the answered record.
#include "kit/ui/glass_dropdown.h"
#include "richtext/ui/paragraph_controls.h"
#include "richtext/ui/paragraph_settings_dialog.h"
#include "richtext/ui_support.h"

#include <QLabel>

#include <gtest/gtest.h>

namespace hz::richtext {
namespace {

using test::Host;
using test::Running;
using ParagraphAnswer = std::optional<ParagraphSettingsResult>;

// Each test opens the dialog on the shared host and holds its pending answer in a Running. The
// dialog has to be answered before another is opened, since the helpers look at whatever is
// topmost.
class ParagraphDialogTest : public ::testing::Test {
 protected:
  Host host{false, QSize(900, 900)};
  ParagraphSettingsDialog* dialog() { return test::topDialog<ParagraphSettingsDialog>(&host); }
  // A card or title of another type gives an empty string, so the mismatch shows up as a failed
  // comparison and not as a crash. The route itself is dereferenced unchecked, so a dialog must be
  // open.
  QString titleShown() {
    auto* card = qobject_cast<kit::AppGlassAlertDialog*>(test::topRoute(&host)->content());
    auto* title = card ? qobject_cast<QLabel*>(card->titleWidget()) : nullptr;
    return title ? title->text() : QString();
  }
  // Picks entry `index` of a choice list as the user does.
  static void choose(kit::GlassDropdownButton* list, int index) {
    kit::GlassMenuRoute* menu = list->openMenu();
    // The menu has to be fully open before an entry is chosen. A failed ASSERT leaves only this
    // helper, and the calling test goes on.
    ASSERT_TRUE(kit::test::routeOpen(menu));
    menu->choose(index);
    // Waits until the menu is no longer on top, so that the next click reaches the dialog and not
    // a menu that is still closing.
    ASSERT_TRUE(hz::test::waitUntil([&] { return kit::GlassRoute::topRoute(list) != menu; }, 2000));
  }
  static void click(QAbstractButton* b) { QTest::mouseClick(b, Qt::LeftButton); }
};

TEST_F(ParagraphDialogTest, OpensWithTheTopicsValuesAndAnswersThemAsTheyStand) {
  struct Case {
    const char* name;
    ParagraphDialogNode node;
    // The count only shows in the title, which names it once more than one topic is being set.
    int topics;
    QString title;
    QStringList faces;
    std::optional<QString> width;  // the stepper's text; nullopt: "自适应内容"
    ParagraphSettingsResult result;
  };
  // The stored spacing of 0.5 appears as 1.5 on the control's face, yet the answer still carries
  // 0.5. Applying without touching the control must not replace the stored value by the one
  // displayed.
  ParagraphDialogNode wide;
  wide.customWidth = 300;
  wide.letterSpacing = 0.5;
  wide.textAlign = QStringLiteral("center");
  const Case cases[] = {
      {"no paragraph keys", {}, 1, "段落排版", {"左对齐", "无缩进", "1.25 倍", "标准 (0.0)"}, std::nullopt,
       {"left", 1.25, 0, 0, std::nullopt}},
      {"a fixed width, several topics", wide, 3, "段落排版 (批量设置 3 个主题)",
       {"居中对齐", "无缩进", "1.25 倍", "松散 (1.5)"}, QStringLiteral("300 px"), {"center", 1.25, 0.5, 0, 300.0}},
  };
  for (const Case& c : cases) {
    // Adds the case name to each failure in the loop body, where the line alone wouldn't tell
    // which case failed.
    SCOPED_TRACE(c.name);
    Running<ParagraphAnswer> answer(showParagraphSettingsDialog(&host, c.node, c.topics));
    ParagraphSettingsDialog* d = dialog();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(titleShown(), c.title);
    EXPECT_EQ(d->faceTexts(), c.faces);
    EXPECT_EQ(d->directionChip()->value(), "ltr");
    // The tick, the stepper and the label move together: a fixed width ticks the box and shows the
    // stepper, and without one the label takes the stepper's place.
    EXPECT_EQ(d->widthTick()->isChecked(), c.width.has_value());
    EXPECT_EQ(d->widthStepper()->isVisible(), c.width.has_value());
    EXPECT_EQ(d->autoWidthLabel()->isVisible(), !c.width.has_value());
    if (c.width) {
      EXPECT_EQ(d->widthStepper()->text(), *c.width);
    }
    click(d->applyButton());
    ASSERT_TRUE(answer.wait());
    EXPECT_EQ(answer.result(), ParagraphAnswer(c.result));
  }
}

TEST_F(ParagraphDialogTest, EachControlChangesItsValueAndThePreviewButDirectionStaysOutOfTheResult) {
  ParagraphDialogNode node;
  // The blank line between the paragraphs shows that the indent is added only to lines that hold
  // text.
  node.text = QStringLiteral("第一行\n\n第二行");
  Running<ParagraphAnswer> answer(showParagraphSettingsDialog(&host, node, 1));
  ParagraphSettingsDialog* d = dialog();
  ASSERT_NE(d, nullptr);
  // The preview draws the indent as full-width spaces, one for each character of indent.
  const QString ideographic(QChar(0x3000));

  // One press takes 1.25 to 1.4 and not to 1.35. The same 1.4 is expected in the answer, so it is
  // the stored value and not just a rounded label.
  click(d->lineHeightStepper()->plusButton());
  EXPECT_EQ(d->faceTexts()[2], "1.4 倍");
  EXPECT_EQ(d->lineHeightStepper()->text(), "1.4 倍");
  choose(d->indentDropdown(), 1);
  EXPECT_EQ(d->faceTexts()[1], "首行缩进 (2 字符)");
  EXPECT_EQ(d->preview()->text(), ideographic.repeated(2) + "第一行\n\n" + ideographic.repeated(2) + "第二行");
  choose(d->alignDropdown(), 3);
  EXPECT_EQ(d->faceTexts()[0], "两端对齐");
  QTest::mouseClick(d->directionChip(), Qt::LeftButton, {}, d->directionChip()->segmentCentre("rtl"));
  // The direction is kept among the dialog's values, but the answer compared at the end has no
  // field for it.
  EXPECT_EQ(d->values().textDirection, "rtl");

  // The width: ticking shows the stepper at 260; unticking keeps what it was moved to.
  click(d->widthTick());
  // Fatal, because the presses that follow need a stepper that is on screen.
  ASSERT_TRUE(d->widthStepper()->isVisible());
  EXPECT_EQ(d->widthStepper()->text(), "260 px");
  click(d->widthStepper()->plusButton());
  click(d->widthTick());
  EXPECT_TRUE(d->autoWidthLabel()->isVisible());
  click(d->widthTick());
  EXPECT_EQ(d->widthStepper()->text(), "280 px");

  click(d->applyButton());
  ASSERT_TRUE(answer.wait());
  // In order: alignment, line height, letter spacing, indent and width. The spacing was not
  // touched and stays 0; the width is 260 plus one step of 20.
  EXPECT_EQ(answer.result(), ParagraphAnswer(ParagraphSettingsResult{"justify", 1.4, 0, 2, 280.0}));
}

TEST_F(ParagraphDialogTest, StepperBoundsAndResetThenCancelAnswersNothing) {
  struct Bound {
    double lineHeight;
    // Whether each button is expected to be enabled at that line height.
    bool minus, plus;
  };
  // The bounds are 0.8 and 3.0, and at each one the button leading outwards is off. A stored 3.4
  // lies above the range: plus stays off, but minus works, so the value can be brought back in.
  for (const Bound& b : {Bound{3.0, true, false}, Bound{0.8, false, true}, Bound{3.4, true, false}}) {
    ParagraphDialogNode node;
    node.lineHeight = b.lineHeight;
    Running<ParagraphAnswer> answer(showParagraphSettingsDialog(&host, node, 1));
    ParagraphSettingsDialog* d = dialog();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->lineHeightStepper()->minusButton()->isEnabled(), b.minus) << b.lineHeight;
    EXPECT_EQ(d->lineHeightStepper()->plusButton()->isEnabled(), b.plus) << b.lineHeight;
    // Closes this dialog before the next pass, whose lookup would otherwise meet two of them.
    click(d->cancelButton());
    ASSERT_TRUE(answer.wait());
  }

  // Each field differs from its default, so a control that the reset misses would still show its
  // old value.
  ParagraphDialogNode node;
  node.textAlign = QStringLiteral("right");
  node.lineHeight = 2.0;
  node.letterSpacing = 3.0;
  node.firstLineIndent = 2;
  node.customWidth = 1000;
  Running<ParagraphAnswer> answer(showParagraphSettingsDialog(&host, node, 1));
  ParagraphSettingsDialog* d = dialog();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->widthStepper()->text(), "1000 px") << "a stored width outside the bounds is shown as it is";
  click(d->resetButton());
  EXPECT_EQ(d->faceTexts(), (QStringList{"左对齐", "无缩进", "1.25 倍", "标准 (0.0)"}));
  EXPECT_FALSE(d->widthTick()->isChecked());
  EXPECT_FALSE(answer.done()) << "the dialog stays open";
  click(d->cancelButton());
  ASSERT_TRUE(answer.wait());
  // Cancelling after a reset answers nothing, so the reset values stay inside the dialog.
  EXPECT_EQ(answer.result(), std::nullopt);
}

}  // namespace
}  // namespace hz::richtext
