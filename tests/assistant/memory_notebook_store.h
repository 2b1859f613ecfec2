/*
 * Holds the notebooks in a public vector that a test can fill and inspect directly, behind the
 * same interface the real store implements. updateNotebook runs through modify, whose callback
 * decides by its return value whether the change counts as a save. Creating a notebook appends
 * through add and leaves the save count alone. Folders are the exception to memory: localFolder
 * makes real directories below the root given to the constructor.
 */
#pragma once

// An in-memory notebook list for tests: every load and change first yields to the event loop,
// so overlapping callers really interleave; a change itself applies at once, in call order.
#include "assistant/notebooks/notebook_store.h"
#include "base/await.h"

#include <QDir>
#include <QRegularExpression>
#include <QUuid>

#include <stdexcept>

namespace hz::assistant::test {

class MemoryNotebookStore : public NotebookStore {
 public:
  explicit MemoryNotebookStore(QString root) : root_(std::move(root)) {}

  std::vector<Notebook> notebooks;
  int saves = 0;

  // The reference points into the vector, so the next add may invalidate it. Ids are not checked
  // for duplicates, and find returns the first match.
  Notebook& add(const QString& id, const QString& title = QStringLiteral("内科学")) {
    Notebook n;
    n.id = id;
    n.title = title;
    notebooks.push_back(n);
    return notebooks.back();
  }
  const Notebook* find(const QString& id) const {
    for (const Notebook& n : notebooks)
      if (n.id == id) return &n;
    return nullptr;
  }

  base::Task<std::vector<Notebook>> loadNotebooks() override {
    co_await base::sleepFor(std::chrono::milliseconds(0));
    co_return notebooks;
  }
  base::Task<> saveNotebooks(std::vector<Notebook> list) override {
    co_await base::sleepFor(std::chrono::milliseconds(0));
    notebooks = std::move(list);
    ++saves;
  }
  base::Task<> updateNotebook(Notebook notebook) override {
    // Capturing `notebook` by reference works because this coroutine's frame holds it until modify
    // has finished. An unknown id changes nothing and is not counted.
    co_await modify([&](std::vector<Notebook>& list) {
      for (Notebook& n : list)
        if (n.id == notebook.id) {
          n = notebook;
          return true;
        }
      return false;
    });
  }
  base::Task<std::vector<Notebook>> modify(std::function<bool(std::vector<Notebook>&)> change) override {
    co_await base::sleepFor(std::chrono::milliseconds(0));
    // The callback edits the live list, not a copy, so what it changed stays even if it returns
    // false; the result just decides the count.
    if (change(notebooks)) ++saves;
    co_return notebooks;
  }
  base::Task<Notebook> createNotebook(QString title, std::optional<QString>) override {
    co_return add(QUuid::createUuid().toString(QUuid::WithoutBraces), title);
  }
  base::Task<Notebook> getOrCreateSubjectNotebook(QString subject) override { co_return add(QStringLiteral("s1"), subject); }
  base::Task<Notebook> getOrCreateDefaultWorkspaceNotebook() override { co_return add(QStringLiteral("w1")); }
  base::Task<bool> deleteNotebook(QString) override { co_return false; }

  QString localFolder(const QString& notebookId) override {
    // Short test ids such as w1 pass, while an id like ../x throws before any directory is made.
    static const QRegularExpression safe(QStringLiteral("^[A-Za-z0-9_-]+$"));
    if (!safe.match(notebookId).hasMatch()) throw std::invalid_argument("not a notebook id");
    const QString path = QDir(root_).filePath(QStringLiteral("notebook_temp/") + notebookId);
    QDir().mkpath(path);
    return path;
  }

 private:
  QString root_;
};

}  // namespace hz::assistant::test
