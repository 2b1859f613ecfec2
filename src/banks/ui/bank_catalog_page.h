#pragma once

// A picture bank's entry page: its figures, the disclaimer, the resume point, the search, the
// ticked topics and one card per system, and the bar that starts the bank's player.
#include "banks/core/bank_catalog_view.h"
#include "base/async_scope.h"
#include "kit/core/kit_style.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace hz::banks {

class BankLibrary;
class CatalogTopicList;
class MediaPackButton;
class MediaPackService;

class BankCatalogPage : public QWidget {
  Q_OBJECT
 public:
  struct Deps {
    BankLibrary* banks = nullptr;
    // The window's picture packs: the toolbar's download button and the offer (none: neither).
    MediaPackService* packs = nullptr;
    std::function<void(const QString&, kit::ToastKind)> toast;
    // Opens the player on top; the page opened, or nullptr.
    std::function<QWidget*(const PlayerRequest&)> openPlayer;
    // Reorders a list for the shuffle switch (tests pass a fixed one).
    std::function<void(std::vector<QString>&)> shuffle;
    std::function<void()> back;
    // The window's content issue report (module, item); absent: not available.
    std::function<void(QWidget* from, const QString& module, const QString& item)> reportIssue;
  };
  BankCatalogPage(BankKind kind, Deps deps, QWidget* parent = nullptr);
  ~BankCatalogPage() override;

  BankKind kind() const { return kind_; }
  bool isLoading() const { return loading_; }
  const CatalogSelection& selection() const { return selection_; }
  // The shown parts, for tests and tools.
  QLineEdit* searchField() const { return search_; }
  QPushButton* startButton() const { return start_; }
  QLabel* toolbarLabel() const { return toolbarText_; }
  QPushButton* toolbarButton() const { return toolbarButton_; }
  QWidget* resumeBanner() const { return resume_; }
  QPushButton* resumeButton() const { return resumeButton_; }
  QToolButton* favoritesButton() const { return favorites_; }
  MediaPackButton* packButton() const { return packButton_; }
  QPushButton* modeButton(StudyMode mode) const { return mode == StudyMode::Quiz ? quizMode_ : browseMode_; }
  QPushButton* shuffleButton() const { return shuffle_; }
  // The card of a system by display name, and the list that draws a topic's row.
  QWidget* systemCard(const QString& systemDisplayName) const;
  CatalogTopicList* topicList(const QString& topicId) const;
  QPushButton* cardChip(const QString& systemDisplayName) const;
  QLabel* cardSubtitle(const QString& systemDisplayName) const;
  QLabel* figure(int index) const { return figures_[size_t(index)]; }

  void setMode(StudyMode mode);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  struct Row {
    QString topicId;
    size_t topic = 0;    // its index in the system's topics
    bool shown = true;   // matches the search
  };
  struct Card {
    size_t system = 0;
    QWidget* widget = nullptr;
    CatalogTopicList* body = nullptr;
    QLabel* subtitle = nullptr;
    QPushButton* chip = nullptr;
    std::vector<Row> rows;
    bool expanded = false;
    bool userToggled = false;
  };

  void load();
  void buildCards();
  void applySearch();
  void refresh();  // counts, chips, ticks, figures, resume banner, start button
  void open(const std::optional<PlayerRequest>& request);
  void startSelected();
  void openFavorites();
  void resumeLast();
  BankCategory shownOf(const Card& card) const;
  void message(const QString& text);

  BankKind kind_;
  Deps deps_;
  const CatalogTexts& texts_;
  CatalogSelection selection_;
  bool loading_ = true;
  StudyMode mode_ = StudyMode::Browse;
  bool shuffleOn_ = false;
  QString query_;

  QLabel* spinner_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QVBoxLayout* cardsColumn_ = nullptr;
  std::vector<QLabel*> figures_;
  QWidget* resume_ = nullptr;
  QLabel* resumeTitle_ = nullptr;
  QLabel* resumeDetail_ = nullptr;
  QPushButton* resumeButton_ = nullptr;
  QLineEdit* search_ = nullptr;
  QLabel* toolbarText_ = nullptr;
  QPushButton* toolbarButton_ = nullptr;
  QToolButton* favorites_ = nullptr;
  QPushButton* browseMode_ = nullptr;
  QPushButton* quizMode_ = nullptr;
  QPushButton* shuffle_ = nullptr;
  QPushButton* start_ = nullptr;
  QWidget* bottom_ = nullptr;
  std::vector<Card> cards_;
  QPointer<QWidget> player_;
  MediaPackButton* packButton_ = nullptr;
  base::AsyncScope packScope_;
};

// The glyph that stands for a Material Icons name on the catalog's tiles.
QString catalogIconGlyph(const QString& materialName);

}  // namespace hz::banks
