#pragma once

// The account's notebooks (study spaces). One owner per account serialises every
// read-modify-write of the list, so two changes never lose each other.
#include "assistant/notebooks/notebook.h"
#include "base/task.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace hz::assistant {

// A change of the loaded list; answers whether it changed anything. Callers hold it by name
// before awaiting `modify`: GCC 12 destroys a capturing temporary of a co_await expression twice.
using NotebookChange = std::function<bool(std::vector<Notebook>&)>;

class NotebookStore {
 public:
  virtual ~NotebookStore() = default;

  // The account's list (never fails; empty when nothing is stored anywhere).
  virtual base::Task<std::vector<Notebook>> loadNotebooks() = 0;
  // Stores the list as the account's list and starts the cloud push.
  virtual base::Task<> saveNotebooks(std::vector<Notebook> notebooks) = 0;
  // Replaces the stored notebook of the same id (sets its updatedAt); unknown ids change nothing.
  virtual base::Task<> updateNotebook(Notebook notebook) = 0;
  // One serialised read-modify-write: `change` edits the loaded list and answers whether it
  // changed anything (then the list is saved). Returns the list as it stands afterwards.
  virtual base::Task<std::vector<Notebook>> modify(NotebookChange change) = 0;
  virtual base::Task<Notebook> createNotebook(QString title, std::optional<QString> description) = 0;
  virtual base::Task<Notebook> getOrCreateSubjectNotebook(QString subject) = 0;
  virtual base::Task<Notebook> getOrCreateDefaultWorkspaceNotebook() = 0;
  // False when it failed (the failure is logged).
  virtual base::Task<bool> deleteNotebook(QString notebookId) = 0;

  // The notebook's folder (created when missing). Throws for an id that is not a notebook id,
  // so no id from stored or cloud data can name a folder outside the notebooks' own.
  virtual QString localFolder(const QString& notebookId) = 0;
};

}  // namespace hz::assistant
