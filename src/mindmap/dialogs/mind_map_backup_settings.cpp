/*
 * Shows and changes how many backups are kept for each mind map, and opens their folder. load()
 * reads the preferences into prefs_, and rebuild() brings the widgets in line with prefs_, busy_
 * and the error text, so a change of state is followed by a rebuild(). Choosing a count spawns
 * update(), which stores it, lets pending backups finish and then runs maintenance. The scope is
 * read once at construction and used for every call to the backup service.
 */
#include "mindmap/dialogs/mind_map_backup_settings.h"

#include "base/await.h"
#include "kit/ui/glass_dropdown.h"
#include "kit/ui/kit_paint.h"
#include "kit/ui/styled_list_item.h"
#include "kit/ui/widget_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace hz::mindmap {

namespace {

QString countText(int count) { return QString::number(count) + QStringLiteral(" 份"); }

// The count selector's face: 54 high, outlined, label above the value, arrow at the right.
class CountFace : public QWidget {
 public:
  // Hands the value label back through `value`, so the owner can change the text later; the label
  // itself belongs to this face.
  CountFace(QLabel** value, QWidget* parent) : QWidget(parent) {
    setFixedHeight(54);
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(14, 0, 14, 0);
    auto* v = new QVBoxLayout();
    v->setSpacing(2);
    auto* label = new QLabel(QStringLiteral("每张导图保留数量"), this);
    label->setTextFormat(Qt::PlainText);
    label->setFont(kit::kitFont(kit::FontSpec{11}));
    kit::followTextColor(label, [](const kit::KitStyle& st) { return st.colors.textCaption; });
    *value = new QLabel(this);
    (*value)->setTextFormat(Qt::PlainText);
    (*value)->setFont(kit::kitFont(kit::FontSpec{15, 500}));
    kit::followTextColor(*value, [](const kit::KitStyle& st) { return st.colors.text; });
    v->addWidget(label);
    v->addWidget(*value);
    h->addLayout(v, 1);
    auto* arrow = new QLabel(this);
    arrow->setTextFormat(Qt::PlainText);
    // The colour is baked into the pixmap, so the arrow has to be rendered again when the theme
    // changes, at the label's own pixel ratio to stay sharp.
    kit::onThemeChange(arrow, [arrow] {
      arrow->setPixmap(kit::kitIconPixmap(kit::KitIcon::ExpandMore, 20, kit::styleFor(arrow).colors.textSecondary,
                                          arrow->devicePixelRatioF()));
    });
    h->addWidget(arrow);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(kit::styleFor(this).colors.field.border.color, 1));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
  }
};

}  // namespace

// Builds all the widgets first and calls load() last, because load() ends in rebuild(), which
// touches the error label, the column, the rows, the selector and the busy bar. Callbacks in deps_
// may be empty and are tested before use.
MindMapBackupSettings::MindMapBackupSettings(Deps deps, QWidget* parent) : QWidget(parent), deps_(std::move(deps)) {
  setObjectName(QStringLiteral("MindMapBackupSettings"));
  // Without a scope callback the scope is empty, and update() then refuses to change anything.
  scope_ = deps_.currentScope ? deps_.currentScope() : QString();
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  error_ = new QLabel(this);
  error_->setTextFormat(Qt::PlainText);
  error_->setWordWrap(true);
  error_->setContentsMargins(16, 16, 16, 16);
  kit::followTextColor(error_, [](const kit::KitStyle& st) { return st.colors.danger; });
  v->addWidget(error_);

  column_ = new QWidget(this);
  auto* c = new QVBoxLayout(column_);
  c->setContentsMargins(0, 0, 0, 0);
  c->setSpacing(0);
  // The subtitle is filled in once the preferences are loaded.
  listRow_ = new kit::StyledListItem(
      {kit::KitIcon::Folder, std::nullopt, QStringLiteral("思维导图本地备份"), QStringLiteral("每张导图保留 2 份 · .qmind 格式")}, column_);
  connect(listRow_, &kit::StyledListItem::tapped, this, [this]() {
    if (deps_.openBackupsPage) deps_.openBackupsPage();
  });
  c->addWidget(listRow_);
  auto* timing = new QLabel(column_);
  timing->setTextFormat(Qt::PlainText);
  auto* timingRow = new kit::StyledListItem({kit::KitIcon::Info, std::nullopt, QStringLiteral("备份时机"),
                                             QStringLiteral("退出思维导图时"), nullptr, timing},
                                            column_);
  c->addWidget(timingRow);

  auto* countHolder = new QWidget(column_);
  auto* ch = new QVBoxLayout(countHolder);
  ch->setContentsMargins(16, 4, 16, 12);
  auto* face = new CountFace(&countValue_, countHolder);
  QList<kit::GlassDropdownItem> items;
  // The item's value is the bare number, which the change handler reads back with toInt(); the
  // text is only for display.
  for (int n : MindMapBackupPreferences::kCounts) items << kit::GlassDropdownItem{n, countText(n)};
  kit::GlassDropdownOptions o;
  o.matchButtonWidth = true;
  // The 2 is just a starting value: rebuild() replaces it with the stored count once the
  // preferences are loaded.
  count_ = new kit::GlassDropdownButton(items, 2, face, std::nullopt, o, countHolder);
  connect(count_, &kit::GlassDropdownButton::changed, this, [this](const QVariant& value) {
    // A choice made while an update is still running is dropped, not queued.
    if (!busy_) work_.spawn(update(value.toInt()), this);
  });
  ch->addWidget(count_);
  c->addWidget(countHolder);

  auto* note = new QLabel(
      QStringLiteral("退出导图时生成 .qmind 版本；编辑期间仅写入崩溃恢复草稿。调低保留数量后会清理较旧的版本。"), column_);
  note->setTextFormat(Qt::PlainText);
  note->setWordWrap(true);
  note->setFont(kit::kitFont(kit::FontSpec{12}));
  kit::followTextColor(note, [](const kit::KitStyle& st) { return st.colors.textCaption; });
  note->setContentsMargins(16, 0, 16, 0);
  c->addWidget(note);
  folderRow_ = new kit::StyledListItem({kit::KitIcon::Folder, std::nullopt, QStringLiteral("打开备份文件夹"),
                                        QStringLiteral("可在文件管理器中找到并打开 .qmind 备份")},
                                       column_);
  connect(folderRow_, &kit::StyledListItem::tapped, this, &MindMapBackupSettings::openFolder);
  c->addWidget(folderRow_);
  busyBar_ = new QLabel(QStringLiteral("…"), column_);
  busyBar_->setFixedHeight(4);
  busyBar_->setAutoFillBackground(true);
  // Followed from the column: a palette set on the bar itself would wake the follower again.
  kit::onThemeChange(column_, [bar = busyBar_] {
    QPalette pal = bar->palette();
    pal.setColor(QPalette::Window, kit::styleFor(bar).colors.primary);
    bar->setPalette(pal);
  });
  c->addWidget(busyBar_);
  c->addSpacing(12);
  v->addWidget(column_);
  load();
}

// Asks isHidden() and not isVisible(): a label inside a page that isn't shown yet is not visible,
// but its error still counts.
QString MindMapBackupSettings::errorText() const { return error_->isHidden() ? QString() : error_->text(); }

// Ends with either preferences and no error, or an error and no preferences. A missing service is
// thrown into the same handler, so it reads like any other failure.
void MindMapBackupSettings::load() {
  try {
    if (!deps_.backups) throw std::runtime_error("备份不可用");
    prefs_ = deps_.backups->preferences(scope_);
    error_->clear();
  } catch (const std::exception& e) {
    prefs_.reset();
    error_->setText(QStringLiteral("备份设置读取失败：") + QString::fromUtf8(e.what()));
  }
  rebuild();
}

// An error hides the whole column, so settings that could not be read are never offered for
// editing.
void MindMapBackupSettings::rebuild() {
  error_->setVisible(!error_->text().isEmpty());
  column_->setVisible(error_->text().isEmpty() && prefs_.has_value());
  busyBar_->setVisible(busy_);
  // Without preferences there is no count to show; the visibility set above is all that applies.
  if (!prefs_) return;
  listRow_->subtitleLabel()->setText(QStringLiteral("每张导图保留 ") + QString::number(prefs_->count) +
                                     QStringLiteral(" 份 · .qmind 格式"));
  countValue_->setText(countText(prefs_->count));
  count_->setValue(prefs_->count);
}

// Applies a new count in steps that each wait for the one before. busy_ is set before the first
// suspension and cleared at the end on success and on failure alike, which keeps two updates from
// overlapping.
base::Task<> MindMapBackupSettings::update(int count) {
  // Stops too when the current scope is no longer the one these preferences were read for, so a
  // count chosen for one scope isn't stored after a switch to another.
  if (busy_ || !prefs_ || !deps_.currentScope || deps_.currentScope() != scope_) co_return;
  // Works on a copy: prefs_, and with it the shown count, keeps the old value until all steps have
  // succeeded. Going from 5 to 3, the rows say 5 while the busy bar shows.
  MindMapBackupPreferences next = *prefs_;
  next.count = count;
  busy_ = true;
  rebuild();
  // The widget may be destroyed during either wait, so members are written afterwards only through
  // this check.
  QPointer<MindMapBackupSettings> self(this);
  try {
    deps_.backups->setPreferences(scope_, next);
    // The queue drains before maintenance starts, so backups still waiting to be written are on
    // disk when maintain() runs.
    QFuture<void> flushed = deps_.backups->flushPending();
    co_await base::waitFor(std::move(flushed));
    QFuture<void> tidied = deps_.backups->maintain(scope_);
    co_await base::waitFor(std::move(tidied));
    if (self) prefs_ = next;
  } catch (const std::exception& e) {
    if (self) {
      // The new count may already be stored when a later step fails, so the preferences are read
      // again instead of assuming the old ones. busy_ is still true here; the rebuild() at the end
      // hides the bar.
      load();
      if (deps_.toastError) deps_.toastError(QStringLiteral("备份设置更新未完成：") + QString::fromUtf8(e.what()));
    }
  }
  if (!self) co_return;
  busy_ = false;
  rebuild();
}

// A missing service or an empty path ends quietly; a thrown error is reported as a toast, if there
// is a callback for it.
void MindMapBackupSettings::openFolder() {
  try {
    if (!deps_.backups) return;
    const QString path = deps_.backups->directoryPath(scope_);
    if (path.isEmpty()) return;
    // A missing callback and one that returns false raise the same error, caught just below.
    if (!deps_.openFolder || !deps_.openFolder(path)) throw std::runtime_error("无法打开备份文件夹");
  } catch (const std::exception& e) {
    if (deps_.toastError) deps_.toastError(QStringLiteral("打开备份文件夹失败：") + QString::fromUtf8(e.what()));
  }
}

}  // namespace hz::mindmap
