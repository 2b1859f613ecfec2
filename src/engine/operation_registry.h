#pragma once

// Named operations with JSON arguments and an asynchronous JSON result: what automations,
// extensions and assistant skills call, callable without any page. Each area registers its
// own in its core registration; a UI command calls the operation where both need the action.
#include "base/json_fwd.h"
#include "base/task.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <stdexcept>

namespace hz::engine {

// An unknown operation, or arguments it cannot take; the message is a sentence for the log.
class OperationError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The text argument `key` of an operation: empty when absent or null unless `required`;
// OperationError when it is missing but required, or not a text.
QString textArgument(const base::Json& arguments, const char* key, bool required);

class OperationRegistry {
 public:
  using Handler = std::function<base::Task<base::Json>(base::Json arguments)>;
  struct Operation {
    QString id;           // "<area>.<verb>", e.g. "flashcards.dueCards"
    QString description;  // what it does, for the people who write automations
    Handler run;
  };

  // Refused for an empty id, an id already held or no handler; the reason goes to `why`.
  bool add(Operation operation, QString* why = nullptr);
  bool contains(const QString& id) const { return operations_.contains(id); }
  QStringList ids() const;
  QString description(const QString& id) const;
  // Runs the operation; throws OperationError for an unknown id, and what the handler
  // throws for arguments it cannot take.
  base::Task<base::Json> call(QString id, base::Json arguments);

 private:
  QHash<QString, Operation> operations_;
};

}  // namespace hz::engine
