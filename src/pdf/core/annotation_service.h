#pragma once

#include "base/async_scope.h"
#include "base/task.h"
#include "pdf/core/pdf_annotation_models.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace hz::net {
class BackendClient;
class HttpTransport;
}  // namespace hz::net
namespace hz::platform { class PreferenceStore; }

namespace hz::pdf {

// Carries the typed notes of the PDF views beyond their files: a per-account copy in the
// preferences, the upload of the reader's notes for the document, and, when the user allows
// AI use of their data, their text to the note index. Ink, masks and pictures stay local.
// One per window engine; every call reads the session and the consent afresh.
class AnnotationService {
 public:
  struct Deps {
    platform::PreferenceStore* prefs = nullptr;
    const net::BackendClient* client = nullptr;  // the session; null: nobody signed in
    net::HttpTransport* http = nullptr;
    QString apiBase;  // the REST API's base address
  };
  explicit AnnotationService(Deps deps);

  // "qelt_pdf_ann_" + account scope + "_" + document key.
  QString cacheKey(const QString& documentKey) const;

  // Rewrites the per-account copy, then uploads the notes while somebody is signed in and,
  // after an accepted upload, starts their indexing without waiting for it. True only when
  // the upload was accepted: failures are logged, never thrown.
  base::Task<bool> saveAnnotations(std::vector<PdfAnnotation> annotations, QString documentKey);
  // The same without waiting, in the service's own scope (for a page that goes).
  void saveAnnotationsInBackground(std::vector<PdfAnnotation> annotations, QString documentKey);
  // True when the index took the notes' trimmed texts.
  base::Task<bool> vectorizeTextAnnotations(std::vector<PdfAnnotation> annotations, QString documentKey,
                                            QString userId);
  base::Task<bool> vectorizeValuableTableAnnotations(QString itemId, QString itemTitle, QStringList noteTexts,
                                                     QString itemSubject, QString userId);

  // Uploads and indexing requests running in the background (tests wait for them).
  int pendingIndexing() const { return scope_.pendingCount(); }

 private:
  base::Task<bool> index(QString userId, QString content, QString source, QString logPrefix, QString failPrefix,
                         QString deniedLine);
  QString userIdNow() const;

  Deps d_;
  base::AsyncScope scope_;
};

}  // namespace hz::pdf
