/*
 * Shows one notes collection as subject cards that unfold into note rows, and downloads, opens and
 * deletes the notes. The first show starts runLoad, which reads the catalog, scans for local
 * copies and then builds the cards; a card's rows are made when it is first expanded. The set
 * downloaded_, the path downloading_ and the fraction progress_ are the state behind the rows, and
 * refreshRow draws a row from them, so a change to them needs a refresh. One download runs at a
 * time, and its progress is the single progress_ value.
 */
#include "materials/ui/notes_catalog_page.h"

#include "materials/core/material_files.h"

#include "base/await.h"
#include "base/lanes.h"
#include "base/describe_exception.h"
#include "base/log.h"
#include "kit/ui/kit_paint.h"
#include "kit/ui/fit_text.h"
#include "kit/ui/medical_disclaimer_banner.h"
#include "kit/ui/tap_card.h"
#include "kit/ui/widget_style.h"
#include "materials/ui/materials_dialogs.h"
#include "materials/ui/materials_widgets.h"
#include "notes/core/content_cloud_service.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace hz::materials {

namespace {

// Base shades for status text; they pass through readableTextOn before use, so the shade on screen
// may differ.
const QColor kGreen(0xFF16A34A);
const QColor kGrey(0xFF6B7280);

// The noun begins with a space because it is appended straight to a number; module is the name
// given to the issue report.
struct PageTexts {
  QString title;
  QString noun;  // " 篇精读手稿"
  QString notice;
  QString module;
};

// A collection other than handwritten gets the featured texts.
PageTexts textsOf(NotesCollection c) {
  if (c == NotesCollection::handwritten)
    return {QStringLiteral("手写笔记专区"), QStringLiteral(" 篇精读手稿"),
            QStringLiteral("作者个人研读笔记手稿 · 仅供学习参考交流 · 不构成任何诊疗建议"), QStringLiteral("手写笔记专区")};
  return {QStringLiteral("精选笔记专栏"), QStringLiteral(" 篇精选笔记"),
          QStringLiteral("精选临床与基础学科原稿 · 免费开放研读 · 批注实时云端保存与本地缓存"), QStringLiteral("精选笔记专栏")};
}

QLabel* badge(const QString& text, QWidget* parent) {
  QLabel* l = statusLabel(text, parent, 10, 700, kGreen);
  l->setObjectName(QStringLiteral("notesBadge"));
  return l;
}

class Spinner : public QWidget {
 public:
  explicit Spinner(QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->addStretch(1);
    auto* busy = new QProgressBar(this);
    // An empty range turns the bar into Qt's endless busy indicator, as the scan reports no
    // progress.
    busy->setRange(0, 0);
    busy->setMaximumWidth(160);
    busy->setTextVisible(false);
    column->addWidget(busy, 0, Qt::AlignHCenter);
    column->addStretch(1);
  }
};

}  // namespace

NotesCatalogPage::NotesCatalogPage(MaterialsContext context, NotesCatalogService* service, Scan scan, QWidget* parent)
    : QWidget(parent), ctx_(std::move(context)), service_(service), scan_(std::move(scan)) {
  setObjectName(QStringLiteral("NotesCatalogPage"));
  // The default scan captures the two directories as strings, not the service or the page, because
  // it runs on another lane while the page may go away.
  if (!scan_) {
    const QString cache = service_->cacheDir();
    const QString seed = service_->seedDir();
    scan_ = [cache, seed](std::vector<NoteCategoryGroup> categories) { return cachedNoteRelPaths(categories, cache, seed); };
  }
  const PageTexts t = textsOf(collection());
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  // The catalog is not loaded yet, so the subtitle starts with zero subjects and files; buildBody
  // sets the real counts.
  bar_ = new MaterialTopBar(t.title, headerLine(), QStringLiteral("报告问题"), this);
  connect(bar_->backButton(), &QToolButton::clicked, this, [this] {
    if (ctx_.back) ctx_.back(this);
  });
  connect(bar_->reportButton(), &QToolButton::clicked, this, [this] {
    if (ctx_.report) ctx_.report(this, textsOf(collection()).module, QString());
  });
  column->addWidget(bar_);
  stack_ = new QStackedWidget(this);
  spinner_ = new Spinner(stack_);
  spinner_->setObjectName(QStringLiteral("notesLoading"));
  stack_->addWidget(spinner_);
  column->addWidget(stack_, 1);
  auto* scroll = new QScrollArea(stack_);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* content = new QWidget(scroll);
  list_ = new QVBoxLayout(content);
  list_->setContentsMargins(16, 4, 16, 16);
  list_->setSpacing(10);
  scroll->setWidget(content);
  scroll_ = scroll;
  stack_->addWidget(scroll);
  stack_->setCurrentWidget(spinner_);
}

void NotesCatalogPage::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // A page is shown again each time it comes back into view. Loading twice would add a second set
  // of cards, since buildBody does not remove earlier ones.
  if (started_) return;
  started_ = true;
  if (ctx_.spawn) ctx_.spawn(runLoad(), this);
}

// Counts over the subjects of all categories: two subjects with 4 and 2 files give "共 2 门学科 · 6"
// followed by the collection's noun.
QString NotesCatalogPage::headerLine() const {
  int subjects = 0;
  int files = 0;
  for (const NoteSubjectGroup* s : allSubjects(categories_)) {
    ++subjects;
    files += int(s->files.size());
  }
  return QStringLiteral("共 %1 门学科 · %2").arg(subjects).arg(files) + textsOf(collection()).noun;
}

// Ends by building the body whether the scan worked or not. With a lane the scan runs there and
// the coroutine waits; without one it runs right here and blocks until done.
base::Task<> NotesCatalogPage::runLoad() {
  std::vector<NoteCategoryGroup> categories = service_->loadCatalog();
  QSet<QString> paths;
  try {
    if (ctx_.lane) {
      // A local copy, so that the job on the lane captures no page pointer. The categories are
      // copied into it as well, as the original is moved into the page below.
      Scan scan = scan_;
      QFuture<QSet<QString>> future = ctx_.lane->run([scan, categories]() { return scan(categories); });
      paths = co_await base::waitFor(std::move(future));
    } else {
      paths = scan_(categories);
    }
  } catch (...) {
    // A failed scan shows the catalog with nothing marked as downloaded rather than a
    // spinner that never ends.
    base::logLine(service_->traits().logTag + QStringLiteral(" 扫描本地副本失败: ") +
                  base::describeException(std::current_exception()));
    paths.clear();
  }
  // Must be in place before buildBody, whose cards keep pointers to the groups inside categories_.
  categories_ = std::move(categories);
  // Adds to the set instead of replacing it, so paths already marked stay marked.
  downloaded_ += paths;
  loading_ = false;
  buildBody();
  Q_EMIT loaded();
}

// Meant to run once, after categories_ has its final content: replacing or changing that vector
// later would leave the group pointers in cards_ dangling.
void NotesCatalogPage::buildBody() {
  bar_->subtitleLabel()->setText(headerLine());
  auto* content = list_->parentWidget();
  list_->addWidget(new kit::MedicalDisclaimerBanner(textsOf(collection()).notice, {}, content));
  list_->addSpacing(4);
  cards_.clear();
  for (const NoteSubjectGroup* group : allSubjects(categories_)) {
    SubjectCard sc;
    sc.group = group;
    auto* card = new MaterialCard(CardFill::Plain, content);
    card->setObjectName(QStringLiteral("notesSubjectCard"));
    auto* box = new QVBoxLayout(card);
    box->setContentsMargins(12, 10, 12, 10);
    // Captured in place of a reference, which the growth of cards_ could invalidate. It is the
    // size before push_back, hence this card's position.
    const size_t index = cards_.size();
    auto* head = new kit::TapCard([this, index] {
      SubjectCard& c = cards_[index];
      // The body's visibility is itself the expanded state, so a tap asks for the opposite.
      setSubjectExpanded(c.group->name, !c.body->isVisible());
    }, card);
    head->setObjectName(QStringLiteral("notesSubjectHead"));
    auto* headRow = new QHBoxLayout(head);
    headRow->setContentsMargins(0, 0, 0, 0);
    headRow->addWidget(new GlyphBox(QStringLiteral("册"), head, {}, 36));
    auto* texts = new QVBoxLayout();
    auto* titleRow = new QHBoxLayout();
    titleRow->addWidget(themedLabel(group->name, head, 15, 700, TextRole::Title));
    if (collection() == NotesCollection::featured) titleRow->addWidget(badge(QStringLiteral("免费专享"), head));
    titleRow->addStretch(1);
    texts->addLayout(titleRow);
    QLabel* sub = themedLabel(QString::number(group->files.size()) + textsOf(collection()).noun + QStringLiteral(" · 共 ") +
                                  QString::number(group->totalSizeMB(), 'f', 1) + QStringLiteral(" MB"),
                              head, 12, 400, TextRole::Caption);
    sub->setObjectName(QStringLiteral("notesSubjectSubtitle"));
    texts->addWidget(sub);
    headRow->addLayout(texts, 1);
    sc.arrow = themedLabel(QStringLiteral("⌄"), head, 16, 500, TextRole::Body);
    headRow->addWidget(sc.arrow);
    box->addWidget(head);
    sc.body = new QWidget(card);
    sc.rows = new QVBoxLayout(sc.body);
    sc.rows->setContentsMargins(0, 4, 0, 0);
    sc.rows->setSpacing(2);
    // Hidden explicitly, or it would appear together with the card.
    sc.body->hide();
    box->addWidget(sc.body);
    sc.card = card;
    // Stores a copy, so the fields of sc have to be filled before this point.
    cards_.push_back(sc);
    list_->addWidget(card);
  }
  list_->addStretch(1);
  stack_->setCurrentWidget(scroll_);
}

void NotesCatalogPage::setSubjectExpanded(const QString& subject, bool expanded) {
  for (SubjectCard& c : cards_) {
    if (c.group->name != subject) continue;
    // Rows are built once, on the first expansion. Collapsing just hides them, so they keep their
    // state and later refreshes still reach them.
    if (expanded && !c.built) buildRows(c);
    c.body->setVisible(expanded);
    c.arrow->setText(expanded ? QStringLiteral("⌃") : QStringLiteral("⌄"));
    return;
  }
}

// Null for an unknown subject, and for any subject until loading has finished.
QWidget* NotesCatalogPage::subjectCard(const QString& subject) const {
  for (const SubjectCard& c : cards_)
    if (c.group->name == subject) return c.card;
  return nullptr;
}

// Makes the widgets of a subject's rows and records them by relPath, the key under which
// refreshRow and the row accessors find them.
void NotesCatalogPage::buildRows(SubjectCard& card) {
  card.built = true;
  card.rows->addWidget(kit::thinDivider(card.body));
  for (const NoteFileItem& note : card.group->files) {
    notes_.insert(note.relPath, note);
    Row r;
    // The handler holds its own copy of the note, so it does not depend on the catalog's storage.
    auto* row = new kit::TapCard([this, note] { openNote(note); }, card.body);
    row->setObjectName(QStringLiteral("notesFileRow"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(4, 6, 4, 6);
    r.icon = new QLabel(row);
    r.icon->setFont(kit::kitFont(11, 700));
    // A fixed width keeps the titles aligned when the text changes between "PDF" and the tick.
    r.icon->setFixedWidth(28);
    r.icon->setAlignment(Qt::AlignCenter);
    line->addWidget(r.icon);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    auto* titleRow = new QHBoxLayout();
    auto* title = new kit::AdaptiveTitleText(note.title, 14, 600, 2, 0.8, row);
    kit::followTextColor(title, [](const kit::KitStyle& s) { return s.colors.text; });
    titleRow->addWidget(title, 1);
    if (collection() == NotesCollection::featured) titleRow->addWidget(badge(QStringLiteral("免费精选"), row));
    texts->addLayout(titleRow);
    r.bar = new QProgressBar(row);
    // Steps of a tenth of a percent make the bar move more smoothly than the whole percent in the
    // text.
    r.bar->setRange(0, 1000);
    r.bar->setTextVisible(false);
    r.bar->setMaximumHeight(4);
    texts->addWidget(r.bar);
    r.subtitle = new QLabel(row);
    r.subtitle->setTextFormat(Qt::PlainText);
    r.subtitle->setFont(kit::kitFont(12, 400));
    texts->addWidget(r.subtitle);
    line->addLayout(texts, 1);
    r.trailing = themedLabel(QString(), row, 13, 700, TextRole::Title);
    line->addWidget(r.trailing);
    r.remove = new QToolButton(row);
    r.remove->setText(QStringLiteral("🗑"));
    r.remove->setToolTip(QStringLiteral("删除本地下载"));
    r.remove->setAutoRaise(true);
    connect(r.remove, &QToolButton::clicked, this, [this, note] { deleteNote(note); });
    line->addWidget(r.remove);
    r.chevron = themedLabel(QStringLiteral("›"), row, 16, 500, TextRole::Body);
    line->addWidget(r.chevron);
    r.widget = row;
    rows_.insert(note.relPath, r);
    card.rows->addWidget(row);
    // Has to follow the insert into rows_, or the lookup finds nothing and the row stays without
    // its texts, colours and visibility.
    refreshRow(note);
  }
}

// Redraws one row from the page's state. With progress_ at 0.2567 the text says 25% and the bar
// stands at 256 of 1000, as both casts cut off the fraction.
void NotesCatalogPage::refreshRow(const NoteFileItem& note) {
  auto it = rows_.find(note.relPath);
  // A subject that was never expanded has no rows; buildRows will draw the current state when it
  // makes them.
  if (it == rows_.end()) return;
  const Row& r = *it;
  const bool downloading = downloading_ == note.relPath;
  const bool downloaded = downloaded_.contains(note.relPath);
  const int percent = int(progress_ * 100);
  r.icon->setText(downloaded ? QStringLiteral("✔") : QStringLiteral("PDF"));
  kit::setTextColor(r.icon, kit::readableTextOn(r.icon, downloaded ? kGreen : kGrey));
  r.bar->setVisible(downloading);
  r.bar->setValue(int(progress_ * 1000));
  if (downloading) {
    r.subtitle->setText(QStringLiteral("正在下载 %1%").arg(percent));
    kit::setTextColor(r.subtitle, kit::styleFor(r.subtitle).colors.textCaption);
  } else {
    r.subtitle->setText(noteSizeText(note.sizeMB) + QStringLiteral(" · ") +
                        (downloaded ? QStringLiteral("已下载") : QStringLiteral("未下载")));
    kit::setTextColor(r.subtitle, kit::readableTextOn(r.subtitle, downloaded ? kGreen : kGrey));
  }
  r.trailing->setVisible(downloading);
  r.trailing->setText(QStringLiteral("%1%").arg(percent));
  // Deleting is offered for a downloaded note, and not while that note is being fetched.
  r.remove->setVisible(!downloading && downloaded);
  r.chevron->setVisible(!downloading);
}

void NotesCatalogPage::refreshRows() {
  // notes_ is filled by buildRows, so this covers the subjects expanded so far.
  for (const NoteFileItem& note : notes_) refreshRow(note);
}

// For a path without a built row, value() gives a default Row, so these accessors return null.
QWidget* NotesCatalogPage::row(const QString& relPath) const { return rows_.value(relPath).widget; }
QLabel* NotesCatalogPage::rowSubtitle(const QString& relPath) const { return rows_.value(relPath).subtitle; }
QLabel* NotesCatalogPage::rowTrailing(const QString& relPath) const { return rows_.value(relPath).trailing; }
QProgressBar* NotesCatalogPage::rowBar(const QString& relPath) const { return rows_.value(relPath).bar; }
QToolButton* NotesCatalogPage::rowDelete(const QString& relPath) const { return rows_.value(relPath).remove; }
QLabel* NotesCatalogPage::rowIcon(const QString& relPath) const { return rows_.value(relPath).icon; }

void NotesCatalogPage::openNote(const NoteFileItem& note) {
  // While one note downloads, a tap on another is turned away with a toast, even if that other
  // note is already on disk.
  if (downloading_ && *downloading_ != note.relPath) {
    if (ctx_.toast) ctx_.toast(QStringLiteral("正在下载其他手稿，请稍候..."), kit::ToastKind::Warning);
    return;
  }
  if (downloading_) return;  // the same note is already on its way
  // Checked before the state is set: with nothing to run the task, downloading_ would never be
  // cleared and would block later taps.
  if (!ctx_.spawn) return;
  // A note already marked as downloaded shows no progress, but still goes through runOpen to get
  // its file path.
  if (!downloaded_.contains(note.relPath)) {
    downloading_ = note.relPath;
    progress_ = 0.0;  // each attempt starts from nothing
    refreshRow(note);
  }
  ctx_.spawn(runOpen(note), this);
}

// Fetches the file if needed and opens it. The note is taken by value so that it lives in the
// coroutine frame across the wait, whatever becomes of the caller's copy.
base::Task<> NotesCatalogPage::runOpen(NoteFileItem note) {
  QPointer<NotesCatalogPage> self(this);
  ByteProgress onProgress = [self, note](qint64 received, qint64 total) {
    // Progress can arrive after the page is gone, which the QPointer detects. An unknown total
    // would mean dividing by zero, so the bar then stays where it is.
    if (!self || total <= 0) return;
    // 512 of 2048 bytes give 0.25; more bytes than announced stop at 1.0.
    self->progress_ = std::clamp(double(received) / double(total), 0.0, 1.0);
    self->refreshRow(note);
  };
  QString failure;
  QString file;
  try {
    auto preparing = service_->prepareNoteFile(note, onProgress);
    file = co_await preparing;
  } catch (const notes::NoteAccessException& e) {
    // The service's own message reaches the user as it is; other exceptions get a general text.
    failure = e.message();
  } catch (...) {
    failure = QStringLiteral("加载手稿失败，请检查网络后重试");
  }
  // Cleared on success and failure alike, and before refreshRow, which would otherwise still draw
  // the row as downloading.
  downloading_.reset();
  if (failure.isEmpty()) downloaded_.insert(note.relPath);
  refreshRow(note);
  // Sent after a failure too, whereas downloadedChanged below follows success alone.
  Q_EMIT openEnded();
  if (!failure.isEmpty()) {
    if (ctx_.toast) ctx_.toast(failure, kit::ToastKind::Error);
    co_return;
  }
  Q_EMIT downloadedChanged();
  const ValuablePdfItem item = noteEditorItem(collection(), note);
  // Handwritten notes always go to the editor. Featured ones go there if they are large tables,
  // otherwise to the reader.
  const bool inEditor = collection() == NotesCollection::handwritten || isLargeTable(note);
  QWidget* page = nullptr;
  const base::Json source = noteSource(collection(), note);
  if (inEditor && ctx_.openEditor) page = ctx_.openEditor(this, item, file, source);
  if (!inEditor && ctx_.openReader) page = ctx_.openReader(this, item, file, source);
  // Null when the callback is unset or the page could not be opened; there is then no closing to
  // watch.
  if (!page) co_return;
  // Looks at the disk again when the opened page closes and marks the note if a copy is there; it
  // never removes a mark. With this page as context, Qt drops the connection if the catalog goes
  // first.
  connect(page, &QObject::destroyed, this, [this, note] {
    if (service_->isNoteCachedLocally(note)) {
      downloaded_.insert(note.relPath);
      refreshRow(note);
    }
  });
}

void NotesCatalogPage::deleteNote(const NoteFileItem& note) {
  if (ctx_.spawn) ctx_.spawn(runDelete(note), this);
}

base::Task<> NotesCatalogPage::runDelete(NoteFileItem note) {
  // Tested before asking, so the user is not made to confirm a deletion that has nothing to
  // delete.
  if (!service_->hasDownloadedCopy(note)) {
    if (ctx_.toast) ctx_.toast(QStringLiteral("这篇笔记没有可删除的本地下载"), kit::ToastKind::Normal);
    co_return;
  }
  auto asking = confirmDeleteDownloadedCopy(this, noteSizeText(note.sizeMB), note.title);
  const bool confirmed = co_await asking;
  if (!confirmed) co_return;
  try {
    service_->deleteDownloadedCopy(note);
    // The mark goes only when no local copy remains. The default scan is given both a cache and a
    // seed directory, so removing the download need not leave the note without a file.
    if (!service_->isNoteCachedLocally(note)) downloaded_.remove(note.relPath);
    refreshRow(note);
    Q_EMIT downloadedChanged();
    if (ctx_.toast) ctx_.toast(QStringLiteral("已删除本地下载"), kit::ToastKind::Success);
  } catch (...) {
    // A throw from the deletion lands here before the mark is removed, so the row still shows the
    // note as downloaded and the user can try again.
    if (ctx_.toast) ctx_.toast(QStringLiteral("删除失败，请重试"), kit::ToastKind::Error);
  }
}

}  // namespace hz::materials
