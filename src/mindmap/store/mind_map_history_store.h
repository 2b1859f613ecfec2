#pragma once

#include "base/lanes.h"

#include <QFuture>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

class QTimer;

namespace hz::platform { class PreferenceStore; }

namespace hz::mindmap {

// Whose undo history: one per account and per document, never per title alone (notes with
// the same title in other books, or of another account, have their own).
struct MindMapHistoryKey {
  QString scope;     // the account scope
  QString document;  // the editor's document key

  // A note: the document key is the JSON text of ["cloud", book, chapter, node].
  static MindMapHistoryKey forNote(const QString& scope, const QString& book, const QString& chapter,
                                   const QString& node);
  // A local file: "file:" and its absolute path.
  static MindMapHistoryKey forFile(const QString& scope, const QString& absolutePath);
  QString id() const { return scope + QLatin1Char('\n') + document; }
};

// Keeps each map's undo stack (document JSON texts, oldest first) across editor visits and
// restarts. A stack is written 800 ms after the last change to it, or at once on flush, on
// the history lane one at a time, so writes never block the caller and run in the order
// they were asked for; reads queue behind them. Files are replaced crash-safely.
class MindMapHistoryStore : public QObject {
  Q_OBJECT
 public:
  // `folder`: the history folder; empty when there is none, and stacks then live in `prefs`
  // (without either, nothing is kept).
  MindMapHistoryStore(base::Lane& lane, QString folder, platform::PreferenceStore* prefs, QObject* parent = nullptr,
                      int delayMs = 800);
  // Writes what is still pending and waits for the worker.
  ~MindMapHistoryStore() override;

  // Records a copy of the stack and restarts the key's timer.
  void save(const MindMapHistoryKey& key, const QStringList& stack);
  // Writes the pending stack now; with nothing pending, completes after the writes already
  // asked for.
  QFuture<void> flush(const MindMapHistoryKey& key);
  // The stack, or none; a pending stack is answered at once.
  QFuture<std::optional<QStringList>> load(const MindMapHistoryKey& key);
  // Moves a stack to a new key (a renamed note); an existing history of the new key is kept.
  QFuture<void> rename(const MindMapHistoryKey& from, const MindMapHistoryKey& to, bool keepOld);
  QFuture<void> remove(const MindMapHistoryKey& key);
  // Removes every history of an account.
  QFuture<void> removeAccount(const QString& scope);

  QString filePath(const MindMapHistoryKey& key) const;
  // 64-bit FNV-1a in lower-case hex without leading zeros.
  static QString fnv1a64Hex(const QByteArray& bytes);

 private:
  struct Pending {
    QStringList stack;
    QTimer* timer = nullptr;
  };
  QFuture<void> write(const QString& id);
  void dropPending(const QString& id);
  QString preferenceKey(const MindMapHistoryKey& key) const;

  QString folder_;
  platform::PreferenceStore* prefs_;
  int delayMs_;
  base::Strand worker_;
  QHash<QString, Pending> pending_;
  QHash<QString, MindMapHistoryKey> keys_;
};

}  // namespace hz::mindmap
