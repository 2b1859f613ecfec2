// The pictures of a Word file as the editor decodes them: one decoded copy for each picture
// part, at the size it is drawn, within a budget of pixels for the document.
#include "document/core/docx_pictures.h"
#include "document/core/docx_reader.h"
#include "document/docx_fixture.h"

#include <gtest/gtest.h>

using namespace hz;
using document::DocxBlock;
using document::DocxBlockType;
using document::DocxPictureSet;

namespace {

DocxBlock pictureBlock(const QByteArray& bytes) {
  return DocxBlock(QStringLiteral("[图片]"), DocxBlockType::image, std::nullopt, std::nullopt, std::nullopt, bytes);
}

// A small package showing one large square sixteen times decodes it once, at 690 px.
TEST(DocxPictures, APartShownManyTimesIsDecodedOnceAtTheDrawnSize) {
  const QByteArray png = test::plainPng(2800, 2800);
  const QByteArray file = test::docxShowingPicture(png, 16);
  EXPECT_LT(file.size(), 64 * 1024);
  const document::DocxDocument doc = document::DocxParserService::parseDocxBytes(file, QStringLiteral("图集"));
  const DocxPictureSet set(doc.blocks, 690);
  ASSERT_EQ(set.pictures().size(), 1u);
  int shown = 0;
  for (size_t i = 0; i < doc.blocks.size(); ++i)
    if (set.pictureOf(i) == 0) ++shown;
  EXPECT_EQ(shown, 16);
  EXPECT_EQ(set.pictures()[0].drawn, QSize(690, 690));
  EXPECT_EQ(set.pictures()[0].image.size(), QSize(690, 690));
  EXPECT_EQ(set.decodedPixels(), 690 * 690);
  // At twice the pixels of the screen, twice each side; a copy of the bytes is the same part.
  const DocxPictureSet sharp({pictureBlock(png), pictureBlock(QByteArray(png.constData(), png.size()))}, 690, 2.0);
  ASSERT_EQ(sharp.pictures().size(), 1u);
  EXPECT_EQ(sharp.decodedPixels(), 1380 * 1380);
}

TEST(DocxPictures, PicturesPastTheBudgetOrUnreadableAreWithheldWithTheReason) {
  struct Case {
    const char* name;
    std::vector<DocxBlock> blocks;
    qint64 budget;
    std::vector<bool> shown;
    QString reason;  // of the first withheld one
  };
  const QByteArray a = test::plainPng(600, 400, Qt::red), b = test::plainPng(600, 400, Qt::blue);
  const Case cases[] = {
      {"within the budget", {pictureBlock(a), pictureBlock(b)}, 600 * 400 * 2, {true, true}, {}},
      {"the second past it", {pictureBlock(a), pictureBlock(b)}, 600 * 400 * 2 - 1, {true, false},
       QStringLiteral("图片未显示：本文档的图片已超过可显示的 47 万像素")},
      {"a repeat costs nothing", {pictureBlock(a), pictureBlock(a), pictureBlock(a)}, 600 * 400, {true, true, true}, {}},
      {"not a picture", {pictureBlock("\x89PNG\r\n broken")}, DocxPictureSet::kPixelBudget, {false},
       QStringLiteral("图片未显示：无法读取这张图片")},
      {"taller than a picture is drawn", {pictureBlock(test::plainPng(100, 20000))}, DocxPictureSet::kPixelBudget, {true}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DocxPictureSet set(c.blocks, 690, 1.0, c.budget);
    EXPECT_LE(set.decodedPixels(), c.budget);
    bool reasonSeen = c.reason.isEmpty();
    for (size_t i = 0; i < c.blocks.size(); ++i) {
      const int index = set.pictureOf(i);
      ASSERT_GE(index, 0);
      const document::DocxPicture& p = set.pictures()[static_cast<size_t>(index)];
      EXPECT_EQ(!p.image.isNull(), c.shown[i]) << i;
      EXPECT_EQ(p.withheld.isEmpty(), c.shown[i]) << i;
      if (!p.image.isNull()) {
        EXPECT_LE(p.drawn.width(), 690);
        EXPECT_LE(p.drawn.height(), DocxPictureSet::kTallest);
      }
      if (!reasonSeen && !p.withheld.isEmpty()) {
        EXPECT_EQ(p.withheld, c.reason);
        reasonSeen = true;
      }
    }
    EXPECT_TRUE(reasonSeen);
  }
}

}  // namespace
