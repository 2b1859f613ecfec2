/*
 * Measures the cache folders by category, shows the sizes and deletes one category or all of them
 * on request. The constructor builds the widgets and starts scan; clear and clearAll check and set
 * a busy flag, then spawn a coroutine that sends the file work to the io lane and takes up its
 * result afterwards. The sizes and busy flags are the shared state, and showSizes turns them into
 * texts and enabled buttons, so a change to either must be followed by a call to it.
 */
#include "personal/ui/storage_space_page.h"

#include "base/await.h"
#include "base/lanes.h"
#include "engine/engine.h"
#include "engine/ui/window_ui.h"
#include "kit/ui/kit_paint.h"
#include "kit/ui/page_parts.h"
#include "kit/ui/settings_rows.h"
#include "kit/ui/widget_style.h"
#include "notes/core/content_cloud_service.h"
#include "personal/ui/settings_scaffold.h"
#include "platform/app_paths.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace hz::personal {

namespace {

// The enum value is the index into the sizes, flags, rows and chips, and runClear also uses it to
// look up the title in cacheCategories(). The values must therefore count up from 0 in the order
// of that list.
int idx(CacheCategory c) { return static_cast<int>(c); }

// The row's chip: "清理" in the row's colour, "无缓存" in grey, "清理中…" while it runs.
class ClearChip : public QAbstractButton {
 public:
  ClearChip(QColor accent, QWidget* parent) : QAbstractButton(parent), accent_(accent) {
    setCursor(Qt::PointingHandCursor);
    setFont(kit::kitFont(13, 600));
  }
  QSize sizeHint() const override { return {fontMetrics().horizontalAdvance(text()) + 24, 28}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const kit::KitColors c = kit::styleFor(this).colors;
    // A disabled chip is grey whether its category is empty or being cleared; only the text tells
    // the two apart.
    QColor fill = isEnabled() ? accent_ : c.textFaint;
    fill.setAlphaF(isEnabled() ? 0.16 : 0.12);
    const QColor fg = isEnabled() ? kit::readableTextOn(this, accent_, fill) : c.textCaption;
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), height() / 2.0, height() / 2.0);
    p.setPen(fg);
    p.drawText(rect(), Qt::AlignCenter, text());
  }

 private:
  QColor accent_;
};

// A clear on the files lane: its outcome, or none with the failure's text in `error`.
base::Task<std::optional<ClearOutcome>> clearOnLane(base::Lane& lane, std::function<ClearOutcome()> work, QString& error) {
  // The work moves into the lane, but `error` is a reference: the caller's string has to live
  // until this task ends. A std::exception from the work comes out here as an empty outcome plus
  // its message, which lets the callers tell a failed run from one that left some files behind.
  QFuture<ClearOutcome> future = lane.run(std::move(work));
  std::optional<ClearOutcome> outcome;
  try {
    outcome = co_await base::waitFor(future);
  } catch (const std::exception& e) {
    error = QString::fromUtf8(e.what());
  }
  co_return outcome;
}

}  // namespace

StorageRoots StorageSpacePage::defaultRoots(engine::Engine& engine) {
  StorageRoots r;
  r.support = engine.folders().dataDir();
  r.documents = engine.folders().documentsDir();
  // The resource service may keep its folder somewhere other than the default documents folder, so
  // the root is the parent of its local path: /a/docs/res gives /a/docs. ownResources makes the
  // same derivation when it compares.
  if (auto* resources = engine.find<notes::ResourceService>()) r.documents = QFileInfo(resources->localPath()).path();
  r.temp = engine.folders().tempDir();
  return r;
}

StorageSpacePage::StorageSpacePage(engine::Engine& engine, engine::ui::WindowUi& ui, StorageRoots roots, QWidget* parent)
    : QWidget(parent), engine_(engine), ui_(ui), roots_(std::move(roots)) {
  setObjectName(QStringLiteral("StorageSpacePage"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* frame = new SettingsScaffold(QStringLiteral("清理缓存"), this);
  outer->addWidget(frame);
  QWidget* holder = frame->columnWidget();

  stack_ = new QStackedWidget(holder);
  auto* scanningView = new QWidget;
  auto* sv = new QVBoxLayout(scanningView);
  sv->addStretch(1);
  auto* scanningText = kit::pageText(QStringLiteral("正在扫描缓存…"), scanningView, 15, 400, true);
  scanningText->setAlignment(Qt::AlignCenter);
  scanningText->setObjectName(QStringLiteral("scanningText"));
  sv->addWidget(scanningText);
  sv->addStretch(1);
  stack_->addWidget(scanningView);

  auto* content = new QWidget;
  auto* cv = new QVBoxLayout(content);
  cv->setContentsMargins(0, 0, 0, 0);
  cv->setSpacing(8);
  auto* summaryGroup = new kit::SettingsGroup(content);
  kit::SettingsRow* summaryRow = summaryGroup->addRow(QStringLiteral("缓存占用"));
  summaryRow->setObjectName(QStringLiteral("summaryRow"));
  summary_ = kit::pageText(QString(), summaryRow, 24, 700, false);
  summary_->setObjectName(QStringLiteral("totalSize"));
  summaryRow->setTrailing(summary_);
  cv->addWidget(summaryGroup);
  cv->addWidget(kit::settingsSectionTitle(QStringLiteral("缓存详情"), content));
  auto* group = new kit::SettingsGroup(content);
  for (const CacheCategoryInfo& info : cacheCategories()) {
    kit::SettingsRow* row = group->addRow(info.title, descriptionOf(info));
    row->setObjectName(QStringLiteral("cacheRow%1").arg(idx(info.category)));
    auto* chip = new ClearChip(QColor::fromRgba(info.accent), row);
    chip->setObjectName(QStringLiteral("clearChip"));
    const CacheCategory c = info.category;
    connect(chip, &QAbstractButton::clicked, this, [this, c] { clear(c); });
    row->setTrailingControl(chip);
    // showSizes uses these pointers without a null check, so every category needs its row and chip
    // before the first call at the end of the constructor.
    rows_[idx(c)] = row;
    chips_[idx(c)] = chip;
  }
  cv->addWidget(group);
  auto* info = kit::pageText(QStringLiteral("清理缓存不会影响已保存的笔记、闪卡或思维导图数据。缓存文件会在后续使用中按需重建。"), content, 13, 400, true);
  cv->addWidget(info);
  cv->addStretch(1);
  stack_->addWidget(content);
  frame->column()->addWidget(stack_, 1);

  auto* bar = new QWidget;
  auto* bv = new QVBoxLayout(bar);
  bv->setContentsMargins(16, 8, 16, 16);
  all_ = new kit::WideButton(bar);
  all_->setObjectName(QStringLiteral("clearAllButton"));
  all_->setFixedHeight(48);
  all_->setCursor(Qt::PointingHandCursor);
  connect(all_, &QAbstractButton::clicked, this, &StorageSpacePage::clearAll);
  bv->addWidget(all_);
  frame->setBottomBar(bar);

  // scanning_ starts out true, so this first call shows the scanning view and keeps the clear-all
  // button disabled before the scan is spawned.
  showSizes();
  engine_.spawn(scan(), this);
}

// Asks for the registered line of each support folder of the category, skipping folders without
// one and lines that come back empty. Texts "A" and "B" read "A；B"; with none left, the category's
// fixed description is used.
QString StorageSpacePage::descriptionOf(const CacheCategoryInfo& info) const {
  QStringList held;
  for (const QString& folder : supportFolders(info.category))
    if (const auto* line = ui_.registries().cacheContents.find(folder); line && *line)
      if (const QString text = (*line)(); !text.isEmpty()) held << text;
  return held.isEmpty() ? info.description : held.join(QStringLiteral("；"));
}

void StorageSpacePage::showEvent(QShowEvent* e) {
  // A pack may have been installed or removed while another page covered this one.
  for (const CacheCategoryInfo& info : cacheCategories())
    if (kit::SettingsRow* r = rows_[idx(info.category)]) r->setSubtitle(descriptionOf(info));
  QWidget::showEvent(e);
}

qint64 StorageSpacePage::total() const {
  qint64 sum = 0;
  for (qint64 s : sizes_) sum += s;
  return sum;
}

bool StorageSpacePage::isBusy() const {
  if (scanning_ || clearingAll_) return true;
  for (bool b : clearing_)
    if (b) return true;
  return false;
}

QString StorageSpacePage::summaryText() const { return summary_->text(); }

void StorageSpacePage::showSizes() {
  // The indexes follow the order in which the constructor added the views: 0 is the scanning text,
  // 1 the list of rows.
  stack_->setCurrentIndex(scanning_ ? 0 : 1);
  summary_->setText(formatCacheSize(total()));
  for (const CacheCategoryInfo& info : cacheCategories()) {
    const int i = idx(info.category);
    rows_[i]->setValue(formatCacheSize(sizes_[i]));
    QAbstractButton* chip = chips_[i];
    chip->setText(clearing_[i] ? QStringLiteral("清理中…") : sizes_[i] > 0 ? QStringLiteral("清理") : QStringLiteral("无缓存"));
    chip->setEnabled(!clearing_[i] && sizes_[i] > 0 && !scanning_);
    // The chip's size hint is its text width plus 24, so a new text needs a new layout pass or the
    // chip would keep the old width.
    chip->updateGeometry();
  }
  const qint64 sum = total();
  if (clearingAll_) all_->setText(QStringLiteral("正在清理…"));
  else if (sum > 0) all_->setText(QStringLiteral("一键清理全部缓存 (") + formatCacheSize(sum) + QStringLiteral(")"));
  else all_->setText(QStringLiteral("暂无可清理的缓存"));
  // Two categories holding 300 and 700 bytes give a sum of 1000, so the button shows that total
  // and is enabled; a sum of 0 disables it, as does a scan or a clear-all in progress.
  all_->setEnabled(!clearingAll_ && !scanning_ && sum > 0);
}

base::Task<> StorageSpacePage::scan() {
  QPointer<StorageSpacePage> self(this);
  scanning_ = true;
  showSizes();
  // The worker gets its own copy of the roots, so it never reads a member of the page from the
  // other thread.
  const StorageRoots roots = roots_;
  auto work = [roots] { return scanCache(roots); };
  QFuture<CacheSizes> future = engine_.executor().io().run(work);
  CacheSizes sizes{};
  bool ok = true;
  try {
    sizes = co_await base::waitFor(future);
  } catch (...) {
    ok = false;  // sizes stay as they were
  }
  // The page may have been destroyed during the wait. The guard lives in the coroutine and is
  // checked before the results go into members.
  if (!self) co_return;
  if (ok) sizes_ = sizes;
  scanning_ = false;
  showSizes();
  Q_EMIT scanFinished();
}

notes::ResourceService* StorageSpacePage::ownResources() {
  // Its memory goes with its folder, and only when that is the folder this page cleared.
  auto* resources = engine_.find<notes::ResourceService>();
  // The paths are compared as plain text. A page built over other roots gets nullptr here, and the
  // running service keeps its memory because its files were not the ones deleted.
  if (!resources || QFileInfo(resources->localPath()).path() != roots_.documents) return nullptr;
  return resources;
}

void StorageSpacePage::clear(CacheCategory c) {
  const int i = idx(c);
  // The flag is set before the coroutine is spawned, so a second click on the same row returns
  // here and doesn't start a second deletion. An empty category never reaches the lane.
  if (clearing_[i] || sizes_[i] <= 0 || scanning_) return;
  clearing_[i] = true;
  showSizes();
  engine_.spawn(runClear(c), this);
}

base::Task<> StorageSpacePage::runClear(CacheCategory c) {
  QPointer<StorageSpacePage> self(this);
  const int i = idx(c);
  const StorageRoots roots = roots_;
  QString error;
  // Held in locals before the wait: no temporary lives across it.
  std::function<ClearOutcome()> work = [roots, c] { return clearCategory(roots, c); };
  // `error` is a local of this coroutine and so outlives the awaited task that writes to it.
  base::Task<std::optional<ClearOutcome>> clearing = clearOnLane(engine_.executor().io(), std::move(work), error);
  const std::optional<ClearOutcome> outcome = co_await std::move(clearing);
  if (outcome && c == CacheCategory::OfficialResources) {
    if (notes::ResourceService* resources = ownResources()) {
      try {
        co_await resources->clearAllCache();
      } catch (...) {
        // The folder is measured below; what is left shows there.
      }
    }
  }
  if (outcome && c == CacheCategory::NetworkImage && forgetImages_) forgetImages_();
  if (!self) co_return;
  clearing_[i] = false;
  const QString title = cacheCategories()[static_cast<size_t>(i)].title;
  if (!outcome) {
    showSizes();
    ui_.showToast(QStringLiteral("清理失败: ") + error, kit::ToastKind::Error);
    Q_EMIT clearFinished();
    co_return;
  }
  // Only this row takes its new size; the others keep what the page showed.
  sizes_[i] = outcome->remaining[i];
  showSizes();
  // Files that could not be deleted are no failure of the run: with 2000 bytes remaining the row
  // shows that size, its chip is enabled again for another try, and the toast is a warning.
  // clearFinished is emitted here as well as after a failure.
  if (sizes_[i] == 0) ui_.showToast(title + QStringLiteral("已清理"), kit::ToastKind::Success);
  else
    ui_.showToast(title + QStringLiteral("未能全部清理，仍占用 ") + formatCacheSize(sizes_[i]), kit::ToastKind::Warning);
  Q_EMIT clearFinished();
}

void StorageSpacePage::clearAll() {
  if (clearingAll_ || scanning_ || total() <= 0) return;
  clearingAll_ = true;
  showSizes();
  engine_.spawn(runClearAll(), this);
}

base::Task<> StorageSpacePage::runClearAll() {
  QPointer<StorageSpacePage> self(this);
  // Pictures in memory are forgotten before the deletion starts and whatever its outcome, while
  // runClear does it only after a network image clear that returned one.
  if (forgetImages_) forgetImages_();
  const StorageRoots roots = roots_;
  QString error;
  std::function<ClearOutcome()> work = [roots] { return clearAllCaches(roots); };
  base::Task<std::optional<ClearOutcome>> clearing = clearOnLane(engine_.executor().io(), std::move(work), error);
  const std::optional<ClearOutcome> outcome = co_await std::move(clearing);
  if (outcome) {
    if (notes::ResourceService* resources = ownResources()) {
      try {
        co_await resources->clearAllCache();
      } catch (...) {
      }
    }
  }
  if (!self) co_return;
  clearingAll_ = false;
  if (!outcome) {
    showSizes();
    ui_.showToast(QStringLiteral("清理缓存失败: ") + error, kit::ToastKind::Error);
    Q_EMIT clearFinished();
    co_return;
  }
  // All sizes are replaced at once, unlike in runClear. The toast then goes by the new total: 300
  // bytes left in a single category are enough for the warning.
  sizes_ = outcome->remaining;
  showSizes();
  if (total() == 0) ui_.showToast(QStringLiteral("全部缓存已清理"), kit::ToastKind::Success);
  else ui_.showToast(QStringLiteral("部分缓存未能清理，仍占用 ") + formatCacheSize(total()), kit::ToastKind::Warning);
  Q_EMIT clearFinished();
}

}  // namespace hz::personal
