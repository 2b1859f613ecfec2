#pragma once

// The handwritten-notes and featured-notes catalogs: the notice, one card per subject
// (collapsed at first, its rows built when it opens), each note's row with its download
// progress, delete button and state; a note opens once its file is here.
#include "materials/core/notes_catalog_service.h"
#include "materials/ui/materials_context.h"

#include <QHash>
#include <QSet>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QProgressBar;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace hz::materials {

class MaterialTopBar;

class NotesCatalogPage : public QWidget {
  Q_OBJECT
 public:
  // The local-copy scan (default: cachedNoteRelPaths over the service's folders); it runs
  // off the window's thread and may throw.
  using Scan = std::function<QSet<QString>(std::vector<NoteCategoryGroup>)>;
  NotesCatalogPage(MaterialsContext context, NotesCatalogService* service, Scan scan = {}, QWidget* parent = nullptr);

  NotesCollection collection() const { return service_->collection(); }
  bool isLoading() const { return loading_; }
  const QSet<QString>& downloaded() const { return downloaded_; }
  std::optional<QString> downloadingPath() const { return downloading_; }
  double progress() const { return progress_; }
  MaterialTopBar* topBar() const { return bar_; }
  QWidget* spinner() const { return spinner_; }
  // A subject's card, and the parts of a note's row (rows exist once their card is open).
  QWidget* subjectCard(const QString& subject) const;
  void setSubjectExpanded(const QString& subject, bool expanded);
  QWidget* row(const QString& relPath) const;
  QLabel* rowSubtitle(const QString& relPath) const;
  QLabel* rowTrailing(const QString& relPath) const;
  QProgressBar* rowBar(const QString& relPath) const;
  QToolButton* rowDelete(const QString& relPath) const;
  QLabel* rowIcon(const QString& relPath) const;

  void openNote(const NoteFileItem& note);
  void deleteNote(const NoteFileItem& note);

 Q_SIGNALS:
  void loaded();
  void downloadedChanged();
  void openEnded();

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  struct Row {
    QWidget* widget = nullptr;
    QLabel* icon = nullptr;
    QLabel* subtitle = nullptr;
    QProgressBar* bar = nullptr;
    QLabel* trailing = nullptr;
    QToolButton* remove = nullptr;
    QLabel* chevron = nullptr;
  };
  struct SubjectCard {
    QWidget* card = nullptr;
    QWidget* body = nullptr;
    QVBoxLayout* rows = nullptr;
    QLabel* arrow = nullptr;
    const NoteSubjectGroup* group = nullptr;
    bool built = false;
  };
  base::Task<> runLoad();
  base::Task<> runOpen(NoteFileItem note);
  base::Task<> runDelete(NoteFileItem note);
  void buildBody();
  void buildRows(SubjectCard& card);
  void refreshRow(const NoteFileItem& note);
  void refreshRows();
  QString headerLine() const;

  MaterialsContext ctx_;
  NotesCatalogService* service_;
  Scan scan_;
  bool started_ = false;
  bool loading_ = true;
  std::vector<NoteCategoryGroup> categories_;
  QSet<QString> downloaded_;
  std::optional<QString> downloading_;
  double progress_ = 0.0;
  MaterialTopBar* bar_ = nullptr;
  QStackedWidget* stack_ = nullptr;
  QWidget* spinner_ = nullptr;
  QWidget* scroll_ = nullptr;
  QVBoxLayout* list_ = nullptr;
  std::vector<SubjectCard> cards_;
  QHash<QString, Row> rows_;
  QHash<QString, NoteFileItem> notes_;
};

}  // namespace hz::materials
