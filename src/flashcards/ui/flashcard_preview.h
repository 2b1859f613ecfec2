#pragma once

// Freshly generated cards shown before they are stored: each a flip card with a check box,
// all ticked at first; one button stores the ticked ones into the review plan.
#include "base/async_scope.h"
#include "base/json_fwd.h"
#include "base/task.h"
#include "kit/core/toast_kind.h"
#include "review/core/recall_item.h"

#include <QPixmap>
#include <QSet>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QCheckBox;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVariantAnimation;
class QVBoxLayout;

namespace hz::engine { class OperationRegistry; }
namespace hz::richtext { class ColoredMarkdownBody; }

namespace hz::flashcards {

using review::RecallItem;

// One card of the preview: the question in front, the answer behind; a tap turns it over,
// the check box (apart) only selects it.
class SelectableFlipCard : public QWidget {
  Q_OBJECT
 public:
  SelectableFlipCard(RecallItem card, bool selected, std::function<void(bool)> onSelect, QWidget* parent = nullptr);

  const RecallItem& card() const { return card_; }
  void setSelected(bool on);
  bool isSelected() const;
  QCheckBox* checkBox() const { return check_; }
  bool showingFront() const { return showingFront_; }
  // The face on screen once a turn has ended (the front, or the back).
  QWidget* shownFace() const;
  QWidget* frontFace() const { return front_; }
  QWidget* backFace() const { return back_; }
  richtext::ColoredMarkdownBody* questionBody() const { return question_; }
  richtext::ColoredMarkdownBody* answerBody() const { return answer_; }
  bool isTurning() const;
  void flip();

  QSize sizeHint() const override;

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  QWidget* buildFace(bool front);
  void layoutFaces();
  int faceHeight(QWidget* face) const;
  void onAngle(double angle);

  RecallItem card_;
  std::function<void(bool)> onSelect_;
  bool showingFront_ = true;
  double angle_ = 0;
  QWidget* front_ = nullptr;
  QWidget* back_ = nullptr;
  richtext::ColoredMarkdownBody* question_ = nullptr;
  richtext::ColoredMarkdownBody* answer_ = nullptr;
  QCheckBox* check_ = nullptr;
  QVariantAnimation* turn_ = nullptr;
  QVariantAnimation* grow_ = nullptr;
  QPixmap frontShot_, backShot_;
  QPoint pressAt_;
  bool pressed_ = false;
};

class FlashcardPreviewPage : public QWidget {
  Q_OBJECT
 public:
  struct Deps {
    // Where the ticked cards are stored: the card area's operation that adds cards.
    engine::OperationRegistry* operations = nullptr;
    std::function<void(const QString& text, kit::ToastKind kind)> toast;
    // Closes the page (its navigator pops it).
    std::function<void()> close;
  };
  FlashcardPreviewPage(std::vector<RecallItem> cards, QString bookTitle, QString nodeTitle, Deps deps,
                       QWidget* parent = nullptr);
  // The page's JSON parameters: {cards, bookTitle, nodeTitle}; unreadable cards are skipped.
  static std::unique_ptr<FlashcardPreviewPage> fromArgs(const base::Json& args, Deps deps);

  // Stores the ticked cards, in list order, into the review plan (through the operation an
  // automation would call as well).
  void saveSelected();
  void setSelected(const QString& id, bool on);
  int selectedCount() const;
  QPushButton* saveButton() const { return save_; }
  // The flip cards built so far (built as the list is scrolled).
  QList<SelectableFlipCard*> flipCards() const { return built_; }
  int cardCount() const { return static_cast<int>(cards_.size()); }
  // Builds the next batch of flip cards; false when all are built.
  bool buildMore();

 Q_SIGNALS:
  void saved(int count);

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  void refresh();
  base::Task<> store(base::Json arguments, int count);

  std::vector<RecallItem> cards_;
  QString bookTitle_;
  QString nodeTitle_;
  Deps deps_;
  QSet<QString> selection_;
  QScrollArea* scroll_ = nullptr;
  QVBoxLayout* list_ = nullptr;
  QList<SelectableFlipCard*> built_;
  QPushButton* save_ = nullptr;
  base::AsyncScope scope_{base::AsyncScope::loggingAs(QStringLiteral("[FlashcardPreview] "))};
};

}  // namespace hz::flashcards
