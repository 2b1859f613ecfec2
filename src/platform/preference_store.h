#pragma once

#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <mutex>
#include <optional>

struct sqlite3;

namespace hz::platform {

// The process-wide key-value store. Typed values under any UTF-8 key; a write is on
// disk when the call returns (a deferred write: a few minutes later at the latest). Every
// window's engine reads and writes through this one object (handed to it by the host), so
// each sees the others' writes at once.
class PreferenceStore : public QObject {
  Q_OBJECT
 public:
  enum class Type { Bool = 1, Int = 2, Double = 3, String = 4, StringList = 5 };

  // Opens (creating when needed) the store at `path`. isOpen() tells whether it worked;
  // a store that cannot open keeps values in memory only.
  explicit PreferenceStore(const QString& path, QObject* parent = nullptr);
  ~PreferenceStore() override;

  bool isOpen() const { return db_ != nullptr; }
  const QString& path() const { return path_; }

  std::optional<bool> getBool(const QString& key) const;
  std::optional<qint64> getInt(const QString& key) const;
  std::optional<double> getDouble(const QString& key) const;
  std::optional<QString> getString(const QString& key) const;
  std::optional<QStringList> getStringList(const QString& key) const;
  std::optional<Type> typeOf(const QString& key) const;
  bool containsKey(const QString& key) const;
  QStringList keys() const;

  bool setBool(const QString& key, bool value);
  bool setInt(const QString& key, qint64 value);
  bool setDouble(const QString& key, double value);
  bool setString(const QString& key, const QString& value);
  bool setStringList(const QString& key, const QStringList& value);
  bool remove(const QString& key);

  // A large value that changes often (each minute): read back from here at once, written to
  // disk with the other deferred ones at `flushDeferred`, when the store closes, or
  // `kDeferredWriteMs` after the first one. A later plain write or removal of the key wins.
  static constexpr int kDeferredWriteMs = 5 * 60 * 1000;
  bool setStringDeferred(const QString& key, const QString& value);
  void flushDeferred();

 Q_SIGNALS:
  void changed(const QString& key);

 private:
  struct Row {
    Type type;
    QVariant value;
  };
  std::optional<Row> read(const QString& key) const;
  bool write(const QString& key, Type type, const QVariant& value);

  QString path_;
  sqlite3* db_ = nullptr;
  mutable std::mutex deferredLock_;  // readers on a lane see them too
  QMap<QString, QString> deferred_;  // strings not on disk yet
  class QTimer* deferredTimer_ = nullptr;
};

}  // namespace hz::platform
