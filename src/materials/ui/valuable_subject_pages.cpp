/*
 * Builds two pages over the table catalog: a home with one tile for all tables and one per
 * subject, and a detail list that a tapped tile pushes through the context. The detail page keeps
 * a set of downloaded ids, and its cards are redrawn from that set and the saving flag. Scanning,
 * copying and deleting are coroutines given to the context's spawn together with the page. A
 * generation counter, raised by scans and deletes, decides whether a finished scan still applies.
 * The context's callbacks are tested before use, so a page whose context lacks some of them still
 * shows.
 */
#include "materials/ui/valuable_subject_pages.h"

#include "materials/core/material_files.h"

#include "base/await.h"
#include "base/lanes.h"
#include "kit/ui/kit_paint.h"
#include "kit/ui/fit_text.h"
#include "kit/ui/widget_style.h"
#include "materials/core/valuable_pdf_service.h"
#include "materials/ui/materials_dialogs.h"
#include "materials/ui/materials_widgets.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace hz::materials {

namespace {

const QColor kDownloadedGreen(0xFF16A34A);
const QColor kNotDownloadedGrey(0xFF6B7280);

// Returns the scroll area and hands the content's layout back through inner. Callers get the
// content widget as inner->parentWidget() and make it the parent of their cards.
QScrollArea* scrollColumn(QWidget* page, QVBoxLayout** inner) {
  auto* scroll = new QScrollArea(page);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* content = new QWidget(scroll);
  *inner = new QVBoxLayout(content);
  (*inner)->setContentsMargins(16, 4, 16, 16);
  (*inner)->setSpacing(12);
  // QScrollArea wants the content's layout in place before this call, and owns the content from
  // here on.
  scroll->setWidget(content);
  return scroll;
}

QPushButton* actionButton(const QString& text, QWidget* parent, bool filled) { return new PillButton(text, parent, filled); }

// Which items have a downloaded copy, checked off the window's thread.
base::Task<QSet<QString>> downloadedOf(ValuablePdfService* service, std::vector<ValuablePdfItem> items, base::Lane* lane) {
  // Captures its own copy of the items, so the scan on the lane shares no list with the page. The
  // service is held as a plain pointer and must outlive the scan.
  auto scan = [service, items]() {
    QSet<QString> ids;
    for (const ValuablePdfItem& item : items)
      if (service->hasDownloadedCopy(item)) ids.insert(item.id);
    return ids;
  };
  // Without a lane the scan runs inline and blocks the current thread while the copies are
  // checked.
  if (!lane) co_return scan();
  QFuture<QSet<QString>> future = lane->run(scan);
  co_return co_await base::waitFor(std::move(future));
}

}  // namespace

// ---- The catalog's home ----

ValuableSubjectHierarchyPage::ValuableSubjectHierarchyPage(MaterialsContext context, QWidget* parent)
    : QWidget(parent), ctx_(std::move(context)) {
  setObjectName(QStringLiteral("ValuableSubjectHierarchyPage"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  bar_ = new MaterialTopBar(QStringLiteral("各学科总结大表 · 学科矩阵"), QStringLiteral("%1 大医学学科 · %2 份独家考点大表").arg(valuableSubjects().size()).arg(valuablePdfCatalog().size()),
                            QStringLiteral("报告大表问题"), this);
  connect(bar_->backButton(), &QToolButton::clicked, this, [this] {
    if (ctx_.back) ctx_.back(this);
  });
  connect(bar_->reportButton(), &QToolButton::clicked, this, [this] {
    if (ctx_.report) ctx_.report(this, QStringLiteral("总结大表"), QString());
  });
  column->addWidget(bar_);
  QVBoxLayout* inner = nullptr;
  column->addWidget(scrollColumn(this, &inner), 1);
  QWidget* content = inner->parentWidget();

  const std::vector<ValuablePdfItem>& catalog = valuablePdfCatalog();
  // The lambda's catalog is a copy of the vector, although the local is a reference. Each tap
  // copies it again into openSubject, so the tile can be tapped repeatedly.
  all_ = buildTile(content, QStringLiteral("全部考点大表总览"), QStringLiteral("包含全科 %1 份医学高清大表矩阵速查与研读").arg(valuablePdfCatalog().size()),
                   int(catalog.size()), QStringLiteral("▦"), [this, catalog] { openSubject(QStringLiteral("全部考点大表"), catalog); });
  all_->setObjectName(QStringLiteral("valuableAllTile"));
  inner->addWidget(all_);
  inner->addWidget(themedLabel(QStringLiteral("学科分类矩阵"), content, 15, 700, TextRole::Title));
  for (const QString& subject : valuableSubjects()) {
    // A subject without tables still gets a tile: the folder glyph, an empty subtitle and a count
    // of 0. Otherwise the first table lends its icon, and titles A and B make the subtitle "A、B".
    const std::vector<ValuablePdfItem> items = valuableItemsOf(subject);
    QStringList titles;
    for (const ValuablePdfItem& item : items) titles << item.title;
    const QString glyph = items.empty() ? QStringLiteral("📁") : items.front().icon;
    QWidget* tile = buildTile(content, subject, titles.join(QStringLiteral("、")), int(items.size()), glyph,
                              [this, subject, items] { openSubject(subject, items); });
    tile->setObjectName(QStringLiteral("valuableSubjectTile"));
    // Subject names must be distinct: a repeated one would show two tiles but leave only the later
    // one in the map.
    tiles_.insert(subject, tile);
    inner->addWidget(tile);
  }
  inner->addStretch(1);
}

// Lays out glyph, title over subtitle, count chip and arrow in one row. Only the text column has a
// stretch, so it takes the spare width and the chip and arrow stay at the right edge.
QWidget* ValuableSubjectHierarchyPage::buildTile(QWidget* parent, const QString& title, const QString& subtitle, int count,
                                                 const QString& glyph, std::function<void()> onTap) {
  auto* tile = new MaterialCard(CardFill::Plain, parent);
  tile->onTap = std::move(onTap);
  tile->setCursor(Qt::PointingHandCursor);
  auto* row = new QHBoxLayout(tile);
  row->setContentsMargins(14, 12, 14, 12);
  row->setSpacing(12);
  row->addWidget(new GlyphBox(glyph, tile));
  auto* texts = new QVBoxLayout();
  texts->setSpacing(2);
  texts->addWidget(themedLabel(title, tile, 15, 700, TextRole::Title));
  auto* sub = new kit::FitOrHideText(subtitle, 2, {}, tile);
  sub->setFont(kit::kitFont(12, 400));
  kit::followTextColor(sub, [](const kit::KitStyle& s) { return s.colors.textCaption; });
  texts->addWidget(sub);
  row->addLayout(texts, 1);
  QLabel* chip = themedLabel(QString::number(count) + QStringLiteral(" 份大表"), tile, 12, 600, TextRole::Body);
  chip->setObjectName(QStringLiteral("valuableCountChip"));
  row->addWidget(chip);
  row->addWidget(themedLabel(QStringLiteral("›"), tile, 18, 500, TextRole::Body));
  return tile;
}

// Finds the chip by the object name buildTile gives it, so both strings must change together. A
// null tile, or a widget without such a chip, gives null.
QLabel* ValuableSubjectHierarchyPage::countChip(QWidget* tile) const {
  return tile ? tile->findChild<QLabel*>(QStringLiteral("valuableCountChip")) : nullptr;
}

void ValuableSubjectHierarchyPage::openSubject(const QString& subjectName, std::vector<ValuablePdfItem> items) {
  // Tested before the page is created: the new page has no parent, so without a push callback
  // nothing would take it over.
  if (!ctx_.push) return;
  ctx_.push(this, new ValuableSubjectDetailPage(ctx_, subjectName, std::move(items)));
}

// ---- One subject's tables ----

ValuableSubjectDetailPage::ValuableSubjectDetailPage(MaterialsContext context, QString subjectName,
                                                     std::vector<ValuablePdfItem> items, QWidget* parent)
    : QWidget(parent), ctx_(std::move(context)), subject_(std::move(subjectName)), items_(std::move(items)) {
  setObjectName(QStringLiteral("ValuableSubjectDetailPage"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  bar_ = new MaterialTopBar(subject_, QStringLiteral("共 %1 份总结大表 · 支持涂写批注与另存副本").arg(items_.size()),
                            QStringLiteral("报告大表问题"), this);
  connect(bar_->backButton(), &QToolButton::clicked, this, [this] {
    if (ctx_.back) ctx_.back(this);
  });
  connect(bar_->reportButton(), &QToolButton::clicked, this, [this] {
    if (ctx_.report) ctx_.report(this, QStringLiteral("总结大表 · ") + subject_, QString());
  });
  column->addWidget(bar_);
  QVBoxLayout* inner = nullptr;
  column->addWidget(scrollColumn(this, &inner), 1);
  QWidget* content = inner->parentWidget();

  for (const ValuablePdfItem& item : items_) {
    auto* card = new MaterialCard(CardFill::Plain, content);
    card->setObjectName(QStringLiteral("valuableItemCard"));
    auto* box = new QVBoxLayout(card);
    box->setContentsMargins(14, 12, 14, 12);
    box->setSpacing(6);
    auto* head = new QHBoxLayout();
    head->addWidget(new GlyphBox(item.icon, card));
    auto* texts = new QVBoxLayout();
    texts->addWidget(themedLabel(item.title, card, 15, 700, TextRole::Title));
    auto* chips = new QHBoxLayout();
    chips->addWidget(themedLabel(item.subject, card, 11, 600, TextRole::Caption));
    // Collects the widgets that refreshCards changes later; the rest of the card stays as built
    // here.
    Card parts;
    parts.size = statusLabel(item.sizeText, card, 11, 500, kNotDownloadedGrey);
    chips->addWidget(parts.size);
    chips->addStretch(1);
    texts->addLayout(chips);
    head->addLayout(texts, 1);
    box->addLayout(head);
    QLabel* description = themedLabel(item.description, card, 12, 400, TextRole::Body);
    description->setWordWrap(true);
    box->addWidget(description);
    auto* actions = new QHBoxLayout();
    actions->addStretch(1);
    parts.remove = new QToolButton(card);
    parts.remove->setText(QStringLiteral("🗑"));
    parts.remove->setToolTip(QStringLiteral("删除本地下载"));
    parts.remove->setAutoRaise(true);
    // The lambda holds its own copy of the item, as do the two below, so a click does not depend
    // on the loop variable.
    connect(parts.remove, &QToolButton::clicked, this, [this, item] { deleteDownloaded(item); });
    parts.copy = actionButton(QStringLiteral("另存副本到科目"), card, false);
    connect(parts.copy, &QPushButton::clicked, this, [this, item] { saveCopy(item); });
    parts.open = actionButton(QStringLiteral("✎ 研读批注"), card, true);
    connect(parts.open, &QPushButton::clicked, this, [this, item] { openItem(item); });
    actions->addWidget(parts.remove);
    actions->addWidget(parts.copy);
    actions->addWidget(parts.open);
    box->addLayout(actions);
    // Item ids must be unique within the list: a second card with the same id would replace this
    // entry, and the first would no longer be refreshed.
    cards_.insert(item.id, parts);
    inner->addWidget(card);
  }
  inner->addStretch(1);
  // Needs cards_ to be filled. The downloaded set is still empty, so this first pass hides the
  // delete buttons until the scan started next reports.
  refreshCards();
  refreshDownloaded();
}

// An unknown id yields a default Card, so these four accessors then return null.
QLabel* ValuableSubjectDetailPage::sizeLabel(const QString& id) const { return cards_.value(id).size; }
QToolButton* ValuableSubjectDetailPage::deleteButton(const QString& id) const { return cards_.value(id).remove; }
QPushButton* ValuableSubjectDetailPage::saveCopyButton(const QString& id) const { return cards_.value(id).copy; }
QPushButton* ValuableSubjectDetailPage::openButton(const QString& id) const { return cards_.value(id).open; }

// Redraws each card from downloaded_ and saving_, so callers change those first and then call
// this. An item must have its entry in cards_, since the widgets are used without a null test. A
// size text of "12 MB" becomes "12 MB · 已下载" in the green tone once its id is in the set, and the
// delete button appears.
void ValuableSubjectDetailPage::refreshCards() {
  for (const ValuablePdfItem& item : items_) {
    const Card& c = cards_.value(item.id);
    const bool downloaded = downloaded_.contains(item.id);
    c.size->setText(downloaded ? item.sizeText + QStringLiteral(" · 已下载") : item.sizeText);
    kit::setTextColor(c.size, kit::readableTextOn(c.size, downloaded ? kDownloadedGreen : kNotDownloadedGrey));
    c.remove->setVisible(downloaded);
    // One save at a time for the whole page: the copy buttons of all cards are disabled, not just
    // the one clicked.
    c.copy->setEnabled(!saving_);
  }
}

// Starts a new scan without cancelling one under way; the older one is discarded by its number
// when it ends.
void ValuableSubjectDetailPage::refreshDownloaded() {
  if (ctx_.spawn && ctx_.valuable) ctx_.spawn(runRefresh(), this);
}

base::Task<> ValuableSubjectDetailPage::runRefresh() {
  // The number is taken before the first wait. If scans 1 and 2 overlap and 2 ends first, scan 1
  // wakes with 1 against a counter of 2 and leaves the page as it is.
  const int generation = ++refreshGeneration_;
  auto scanning = downloadedOf(ctx_.valuable, items_, ctx_.lane);
  QSet<QString> ids;
  try {
    ids = co_await scanning;
  } catch (...) {
    co_return;  // the shown state stays
  }
  // Scans run off the window's thread and may end out of order: only the latest counts.
  if (generation != refreshGeneration_) co_return;
  // Replaces the whole set, so ids whose copy has gone since the last scan lose their mark too.
  downloaded_ = std::move(ids);
  refreshCards();
  Q_EMIT downloadedChanged();
}

void ValuableSubjectDetailPage::openItem(const ValuablePdfItem& item) {
  // The editor gets the table alone and prepares its file itself (download with progress);
  // once it is closed the downloaded marks are read again.
  QWidget* editor = ctx_.openEditor ? ctx_.openEditor(this, item, QString(), summaryTableSource(item)) : nullptr;
  // With the page as the connection's context, an editor that outlives the page no longer calls
  // into it.
  if (editor) connect(editor, &QObject::destroyed, this, [this] { refreshDownloaded(); });
}

void ValuableSubjectDetailPage::saveCopy(const ValuablePdfItem& item) {
  // Turns away a click during a running save. The flag goes up only after the user confirms, so
  // runSaveCopy tests it again.
  if (saving_ || !ctx_.spawn) return;
  ctx_.spawn(runSaveCopy(item), this);
}

// The item is taken by value because the coroutine is suspended while the dialog is open, and a
// reference could dangle by then.
base::Task<> ValuableSubjectDetailPage::runSaveCopy(ValuablePdfItem item) {
  auto asking = confirmSaveCopy(this, item.title, item.subject);
  const bool confirmed = co_await asking;
  // saving_ was not yet set while the question was open, so another save may have started
  // meanwhile.
  if (!confirmed || saving_ || !ctx_.valuable) co_return;
  saving_ = true;
  refreshCards();
  auto saving = ctx_.valuable->saveCopyAsSubjectFolderNote(item);
  const bool ok = co_await saving;
  // Cleared before the redraw, which reads the flag to enable the copy buttons again.
  saving_ = false;
  refreshCards();
  if (ctx_.toast) {
    if (ok) ctx_.toast(QStringLiteral("已成功将副本存入【") + item.subject + QStringLiteral("】文件夹"), kit::ToastKind::Success);
    else ctx_.toast(QStringLiteral("另存副本失败，请稍后重试"), kit::ToastKind::Error);
  }
  // Runs after a failed save as well, so the marks follow what is stored now.
  refreshDownloaded();
}

void ValuableSubjectDetailPage::deleteDownloaded(const ValuablePdfItem& item) {
  if (ctx_.spawn) ctx_.spawn(runDelete(item), this);
}

base::Task<> ValuableSubjectDetailPage::runDelete(ValuablePdfItem item) {
  auto asking = confirmDeleteDownloadedCopy(this, item.sizeText, item.title);
  const bool confirmed = co_await asking;
  // Declining leaves both the file and the marks untouched.
  if (!confirmed || !ctx_.valuable) co_return;
  try {
    // If this throws, the lines after it are skipped: the id stays marked and the error toast is
    // shown.
    ctx_.valuable->deleteDownloadedCopy(item);
    ++refreshGeneration_;  // a scan from before the delete must not bring it back
    // The set is edited directly, so the mark goes at once without waiting for a new scan.
    downloaded_.remove(item.id);
    refreshCards();
    Q_EMIT downloadedChanged();
    if (ctx_.toast) ctx_.toast(QStringLiteral("已删除本地下载"), kit::ToastKind::Success);
  } catch (...) {
    if (ctx_.toast) ctx_.toast(QStringLiteral("删除失败，请重试"), kit::ToastKind::Error);
  }
}

}  // namespace hz::materials
