/*
 * Keeps an in-memory copy of the mnemonic library and shows it as a list that can be searched and
 * filtered. The library is the source of truth: save and remove write to it and then call load,
 * which reads everything back into all_ and ends in redraw. A search or a filter change sets
 * query_ or filter_ and goes straight to redraw, which rebuilds the chips and the rows from
 * shown(). Adding, editing and deleting start in dialogs that call save or remove once confirmed.
 */
#include "personal/ui/mnemonic_library_page.h"

#include "base/describe_exception.h"
#include "base/log.h"
#include "engine/ui/window_ui.h"
#include "kit/ui/flow_layout.h"
#include "kit/ui/glass_dialog.h"
#include "kit/ui/glass_text_field.h"
#include "kit/ui/page_parts.h"
#include "kit/ui/settings_rows.h"
#include "kit/ui/widget_style.h"
#include "personal/ui/settings_scaffold.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QUuid>
#include <QVBoxLayout>

namespace hz::personal {

using mindmap::MnemonicCategoryType;
using mindmap::QeltMnemonic;

// Built on first use and kept for the life of the program, so references to its rows stay valid.
// The row order is the order of the filter chips and of the dialog's buttons, and the last row
// also serves as the fallback of mnemonicCategory.
const std::vector<MnemonicCategoryInfo>& mnemonicCategories() {
  static const std::vector<MnemonicCategoryInfo> all = {
      {MnemonicCategoryType::homophone, QStringLiteral("homophone"), QStringLiteral("谐音记忆"), QStringLiteral("🔤"), 0xFF0284C7},
      {MnemonicCategoryType::association, QStringLiteral("association"), QStringLiteral("联想记忆"), QStringLiteral("🧠"), 0xFF7C3AED},
      {MnemonicCategoryType::keyword, QStringLiteral("keyword"), QStringLiteral("关键字法"), QStringLiteral("🔑"), 0xFF059669},
      {MnemonicCategoryType::story, QStringLiteral("story"), QStringLiteral("故事记忆"), QStringLiteral("📖"), 0xFFEA580C},
      {MnemonicCategoryType::jingle, QStringLiteral("jingle"), QStringLiteral("顺口溜歌诀"), QStringLiteral("⚡"), 0xFFDB2777},
  };
  return all;
}

const MnemonicCategoryInfo& mnemonicCategory(MnemonicCategoryType type) {
  for (const auto& c : mnemonicCategories())
    if (c.type == type) return c;
  // An unlisted type is shown as the last row, jingle, so callers get a usable reference and need
  // no null check.
  return mnemonicCategories().back();
}

// Both tests must pass: the category, when a filter is given, and the query, which may occur in
// the keyword, the content or the specialty. The query is trimmed and lower-cased, so " ABC "
// finds "abc"; a blank one matches every record. The order of the input is kept.
std::vector<QeltMnemonic> filterMnemonics(const std::vector<QeltMnemonic>& all, const QString& query,
                                         std::optional<MnemonicCategoryType> filter) {
  const QString q = query.trimmed().toLower();
  std::vector<QeltMnemonic> out;
  for (const QeltMnemonic& m : all) {
    if (filter && m.categoryType() != *filter) continue;
    if (!q.isEmpty() && !m.keyword.toLower().contains(q) && !m.content.toLower().contains(q) && !m.specialty.toLower().contains(q))
      continue;
    out.push_back(m);
  }
  return out;
}

namespace {

}  // namespace

MnemonicLibraryPage::MnemonicLibraryPage(engine::ui::WindowUi& ui, mindmap::QeltMnemonicService& library, QWidget* parent)
    : QWidget(parent), ui_(ui), library_(library) {
  setObjectName(QStringLiteral("MnemonicLibraryPage"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* frame = new SettingsScaffold(QStringLiteral("我的口诀与记忆法库"), this);
  outer->addWidget(frame);
  QWidget* holder = frame->columnWidget();
  QVBoxLayout* column = frame->column();
  column->addWidget(kit::pageText(QStringLiteral("支持谐音、联想、关键字、故事与顺口溜等多元记忆法。生成\"发散构想\"时优先匹配调用，未命中才由AI智能推导。"),
                             holder, 13, 400, true));
  kit::GlassTextFieldOptions o;
  o.hintText = QStringLiteral("搜索知识点关键词、记忆法或学科...");
  o.prefixIcon = kit::KitIcon::Search;
  o.onChanged = [this](const QString& t) { setSearch(t); };
  search_ = new kit::AppGlassTextField(o, holder);
  search_->setObjectName(QStringLiteral("mnemonicSearch"));
  column->addWidget(search_);
  chips_ = new QWidget(holder);
  new QHBoxLayout(chips_);
  chips_->layout()->setContentsMargins(0, 0, 0, 0);
  column->addWidget(chips_);
  listHolder_ = new QWidget(holder);
  list_ = new QVBoxLayout(listHolder_);
  list_->setContentsMargins(0, 0, 0, 0);
  list_->setSpacing(8);
  column->addWidget(listHolder_);
  empty_ = kit::pageText(QString(), holder, 14, 400, true);
  empty_->setAlignment(Qt::AlignCenter);
  empty_->setObjectName(QStringLiteral("emptyText"));
  column->addWidget(empty_);
  auto* add = new QPushButton(QStringLiteral("＋ 添加记忆口诀"), holder);
  add->setObjectName(QStringLiteral("addMnemonic"));
  add->setCursor(Qt::PointingHandCursor);
  connect(add, &QPushButton::clicked, this, [this] { openEditor(std::nullopt); });
  column->addWidget(add, 0, Qt::AlignRight);
  column->addStretch(1);
  // Comes last, because load ends in redraw, which uses the chip row, the list and the empty
  // label.
  load();
}

// If reading throws, the list is emptied rather than left stale, and the page is still redrawn.
void MnemonicLibraryPage::load() {
  try {
    // Samples only for a library never written: emptying it keeps it empty.
    if (!library_.hasStoredList()) library_.loadMockData();
    all_ = library_.getAllMnemonics();
  } catch (...) {
    base::logLine(QStringLiteral("[QeltAdminPage] 读取口诀库失败: ") + base::describeException(std::current_exception()));
    all_.clear();
  }
  redraw();
}

std::vector<QeltMnemonic> MnemonicLibraryPage::shown() const { return filterMnemonics(all_, query_, filter_); }

// Serves both typing and calls from code. Typing comes in with the field already holding the text,
// so it is not written back; a call from code fills the field. query_ is set before that, so a
// change callback fired by setText ends at the first test.
void MnemonicLibraryPage::setSearch(const QString& text) {
  if (query_ == text) return;
  query_ = text;
  if (search_->text() != text) search_->setText(text);
  redraw();
}

void MnemonicLibraryPage::setFilter(std::optional<MnemonicCategoryType> filter) {
  filter_ = filter;
  redraw();
}

// Empty while there is something to show; otherwise tells a library without records from a search
// or filter without hits.
QString MnemonicLibraryPage::emptyText() const {
  if (!shown().empty()) return {};
  return all_.empty() ? QStringLiteral("暂无记忆口诀，点击右下角添加") : QStringLiteral("未找到符合条件的记忆法");
}

void MnemonicLibraryPage::redraw() {
  auto* chipRow = static_cast<QHBoxLayout*>(chips_->layout());
  while (QLayoutItem* item = chipRow->takeAt(0)) {
    // A click on a chip leads here through setFilter, so the old chips are deleted later, once
    // their signal has returned.
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }
  auto chip = [&](const QString& text, bool on, std::function<void()> pick) {
    auto* b = new QPushButton(text, chips_);
    b->setObjectName(QStringLiteral("filterChip"));
    b->setCheckable(true);
    b->setChecked(on);
    b->setCursor(Qt::PointingHandCursor);
    connect(b, &QPushButton::clicked, this, [pick] { pick(); });
    chipRow->addWidget(b);
  };
  chip(QStringLiteral("全部 (%1)").arg(all_.size()), !filter_, [this] { setFilter(std::nullopt); });
  for (const MnemonicCategoryInfo& c : mnemonicCategories()) {
    // Counted over the whole library, not over shown(), so the numbers stay the same while the
    // user searches.
    const auto n = std::count_if(all_.begin(), all_.end(), [&](const QeltMnemonic& m) { return m.categoryType() == c.type; });
    const MnemonicCategoryType t = c.type;
    chip(c.symbol + QLatin1Char(' ') + c.label + QStringLiteral(" (%1)").arg(n), filter_ == t, [this, t] {
      // A click on the active chip clears the filter: with story active, a second click on story
      // goes back to the full list.
      setFilter(filter_ == t ? std::nullopt : std::optional<MnemonicCategoryType>(t));
    });
  }
  chipRow->addStretch(1);

  while (QLayoutItem* item = list_->takeAt(0)) {
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }
  for (const QeltMnemonic& m : shown()) {
    auto* group = new kit::SettingsGroup(listHolder_);
    const MnemonicCategoryInfo& c = mnemonicCategory(m.categoryType());
    kit::SettingsRow* row = group->addRow(c.symbol + QLatin1Char(' ') + c.label + QStringLiteral(" · ") + m.keyword, m.content);
    row->setObjectName(QStringLiteral("mnemonic_") + m.id);
    row->setValue(m.specialty);
    auto* actions = new QWidget;
    auto* h = new QHBoxLayout(actions);
    h->setContentsMargins(0, 0, 0, 0);
    auto* edit = new QPushButton(QStringLiteral("编辑"), actions);
    edit->setToolTip(QStringLiteral("编辑"));
    auto* del = new QPushButton(QStringLiteral("删除"), actions);
    del->setToolTip(QStringLiteral("删除"));
    del->setObjectName(QStringLiteral("deleteMnemonic"));
    h->addWidget(edit);
    h->addWidget(del);
    // The handlers keep their own copies, as m refers into the temporary list from shown(), which
    // is gone when the loop ends.
    const QeltMnemonic record = m;
    connect(edit, &QPushButton::clicked, this, [this, record] { openEditor(record); });
    connect(del, &QPushButton::clicked, this, [this, id = m.id] { confirmRemove(id); });
    row->setTrailingControl(actions);
    list_->addWidget(group);
  }
  empty_->setText(emptyText());
  empty_->setVisible(!empty_->text().isEmpty());
}

// An empty id marks a new record and gets a fresh UUID; a given id is kept, so an edit is stored
// under the record's own id. A blank keyword or content is refused before anything is written.
bool MnemonicLibraryPage::save(const QString& id, const QString& keyword, const QString& content, const QString& specialty,
                               MnemonicCategoryType type) {
  if (keyword.trimmed().isEmpty() || content.trimmed().isEmpty()) return false;
  QeltMnemonic m;
  m.id = id.isEmpty() ? QUuid::createUuid().toString(QUuid::WithoutBraces) : id;
  m.keyword = keyword.trimmed();
  m.content = content.trimmed();
  m.specialty = specialty.trimmed();
  // The stored value is the table's word, such as "story", and not the label shown to the user.
  m.mnemonicType = mnemonicCategory(type).word;
  try {
    library_.saveMnemonic(m);
  } catch (...) {
    ui_.showToast(QStringLiteral("保存失败: ") + base::describeException(std::current_exception()), kit::ToastKind::Error);
  }
  load();
  return true;
}

void MnemonicLibraryPage::remove(const QString& id) {
  try {
    library_.deleteMnemonic(id);
  } catch (...) {
    ui_.showToast(QStringLiteral("删除失败: ") + base::describeException(std::current_exception()), kit::ToastKind::Error);
  }
  // Read back even after a failed delete, so the list shows what the library holds.
  load();
}

// One dialog for both adding and editing. Without a record it starts from blank fields, a preset
// specialty and the jingle kind, and its empty id is what makes save create a new one.
void MnemonicLibraryPage::openEditor(const std::optional<QeltMnemonic>& record) {
  QPointer<MnemonicLibraryPage> self(this);
  const QeltMnemonic start = record.value_or(QeltMnemonic{{}, {}, {}, QStringLiteral("综合医学"), {}, QStringLiteral("jingle")});
  kit::openAppGlassDialog(this, [self, start, isNew = !record](kit::GlassDialogRoute& route) -> QWidget* {
    kit::GlassDialogRoute* r = &route;
    auto* body = new QWidget;
    body->setFixedWidth(380);
    auto* v = new QVBoxLayout(body);
    v->setContentsMargins(0, 0, 0, 0);
    kit::GlassTextFieldOptions ko;
    ko.labelText = QStringLiteral("触发关键词 (如：肝硬化、二陈汤)");
    ko.hintText = QStringLiteral("如：肝硬化、二陈汤");
    auto* keyword = new kit::AppGlassTextField(ko, body);
    keyword->setObjectName(QStringLiteral("keywordField"));
    keyword->setText(start.keyword);
    v->addWidget(keyword);
    // The kinds wrap onto a second line rather than cut their names in the dialog's width.
    auto* types = new QWidget(body);
    auto* th = new kit::FlowLayout(types, 8, 8);
    th->setContentsMargins(0, 0, 0, 0);
    // Shared by the kind buttons and the save action, whose handlers run after this builder has
    // returned and its locals are gone.
    auto chosen = std::make_shared<MnemonicCategoryType>(start.categoryType());
    QList<QPushButton*> buttons;
    for (const MnemonicCategoryInfo& c : mnemonicCategories()) {
      auto* b = new QPushButton(c.symbol + QLatin1Char(' ') + c.label, types);
      b->setCheckable(true);
      b->setAutoExclusive(true);
      b->setChecked(c.type == *chosen);
      const MnemonicCategoryType t = c.type;
      QObject::connect(b, &QPushButton::clicked, b, [chosen, t] { *chosen = t; });
      th->addWidget(b);
    }
    v->addWidget(types);
    kit::GlassTextFieldOptions co;
    co.labelText = QStringLiteral("口诀 / 记忆法核心内容");
    co.hintText = QStringLiteral("如：谐音转化、形象联想法或生动病房小情境");
    co.maxLines = 3;
    auto* content = new kit::AppGlassTextField(co, body);
    content->setObjectName(QStringLiteral("contentField"));
    content->setText(start.content);
    v->addWidget(content);
    kit::GlassTextFieldOptions so;
    so.labelText = QStringLiteral("所属学科 (如：内科学、方剂学)");
    so.hintText = QStringLiteral("如：内科学、方剂学");
    auto* specialty = new kit::AppGlassTextField(so, body);
    specialty->setText(start.specialty);
    v->addWidget(specialty);
    auto* cancel = new kit::AppGlassDialogAction(QStringLiteral("取消"), [r] { r->close(); });
    const QString id = start.id;
    auto* save = new kit::AppGlassDialogAction(QStringLiteral("保存"), [self, r, id, keyword, content, specialty, chosen] {
      // The same test as in save, made here as well so that a blank field keeps the dialog and
      // what was typed.
      if (keyword->text().trimmed().isEmpty() || content->text().trimmed().isEmpty()) return;  // the dialog stays
      // Copied before the close, since the fields belong to the dialog and may go with it.
      const QString k = keyword->text(), c = content->text(), s = specialty->text();
      r->close();
      if (self) self->save(id, k, c, s, *chosen);
    }, true);
    return new kit::AppGlassAlertDialog(isNew ? QStringLiteral("添加记忆口诀") : QStringLiteral("编辑记忆口诀"), body,
                                        QList<QWidget*>{cancel, save});
  });
}

// The delete action holds the id rather than a record, and a guarded pointer to the page, so an
// answer given after the page is gone closes the dialog and deletes nothing.
void MnemonicLibraryPage::confirmRemove(const QString& id) {
  QPointer<MnemonicLibraryPage> self(this);
  kit::openAppGlassDialog(this, [self, id](kit::GlassDialogRoute& route) -> QWidget* {
    kit::GlassDialogRoute* r = &route;
    auto* cancel = new kit::AppGlassDialogAction(QStringLiteral("取消"), [r] { r->close(); });
    auto* del = new kit::AppGlassDialogAction(QStringLiteral("删除"), [self, r, id] {
      r->close();
      if (self) self->remove(id);
    }, true, true);
    return new kit::AppGlassAlertDialog(QStringLiteral("确认删除"), QStringLiteral("删除后AI解析将不再使用该口诀，是否继续？"),
                                        QList<QWidget*>{cancel, del});
  });
}

}  // namespace hz::personal
