#pragma once

// The screens around the offline picture packs: the one-time offer, the catalog toolbar's
// button, the manager dialog of one pack and the floating banner of running and finished
// pack downloads.
#include "banks/core/media_packs.h"
#include "base/async_scope.h"
#include "base/task.h"

#include <QPointer>
#include <QToolButton>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

namespace hz::kit {
class AppGlassDialogAction;
class GlassDialogRoute;
}  // namespace hz::kit

namespace hz::banks {

// "0 KB", "1.0 MB", "1.00 GB" (base 1024).
QString formatPackBytes(qint64 bytes);
// The body of the offer for these figures.
QString packOfferText(BankKind pack, const MediaPackStats& stats);
// The offline-download sign, a gap and the title, centred.
QWidget* packDialogTitle(const QString& text, QWidget* parent);

// Offers the whole pack once (the offer counts as made before its dialog opens); "后台全量下载"
// starts the run without waiting. Nothing happens when `context` goes away meanwhile.
base::Task<> maybePromptMediaPackDownload(QWidget* context, MediaPackService* service, BankKind pack);

// A thin progress bar.
class PackBar : public QWidget {
 public:
  explicit PackBar(QWidget* parent = nullptr);
  // A value in 0 … 1, or none for a bar without a value.
  void setValue(std::optional<double> value);
  std::optional<double> value() const { return value_; }
  void setColor(const QColor& color);
  QSize sizeHint() const override { return {120, 6}; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  std::optional<double> value_;
  QColor color_;
};

// The content of the manager dialog of one pack.
class MediaPackManager : public QWidget {
  Q_OBJECT
 public:
  MediaPackManager(MediaPackService& service, BankKind pack, QWidget* parent = nullptr);

  BankKind pack() const { return pack_; }
  const std::optional<MediaPackStats>& stats() const { return stats_; }
  bool isBusy() const { return busy_; }
  QLabel* statusLabel() const { return status_; }
  PackBar* bar() const { return bar_; }
  QLabel* sizeLabel() const { return size_; }
  QLabel* failedNote() const { return failedNote_; }
  QWidget* spinner() const { return spinner_; }
  // Made here, placed by the dialog.
  kit::AppGlassDialogAction* clearAction() const { return clear_; }
  kit::AppGlassDialogAction* pauseAction() const { return pause_; }
  kit::AppGlassDialogAction* downloadAction() const { return download_; }
  kit::AppGlassDialogAction* closeAction() const { return close_; }
  void setOnClose(std::function<void()> close) { onClose_ = std::move(close); }

  // Counts the pack again.
  base::Task<> refreshStats();
  // Asks, then deletes the pack's pictures.
  base::Task<> confirmClear();

 Q_SIGNALS:
  void statsChanged();

 private:
  void onChanged();
  void rebuild();

  MediaPackService& service_;
  BankKind pack_;
  std::optional<MediaPackStats> stats_;
  std::optional<MediaPackStatus> lastStatus_;
  bool busy_ = false;
  std::function<void()> onClose_;
  QWidget* spinner_ = nullptr;
  QWidget* figures_ = nullptr;
  QLabel* status_ = nullptr;
  PackBar* bar_ = nullptr;
  QLabel* size_ = nullptr;
  QLabel* failedNote_ = nullptr;
  kit::AppGlassDialogAction* clear_ = nullptr;
  kit::AppGlassDialogAction* pause_ = nullptr;
  kit::AppGlassDialogAction* download_ = nullptr;
  kit::AppGlassDialogAction* close_ = nullptr;
  base::AsyncScope scope_;
};

// Opens the manager dialog of the pack; its route, or nullptr without a window.
kit::GlassDialogRoute* showMediaPackManager(QWidget* context, MediaPackService* service, BankKind pack);

// The catalog toolbar's button: a progress ring while the pack runs, else the download sign.
class MediaPackButton : public QToolButton {
  Q_OBJECT
 public:
  MediaPackButton(MediaPackService& service, BankKind pack, QWidget* parent = nullptr);
  QSize sizeHint() const override { return {34, 34}; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void timerEvent(QTimerEvent*) override;

 private:
  MediaPackService& service_;
  BankKind pack_;
  int spin_ = 0;
  int timer_ = 0;
};

// Floats above the page of a main window with the first visible pack's run.
class MediaPackBanner : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kAiBannerShift = 92;
  // `aiBannerShowing` tells whether the AI import banner is showing now.
  MediaPackBanner(MediaPackService& service, std::function<bool()> aiBannerShowing, QWidget* parent);

  std::optional<BankKind> shownPack() const { return shown_; }
  QLabel* titleLabel() const { return title_; }
  QLabel* subtitleLabel() const { return subtitle_; }
  QLabel* percentLabel() const { return percent_; }
  PackBar* bar() const { return bar_; }
  QToolButton* closeButton() const { return close_; }
  QWidget* card() const { return card_; }
  QWidget* handle() const { return handle_; }
  const std::optional<QPointF>& dragOffset() const { return dragOffset_; }
  bool isDragging() const { return dragging_; }

  static int widthFor(int windowWidth);
  QPointF defaultPosition() const;
  // Reads the service again (also when the AI import banner came or went).
  void refresh();
  // What a tap on the card does (a retry for a failed run).
  void tapCard();

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;
  void paintEvent(QPaintEvent*) override;

 private:
  void place();
  QColor stateColor() const;

  MediaPackService& service_;
  std::function<bool()> aiBannerShowing_;
  std::optional<BankKind> shown_;
  std::optional<QPointF> dragOffset_;
  bool dragging_ = false;
  QPointF lastPointer_;
  QWidget* handle_ = nullptr;
  QWidget* card_ = nullptr;
  QLabel* sign_ = nullptr;
  QLabel* title_ = nullptr;
  QLabel* percent_ = nullptr;
  PackBar* bar_ = nullptr;
  QLabel* subtitle_ = nullptr;
  QToolButton* close_ = nullptr;
};

}  // namespace hz::banks
