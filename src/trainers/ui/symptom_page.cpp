/*
 * Draws a searchable page of symptom entries and runs its edit dialog, export and AI sheet.
 * reload() fetches the entries from the service into items_, and rebuild() redraws the statistics,
 * chips and cards from items_ plus the page's filter, cover and reveal state. User actions change
 * that state or the service and then go through one of these two. The entry dialog works on
 * edited_ and editorCategory_, which are set before it is built and read back on save, delete or
 * restore. Export and the AI question are coroutines that outlast the click that starts them, so
 * they check through QPointers what still exists before reporting back.
 */
#include "trainers/ui/symptom_page.h"

#include "base/describe_exception.h"
#include "engine/ui/navigator.h"
#include "kit/ui/box_look.h"
#include "kit/ui/glass_dialog.h"
#include "kit/ui/glass_dropdown.h"
#include "kit/ui/glass_text_field.h"
#include "kit/ui/medical_disclaimer_banner.h"
#include "kit/ui/painted_widget.h"
#include "kit/ui/tap_card.h"
#include "kit/ui/widget_style.h"
#include "trainers/core/symptom_knowledge_service.h"
#include "trainers/ui/trainer_widgets.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace hz::trainers {

namespace {

// Without a parent the label belongs to nobody until a layout of a parented widget adopts it, as
// with the empty-list message in rebuild(). The object name is left unset when name is null.
QLabel* line(const QString& t, int px, bool bold, QWidget* parent, const char* name = nullptr) {
  auto* l = kit::sizedLabel(t, px, bold, parent);
  l->setWordWrap(true);
  if (name) l->setObjectName(QLatin1String(name));
  return l;
}


QToolButton* iconButton(const QString& text, const QString& tip, const char* name, QWidget* parent) {
  auto* b = new QToolButton(parent);
  b->setText(text);
  b->setToolTip(tip);
  b->setObjectName(QLatin1String(name));
  b->setAutoRaise(true);
  return b;
}

// The current search text is joined between these two halves, inside the corner quotes.
const QString kEmptyHead = QStringLiteral("没有找到与「");
const QString kEmptyTail = QStringLiteral("」匹配的症状或疾病");

}  // namespace

// Creates the fixed frame once; rebuild() later changes only what sits in it. The service is used
// without a null check, so deps.service must be set and must outlive the page, while toast, askAi
// and reportIssue may be empty. The first reload() has to stay last, because rebuild()
// dereferences coverButton_, clear_, stats_, chips_ and list_.
SymptomPage::SymptomPage(Deps deps, QWidget* parent)
    : QWidget(parent), deps_(std::move(deps)), scope_(base::AsyncScope::loggingAs(QStringLiteral("[SymptomKnowledgePage] "))) {
  setObjectName(QStringLiteral("SymptomPage"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  auto* bar = new QHBoxLayout();
  bar->setContentsMargins(8, 8, 12, 0);
  auto* back = iconButton(QStringLiteral("‹"), QStringLiteral("返回"), "symptomBack", this);
  connect(back, &QToolButton::clicked, this, [this] { engine::ui::Navigator::popIfTop(this); });
  bar->addWidget(back);
  auto* title = line(QStringLiteral("常见症状大合集 · 鉴别速查"), 17, true, this);
  title->setAlignment(Qt::AlignCenter);
  bar->addWidget(title, 1);
  // Made without glyph or tooltip, since both depend on cover_ and are set by rebuild().
  coverButton_ = iconButton(QString(), QString(), "symptomCover", this);
  connect(coverButton_, &QToolButton::clicked, this, [this] { toggleCover(); });
  auto* exportButton = iconButton(QStringLiteral("🌳"), QStringLiteral("一键生成个人导图"), "symptomExport", this);
  connect(exportButton, &QToolButton::clicked, this, [this] { scope_.spawn(exportShown()); });
  auto* add = iconButton(QStringLiteral("⊕"), QStringLiteral("新增临床症状条目"), "symptomAdd", this);
  connect(add, &QToolButton::clicked, this, [this] { openEditor(std::nullopt); });
  auto* report = iconButton(QStringLiteral("⚑"), QStringLiteral("报告症状条目问题"), "symptomReport", this);
  connect(report, &QToolButton::clicked, this, [this] {
    // The empty item title means the report concerns the module as a whole, not one entry.
    if (deps_.reportIssue) deps_.reportIssue(this, QStringLiteral("临床常见症状"), QString());
  });
  bar->addWidget(coverButton_);
  bar->addWidget(exportButton);
  bar->addWidget(add);
  bar->addWidget(report);
  column->addLayout(bar);

  auto* stats = new TrainerCard(this, kit::styleFor(this).colors.primary);
  auto* sl = new QHBoxLayout(stats);
  const char* labels[] = {"常见症状", "覆盖疾病", "掌握进度"};
  for (int i = 0; i < 3; ++i) {
    auto* col = new QVBoxLayout();
    stats_[i] = line(QString(), 16, true, stats, i == 0 ? "symptomStatCount" : i == 1 ? "symptomStatDiseases" : "symptomStatMastered");
    stats_[i]->setAlignment(Qt::AlignCenter);
    // The captions are narrow literals holding Chinese text, so they need UTF-8 decoding; a
    // Latin-1 conversion would garble them.
    auto* caption = line(QString::fromUtf8(labels[i]), 11, false, stats);
    caption->setAlignment(Qt::AlignCenter);
    col->addWidget(stats_[i]);
    col->addWidget(caption);
    sl->addLayout(col, 1);
  }
  auto* statsRow = new QHBoxLayout();
  statsRow->setContentsMargins(12, 0, 12, 0);
  statsRow->addWidget(stats);
  column->addLayout(statsRow);
  column->addWidget(new kit::MedicalDisclaimerBanner(
      QStringLiteral("免责声明：本模块所有症状鉴别与医学知识仅供医学专业学习与教学考试参考，不可替代执业医师诊断或临床处方。做出任何医疗决定前请咨询专业医生。"),
      QMargins(12, 0, 12, 0), this));

  // Created without a parent and handed to the text field as its suffix below. rebuild() hides it
  // while the search is empty.
  clear_ = new QToolButton();
  clear_->setObjectName(QStringLiteral("symptomSearchClear"));
  clear_->setText(QStringLiteral("✕"));
  clear_->setAutoRaise(true);
  connect(clear_, &QToolButton::clicked, this, [this] { setSearch(QString()); });
  kit::GlassTextFieldOptions o;
  o.hintText = QStringLiteral("搜索症状、表现、病因或反查疾病（如：发热、黄疸、阑尾炎）...");
  o.prefixIcon = kit::KitIcon::Search;
  o.suffix = clear_;
  // Typing arrives here with the text already in the field, so this only records it and redraws,
  // while setSearch() also has to write the field.
  o.onChanged = [this](const QString& t) {
    search_ = t;
    rebuild();
  };
  field_ = new kit::AppGlassTextField(o, this);
  field_->setObjectName(QStringLiteral("symptomSearch"));
  auto* searchRow = new QHBoxLayout();
  searchRow->setContentsMargins(12, 0, 12, 0);
  searchRow->addWidget(field_);
  column->addLayout(searchRow);

  auto* chipHost = new QWidget(this);
  chips_ = new QHBoxLayout(chipHost);
  chips_->setContentsMargins(12, 0, 12, 0);
  auto* chipScroll = new QScrollArea(this);
  // QScrollArea needs the content's layout to be installed before setWidget(); a layout added
  // afterwards would leave the content invisible. The list's scroll area below follows the same
  // order.
  chipScroll->setWidget(chipHost);
  chipScroll->setWidgetResizable(true);
  chipScroll->setFrameShape(QFrame::NoFrame);
  // One row of chips at a fixed height: chips that do not fit are reached by scrolling sideways,
  // and the vertical bar is off so it cannot take up room in the strip.
  chipScroll->setFixedHeight(48);
  chipScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  column->addWidget(chipScroll);

  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* host = new QWidget(scroll);
  list_ = new QVBoxLayout(host);
  list_->setContentsMargins(12, 0, 12, 12);
  list_->setSpacing(10);
  scroll->setWidget(host);
  column->addWidget(scroll, 1);
  // Changes made outside this page's own dialog arrive through this signal. It calls reload(), not
  // rebuild(), because items_ itself is out of date then.
  connect(deps_.service, &SymptomKnowledgeService::itemsChanged, this, [this] { reload(); });
  // Chip and text colours are worked out from the theme when the widgets are made, so a theme
  // change needs new widgets, not just a repaint.
  kit::onThemeChange(this, [this] { rebuild(); });
  reload();
}

// Closes the coroutine scope first, then the dialog and the sheet, so that nothing opened by the
// page stays on screen after it. aiRoute_ is a QPointer and is already null if the sheet object
// has been destroyed.
SymptomPage::~SymptomPage() {
  scope_.close();
  closeEditor();
  if (aiRoute_) aiRoute_->close();
}

void SymptomPage::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), palette().window()); }

// Replacing items_ invalidates every pointer handed out earlier by shown(), so callers must not
// keep such pointers across a reload.
void SymptomPage::reload() {
  items_ = deps_.service->loadSymptoms();
  rebuild();
}

// The result points into items_ and owns nothing. Chip and search text are applied together, and
// the favourite and mastered marks are asked from the service at call time because they are not
// read from the items.
std::vector<const SymptomItem*> SymptomPage::shown() const {
  const SymptomKnowledgeService* s = deps_.service;
  return filterSymptoms(items_, chip_, search_, [s](const QString& id) { return s->isFavorite(id); },
                        [s](const QString& id) { return s->isMastered(id); });
}

void SymptomPage::setSearch(const QString& text) {
  // Writing the field only when the text differs avoids resetting the cursor for nothing. search_
  // is set explicitly afterwards, so the filter is right whether or not the field reports this
  // change through onChanged.
  if (field_->text() != text) field_->setText(text);
  search_ = text;
  rebuild();
}

void SymptomPage::selectChip(const QString& chip) {
  chip_ = chip;
  rebuild();
}

void SymptomPage::toggleCover() {
  cover_ = !cover_;
  // Forgetting the revealed ids makes each self-test start with all cards covered, even those
  // opened in the previous one.
  revealed_.clear();
  rebuild();
}

// Flips one card in the self-test. QSet::remove() returns false for an absent id, so a first tap
// inserts it and shows the diseases, and a second tap removes it and covers them again. In normal
// mode a tap changes nothing.
void SymptomPage::reveal(const QString& id) {
  if (!cover_) return;
  if (!revealed_.remove(id)) revealed_.insert(id);
  rebuild();
}

// Chips and cards are thrown away and made anew on each call, so no state may live in them:
// selection, search and reveal belong to the page, marks to the service. It reads items_ as it
// stands and does not fetch; use reload() when the entries themselves changed.
void SymptomPage::rebuild() {
  const kit::KitStyle s = kit::styleFor(this);
  coverButton_->setText(cover_ ? QStringLiteral("🙈") : QStringLiteral("👁"));
  coverButton_->setToolTip(cover_ ? QStringLiteral("切换为普通速查模式") : QStringLiteral("切换为遮挡自测模式"));
  clear_->setVisible(!search_.isEmpty());
  // The figures cover all of items_, not the filtered list. With 120 entries of which 30 are
  // mastered, the last one reads "30 / 120" even while a search shows just five cards.
  int mastered = 0;
  for (const auto& i : items_) mastered += deps_.service->isMastered(i.id) ? 1 : 0;
  stats_[0]->setText(QString::number(items_.size()) + QStringLiteral(" 门表现"));
  // Counted from the data, not a printed figure.
  stats_[1]->setText(QString::number(distinctDiseaseCount(items_)) + QStringLiteral(" 种诊断"));
  stats_[2]->setText(QString::number(mastered) + QStringLiteral(" / ") + QString::number(items_.size()));

  // This often runs inside the clicked signal of a chip or card button that is being removed here,
  // so the old widgets must survive until that handler has returned; deleting them on the spot
  // would destroy the sender during its own signal.
  kit::clearLayoutLater(chips_);
  for (const QString& chip : symptomChips()) {
    auto* b = new QPushButton(chip);
    b->setObjectName(QStringLiteral("symptomChip_") + chip);
    kit::useTintedPill(b, chip == chip_ ? s.colors.primary : s.colors.textCaption);
    connect(b, &QPushButton::clicked, this, [this, chip] { selectChip(chip); });
    chips_->addWidget(b);
  }
  // The trailing stretch takes up the spare width and keeps the chips together at the left.
  chips_->addStretch(1);

  kit::clearLayoutLater(list_);
  const auto entries = shown();
  if (entries.empty()) {
    auto* empty = line(kEmptyHead + search_ + kEmptyTail, 14, false, nullptr, "symptomEmpty");
    empty->setAlignment(Qt::AlignCenter);
    list_->addWidget(empty);
  }
  for (const SymptomItem* item : entries) list_->addWidget(card(*item));
  list_->addStretch(1);
  // Emitted last, when chips, statistics and cards match the current state.
  Q_EMIT rebuilt();
}

// Builds the card for one entry. Its handlers capture the id or the whole item by value, because
// the reference points into items_, which a reload replaces while the handlers may still exist.
// The card has no parent until rebuild() adds it to the list.
QWidget* SymptomPage::card(const SymptomItem& item) {
  const bool mastered = deps_.service->isMastered(item.id);
  auto* c = new kit::TapCard([this, id = item.id] { reveal(id); }, nullptr);
  c->setObjectName(QStringLiteral("symptomCard_") + item.id);
  auto* v = new QVBoxLayout(c);
  v->setContentsMargins(14, 12, 14, 12);
  auto* head = new QHBoxLayout();
  auto* category = line(item.category, 11, true, c, "symptomCategory");
  kit::useReadableText(category, kit::fixedColor(QColor(item.themeColor())));
  head->addWidget(category);
  // isCustom covers two cases: with isUserCreated the entry was made by the user, without it a
  // supplied entry was edited. The dialog uses the same pair to choose between delete and restore.
  if (item.isCustom) {
    auto* badge = line(item.isUserCreated ? QStringLiteral("自建") : QStringLiteral("已改"), 11, true, c, "symptomBadge");
    kit::useReadableText(badge, kit::fixedColor(QColor(0xF5, 0x9E, 0x0B)));
    head->addWidget(badge);
  }
  head->addWidget(line(item.symptom, 15, true, c, "symptomTitle"), 1);
  auto* edit = iconButton(QStringLiteral("✎"), QStringLiteral("编辑"), "symptomEdit", c);
  connect(edit, &QToolButton::clicked, this, [this, item] { openEditor(item); });
  auto* master = iconButton(mastered ? QStringLiteral("✔") : QStringLiteral("○"), QStringLiteral("标记掌握"), "symptomMastered", c);
  // rebuild() is enough here, as the mark is kept by the service and items_ does not change. It
  // also refreshes the mastered count and drops the entry if the current filter no longer matches
  // it.
  connect(master, &QToolButton::clicked, this, [this, id = item.id] {
    deps_.service->toggleMastered(id);
    rebuild();
  });
  auto* fav = iconButton(deps_.service->isFavorite(item.id) ? QStringLiteral("★") : QStringLiteral("☆"), QStringLiteral("收藏"),
                         "symptomFavorite", c);
  connect(fav, &QToolButton::clicked, this, [this, id = item.id] {
    deps_.service->toggleFavorite(id);
    rebuild();
  });
  head->addWidget(edit);
  head->addWidget(master);
  head->addWidget(fav);
  v->addLayout(head);
  // The diseases are hidden only in the self-test and only until the card is tapped. The
  // placeholder still gives their number, so an entry with three diseases shows "(3 种)" as a hint.
  if (!cover_ || revealed_.contains(item.id)) {
    auto* diseases = line(item.diseases.join(QStringLiteral(" · ")), 13, false, c, "symptomDiseases");
    v->addWidget(diseases);
  } else {
    auto* placeholder = line(QStringLiteral("点击卡片揭晓对应疾病 (") + QString::number(item.diseases.size()) + QStringLiteral(" 种)"), 13,
                             false, c, "symptomCovered");
    kit::setTextColor(placeholder, kit::readableTextOn(c, kit::styleFor(this).colors.primary));
    v->addWidget(placeholder);
  }
  auto* ai = new QPushButton(QStringLiteral("✦ AI 临床鉴别精析"), c);
  ai->setObjectName(QStringLiteral("symptomAi"));
  kit::useTintedPill(ai, QColor(0x8B, 0x5C, 0xF6));
  connect(ai, &QPushButton::clicked, this, [this, item] { openAi(item); });
  auto* foot = new QHBoxLayout();
  foot->addStretch(1);
  foot->addWidget(ai);
  v->addLayout(foot);
  c->setFrameShape(QFrame::StyledPanel);
  // Set only when true; on other cards the property is absent and reads as an invalid QVariant,
  // which converts to false.
  if (mastered) c->setProperty("mastered", true);
  return c;
}

namespace {

// The closed category dropdown: an icon, the chosen name and an up-down arrow.
class CategoryFace : public QWidget {
 public:
  // Keeps a pointer to the name, not a copy: the string must outlive this widget, and whoever
  // changes it must call update(), since the widget cannot notice the change.
  CategoryFace(const QString* name, QWidget* parent) : QWidget(parent), name_(name) { setFixedHeight(40); }
  QSize sizeHint() const override { return {240, 40}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    const kit::KitStyle s = kit::styleFor(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(s.colors.field.border.color, s.colors.field.border.width));
    p.setBrush(s.colors.field.fill);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.7, 0.7, -0.7, -0.7), 12, 12);
    QFont f = font();
    f.setPixelSize(14);
    p.setFont(f);
    p.setPen(s.colors.primary);
    p.drawText(QRectF(12, 0, 24, height()), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("🏷"));
    p.setPen(s.colors.text);
    // The 72 pixels left out are 40 before the text and 32 for the arrow. At a width of 240 the
    // name runs from 40 to 208, exactly where the arrow's box begins.
    p.drawText(QRectF(40, 0, width() - 72, height()), Qt::AlignVCenter | Qt::AlignLeft, *name_);
    p.setPen(s.colors.textCaption);
    p.drawText(QRectF(width() - 32, 0, 20, height()), Qt::AlignCenter, QStringLiteral("⇅"));
  }

 private:
  const QString* name_;
};

// The small grey drag handle at the top of a sheet.
class HandleBar : public kit::PaintedWidget {
 public:
  explicit HandleBar(QWidget* parent) : PaintedWidget(parent) { setFixedHeight(8); }

 protected:
  void paint(QPainter& p, const kit::KitStyle& style) override {
    p.setPen(Qt::NoPen);
    p.setBrush(kit::withAlpha(style.colors.text, 0.25));
    // A bar of 40 by 4 pixels, centred: at a width of 400 it spans 180 to 220, with 2 pixels free
    // above and below in the fixed height of 8.
    p.drawRoundedRect(QRectF(width() / 2.0 - 20, 2, 40, 4), 2, 2);
  }
};

// The AI sheet's card: as tall as asked (three quarters of the window), not as its text.
class SheetCard : public TrainerCard {
 public:
  SheetCard(int height, QWidget* parent) : TrainerCard(parent), height_(height) { setFixedHeight(height); }
  QSize sizeHint() const override { return {TrainerCard::sizeHint().width(), height_}; }
  // The wrapped labels inside make the card's layout depend on its width for its height. Without
  // this override a parent layout could follow that height and ignore the one asked for.
  bool hasHeightForWidth() const override { return false; }

 private:
  int height_;
};

}  // namespace

// Opens the dialog in place of one still open. The builder stores the card in the local variable
// built through a reference, so it has to run before openAppGlassDialog() returns; the other
// captures are what the buttons need later.
QWidget* SymptomPage::openEditor(const std::optional<SymptomItem>& item) {
  if (editorRoute_) editorRoute_->close();
  edited_ = item;
  // Must be set before the dialog is built, because the dropdown takes its starting value from
  // here and CategoryFace reads this very string.
  editorCategory_ = item ? item->category : QStringLiteral("发热与感染");
  QPointer<SymptomPage> self(this);
  QWidget* built = nullptr;
  editorRoute_ = kit::openAppGlassDialog(this, [this, self, &built, item](kit::GlassDialogRoute& route) -> QWidget* {
    auto* content = new QWidget();
    auto* v = new QVBoxLayout(content);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(8);
    v->addWidget(line(QStringLiteral("症状表现 / 临床主诉"), 12, true, content));
    kit::GlassTextFieldOptions one;
    one.hintText = QStringLiteral("如：稽留热、呼吸困难伴端坐呼吸");
    auto* symptom = new kit::AppGlassTextField(one, content);
    symptom->setText(item ? item->symptom : QString());
    symptom->lineEdit()->setObjectName(QStringLiteral("symptomEditorSymptom"));
    editorSymptom_ = symptom;
    v->addWidget(symptom);
    v->addWidget(line(QStringLiteral("所属医学系统分类"), 12, true, content));
    QStringList names = symptomCategories();
    // An entry may carry a category outside the fixed list. Adding it lets the user return to it
    // after trying another one.
    if (item && !names.contains(item->category)) names << item->category;
    QList<kit::GlassDropdownItem> items;
    for (const QString& n : names) items << kit::GlassDropdownItem{n, n};
    auto* face = new CategoryFace(&editorCategory_, content);
    kit::GlassDropdownOptions o;
    o.matchButtonWidth = true;
    auto* category = new kit::GlassDropdownButton(items, editorCategory_, face, std::nullopt, o, content);
    category->setObjectName(QStringLiteral("symptomEditorCategory"));
    // Three things have to follow a choice: the page's string that saveEditor() reads, the
    // button's own value, and the face, which draws through its pointer and needs a repaint.
    connect(category, &kit::GlassDropdownButton::changed, this, [this, category, face](const QVariant& value) {
      editorCategory_ = value.toString();
      category->setValue(value);
      face->update();
    });
    v->addWidget(category);
    v->addWidget(line(QStringLiteral("对应鉴别疾病 (以顿号或逗号分隔)"), 12, true, content));
    kit::GlassTextFieldOptions three;
    three.hintText = QStringLiteral("如：大叶性肺炎、伤寒高热期、斑疹伤寒");
    three.maxLines = 3;
    three.minLines = 3;
    auto* diseases = new kit::AppGlassTextField(three, content);
    // The field is filled from the split list, not from diseasesRaw, so two diseases A and B
    // appear as "A、B". Saving then stores this text as the new raw form.
    diseases->setText(item ? item->diseases.join(QStringLiteral("、")) : QString());
    diseases->textEdit()->setObjectName(QStringLiteral("symptomEditorDiseases"));
    editorDiseases_ = diseases;
    v->addWidget(diseases);

    QList<QWidget*> actions;
    auto add = [&](const QString& text, const char* name, std::function<void()> fn, bool primary, bool destructive) {
      auto* a = new kit::AppGlassDialogAction(text, std::move(fn), primary, destructive);
      a->setObjectName(QLatin1String(name));
      actions << a;
    };
    // Restoring makes sense only for an edited supplied entry and deleting only for one the user
    // made, so at most one of the two is offered; a new entry gets neither.
    if (item && item->isCustom && !item->isUserCreated)
      add(QStringLiteral("恢复官方原版"), "symptomEditorRestore", [self] {
        if (self) self->restoreEdited();
      }, false, true);
    if (item && item->isUserCreated)
      add(QStringLiteral("删除"), "symptomEditorDelete", [self] {
        if (self) self->deleteEdited();
      }, false, true);
    // The button holds the route weakly, as the route can go away before the handler runs.
    QPointer<kit::GlassDialogRoute> r(&route);
    add(QStringLiteral("取消"), "symptomEditorCancel", [r] {
      if (r) r->close();
    }, false, false);
    add(QStringLiteral("保存并同步"), "symptomEditorSave", [self] {
      if (self) self->saveEditor();
    }, true, false);
    auto* dialog = new kit::AppGlassAlertDialog(item ? QStringLiteral("编辑常见症状条目") : QStringLiteral("新增常见症状条目"), content, actions);
    dialog->setObjectName(QStringLiteral("symptomEditor"));
    built = dialog;
    return dialog;
  });
  return built;
}

// Clearing the pointer at once makes a later saveEditor() return false, even if the closed route
// object lives a little longer.
void SymptomPage::closeEditor() {
  if (editorRoute_) editorRoute_->close();
  editorRoute_ = nullptr;
}

bool SymptomPage::saveEditor() {
  // The dialog's fields are QPointers that turn null with the dialog, so a save without an open
  // dialog ends here.
  if (!editorRoute_ || !editorSymptom_ || !editorDiseases_) return false;
  const QString symptom = editorSymptom_->text().trimmed();
  const QString diseases = editorDiseases_->text().trimmed();
  const QString category = editorCategory_;
  if (symptom.isEmpty() || diseases.isEmpty()) {
    if (deps_.toast) deps_.toast(QStringLiteral("请完整填写症状表现与对应疾病"));
    return false;
  }
  SymptomItem item;
  // An edited entry keeps its id, so the marks and the service still refer to the same one. A new
  // entry gets its id from the clock in milliseconds, in the form "custom_1700000000000".
  item.id = edited_ ? edited_->id : QStringLiteral("custom_") + QString::number(QDateTime::currentMSecsSinceEpoch());
  item.symptom = symptom;
  item.category = category;
  item.diseasesRaw = diseases;
  item.diseases = splitDiseases(diseases);
  item.isCustom = true;
  // Saving marks any entry as custom but keeps its origin: an edited supplied entry stays not
  // user-created, which is what later offers restore instead of delete.
  item.isUserCreated = edited_ ? edited_->isUserCreated : true;
  // The dialog may go now because its text has already been copied into item.
  closeEditor();
  deps_.service->saveSymptomItem(item);
  reload();
  // Saved here at once; the cloud copy follows in the background.
  if (deps_.toast) deps_.toast(QStringLiteral("已保存修改，将在后台同步至云端"));
  return true;
}

// closeEditor() leaves edited_ untouched, so the id is still at hand after the dialog has closed.
// restoreEdited() relies on the same thing.
void SymptomPage::deleteEdited() {
  if (!edited_) return;
  closeEditor();
  deps_.service->deleteSymptomItem(edited_->id);
  reload();
  if (deps_.toast) deps_.toast(QStringLiteral("已删除该自定义条目"));
}

void SymptomPage::restoreEdited() {
  if (!edited_) return;
  closeEditor();
  deps_.service->resetSymptomItemToDefault(edited_->id);
  reload();
  if (deps_.toast) deps_.toast(QStringLiteral("已恢复为官方预置默认内容"));
}

// Exports what the current chip and search show, in that order, and does nothing for an empty
// list. The entries are copied because items_ may be replaced while the coroutine is suspended.
base::Task<> SymptomPage::exportShown() {
  std::vector<SymptomItem> entries;
  for (const SymptomItem* i : shown()) entries.push_back(*i);
  if (entries.empty()) co_return;
  const QString title = chip_ == QStringLiteral("全部") ? QStringLiteral("常见症状与疾病鉴别大合集") : QStringLiteral("常见症状 - ") + chip_;
  QPointer<SymptomPage> self(this);
  auto exporting = deps_.service->exportToPersonalMindMap(std::move(entries), title);
  const std::optional<QString> used = co_await exporting;
  // The page may have been destroyed during the wait, so self has to be tested before deps_ is
  // touched. An empty result means failure; otherwise it holds the name shown in the message.
  if (!self || !deps_.toast) co_return;
  deps_.toast(used ? QStringLiteral("已成功将 ") + *used + QStringLiteral(" 导出为思维导图，可在工作台中查看！") : QStringLiteral("导出失败，请重试"));
}

// Builds the question from the entry alone, with the diseases as raw text. Its headings use
// Markdown bold, and openAi() displays the reply as Markdown.
QString SymptomPage::aiPrompt(const SymptomItem& item) {
  return QStringLiteral("你是一名资深医学专家与临床诊断学教师。请面向医学生，深入分析下面这个常见症状及其可能的鉴别诊断：\n\n") +
         QStringLiteral("【症状/体征表现】：") + item.symptom + QStringLiteral("\n【分类体系】：") + item.category + QStringLiteral("\n【对应可能疾病】：") +
         item.diseasesRaw +
         QStringLiteral("\n\n请按以下结构作答，篇幅适中、条理清晰：\n"
                        "1. 💡 **病理生理机制**：该症状如何产生，其核心的解剖、生理与病理机制是什么？\n"
                        "2. 🩺 **鉴别诊断要点**：上述疾病如何通过伴随体征、起病缓急与特征性检查相互区分？\n"
                        "3. ⚠️ **临床红旗征（警惕危重症）**：出现哪些伴随表现时必须警惕急危重症？\n"
                        "4. 📝 **考点/应试记忆诀窍**：用一句话或口诀记住核心鉴别点。\n");
}

kit::GlassSheetRoute* SymptomPage::openAi(const SymptomItem& item) {
  // Three quarters of the window's height in whole pixels, multiplied before dividing to keep
  // precision: 900 gives 675, and 801 gives 600.
  const int sheetHeight = (window() ? window()->height() : height()) * 75 / 100;
  QPointer<QLabel> body;
  // body and item are captured by reference, so the builder must run within this call. What has to
  // last longer, the route and the label, is held through QPointers.
  aiRoute_ = kit::openAppGlassModalPopup(this, [&body, &item, sheetHeight](kit::GlassSheetRoute& route) -> QWidget* {
    auto* sheet = new SheetCard(sheetHeight, &route);
    sheet->setObjectName(QStringLiteral("symptomAiSheet"));
    auto* v = new QVBoxLayout(sheet);
    v->setContentsMargins(18, 10, 18, 14);
    v->addWidget(new HandleBar(sheet));
    auto* head = new QHBoxLayout();
    head->addWidget(line(QStringLiteral("✦ AI 临床鉴别精析 · ") + item.symptom, 15, true, sheet), 1);
    auto* close = iconButton(QStringLiteral("✕"), QStringLiteral("关闭"), "symptomAiClose", sheet);
    QPointer<kit::GlassSheetRoute> r(&route);
    QObject::connect(close, &QToolButton::clicked, sheet, [r] {
      if (r) r->close();
    });
    head->addWidget(close);
    v->addLayout(head);
    auto* scroll = new QScrollArea(sheet);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    body = line(QStringLiteral("AI 正在调阅临床诊断学知识库深入剖析..."), 13, false, scroll, "symptomAiBody");
    body->setTextInteractionFlags(Qt::TextSelectableByMouse);
    body->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    scroll->setWidget(body);
    // QScrollArea::setWidget() switches the content's background fill on, so turning it off has to
    // come after that call. With the viewport cleared too, the card's own colour shows through.
    body->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    v->addWidget(scroll, 1);
    v->addWidget(line(QStringLiteral("AI 临床剖析由大模型生成，仅供医学学习探讨，不能替代医生专业诊断。"), 11, false, sheet));
    return sheet;
  });
  QPointer<QLabel> target(body);
  const QString prompt = aiPrompt(item);
  kit::GlassSheetRoute* route = aiRoute_;
  // The lambda captures nothing and takes its values as parameters, which are copied into the
  // coroutine's frame. Captures would live in the temporary lambda object, which is gone after
  // this statement while the coroutine may still be waiting.
  scope_.spawn([](SymptomPage* self, QPointer<QLabel> target, QString prompt) -> base::Task<> {
    QString text;
    try {
      // A missing askAi is thrown so that it takes the same path as a failed request and its text
      // appears in the sheet. A reply without a value gets the fixed retry message instead.
      if (!self->deps_.askAi) throw std::runtime_error("AI 服务不可用");
      auto asking = self->deps_.askAi(prompt);
      const std::optional<QString> reply = co_await asking;
      text = reply.value_or(QStringLiteral("解析生成失败，请稍后重试"));
    } catch (...) {
      text = QStringLiteral("AI 分析暂未完成: ") + base::describeException(std::current_exception());
    }
    // With the label gone there is nothing to fill, and aiAnswered() is not emitted either.
    if (!target) co_return;  // the sheet was closed
    target->setTextFormat(Qt::MarkdownText);
    target->setText(text);
    Q_EMIT self->aiAnswered();
  }(this, target, prompt));
  return route;
}

}  // namespace hz::trainers
