#include "media/pictures/picture_source.h"
#include "media/ui/picture_view.h"
#include "support/test_env.h"

#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace hz::media {
namespace {

TEST(PictureView, ShowsThePictureDecodedAtTheSizeItIsDrawn) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("square.png"));
  QImage picture(1200, 1200, QImage::Format_RGB32);
  picture.fill(QColor(0, 0, 255));
  ASSERT_TRUE(picture.save(path));
  PictureSource source(dir.path(), nullptr);
  PictureCache cache(source);
  PictureView view(cache);
  view.resize(120, 60);
  view.setAddress(path);
  view.show();
  QSignalSpy changed(&cache, &PictureCache::pictureChanged);
  ASSERT_TRUE(hz::test::waitUntil([&] { return !changed.isEmpty(); }));
  EXPECT_EQ(view.state(), PictureState::ready);
  const QImage shot = view.grab().toImage();
  const QPoint centre(shot.width() / 2, shot.height() / 2);
  EXPECT_EQ(shot.pixelColor(centre), QColor(0, 0, 255));
  // Fitted into 60 × 60 (times the screen's ratio): the whole picture's pixels are never held.
  const QImage held = cache.pixels(path, view.shownSize());
  ASSERT_FALSE(held.isNull());
  EXPECT_EQ(held.width(), view.shownSize().height());
  EXPECT_EQ(cache.bytes(), held.sizeInBytes());
  // Outside the picture, the widget shows what is behind it.
  EXPECT_NE(shot.pixelColor(2, 2), QColor(0, 0, 255));
}

}  // namespace
}  // namespace hz::media
