#pragma once

// The knowledge-fragment absorber: finds the nodes of the user's mind maps where a pasted
// piece of medical text belongs (retrieved note chunks aligned with local nodes, then a local
// medical-semantic match, then a weak title fallback), and writes the piece into the chosen
// node of the map as stored at that moment (so an edit made meanwhile is kept).
#include "base/json.h"
#include "base/task.h"
#include "mindmap/model/ravel_node.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace hz::base { class Lane; }

namespace hz::extensions {

struct AbsorberNote {
  QString bookTitle;
  QString storedBookTitle;  // the store's own: empty where bookTitle shows "未分类"
  QString chapterTitle;
  QString noteTitle;
  std::shared_ptr<mindmap::RavelNode> root;
};

struct RetrievedChunk {
  QString sourceId;
  QString sourceTitle;
  QString text;
};

struct KnowledgeCandidate {
  QString bookTitle, chapterTitle, noteTitle;
  // The book the note is stored under (bookTitle reads "未分类" for a note without one).
  QString storedBookTitle;
  QString nodeId;
  QString nodeText;  // as stored; "主主题" when empty
  QString path;
  double score = 0;
  QString reason;
  QString matchType;  // "rag", "local" or "hybrid"
  std::shared_ptr<mindmap::RavelNode> rootNode;
};

namespace absorber {

inline const QString kTagKnowledge = QStringLiteral("归纳知识点");
inline const QString kTagMnemonic = QStringLiteral("经典口诀");
inline const QString kTagHighlight = QStringLiteral("老师划重点");

QStringList tokens(const QString& fragment);
QStringList coreEntities(const QString& fragment);
QStringList keywords(const QString& fragment);

// The notes of a listing with a readable map: deleted notes and unreadable maps left out.
std::vector<AbsorberNote> notesFromListing(const std::vector<std::tuple<QString, QString, QString, base::Json>>& records);
// The same, the records read in pieces spread over the pool; the notes keep the records' order.
// Spread over `lane` beside the calling thread (this thread alone without).
std::vector<AbsorberNote> notesFromListingInParallel(const std::vector<std::tuple<QString, QString, QString, base::Json>>& records,
                                                     base::Lane* lane = nullptr);

// At most 5 ranked candidates, or at most 3 from the title fallback; none for blank text.
std::vector<KnowledgeCandidate> match(const QString& fragment, const std::vector<AbsorberNote>& notes,
                                      const std::vector<RetrievedChunk>& chunks, base::Lane* lane = nullptr);

// Writes the text into the node of `root` by the tag; false when the node is not there or the
// text is blank. `newId` makes the ids of a new child node or annotation.
bool absorbInto(mindmap::RavelNode& root, const QString& nodeId, const QString& tag, const QString& text,
                const std::function<QString()>& newId);

// The stored `ravel` part with its root replaced by `root`; the rest of the document stays.
base::Json withRoot(const base::Json& storedRavel, const mindmap::RavelNode& root);

}  // namespace absorber

class KnowledgeAbsorberService : public QObject {
  Q_OBJECT
 public:
  struct Ports {
    // Every note of the account: book, chapter, title and the stored record.
    std::function<base::Task<std::vector<std::tuple<QString, QString, QString, base::Json>>>()> listNotes;
    // The retrieval over the user's material; empty when it fails or nobody is signed in.
    std::function<base::Task<std::vector<RetrievedChunk>>(QString query)> retrieve;
    std::function<base::Task<std::optional<base::Json>>(QString book, QString chapter, QString title)> loadRecord;
    // Stores the note's map part only (its other parts stay as stored); throws on failure.
    std::function<base::Task<>(QString book, QString chapter, QString title, base::Json ravel)> saveMap;
    std::function<QString()> newId;
    // Where the maps are read and compared; on this thread without.
    base::Lane* lane = nullptr;
  };
  explicit KnowledgeAbsorberService(Ports ports, QObject* parent = nullptr);

  base::Task<std::vector<KnowledgeCandidate>> findCandidates(QString fragment);
  base::Task<bool> absorbToNode(KnowledgeCandidate candidate, QString tag, QString text);
  int recordCount() const { return records_; }

 Q_SIGNALS:
  void changed();

 private:
  Ports ports_;
  int records_ = 0;
};

}  // namespace hz::extensions
