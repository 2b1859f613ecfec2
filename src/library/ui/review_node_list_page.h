#pragma once

// The second level of the review drill-down: the notes of one subject that hold flashcards
// or questions. A tap opens the note's card review or its question sheet; for flashcards the
// page shows and switches whether a note's cards take part in the review plan. Notes are
// pinned, renamed and deleted from here.
#include "base/task.h"
#include "engine/engine_fwd.h"
#include "kit/core/kit_style.h"
#include "notes/core/storage_service.h"

#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QToolButton;
class QVBoxLayout;

namespace hz::base { class AsyncScope; }
namespace hz::kit { class GlassDropdownButton; }

class QMenu;

namespace hz::library {

// The review lists' small dialogs and messages.
struct ReviewListHooks {
  // The trimmed text, or nothing when cancelled.
  std::function<base::Task<std::optional<QString>>(QWidget* context, QString title, QString hint, QString initial,
                                                   QString ok)>
      askText;
  // True only when `ok` was chosen.
  std::function<base::Task<bool>(QWidget* context, QString title, QString text, QString ok)> confirm;
  std::function<void(const QString& text, kit::ToastKind kind)> toast;
  // Shows a page above the list; the list loads again once it is gone.
  std::function<void(QWidget* page)> push;
};

// The body both lists share: a status line and a scrolling column of cards below `column`,
// loaded again when `changes` reports notes changed behind the page (shown: at once; covered:
// once it is back on top). `reload` runs the page's load.
struct ReviewListBody {
  QLabel* status = nullptr;
  QVBoxLayout* list = nullptr;  // the cards, above a final stretch
  QWidget* cardsParent() const;
  // Takes the cards away (later: one may be the card whose click brought us here).
  void clear() const;
};
ReviewListBody buildReviewListBody(QWidget* page, QVBoxLayout* column, const QString& statusName,
                                   const std::function<void(QWidget*, std::function<void()>)>& changes,
                                   std::function<void()> reload);

// The back arrow of a review page: takes the page off its stack.
QToolButton* reviewBackButton(QWidget* page);

// "quiz", or anything else for flashcards.
inline bool isQuizKind(const QString& kind) { return kind == QLatin1String("quiz"); }

class ReviewNodeListPage : public QWidget {
  Q_OBJECT
 public:
  struct Deps {
    std::function<base::Task<std::vector<notes::NodeEntry>>(QString subject, bool quiz)> loadNodes;
    // The number of cards in the review plan by note title (flashcards only).
    std::function<base::Task<std::map<QString, int>>(QString subject)> inReviewCounts;
    // Puts the note's cards into the plan or takes them out: the cards in the wanted state
    // afterwards; throws on failure.
    std::function<base::Task<int>(QString subject, QString chapter, QString title, bool add)> setInReview;
    // Stores the note with its pin flag as given; false when the note is gone.
    std::function<base::Task<bool>(QString subject, QString chapter, QString title, bool pinned)> setPinned;
    std::function<base::Task<notes::RenameContentResult>(QString subject, QString chapter, QString newTitle,
                                                        QString oldTitle)>
        rename;
    std::function<base::Task<bool>(QString subject, QString chapter, QString title)> remove;
    // The note's card review or question sheet, or nullptr when the note is gone.
    std::function<base::Task<std::unique_ptr<QWidget>>(QString subject, QString chapter, QString title, bool quiz)> openDetail;
    std::function<QString()> loadSortOrder;
    std::function<void(const QString& order)> saveSortOrder;
    std::function<QDateTime()> now;
    ReviewListHooks hooks;
    // Calls `changed` while `page` lives whenever the notes may have changed behind it.
    std::function<void(QWidget* page, std::function<void()> changed)> watch;
    // The window's commands: the "more" menu's entries are commands of the page's scope.
    engine::CommandRegistry* commands = nullptr;
  };

  ReviewNodeListPage(QString subject, QString kind, Deps deps, QWidget* parent = nullptr);
  ~ReviewNodeListPage() override;

  bool isLoading() const { return loading_; }
  const std::vector<notes::NodeEntry>& nodes() const { return nodes_; }
  QString sortOrder() const { return sort_; }
  bool isInReview(const notes::NodeEntry& node) const;
  // The subtitle of a node as its card shows it.
  QString subtitleOf(const notes::NodeEntry& node) const;
  // The "more" menu's entries of a node, in order: command ids of the page's scope.
  QStringList menuOf(const notes::NodeEntry& node) const;
  // That menu, built from the page's command ids; null without the window's commands.
  QMenu* nodeMenu(const notes::NodeEntry& node);
  engine::CommandScope* commands() const { return commands_.get(); }

  base::Task<> load();
  void setSortOrder(const QString& order);
  // What the "more" menu's commands do to a node.
  base::Task<> toggleReview(notes::NodeEntry node);
  base::Task<> togglePin(notes::NodeEntry node);
  base::Task<> renameNode(notes::NodeEntry node);
  base::Task<> deleteNode(notes::NodeEntry node);
  base::Task<> open(notes::NodeEntry node);

 Q_SIGNALS:
  void loaded();

 private:
  void rebuild();
  void toast(const QString& text, kit::ToastKind kind);

  QString subject_;
  bool quiz_ = false;
  Deps deps_;
  bool loading_ = true;
  QString sort_;
  std::vector<notes::NodeEntry> nodes_;
  std::map<QString, int> inReview_;
  QLabel* title_ = nullptr;
  ReviewListBody body_;
  QLabel* status_ = nullptr;
  QVBoxLayout* list_ = nullptr;
  kit::GlassDropdownButton* sortButton_ = nullptr;
  // The node the open menu is about.
  notes::NodeEntry menuNode_;
  bool menuChosen_ = false;
  std::unique_ptr<engine::CommandScope> commands_;
  std::unique_ptr<base::AsyncScope> scope_;
};

}  // namespace hz::library
