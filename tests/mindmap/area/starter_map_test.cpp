// The guide map: given once to each account through the account hooks, downloaded maps
// cached only when they read as maps, and a guide note the user edited never written over.
#include "accounts/core/account_hooks.h"
#include "mindmap/model/document_reader.h"
#include "mindmap/area/mindmap_area.h"
#include "mindmap/starter/starter_mind_map.h"
#include "notes/core/storage_service.h"
#include "notes/notes_fixture.h"
#include "platform/preference_store.h"
#include "support/await_task.h"

#include <gtest/gtest.h>

namespace hz::mindmap {
namespace {

using base::Json;

// The fixture's tests match on the host alone, while the download test compares the whole address
// and so requires the query to be sent unchanged.
const QUrl kUrl(QStringLiteral("https://oss.test/public/starter_mind_map/starter_mind_map.json?OSSAccessKeyId=k&Expires=2108112163&Signature=s"));

QString title() { return QString::fromUtf8(StarterMindMapService::kNoteTitle); }

// A small guide map of another shape than the built-in one.
QString downloadedMap(const QString& text = QStringLiteral("云端指南")) {
  // The text is a parameter so that a test can build an edited guide or an oversized one that is
  // still a valid map.
  return base::dumpJsonText(Json{{"format", "qmind"},
                                 {"version", 1},
                                 {"mindMap", {{"rootNode", {{"id", "r"}, {"text", base::toStd(text)}}}, {"layout", "right"}}}});
}

// Counts the node itself as well, so a root without children gives 1.
int countNodes(const RavelNode& n) {
  int count = 1;
  for (const RavelNode& c : n.children) count += countNodes(c);
  return count;
}

// Runs the guide through the registered account hooks with a scripted download. Tests change
// answer before a call to decide what the next download brings.
class StarterMap : public ::testing::Test {
 protected:
  void SetUp() override {
    MindMapOverrides o;
    o.appDataDir = f.dir.filePath(QStringLiteral("data"));
    o.starterMapUrl = kUrl;
    registerCore(f.engine(), o);
    f.transport->intercept = [this](const net::HttpRequest& r) -> std::optional<net::HttpResponse> {
      if (r.url.host() != kUrl.host()) return std::nullopt;
      // Counts attempts, not successes: an offline try adds 1 as well.
      ++downloads;
      return answer;
    };
  }
  void inject(bool force) { hz::test::awaitTask(f.engine().get<accounts::AccountHooks>().injectStarterMindMap(force)); }
  // The guide sits under empty book and chapter titles. A missing or deleted note comes back as a
  // null value, which tests check before reading fields.
  Json note() {
    const auto r = hz::test::awaitTask(f.store().loadContent(QString(), QString(), title()));
    return r ? *r : Json(nullptr);
  }
  QString ravel() { return base::toQt(note().value("ravel", std::string())); }
  std::optional<QString> cache() { return f.prefs().getString(QString::fromLatin1(StarterMindMapService::kCacheKey)); }
  // Saves under the guide's own title with the same pin and map flags, so the map text is what
  // tells the note from the one given.
  void editGuide(const QString& map) {
    notes::NoteContent c;
    c.ravel = base::toStd(map);
    c.hasRavel = true;
    c.isPinned = true;
    hz::test::awaitTask(f.store().saveContent(QString(), QString(), title(), c));
  }

  hz::test::NotesFixture f;
  // Offline unless a test says otherwise, so the built-in map is what a plain call stores.
  net::HttpResponse answer{.status = 0, .networkError = true, .errorText = QStringLiteral("offline")};
  int downloads = 0;
};

TEST_F(StarterMap, ANewAccountGetsThePinnedBuiltInGuideOnce) {
  inject(false);  // the guest, offline
  const Json guest = note();
  ASSERT_TRUE(guest.is_object());
  EXPECT_EQ(guest["bookTitle"], "");
  EXPECT_EQ(guest["chapterTitle"], "");
  EXPECT_EQ(guest["is_pinned"], true);
  EXPECT_EQ(guest["hasRavel"], true);
  EXPECT_EQ(ravel(), StarterMindMapService::buildStarterMindMapJson());
  const auto opened = openDocument(ravel(), OpenOptions{});
  ASSERT_TRUE(opened.ok());
  EXPECT_EQ(countNodes(opened->document.rootNode), 22);
  EXPECT_EQ(opened->document.layout, MindMapLayout::balancedRight);
  EXPECT_EQ(opened->document.rootNode.children.size(), 5u);
  EXPECT_TRUE(f.prefs().getBool(StarterMindMapService::scopedFlagKey(QStringLiteral("guest"))).value_or(false));
  EXPECT_FALSE(cache());  // the built-in text is never cached
  // The download was tried and failed; the built-in map is the fallback, not the first choice.
  EXPECT_EQ(downloads, 1);

  // Given: a later call neither downloads nor writes, even after the note was deleted.
  hz::test::awaitTask(f.store().deleteContent(QString(), QString(), title()));  // a tombstone; the guest cannot upload
  ASSERT_TRUE(note().is_null());
  // With the note gone and the flag still set, the flag alone decides. Checking for the note
  // instead would bring back a guide the user had deleted.
  inject(false);
  EXPECT_TRUE(note().is_null());
  EXPECT_EQ(downloads, 1);

  // A newly signed-in account gets its own guide note.
  f.signIn();
  // The flag key contains the account, so the guest's flag does not hold back u1.
  inject(false);
  EXPECT_EQ(ravel(), StarterMindMapService::buildStarterMindMapJson());
  EXPECT_TRUE(f.prefs().getBool(StarterMindMapService::scopedFlagKey(QStringLiteral("u1"))).value_or(false));
}

TEST(StarterMapDownload, IsCachedOnlyWhenItReadsAsAMap) {
  // Puts a fractional number where a colour index belongs. The text is still valid JSON, so only
  // reading it as a map can reveal the fault.
  const QString wrongType = QString(downloadedMap()).replace(QStringLiteral(R"("text")"), QStringLiteral(R"("colorIndex":2.0,"text")"));
  // The node text alone has as many one-byte characters as the limit allows, so the JSON around it
  // pushes the body over.
  const QString huge = downloadedMap(QString(StarterMindMapService::kMaxDownloadBytes, QLatin1Char('x')));
  // The server error carries a valid map, so its status alone must rule it out; the cases with
  // status 200 are decided by the body.
  const struct {
    const char* name;
    int status;
    QString body;
    bool cached;
  } cases[] = {
      {"a map", 200, downloadedMap(), true},
      {"empty body", 200, QString(), false},
      {"no content", 204, QString(), false},
      {"server error", 500, downloadedMap(), false},
      {"a web page", 200, QStringLiteral("<html>maintenance</html>"), false},
      {"markdown", 200, QStringLiteral("# 指南\n- 一\n- 二"), false},
      {"a colour index of the wrong type", 200, wrongType, false},
      {"JSON that is no map file", 200, QStringLiteral(R"({"rootNode":{"text":"x"}})"), false},
      {"too large", 200, huge, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Preferences and notes start empty each time, so an earlier case's cached map cannot stand in
    // for a download.
    hz::test::NotesFixture g;
    MindMapOverrides o;
    o.starterMapUrl = kUrl;
    o.appDataDir = g.dir.filePath(QStringLiteral("data"));
    registerCore(g.engine(), o);
    g.transport->intercept = [&](const net::HttpRequest& r) -> std::optional<net::HttpResponse> {
      if (r.url != kUrl) return std::nullopt;
      net::HttpResponse res;
      res.status = c.status;
      res.body = c.body.toUtf8();
      return res;
    };
    hz::test::awaitTask(g.engine().get<accounts::AccountHooks>().injectStarterMindMap(false));
    const auto stored = hz::test::awaitTask(g.store().loadContent(QString(), QString(), title()));
    ASSERT_TRUE(stored);
    const QString map = base::toQt((*stored)["ravel"].get<std::string>());
    const auto cachedText = g.prefs().getString(QString::fromLatin1(StarterMindMapService::kCacheKey));
    EXPECT_EQ(cachedText.has_value(), c.cached);
    // Cached and stored go together: the note holds either the downloaded text exactly or the
    // built-in map, and a refused body reaches neither place.
    EXPECT_EQ(map, c.cached ? c.body : StarterMindMapService::buildStarterMindMapJson());
  }
}

TEST_F(StarterMap, TheCacheServesLaterAccountsAndABadCacheIsReplaced) {
  // A text an earlier version cached without looking at it.
  f.prefs().setString(QString::fromLatin1(StarterMindMapService::kCacheKey), QStringLiteral("<html>"));
  answer = net::HttpResponse{.status = 200, .body = downloadedMap().toUtf8()};
  // The cached text does not read as a map, so it is passed over, and the download takes its place
  // both in the cache and in the note.
  inject(false);
  EXPECT_EQ(cache(), downloadedMap());
  EXPECT_EQ(ravel(), downloadedMap());
  f.signIn();
  inject(false);
  EXPECT_EQ(ravel(), downloadedMap());
  // Still 1 after two accounts: u1's guide came from the cache filled for the guest.
  EXPECT_EQ(downloads, 1);
}

TEST_F(StarterMap, AnEditedGuideNoteIsNeverWrittenOver) {
  inject(false);
  ASSERT_EQ(ravel(), StarterMindMapService::buildStarterMindMapJson());
  // Untouched, a forced call (a password reset) writes it again, now from the download.
  answer = net::HttpResponse{.status = 200, .body = downloadedMap().toUtf8()};
  // Forcing passes over the flag, which the first call has already set.
  inject(true);
  EXPECT_EQ(ravel(), downloadedMap());

  // A valid map of the same shape as the download, differing only in its text, so the edit has to
  // be noticed by content.
  const QString mine = downloadedMap(QStringLiteral("我的笔记：心衰分型"));
  editGuide(mine);
  inject(true);
  EXPECT_EQ(ravel(), mine);
  // Nor on a computer that has not given the map yet (the flag is per computer).
  f.prefs().remove(StarterMindMapService::scopedFlagKey(QStringLiteral("guest")));
  // Shares the preferences and notes but is a new service object, so nothing remembered in memory
  // can protect the note; what is stored must be enough.
  StarterMindMapService otherWindow({&f.prefs(), &f.store(), [] { return QStringLiteral("guest"); }, f.transport.get(), kUrl});
  hz::test::awaitTask(otherWindow.ensureStarterMindMapInjected(false));
  EXPECT_EQ(ravel(), mine);
  // The flag is set although nothing was written, so finding an edited note counts as having given
  // the guide.
  EXPECT_TRUE(f.prefs().getBool(StarterMindMapService::scopedFlagKey(QStringLiteral("guest"))).value_or(false));
}

}  // namespace
}  // namespace hz::mindmap
