#pragma once

// The flashcard centre: today's standing (queue, reviewed today, cards in the plan), the
// daily review limit, the card documents of a category, and the starts of their reviews.
// It keeps nothing of its own: every number comes from the store at each load.
#include "base/async_scope.h"
#include "base/json.h"
#include "base/task.h"
#include "flashcards/core/flashcard_doc.h"
#include "kit/core/toast_kind.h"

#include <QPointer>
#include <QWidget>

#include <exception>
#include <functional>
#include <memory>
#include <map>
#include <optional>
#include <vector>

class QGridLayout;
class QHBoxLayout;
class QLabel;
class QMenu;
class QPushButton;
class QToolButton;

namespace hz::kit { class GlassDropdownButton; }

namespace hz::flashcards {

class FlashcardService;

// The seven daily limits offered, 0 meaning no limit.
inline constexpr int kDailyLimitChoices[] = {10, 20, 30, 50, 100, 200, 0};

class FlashcardHubPage : public QWidget {
  Q_OBJECT
 public:
  struct Deps {
    FlashcardService* cards = nullptr;
    // The named page built with `args`, or nullptr when no area serves it.
    std::function<std::unique_ptr<QWidget>(const QString& name, const base::Json& args)> createPage;
    std::function<void(QWidget* page)> push;
    std::function<void(const QString& text, kit::ToastKind kind)> toast;
    // The direction of two-way cards ("forward" or "reverse"); nothing when dismissed.
    // Absent: the review opens without one.
    std::function<base::Task<std::optional<QString>>(QWidget* context, QString title)> askDirection;
    // The content-issue report for a module; absent: not available.
    std::function<void(const QString& moduleName)> reportIssue;
  };
  // An empty `category` shows every category.
  FlashcardHubPage(QString category, Deps deps, QWidget* parent = nullptr);
  ~FlashcardHubPage() override;

  // Reads every number and list again from the store.
  void loadData();
  void setDailyLimit(int limit);
  void selectCategory(const QString& category);
  base::Task<> startGlobalDueReview();
  base::Task<> startDocReview(FlashcardDoc doc);
  void toggleDocInReview(const FlashcardDoc& doc);
  base::Task<> deleteDoc(FlashcardDoc doc);
  void createNewDoc();
  void openDoc(const FlashcardDoc& doc);
  void openCardLibrary();
  void reportProblem();

  // What the page shows, for its callers and tests.
  QString title() const;
  QString reportModuleName() const;
  static QString dailyLimitLabel(int limit);
  QString selectedCategory() const { return selectedCategory_; }
  const QStringList& categories() const { return categories_; }
  const std::vector<FlashcardDoc>& docs() const { return docs_; }
  bool isDocInReview(const FlashcardDoc& doc) const;
  int dailyLimit() const { return dailyLimit_; }
  int gridColumns() const;
  QLabel* queueFigure() const { return queueFigure_; }
  QLabel* reviewedFigure() const { return reviewedFigure_; }
  QLabel* inReviewFigure() const { return inReviewFigure_; }
  QPushButton* mainButton() const { return mainButton_; }
  kit::GlassDropdownButton* limitMenu() const { return limitMenu_; }
  QLabel* limitLabel() const { return limitLabel_; }
  QList<QPushButton*> categoryChips() const;
  // The document cards in list order.
  QList<QWidget*> docCards() const { return docCards_; }
  QWidget* placeholder() const { return placeholder_; }
  QPushButton* floatingButton() const { return fab_; }

 Q_SIGNALS:
  void loaded();

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  // Shown again (its tab brought back, a page over it closed): reviews made elsewhere
  // meanwhile are in the store, so the figures are read again.
  void showEvent(QShowEvent* e) override;

 private:
  void buildBanner(QWidget* host, QHBoxLayout*& titleRow);
  void rebuild();
  void rebuildCategoryRow();
  void rebuildGrid();
  QWidget* buildDocCard(const FlashcardDoc& doc);
  void placeFloatingButton();
  // Opens a page and reloads when it closes, whatever it returns.
  bool openPage(const QString& name, const base::Json& args, const QString& entry);
  void toast(const QString& text, kit::ToastKind kind = kit::ToastKind::Normal);
  void closePage();
  bool anyTwoWay(const std::vector<FlashcardDoc>& docs) const;

  QString category_;
  Deps deps_;
  QString selectedCategory_;
  bool loading_ = true;
  bool shownOnce_ = false;
  int queueCount_ = 0;
  int totalCount_ = 0;
  int inReviewCount_ = 0;
  int reviewedToday_ = 0;
  int dailyLimit_ = 20;
  std::map<QString, int> docInReview_;
  std::vector<FlashcardDoc> docs_;
  QStringList categories_{QStringLiteral("全部")};

  QLabel* titleLabel_ = nullptr;
  QWidget* loadingView_ = nullptr;
  QWidget* body_ = nullptr;
  QLabel* queueFigure_ = nullptr;
  QLabel* reviewedFigure_ = nullptr;
  QLabel* inReviewFigure_ = nullptr;
  QPushButton* mainButton_ = nullptr;
  kit::GlassDropdownButton* limitMenu_ = nullptr;
  QLabel* limitLabel_ = nullptr;
  QHBoxLayout* chipRow_ = nullptr;
  QGridLayout* grid_ = nullptr;
  QWidget* gridHost_ = nullptr;
  QList<QWidget*> docCards_;
  QWidget* placeholder_ = nullptr;
  QPushButton* fab_ = nullptr;
  int laidOutColumns_ = 0;
  // A failed step leaves the page as it was; the failure goes to the log.
  base::AsyncScope scope_{logHubFailure};

  static void logHubFailure(std::exception_ptr error);
};

}  // namespace hz::flashcards
