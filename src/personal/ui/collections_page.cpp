/*
 * Shows a menu of four study modules and, for the one tapped, a searchable list of its entries.
 * The detail page reads the notes from the store, has them gathered into entries on a worker and
 * keeps the full list; the search only filters that list when it is shown. Cards, the empty
 * message and opening an entry all work on the filtered list, so an index means a position there.
 * Sub-maps open from their own record, other entries through the map of their note.
 */
#include "personal/ui/collections_page.h"

#include "base/await.h"
#include "base/lanes.h"
#include "engine/engine.h"
#include "engine/ui/window_ui.h"
#include "kit/ui/glass_text_field.h"
#include "kit/ui/settings_rows.h"
#include "kit/ui/widget_style.h"
#include "mindmap/settings/qelt_mnemonic.h"
#include "notes/core/note_document_store.h"
#include "notes/core/storage_service.h"
#include "personal/ui/mnemonic_library_page.h"
#include "personal/ui/note_map_opening.h"
#include "personal/ui/settings_scaffold.h"
#include "richtext/core/markdown_table.h"
#include "seams/ui/mind_map_editor_seam.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace hz::personal {

namespace {

// The key does three jobs: it names the menu row, lets moduleRow find that row again, and tells
// the detail page what to gather.
struct ModuleInfo {
  QString key, title, subtitle;
};
const std::vector<ModuleInfo>& modules() {
  static const std::vector<ModuleInfo> all = {
      {QStringLiteral("vok"), QStringLiteral("我的关联"), QStringLiteral("关联延展记录")},
      {QStringLiteral("tesk"), QStringLiteral("我的要点"), QStringLiteral("要点汇整记录")},
      {QStringLiteral("kivrel"), QStringLiteral("我的发散"), QStringLiteral("发散构想记录")},
      {QStringLiteral("ravel"), QStringLiteral("我的推理"), QStringLiteral("推理脉络记录")},
  };
  return all;
}

QLabel* collectionText(const QString& text, QWidget* parent, double size, int weight, bool secondary) {
  auto* l = new QLabel(text, parent);
  l->setTextFormat(Qt::PlainText);
  l->setWordWrap(true);
  l->setFont(kit::kitFont(size, weight));
  kit::followTextColor(l, [secondary](const kit::KitStyle& s) { return secondary ? s.colors.textSecondary : s.colors.text; });
  return l;
}

QString orUnknown(const QString& s, const char* unknown) { return s.isEmpty() ? QString::fromUtf8(unknown) : s; }

// Missing parts are replaced one by one: an entry with only the node X reads 未知书籍 | 未知章节 > X.
QString addressLine(const CollectionEntry& e) {
  return orUnknown(e.book, "未知书籍") + QStringLiteral(" | ") + orUnknown(e.chapter, "未知章节") + QStringLiteral(" > ") +
         orUnknown(e.node, "未知节点");
}

// The table an entry shows as Markdown: table JSON converted, Markdown kept.
QString markdownTable(const CollectionEntry& e) {
  const QString t = entryTable(e);
  // A text such as {"columns": ...} is taken for table JSON and converted, while one that starts
  // with a pipe is returned as it is.
  if (t.startsWith(QLatin1Char('{')) && t.contains(QStringLiteral("columns"))) return richtext::qeltJsonToMdTable(t);
  return t;
}

}  // namespace

CollectionsPage::CollectionsPage(engine::Engine& engine, engine::ui::WindowUi& ui, QWidget* parent)
    : QWidget(parent), engine_(engine), ui_(ui) {
  setObjectName(QStringLiteral("CollectionsPage"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* frame = new SettingsScaffold(QStringLiteral("我的智能学习"), this);
  outer->addWidget(frame);
  auto* group = new kit::SettingsGroup(frame->columnWidget());
  for (const ModuleInfo& m : modules()) {
    kit::SettingsRow* row = group->addRow(m.title, m.subtitle);
    row->setObjectName(m.key);
    row->setChevron(true);
    // The detail page is created on the tap, so each visit reads the notes afresh. The lambda
    // holds its own copy of the module.
    row->setAction([this, m] { ui_.pushNear(this, new CollectionDetailPage(engine_, ui_, m.title, m.key)); });
  }
  frame->column()->addWidget(group);
  frame->column()->addStretch(1);
}

// Looks the row up by its object name and returns nullptr when none matches. The key is not
// normalised here, so the legacy "dorv" does not lead to the "vok" row.
kit::SettingsRow* CollectionsPage::moduleRow(const QString& key) const { return findChild<kit::SettingsRow*>(key); }

// Normalises the key first, because the comparisons with "kivrel" and "ravel" further down expect
// the current names. The widgets must all exist before reload at the end, since the redraw after
// loading uses them.
CollectionDetailPage::CollectionDetailPage(engine::Engine& engine, engine::ui::WindowUi& ui, QString title, QString moduleKey,
                                           QWidget* parent)
    : QWidget(parent), engine_(engine), ui_(ui), moduleKey_(collectionPartKey(moduleKey)) {
  setObjectName(QStringLiteral("CollectionDetailPage"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* frame = new SettingsScaffold(title, this);
  outer->addWidget(frame);
  QWidget* holder = frame->columnWidget();
  kit::GlassTextFieldOptions o;
  o.hintText = QStringLiteral("搜索知识点、考题、章节或笔记...");
  o.prefixIcon = kit::KitIcon::Search;
  o.onChanged = [this](const QString& t) { setSearch(t); };
  search_ = new kit::AppGlassTextField(o, holder);
  search_->setObjectName(QStringLiteral("collectionSearch"));
  frame->column()->addWidget(search_);
  if (moduleKey_ == QLatin1String("kivrel")) {
    auto* banner = new kit::SettingsGroup(holder);
    kit::SettingsRow* row = banner->addRow(QStringLiteral("我的专属口诀库 · 核心资产"),
                                           QStringLiteral("汇聚谐音·联想·关键字·故事·歌诀多元记忆法，支持自定义与导图深度联动"));
    row->setObjectName(QStringLiteral("mnemonicBanner"));
    row->setChevron(true);
    row->setAction([this] {
      auto* library = engine_.find<mindmap::QeltMnemonicService>();
      if (!library) return;
      auto* page = new MnemonicLibraryPage(ui_, *library);
      QPointer<CollectionDetailPage> self(this);
      // Tied to the destruction of the library page, so the list is loaded again however that page
      // was closed.
      connect(page, &QObject::destroyed, this, [self] {
        if (self) self->reload();
      });
      ui_.pushNear(this, page);
    });
    frame->column()->addWidget(banner);
  }
  status_ = collectionText(QStringLiteral("正在加载…"), holder, 14, 400, true);
  status_->setAlignment(Qt::AlignCenter);
  status_->setObjectName(QStringLiteral("collectionStatus"));
  frame->column()->addWidget(status_);
  listHolder_ = new QWidget(holder);
  list_ = new QVBoxLayout(listHolder_);
  list_->setContentsMargins(0, 0, 0, 0);
  list_->setSpacing(10);
  frame->column()->addWidget(listHolder_);
  frame->column()->addStretch(1);
  reload();
}

void CollectionDetailPage::reload() { engine_.spawn(load(), this); }

// Works in three steps: read the notes, gather them on a worker, then show the result. The page
// can be deleted during either wait, so self is checked after both. A store that is missing or
// throws leads to an empty list, not to an endless loading text.
base::Task<> CollectionDetailPage::load() {
  QPointer<CollectionDetailPage> self(this);
  loading_ = true;
  std::vector<CollectionNote> notes;
  if (auto* store = engine_.find<notes::StorageService>()) {
    try {
      std::vector<notes::ListingEntry> all = co_await store->getAllLocalContent();
      for (notes::ListingEntry& e : all)
        notes.push_back({e.address.bookTitle, e.address.chapterTitle, e.address.nodeTitle, std::move(e.content)});
    } catch (...) {
      // An unreadable store lists nothing.
    }
  }
  if (!self) co_return;
  // Decoding every map is the long part: it runs on a worker.
  const QString module = moduleKey_;
  // The notes are moved into the lambda and the module key is a copy, so the worker touches
  // nothing that belongs to the page.
  auto gather = [module, notes = std::move(notes)] { return gatherCollection(module, notes); };
  QFuture<std::vector<CollectionEntry>> gathering = engine_.executor().io().run(std::move(gather));
  std::vector<CollectionEntry> gathered = co_await base::waitFor(gathering);
  if (!self) co_return;
  entries_ = std::move(gathered);
  // Cleared before redraw, because emptyText returns nothing and the status keeps its loading text
  // while the flag is set.
  loading_ = false;
  redraw();
  Q_EMIT loaded();
}

// Filters anew on each call and leaves entries_ untouched. If the query matches only entries_[1]
// and entries_[3], these become cards entry0 and entry1, and open(1) opens entries_[3].
std::vector<CollectionEntry> CollectionDetailPage::shown() const { return searchCollection(entries_, query_); }

void CollectionDetailPage::setSearch(const QString& text) {
  // Ends the loop between field and page: setText below may report the change back to this method,
  // which then finds the query already stored. For that, query_ has to be set before the field is.
  // When the user types, the field already holds the text and is not written again.
  if (query_ == text) return;
  query_ = text;
  if (search_->text() != text) search_->setText(text);
  // During a load the new query is only stored; the redraw at the end of load applies it.
  if (!loading_) redraw();
}

QString CollectionDetailPage::emptyText() const {
  if (loading_ || !shown().empty()) return {};
  // A query of blanks alone counts as no query, so it gets the message for an empty module and not
  // the one for a search without hits.
  if (!query_.trimmed().isEmpty()) return QStringLiteral("未找到匹配的条目");
  return moduleKey_ == QLatin1String("kivrel") ? QStringLiteral("暂无已标注的章节口诀，可点击上方卡片进入口诀库录入")
                                               : QStringLiteral("暂无内容");
}

QWidget* CollectionDetailPage::entryCard(int index) const {
  return listHolder_->findChild<QWidget*>(QStringLiteral("entry%1").arg(index));
}

void CollectionDetailPage::redraw() {
  while (QLayoutItem* item = list_->takeAt(0)) {
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }
  const std::vector<CollectionEntry> items = shown();
  // Entries of this module are maps, so their cards have only the head, marked as a sub-map or a
  // chapter map; the body with text and table is built for the other modules.
  const bool reasoning = moduleKey_ == QLatin1String("ravel");
  for (int i = 0; i < static_cast<int>(items.size()); ++i) {
    const CollectionEntry& e = items[static_cast<size_t>(i)];
    auto* card = new kit::SettingsGroup(listHolder_);
    card->setObjectName(QStringLiteral("entry%1").arg(i));
    const QString kind = reasoning ? (e.isSubMap ? QStringLiteral(" (机制推导)") : QStringLiteral(" (章节导图)")) : QString();
    kit::SettingsRow* head = card->addRow(orUnknown(e.topic, "未知主题"), addressLine(e) + kind);
    head->setObjectName(QStringLiteral("entryHead"));
    head->setChevron(true);
    head->setAction([this, i] { open(i); });
    if (!reasoning) {
      // Only the text before and after the table is used from the split. The table itself comes
      // from markdownTable, as the entry may carry it as separate data; a table inside the text is
      // thus cut out of the text and not shown twice.
      const SplitText split = separateMarkdownTable(e.annotationText);
      const QString table = markdownTable(e);
      auto* body = new QWidget(card);
      auto* v = new QVBoxLayout(body);
      v->setContentsMargins(16, 0, 16, 12);
      if (!split.before.isEmpty()) v->addWidget(collectionText(split.before, body, 14, 400, false));
      if (!table.isEmpty()) {
        v->addWidget(collectionText(QStringLiteral("归纳对比表"), body, 13, 700, false));
        // Created empty and filled last: collectionText sets the plain format, so the switch to
        // Markdown comes before the table text is set.
        auto* t = collectionText(QString(), body, 13, 400, false);
        t->setObjectName(QStringLiteral("entryTable"));
        t->setTextFormat(Qt::MarkdownText);
        t->setTextInteractionFlags(Qt::TextSelectableByMouse);
        t->setText(table);
        v->addWidget(t);
      }
      if (!split.after.isEmpty()) v->addWidget(collectionText(split.after, body, 14, 400, false));
      if (split.before.isEmpty() && split.after.isEmpty() && table.isEmpty()) v->addWidget(collectionText(QStringLiteral("暂无详细内容"), body, 13, 400, true));
      card->layout()->addWidget(body);
    }
    list_->addWidget(card);
  }
  const QString empty = emptyText();
  status_->setText(loading_ ? QStringLiteral("正在加载…") : empty);
  status_->setVisible(loading_ || !empty.isEmpty());
}

void CollectionDetailPage::open(int index) {
  const std::vector<CollectionEntry> items = shown();
  if (index < 0 || index >= static_cast<int>(items.size())) return;
  // Refers to the local copy of the filtered list and is valid only until this method returns;
  // what the coroutines below need is therefore copied into them.
  const CollectionEntry& e = items[static_cast<size_t>(index)];
  if (e.isSubMap) {
    // A logic sub-map opens from its own record.
    auto* store = engine_.find<notes::StorageService>();
    if (!store) return;
    QPointer<CollectionDetailPage> self(this);
    // The lambda captures nothing and gets everything as parameters. The lambda object is gone
    // after this statement, so captures would dangle once the coroutine waits, whereas parameters
    // are copied into its frame.
    engine_.spawn([](QPointer<CollectionDetailPage> self, notes::StorageService* store, engine::Engine* engine,
                     engine::ui::WindowUi* ui, CollectionEntry e) -> base::Task<> {
      std::optional<QString> doc;
      try {
        doc = co_await store->loadSubMap(e.subMapId);
      } catch (...) {
      }
      if (!self) co_return;
      // A failed read, a missing record and a blank one all end in the same message.
      if (!doc || doc->trimmed().isEmpty()) {
        ui->showToast(QStringLiteral("暂未找到该机制推导数据"), kit::ToastKind::Warning);
        co_return;
      }
      auto* editors = engine->find<seams::MindMapEditorSeam>();
      if (!editors) co_return;
      seams::MindMapEditorParams p;
      p.content = *doc;
      p.title = e.topic;
      p.themeColor = QColor::fromRgba(0xFF00796B);
      if (!e.book.isEmpty()) p.bookTitle = e.book;
      p.chapterTitle = e.chapter;
      if (auto* documents = notes::NoteDocuments::of(*engine)) p.store = documents->openSubMap(e.subMapId);
      if (std::unique_ptr<QWidget> page = editors->createEditor(std::move(p))) ui->pushNear(self, page.release());
    }(self, store, &engine_, &ui_, e), this);
    return;
  }
  NoteMapTarget t;
  t.book = e.book;
  t.chapter = e.chapter;
  t.node = e.node;
  // A note address without a node still gets a title: with an empty node and the topic T the
  // editor is titled T, while t.node stays empty.
  t.title = e.node.isEmpty() ? e.topic : e.node;
  t.mapText = e.mapText;
  // Annotation entries hand over their topic so that the map can open at it; an entry of the ravel
  // module stands for a whole map and has no such place.
  if (!e.isSubMap && moduleKey_ != QLatin1String("ravel")) t.focusTopic = e.topic;
  t.themeColor = moduleKey_ == QLatin1String("ravel") ? QColor(Qt::darkBlue) : QColor();
  // Built like the coroutine above, without captures; the target is moved in, and the page is
  // checked before its pointer is handed on.
  engine_.spawn([](engine::Engine* engine, engine::ui::WindowUi* ui, QPointer<CollectionDetailPage> self, NoteMapTarget t) -> base::Task<> {
    if (!self) co_return;
    base::Task<bool> opening = openNoteMap(*engine, *ui, self.data(), std::move(t));
    co_await std::move(opening);
  }(&engine_, &ui_, this, std::move(t)), this);
}

}  // namespace hz::personal
