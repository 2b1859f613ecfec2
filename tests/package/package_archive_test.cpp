/*
 * Packs small hand-made packages as .tar.gz and .zip, unpacks them with extractPackage, and checks
 * both the verdict and what is left on disk. The table gives the entries, whether links are
 * allowed and the expected outcome; the loop runs the rows through both formats, except that a row
 * marked tarOnly skips zip. A refused row must also report, through the ExtractFailure argument,
 * the kind of stop and the name of the entry at fault.
 */
#include "package/package_archive.h"
#include "runner/test_packages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using hz::test::PackageEntry;
using namespace hz::package;

namespace {

// Every entry is checked before anything is written for it, for updates (contained links
// allowed) and for packages of data (no link at all).
TEST(PackageArchive, EntriesAreCheckedBeforeAnythingIsWritten) {
  // errorStart is searched for anywhere in the message, and its first word also decides which
  // ExtractFailure::Kind is expected, so a new row needs a text that fits both uses.
  struct Case {
    const char* name;
    QList<PackageEntry> entries;
    bool allowLinks;
    bool ok;
    const char* errorStart;
    bool tarOnly = false;  // zip holds no hard links
  };
  const QList<PackageEntry> good = {PackageEntry::dir(QStringLiteral("data")),
                                    PackageEntry::file(QStringLiteral("data/catalog.json"), "{}"),
                                    PackageEntry::file(QStringLiteral("manifest.json"), R"({"id":"p"})")};
  // In a refused row the entry at fault has to come last, since the name of the last entry is what
  // why.entry is compared with.
  const std::vector<Case> cases = {
      {"a package of files", good, false, true, ""},
      {"a contained link in an update", good + QList{PackageEntry::symlink(QStringLiteral("lib.so"), "data/catalog.json")}, true,
       true, ""},
      {"a contained link in a package of data", good + QList{PackageEntry::symlink(QStringLiteral("lib.so"), "data/catalog.json")},
       false, false, "link: "},
      {"a link leaving the folder", {PackageEntry::symlink(QStringLiteral("out"), "../x")}, true, false, "link leaving the folder"},
      {"a name climbing out", {PackageEntry::file(QStringLiteral("a/../../escaped"), "x")}, true, false, "unsafe entry name"},
      {"an absolute name", {PackageEntry::file(QStringLiteral("/tmp/absolute"), "x")}, true, false, "unsafe entry name"},
      {"a hard link", {PackageEntry::file(QStringLiteral("a"), "x"), PackageEntry::hardlink(QStringLiteral("b"), "a")}, true,
       false, "hard link", true},
      {"a name twice", {PackageEntry::file(QStringLiteral("a"), "x"), PackageEntry::file(QStringLiteral("a"), "y")}, true, false,
       "a:"},
      {"an entry over the size limit", {PackageEntry::file(QStringLiteral("big"), QByteArray(2000, 'x'))}, true, false,
       "too large"},
  };
  for (const auto& c : cases) {
    for (const char* suffix : {".tar.gz", ".zip"}) {
      if (c.tarOnly && QLatin1String(suffix) == QLatin1String(".zip")) continue;
      QTemporaryDir dir;
      const QString archive = dir.filePath(QStringLiteral("p") + QLatin1String(suffix));
      ASSERT_TRUE(hz::test::writePackage(archive, c.entries)) << c.name;
      const QString dest = dir.filePath(QStringLiteral("out"));
      ASSERT_TRUE(QDir().mkpath(dest));
      // The 2000 bytes of "big" exceed the limits of 1000, while the good package stays far below
      // all three numbers.
      ExtractLimits limits{100, 1000, 1000};
      limits.allowLinks = c.allowLinks;
      // Filled with a marker beforehand, so that a successful run can be seen to leave it alone
      // and a refused one to overwrite it.
      ExtractFailure why{ExtractFailure::Kind::notWritten, QStringLiteral("untouched")};
      const auto error = extractPackage(archive, dest, limits, &why);
      EXPECT_EQ(!error.has_value(), c.ok) << c.name << suffix << ": " << error.value_or(QString()).toStdString();
      if (error) {
        EXPECT_TRUE(error->contains(QLatin1String(c.errorStart)))
            << c.name << suffix << ": " << error->toStdString();
        // What kind of stop it was, and the entry at fault, for a message in the user's words.
        const QString errorStart = QLatin1String(c.errorStart);
        // The rows for links, the hard link and the doubled name fall through to notAllowed; only
        // texts beginning with "unsafe" or "too" select another kind.
        const ExtractFailure::Kind kind = errorStart.startsWith(QLatin1String("unsafe")) ? ExtractFailure::Kind::unsafeName
                                          : errorStart.startsWith(QLatin1String("too"))  ? ExtractFailure::Kind::tooLarge
                                                                                          : ExtractFailure::Kind::notAllowed;
        EXPECT_EQ(static_cast<int>(why.kind), static_cast<int>(kind)) << c.name << suffix;
        EXPECT_EQ(why.entry, c.entries.last().name) << c.name << suffix;
      } else {
        EXPECT_EQ(why.entry, QStringLiteral("untouched")) << "a package that unpacks has nothing at fault";
      }
      if (c.ok) {
        QFile f(dest + QStringLiteral("/data/catalog.json"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << c.name;
        EXPECT_EQ(f.readAll(), "{}");
      }
      // Seen from dest, a/../../escaped lands one folder higher: out/a/.. is out, and the second
      // .. is the temporary folder. So the stray file is looked for beside dest, not inside it.
      EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("escaped")))) << c.name;
      EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/tmp/absolute"))) << c.name;
    }
  }
}

}  // namespace
