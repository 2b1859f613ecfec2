/*
 * Asks the user what to add to the space and hands the answer to WorkspaceSources. Each dialog
 * function awaits its dialog, checks through QPointer that what it needs still exists, and starts
 * the adding flow with sources.run(), so the work belongs to the sources object and not to the
 * dialog. The first dialog only yields an option number, which runAddSourceOption turns into the
 * next dialog or the file picker. MindMapPicker keeps its candidates, filter, search text and
 * selected keys as its state, and every change of them ends in rebuild(), which derives the
 * widgets anew.
 */
#include "assistant/panes_ui/add_source_dialog.h"

#include "assistant/chat/assistant_chat.h"
#include "assistant/panes/workspace_sources.h"
#include "assistant/panes_ui/workspace_left_pane.h"
#include "kit/core/kit_style.h"
#include "kit/ui/glass_dialog.h"
#include "kit/ui/glass_dropdown.h"
#include "kit/ui/glass_text_field.h"
#include "kit/ui/kit_paint.h"
#include "kit/ui/widget_style.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace hz::assistant {

namespace sa = source_adding;

namespace {

QString spaceTitleOr(const WorkspaceSources& sources, const QString& fallback) {
  const auto& notebook = sources.chat().activeNotebook();
  return notebook ? notebook->title : fallback;
}

// Empty text for a record that is no object, lacks the key or holds null there. The key is looked
// up first, so record[key] is read only when it exists.
QString field(const base::Json& record, const char* key) {
  if (!record.is_object() || !record.contains(key) || record[key].is_null()) return {};
  return base::jsonValueText(record[key]);
}

// One option of the add dialog: a tinted icon box, title, subtitle and a chevron.
class OptionTile : public QWidget {
 public:
  OptionTile(const QString& icon, const QColor& color, const QString& title, const QString& subtitle,
             std::function<void()> onTap, QWidget* parent = nullptr)
      : QWidget(parent), color_(color), onTap_(std::move(onTap)) {
    setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    auto* box = new QLabel(icon, this);
    box->setFixedSize(36, 36);
    box->setAlignment(Qt::AlignCenter);
    row->addWidget(box);
    auto* texts = new QVBoxLayout;
    auto* t = new QLabel(title, this);
    t->setObjectName(QStringLiteral("optionTitle"));
    t->setFont(kit::kitFont(14.5, 600));
    auto* s = new QLabel(subtitle, this);
    s->setFont(kit::kitFont(12));
    s->setWordWrap(true);
    texts->addWidget(t);
    texts->addWidget(s);
    row->addLayout(texts, 1);
    row->addWidget(new QLabel(QStringLiteral("›"), this));
    title_ = title;
  }
  QString title() const { return title_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(kit::roundedPath(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14), kit::withAlpha(color_, 0.08));
  }
  // Acts on release and only inside the tile, so a press can be taken back by dragging off it. The
  // plain labels on top leave mouse events unhandled, and these then reach the tile.
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onTap_) onTap_();
  }

 private:
  QColor color_;
  std::function<void()> onTap_;
  QString title_;
};

// A picker row: a tap anywhere on it toggles its key.
class SourcePickerRow : public QWidget {
 public:
  // The selected state is fixed for the row's life; a toggle shows because rebuild() makes new
  // rows.
  SourcePickerRow(std::function<void()> onTap, bool selected, QWidget* parent)
      : QWidget(parent), onTap_(std::move(onTap)), selected_(selected) {
    setCursor(Qt::PointingHandCursor);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const kit::KitColors c = kit::styleFor(this).colors;
    // The half-pixel inset puts the centre of the 1-pixel border on pixel centres, which keeps it
    // sharp and inside the widget.
    const QPainterPath path = kit::roundedPath(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12);
    if (selected_) {
      p.fillPath(path, kit::withAlpha(c.primary, c.dark ? 0.2 : 0.1));
      p.setPen(QPen(kit::withAlpha(c.primary, 0.6), 1));
      p.drawPath(path);
    } else {
      p.fillPath(path, c.dark ? QColor(255, 255, 255, 10) : QColor(0xF8, 0xFA, 0xFC));
    }
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onTap_) onTap_();
  }

 private:
  std::function<void()> onTap_;
  bool selected_;
};

base::Task<std::vector<sa::PickedFile>> pickWithDialog(QWidget* parent) {
  QStringList patterns;
  for (const QString& ext : sa::acceptedExtensions()) patterns << QStringLiteral("*.") + ext;
  // This call blocks until the file dialog closes, so the coroutine never suspends here. An
  // extension "pdf" has become the pattern "*.pdf"; cancelling gives an empty list and so an empty
  // result.
  const QStringList paths = QFileDialog::getOpenFileNames(parent, QString(), QString(),
                                                          QStringLiteral("资料 (%1)").arg(patterns.join(u' ')));
  std::vector<sa::PickedFile> out;
  for (const QString& path : paths) {
    const QFileInfo info(path);
    out.push_back({info.fileName(), path, info.size()});
  }
  co_return out;
}

}  // namespace

// ---- The add dialog ----

base::Task<> showAddSourceDialog(QWidget* context, WorkspaceSources& sources, AddSourceDeps deps) {
  // Either the page or the sources may be destroyed while the dialog is open; both are checked
  // after the await, before the next step uses them.
  QPointer<QWidget> page(context);
  QPointer<WorkspaceSources> guard(&sources);
  const QString title = spaceTitleOr(sources, QStringLiteral("当前科目"));
  const kit::GlassDialogBuilder builder = [title](kit::GlassDialogRoute& route) -> QWidget* {
    auto* r = &route;
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("addSourceOptions"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    auto* intro = new QLabel(
        QStringLiteral("支持添加外部教材课件或直接挂载云空间思维导图。勾选任意来源后即可针对性提问、生成测验或闪卡。"), content);
    intro->setWordWrap(true);
    column->addWidget(intro);
    struct Option {
      QString icon;
      QColor color;
      QString title;
      QString subtitle;
    };
    const QColor primary = kit::styleFor(content).colors.primary;
    const Option options[4] = {
        {QStringLiteral("🌲"), primary, QStringLiteral("选择云空间 / 本地思维导图"),
         QStringLiteral("从您的科目导图库中勾选添加，出题与闪卡自动同步对应科目")},
        {QStringLiteral("⇪"), QColor(0xFF3B82F6), QStringLiteral("上传外部资料文件"),
         QStringLiteral("支持 PDF、PPTX、PPT、Word、Excel、TXT、Markdown")},
        {QStringLiteral("🔗"), QColor(0xFF7C3AED), QStringLiteral("网页 / 视频链接"),
         QStringLiteral("网页文章、公众号文章、B 站视频（读字幕）")},
        {QStringLiteral("📋"), QColor(0xFF0D9488), QStringLiteral("粘贴文字 / 课堂讲义"),
         QStringLiteral("直接粘贴复制的病例、文献摘要或重点笔记")},
    };
    // The index is the dialog's answer and is later cast to AddSourceOption, so the order of the
    // options must match the enum's values: a tap on the third tile closes with 2, which has to be
    // Link. Reordering one side alone would open the wrong flow.
    for (int i = 0; i < 4; ++i) {
      auto* tile = new OptionTile(options[i].icon, options[i].color, options[i].title, options[i].subtitle,
                                  [r, i] { r->close(QVariant(i)); }, content);
      tile->setObjectName(QStringLiteral("addSourceOption%1").arg(i));
      column->addWidget(tile);
    }
    auto* close = new kit::AppGlassDialogAction(QStringLiteral("关闭"), [r] { r->close(); });
    return new kit::AppGlassAlertDialog(QStringLiteral("添加来源至「%1」").arg(title), content, QList<QWidget*>{close});
  };
  const auto answer = co_await kit::showAppGlassDialog(context, builder);
  // The close button passes no number, so it ends here like a dismissed dialog.
  if (!page || !guard || !answer || !answer->canConvert<int>()) co_return;
  co_await runAddSourceOption(page, sources, static_cast<AddSourceOption>(answer->toInt()), std::move(deps));
}

base::Task<> runAddSourceOption(QWidget* context, WorkspaceSources& sources, AddSourceOption option,
                                AddSourceDeps deps) {
  switch (option) {
    case AddSourceOption::MindMaps:
      co_await showMindMapPickerDialog(context, sources);
      break;
    case AddSourceOption::Files: {
      QPointer<WorkspaceSources> guard(&sources);
      std::vector<sa::PickedFile> picked;
      if (deps.pickFiles) picked = co_await deps.pickFiles(context);
      else picked = co_await pickWithDialog(context);
      // Only this case checks the guard itself, since the other dialogs do so before they start
      // anything. An empty pick, as after a cancel, starts no flow and shows no message.
      if (guard && !picked.empty()) sources.run(sources.addFiles(std::move(picked)));
      break;
    }
    case AddSourceOption::Link:
      co_await showAddLinkSourceDialog(context, sources);
      break;
    case AddSourceOption::PastedText:
      co_await showPasteTextSourceDialog(context, sources);
      break;
  }
}

// ---- Link ----

base::Task<> showAddLinkSourceDialog(QWidget* context, WorkspaceSources& sources) {
  QPointer<WorkspaceSources> guard(&sources);
  // Lives in the coroutine's frame and is filled by reference on every edit, so the text is still
  // there when the dialog and its field are gone. The frame outlasts the dialog because it awaits
  // the answer.
  QString typed;
  const kit::GlassDialogBuilder builder = [&typed](kit::GlassDialogRoute& route) -> QWidget* {
    auto* r = &route;
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    kit::GlassTextFieldOptions o;
    o.hintText = QStringLiteral("粘贴链接（分享文案里带着链接也可以）");
    o.minLines = 1;
    o.maxLines = 3;
    o.multiline = true;
    o.autofocus = true;
    o.onChanged = [&typed](const QString& t) { typed = t; };
    auto* f = new kit::AppGlassTextField(o, content);
    f->setObjectName(QStringLiteral("linkField"));
    column->addWidget(f);
    auto* note = new QLabel(
        QStringLiteral("网页取正文；B 站视频取字幕，没有公开字幕时只能取标题和简介；需要登录才能看的页面取不到，可以复制正文用「粘贴文字」添加。"),
        content);
    note->setWordWrap(true);
    note->setFont(kit::kitFont(12));
    column->addWidget(note);
    auto* cancel = new kit::AppGlassDialogAction(QStringLiteral("取消"), [r] { r->close(QVariant(false)); });
    auto* add = new kit::AppGlassDialogAction(QStringLiteral("添加"), [r] { r->close(QVariant(true)); }, true);
    return new kit::AppGlassAlertDialog(QStringLiteral("添加网页 / 视频链接"), content, QList<QWidget*>{cancel, add});
  };
  const auto answer = co_await kit::showAppGlassDialog(context, builder);
  if (!guard || !answer || !answer->toBool()) co_return;
  // addLink takes the text by value, so its task keeps a copy after this frame ends. An empty text
  // is passed on too, and addLink answers it with its warning.
  sources.run(sources.addLink(typed));
}

// ---- Pasted text ----

base::Task<> showPasteTextSourceDialog(QWidget* context, WorkspaceSources& sources) {
  QPointer<WorkspaceSources> guard(&sources);
  QString title;
  QString body;
  const kit::GlassDialogBuilder builder = [&title, &body](kit::GlassDialogRoute& route) -> QWidget* {
        auto* r = &route;
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        kit::GlassTextFieldOptions t;
        t.hintText = QStringLiteral("资料标题（例如：心力衰竭最新指南要点）");
        t.onChanged = [&title](const QString& s) { title = s; };
        auto* tf = new kit::AppGlassTextField(t, content);
        tf->setObjectName(QStringLiteral("pasteTitleField"));
        column->addWidget(tf);
        kit::GlassTextFieldOptions b;
        b.hintText = QStringLiteral("在此粘贴讲义、病例或文献正文内容...");
        b.minLines = 5;
        b.maxLines = 7;
        b.onChanged = [&body](const QString& s) { body = s; };
        auto* bf = new kit::AppGlassTextField(b, content);
        bf->setObjectName(QStringLiteral("pasteBodyField"));
        column->addWidget(bf);
        auto* cancel = new kit::AppGlassDialogAction(QStringLiteral("取消"), [r] { r->close(QVariant(false)); });
        auto* add = new kit::AppGlassDialogAction(QStringLiteral("添加至空间"), [r] { r->close(QVariant(true)); }, true);
        return new kit::AppGlassAlertDialog(QStringLiteral("粘贴文字 / 讲义来源"), content, QList<QWidget*>{cancel, add});
      };
  const auto answer = co_await kit::showAppGlassDialog(context, builder);
  // A blank body ends without a message, even after the add button. A blank title is let through,
  // because addPastedText has pastedTitle choose one.
  if (!guard || !answer || !answer->toBool() || body.trimmed().isEmpty()) co_return;
  sources.run(sources.addPastedText(title, body));
}

// ---- Mind maps ----

void MindMapPicker::paintEvent(QPaintEvent*) {
  QPainter p(this);
  kit::paintDialogCard(p, this, 20);
}

MindMapPicker::MindMapPicker(std::vector<base::Json> candidates, QString spaceTitle, WorkspaceSources& sources,
                             QWidget* parent)
    : QWidget(parent), candidates_(std::move(candidates)), sources_(sources) {
  setObjectName(QStringLiteral("mindMapPicker"));
  // Set before the subjects button is built, which takes it as its first value.
  filter_ = sa::initialFilter(candidates_, spaceTitle);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(20, 20, 20, 20);
  column->setSpacing(10);
  auto* header = new QHBoxLayout;
  title_ = new QLabel(QStringLiteral("选择思维导图添加至「%1」").arg(spaceTitle.isEmpty() ? QStringLiteral("当前空间") : spaceTitle), this);
  title_->setFont(kit::kitFont(15, 700));
  title_->setWordWrap(true);
  header->addWidget(title_, 1);
  refresh_ = new QPushButton(QStringLiteral("刷新云空间"), this);
  refresh_->setObjectName(QStringLiteral("pickerRefresh"));
  kit::useTintedPill(refresh_, kit::colorsFor(this).primary());
  connect(refresh_, &QPushButton::clicked, this, [this] {
    if (syncing_) return;
    // The lambda captures nothing and takes the picker as a parameter: a coroutine copies its
    // parameters into its frame, whereas captures would stay in the temporary lambda and die with
    // it. The QPointer also covers a picker that is closed before the task starts.
    sources_.run([](QPointer<MindMapPicker> self) -> base::Task<> {
      if (self) co_await self->refresh();
    }(this));
  });
  header->addWidget(refresh_);
  column->addLayout(header);

  auto* tools = new QHBoxLayout;
  kit::GlassTextFieldOptions o;
  o.hintText = QStringLiteral("搜索科目或思维导图名称...");
  o.prefixIcon = kit::KitIcon::Search;
  o.onChanged = [this](const QString& t) { setSearch(t); };
  search_ = new kit::AppGlassTextField(o, this);
  search_->setObjectName(QStringLiteral("pickerSearch"));
  tools->addWidget(search_, 1);
  subjectLabel_ = new QLabel(this);
  subjectLabel_->setMaximumWidth(100);
  subjectsButton_ = new kit::GlassDropdownButton({}, filter_, subjectLabel_);
  subjectsButton_->setParent(this);
  subjectsButton_->setObjectName(QStringLiteral("pickerSubjects"));
  connect(subjectsButton_, &kit::GlassDropdownButton::changed, this, [this](const QVariant& v) { setFilter(v.toString()); });
  tools->addWidget(subjectsButton_);
  column->addLayout(tools);

  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  // The bounds keep the dialog's height steady: a short list still fills 240 pixels, a long one
  // scrolls from 340 on.
  scroll->setMinimumHeight(240);
  scroll->setMaximumHeight(340);
  list_ = new QWidget;
  listLayout_ = new QVBoxLayout(list_);
  listLayout_->setContentsMargins(0, 0, 0, 0);
  listLayout_->setSpacing(6);
  scroll->setWidget(list_);
  column->addWidget(scroll, 1);
  empty_ = new QLabel(QStringLiteral("暂无匹配的思维导图，可点击右上角「刷新云空间」"), this);
  empty_->setObjectName(QStringLiteral("pickerEmpty"));
  empty_->setAlignment(Qt::AlignCenter);
  column->addWidget(empty_);

  auto* actions = new QHBoxLayout;
  cancel_ = new kit::AppGlassDialogAction(QStringLiteral("取消"), [this] { Q_EMIT cancelRequested(); }, false, false, this);
  cancel_->setObjectName(QStringLiteral("pickerCancel"));
  add_ = new kit::AppGlassDialogAction(QString(), [this] {
    if (!selected_.isEmpty()) Q_EMIT addRequested();
  }, true, false, this);
  add_->setObjectName(QStringLiteral("pickerAdd"));
  actions->addWidget(cancel_, 1);
  actions->addWidget(add_, 1);
  column->addLayout(actions);
  // Comes last because it writes to the button, label, list and actions created above.
  rebuild();
}

QString MindMapPicker::titleText() const { return title_->text(); }

// Taken from all candidates and not from the visible ones, so searching does not shrink the
// subject menu.
QStringList MindMapPicker::subjects() const { return sa::extractSubjects(candidates_); }

void MindMapPicker::setFilter(const QString& subject) {
  filter_ = subject;
  rebuild();
}

void MindMapPicker::setSearch(const QString& text) {
  // Trimmed, so a search of blanks counts as empty.
  search_text_ = text.trimmed();
  rebuild();
}

void MindMapPicker::toggleKey(const QString& key) {
  if (selected_.contains(key)) selected_.remove(key);
  else selected_.insert(key);
  rebuild();
}

std::vector<base::Json> MindMapPicker::selectedRecords() const {
  std::vector<base::Json> out;
  // Goes through all candidates, not just the visible rows: two maps ticked under one subject are
  // still returned, and still counted on the button, after the filter moves to another. The result
  // follows the candidates' order, not the order of the taps.
  for (const base::Json& r : candidates_)
    if (selected_.contains(sa::keyOfNote(r))) out.push_back(r);
  return out;
}

base::Task<> MindMapPicker::refresh() {
  // The picker can be closed during the await; no member may be touched afterwards until this
  // pointer has been checked.
  QPointer<MindMapPicker> self(this);
  syncing_ = true;
  rebuild();
  std::optional<std::vector<base::Json>> merged;
  try {
    // The candidates are passed as a copy, so the rows stay usable while the cloud is read.
    // Selected keys are not reset, and a refreshed record with the same key stays ticked.
    merged = co_await sources_.refreshedCandidates(candidates_);
  } catch (const std::exception&) {
    // The candidates stay as they were, without a message.
  }
  if (!self) co_return;
  if (merged) candidates_ = std::move(*merged);
  syncing_ = false;
  rebuild();
}

void MindMapPicker::rebuild() {
  const QStringList subjectList = subjects();
  // A subject can vanish with a refresh; falling back to all subjects keeps the button from
  // showing a filter that its menu does not offer.
  if (!subjectList.contains(filter_)) filter_ = sa::kAllSubjects;
  QList<kit::GlassDropdownItem> items;
  for (const QString& s : subjectList)
    items.push_back({s, s, s == sa::kAllSubjects ? std::nullopt : std::optional<kit::KitIcon>(kit::KitIcon::Folder)});
  subjectsButton_->setItems(items);
  subjectsButton_->setValue(filter_);
  subjectLabel_->setText(QStringLiteral("📁 %1 ▾").arg(filter_));
  refresh_->setText(syncing_ ? QStringLiteral("同步中...") : QStringLiteral("刷新云空间"));
  refresh_->setEnabled(!syncing_);

  visible_ = sa::visibleRecords(candidates_, filter_, search_text_);
  // takeAt hands over the layout item, which is deleted here apart from its widget. The trailing
  // stretch is an item without a widget, hence the check.
  while (QLayoutItem* item = listLayout_->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      // Deleted later because rebuild() can be running inside this very row's mouse handler, by
      // way of toggleKey; deleting at once would destroy the callback still being executed. Hiding
      // first takes the old row off the screen meanwhile.
      w->deleteLater();
    }
    delete item;
  }
  for (const base::Json& r : visible_) {
    // The key ties a row to its record across rebuilds. A record with book "内科", no chapter and
    // node "心衰" has the key "内科::::心衰".
    const QString key = sa::keyOfNote(r);
    auto* row = new SourcePickerRow([this, key] { toggleKey(key); }, selected_.contains(key), list_);
    row->setObjectName(QStringLiteral("pickerRow"));
    row->setProperty("noteKey", key);
    auto* h = new QHBoxLayout(row);
    h->addWidget(new QLabel(QStringLiteral("🌲"), row));
    auto* texts = new QVBoxLayout;
    auto* node = new QLabel(field(r, "nodeTitle"), row);
    node->setFont(kit::kitFont(13.5, 600));
    texts->addWidget(node);
    texts->addWidget(new QLabel(sa::pickerSubtitle(r), row));
    h->addLayout(texts, 1);
    auto* toggle = new CheckToggle(20, row);
    toggle->setObjectName(QStringLiteral("pickerToggle"));
    toggle->setChecked(selected_.contains(key));
    // The toggle reports its taps by its own signal, so it is wired to the same key as the row
    // around it.
    connect(toggle, &CheckToggle::tapped, this, [this, key] { toggleKey(key); });
    h->addWidget(toggle);
    listLayout_->addWidget(row);
  }
  // Takes up the spare height, so a few rows stay at the top instead of spreading over the scroll
  // area.
  listLayout_->addStretch(1);
  empty_->setVisible(visible_.empty());
  add_->setText(QStringLiteral("添加已选 (%1)").arg(selected_.size()));
  add_->setEnabled(!selected_.isEmpty());
}

base::Task<> showMindMapPickerDialog(QWidget* context, WorkspaceSources& sources) {
  QPointer<QWidget> page(context);
  QPointer<WorkspaceSources> guard(&sources);
  // Loaded before the dialog opens, so nothing appears until the local or cloud maps have been
  // read; the page may be gone by then, which the next line checks.
  std::vector<base::Json> candidates = co_await sources.mindMapCandidates();
  if (!page || !guard) co_return;
  const auto& notebook = sources.chat().activeNotebook();
  const QString spaceTitle = notebook ? notebook->title : QString();
  std::vector<base::Json> picked;
  kit::GlassDialogOptions options;
  options.maxWidth = 560;
  const kit::GlassDialogBuilder builder = [&](kit::GlassDialogRoute& route) -> QWidget* {
        auto* r = &route;
        auto* picker = new MindMapPicker(candidates, spaceTitle, sources);
        QObject::connect(picker, &MindMapPicker::cancelRequested, r, [r] { r->close(); });
        QObject::connect(picker, &MindMapPicker::addRequested, r, [r, picker, &picked] {
          // Copied out before closing, since the picker belongs to the dialog and cannot be asked
          // after the await. The captured variable is in this coroutine's frame, which waits for
          // the answer.
          picked = picker->selectedRecords();
          r->close(QVariant(true));
        });
        return picker;
      };
  const auto answer = co_await kit::showAppGlassDialog(page, builder, options);
  if (!guard || !answer || !answer->toBool() || picked.empty()) co_return;
  sources.run(sources.addMindMaps(std::move(picked)));
}

}  // namespace hz::assistant
