/*
 * Follows a picture from its address to pixels: PictureSource turns the address into a local file,
 * decodePictureAt reads that file at a bounded size, and PictureCache decodes on a lane and keeps
 * the result within a byte budget. The cache answers at once and catches up later: a first
 * pixels() call returns a null image and starts the decode, and a later call returns the pixels
 * once it is done. The tests therefore wait by polling or by a spy on pictureChanged. Every test
 * works in its own temporary directory.
 */
#include "base/hash.h"
#include "media/pictures/picture_cache.h"
#include "media/pictures/picture_decode.h"
#include "media/pictures/picture_source.h"
#include "base/lanes.h"
#include "support/await_task.h"
#include "support/held_lane.h"
#include "support/test_env.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace hz::media {
namespace {

// A failed assertion returns from this helper only, so the calling test goes on and fails again
// where it first needs the picture.
void writePicture(const QString& path, int w, int h, const char* format = "PNG") {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(Qt::blue);
  ASSERT_TRUE(image.save(path, format));
}

TEST(MediaPictureSource, CacheFilesAreNamedByTheAddressHashInsideTheFolder) {
  QTemporaryDir dir;
  PictureSource source(dir.path(), nullptr);
  // The dot segments and the query show that no text of the address reaches the file name. The
  // hash consists of hex digits, so the file cannot land outside the folder.
  const QString address = QStringLiteral("https://example.org/a/../../b.png?x=1");
  const QString path = source.cachePath(address);
  EXPECT_EQ(QFileInfo(path).absolutePath(), QDir(dir.path()).absolutePath());
  EXPECT_EQ(QFileInfo(path).fileName(), QStringLiteral("web_") + base::sha256Hex(address.toUtf8()));
  // Blanks around an address name the same picture.
  EXPECT_EQ(source.cachePath(QStringLiteral("  ") + address + QStringLiteral("\n")), path);
  EXPECT_NE(source.cachePath(address + QStringLiteral("2")), path);
}

TEST(MediaPictureSource, TheSharedFolderNameFindsAPictureOfAnotherComputerByName) {
  QTemporaryDir dir;
  writePicture(dir.filePath(QStringLiteral("p.png")), 4, 4);
  PictureSource plain(dir.path(), nullptr);
  // Both sources read the same folder, but only this one knows the folder name to look for in a
  // foreign path. What follows that name, p.png, is then searched in its own folder.
  PictureSource shared(dir.path(), nullptr, QStringLiteral("ecg_images"));
  const QString foreign = QStringLiteral("/home/other/ecg_images/p.png");
  EXPECT_FALSE(plain.findLocalFileFast(foreign));
  EXPECT_EQ(shared.findLocalFileFast(foreign), dir.filePath(QStringLiteral("p.png")));
  // Here the part after the folder name is "..", which would lead to the parent of the folder, so
  // no file may be reported.
  EXPECT_FALSE(shared.findLocalFileFast(QStringLiteral("/home/other/ecg_images/..")));
}

TEST(MediaPictureDecode, DecodesAtTheSizeShownNeverLargerAndWithinTheCap) {
  QTemporaryDir dir;
  const QString wide = dir.filePath(QStringLiteral("wide.png"));
  writePicture(wide, 2000, 1000);
  const QString small = dir.filePath(QStringLiteral("small.png"));
  writePicture(small, 30, 20);
  const QString huge = dir.filePath(QStringLiteral("huge.png"));
  writePicture(huge, 6000, 300);
  struct Case {
    QString path;
    QSize box;
    QSize expected;
  };
  // The smaller of the two ratios scales both sides: 2000 × 1000 in 500 × 50 has 0.25 and 0.05,
  // and 0.05 gives 100 × 50. For the cap, 300 × 4096 / 6000 = 204.8, which rounds to 205.
  const Case cases[] = {
      {wide, QSize(100, 100), QSize(100, 50)},   // fitted, aspect kept
      {wide, QSize(500, 50), QSize(100, 50)},    // the tighter side decides
      {small, QSize(300, 300), QSize(30, 20)},   // never enlarged
      {huge, QSize(9000, 9000), QSize(4096, 205)},  // the cap holds for a large box
      {huge, QSize(), QSize(4096, 205)},         // no box: within the cap
  };
  for (const Case& c : cases) {
    const QImage image = decodePictureAt(c.path, c.box);
    ASSERT_FALSE(image.isNull()) << c.path.toStdString();
    // One pixel of tolerance allows for either way of rounding a side such as 204.8.
    EXPECT_NEAR(image.width(), c.expected.width(), 1) << c.path.toStdString() << " in " << c.box.width();
    EXPECT_NEAR(image.height(), c.expected.height(), 1) << c.path.toStdString() << " in " << c.box.width();
  }
  EXPECT_EQ(pictureNaturalSize(wide), QSize(2000, 1000));
  // The natural size is held to the cap as well: a file 6000 wide reports 4096, which matches what
  // a decode without a box delivers.
  EXPECT_NEAR(pictureNaturalSize(huge).width(), 4096, 1);
  EXPECT_TRUE(decodePictureAt(dir.filePath(QStringLiteral("none.png")), QSize(10, 10)).isNull());
}

TEST(MediaPictureCache, DecodesOffTheWindowThreadAtTheSizeShown) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("photo.png"));
  writePicture(path, 1600, 800);
  PictureSource source(dir.path(), nullptr);
  PictureCache cache(source);
  base::Lane lane(QStringLiteral("io"), 1);
  cache.setDecodeLane(&lane);
  // The optional lets the test release the lane midway. Until then no decode can run, so the
  // checks for the loading state do not depend on timing.
  std::optional<hz::test::HeldLane> held(std::in_place, lane);
  // A spy records only what is emitted after its construction, so it has to exist before the first
  // request.
  QSignalSpy changed(&cache, &PictureCache::pictureChanged);

  EXPECT_TRUE(cache.pixels(path, QSize(80, 80)).isNull());  // asked, not decoded here
  ASSERT_NE(cache.peek(path), nullptr);
  EXPECT_EQ(cache.peek(path)->state, PictureState::loading);
  // The window's thread goes on while the lane is held: the decode is not on it.
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  EXPECT_TRUE(changed.isEmpty());
  EXPECT_TRUE(cache.pixels(path, QSize(80, 80)).isNull());

  held.reset();
  ASSERT_TRUE(hz::test::waitUntil([&] { return !changed.isEmpty(); }));
  EXPECT_EQ(changed.first().first().toString(), path);
  const QImage shown = cache.pixels(path, QSize(80, 80));
  // 1600 × 800 fits into 80 × 80 at a ratio of 0.05, hence 80 × 40.
  EXPECT_EQ(shown.size(), QSize(80, 40));
  EXPECT_EQ(cache.peek(path)->state, PictureState::ready);
  EXPECT_EQ(cache.peek(path)->natural, QSize(1600, 800));  // from the header, not the thumbnail
  EXPECT_EQ(cache.bytes(), shown.sizeInBytes());            // only the thumbnail's pixels are held
  // The natural size is decoded apart, on demand.
  EXPECT_TRUE(cache.pixels(path).isNull());
  // Polls the pixels because the spy still holds the thumbnail's signal and the state is already
  // ready; waiting on either would end at once.
  ASSERT_TRUE(hz::test::waitUntil([&] { return !cache.pixels(path).isNull(); }));
  EXPECT_EQ(cache.pixels(path).size(), QSize(1600, 800));
}

TEST(MediaPictureCache, GoesAwayWhileItsDecodeWaitsOnTheLane) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("photo.png"));
  writePicture(path, 400, 200);
  PictureSource source(dir.path(), nullptr);
  base::Lane lane(QStringLiteral("io"), 1);
  {
    // The hold is released at the end of the block, after cache.reset(), so the queued decode can
    // start only when the cache is gone.
    hz::test::HeldLane held(lane);
    auto cache = std::make_unique<PictureCache>(source);
    cache->setDecodeLane(&lane);
    EXPECT_EQ(cache->lookup(path).state, PictureState::loading);
    cache.reset();  // its decode is queued behind the held job
  }
  // The decode runs for nobody and ends; nothing of the cache is touched (the sanitizer
  // build sees any use after it went).
  lane.drain();
  // Runs whatever the finished decode may have posted to this thread, so a late delivery to the
  // destroyed cache would happen inside the test.
  QCoreApplication::processEvents();
}

TEST(MediaPictureCache, KeepsPixelsWithinTheBudgetLeastRecentlyDrawnFirst) {
  QTemporaryDir dir;
  QStringList paths;
  for (int i = 0; i < 3; ++i) {
    paths << dir.filePath(QStringLiteral("p%1.png").arg(i));
    writePicture(paths.last(), 100, 100);
  }
  // RGB32 takes 4 bytes a pixel, so one picture is 40000 bytes and the budget below 80000. The
  // check after the first decode confirms that the decoded form takes just as many.
  const qint64 one = QImage(100, 100, QImage::Format_RGB32).sizeInBytes();
  PictureSource source(dir.path(), nullptr);
  PictureCache cache(source, 2 * one);  // room for two
  // Each poll is a pixels() call and so counts as drawing: the picture waited for last is the most
  // recent one.
  auto decoded = [&](const QString& p) {
    return hz::test::waitUntil([&] { return !cache.pixels(p).isNull(); });
  };
  ASSERT_TRUE(decoded(paths[0]));
  ASSERT_EQ(cache.pixels(paths[0]).sizeInBytes(), one);
  ASSERT_TRUE(decoded(paths[1]));
  EXPECT_EQ(cache.bytes(), 2 * one);
  EXPECT_FALSE(cache.pixels(paths[0]).isNull());  // drawn again: now the most recent
  ASSERT_TRUE(decoded(paths[2]));
  EXPECT_LE(cache.bytes(), cache.budget());
  // p1 was drawn least recently and went; p0 stayed.
  EXPECT_FALSE(cache.pixels(paths[0]).isNull());
  // Checked after p0, because asking for p1 starts its decode again and the room for it has to
  // come from another picture.
  EXPECT_TRUE(cache.pixels(paths[1]).isNull());
  // What a page lays out by stays for every address.
  EXPECT_EQ(cache.lookup(paths[1]).state, PictureState::ready);
  EXPECT_EQ(cache.lookup(paths[1]).natural, QSize(100, 100));
  // And the pixels come back when drawn again.
  ASSERT_TRUE(decoded(paths[1]));
  EXPECT_LE(cache.bytes(), cache.budget());
}

TEST(MediaPictureCache, TheMostRecentPictureStaysEvenAboveTheBudget) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("big.png"));
  writePicture(path, 200, 200);
  PictureSource source(dir.path(), nullptr);
  // 10 bytes hold no picture at all. If the newest one were dropped too, pixels() would stay null
  // and the wait below would run out.
  PictureCache cache(source, 10);
  ASSERT_TRUE(hz::test::waitUntil([&] { return !cache.pixels(path, QSize(50, 50)).isNull(); }));
  EXPECT_GT(cache.bytes(), cache.budget());
}

TEST(MediaPictureCache, StatesOfWhatCannotBeShown) {
  QTemporaryDir dir;
  PictureSource source(dir.path(), nullptr);  // no downloads
  PictureCache cache(source);
  QSignalSpy changed(&cache, &PictureCache::pictureChanged);
  EXPECT_EQ(cache.lookup(QStringLiteral("/elsewhere/p.png")).state, PictureState::elsewhere);
  // Another address than the one above, so that pixels() is the first to ask for it and has to
  // settle the state without a lookup() before it.
  EXPECT_TRUE(cache.pixels(QStringLiteral("/elsewhere/q.png"), QSize(10, 10)).isNull());
  EXPECT_EQ(cache.peek(QStringLiteral("/elsewhere/q.png"))->state, PictureState::elsewhere);
  const QString web = QStringLiteral("https://example.org/p.png");
  ASSERT_TRUE(hz::test::waitUntil([&] { return cache.lookup(web).state != PictureState::loading; }));
  EXPECT_EQ(cache.lookup(web).state, PictureState::failed);
  // Three addresses, one signal: the two elsewhere states were already in the direct answers,
  // while the web address went from loading to failed later.
  EXPECT_EQ(changed.size(), 1);
}

}  // namespace
}  // namespace hz::media
