#pragma once

#include "base/async_scope.h"
#include "base/task.h"
#include "base/time.h"
#include "review/progress/study_archive.h"
#include "review/progress/study_catalogue.h"

#include <QHash>
#include <QRectF>
#include <QWidget>

#include <functional>
#include <optional>

class QScrollArea;
class QAbstractButton;
class QVariantAnimation;

namespace hz::review::ui {

// The counters the page collects itself.
struct PageAssetCounts {
  int subjects = 0;
  int mindMaps = 0;
  int flashcards = 0;
  int todayQueue = 0;
  int handwritten = 0;
};

class StudyArchivesView;

// 学习档案: the league, the streak and the daily goal, this week, the heat map of 15 weeks,
// the achievements, the ladder of leagues and the knowledge assets, all painted from the
// archive; the goal picker and the report to share.
class StudyArchivesPage : public QWidget {
  Q_OBJECT
 public:
  struct Deps {
    std::function<StudyArchiveData()> loadLocal;
    std::function<base::Task<StudyArchiveData>()> sync;
    // The tracker's asset count and report.
    std::function<base::Task<>()> refreshAndReport;
    std::function<base::Task<PageAssetCounts>()> scanAssets;
    // Stores a new goal and publishes the archive.
    std::function<StudyArchiveData(int minutes)> updateGoal;
    // Calls `changed` with each archive the tracker publishes, and each report reply, while
    // `context` lives.
    std::function<void(QObject* context, std::function<void(const StudyArchiveData&)> changed)> followArchive;
    std::function<void(QObject* context, std::function<void()> changed)> followReply;
    std::function<base::Timestamp()> now;
    std::function<void(const QString& text)> success;
    std::function<void(const QString& text)> copyText;
  };

  explicit StudyArchivesPage(Deps deps, QWidget* parent = nullptr);
  ~StudyArchivesPage() override;

  // Loads and refreshes everything (also what pulling the list down does).
  base::Task<> load();
  const std::optional<StudyArchiveData>& archive() const { return archive_; }
  const PageAssetCounts& counts() const { return counts_; }
  QDate today() const;
  // The report text, or none without an archive; copyReport puts it on the clipboard.
  std::optional<QString> reportText() const;
  void copyReport();
  // Opens the goal picker (a tap on the goal card).
  void pickGoal();
  // Opens the dialog of an achievement category (a tap on its row).
  void showAchievement(int categoryIndex);
  StudyArchivesView* view() const { return view_; }
  QAbstractButton* shareButton() const { return share_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  void take(const StudyArchiveData& archive);

  Deps deps_;
  std::optional<StudyArchiveData> archive_;
  PageAssetCounts counts_;
  StudyArchivesView* view_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QWidget* spinner_ = nullptr;
  QAbstractButton* share_ = nullptr;
  base::AsyncScope work_;  // last
};

// The painted cards of the page, top to bottom.
class StudyArchivesView : public QWidget {
  Q_OBJECT
 public:
  enum class Card { League, Streak, Goal, Week, Heatmap, Achievements, Ladder, Assets };
  explicit StudyArchivesView(StudyArchivesPage& page, QWidget* parent = nullptr);

  void setArchive(const StudyArchiveData* archive);
  QRectF cardRect(Card card) const { return rects_.value(static_cast<int>(card)); }
  QRectF achievementRowRect(int index) const;
  // Paints the heat map card alone (benchmarks).
  void paintHeatmapCard(QPainter& p) const;
  int heightForWidth(int w) const override;
  bool hasHeightForWidth() const override { return true; }
  QSize sizeHint() const override { return {420, heightForWidth(420)}; }
  bool dark() const;
  // The league card's motion: the badge's scale and the bar's shown progress.
  double badgeScale() const { return badgeScale_; }
  double shownLeagueProgress() const { return shownProgress_; }
  // How far the ladder's row is scrolled, and its widest offset.
  double ladderOffset() const { return ladderOffset_; }
  double ladderMaxOffset() const;
  void scrollLadder(double by);

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void resizeEvent(QResizeEvent*) override { relayout(); }

 private:
  void relayout();
  QHash<int, QRectF> layoutFor(double width, double* height) const;
  void paintCardFrame(QPainter& p, const QRectF& r) const;
  QColor cardFill() const;
  // `c` as text on the cards, darkened (or lightened) until it reads there.
  QColor onCard(const QColor& c, double min = 4.5) const;
  void paintTitle(QPainter& p, const QRectF& r, const QString& title, const QString& trailing = {}) const;
  void paintLeague(QPainter& p, const QRectF& r) const;
  void paintStreak(QPainter& p, const QRectF& r) const;
  void paintGoal(QPainter& p, const QRectF& r) const;
  void paintWeek(QPainter& p, const QRectF& r) const;
  void paintHeat(QPainter& p, const QRectF& r) const;
  void paintAchievements(QPainter& p, const QRectF& r) const;
  void paintLadder(QPainter& p, const QRectF& r) const;
  void paintAssets(QPainter& p, const QRectF& r) const;

  StudyArchivesPage& page_;
  const StudyArchiveData* archive_ = nullptr;
  QHash<int, QRectF> rects_;
  QVariantAnimation* grow_ = nullptr;
  QVariantAnimation* fill_ = nullptr;
  double badgeScale_ = 0.6;
  double shownProgress_ = 0;
  std::optional<double> targetProgress_;
  double ladderOffset_ = 0;
  std::optional<QPointF> dragFrom_;
  bool dragged_ = false;
  bool centerLadder_ = false;
};

// What the league card shows.
double leagueProgress(const StudyArchiveData& archive);
QString leagueFooter(const StudyArchiveData& archive);
const StudyLeague& currentLeague(const StudyArchiveData& archive);
// A category's bar: progress 0 to 1 and its caption.
struct TierProgress {
  int level = 0;
  qint64 value = 0;
  double progress = 0;
  QString caption;
};
TierProgress tierProgress(const StudyArchiveData& archive, const AchievementCategory& category);

}  // namespace hz::review::ui
