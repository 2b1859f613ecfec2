#pragma once

// One note's own question list (the JSON list in its `kivrel` part) as a grid of numbered
// circles coloured by the last answer, with the counts, a switch between practising and
// memorising, two redo buttons and a multi-select delete. A tap opens the player on the list;
// the answers it reports mark the list, which goes back into the note when the player closes.
#include "base/async_scope.h"
#include "base/json.h"
#include "kit/core/toast_kind.h"
#include "quiz/ui/quiz_pages.h"

#include <QAbstractButton>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QCheckBox;
class QGridLayout;
class QLabel;
class QPushButton;
class QTimer;

namespace hz::notes { class StorageService; }

namespace hz::quiz {

class QuizService;

struct QuizSheetArgs {
  QString title;
  // The note's list as the opener holds it; none: read from the note.
  std::optional<base::Json> questions;
  QString bookTitle;
  QString chapterTitle;
  QString nodeTitle;
  // Only the newest N questions are shown and worked on (when above 0 and not above the
  // list's length).
  std::optional<int> displayLastN;

  // {title?, bookTitle, chapterTitle, nodeTitle, questions?, displayLastN?}; the title
  // defaults to the node title.
  static QuizSheetArgs fromJson(const base::Json& args);
};

// One numbered circle of the grid; a press held for half a second (or a right click) is a
// long press.
class QuizSheetCell : public QAbstractButton {
  Q_OBJECT
 public:
  QuizSheetCell(int index, QWidget* parent);
  int index() const { return index_; }
  void setLook(const QColor& fill, const QColor& border, double borderWidth, const QColor& number);
  QColor fill() const { return fill_; }
  QSize sizeHint() const override { return QSize(48, 48); }
  // For tests: a running hold runs out now, as its timer would (false: none runs).
  bool runOutHold();

 Q_SIGNALS:
  void tapped(int index);
  void longPressed(int index);

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  int index_;
  QColor fill_, border_, number_;
  double borderWidth_ = 0;
  QTimer* hold_ = nullptr;
  bool held_ = false;
};

class QuizSheetPage : public QWidget {
  Q_OBJECT
 public:
  struct Deps {
    notes::StorageService* notes = nullptr;
    QuizService* bank = nullptr;
    // The window's player; empty while it is not there.
    std::function<QWidget*(QWidget* from, QuizPlayerArgs args)> openPlayer;
    std::function<void(const QString& text, kit::ToastKind kind)> toast;
    // The bar's back arrow; empty: no back arrow (the floating window has its own close).
    std::function<void()> close;
    std::function<qint64()> nowMs;
    // Runs a save that should end even when the page goes first; empty: the page's own.
    std::function<void(base::Task<> task)> spawnDetached;
  };

  static inline const QColor kRightColor{0x4C, 0xAF, 0x50};
  static inline const QColor kWrongColor{0xF4, 0x43, 0x36};
  static inline const QColor kOpenColor{0xE0, 0xE0, 0xE0};

  QuizSheetPage(QuizSheetArgs args, Deps deps, QWidget* parent = nullptr);
  ~QuizSheetPage() override;

  const QuizSheetArgs& args() const { return args_; }
  const base::Json& displayQuestions() const { return display_; }
  bool isLoading() const { return loading_; }
  bool isSaving() const { return saves_ > 0; }
  bool isMemorizeMode() const { return memorize_; }
  bool isMultiSelectMode() const { return multiSelect_; }
  QSet<int> selection() const { return selected_; }
  int columns() const { return columns_; }
  QList<QuizSheetCell*> cells() const { return cells_; }

  // Writes the whole list (hidden items first) back into the note; not awaited by callers.
  void saveProgress();
  void redoAll() { redo(false); }
  void redoWrong() { redo(true); }

 Q_SIGNALS:
  // A save of the list ended (written, skipped or failed).
  void saveSettled();
  void loaded();

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  base::Task<> load();
  static base::Task<> writeBack(Deps deps, QuizSheetArgs where, base::Json list, QPointer<QuizSheetPage> page);
  void setList(const base::Json& list);
  void render();
  void layoutGrid();
  void placeDeleteButton();
  void onTap(int index);
  void onLongPress(int index);
  void openPlayerAt(int index);
  void onAnswered(int playerIndex, bool correct);
  void onPlayerClosed();
  void redo(bool wrongOnly);
  base::Task<> confirmDelete();
  void deleteSelected();

  QuizSheetArgs args_;
  Deps deps_;
  base::Json hidden_ = base::Json::array();
  base::Json display_ = base::Json::array();
  bool loading_ = false;
  int saves_ = 0;
  bool memorize_ = false;
  bool multiSelect_ = false;
  QSet<int> selected_;
  // The ids handed to the open player, in its order.
  std::vector<QString> playerIds_;
  int columns_ = 5;

  QLabel* loadingLabel_ = nullptr;
  QLabel* right_ = nullptr;
  QLabel* wrong_ = nullptr;
  QLabel* open_ = nullptr;
  QAbstractButton* modeSwitch_ = nullptr;
  QWidget* gridHost_ = nullptr;
  QGridLayout* grid_ = nullptr;
  QList<QuizSheetCell*> cells_;
  QPushButton* deleteButton_ = nullptr;
  base::AsyncScope scope_;
};

}  // namespace hz::quiz
