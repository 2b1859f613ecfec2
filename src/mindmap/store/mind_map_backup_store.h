#pragma once

#include "base/json.h"
#include "base/time.h"

#include <QString>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace hz::platform { class PreferenceStore; }

namespace hz::mindmap {

// How many versions each note of an account keeps (and an interval that is stored and
// carried along; nothing schedules by it: versions are taken when the editor is left).
struct MindMapBackupPreferences {
  static constexpr std::array<int, 6> kIntervals = {0, 5, 30, 60, 300, 600};
  static constexpr std::array<int, 6> kCounts = {1, 2, 5, 10, 20, 50};
  int interval = 0;
  int count = 2;

  // A missing entry or a value outside its list gives the default; an entry that holds no
  // integer throws std::runtime_error.
  static MindMapBackupPreferences load(const platform::PreferenceStore& prefs, const QString& scope);
  // Throws std::invalid_argument ("无效的备份频率或数量") for values outside the lists and
  // std::runtime_error ("备份设置保存失败") when the store does not take a write.
  void persist(platform::PreferenceStore& prefs, const QString& scope) const;
};

// A version as a listing shows it; read() gives its content.
struct MindMapBackupEntry {
  QString scope;
  QString documentId;
  qint64 revision = 0;  // microseconds since the epoch, strictly increasing per note
  QString filePath;
  QString bookTitle;
  QString chapterTitle;
  QString nodeTitle;
  base::Timestamp savedAt() const { return base::Timestamp::fromMicros(revision); }
};

// One version in full: a copy of the note record.
struct MindMapBackup {
  QString scope;
  QString documentId;
  qint64 revision = 0;
  base::Json content;
  std::optional<QString> filePath;

  QString bookTitle() const;
  QString chapterTitle() const;
  QString nodeTitle() const;
  QString ravel() const;  // the document JSON text
  base::Timestamp savedAt() const { return base::Timestamp::fromMicros(revision); }
};

// A version restored as a new note beside the original.
struct MindMapBackupCopy {
  QString book;     // the version's book, or "本地恢复"
  QString chapter;
  QString title;    // the node title + "（本地恢复 <microseconds>）"
  QString ravel;    // the map with the new title on the document and on its root
  base::Json parts; // vok, tesk, kivrel, flashcards, quiz where they are texts; favorites where a map
};
// Throws std::runtime_error when the version's map does not decode.
MindMapBackupCopy restoredCopy(const MindMapBackup& version, qint64 nowMicros);

// The last few versions of every account's mind maps, as verified .qmind files under
// `<root>/<scope digest>/<book>/<chapter>/<node>/`. Synchronous and safe to call from a
// worker thread; calls for one note must not overlap (the caller queues them, one worker per
// engine does). Versions are written under names no other writer holds, so two writers that
// pick a name at the same moment never replace each other's file.
class MindMapBackupStore {
 public:
  enum class SaveResult { written, unchanged, invalid };

  // `root`: the folder of all backups. `nowMicros`: the clock (tests set it back and forth).
  explicit MindMapBackupStore(QString root, std::function<qint64()> nowMicros = {});
  ~MindMapBackupStore();

  // Takes a version of a note record unless it is deleted, has no readable map, or its map
  // text equals the newest version's; then keeps `prefs.count` versions. Throws
  // std::runtime_error ("本地备份校验失败" when the written file does not read back).
  SaveResult save(const base::Json& content, const QString& scope, const MindMapBackupPreferences& prefs);
  // Every verified version of the account, newest first. Files already verified and not
  // changed since are not read again (their summaries are kept in an index in the folder).
  std::vector<MindMapBackupEntry> list(const QString& scope);
  // One note's versions, newest first; `hint` carries the note's titles.
  std::vector<MindMapBackupEntry> listDocument(const QString& scope, const QString& documentId,
                                               const base::Json& hint);
  // The version read and verified again; none when the file is gone or no longer verifies.
  std::optional<MindMapBackup> read(const MindMapBackupEntry& entry) const;
  // Moves versions of older layouts into place and applies retention to every note.
  void maintain(const QString& scope, const MindMapBackupPreferences& prefs);
  // Removes every version of an account.
  void deleteForScope(const QString& scope);
  // The account's folder, created when missing (owner-only).
  QString directoryPath(const QString& scope);

  // SHA-256 of the compact JSON array of the three titles.
  static QString documentId(const QString& book, const QString& chapter, const QString& node);
  // A title as a folder or file name: never empty, never a reserved device name, at most 64
  // characters, without path separators or control characters.
  static QString safeName(const QString& title);
  // Not deleted, and `ravel` is a text holding a document object with a `rootNode` object.
  static bool isValidContent(const base::Json& content);
  QString documentFolder(const QString& scope, const QString& book, const QString& chapter,
                         const QString& node) const;

 private:
  struct Index;
  QString scopeFolder(const QString& scope) const;
  std::vector<MindMapBackupEntry> scan(const QString& scope, const QString* documentId, const base::Json* hint);
  std::vector<MindMapBackupEntry> migrate(const QString& scope, const QString& documentId, const base::Json& hint,
                                          const std::vector<MindMapBackupEntry>* initial);
  QString writeVersion(const QString& scope, const QString& documentId, qint64 revision, const base::Json& content);
  void deleteVersion(const MindMapBackupEntry& entry);
  Index& indexFor(const QString& scope);

  QString root_;
  std::function<qint64()> now_;
  std::mutex mutex_;
  std::map<QString, std::unique_ptr<Index>> indexes_;
};

}  // namespace hz::mindmap
