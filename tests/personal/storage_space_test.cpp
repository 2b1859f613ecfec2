// The storage measurements and clearings over a fixture of the application's folders, with
// a file beside them and links out of them that must survive.
#include "personal/core/storage_space.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace hz::personal;

namespace {

// Creates missing parent folders and a file of exactly that many bytes, so sizes can be checked to
// the byte. ASSERT_TRUE needs a void function, as it returns on failure. It leaves only this
// helper, so SetUp runs on, but googletest then skips the test body.
void write(const QString& path, qint64 bytes) {
  QDir().mkpath(QFileInfo(path).path());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(QByteArray(bytes, 'x'));
}

// Uses the enum value as the index, so the order of CacheSizes has to follow that of
// CacheCategory.
qint64 at(const CacheSizes& s, CacheCategory c) { return s[static_cast<int>(c)]; }

class StorageFixture : public ::testing::Test {
 protected:
  // googletest builds a new fixture for each test and QTemporaryDir deletes its tree when
  // destroyed, so a test may clear or change the roots without affecting the next.
  QTemporaryDir dir;
  StorageRoots roots;
  QString outside;

  void SetUp() override {
    roots.support = dir.filePath(QStringLiteral("support"));
    roots.documents = dir.filePath(QStringLiteral("documents"));
    roots.temp = dir.filePath(QStringLiteral("cache/tmp"));
    outside = dir.filePath(QStringLiteral("outside/keep.bin"));
    // Larger than any expected total: following the link in atlas_images would turn its 100 into
    // 4100.
    write(outside, 4000);
    write(roots.support + QStringLiteral("/atlas_images/a/1.png"), 100);
    write(roots.support + QStringLiteral("/heart_sound_audios/h.mp3"), 30);
    write(roots.support + QStringLiteral("/lung_sound_audios/l.mp3"), 20);
    write(roots.support + QStringLiteral("/handwritten_notes/n.pdf"), 7);
    write(roots.support + QStringLiteral("/featured_notes/f.pdf"), 3);
    write(roots.support + QStringLiteral("/databases/notes.db"), 999);  // never a cache
    write(roots.documents + QStringLiteral("/official_resources/book.pdf"), 50);
    // The files directly in the temporary folder are told apart by name: 11 bytes for AiParsing,
    // 12 + 13 + 14 = 39 for ExportTemp, and share.jpg, which fits neither, goes to OtherTemp.
    write(roots.temp + QStringLiteral("/slim_1700000000000_book.pdf"), 11);
    write(roots.temp + QStringLiteral("/cropped_avatar_1700000000000.png"), 12);
    write(roots.temp + QStringLiteral("/diagram_export_1.pdf"), 13);
    write(roots.temp + QStringLiteral("/card_share.png"), 14);
    write(roots.temp + QStringLiteral("/share.jpg"), 15);
    // Two levels deep, so counting and clearing have to descend into subfolders.
    write(roots.temp + QStringLiteral("/tmpabc/inner/x.bin"), 16);
    write(roots.temp + QStringLiteral("/") + kNetworkImageFolder + QStringLiteral("/cover.jpg"), 17);
    // Links out of the folders: never followed, never what a clearing removes.
    ASSERT_TRUE(QFile::link(QFileInfo(outside).path(), roots.temp + QStringLiteral("/linked_dir")));
    ASSERT_TRUE(QFile::link(outside, roots.support + QStringLiteral("/atlas_images/linked.bin")));
  }
};

}  // namespace

TEST(StorageSizes, FormatsInBinaryUnitsWithOneDecimal) {
  // The values sit on both sides of each unit change. The unit is chosen before rounding: 1048575
  // is one byte short of 1 MB, so it stays in KB, and 1023.999 rounds to 1024.0.
  const std::pair<qint64, const char*> cases[] = {
      {0, "0 B"},           {512, "512 B"},        {1023, "1023 B"},           {1024, "1.0 KB"},  {1536, "1.5 KB"},
      {1048575, "1024.0 KB"}, {1048576, "1.0 MB"}, {1073741824, "1.0 GB"}, {5368709120LL, "5.0 GB"},
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(formatCacheSize(bytes), QString::fromUtf8(text)) << bytes;
}

TEST(StorageSizes, TheExportRuleReadsOnlyTheFileName) {
  for (const char* yes : {"cropped_avatar_1.png", "avatar_x.jpg", "mindmap_export_a.pdf", "diagram_export_1.pdf", "card_share.png"})
    EXPECT_TRUE(matchesExportRule(QString::fromUtf8(yes))) << yes;
  // Near misses: share.jpg resembles card_share.png, and export.pdf lacks the prefix that
  // diagram_export_1.pdf has. Accepting slim_1.pdf would make the rule overlap with AiParsing.
  for (const char* no : {"share.jpg", "slim_1.pdf", "notes.txt", "export.pdf"})
    EXPECT_FALSE(matchesExportRule(QString::fromUtf8(no))) << no;
}

TEST_F(StorageFixture, ScanCountsEachFileForOneCategoryAndFollowsNoLink) {
  const CacheSizes s = scanCache(roots);
  EXPECT_EQ(at(s, CacheCategory::AtlasImages), 100);  // the linked 4000 bytes are not counted
  // Heart and lung folders add up in one category, 30 + 20.
  EXPECT_EQ(at(s, CacheCategory::AuscultationAudios), 50);
  EXPECT_EQ(at(s, CacheCategory::HandwrittenNotes), 10);
  EXPECT_EQ(at(s, CacheCategory::OfficialResources), 50);
  EXPECT_EQ(at(s, CacheCategory::AiParsing), 11);
  EXPECT_EQ(at(s, CacheCategory::ExportTemp), 12 + 13 + 14);
  EXPECT_EQ(at(s, CacheCategory::OtherTemp), 15 + 16);
  EXPECT_EQ(at(s, CacheCategory::NetworkImage), 17);
  // The fixture writes nothing for this category, which has to read as 0.
  EXPECT_EQ(at(s, CacheCategory::EcgImages), 0);
}

TEST_F(StorageFixture, ClearingOtherTempLeavesTheOtherTempCategoriesAndLinks) {
  const ClearOutcome out = clearCategory(roots, CacheCategory::OtherTemp);
  EXPECT_TRUE(out.failed.isEmpty()) << out.failed.join(',').toStdString();
  EXPECT_EQ(at(out.remaining, CacheCategory::OtherTemp), 0);
  EXPECT_FALSE(QFileInfo::exists(roots.temp + QStringLiteral("/share.jpg")));
  // The emptied folders have to go too, not just the file inside them.
  EXPECT_FALSE(QFileInfo::exists(roots.temp + QStringLiteral("/tmpabc")));
  EXPECT_EQ(at(out.remaining, CacheCategory::AiParsing), 11);
  EXPECT_EQ(at(out.remaining, CacheCategory::ExportTemp), 39);
  EXPECT_EQ(at(out.remaining, CacheCategory::NetworkImage), 17);
  // isSymLink looks at the link itself, while exists would follow it to its target.
  EXPECT_TRUE(QFileInfo(roots.temp + QStringLiteral("/linked_dir")).isSymLink());
  EXPECT_TRUE(QFileInfo::exists(outside));
}

TEST_F(StorageFixture, ClearingHandwrittenNotesTakesBothFolders) {
  const ClearOutcome out = clearCategory(roots, CacheCategory::HandwrittenNotes);
  EXPECT_EQ(at(out.remaining, CacheCategory::HandwrittenNotes), 0);
  EXPECT_FALSE(QFileInfo::exists(roots.support + QStringLiteral("/handwritten_notes")));
  EXPECT_FALSE(QFileInfo::exists(roots.support + QStringLiteral("/featured_notes")));
  // A neighbour under the same support root keeps its bytes.
  EXPECT_EQ(at(out.remaining, CacheCategory::AtlasImages), 100);
}

TEST_F(StorageFixture, ClearingAllKeepsDataAndEverythingOutsideTheFolders) {
  const ClearOutcome out = clearAllCaches(roots);
  EXPECT_TRUE(out.failed.isEmpty()) << out.failed.join(',').toStdString();
  // Covers every category, including any added to CacheSizes later.
  for (qint64 left : out.remaining) EXPECT_EQ(left, 0);
  EXPECT_TRUE(QFileInfo::exists(outside)) << "a file a link pointed at survives";
  EXPECT_TRUE(QFileInfo::exists(roots.support + QStringLiteral("/databases/notes.db")));
  EXPECT_FALSE(QFileInfo::exists(roots.documents + QStringLiteral("/official_resources")));
  EXPECT_FALSE(QFileInfo::exists(roots.temp + QStringLiteral("/") + kNetworkImageFolder));
}

TEST_F(StorageFixture, WhatCouldNotBeDeletedIsStillCounted) {
  const QString locked = roots.temp + QStringLiteral("/tmpabc/inner/x.bin");
  // Replaces the deletion step: it reports failure for one path and really deletes the others. The
  // comparison is by exact string, so the clearing has to pass paths in the form built from
  // roots.temp.
  roots.removeFile = [locked](const QString& path) { return path != locked && QFile::remove(path); };
  ClearOutcome one = clearCategory(roots, CacheCategory::OtherTemp);
  EXPECT_TRUE(one.failed.contains(locked));
  // Of the 15 + 16 bytes before the clearing, only the 15 of share.jpg are gone.
  EXPECT_EQ(at(one.remaining, CacheCategory::OtherTemp), 16) << "the row shows what is left, not 0";
  EXPECT_FALSE(QFileInfo::exists(roots.temp + QStringLiteral("/share.jpg"))) << "one locked file does not stop the rest";
  // The locked file is still there, and its failure must not keep the other categories from being
  // emptied.
  const ClearOutcome all = clearAllCaches(roots);
  EXPECT_EQ(at(all.remaining, CacheCategory::OtherTemp), 16);
  EXPECT_EQ(at(all.remaining, CacheCategory::AtlasImages), 0);
}

TEST_F(StorageFixture, TheSystemTemporaryFolderIsNeverMeasuredNorEmptied) {
  EXPECT_FALSE(isOwnTempFolder(QDir::tempPath()));
  EXPECT_FALSE(isOwnTempFolder(QDir::homePath()));
  EXPECT_FALSE(isOwnTempFolder(QStringLiteral("/")));
  // This folder itself lies below the system's temporary folder, so the rule cannot simply refuse
  // everything under that path.
  EXPECT_TRUE(isOwnTempFolder(roots.temp));
  // Pointed at the system's folder, the temporary categories read and clear nothing.
  QTemporaryDir systemFile;  // lives in the system's temporary folder
  ASSERT_TRUE(systemFile.isValid());
  // Only temp changes in this copy. Support and documents still point into the fixture, so the
  // clearing below really empties their caches.
  StorageRoots system = roots;
  system.temp = QDir::tempPath();
  const ClearOutcome out = clearAllCaches(system);
  EXPECT_TRUE(QFileInfo::exists(systemFile.path()));
  // The system's folder holds at least the two temporary folders of this test, so 0 means it was
  // not read, not that it was empty.
  EXPECT_EQ(at(scanCache(system), CacheCategory::OtherTemp), 0);
}
