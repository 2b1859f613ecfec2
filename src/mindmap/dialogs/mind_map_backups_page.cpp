/*
 * Shows the stored backup versions of one account as a list and lets the user preview a version or
 * restore it as a copy. The account is read once in the constructor, and later steps compare it
 * with the current one before they list, tidy or restore. load fetches the entries, rebuildRows
 * turns them into rows whose clicks start preview or restore by index, and showState picks the
 * visible layer. The work runs as coroutines, so what happens after a wait first checks that the
 * page still exists. A restored copy opens in an editor backed by RestoredCopyStore, and closing
 * that editor lists again.
 */
#include "mindmap/dialogs/mind_map_backups_page.h"

#include "base/await.h"
#include "base/log.h"
#include "editing/core/document_store.h"
#include "kit/ui/widget_style.h"
#include "mindmap/dialogs/new_document_parts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace hz::mindmap {

namespace {

// A turning arc while the listing loads.
class PageSpinner : public QWidget {
 public:
  explicit PageSpinner(QWidget* parent) : QWidget(parent) {
    setFixedSize(32, 32);
    auto* t = new QTimer(this);
    // 10 degrees every 30 ms makes one turn in 36 ticks, about 1.1 seconds.
    connect(t, &QTimer::timeout, this, [this]() {
      angle_ = (angle_ + 10) % 360;
      update();
    });
    t->start(30);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(kit::styleFor(this).colors.primary, 3, Qt::SolidLine, Qt::RoundCap));
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise, so the negated start
    // turns the arc clockwise: angle_ 10 gives a start of -160. The 270 degree span leaves a
    // quarter open, which makes the turning visible. The inset of 3 keeps the 3 pixel pen inside
    // the widget.
    p.drawArc(QRectF(rect()).adjusted(3, 3, -3, -3), -angle_ * 16, 270 * 16);
  }

 private:
  int angle_ = 0;
};

// A text button in the theme colour ("恢复副本").
class TextButton : public QAbstractButton {
 public:
  TextButton(const QString& text, QWidget* parent) : QAbstractButton(parent) {
    setText(text);
    setCursor(Qt::PointingHandCursor);
    setFont(kit::kitFont(kit::FontSpec{14, 600}));
  }
  // The 24 extra pixels leave 12 on each side of the centred text.
  QSize sizeHint() const override { return QSize(fontMetrics().horizontalAdvance(text()) + 24, 36); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const kit::KitStyle s = kit::styleFor(this);
    // The theme colour as text that reads on the page, in either theme.
    p.setPen(isEnabled() ? s.colors.primaryText : s.colors.textFaint);
    p.drawText(rect(), Qt::AlignCenter, text());
  }
};

// One version: icon, node title, book / chapter and time, and the restore button.
class BackupRow : public QAbstractButton {
 public:
  BackupRow(const MindMapBackupEntry& e, QWidget* parent) : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
    // paintEvent does not draw this text, the labels do. It lets code that holds the row as a
    // plain QAbstractButton read which note it stands for.
    setText(e.nodeTitle);
    const kit::KitStyle s = kit::styleFor(parent);
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(16, 10, 8, 10);
    h->setSpacing(14);
    class Icon : public QWidget {
     public:
      explicit Icon(QWidget* p) : QWidget(p) { setFixedSize(24, 24); }
      void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        paintDocGlyph(p, DocGlyph::document, QRectF(rect()), kit::styleFor(this).colors.textSecondary);
      }
    };
    h->addWidget(new Icon(this));
    auto* v = new QVBoxLayout();
    v->setSpacing(2);
    auto* title = new QLabel(e.nodeTitle, this);
    // Titles come from the user's notes. Plain text keeps a title such as "<b>x</b>" from being
    // rendered as rich text.
    title->setTextFormat(Qt::PlainText);
    title->setFont(kit::kitFont(kit::FontSpec{16, 500}));
    kit::setTextColor(title, s.colors.text);
    auto* subtitle = new QLabel(MindMapBackupsPage::subtitleText(e) + QLatin1Char('\n') + MindMapBackupsPage::timeText(e), this);
    subtitle->setTextFormat(Qt::PlainText);
    subtitle->setFont(kit::kitFont(kit::FontSpec{13}));
    kit::setTextColor(subtitle, s.colors.textSecondary);
    v->addWidget(title);
    v->addWidget(subtitle);
    h->addLayout(v, 1);
    // A button of its own inside the row: while enabled it takes its own clicks, so pressing it
    // does not also start the row's preview.
    restore = new TextButton(QStringLiteral("恢复副本"), this);
    h->addWidget(restore);
  }
  QSize sizeHint() const override { return layout()->sizeHint(); }
  // Owned by the row as a child widget and deleted with it. It is public so that the page can
  // connect it and switch it on and off.
  TextButton* restore = nullptr;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    if (underMouse()) p.fillRect(rect(), kit::styleFor(this).colors.menu.rowHover);
  }
  // Hover is only read in paintEvent, so entering and leaving must each ask for a repaint.
  void enterEvent(QEnterEvent*) override { update(); }
  void leaveEvent(QEvent*) override { update(); }
};

// The editor's save of a restored copy: the same note again, while the account is the one
// the copy was made for.
// The copy a backup was restored as: saves write the copy, within the account it was made in.
class RestoredCopyStore : public editing::DocumentStore {
 public:
  // save must not be empty, since the save method calls it unchecked; restore makes sure of that
  // before it builds the store.
  RestoredCopyStore(QString scope, std::function<QString()> currentScope,
                    std::function<base::Task<>(MindMapBackupCopy)> save, MindMapBackupCopy copy)
      : scope_(std::move(scope)), currentScope_(std::move(currentScope)), save_(std::move(save)), copy_(std::move(copy)) {}

  // Gives the content as it was restored; later saves do not change copy_.
  base::Task<std::optional<QString>> load() override { co_return copy_.ravel; }

  // Returns a message for the user when the save is refused and nullopt when it went through. An
  // exception from save_ passes on to the caller.
  base::Task<std::optional<QString>> save(QString json) override {
    // The editor can stay open across an account switch. Without this check, its next save would
    // put this account's note into the other one.
    if (!currentScope_ || currentScope_() != scope_) co_return QStringLiteral("账号已切换，请重新打开笔记");
    // Each save starts from the restored copy and replaces only its content, so the remaining
    // fields stay as they were when the copy was made.
    MindMapBackupCopy copy = copy_;
    copy.ravel = std::move(json);
    base::Task<> saving = save_(std::move(copy));
    co_await std::move(saving);
    co_return std::nullopt;
  }

 private:
  QString scope_;
  std::function<QString()> currentScope_;
  std::function<base::Task<>(MindMapBackupCopy)> save_;
  MindMapBackupCopy copy_;
};

}  // namespace

QString MindMapBackupsPage::timeText(const MindMapBackupEntry& entry) { return entry.savedAt().toLocalText().left(19); }

// "Book / Chapter" when there is a chapter title, otherwise the book title alone, without a
// dangling separator.
QString MindMapBackupsPage::subtitleText(const MindMapBackupEntry& entry) {
  return entry.chapterTitle.isEmpty() ? entry.bookTitle : entry.bookTitle + QStringLiteral(" / ") + entry.chapterTitle;
}

MindMapBackupsPage::MindMapBackupsPage(Deps deps, QWidget* parent) : QWidget(parent), deps_(std::move(deps)) {
  setObjectName(QStringLiteral("MindMapBackupsPage"));
  // Fixed for the life of the page. An empty scope is kept when no callback is given, and load
  // then lists nothing.
  scope_ = deps_.currentScope ? deps_.currentScope() : QString();
  const kit::KitStyle s = kit::styleFor(parent ? parent : this);
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);
  auto* title = title_ = new QLabel(QStringLiteral("本地备份"), this);
  title_->setTextFormat(Qt::PlainText);
  title->setAlignment(Qt::AlignCenter);
  title->setFixedHeight(52);
  title->setFont(kit::kitFont(kit::FontSpec{17, 600}));
  kit::setTextColor(title, s.colors.text);
  v->addWidget(title);
  auto* explain = explain_ = new QLabel(
      QStringLiteral("按“备份与同步”中设置的频率和数量保留 .qmind 快照，可在文件管理器中直接打开。可离线预览或恢复为副本。图片和附件仅在本机已有文件时可离线打开。卸载、清除应用数据或注销账号会移除备份。"),
      this);
  explain_->setTextFormat(Qt::PlainText);
  explain->setWordWrap(true);
  explain->setFont(kit::kitFont(kit::FontSpec{13}));
  kit::setTextColor(explain, s.colors.textSecondary);
  explain->setContentsMargins(16, 16, 16, 16);
  v->addWidget(explain);

  auto* body = new QWidget(this);
  // The order of adding matters: showState selects by number, with 0 the spinner, 1 the message
  // and 2 the list.
  stack_ = new QStackedLayout(body);
  auto* spinnerHolder = new QWidget(body);
  auto* sh = new QVBoxLayout(spinnerHolder);
  spinner_ = new PageSpinner(spinnerHolder);
  sh->addWidget(spinner_, 0, Qt::AlignCenter);
  stack_->addWidget(spinnerHolder);
  message_ = new QLabel(body);
  message_->setTextFormat(Qt::PlainText);
  message_->setAlignment(Qt::AlignCenter);
  message_->setFont(kit::kitFont(kit::FontSpec{14}));
  kit::setTextColor(message_, s.colors.textSecondary);
  stack_->addWidget(message_);
  scroll_ = new QScrollArea(body);
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  auto* listHolder = new QWidget(scroll_);
  list_ = new QVBoxLayout(listHolder);
  list_->setContentsMargins(0, 0, 0, 0);
  list_->setSpacing(0);
  // The stretch stays last and pushes the rows to the top. rebuildRows inserts in front of it.
  list_->addStretch(1);
  scroll_->setWidget(listHolder);
  stack_->addWidget(scroll_);
  v->addWidget(body, 1);

  scope_work_.spawn(load(true), this);
}

void MindMapBackupsPage::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  const kit::KitStyle s = kit::styleFor(this);
  kit::setTextColor(title_, s.colors.text);
  kit::setTextColor(explain_, s.colors.textSecondary);
  kit::setTextColor(message_, s.colors.textSecondary);
}

// The message label gets its text only for the failed and empty states, so the result is also
// empty during the first load. In the listed state the label may still hold an older message,
// hence the check.
QString MindMapBackupsPage::stateText() const { return state_ == State::listed ? QString() : message_->text(); }

void MindMapBackupsPage::showState(State state) {
  state_ = state;
  if (state == State::loading) {
    stack_->setCurrentIndex(0);
  } else if (state == State::listed) {
    stack_->setCurrentIndex(2);
  } else {
    message_->setText(state == State::failed ? QStringLiteral("本地备份读取失败，请稍后重试") : QStringLiteral("暂无本地备份"));
    stack_->setCurrentIndex(1);
  }
}

// Does not go back to the spinner: what is on screen stays until the new listing arrives.
void MindMapBackupsPage::reload() { scope_work_.spawn(load(false), this); }

base::Task<> MindMapBackupsPage::load(bool thenMaintain) {
  // Numbers each load so that a slow, older listing cannot replace a newer one. If load 2 is
  // waiting when load 3 starts, load 2 finds generation_ at 3 and stops before touching the rows.
  const int generation = ++generation_;
  QPointer<MindMapBackupsPage> self(this);
  // With another account signed in, or no callback, nothing is asked of the service and the page
  // shows its empty state.
  const bool sameAccount = deps_.currentScope && deps_.currentScope() == scope_;
  try {
    std::vector<MindMapBackupEntry> found;
    if (sameAccount && deps_.backups) {
      QFuture<std::vector<MindMapBackupEntry>> listing = deps_.backups->list(scope_);
      found = co_await base::waitFor(std::move(listing));
    }
    // self must be tested first, because generation_ is a member and cannot be read once the page
    // is gone.
    if (!self || generation != generation_) co_return;
    entries_ = std::move(found);
    // Must follow the assignment to entries_: the rows are built from it and keep indexes into it.
    rebuildRows();
    showState(entries_.empty() ? State::empty : State::listed);
  } catch (const std::exception& e) {
    if (!self) co_return;
    base::logLine(QStringLiteral("[本地备份] 读取失败: ") + QString::fromUtf8(e.what()));
    // Drops the old entries and rows too, so that entries() and rows() agree with the failed
    // state.
    entries_.clear();
    rebuildRows();
    showState(State::failed);
  }
  // Fires after a failed listing as well as a good one. A load that also maintains can emit it
  // twice, the second time from the nested load.
  Q_EMIT listed();
  // Tidying waits until the list is on screen, so it does not delay the first view. The nested
  // load passes false and returns here, which ends the recursion.
  if (!thenMaintain || !sameAccount || !deps_.backups) co_return;
  try {
    QFuture<void> tidy = deps_.backups->maintain(scope_);
    co_await base::waitFor(std::move(tidy));
  } catch (const std::exception& e) {
    // A failed tidy-up is only logged; the listing already shown remains.
    base::logLine(QStringLiteral("[本地备份] 后台整理失败: ") + QString::fromUtf8(e.what()));
    co_return;
  }
  // Tidying may have changed the stored versions, so the list is read again, provided the account
  // is still the same.
  if (self && deps_.currentScope && deps_.currentScope() == scope_) co_await load(false);
}

void MindMapBackupsPage::rebuildRows() {
  for (QAbstractButton* r : std::as_const(rows_)) delete r;
  // Dividers are kept in no list and are found again by their object name. Deleting a widget also
  // takes it out of the layout, so only the stretch is left and inserting can start at 0.
  for (QWidget* d : findChildren<QWidget*>(QStringLiteral("backupDivider"))) delete d;
  rows_.clear();
  // The buttons were deleted along with their rows, so these pointers must go as well.
  restoreButtons_.clear();
  const kit::KitStyle s = kit::styleFor(this);
  // Counts layout positions, not entries: three entries fill positions 0 to 4 as row, divider,
  // row, divider, row.
  int at = 0;
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (i > 0) {
      auto* divider = new QWidget(list_->parentWidget());
      divider->setObjectName(QStringLiteral("backupDivider"));
      divider->setFixedHeight(1);
      divider->setAutoFillBackground(true);
      QPalette pal = divider->palette();
      pal.setColor(QPalette::Window, s.colors.menu.divider);
      divider->setPalette(pal);
      list_->insertWidget(at++, divider);
    }
    auto* row = new BackupRow(entries_[i], list_->parentWidget());
    const int index = static_cast<int>(i);
    connect(row, &QAbstractButton::clicked, this, [this, index]() { scope_work_.spawn(preview(index), this); });
    connect(row->restore, &QAbstractButton::clicked, this, [this, index]() { scope_work_.spawn(restore(index), this); });
    // Rows rebuilt while a restore is running start out disabled; restore enables them when it
    // ends.
    row->restore->setEnabled(!busy_);
    list_->insertWidget(at++, row);
    rows_ << row;
    restoreButtons_ << row->restore;
  }
}

base::Task<> MindMapBackupsPage::preview(int index) {
  if (index < 0 || index >= static_cast<int>(entries_.size()) || !deps_.backups) co_return;
  // A copy, because a reload may replace entries_ while the read is waiting.
  const MindMapBackupEntry entry = entries_[static_cast<size_t>(index)];
  QPointer<MindMapBackupsPage> self(this);
  QFuture<std::optional<MindMapBackup>> reading = deps_.backups->read(entry);
  const std::optional<MindMapBackup> version = co_await base::waitFor(std::move(reading));
  if (!self || !version) co_return;
  if (!deps_.createEditor) {
    base::logLine(QStringLiteral("[本地备份] 思维导图编辑器不可用: ") + entry.nodeTitle);
    co_return;
  }
  seams::MindMapEditorParams params;
  params.content = version->ravel();
  params.title = version->nodeTitle();
  params.themeColor = seams::kStandardBlue;
  params.readOnly = true;
  params.isLocalFile = true;
  // release hands the page over to push. Without a push callback the unique_ptr still owns it and
  // deletes it here.
  if (std::unique_ptr<QWidget> page = deps_.createEditor(std::move(params)); page && deps_.push) deps_.push(page.release());
}

base::Task<> MindMapBackupsPage::restore(int index) {
  // busy_ allows one restore at a time, even when the call does not come from a button.
  if (busy_ || index < 0 || index >= static_cast<int>(entries_.size())) co_return;
  if (!deps_.currentScope || deps_.currentScope() != scope_ || !deps_.backups) co_return;
  busy_ = true;
  for (QAbstractButton* b : std::as_const(restoreButtons_)) b->setEnabled(false);
  QPointer<MindMapBackupsPage> self(this);
  const MindMapBackupEntry entry = entries_[static_cast<size_t>(index)];
  try {
    QFuture<std::optional<MindMapBackup>> reading = deps_.backups->read(entry);
    const std::optional<MindMapBackup> version = co_await base::waitFor(std::move(reading));
    // A missing version becomes an exception so that it ends in the same failure toast as other
    // errors.
    if (!version) throw std::runtime_error("备份文件已不存在或无法校验");
    if (!deps_.saveCopy) throw std::runtime_error("笔记存储不可用");
    const qint64 now = deps_.nowMicros ? deps_.nowMicros() : base::Timestamp::now().micros();
    MindMapBackupCopy copy = restoredCopy(*version, now);
    co_await deps_.saveCopy(copy);
    // The copy is already stored at this point. After an account switch it stays stored, but no
    // toast or editor appears in the other account's session.
    if (self && deps_.currentScope && deps_.currentScope() == scope_) {
      if (deps_.toast) deps_.toast(QStringLiteral("已恢复为本地副本，原笔记保留"), true);
      if (deps_.createEditor) {
        seams::MindMapEditorParams params;
        params.content = copy.ravel;
        params.title = copy.title;
        params.bookTitle = copy.book;
        params.chapterTitle = copy.chapter;
        params.nodeTitle = copy.title;
        params.themeColor = seams::kStandardBlue;
        params.store = std::make_shared<RestoredCopyStore>(scope_, deps_.currentScope, deps_.saveCopy, copy);
        if (std::unique_ptr<QWidget> page = deps_.createEditor(std::move(params)); page && deps_.push) {
          // With this page as the context object, Qt drops the connection if the page is destroyed
          // before the editor.
          connect(page.get(), &QObject::destroyed, this, [this]() { reload(); });
          deps_.push(page.release());
        }
      }
    }
  } catch (const std::exception& e) {
    if (self && deps_.toast) deps_.toast(QStringLiteral("恢复失败：") + QString::fromUtf8(e.what()), false);
  }
  if (!self) co_return;
  busy_ = false;
  // Reads the list afresh, since a reload during the wait may have replaced the buttons disabled
  // above.
  for (QAbstractButton* b : std::as_const(restoreButtons_)) b->setEnabled(true);
}

}  // namespace hz::mindmap
