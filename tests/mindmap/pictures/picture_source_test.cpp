/*
 * Checks how pictures of a mind map are found, downloaded and decoded, using real files in
 * temporary folders and a scripted HTTP transport. The local tests pass no transport, so their
 * answers come from disk; the download test plugs in FakeHttp, whose answer changes between calls
 * while its request list keeps growing. The last test puts a PictureCache on top of a source and
 * follows one picture from loading to ready. Steps inside a test build on each other: a file
 * written or cached earlier decides what a later lookup returns.
 */
#include "base/hash.h"
#include "mindmap/pictures/node_picture_source.h"
#include "net/http_transport.h"
#include "support/await_task.h"
#include "support/test_env.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace hz::mindmap {
namespace {

QByteArray pngBytes(int w = 40, int h = 20) {
  QImage image(w, h, QImage::Format_ARGB32);
  image.fill(Qt::red);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// ASSERT_TRUE leaves just this helper, so a failed open marks the test as failed but the caller
// carries on. The file closes on return, so its bytes can be read back at once.
void writeFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

class FakeHttp : public net::HttpTransport {
 public:
  net::HttpResponse answer;
  QList<net::HttpRequest> requests;
  // Records the request before answering and returns a copy of the answer, so one setup serves
  // repeated calls until a test changes it.
  base::Task<net::HttpResponse> send(net::HttpRequest request) override {
    requests.append(request);
    co_return answer;
  }
};

TEST(PictureSource, OnlyRegularPictureFilesAreOpened) {
  QTemporaryDir dir;
  const QString png = dir.filePath(QStringLiteral("a.png"));
  writeFile(png, pngBytes());
  const QString fake = dir.filePath(QStringLiteral("b.png"));
  writeFile(fake, "not a picture at all");
  const QString link = dir.filePath(QStringLiteral("zero.png"));
  // The link has a picture's suffix but leads to a device that never reaches an end of file, so
  // reading it whole would not finish.
  ASSERT_EQ(::symlink("/dev/zero", link.toLocal8Bit().constData()), 0);
  const QString empty = dir.filePath(QStringLiteral("empty.png"));
  writeFile(empty, {});
  EXPECT_TRUE(NodePictureSource::isPictureFile(png));
  EXPECT_FALSE(NodePictureSource::isPictureFile(fake));
  EXPECT_FALSE(NodePictureSource::isPictureFile(link));  // a device behind a picture's name
  EXPECT_FALSE(NodePictureSource::isPictureFile(QStringLiteral("/dev/zero")));
  EXPECT_FALSE(NodePictureSource::isPictureFile(dir.path()));
  EXPECT_FALSE(NodePictureSource::isPictureFile(empty));
}

TEST(PictureSource, FindsThePathTheHashedCacheOrTheSameNameInThePictureFolder) {
  QTemporaryDir dir;
  const QString folder = dir.filePath(QStringLiteral("mind_map_images"));
  QDir().mkpath(folder);
  NodePictureSource source(folder, nullptr);
  const QString own = dir.filePath(QStringLiteral("own.png"));
  writeFile(own, pngBytes());
  EXPECT_EQ(source.findLocalFileFast(own), own);
  // A web address is never taken as a path; its cache file is named by its hash.
  const QString url = QStringLiteral("https://example.org/../../etc/passwd.png");
  const QString cache = source.cachePath(url);
  // Pasted into a path, the ".." parts of the address would climb out of the folder.
  EXPECT_EQ(QFileInfo(cache).dir().absolutePath(), QDir(folder).absolutePath());
  EXPECT_FALSE(QFileInfo(cache).fileName().contains(QLatin1String("passwd")));
  // Nothing is cached yet; the same lookup succeeds once the cache file is written below.
  EXPECT_FALSE(source.findLocalFileFast(url));
  writeFile(cache, pngBytes());
  EXPECT_EQ(source.findLocalFileFast(url), cache);
  // A path of another device inside its picture folder: the same name here.
  writeFile(QDir(folder).filePath(QStringLiteral("pic.png")), pngBytes());
  EXPECT_EQ(source.findLocalFileFast(QStringLiteral("/Users/other/mind_map_images/pic.png")),
            QDir(folder).filePath(QStringLiteral("pic.png")));
  // pic.png does exist in the local folder, but the parent folder here has another name, so a
  // matching file name alone is not enough.
  EXPECT_FALSE(source.findLocalFileFast(QStringLiteral("/Users/other/elsewhere/pic.png")));
  EXPECT_FALSE(source.findLocalFileFast(QStringLiteral("   ")));
}

TEST(PictureSource, DownloadsOnlyPicturesOverHttpsWithALimit) {
  QTemporaryDir dir;
  FakeHttp http;
  NodePictureSource source(dir.path(), &http);
  const QString url = QStringLiteral("http://example.org/p.png");
  http.answer.status = 200;
  http.answer.headers = {{"Content-Type", "text/html"}};
  http.answer.body = pngBytes();
  // The body is a valid PNG, so the content type alone causes the refusal.
  EXPECT_FALSE(hz::test::awaitTask(source.downloadAndCacheRemotely(url)));
  ASSERT_EQ(http.requests.size(), 1);
  EXPECT_EQ(http.requests[0].url.scheme(), QStringLiteral("https"));
  EXPECT_EQ(http.requests[0].maxBodyBytes, NodePictureSource::kMaxDownloadBytes);
  http.answer.headers = {{"Content-Type", "image/png"}};
  // Now the type is right and the body is not: the header alone is not believed.
  http.answer.body = "<html>";
  EXPECT_FALSE(hz::test::awaitTask(source.downloadAndCacheRemotely(url)));
  http.answer.status = 404;
  http.answer.body = pngBytes();
  EXPECT_FALSE(hz::test::awaitTask(source.downloadAndCacheRemotely(url)));
  http.answer.status = 200;
  const auto path = hz::test::awaitTask(source.downloadAndCacheRemotely(url));
  ASSERT_TRUE(path);
  EXPECT_EQ(*path, source.cachePath(url));
  // The https spelling finds the file fetched for the http one, so both share a cache entry.
  EXPECT_EQ(source.findLocalFileFast(QStringLiteral("https://example.org/p.png")), path);
  // Cached: no second request.
  EXPECT_EQ(hz::test::awaitTask(source.downloadAndCacheRemotely(url)), path);
  // Three refusals and one success make four; a refusal is not remembered, so each retry asks
  // again.
  EXPECT_EQ(http.requests.size(), 4);
}

TEST(PictureSource, CacheAnswersStateAndSizeAndDecodesWithACap) {
  QTemporaryDir dir;
  NodePictureSource source(dir.path(), nullptr);
  PictureCache cache(source);
  const QString png = dir.filePath(QStringLiteral("wide.png"));
  writeFile(png, pngBytes(5000, 100));
  // Connected before the first lookup, which starts the loading, so the signal cannot be missed.
  QSignalSpy changed(&cache, &PictureCache::pictureChanged);
  EXPECT_EQ(cache.lookup(png).state, CardContent::PictureState::loading);
  const quint64 before = cache.lookup(png).revision;
  ASSERT_TRUE(hz::test::waitUntil([&] { return !changed.isEmpty(); }));
  EXPECT_EQ(cache.lookup(png).state, CardContent::PictureState::ready);
  EXPECT_EQ(cache.lookup(png).natural.width(), 4096);  // decoded within the cap
  // The ratio is kept: 4096 / 5000 × 100 = 81.92, with one pixel left for rounding.
  EXPECT_NEAR(cache.lookup(png).natural.height(), 82, 1);
  EXPECT_NE(cache.lookup(png).revision, before);
  EXPECT_FALSE(cache.pixels(png).isNull());
  EXPECT_EQ(cache.lookup(QStringLiteral("/nowhere/else.png")).state, CardContent::PictureState::elsewhere);
  const QString broken = dir.filePath(QStringLiteral("broken.png"));
  writeFile(broken, "garbage");
  // A file that exists but holds no picture gets the same state as a missing one, at the first
  // lookup.
  EXPECT_EQ(cache.lookup(broken).state, CardContent::PictureState::elsewhere);
}

}  // namespace
}  // namespace hz::mindmap
