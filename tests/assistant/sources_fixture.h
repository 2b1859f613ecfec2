/*
 * Lets a test run NotebookSources with everything around it under the test's control. deps() hands
 * the service pointers to the store, index and transport, plus callbacks that read the fixture's
 * fields when they are called, so a test can change consentStored, token, clock or parser after
 * the service is built. Text goes in through text(), and what came of it is read back from the
 * store, the folder, a fresh index and the recorded requests. Call settle() before checks that
 * need the cloud copies to be finished.
 */
#pragma once

// A notebook "nb1" in an in-memory list, its chunk index in a temporary folder, and the
// sources service with a recording transport, a scripted consent and a scripted parser.
#include "assistant/sources/chunk_index.h"
#include "assistant/sources/notebook_sources.h"
#include "base/json.h"
#include "memory_notebook_store.h"
#include "net/http_transport.h"
#include "support/await_task.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace hz::assistant::test {

class RecordingTransport : public net::HttpTransport {
 public:
  std::vector<net::HttpRequest> sent;
  int status = 200;
  bool networkError = false;
  base::Task<net::HttpResponse> send(net::HttpRequest request) override {
    // Recorded before the outcome is chosen, so a request that ends in a network error is in the
    // list too.
    sent.push_back(request);
    net::HttpResponse response;
    response.networkError = networkError;
    response.errorText = networkError ? QStringLiteral("connection refused") : QString();
    response.status = networkError ? 0 : status;
    response.body = "{}";
    co_return response;
  }
  QStringList paths() const {
    QStringList out;
    for (const auto& r : sent) out << r.url.path();
    return out;
  }
};

inline QString readFile(const QString& path) {
  QFile f(path);
  // The marker tells a file that can't be opened from one that is there but empty.
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QStringLiteral("<missing>");
}

inline void writeFile(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  // A fatal assertion ends just this function, which has to return void for it; the calling test
  // runs on.
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes);
}

class SourcesFixture : public ::testing::Test {
 protected:
  QTemporaryDir root;
  MemoryNotebookStore store{root.path()};
  ChunkIndex index{[this](const QString& id) { return store.localFolder(id); }};
  RecordingTransport transport;
  bool consentStored = true;
  bool agree = true;
  QStringList askedActions;
  QStringList parsedNames;
  // What the parse route answers for a file (throws to fail).
  std::function<QString(const QString& path)> parser = [](const QString&) -> QString { return {}; };
  std::optional<QString> token = QStringLiteral("tok");
  QDateTime clock = QDateTime(QDate(2026, 12, 18), QTime(14, 7, 5));
  // Stays below the members deps() points to or reads: members are built in declaration order and
  // destroyed in reverse, so the service is gone before they are.
  NotebookSources sources{deps()};
  ConsentAsk ask = [this](QString action) -> base::Task<bool> {
    askedActions << action;
    co_return agree;
  };

  NotebookSourcesDeps deps() {
    NotebookSourcesDeps d;
    d.store = &store;
    d.index = &index;
    d.consentAllowed = [this] { return consentStored; };
    d.parseDocument = [this](QString path, QString name) -> base::Task<QString> {
      // Noted before the parser runs, so a parse that throws still leaves its name here.
      parsedNames << name;
      co_return parser(path);
    };
    d.transport = &transport;
    d.baseUrl = QStringLiteral("http://127.0.0.1:9");
    d.accessToken = [this] { return token; };
    d.now = [this] { return clock; };
    return d;
  }

  void SetUp() override { store.add(QStringLiteral("nb1")); }

  QString folder() { return store.localFolder(QStringLiteral("nb1")); }
  QString inFolder(const QString& name) { return QDir(folder()).filePath(name); }
  QStringList folderFiles() { return QDir(folder()).entryList(QDir::Files, QDir::Name); }
  const std::vector<NotebookSourceItem>& stored() { return store.find(QStringLiteral("nb1"))->sources; }
  QStringList storedTitles() {
    QStringList out;
    for (const auto& s : stored()) out << s.title + u':' + s.status;
    return out;
  }
  QStringList indexedTitles() {
    QStringList out;
    // A new ChunkIndex holds nothing from the index member, so the titles come from what the
    // folder holds. Three chunks of one source give one title.
    for (const SourceChunk& c : ChunkIndex([this](const QString& id) { return store.localFolder(id); }).chunks(QStringLiteral("nb1")))
      if (!out.contains(*c.sourceTitle)) out << *c.sourceTitle;
    return out;
  }
  std::optional<NotebookSourceItem> text(const QString& body, const QString& title = {},
                                         const QString& type = QStringLiteral("text"),
                                         std::optional<QString> url = std::nullopt) {
    return hz::test::awaitTask(sources.ingestText(ask, QStringLiteral("nb1"), body, title, type, url));
  }
  void settle() { ASSERT_TRUE(hz::test::waitUntil([this] { return sources.pendingCloudCopies() == 0; })); }
};

}  // namespace hz::assistant::test
