#pragma once

// The symptom knowledge page: statistics, the search field, the category chips and one card
// per entry, with favourite and mastered marks, the cover self-test, the entry dialog (add,
// edit, delete, restore), the export of the shown entries as a map note, and the AI sheet.
#include "base/async_scope.h"
#include "base/task.h"
#include "kit/ui/glass_dialog.h"
#include "kit/ui/glass_text_field.h"
#include "trainers/core/symptom_item.h"

#include <QPointer>
#include <QSet>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QToolButton;
class QVBoxLayout;
class QHBoxLayout;

namespace hz::trainers {

class SymptomKnowledgeService;

class SymptomPage : public QWidget {
  Q_OBJECT
 public:
  struct Deps {
    SymptomKnowledgeService* service = nullptr;
    std::function<base::Task<std::optional<QString>>(QString prompt)> askAi;
    std::function<void(const QString& text)> toast;
    // Opens the content issue report for a module and an item.
    std::function<void(QWidget* from, QString module, QString itemTitle)> reportIssue;
  };
  explicit SymptomPage(Deps deps, QWidget* parent = nullptr);
  ~SymptomPage() override;

  void setSearch(const QString& text);
  void selectChip(const QString& chip);
  void toggleCover();
  void reveal(const QString& id);
  std::vector<const SymptomItem*> shown() const;
  // Opens the entry dialog (a glass dialog) for an entry (none: a new one); its card.
  QWidget* openEditor(const std::optional<SymptomItem>& item);
  kit::GlassDialogRoute* editorRoute() const { return editorRoute_; }
  // Saves what the dialog holds; false (and the dialog stays) when it is incomplete.
  bool saveEditor();
  void deleteEdited();
  void restoreEdited();
  base::Task<> exportShown();
  // Opens the AI explanation as a sheet from the bottom; its route.
  kit::GlassSheetRoute* openAi(const SymptomItem& item);
  void rebuild();
  static QString aiPrompt(const SymptomItem& item);

 Q_SIGNALS:
  void rebuilt();
  void aiAnswered();

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QWidget* card(const SymptomItem& item);
  void reload();
  void closeEditor();

  Deps deps_;
  base::AsyncScope scope_;
  std::vector<SymptomItem> items_;
  QString search_;
  QString chip_ = QStringLiteral("全部");
  bool cover_ = false;
  QSet<QString> revealed_;
  QToolButton* coverButton_ = nullptr;
  kit::AppGlassTextField* field_ = nullptr;
  QToolButton* clear_ = nullptr;
  QLabel* stats_[3] = {};
  QHBoxLayout* chips_ = nullptr;
  QVBoxLayout* list_ = nullptr;
  QPointer<kit::GlassDialogRoute> editorRoute_;
  QPointer<kit::GlassSheetRoute> aiRoute_;
  QPointer<kit::AppGlassTextField> editorSymptom_;
  QPointer<kit::AppGlassTextField> editorDiseases_;
  QString editorCategory_;
  std::optional<SymptomItem> edited_;
};

}  // namespace hz::trainers
