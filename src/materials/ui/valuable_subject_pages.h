#pragma once

// The summary-table catalog: its home with one tile for all tables and one per subject, and
// the list of one subject's tables, each opened in the page editor (which downloads it when
// needed, with its progress), copied into its subject folder, or its download deleted.
#include "materials/core/valuable_pdf_item.h"
#include "materials/ui/materials_context.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <optional>
#include <vector>

class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace hz::materials {

class MaterialTopBar;

class ValuableSubjectHierarchyPage : public QWidget {
  Q_OBJECT
 public:
  explicit ValuableSubjectHierarchyPage(MaterialsContext context, QWidget* parent = nullptr);
  MaterialTopBar* topBar() const { return bar_; }
  // The tile of all tables, and a subject's tile.
  QWidget* allTile() const { return all_; }
  QWidget* subjectTile(const QString& subject) const { return tiles_.value(subject); }
  QLabel* countChip(QWidget* tile) const;
  void openSubject(const QString& subjectName, std::vector<ValuablePdfItem> items);

 private:
  QWidget* buildTile(QWidget* parent, const QString& title, const QString& subtitle, int count, const QString& glyph,
                     std::function<void()> onTap);

  MaterialsContext ctx_;
  MaterialTopBar* bar_ = nullptr;
  QWidget* all_ = nullptr;
  QHash<QString, QWidget*> tiles_;
};

class ValuableSubjectDetailPage : public QWidget {
  Q_OBJECT
 public:
  ValuableSubjectDetailPage(MaterialsContext context, QString subjectName, std::vector<ValuablePdfItem> items,
                            QWidget* parent = nullptr);

  const QSet<QString>& downloadedIds() const { return downloaded_; }
  bool isSaving() const { return saving_; }
  MaterialTopBar* topBar() const { return bar_; }
  // The parts of an item's card.
  QLabel* sizeLabel(const QString& id) const;
  QToolButton* deleteButton(const QString& id) const;
  QPushButton* saveCopyButton(const QString& id) const;
  QPushButton* openButton(const QString& id) const;

  void refreshDownloaded();
  void openItem(const ValuablePdfItem& item);
  void saveCopy(const ValuablePdfItem& item);
  void deleteDownloaded(const ValuablePdfItem& item);

 Q_SIGNALS:
  void downloadedChanged();

 private:
  struct Card {
    QLabel* size = nullptr;
    QToolButton* remove = nullptr;
    QPushButton* copy = nullptr;
    QPushButton* open = nullptr;
  };
  base::Task<> runRefresh();
  base::Task<> runSaveCopy(ValuablePdfItem item);
  base::Task<> runDelete(ValuablePdfItem item);
  void refreshCards();

  MaterialsContext ctx_;
  QString subject_;
  std::vector<ValuablePdfItem> items_;
  QSet<QString> downloaded_;
  bool saving_ = false;
  int refreshGeneration_ = 0;
  QHash<QString, Card> cards_;
  MaterialTopBar* bar_ = nullptr;
};

}  // namespace hz::materials
