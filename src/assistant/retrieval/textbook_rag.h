#pragma once

// Textbook passages for a question: the backend's retrieval first, then the local library,
// a folder of plain texts <root>/<book>/<book>.txt that is read and indexed once per book.
#include "assistant/retrieval/retrieval.h"
#include "assistant/retrieval/source_chunk.h"
#include "base/task.h"

#include <QHash>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace hz::base { class Lane; }

namespace hz::assistant {

class RagService;

// The local textbook library. Each book is read and indexed the first time a search needs
// it and kept for the life of the library. Safe to search from a worker thread.
class TextbookLibrary {
 public:
  static constexpr int kParagraphChars = 500;
  static constexpr int kPerBook = 4;
  static constexpr int kResults = 4;

  explicit TextbookLibrary(QString root) : root_(std::move(root)) {}
  const QString& root() const { return root_; }

  // Sub-folders of the root not beginning with ".", by name; empty when there is no root.
  QStringList books() const;
  // Up to 4 passages: the best 4 of each book searched, then the 4 longest of those.
  // A subject names one book of the list; anything else (a path, an unknown name) finds nothing.
  SourceChunks search(bool isAllSubjects, const QString& query, const std::optional<QString>& subject);

  // The query lower-cased and split at blanks and , ， . 。 ？ ? ！ ! / 、; pieces of 2 or more.
  static QStringList tokens(const QString& query);
  // A book's text split at blank lines ("\n\n" or "\r\n\r\n" and longer runs) and packed
  // into paragraphs of at most 500 characters; a longer piece stays one paragraph.
  static QStringList paragraphs(const QString& text);

 private:
  struct Book;
  // Null when the book's file is missing or unreadable (then looked for again next time).
  std::shared_ptr<const Book> load(const QString& name);
  SourceChunks searchBook(const QString& name, const Book& book, const QStringList& tokens) const;

  QString root_;
  QMutex mutex_;
  QHash<QString, std::shared_ptr<const Book>> cache_;
};

class TextbookRagService : public TextbookRetrieval {
 public:
  struct Deps {
    RagService* rag = nullptr;  // none: the local library alone
    QString libraryRoot;
    base::Lane* lane = nullptr;  // where the local library is searched; this thread without
  };
  explicit TextbookRagService(Deps deps);

  // The textbook subjects, in the order they are tried.
  static const QStringList& subjects();
  // A textbook subject for a subject text, the text itself, or none (blank, or an
  // all-subjects word: 全部, 医学综合, 全科目).
  static std::optional<QString> normalizeSubject(const std::optional<QString>& subject);
  // The library's folder in the application's data folder.
  static QString defaultLibraryRoot();

  // Never fails: the backend's non-empty answer, else the local library's, else nothing.
  base::Task<SourceChunks> retrieveTextbookChunks(bool isAllSubjects, QString query,
                                                  std::optional<QString> subject) override;
  // The local half alone, searched on the lane.
  base::Task<SourceChunks> searchLocalLibrary(bool isAllSubjects, QString query, std::optional<QString> subject);

  TextbookLibrary& library() { return *library_; }

 private:
  RagService* rag_;
  base::Lane* lane_;
  // Shared with the worker of a running search, which may outlive the service.
  std::shared_ptr<TextbookLibrary> library_;
};

}  // namespace hz::assistant
