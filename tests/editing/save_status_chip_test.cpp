/*
 * Feeds save states to the status chip and checks its tooltip, its width and, by rendering it into
 * an image, where it paints.
 */
#include "editing/ui/save_status_chip.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using hz::editing::SaveStatusChip;
using hz::editing::SaveStatusInputs;

namespace {

// Counts pixels that differ from the background, per column range.
int inkIn(const QImage& img, int x0, int x1) {
  // Faint edge pixels with alpha of 40 or less do not count, and x1 itself is excluded.
  int n = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = x0; x < std::min(x1, img.width()); ++x) n += qAlpha(img.pixel(x, y)) > 40;
  return n;
}

TEST(SaveStatusChipWidget, ShowsTheLabelAsTooltipAndPaintsIconAndText) {
  SaveStatusChip chip;
  SaveStatusInputs in;
  in.isSaved = true;
  in.isLocalFile = true;
  chip.setInputs(in);
  EXPECT_EQ(chip.toolTip(), QStringLiteral("本地已保存"));
  // isSaved is still true, so this also shows that a running save takes precedence in the label.
  in.isSaving = true;
  chip.setInputs(in);
  EXPECT_EQ(chip.toolTip(), QStringLiteral("本地保存中…"));
  EXPECT_EQ(chip.label(), chip.toolTip());

  chip.resize(chip.sizeHint());
  QImage img(chip.size(), QImage::Format_ARGB32);
  img.fill(Qt::transparent);
  // DrawChildren alone leaves out the window background, which would otherwise fill the
  // transparent image and count as ink.
  chip.render(&img, {}, {}, QWidget::DrawChildren);
  EXPECT_GT(inkIn(img, 0, 13), 5);                 // the icon
  EXPECT_GT(inkIn(img, 17, img.width()), 20);      // the label
  EXPECT_EQ(inkIn(img, 13, 17), 0);                // the gap

  // A longer label asks for more room.
  const int before = chip.sizeHint().width();
  in = SaveStatusInputs{};
  in.isSaved = true;
  in.syncFailed = true;
  in.lastSaveWasAuto = true;
  chip.setInputs(in);
  EXPECT_GT(chip.sizeHint().width(), before);
}

}  // namespace
