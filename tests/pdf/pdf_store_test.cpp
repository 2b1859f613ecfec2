// The reader's annotation store: file names, what a load finds (the file, the old
// preference entry, nothing), crash-safe saves, the unreadable file kept aside, saves of one
// document one after the other, and the migration of the oldest layout (fixture files).
#include "base/async_scope.h"
#include "base/json.h"
#include "pdf/core/pdf_annotation_models.h"
#include "pdf/core/pdf_scroll_annotation_store.h"
#include "platform/preference_store.h"
#include "support/await_task.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QSemaphore>
#include <QTemporaryDir>

#include <atomic>

#include <gtest/gtest.h>

namespace hz::pdf {
namespace {

using base::Json;

QByteArray readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
void writeAll(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes);
}
Json fixture(const char* name) {
  return Json::parse(readAll(QStringLiteral(HZ_PDF_TEST_DATA "/") + QLatin1String(name)).toStdString());
}

class PdfStore : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  platform::PreferenceStore prefs{dir.filePath(QStringLiteral("prefs.sqlite"))};
  hz::base::Lane lane{QStringLiteral("pdf tiles"), 2};
  PdfScrollAnnotationStore store{lane, dir.filePath(QStringLiteral("pdf_scroll_annotations")), &prefs};
  const QString key = QStringLiteral("生理学 第1章.pdf");

  QString file() const { return store.filePath(key); }
  PdfScrollAnnotationStore::SaveResult save(const Json& payload, std::optional<QString> legacy = std::nullopt) {
    return test::awaitTask(store.save(key, payload, std::move(legacy)));
  }
  QStringList filesInFolder() const {
    return QDir(store.folder()).entryList(QDir::Files, QDir::Name);
  }
};

TEST(PdfStoreNames, FileStemsKeepSafeCharactersAndHashTheRest) {
  const std::pair<QString, QString> cases[] = {
      {QStringLiteral("abc"), QStringLiteral("abc")},
      {QStringLiteral("a/b.pdf"), QStringLiteral("a_b.pdf_244079dd")},
      {QStringLiteral("生理学 第1章.pdf"), QStringLiteral("生理学_第1章.pdf_36fb72cc")},
      {QString(), QStringLiteral("pdf")},
      {QString(97, u'x'), QString(96, u'x') + QStringLiteral("_fba61b07")},
      {QString(96, u'y'), QString(96, u'y')},
  };
  for (const auto& [key, stem] : cases) EXPECT_EQ(PdfScrollAnnotationStore::fileStem(key), stem) << key.toStdString();
  EXPECT_FALSE(PdfScrollAnnotationStore::fileStem(QStringLiteral("../../etc/passwd")).contains(u'/'));
  // A character outside the basic plane is two code units, so two underscores.
  EXPECT_TRUE(PdfScrollAnnotationStore::fileStem(QStringLiteral("a😀")).startsWith(QStringLiteral("a___")));
  EXPECT_EQ(PdfScrollAnnotationStore::legacyPrefsKey(QStringLiteral("k")), QStringLiteral("qelt_scroll_pdf_k"));
}

TEST_F(PdfStore, VersionDecidesWhetherAFileIsCurrent) {
  ASSERT_TRUE(QDir().mkpath(store.folder()));
  struct Case {
    const char* text;
    bool found;
    bool migrate;
  };
  const Case cases[] = {
      {R"({"version":2,"strokes":[]})", true, false}, {R"({"version":2.0})", true, false},
      {R"({"version":2.7})", true, false},             {R"({"version":1,"strokes":[]})", true, true},
      {R"({"strokes":[]})", true, true},               {R"({"version":"3"})", false, false},
      {"[]", false, false},                              {"{not json", false, false},
      {"", false, false},
  };
  for (const Case& c : cases) {
    writeAll(file(), c.text);
    const PdfScrollAnnotationLoad load = store.load(key);
    EXPECT_EQ(load.map.has_value(), c.found) << c.text;
    EXPECT_EQ(load.needsMigration, c.migrate) << c.text;
    EXPECT_EQ(load.legacyRaw().has_value(), c.migrate) << c.text;
  }
  EXPECT_FALSE(store.load(QStringLiteral("no such document")).map);
}

TEST_F(PdfStore, AFileThatDoesNotReadFallsBackToTheOldPreferenceEntry) {
  ASSERT_TRUE(QDir().mkpath(store.folder()));
  prefs.setString(PdfScrollAnnotationStore::legacyPrefsKey(key), QStringLiteral(R"({"notes":[{"x":1}]})"));
  for (const char* text : {"[]", "{broken", R"({"version":"3"})"}) {
    writeAll(file(), text);
    const PdfScrollAnnotationLoad load = store.load(key);
    ASSERT_TRUE(load.map) << text;
    EXPECT_TRUE(load.needsMigration);
    EXPECT_EQ(load.legacyRaw(), QStringLiteral(R"({"notes":[{"x":1}]})"));
  }
}

TEST_F(PdfStore, SavesWriteTheBackupOnceAndRemoveTheOldEntry) {
  prefs.setString(PdfScrollAnnotationStore::legacyPrefsKey(key), QStringLiteral("{}"));
  const Json payload = fixture("v2_current.json");
  ASSERT_TRUE(save(payload, QStringLiteral("first legacy")).ok);
  EXPECT_EQ(readAll(file()), base::dumpJson(payload));
  const QString backup = QDir(store.folder()).filePath(PdfScrollAnnotationStore::fileStem(key) + ".v1.bak.json");
  EXPECT_EQ(readAll(backup), "first legacy");
  EXPECT_FALSE(prefs.containsKey(PdfScrollAnnotationStore::legacyPrefsKey(key)));
  ASSERT_TRUE(save(payload, QStringLiteral("second legacy")).ok);
  EXPECT_EQ(readAll(backup), "first legacy");
  const PdfScrollAnnotationLoad load = store.load(key);
  ASSERT_TRUE(load.map);
  EXPECT_FALSE(load.needsMigration);
  EXPECT_EQ(*load.map, payload);
}

// A save cut short before its rename (as by a crash) leaves the old file whole, a stale
// temporary file from such a crash does not disturb the next load or save.
TEST_F(PdfStore, ASaveStoppedHalfWayLeavesTheOldFileIntact) {
  const Json old = fixture("v2_current.json");
  ASSERT_TRUE(save(old).ok);
  const QByteArray before = readAll(file());
  store.beforeRename = [] { return false; };
  Json next = old;
  next["strokes"] = Json::array();
  const auto stopped = save(next);
  EXPECT_FALSE(stopped.ok);
  EXPECT_FALSE(stopped.error.isEmpty());
  EXPECT_EQ(readAll(file()), before);
  EXPECT_EQ(*store.load(key).map, old);

  store.beforeRename = nullptr;
  writeAll(file() + ".tmp", QByteArray(R"({"version":2,"strokes":[{"id":)"));
  EXPECT_EQ(*store.load(key).map, old);
  ASSERT_TRUE(save(next).ok);
  EXPECT_EQ(*store.load(key).map, next);
}

TEST_F(PdfStore, AnUnreadableFileIsKeptAsideBeforeASaveReplacesIt) {
  ASSERT_TRUE(QDir().mkpath(store.folder()));
  const QByteArray damaged = R"({"version":2,"strokes":[{"id":"a","points":[[1,)";
  writeAll(file(), damaged);
  EXPECT_FALSE(store.load(key).map);
  const auto saved = save(fixture("v2_current.json"));
  ASSERT_TRUE(saved.ok);
  ASSERT_FALSE(saved.keptAside.isEmpty());
  EXPECT_TRUE(saved.keptAside.contains(QStringLiteral(".unreadable-")));
  EXPECT_EQ(readAll(saved.keptAside), damaged);
  // Only once: the next save replaces a file that reads.
  EXPECT_TRUE(save(fixture("v2_current.json")).keptAside.isEmpty());
  EXPECT_EQ(filesInFolder().size(), 2);

  // A file that decodes but cannot be applied is kept aside when the reader says so.
  const QByteArray wrongType = R"({"version":2,"strokes":[{"id":5}]})";
  writeAll(file(), wrongType);
  const auto load = store.load(key);
  ASSERT_TRUE(load.map);
  EXPECT_THROW(applyPayload(*load.map, base::Timestamp::now()), PdfRecordError);
  store.keepAsideBeforeNextSave(key);
  const auto again = save(fixture("v2_current.json"));
  ASSERT_FALSE(again.keptAside.isEmpty());
  EXPECT_EQ(readAll(again.keptAside), wrongType);
}

// Two saves of one document never write at the same time (they share one temporary file):
// the second waits for the first and is written after it.
TEST_F(PdfStore, SavesOfOneDocumentRunOneAfterTheOther) {
  QSemaphore gate;
  std::atomic<int> entered{0};
  store.beforeRename = [&] {
    ++entered;
    gate.acquire();
    return true;
  };
  Json first = fixture("v2_current.json");
  Json second = first;
  second["updatedAt"] = "second";
  int done = 0;
  base::AsyncScope scope;
  auto run = [&](Json payload) {
    scope.spawn([](PdfScrollAnnotationStore* s, QString k, Json p, int* count) -> base::Task<> {
      base::Task<PdfScrollAnnotationStore::SaveResult> saving = s->save(k, std::move(p));
      const auto r = co_await std::move(saving);
      EXPECT_TRUE(r.ok);
      ++*count;
    }(&store, key, std::move(payload), &done));
  };
  run(first);
  ASSERT_TRUE(test::waitUntil([&] { return entered == 1; }));
  run(second);
  EXPECT_EQ(store.writesInProgress(), 1);
  gate.release(2);
  ASSERT_TRUE(test::waitUntil([&] { return done == 2; }));
  EXPECT_EQ(entered, 2);
  EXPECT_EQ(*store.load(key).map, second);
}

// The oldest layout: positions in the viewer's column at zoom 1 (two pages laid out 600
// units wide without a gap, each 595 points wide), converted into page points.
TEST(PdfMigration, LegacyAnnotationsMoveOntoTheirPages) {
  const std::vector<QRectF> rects{QRectF(0, 0, 600, 800), QRectF(0, 800, 600, 800)};
  const std::vector<QSizeF> sizes{QSizeF(595, 793.3), QSizeF(595, 793.3)};
  const double s = 595.0 / 600.0;
  const Json out = migrateLegacyScrollAnnotations(fixture("legacy_v1.json"), rects, sizes, QStringLiteral("T"));
  std::vector<std::string> keys;
  for (auto it = out.begin(); it != out.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"version", "strokes", "notes", "masks", "images", "updatedAt"}));

  // Strokes: points rounded, the width scaled (2 × 595 / 600 = 1.98 → 2.0), other keys kept;
  // a stroke without two-element points and a non-object are dropped.
  ASSERT_EQ(out["strokes"].size(), 2u);
  EXPECT_EQ(base::dumpJson(out["strokes"][0]).toStdString(),
            R"({"id":"s1","points":[[9.9,19.8,0.5,0.1],[35.7,39.7]],"strokeWidth":2.0,"color":4278190335,"pageNumber":1})");
  // A stroke crossing into page 2 stays on the page of its first point, partly outside it.
  const Json& crossing = out["strokes"][1];
  EXPECT_EQ(crossing["pageNumber"], 1);
  EXPECT_EQ(crossing["strokeWidth"], 3.0);
  EXPECT_GT(crossing["points"][2][1].get<double>(), 793.3);

  // Notes: a note on the edge between the pages goes to page 1; missing places are 100.
  ASSERT_EQ(out["notes"].size(), 2u);
  EXPECT_EQ(out["notes"][0]["pageNumber"], 1);
  EXPECT_DOUBLE_EQ(out["notes"][0]["y"].get<double>(), 800 * s);
  EXPECT_DOUBLE_EQ(out["notes"][0]["fontSize"].get<double>(), 12 * s);
  EXPECT_EQ(out["notes"][0]["text"], "edge");
  EXPECT_DOUBLE_EQ(out["notes"][1]["x"].get<double>(), 100 * s);

  // Boxes go to the page of their centre.
  const Json& mask = out["masks"][0];
  EXPECT_EQ(mask["pageNumber"], 2);
  EXPECT_DOUBLE_EQ(mask["y"].get<double>(), 400 * s);
  EXPECT_DOUBLE_EQ(mask["width"].get<double>(), 60 * s);
  EXPECT_EQ(mask["isRevealed"], true);
  const Json& image = out["images"][0];
  EXPECT_EQ(image["pageNumber"], 2);  // centre at 780 + 150 / 2
  EXPECT_DOUBLE_EQ(image["y"].get<double>(), -20 * s);
  EXPECT_DOUBLE_EQ(image["height"].get<double>(), 150 * s);
  EXPECT_FALSE(out.contains("flag"));

  // The result reads as current annotations.
  const PdfAnnotationSet set = applyPayload(out, base::Timestamp::now());
  EXPECT_EQ(set.strokes.size(), 2u);
  EXPECT_EQ(set.images[0].localPath, QStringLiteral("/tmp/a.png"));
}

TEST(PdfMigration, ShapesItCannotConvertAreRefused) {
  const std::vector<QRectF> rects{QRectF(0, 0, 600, 800)};
  const std::vector<QSizeF> sizes{QSizeF(595, 842)};
  for (const char* text : {R"({"strokes":5})", R"({"strokes":[{"points":3}]})", R"({"masks":{}})", "[]"})
    EXPECT_THROW(migrateLegacyScrollAnnotations(Json::parse(text), rects, sizes, {}), std::runtime_error) << text;
  EXPECT_THROW(migrateLegacyScrollAnnotations(Json::parse(R"({"notes":[{}]})"), {}, {}, {}), std::runtime_error);
}

// The whole road: an old preference entry is loaded, migrated once the layout is known,
// saved with its backup; the next load finds the current file and no old entry.
TEST_F(PdfStore, MigrationIsDoneByTheFirstSaveAfterIt) {
  prefs.setString(PdfScrollAnnotationStore::legacyPrefsKey(key), base::dumpJsonText(fixture("legacy_v1.json")));
  const PdfScrollAnnotationLoad load = store.load(key);
  ASSERT_TRUE(load.map && load.needsMigration);
  const Json migrated = migrateLegacyScrollAnnotations(*load.map, {QRectF(0, 0, 600, 800), QRectF(0, 800, 600, 800)},
                                                       {QSizeF(595, 793.3), QSizeF(595, 793.3)}, QStringLiteral("T"));
  ASSERT_TRUE(save(migrated, load.legacyRaw()).ok);
  const PdfScrollAnnotationLoad next = store.load(key);
  ASSERT_TRUE(next.map);
  EXPECT_FALSE(next.needsMigration);
  EXPECT_FALSE(prefs.containsKey(PdfScrollAnnotationStore::legacyPrefsKey(key)));
  EXPECT_EQ(Json::parse(readAll(QDir(store.folder()).filePath(PdfScrollAnnotationStore::fileStem(key) + ".v1.bak.json"))
                            .toStdString()),
            fixture("legacy_v1.json"));
}

}  // namespace
}  // namespace hz::pdf
