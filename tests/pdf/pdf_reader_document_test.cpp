// The reader's annotations of one open document: loading, the held-back migration, undo
// and redo with their limit, the debounced and explicit saves and the flush on leaving.
#include "base/json.h"
#include "pdf/core/pdf_page_locator.h"
#include "pdf/core/pdf_reader_document.h"
#include "pdf/core/pdf_scroll_annotation_store.h"
#include "platform/preference_store.h"
#include "support/await_task.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace hz::pdf {
namespace {

using base::Json;

QByteArray fileBytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class ReaderDocument : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  platform::PreferenceStore prefs{dir.filePath(QStringLiteral("prefs.sqlite"))};
  hz::base::Lane lane{QStringLiteral("pdf tiles"), 2};
  PdfScrollAnnotationStore store{lane, dir.filePath(QStringLiteral("pdf_scroll_annotations")), &prefs};
  const QString key = QStringLiteral("chapter.pdf");

  std::unique_ptr<PdfReaderDocument> open(int saveDelayMs = 20) {
    PdfReaderDocument::Deps d;
    d.store = &store;
    d.saveDelayMs = saveDelayMs;
    auto doc = std::make_unique<PdfReaderDocument>(key, d);
    doc->load();
    return doc;
  }
  static void addMask(PdfReaderDocument& doc, double x) {
    doc.recordSnapshot();
    PdfMaskRect m;
    m.id = newAnnotationId();
    m.x = x;
    doc.edit().masks.push_back(m);
    doc.commit();
  }
  std::optional<Json> stored() { return store.load(key).map; }
};

TEST_F(ReaderDocument, ANewDocumentOpensEmptyAndAChangeIsSavedShortlyAfter) {
  auto doc = open();
  EXPECT_FALSE(doc->isLoading());
  EXPECT_TRUE(doc->annotations().masks.empty());
  EXPECT_FALSE(QFile::exists(store.filePath(key)));
  addMask(*doc, 5);
  EXPECT_TRUE(doc->saveScheduled());
  ASSERT_TRUE(test::waitUntil([&] { return stored().has_value() && !doc->isSaving(); }));
  EXPECT_EQ((*stored())["masks"].size(), 1u);
  EXPECT_EQ(open()->annotations().masks.size(), 1u);
}

TEST_F(ReaderDocument, OnlyTheThirtyNewestChangesCanBeUndoneAndANewChangeEndsRedo) {
  auto doc = open(60000);
  for (int i = 0; i < 31; ++i) addMask(*doc, i);
  int undone = 0;
  while (doc->canUndo()) {
    doc->undo();
    ++undone;
  }
  EXPECT_EQ(undone, 30);
  EXPECT_EQ(doc->annotations().masks.size(), 1u);  // the first change stays
  doc->redo();
  doc->redo();
  EXPECT_EQ(doc->annotations().masks.size(), 3u);
  EXPECT_TRUE(doc->canRedo());
  addMask(*doc, 99);
  EXPECT_FALSE(doc->canRedo());
  // Undo restores records changed in place (snapshots copy masks, share strokes).
  doc->recordSnapshot();
  doc->edit().masks[0].isRevealed = true;
  doc->commit();
  doc->undo();
  EXPECT_FALSE(doc->annotations().masks[0].isRevealed);
  // A gesture that changed nothing takes its step back: the next undo goes past it.
  const size_t masks = doc->annotations().masks.size();
  doc->recordSnapshot();
  doc->dropSnapshot();
  doc->undo();
  EXPECT_EQ(doc->annotations().masks.size(), masks - 1);
}

TEST_F(ReaderDocument, OldAnnotationsWaitForThePagesAndAreSavedWithTheirBackup) {
  prefs.setString(PdfScrollAnnotationStore::legacyPrefsKey(key),
                  QStringLiteral(R"({"masks":[{"id":"m","x":0,"y":900,"width":60,"height":20}]})"));
  auto doc = open();
  EXPECT_TRUE(doc->legacyPending());
  EXPECT_TRUE(doc->annotations().masks.empty());
  // Nothing is saved while they wait, not even on an explicit save.
  const auto early = test::awaitTask(doc->saveNow(true));
  EXPECT_FALSE(early.saved);
  EXPECT_FALSE(QFile::exists(store.filePath(key)));

  PdfPageLocator locator;
  EXPECT_FALSE(doc->migrateLegacyIfReady(locator));  // no pages yet
  locator.setPageSizes({QSizeF(600, 800), QSizeF(600, 800)});
  locator.setLayoutWidth(600);
  ASSERT_TRUE(doc->migrateLegacyIfReady(locator));
  ASSERT_EQ(doc->annotations().masks.size(), 1u);
  EXPECT_EQ(doc->annotations().masks[0].pageNumber, 2);
  EXPECT_DOUBLE_EQ(doc->annotations().masks[0].y, 900 - 804);
  // (a load would still find the old entry: the file itself is waited for)
  ASSERT_TRUE(test::waitUntil([&] { return QFile::exists(store.filePath(key)) && !doc->isSaving(); }));
  const QString backup = QDir(store.folder()).filePath(PdfScrollAnnotationStore::fileStem(key) + ".v1.bak.json");
  EXPECT_TRUE(QFile::exists(backup));
  EXPECT_FALSE(prefs.containsKey(PdfScrollAnnotationStore::legacyPrefsKey(key)));
  QFile::remove(backup);
  ASSERT_TRUE(test::awaitTask(doc->saveNow(false)).saved);
  EXPECT_FALSE(QFile::exists(backup));  // later saves write no backup
}

TEST_F(ReaderDocument, AFileThatCannotBeAppliedOpensEmptyAndIsKeptAside) {
  ASSERT_TRUE(QDir().mkpath(store.folder()));
  const QByteArray bad = R"({"version":2,"masks":[{"id":1}]})";
  {
    QFile f(store.filePath(key));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bad);
  }
  auto doc = open(60000);
  EXPECT_TRUE(doc->annotations().masks.empty());
  addMask(*doc, 1);
  ASSERT_TRUE(test::awaitTask(doc->saveNow(true)).saved);
  QStringList aside = QDir(store.folder()).entryList({QStringLiteral("*.unreadable-*.json")}, QDir::Files);
  ASSERT_EQ(aside.size(), 1);
  EXPECT_EQ(fileBytes(QDir(store.folder()).filePath(aside[0])), bad);
}

// A file of the older layout nested 100,000 deep crashed the reader when its pages came and
// the annotations were converted (every copy of a value recursing once per level). It reads
// as damaged: the page opens empty, and the file is kept aside before a save replaces it.
TEST_F(ReaderDocument, AnOldLayoutFileNestedPastTheLimitOpensEmptyAndIsKeptAside) {
  ASSERT_TRUE(QDir().mkpath(store.folder()));
  const int depth = 100000;
  const QByteArray deep = R"({"masks":[{"id":"m","x":0,"y":900,"width":60,"height":20,"note":)" + QByteArray(depth, '[') +
                          QByteArray(depth, ']') + "}]}";
  {
    QFile f(store.filePath(key));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(deep);
  }
  auto doc = open(60000);
  PdfPageLocator locator;
  locator.setPageSizes({QSizeF(600, 800), QSizeF(600, 800)});
  locator.setLayoutWidth(600);
  EXPECT_FALSE(doc->migrateLegacyIfReady(locator));
  EXPECT_FALSE(doc->legacyPending());
  EXPECT_TRUE(doc->annotations().masks.empty());
  addMask(*doc, 1);
  ASSERT_TRUE(test::awaitTask(doc->saveNow(true)).saved);
  const QStringList aside = QDir(store.folder()).entryList({QStringLiteral("*.unreadable-*.json")}, QDir::Files);
  ASSERT_EQ(aside.size(), 1);
  EXPECT_EQ(fileBytes(QDir(store.folder()).filePath(aside[0])), deep);
  EXPECT_EQ(open(60000)->annotations().masks.size(), 1u);
}

TEST_F(ReaderDocument, AnExplicitSaveClaimsNoCloudSyncWithoutOne) {
  auto doc = open(60000);
  addMask(*doc, 1);
  const auto outcome = test::awaitTask(doc->saveNow(true));
  EXPECT_TRUE(outcome.saved);
  EXPECT_FALSE(outcome.uploaded);
  EXPECT_EQ(outcome.message, QStringLiteral("批注与遮挡已保存至本地"));
  EXPECT_FALSE(outcome.message.contains(QStringLiteral("云端")));
}

TEST_F(ReaderDocument, LeavingWithAPendingSaveWritesItAfterThePageIsGone) {
  {
    auto doc = open(60000);
    addMask(*doc, 7);
    doc->flushOnExit();
  }
  ASSERT_TRUE(test::waitUntil([&] { return stored().has_value() && store.writesInProgress() == 0; }));
  EXPECT_EQ((*stored())["masks"].size(), 1u);
  // Without a pending save nothing is written on leaving.
  QFile::remove(store.filePath(key));
  {
    auto doc = open(60000);
    doc->flushOnExit();
  }
  EXPECT_EQ(store.writesInProgress(), 0);
  EXPECT_FALSE(QFile::exists(store.filePath(key)));
}

}  // namespace
}  // namespace hz::pdf
