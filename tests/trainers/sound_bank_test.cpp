// The sound banks: the catalog from the installed pack and its reload, the learner's state
// with one position per list, and the audio cache.
#include "base/json.h"
#include "support/await_task.h"
#include "support/prefs_fixture.h"
#include "trainers/core/sample_packs.h"
#include "trainers/core/sound_bank_service.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace hz::trainers;
using hz::base::Json;
using hz::test::awaitTask;

namespace {

// Tests write the pack's data file directly and move revision themselves, in place of an
// installer. The media server is a map from key to bytes, and signedKeys and downloads record what
// the bank asked for, so a test can tell a cached file from a fetched one.
class SoundBank : public hz::test::PrefsFixture {
 protected:
  QTemporaryDir root;
  int revision = 0;
  QMap<QString, QByteArray> served;  // media key → bytes the "server" gives
  QStringList signedKeys;
  int downloads = 0;

  SoundBankService::Options options() {
    SoundBankService::Options o;
    o.packs.installRevision = [this] { return revision; };
    o.packs.extensionsRoot = root.filePath("extensions");
    o.appSupportDir = root.path();
    // The clock stands still, so the stored progress, timestamp included, can be compared as a
    // whole.
    o.nowMillis = [] { return qint64(1700000000000); };
    o.media.signedUrl = [this](QString collection, QString key) -> hz::base::Task<std::optional<QString>> {
      // The request is noted before the lookup, so one that ends without an address is recorded as
      // well.
      signedKeys << collection + ":" + key;
      if (!served.contains(key)) co_return std::nullopt;
      co_return QStringLiteral("https://media.example/") + key;
    };
    o.media.download = [this](QString url, QString file, ByteProgress progress) -> hz::base::Task<> {
      ++downloads;
      // The key is whatever follows the host, so an item's own address on this host is served from
      // the same map. A key that is not in the map gives an empty file, not an error.
      const QString key = url.mid(QStringLiteral("https://media.example/").size());
      QFile f(file);
      if (!f.open(QIODevice::WriteOnly)) throw std::runtime_error("cannot write");
      f.write(served.value(key));
      progress(served.value(key).size(), served.value(key).size());
      co_return;
    };
    return o;
  }
  // Each call builds a new service over the same preferences and folder. It has no catalog in
  // memory, so it stands for a later window or a restart.
  std::unique_ptr<SoundBankService> heart() {
    return std::make_unique<SoundBankService>(SoundBankSpec::heartSounds(), *prefs, options());
  }
  // Replaces the data file but leaves revision alone, so a bank that has already loaded keeps its
  // old catalog until the test moves the counter.
  void writeData(const QByteArray& bytes) {
    QDir().mkpath(root.filePath("extensions/official.plugin.heart_sound"));
    QFile f(root.filePath("extensions/official.plugin.heart_sound/heart_sound_quiz_data.json"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
  }
  // Spaces go in before the closing brace, so the text stays valid JSON while the file reaches an
  // exact size. A text that is already longer is left as it is.
  static QByteArray padded(QByteArray json, int size) {
    while (json.size() < size) json.insert(json.size() - 1, ' ');
    return json;
  }
};

// Keeps order and duplicates, since both matter to the comparisons that use it.
QStringList ids(const std::vector<AuscultationQuestion>& items) {
  QStringList out;
  for (const auto& q : items) out << q.id;
  return out;
}

// One topic with the items a, b and c. At 110 bytes it is just long enough to be read without
// padding.
const QByteArray kTwoItems =
    R"({"systems":[{"systemKey":"mitral","topics":[{"topicId":"t","questions":[{"id":"a"},{"id":"b"},{"id":"c"}]}]}]})";

}  // namespace

TEST_F(SoundBank, DataFileSizeThreshold) {
  struct Case {
    int size;
    bool loads;
  } cases[] = {{99, false}, {100, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    // Both cases hold the same valid JSON and differ only in spaces, so size alone decides: 99
    // bytes are ignored, 100 are read. A system without topics still counts as one.
    writeData(padded(R"({"systems":[{"topics":[]}]})", c.size));
    ASSERT_EQ(QFileInfo(root.filePath("extensions/official.plugin.heart_sound/heart_sound_quiz_data.json")).size(), c.size);
    // A new bank per case, as one that had loaded would answer the second case from memory.
    EXPECT_EQ(heart()->loadCatalog().size(), c.loads ? 1u : 0u);
  }
}

TEST_F(SoundBank, CatalogIsKeptUntilTheInstallCounterMoves) {
  // Valid JSON of sufficient size but without "systems" gives an empty catalog.
  writeData(padded(R"({"other":1})", 120));
  auto bank = heart();
  EXPECT_TRUE(bank->loadCatalog().empty());
  EXPECT_TRUE(bank->isLoaded());  // an empty catalog is remembered too
  writeData(kTwoItems);
  EXPECT_TRUE(bank->loadCatalog().empty());  // same revision: the file is not read again
  ++revision;                                // a pack was installed
  ASSERT_EQ(bank->loadCatalog().size(), 1u);
  // The result follows the order asked for: the unknown "x" is dropped, and "c" comes back twice.
  EXPECT_EQ(ids(bank->getQuestionsByIds({"c", "x", "a", "c"})), (QStringList{"c", "a", "c"}));

  // A broken file abandons the whole load and leaves the old catalog in place.
  writeData(padded(R"({"systems":[{"topics":[{"questions":[{"id":5}]}]}]})", 120));
  ++revision;
  // The failed load returns an empty list, but the items from the previous load can still be found
  // by id.
  EXPECT_TRUE(bank->loadCatalog().empty());
  EXPECT_EQ(bank->getQuestionsByIds({"a"}).size(), 1u);
}

TEST_F(SoundBank, WrongListFollowsTheAnswersAndLeavesWithTheBank) {
  // The wrong list follows the order of the stored answers, not of the catalog: c comes before a
  // in the last case. In the first, "zz" is stored as wrong but left out because the bank has no
  // such item.
  struct Case {
    const char* stored;
    QStringList wrong;
  } cases[] = {
      {R"({"b":false,"a":true,"zz":false})", {"b"}},
      {R"({"a":"no","b":false})", {}},  // one value that is no boolean: no answers at all
      {R"(not json)", {}},
      {R"({"c":false,"a":false})", {"c", "a"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    prefs->setString("heart_sound_answers_map", c.stored);
    writeData(kTwoItems);
    // Built after the preferences and data are written, so each case starts from its own stored
    // answers.
    auto bank = heart();
    EXPECT_TRUE(bank->getWrongQuestions().empty());  // nothing before a load
    bank->loadCatalog();
    EXPECT_EQ(ids(bank->getWrongQuestions()), c.wrong);
  }
  // An answer again keeps its place; removing the pack takes its items out of the list.
  prefs->setString("heart_sound_answers_map", R"({"b":false,"a":false})");
  auto bank = heart();
  bank->loadCatalog();
  bank->recordAnswer("b", true);
  bank->recordAnswer("b", false);
  // "b" was set to true and back to false in its old place. Removing and adding it again would
  // have moved it behind "a".
  EXPECT_EQ(prefs->getString("heart_sound_answers_map").value(), QStringLiteral(R"({"b":false,"a":false})"));
  // A missing file differs from a broken one: it empties the catalog instead of leaving the old
  // one in place. The stored answers are still there, but there are no items left for them to
  // point to.
  QFile::remove(root.filePath("extensions/official.plugin.heart_sound/heart_sound_quiz_data.json"));
  ++revision;
  EXPECT_TRUE(bank->loadCatalog().empty());
  EXPECT_TRUE(bank->getWrongQuestions().empty());
}

TEST_F(SoundBank, FavouritesAndOnePositionPerList) {
  writeData(kTwoItems);
  auto bank = heart();
  EXPECT_FALSE(bank->isFavorite("a"));
  bank->loadCatalog();
  // toggleFavorite returns the new state. Taking "a" out and putting it back appends it, so the
  // order ends as b, a.
  EXPECT_TRUE(bank->toggleFavorite("a"));
  EXPECT_TRUE(bank->toggleFavorite("b"));
  EXPECT_FALSE(bank->toggleFavorite("a"));
  EXPECT_TRUE(bank->toggleFavorite("a"));
  EXPECT_EQ(prefs->getStringList("heart_sound_favorites").value(), (QStringList{"b", "a"}));
  EXPECT_EQ(ids(bank->getFavoriteQuestions()), (QStringList{"b", "a"}));

  const auto topic = bank->getQuestionsByIds({"a", "b", "c"});
  const auto favourites = bank->getFavoriteQuestions();
  bank->saveProgress(2, "quiz", topic, "专题");
  bank->saveProgress(1, "quiz", favourites, "收藏夹");  // opening another list keeps the topic's place
  // A position belongs to the list of items it was saved with: a, b, c keeps 2 although b, a was
  // saved after it. The list holding only "c" was never saved and starts at 0.
  EXPECT_EQ(bank->resumeIndexFor(topic), 2);
  EXPECT_EQ(bank->resumeIndexFor(favourites), 1);
  EXPECT_EQ(bank->resumeIndexFor(bank->getQuestionsByIds({"c"})), 0);
  EXPECT_EQ(bank->lastProgress()->title, QStringLiteral("收藏夹"));
  const auto stored = Json::parse(prefs->getString("heart_sound_last_progress")->toStdString());
  EXPECT_EQ(stored, Json::parse(R"({"title":"收藏夹","questionIds":["b","a"],"currentIndex":1,"mode":"quiz","timestamp":1700000000000})"));

  // A later window reads the positions back; the banner resumes on the same item by id.
  auto again = heart();
  again->loadCatalog();
  EXPECT_EQ(again->resumeIndexFor(topic), 2);
  // Index 2 of a, b, c is the item "c"; the reload below is made to shift it.
  again->saveProgress(2, "browse", topic, "专题");
  // The JSON alone is 64 bytes and would be ignored as too small; the trailing spaces are harmless
  // to the parser and bring it to 124.
  writeData(R"({"systems":[{"topics":[{"questions":[{"id":"b"},{"id":"c"}]}]}]})" + QByteArray(60, ' '));
  ++revision;
  again->loadCatalog();
  const auto resume = again->resume();
  ASSERT_TRUE(resume);
  EXPECT_EQ(ids(resume->questions), (QStringList{"b", "c"}));
  // In the shortened list the saved index 2 would lie past the end, so the index is worked out
  // again from the item's id.
  EXPECT_EQ(resume->index, 1);  // still "c", though "a" has gone
}

TEST_F(SoundBank, AudioCache) {
  writeData(kTwoItems);
  auto bank = heart();
  AuscultationQuestion item;
  item.id = "a";
  // 513 bytes is the smallest size accepted as a recording; 512 is still too small, as the table
  // below checks from both sides.
  served["a.wav"] = QByteArray(513, 'x');
  // No audio name: "<id>.wav", which is also the media key.
  EXPECT_EQ(awaitTask(bank->getOrFetchAudio(item, {})), QDir(bank->audioFolder()).filePath("a.wav"));
  EXPECT_EQ(signedKeys, (QStringList{"heart_sound:a.wav"}));
  EXPECT_EQ(awaitTask(bank->getOrFetchAudio(item, {})).has_value(), true);
  EXPECT_EQ(downloads, 1);  // 513 bytes: used as it is

  // cached is the size of the file already there, with 0 meaning no file. A 512-byte file counts
  // as unusable and is fetched again, and a fetched file must pass the same limit: 512 bytes
  // served give a download but no result.
  struct Case {
    int cached;
    int served;
    bool fetched;
    bool result;
  } cases[] = {{512, 600, true, true}, {513, 600, false, true}, {0, 512, true, false}, {0, 513, true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cached * 1000 + c.served);
    item.audioFileName = "sub/b.wav";
    const QString cachedPath = QDir(bank->audioFolder()).filePath("sub/b.wav");
    QDir().mkpath(QFileInfo(cachedPath).absolutePath());
    QFile::remove(cachedPath);
    if (c.cached) {
      QFile f(cachedPath);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(QByteArray(c.cached, 'c'));
    }
    // A leftover of an interrupted download goes first.
    QFile stale(cachedPath + ".download");
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.write("stale");
    stale.close();
    served["sub/b.wav"] = QByteArray(c.served, 's');
    // The counter runs on through the whole test, so each case looks at the difference.
    const int before = downloads;
    const auto got = awaitTask(bank->getOrFetchAudio(item, {}));
    EXPECT_EQ(downloads - before, c.fetched ? 1 : 0);
    EXPECT_EQ(got.has_value(), c.result);
    // Checked for the cases that download, including the one whose 512 bytes are refused: the
    // partial file must be gone there too.
    EXPECT_FALSE(QFile::exists(cachedPath + ".download") && c.fetched);
  }

  // Names from the pack's data never leave the cache folder.
  for (const char* bad : {"../escape.wav", "/etc/passwd", "a/../../b.wav", "a\\b.wav"}) {
    SCOPED_TRACE(bad);
    item.audioFileName = bad;
    // The four names climb out at the start, are absolute, climb out in the middle, and use a
    // backslash. A plain subfolder such as "sub/b.wav" is accepted above.
    EXPECT_FALSE(safeAudioName(item));
    EXPECT_FALSE(awaitTask(bank->getOrFetchAudio(item, {})));
  }
  // Without signed media the item's own https address is fetched into the cache; other
  // schemes are not.
  item.audioFileName = "own.wav";
  item.audioUrl = "https://media.example/direct.wav";
  // "own.wav" itself is not in the map, so the signed request yields nothing and the bank falls
  // back to the item's address. 700 bytes clear the size limit.
  served["direct.wav"] = QByteArray(700, 'd');
  EXPECT_TRUE(awaitTask(bank->getOrFetchAudio(item, {})));
  // A new name is needed here: "own.wav" is in the cache by now and would be returned without a
  // look at the address.
  item.audioFileName = "own2.wav";
  item.audioUrl = "file:///etc/passwd";
  EXPECT_FALSE(awaitTask(bank->getOrFetchAudio(item, {})));
  item.audioUrl.clear();
  // The whole folder may be removed at any time.
  QDir(bank->audioFolder()).removeRecursively();
  // With the name cleared the item is back to "a.wav", which went with the folder, so the bank has
  // to create the folder again and fetch the file.
  item.audioFileName.clear();
  EXPECT_TRUE(awaitTask(bank->getOrFetchAudio(item, {})));
  // No signed address: none, and no file.
  item.id = "missing";
  EXPECT_FALSE(awaitTask(bank->getOrFetchAudio(item, {})));
  EXPECT_FALSE(QFile::exists(QDir(bank->audioFolder()).filePath("missing.wav")));
}

TEST(SoundBankRules, AcceptedAudioUrls) {
  // Plain http passes only for a loopback host and only with the flag set. An https address passes
  // without the flag, unless it carries a user name and password.
  struct Case {
    const char* url;
    bool loopbackAllowed;
    bool accepted;
  } cases[] = {
      {"https://cdn.example/a.wav", false, true}, {"http://cdn.example/a.wav", true, false},
      {"http://127.0.0.1:8080/a.wav", true, true}, {"http://127.0.0.1:8080/a.wav", false, false},
      {"http://localhost/a.wav", true, true},      {"file:///etc/passwd", true, false},
      {"https://user:pw@cdn.example/a", false, false}, {"qrc:/x.wav", true, false},
      {"", false, false},
  };
  for (const auto& c : cases) EXPECT_EQ(isAcceptedAudioUrl(QString::fromUtf8(c.url), c.loopbackAllowed), c.accepted) << c.url;
}

TEST_F(SoundBank, SamplePacksLoadAndNameTheirAudio) {
  for (bool isHeart : {true, false}) {
    SCOPED_TRACE(isHeart);
    const auto& spec = isHeart ? SoundBankSpec::heartSounds() : SoundBankSpec::lungSounds();
    const QString folder = root.filePath("extensions/" + spec.packId);
    QDir().mkpath(folder);
    // Lays the files out as an installed pack would have them. Paths may contain subfolders, so
    // each file's own folder is made first.
    for (const auto& f : soundPackFiles(isHeart)) {
      QFile out(QDir(folder).filePath(f.path));
      QDir().mkpath(QFileInfo(out.fileName()).path());
      ASSERT_TRUE(out.open(QIODevice::WriteOnly));
      out.write(f.bytes);
    }
    // revision stays the same in both passes, but each pass has a new bank, which loads on its
    // first call anyway.
    SoundBankService bank(spec, *prefs, options());
    const auto systems = bank.loadCatalog();
    ASSERT_GE(systems.size(), 3u);
    // The pack carries its recordings: an item plays from where the pack was unpacked,
    // without asking for a signed address.
    const AuscultationQuestion first = systems.front().topics.front().questions.front();
    const auto audio = hz::test::awaitTask(bank.getOrFetchAudio(first, {}));
    ASSERT_TRUE(audio);
    EXPECT_EQ(*audio, QDir(folder).filePath(first.audioFileName));
    // Both records run on across the two passes, so they also show that the second pack caused no
    // request.
    EXPECT_TRUE(signedKeys.isEmpty());
    EXPECT_EQ(downloads, 0);
    QSet<QString> media;
    // The names of the sample recordings, against which the audio name of each question is
    // checked, so that no item points to a recording that does not exist.
    for (const auto& f : soundMediaFiles(isHeart)) media.insert(f.path);
    for (const auto& s : systems)
      for (const auto& t : s.topics)
        for (const auto& q : t.questions) {
          EXPECT_TRUE(media.contains(q.audioFileName)) << q.audioFileName.toStdString();
          EXPECT_TRUE(safeAudioName(q));
          EXPECT_NE(q.correctOptionLabel(), QString());
          // Needed besides the label check: when no option text matches, the first option counts
          // as correct, so the label alone would not reveal a mistyped answer.
          EXPECT_TRUE(std::any_of(q.options.begin(), q.options.end(), [&](const auto& o) { return o.text == q.correctAnswerText; }));
        }
  }
}
