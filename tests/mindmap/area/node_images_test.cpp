// Node pictures: which files may be copied, uploaded and deleted (only those of the picture
// folder, by their real path), hashed cache names, and the upload of a map's local pictures.
#include "base/hash.h"
#include "mindmap/images/node_image_service.h"
#include "mindmap/pictures/node_picture_source.h"
#include "mindmap/model/ravel_node.h"
#include "notes/notes_fixture.h"
#include "support/await_task.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace hz::mindmap {
namespace {

QByteArray imagePngBytes() {
  QImage image(8, 6, QImage::Format_ARGB32);
  image.fill(Qt::blue);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// ASSERT needs a function returning void. The file is closed when f goes out of scope, so the
// bytes are on disk when this returns.
void writeImageFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

// The target need not be a regular file, which lets tests point a picture name at a device.
void link(const QString& target, const QString& at) { ASSERT_EQ(::symlink(target.toLocal8Bit().constData(), at.toLocal8Bit().constData()), 0); }

// A picture folder with a picture inside and one outside, and an image service over it that
// answers uploads through the notes fixture's scripted transport.
class NodeImages : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = f.dir.filePath(QStringLiteral("support/mind_map_images"));
    outsideDir = f.dir.filePath(QStringLiteral("home"));
    QDir().mkpath(outsideDir);
    pictures = std::make_unique<NodePictureSource>(folder, f.transport.get());
    MindMapImageService::Deps d;
    d.pictures = pictures.get();
    d.http = f.transport.get();
    d.client = &f.client();
    d.apiBase = QStringLiteral("http://127.0.0.1:9");
    // Read at the time of each call, so a test can flip allowLarge between two uploads on the same
    // service.
    d.allowLargeMedia = [this] { return allowLarge; };
    images = std::make_unique<MindMapImageService>(std::move(d));
    // SetUp makes only the outside directory itself. The picture folder has to exist by now, since
    // the next step writes a file straight into it.
    ASSERT_FALSE(images->getPersistentImagesDirPath().isEmpty());
    inside = QDir(folder).filePath(QStringLiteral("local_1_abcdef01.png"));
    writeImageFile(inside, imagePngBytes());
    outside = QDir(outsideDir).filePath(QStringLiteral("secret.png"));
    writeImageFile(outside, imagePngBytes());
    // Only picture API requests are answered here; nullopt declines the rest. Both kinds of answer
    // are 200, so a refusal seen in these tests comes from the client side.
    f.transport->intercept = [this](const net::HttpRequest& r) -> std::optional<net::HttpResponse> {
      if (!r.url.path().startsWith(QLatin1String("/api/pdf_annotation/"))) return std::nullopt;
      net::HttpResponse res;
      res.status = 200;
      if (r.url.path().endsWith(QLatin1String("upload_image"))) {
        // The counter goes into the address, so the order of uploads shows in the result: the
        // first picture gets mindmap_1. The address is plain http, which the client is expected to
        // turn into https.
        ++uploads;
        res.body = QStringLiteral(R"({"url":"http://cdn.example.org/u1/mindmap_%1.png"})").arg(uploads).toUtf8();
      } else {
        deletes << base::jsonString(*base::parseJson(r.body), "url");
      }
      return res;
    };
  }
  // Counts uploads and deletes together, from the transport's list of requests, so 0 means the
  // picture API was not contacted at all.
  int apiRequests() const {
    int n = 0;
    for (const auto& r : f.transport->requests) n += r.url.path().startsWith(QLatin1String("/api/pdf_annotation/")) ? 1 : 0;
    return n;
  }

  hz::test::NotesFixture f;
  QString folder, outsideDir, inside, outside;
  bool allowLarge = true;
  int uploads = 0;
  QStringList deletes;
  // Declared after f and before images, so the service is destroyed before the source it points
  // to, and both before the transport.
  std::unique_ptr<NodePictureSource> pictures;
  std::unique_ptr<MindMapImageService> images;
};

// The decision must follow links and dot-dot steps to the real file. A link is therefore accepted
// or refused by where it leads, and a file in a subfolder counts while the folder itself does not.
TEST_F(NodeImages, OnlyRegularFilesWhoseRealPathIsInTheFolderCount) {
  link(outside, QDir(folder).filePath(QStringLiteral("escape.png")));
  link(QStringLiteral("/dev/zero"), QDir(folder).filePath(QStringLiteral("zero.png")));
  link(inside, QDir(folder).filePath(QStringLiteral("alias.png")));
  QDir().mkpath(QDir(folder).filePath(QStringLiteral("sub")));
  writeImageFile(QDir(folder).filePath(QStringLiteral("sub/deep.png")), imagePngBytes());
  // A folder whose name starts like the picture folder's is not inside it.
  QDir().mkpath(folder + QStringLiteral("_evil"));
  writeImageFile(folder + QStringLiteral("_evil/x.png"), imagePngBytes());
  // The dot-dot case climbs from support/mind_map_images to the fixture's directory and down into
  // home, so it names the outside picture although its text begins with the folder's path.
  const struct {
    QString path;
    bool inside;
  } cases[] = {
      {inside, true},
      {QDir(folder).filePath(QStringLiteral("sub/deep.png")), true},
      {QDir(folder).filePath(QStringLiteral("alias.png")), true},  // a link to a picture of the folder
      {outside, false},
      {QDir(folder).filePath(QStringLiteral("escape.png")), false},  // a link out of the folder
      {QDir(folder).filePath(QStringLiteral("zero.png")), false},    // a link to a device
      {folder + QStringLiteral("/../../home/secret.png"), false},
      {folder + QStringLiteral("_evil/x.png"), false},
      {QStringLiteral("/dev/null"), false},
      {folder, false},
      {QDir(folder).filePath(QStringLiteral("missing.png")), false},
      {QString(), false},
  };
  for (const auto& c : cases) EXPECT_EQ(images->isInsideImagesFolder(c.path), c.inside) << c.path.toStdString();
}

TEST_F(NodeImages, DeletingRemovesFilesOfTheFolderOnlyAndAsksTheServerForWebPictures) {
  const QString escape = QDir(folder).filePath(QStringLiteral("escape.png"));
  link(outside, escape);
  // Three spellings of one outside file: its plain path, a dot-dot path and a link within the
  // folder.
  for (const QString& ref : QStringList{outside, folder + QStringLiteral("/../../home/secret.png"), escape}) images->deleteImage(ref);
  EXPECT_TRUE(QFile::exists(outside));
  // The link itself stays too. isSymLink looks at the link, while exists would follow it to the
  // target.
  EXPECT_TRUE(QFileInfo(escape).isSymLink());
  images->deleteImage(inside);
  EXPECT_FALSE(QFile::exists(inside));
  EXPECT_EQ(apiRequests(), 0);  // local paths never reach the server

  // A web picture: its hashed cache file goes, and the server is asked (signed in only).
  const QString url = QStringLiteral("https://cdn.example.org/u1/mindmap_7.png");
  const QString cached = pictures->cachePath(url);
  writeImageFile(cached, imagePngBytes());
  images->deleteImage(url);
  // The local copy goes even without a session; only the request to the server depends on being
  // signed in.
  EXPECT_FALSE(QFile::exists(cached));
  EXPECT_EQ(apiRequests(), 0);
  f.signIn();
  // The cached file is already gone, so this also shows that a missing local copy does not stop
  // the server request.
  images->deleteImage(url);
  ASSERT_TRUE(hz::test::waitUntil([&] { return images->pendingDeletes() == 0; }));
  EXPECT_EQ(deletes, QStringList{url});
}

TEST_F(NodeImages, CacheNamesAreHashesOfTheReference) {
  const QString refs[] = {QStringLiteral("https://x.org/a/b/pic.webp?sig=1"), QStringLiteral("https://x.org/a/..%2F..%2Fevil.png"),
                          QStringLiteral("https://x.org/dir/"), QStringLiteral("/Users/me/mind_map_images/local_1_a.png"),
                          QStringLiteral("../../.ssh/id_rsa")};
  // A set drops duplicates, so its final size shows whether two references share a name.
  QSet<QString> names;
  for (const QString& ref : refs) {
    const QString name = images->getCacheFilenameFromUrl(ref);
    // The hash covers the whole reference including its query, so the same picture under another
    // signature gets another name.
    EXPECT_TRUE(name.contains(base::sha256Hex(ref.toUtf8()))) << name.toStdString();
    // The letters p and i are not hex digits, so "pic" can appear only if readable text from the
    // reference got into the name.
    EXPECT_FALSE(name.contains(QLatin1Char('/')) || name.contains(QLatin1String("..")) || name.contains(QLatin1String("pic")));
    // The cache file lies directly in the folder, even for a reference that is itself a dot-dot
    // path.
    EXPECT_EQ(QFileInfo(pictures->cachePath(ref)).absolutePath(), QFileInfo(folder).absoluteFilePath());
    names.insert(name);
  }
  EXPECT_EQ(names.size(), static_cast<int>(std::size(refs)));
}

TEST_F(NodeImages, PickedPicturesAreCopiedIntoTheFolderAndOthersRefused) {
  const QString picked = QDir(outsideDir).filePath(QStringLiteral("Photo.JPEG"));
  // PNG bytes under a .JPEG name: the copy takes its extension from the name, in lower case, and
  // keeps the bytes as they are.
  writeImageFile(picked, imagePngBytes());
  const auto copy = images->persistLocalImage(picked);
  ASSERT_TRUE(copy);
  EXPECT_TRUE(images->isInsideImagesFolder(*copy));
  EXPECT_TRUE(QFileInfo(*copy).fileName().startsWith(QLatin1String("local_")));
  EXPECT_TRUE(copy->endsWith(QLatin1String(".jpeg")));
  QFile c(*copy);
  ASSERT_TRUE(c.open(QIODevice::ReadOnly));
  EXPECT_EQ(c.readAll(), imagePngBytes());
  // The copy is the user's alone, whatever the picture's own mode was.
  EXPECT_EQ(int(QFileInfo(*copy).permissions() & 0x0777), int(QFileDevice::ReadUser | QFileDevice::WriteUser));

  const QString notPicture = QDir(outsideDir).filePath(QStringLiteral("notes.png"));
  writeImageFile(notPicture, "plain text");
  const QString device = QDir(outsideDir).filePath(QStringLiteral("dev.png"));
  link(QStringLiteral("/dev/zero"), device);
  // In turn: text under a picture's name, a link to a device that never reaches an end and so must
  // be refused without being read through, and a missing file.
  for (const QString& bad : QStringList{notPicture, device, QDir(outsideDir).filePath(QStringLiteral("gone.png"))})
    EXPECT_FALSE(images->persistLocalImage(bad)) << bad.toStdString();
}

TEST_F(NodeImages, SavingAMapUploadsOnlyItsPicturesOfTheFolder) {
  f.signIn();
  RavelNode root(QStringLiteral("r"), QStringLiteral("root"));
  root.imageUrl = inside;
  // emplace, not assignment: GCC takes the optional's move-assignment for a read of unset memory.
  RavelNode leak(QStringLiteral("a"), QStringLiteral("outside"));
  leak.imageUrl.emplace(outside);
  RavelNode web(QStringLiteral("b"), QStringLiteral("web"));
  web.imageUrl.emplace(QStringLiteral("https://cdn.example.org/x.png"));
  RavelNode gone(QStringLiteral("c"), QStringLiteral("gone"));
  gone.imageUrl.emplace(QDir(folder).filePath(QStringLiteral("deleted.png")));
  // The children are copied here, so their pictures have to be set before this line, and later
  // checks read root.children instead of leak, web or gone.
  root.children = {leak, web, gone};
  std::vector<RavelNode> floating{RavelNode(QStringLiteral("f"), QStringLiteral("floating"))};
  const QString second = QDir(folder).filePath(QStringLiteral("local_2_abcdef02.png"));
  writeImageFile(second, imagePngBytes());
  floating[0].imageUrl = second;

  // Five nodes carry the cases: root and the floating one hold pictures of the folder and count,
  // while the outside file, the web address and the missing file are skipped without failing the
  // whole call.
  EXPECT_EQ(hz::test::awaitTask(images->ensureNodeImagesUploaded(root, floating)), 2);
  EXPECT_EQ(uploads, 2);
  // The root is uploaded before the floating nodes, hence number 1, and the server's http has
  // become https.
  EXPECT_EQ(*root.imageUrl, QStringLiteral("https://cdn.example.org/u1/mindmap_1.png"));
  EXPECT_EQ(*floating[0].imageUrl, QStringLiteral("https://cdn.example.org/u1/mindmap_2.png"));
  EXPECT_EQ(*root.children[0].imageUrl, outside);  // never sent
  EXPECT_EQ(*root.children[2].imageUrl, QDir(folder).filePath(QStringLiteral("deleted.png")));
  // The uploaded picture is found locally under its address (a hashed copy).
  EXPECT_EQ(pictures->findLocalFileFast(*root.imageUrl), inside);
  EXPECT_TRUE(QFile::exists(pictures->cachePath(*root.imageUrl)));

  // Without a session, or on a metered network with the Wi-Fi setting, nothing is sent.
  allowLarge = false;
  EXPECT_FALSE(hz::test::awaitTask(images->uploadImageFile(second)));
  allowLarge = true;
  f.signOut();
  EXPECT_FALSE(hz::test::awaitTask(images->uploadImageFile(second)));
  // Still the two from the map, so neither refused call reached the upload endpoint.
  EXPECT_EQ(uploads, 2);
}

TEST(NodeImageRules, HttpsAndPictureExtensions) {
  const struct {
    const char* in;
    const char* out;
  } https[] = {{"http://a.org/p.png", "https://a.org/p.png"},
               {"HTTP://a.org/p.png", "HTTP://a.org/p.png"},
               {"https://a.org/p.png", "https://a.org/p.png"},
               {"http://127.0.0.1:8080/p.png", "http://127.0.0.1:8080/p.png"},
               {"/home/me/p.png", "/home/me/p.png"}};
  // Only a lower-case http prefix is rewritten. Loopback addresses keep http, and local paths pass
  // through, so callers need not sort references first.
  for (const auto& c : https) EXPECT_EQ(MindMapImageService::ensureHttps(QString::fromUtf8(c.in)), QString::fromUtf8(c.out));
  const struct {
    const char* name;
    const char* ext;
  } exts[] = {{"a.PNG", "png"}, {"b.jpeg", "jpeg"}, {"c.webp", "webp"}, {"d", "jpg"}, {"e.svg", "jpg"}, {"f.sh", "jpg"}};
  // The extension is matched without regard to case, and a name with none, or with one that is not
  // accepted, falls back to jpg.
  for (const auto& c : exts) EXPECT_EQ(pictureExtension(QString::fromUtf8(c.name)), QString::fromUtf8(c.ext));
}

}  // namespace
}  // namespace hz::mindmap
