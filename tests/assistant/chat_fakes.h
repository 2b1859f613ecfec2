/*
 * Answers the chat's retrieval, notebook and HTTP interfaces with coroutines whose behaviour a
 * test steers through public fields. A test sets `answer`, `list` or `hold` before the call and
 * reads `calls`, `created`, `held` or `waiting` after it. Retrieval returns the same prepared
 * answer whatever the query. The notebook store keeps its whole state in one vector, newest
 * created first. The transport parks a chosen request on a promise and forwards it to the wrapped
 * transport once release() has run.
 */
#pragma once

// Stand-ins for the chat's neighbours: retrieval that answers prepared passages and records
// what it was asked, an in-memory notebook list, and a transport that holds chosen requests
// until the test lets them go.
#include "assistant/notebooks/notebook_store.h"
#include "assistant/retrieval/retrieval.h"
#include "base/await.h"
#include "net/http_transport.h"

#include <QFuture>
#include <QPromise>

#include <functional>
#include <memory>
#include <vector>

namespace hz::assistant::fakes {

// The id joins title and page, so passage("A", 3, ...) gets "A3", and two passages with the same
// title and page share an id.
inline SourceChunk passage(const QString& title, int page, const QString& text, std::optional<QString> extra = {}) {
  SourceChunk c;
  c.id = title + QString::number(page);
  c.sourceId = title;
  c.pageOrSlide = page;
  c.text = text;
  if (!title.isEmpty()) c.sourceTitle = title;
  c.sourceExtra = std::move(extra);
  return c;
}

class FakeTextbooks : public TextbookRetrieval {
 public:
  struct Call {
    bool isAllSubjects;
    QString query;
    std::optional<QString> subject;
  };
  SourceChunks answer;
  std::vector<Call> calls;
  base::Task<SourceChunks> retrieveTextbookChunks(bool isAllSubjects, QString query,
                                                  std::optional<QString> subject) override {
    // Recorded before the answer is given, so `calls` keeps the order of the requests.
    calls.push_back({isAllSubjects, query, subject});
    co_return answer;
  }
};

class FakeNotebookPassages : public NotebookRetrieval {
 public:
  struct Call {
    QString query;
    QString notebookId;
    QSet<QString> titles;
  };
  SourceChunks answer;
  std::vector<Call> calls;
  base::Task<SourceChunks> queryNotebookChunks(QString query, QString notebookId, QSet<QString> titles) override {
    calls.push_back({query, notebookId, titles});
    co_return answer;
  }
};

class MemoryNotebookStore : public NotebookStore {
 public:
  std::vector<Notebook> list;
  int created = 0;

  // The pointer goes into `list`, so it is good only until a create, save or delete changes the
  // vector.
  Notebook* byId(const QString& id) {
    for (Notebook& n : list)
      if (n.id == id) return &n;
    return nullptr;
  }
  base::Task<std::vector<Notebook>> loadNotebooks() override { co_return list; }
  base::Task<> saveNotebooks(std::vector<Notebook> notebooks) override {
    list = std::move(notebooks);
    co_return;
  }
  base::Task<> updateNotebook(Notebook notebook) override {
    // An unknown id changes nothing; the notebook is not added.
    if (Notebook* n = byId(notebook.id)) *n = std::move(notebook);
    co_return;
  }
  base::Task<std::vector<Notebook>> modify(std::function<bool(std::vector<Notebook>&)> change) override {
    // The result of `change` is not used: the list is edited in place and returned either way.
    change(list);
    co_return list;
  }
  base::Task<Notebook> createNotebook(QString title, std::optional<QString> description) override {
    Notebook n;
    // The counter rises before the id is built, so the first is "nb-1". Deleting does not lower
    // it, so an id is not given out twice.
    n.id = QStringLiteral("nb-%1").arg(++created);
    n.title = title;
    n.description = description;
    list.insert(list.begin(), n);
    co_return n;
  }
  base::Task<Notebook> getOrCreateSubjectNotebook(QString subject) override {
    for (const Notebook& n : list)
      if (n.title == subject) co_return n;
    co_return co_await createNotebook(subject, std::nullopt);
  }
  base::Task<Notebook> getOrCreateDefaultWorkspaceNotebook() override {
    co_return co_await getOrCreateSubjectNotebook(QStringLiteral("芮可研读空间"));
  }
  base::Task<bool> deleteNotebook(QString notebookId) override {
    std::erase_if(list, [&](const Notebook& n) { return n.id == notebookId; });
    co_return true;
  }
  QString localFolder(const QString& notebookId) override { return notebookId; }
};

// Passes requests on, holding those `hold` picks until release().
class GatedTransport : public net::HttpTransport {
 public:
  // The wrapped transport is held by reference and must outlive this one.
  explicit GatedTransport(net::HttpTransport& inner) : inner_(inner) {}
  std::function<bool(const net::HttpRequest&)> hold;
  int held = 0;
  int waiting = 0;  // held requests whose callers still wait (a caller that went drops its own)

  void release() {
    // Frees the requests parked so far. `hold` stays set, so a later match parks again and needs
    // another release().
    for (auto& gate : gates_) gate->finish();
    gates_.clear();
  }
  base::Task<net::HttpResponse> send(net::HttpRequest request) override {
    if (hold && hold(request)) {
      auto gate = std::make_shared<QPromise<void>>();
      gate->start();
      // Both this list and the waiting coroutine own the promise, so release() can still finish it
      // after the caller has gone.
      gates_.push_back(gate);
      ++held;
      // The destructor lowers `waiting` both when the gate opens and when the coroutine is
      // destroyed while parked. `held` is only ever raised.
      struct Waiting {
        int& n;
        explicit Waiting(int& count) : n(count) { ++n; }
        ~Waiting() { --n; }
      } waits(waiting);
      co_await base::waitFor(gate->future());
    }
    co_return co_await inner_.send(std::move(request));
  }

 private:
  net::HttpTransport& inner_;
  std::vector<std::shared_ptr<QPromise<void>>> gates_;
};

}  // namespace hz::assistant::fakes
