// The floating text toolbar over any rich text: what it reads from and writes to the text's
// owner, and that every format reaches the target it was given.
#include "kit/kit_test_host.h"
#include "kit/ui/toolbar_dropdown.h"
#include "kit/ui/toolbar_parts.h"
#include "richtext/core/markdown_color_text_editing_controller.h"
#include "richtext/ui/floating_text_toolbar.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace hz;
using namespace hz::richtext;

namespace {

// An owner that records what the toolbar gives it.
struct RecordingOwner final : FloatingTextOwner {
  std::optional<QString> family;
  std::optional<double> size;
  std::optional<QString> align;
  int edits = 0;
  std::optional<QString> fontFamily() const override { return family; }
  void setFontFamily(const QString& f) override { family = f; }
  std::optional<double> fontSize() const override { return size; }
  void setFontSize(double s) override { size = s; }
  std::optional<QString> textAlign() const override { return align; }
  void setTextAlign(const QString& a) override { align = a; }
  void textEdited() override { ++edits; }
};

void tap(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }

TEST(FloatingTextToolbarTest, FormatsReachTheTargetAndWholeTextValuesTheOwner) {
  kit::test::Host host(false, QSize(600, 300));
  MarkdownColorTextEditingController target(QStringLiteral("甲乙丙"));
  target.setSelection({1, 2});
  RecordingOwner owner;
  owner.size = 18;
  owner.align = QStringLiteral("center");
  FloatingTextToolbarParams p;
  p.owner = &owner;
  p.target = &target;
  FloatingTextToolbar bar(p, &host);
  bar.show();
  // The owner's values are shown while the selection has none of its own.
  EXPECT_EQ(bar.shownFontSize(), 18);
  EXPECT_EQ(bar.shownTextAlign(), QStringLiteral("center"));
  EXPECT_TRUE(bar.button(QStringLiteral("居中对齐"))->isSelected());
  tap(bar.button(QStringLiteral("加粗")));
  EXPECT_EQ(target.markdownText(), QStringLiteral("甲**乙**丙"));
  EXPECT_TRUE(bar.button(QStringLiteral("加粗"))->isSelected());
  EXPECT_EQ(owner.edits, 1);
  tap(bar.button(QStringLiteral("右对齐")));
  EXPECT_EQ(owner.align, QStringLiteral("right"));
  // A size with no selection belongs to the owner; with one, to the selected characters.
  target.setSelection(TextSelection::collapsed(0));
  bar.pickFontSize(22);
  EXPECT_EQ(owner.size, 22);
  target.setSelection({0, 1});
  bar.pickFontSize(12);
  EXPECT_EQ(owner.size, 22);
  EXPECT_TRUE(target.markdownText().contains(QStringLiteral("size=\"12\""))) << target.markdownText().toStdString();
}

TEST(FloatingTextToolbarTest, AnExternalTextLeavesTheOwnerAsItWas) {
  kit::test::Host host(false, QSize(600, 300));
  MarkdownColorTextEditingController target(QStringLiteral("批注"));
  RecordingOwner owner;
  owner.align = QStringLiteral("left");
  FloatingTextToolbarParams p;
  p.owner = &owner;
  p.target = &target;
  p.isExternalText = true;
  FloatingTextToolbar bar(p, &host);
  bar.show();
  // Nothing selected: the whole external text is formatted, the owner keeps its values.
  tap(bar.button(QStringLiteral("斜体")));
  EXPECT_EQ(target.markdownText(), QStringLiteral("*批注*"));
  bar.pickFontSize(30);
  bar.pickAlignment(QStringLiteral("right"));
  EXPECT_EQ(owner.edits, 0);
  EXPECT_FALSE(owner.size);
  EXPECT_EQ(owner.align, QStringLiteral("left"));
}

}  // namespace
