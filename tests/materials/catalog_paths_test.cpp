// Catalog paths are data from files and the network: hostile ones never name a file
// outside the folder, and a catalog entry that carries one is skipped.
#include "materials/core/catalog_paths.h"
#include "materials/core/notes_catalog_service.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace hz::materials;

namespace {

// Two tests walk this table: one gives each path straight to the path functions, the other packs
// it into catalog JSON and expects the parser to drop the entry. A new row is therefore checked at
// both levels, and its reason serves as the failure message in the first and as the entry's title
// in the second.
struct Hostile {
  const char* relPath;
  const char* why;
};

const Hostile kHostile[] = {
    {"../outside.pdf", "parent segment"},
    {"a/../../outside.pdf", "parent segment inside"},
    {"a/b/..", "trailing parent"},
    {"/etc/passwd", "absolute"},
    {"a\\..\\b.pdf", "backslash"},
    {"C:\\notes\\x.pdf", "drive path"},
    {"a//b.pdf", "empty segment"},
    {"./a.pdf", "dot segment"},
    {"a/", "trailing slash"},
    {"", "empty"},
    {"..", "only parent"},
};

}  // namespace

TEST(CatalogPaths, HostileRelPathsAreRefusedAndStayOutsideNothing) {
  QTemporaryDir dir;
  const QString folder = dir.filePath(QStringLiteral("cache"));
  for (const Hostile& h : kHostile) {
    const QString rel = QString::fromUtf8(h.relPath);
    EXPECT_FALSE(isSafeRelPath(rel)) << h.why;
    EXPECT_FALSE(pathInside(folder, rel).has_value()) << h.why;
  }
  // A NUL can't be a table row, because a C string read by fromUtf8 ends at it, so this path is
  // built from QChars.
  const QString withNul = QStringLiteral("a") + QChar(0) + QStringLiteral("b.pdf");
  EXPECT_FALSE(isSafeRelPath(withNul));
}

TEST(CatalogPaths, PlainPathsJoinInsideTheFolder) {
  QTemporaryDir dir;
  const QString folder = dir.filePath(QStringLiteral("cache"));
  // Dots are refused only when they make up a whole segment, so "c..d.pdf" and ".hidden.pdf" must
  // pass.
  for (const char* rel : {"a.pdf", "生理学/细胞.pdf", "a/b/c..d.pdf", "a/.hidden.pdf"}) {
    const auto path = pathInside(folder, QString::fromUtf8(rel));
    ASSERT_TRUE(path.has_value()) << rel;
    // The added slash matters: without it a sibling folder such as "cache2" would also match the
    // prefix.
    EXPECT_TRUE(path->startsWith(QDir(folder).absolutePath() + '/')) << rel;
  }
}

TEST(CatalogPaths, NamesBecomeOneComponentAndIdsReplaceNineCharacters) {
  const struct {
    const char* in;
    // Only the separator is replaced in "../x.pdf", while a name that is empty or just ".."
    // becomes "_".
    const char* out;
  } names[] = {{"中药.pdf", "中药.pdf"}, {"../x.pdf", ".._x.pdf"}, {"a/b", "a_b"}, {"..", "_"}, {"", "_"}, {"a\\b", "a_b"}};
  for (const auto& n : names) EXPECT_EQ(safeComponent(QString::fromUtf8(n.in)), QString::fromUtf8(n.out)) << n.in;
  EXPECT_EQ(catalogDocumentId(QStringLiteral("hw_"), QStringLiteral("a/b:c.pdf")), QStringLiteral("hw_a_b_c.pdf"));
  // Seven characters in a row give seven underscores; the slash and colon above make up the nine.
  EXPECT_EQ(catalogDocumentId(QStringLiteral("fn_"), QStringLiteral("x\\*?\"<>|.pdf")), QStringLiteral("fn_x_______.pdf"));
}

TEST(CatalogPaths, CatalogEntriesWithHostilePathsAreSkipped) {
  std::string files;
  for (const Hostile& h : kHostile) {
    hz::base::Json f{{"title", h.why}, {"relPath", h.relPath}};
    // Each entry ends in a comma, so the good entry appended after the loop closes the array as
    // valid JSON.
    files += f.dump() + ",";
  }
  const std::string text = R"({"subjects":[{"name":"内科学","files":[)" + files +
                           R"({"title":"ok","fileName":"ok.pdf","relPath":"内科学/ok.pdf"}]}]})";
  const auto catalog = parseNotesCatalog(QByteArray::fromStdString(text), false);
  ASSERT_EQ(catalog.size(), 1u);
  ASSERT_EQ(catalog[0].subjects.size(), 1u);
  ASSERT_EQ(catalog[0].subjects[0].files.size(), 1u);
  EXPECT_EQ(catalog[0].subjects[0].files[0].relPath, QStringLiteral("内科学/ok.pdf"));
}
