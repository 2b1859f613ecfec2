/*
 * Shows a note's question list as a grid of numbered cells coloured by answer, from which
 * questions are opened, redone or deleted in bulk. The list stays JSON throughout and is split
 * into hidden_ and display_: the grid works on display_ alone, and saveProgress joins the two
 * again so that the hidden head is not lost. It comes with the arguments or is read from the note
 * by load(). Changes to display_ are followed by render(); redoing and deleting save at once,
 * while marks made in the player are saved when it closes. selected_ holds positions in display_,
 * so it must be cleared whenever items are removed.
 */
#include "quiz/ui/quiz_sheet_page.h"

#include "base/describe_exception.h"
#include "base/log.h"
#include "kit/ui/box_look.h"
#include "kit/ui/glass_dialog.h"
#include "kit/ui/kit_paint.h"
#include "kit/ui/widget_style.h"
#include "notes/core/storage_service.h"
#include "quiz/core/list_merge.h"
#include "quiz/core/note_questions.h"
#include "quiz/core/quiz_records.h"
#include "quiz/core/quiz_service.h"
#include "seams/core/not_available.h"

#include "kit/ui/settings_rows.h"

#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace hz::quiz {

namespace {

constexpr int kSheetLongPressMs = 500;
const QString kSheetLogTag = QStringLiteral("[QuizSheet] ");

// A list read from a part of the note: JSON text of a list, or a list.
std::optional<base::Json> sheetListOf(const base::Json& part) {
  if (part.is_array()) return part;
  if (part.is_string()) {
    // Text that does not parse, or parses to something other than a list, falls through to "no
    // list".
    auto parsed = base::parseJson(base::toQt(part.get<std::string>()));
    if (parsed && parsed->is_array()) return *parsed;
  }
  return std::nullopt;
}

// The question a list item stands for. Options given as text that is no JSON list are one
// option per non-blank line; an item without a stem reads as "无题目".
std::optional<QuizQuestion> sheetQuestionOf(const base::Json& item) {
  if (!item.is_object()) return std::nullopt;
  // The edits below are made on a copy, so split options and the placeholder stem do not get into
  // the note's own list.
  base::Json copy = item;
  if (auto o = copy.find("options"); o != copy.end() && o->is_string()) {
    const QString text = base::toQt(o->get<std::string>());
    const auto parsed = base::parseJson(text);
    // Text that already holds a JSON list is left for questionFromNoteItem; only other text is
    // split.
    if (!parsed || !parsed->is_array()) {
      base::Json lines = base::Json::array();
      // "A. 3", a blank line and "B. 4" become two options. Blank lines are dropped, while the
      // kept lines retain their surrounding spaces.
      for (const QString& line : text.split(QLatin1Char('\n')))
        if (!line.trimmed().isEmpty()) lines.push_back(base::toStd(line));
      *o = lines;
    }
  }
  auto q = questionFromNoteItem(copy);
  // The placeholder is used only after a first attempt has failed. The second attempt may fail
  // too, so callers must check the result.
  if (!q) {
    copy["questionText"] = "无题目";
    q = questionFromNoteItem(copy);
  }
  return q;
}

// Builds one column of the statistics row and returns only its number label, which render()
// rewrites; the caption stays fixed. The equal stretch gives the columns the same share of the
// width.
QLabel* sheetStat(QWidget* parent, const QString& label, const QColor& colour, const char* name, QHBoxLayout* row) {
  auto* box = new QWidget(parent);
  auto* v = new QVBoxLayout(box);
  v->setContentsMargins(0, 0, 0, 0);
  auto* count = new QLabel(QStringLiteral("0"), box);
  count->setObjectName(QString::fromLatin1(name));
  count->setAlignment(Qt::AlignCenter);
  count->setFont(kit::kitFont(24, 700));
  kit::useReadableText(count, kit::fixedColor(colour));
  auto* caption = new QLabel(label, box);
  caption->setAlignment(Qt::AlignCenter);
  v->addWidget(count);
  v->addWidget(caption);
  row->addWidget(box, 1);
  return count;
}

}  // namespace

// ---- QuizSheetArgs ----

QuizSheetArgs QuizSheetArgs::fromJson(const base::Json& args) {
  // questions stays unset unless a list is passed, and that is what makes the page read the note.
  // An empty list counts as passed, so the page then shows no cells and reads nothing.
  QuizSheetArgs a;
  a.bookTitle = base::jsonString(args, "bookTitle");
  a.chapterTitle = base::jsonString(args, "chapterTitle");
  a.nodeTitle = base::jsonString(args, "nodeTitle");
  // nodeTitle is read before this line because it is the fallback for a missing title.
  a.title = base::jsonString(args, "title", a.nodeTitle);
  if (args.is_object() && args.contains("questions") && args["questions"].is_array()) a.questions = args["questions"];
  // Only a JSON integer is accepted; "3" or 3.0 leaves the whole list on display.
  if (args.is_object() && args.contains("displayLastN") && args["displayLastN"].is_number_integer())
    a.displayLastN = args["displayLastN"].get<int>();
  return a;
}

// ---- QuizSheetCell ----

QuizSheetCell::QuizSheetCell(int index, QWidget* parent) : QAbstractButton(parent), index_(index) {
  // The index counts from 0 and the visible number from 1: index 0 shows "1" and is named
  // sheetCell_1.
  setText(QString::number(index + 1));
  setObjectName(QStringLiteral("sheetCell_%1").arg(index + 1));
  setFixedSize(48, 48);
  setCursor(Qt::PointingHandCursor);
  // Runs while the left button is down. Whichever comes first decides: the timeout makes it a long
  // press, the release a tap.
  hold_ = new QTimer(this);
  hold_->setSingleShot(true);
  hold_->setInterval(kSheetLongPressMs);
  connect(hold_, &QTimer::timeout, this, [this] {
    // Marks the press as used up, so the release that follows does not count as a tap as well.
    held_ = true;
    Q_EMIT longPressed(index_);
  });
}

// Ends a hold in progress at once, with the same effect as the timeout. Returns false and emits
// nothing when no hold is running. The timer is stopped first so that it cannot fire for the same
// press again.
bool QuizSheetCell::runOutHold() {
  if (!hold_->isActive()) return false;
  hold_->stop();
  held_ = true;
  Q_EMIT longPressed(index_);
  return true;
}

// Only stores the look and schedules a repaint. A border width of 0 means no outline.
void QuizSheetCell::setLook(const QColor& fill, const QColor& border, double borderWidth, const QColor& number) {
  fill_ = fill;
  border_ = border;
  borderWidth_ = borderWidth;
  number_ = number;
  update();
}

void QuizSheetCell::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The inset turns the 48-pixel cell into a 44-pixel circle. A pen is centred on the edge, so
  // half of the outline's width falls outside the circle and needs this room.
  const QRectF box = QRectF(rect()).adjusted(2, 2, -2, -2);
  p.setPen(borderWidth_ > 0 ? QPen(border_, borderWidth_) : Qt::NoPen);
  p.setBrush(fill_);
  p.drawEllipse(box);
  QFont f = font();
  f.setBold(true);
  p.setFont(f);
  p.setPen(number_);
  p.drawText(rect(), Qt::AlignCenter, text());
}

// The press and release handlers replace those of the base class without calling them, so the
// mouse does not trigger clicked(); listeners use tapped and longPressed.
void QuizSheetCell::mousePressEvent(QMouseEvent* e) {
  held_ = false;
  // A right click is a long press without the wait.
  if (e->button() == Qt::RightButton) {
    held_ = true;
    Q_EMIT longPressed(index_);
    e->accept();
    return;
  }
  if (e->button() == Qt::LeftButton) hold_->start();
  e->accept();
}

void QuizSheetCell::mouseReleaseEvent(QMouseEvent* e) {
  hold_->stop();
  e->accept();
  // A tap needs the left button, no long press before it, and a release inside the cell, so
  // dragging off cancels it. A press of 200 ms emits tapped; one of 600 ms has already emitted
  // longPressed at 500 ms, and its release adds nothing.
  if (e->button() != Qt::LeftButton || held_ || !rect().contains(e->position().toPoint())) return;
  Q_EMIT tapped(index_);
}

// ---- QuizSheetPage ----

QuizSheetPage::QuizSheetPage(QuizSheetArgs args, Deps deps, QWidget* parent)
    : QWidget(parent), args_(std::move(args)), deps_(std::move(deps)) {
  setObjectName(QStringLiteral("QuizSheetPage"));
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(8);

  auto* bar = new QHBoxLayout;
  bar->setContentsMargins(8, 8, 8, 0);
  // The back arrow exists only when the page was given a way to close.
  if (deps_.close) {
    auto* back = new QPushButton(QStringLiteral("‹"), this);
    back->setObjectName(QStringLiteral("sheetBack"));
    kit::useFlatTextButton(back, [](const kit::KitStyle& st) { return st.colors.text; });
    back->setFont(kit::kitFont(20));
    connect(back, &QPushButton::clicked, this, [this] { deps_.close(); });
    bar->addWidget(back);
  }
  auto* title = new QLabel(args_.title, this);
  title->setObjectName(QStringLiteral("sheetTitle"));
  title->setFont(kit::kitFont(17, 700));
  bar->addWidget(title, 1);
  v->addLayout(bar);

  auto* hint = new QLabel(QStringLiteral("长按题号可多选删除题目"), this);
  hint->setAlignment(Qt::AlignCenter);
  kit::useReadableText(hint, [](const kit::KitStyle& st) { return st.colors.textCaption; });
  v->addWidget(hint);
  loadingLabel_ = new QLabel(QStringLiteral("正在加载题目..."), this);
  loadingLabel_->setObjectName(QStringLiteral("sheetLoading"));
  loadingLabel_->setAlignment(Qt::AlignCenter);
  loadingLabel_->hide();
  v->addWidget(loadingLabel_);

  auto* stats = new QFrame(this);
  stats->setObjectName(QStringLiteral("sheetStats"));
  auto* statsRow = new QHBoxLayout(stats);
  right_ = sheetStat(stats, QStringLiteral("正确"), kRightColor, "statRight", statsRow);
  wrong_ = sheetStat(stats, QStringLiteral("错误"), kWrongColor, "statWrong", statsRow);
  open_ = sheetStat(stats, QStringLiteral("未做"), QColor(0x9E, 0x9E, 0x9E), "statOpen", statsRow);
  v->addWidget(stats);

  auto* modeRow = new QHBoxLayout;
  modeRow->addStretch(1);
  modeRow->addWidget(new QLabel(QStringLiteral("刷题模式"), this));
  modeSwitch_ = new kit::SettingsSwitch({}, this);
  modeSwitch_->setObjectName(QStringLiteral("memorizeSwitch"));
  modeSwitch_->setAccessibleName(QStringLiteral("背题模式"));
  // The switch only stores the mode. openPlayerAt reads it, so a change takes effect the next time
  // a player is opened.
  connect(modeSwitch_, &QAbstractButton::toggled, this, [this](bool on) { memorize_ = on; });
  modeRow->addWidget(modeSwitch_);
  modeRow->addWidget(new QLabel(QStringLiteral("背题模式"), this));
  modeRow->addStretch(1);
  v->addLayout(modeRow);

  auto* actions = new QHBoxLayout;
  actions->setContentsMargins(24, 0, 24, 0);
  auto* redoAllButton = new QPushButton(QStringLiteral("↻ 全部重做"), this);
  redoAllButton->setObjectName(QStringLiteral("redoAll"));
  connect(redoAllButton, &QPushButton::clicked, this, [this] { redoAll(); });
  auto* redoWrongButton = new QPushButton(QStringLiteral("⚠ 只重做错题"), this);
  redoWrongButton->setObjectName(QStringLiteral("redoWrong"));
  // Actions of the sheet, drawn as the kit's plain and destructive actions.
  kit::useFilledButton(redoAllButton, [](const kit::KitStyle& st) { return st.colors.dialog.neutralFill; }, 12,
                       QMargins(12, 8, 12, 8), [](const kit::KitStyle& st) { return st.colors.dialog.neutralLabel; });
  kit::useFilledButton(redoWrongButton, [](const kit::KitStyle& st) { return st.colors.dialog.destructiveFill; }, 12,
                       QMargins(12, 8, 12, 8), [](const kit::KitStyle& st) { return st.colors.dangerText; });
  connect(redoWrongButton, &QPushButton::clicked, this, [this] { redoWrong(); });
  actions->addWidget(redoAllButton, 1);
  actions->addWidget(redoWrongButton, 1);
  v->addLayout(actions);

  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("sheetScroll"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  // Created without a parent; setWidget below hands it to the scroll area, which then owns it.
  gridHost_ = new QWidget;
  grid_ = new QGridLayout(gridHost_);
  grid_->setContentsMargins(24, 24, 24, 24);
  grid_->setSpacing(16);
  // Keeps a few cells together in the upper left corner where they would otherwise spread over the
  // free space.
  grid_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
  scroll->setWidget(gridHost_);
  kit::useTransparentScroll(scroll);  // the page's own background behind the numbers, in either theme
  v->addWidget(scroll, 1);

  // Not part of any layout: the button floats over the grid, and placeDeleteButton positions it.
  deleteButton_ = new QPushButton(this);
  deleteButton_->setObjectName(QStringLiteral("sheetDeleteSelected"));
  kit::useFilledButton(deleteButton_, kit::fixedColor(kWrongColor), 20, QMargins(18, 8, 18, 8), kit::fixedColor(Qt::white));
  kit::setFontWeight(deleteButton_, QFont::Bold);
  connect(deleteButton_, &QPushButton::clicked, this, [this] { scope_.spawn(confirmDelete()); });
  deleteButton_->hide();

  if (args_.questions) {
    setList(*args_.questions);
  } else {
    // The flag and the label are set before the task is spawned, because load() is what resets
    // them and must do so last.
    loading_ = true;
    loadingLabel_->show();
    scope_.spawn(load());
  }
  render();
}

QuizSheetPage::~QuizSheetPage() = default;

// Splits the list so that the last displayLastN items are shown. With 10 items and a value of 3,
// start is 7: items 0 to 6 are hidden and 7 to 9 shown. A value that is unset, not positive or
// larger than the list gives start 0, which shows everything.
void QuizSheetPage::setList(const base::Json& list) {
  // Reset before the type check, so anything but a list leaves two empty arrays.
  hidden_ = base::Json::array();
  display_ = base::Json::array();
  if (!list.is_array()) return;
  const int total = static_cast<int>(list.size());
  const int n = args_.displayLastN.value_or(0);
  const int start = n > 0 && n <= total ? total - n : 0;
  for (int i = 0; i < total; ++i) (i < start ? hidden_ : display_).push_back(list[static_cast<size_t>(i)]);
}

// The page may be destroyed while the note is being read. Between the await and the check of self
// the code therefore touches only locals, and the outcome is applied to the page after that check.
base::Task<> QuizSheetPage::load() {
  QPointer<QuizSheetPage> self(this);
  std::exception_ptr failure;
  std::optional<base::Json> list;
  try {
    if (!deps_.notes) throw std::runtime_error("笔记存储不可用");
    const auto record = co_await deps_.notes->loadContent(args_.bookTitle, args_.chapterTitle, args_.nodeTitle);
    if (record) {
      // "kivrel" comes first since writeBack stores the list there. "quiz" is consulted only if
      // the first member holds no list at all; an empty list there is accepted as the answer.
      list = sheetListOf(notes::memberOrNull(*record, "kivrel"));
      if (!list) list = sheetListOf(notes::memberOrNull(*record, "quiz"));
    }
  } catch (...) {
    // Kept for later because the toast goes through deps_, which may be used only once self is
    // known to be alive.
    failure = std::current_exception();
  }
  if (!self) co_return;
  loading_ = false;
  loadingLabel_->hide();
  if (failure) {
    base::logLine(kSheetLogTag + QStringLiteral("读取题目失败: ") + base::describeException(failure));
    if (deps_.toast) deps_.toast(QStringLiteral("题目加载失败，请稍后重试"), kit::ToastKind::Error);
  } else if (list) {
    // A note that is absent or has no list is not an error: the grid just stays empty.
    setList(*list);
  }
  // Runs after a failure too, and loaded() follows either way, so listeners learn that loading has
  // ended and not that it succeeded.
  render();
  Q_EMIT loaded();
}

// Brings the statistics, the cells and the delete button into line with display_, selected_ and
// multiSelect_; call it after changing any of them.
void QuizSheetPage::render() {
  int right = 0, wrong = 0;
  for (const base::Json& item : display_) {
    if (!item.is_object()) continue;
    const auto c = item.find("isCorrect");
    // Only a true boolean value counts as a mark. Items marked true, false, true, unmarked and
    // "yes" give 2 right, 1 wrong and 2 open.
    if (c == item.end() || !c->is_boolean()) continue;
    (c->get<bool>() ? right : wrong) += 1;
  }
  right_->setText(QString::number(right));
  wrong_->setText(QString::number(wrong));
  // Computed as the remainder, so the three numbers add up to the number of cells; items that are
  // not objects count as open.
  open_->setText(QString::number(static_cast<int>(display_.size()) - right - wrong));

  const int count = static_cast<int>(display_.size());
  // Cells are reused, and only the tail grows or shrinks, because a cell's index is fixed when it
  // is made and must equal its position. Surplus cells are hidden at once since deleteLater
  // removes them only later.
  while (cells_.size() > count) {
    QuizSheetCell* gone = cells_.takeLast();
    gone->hide();
    gone->deleteLater();
  }
  while (cells_.size() < count) {
    auto* cell = new QuizSheetCell(static_cast<int>(cells_.size()), gridHost_);
    connect(cell, &QuizSheetCell::tapped, this, &QuizSheetPage::onTap);
    connect(cell, &QuizSheetCell::longPressed, this, &QuizSheetPage::onLongPress);
    cells_.append(cell);
  }
  for (int i = 0; i < count; ++i) {
    const base::Json& item = display_[static_cast<size_t>(i)];
    QuizSheetCell* cell = cells_[i];
    // Selection takes precedence over the answer colour, so a selected cell does not show whether
    // it was right or wrong.
    if (multiSelect_ && selected_.contains(i)) {
      cell->setLook(kWrongColor, QColor(0xFF, 0x52, 0x52), 1.5, Qt::white);
      continue;
    }
    const auto c = item.is_object() ? item.find("isCorrect") : item.end();
    // The same test as in the count above, so the colours agree with the statistics.
    if (item.is_object() && c != item.end() && c->is_boolean())
      cell->setLook(c->get<bool>() ? kRightColor : kWrongColor, Qt::transparent, 0, Qt::white);
    else
      cell->setLook(kOpenColor, Qt::transparent, 0, QColor(0x42, 0x42, 0x42));
  }
  layoutGrid();
  deleteButton_->setVisible(multiSelect_);
  deleteButton_->setText(QStringLiteral("删除 (%1)").arg(selected_.size()));
  // Comes after the new text is set, because the position depends on the button's width.
  placeDeleteButton();
}

// Up to 600 pixels wide the grid has five columns, above that one per 80 pixels: 601 gives 7 and
// 960 gives 12.
void QuizSheetPage::layoutGrid() {
  columns_ = width() > 600 ? std::max(1, width() / 80) : 5;
  // Taken out of the grid first, or cells would be entered in it a second time. This does not
  // delete them.
  for (QuizSheetCell* cell : std::as_const(cells_)) grid_->removeWidget(cell);
  // Filled row by row: with five columns, cell 7 goes to row 1, column 2.
  for (int i = 0; i < cells_.size(); ++i) grid_->addWidget(cells_[i], i / columns_, i % columns_);
}

// Keeps the button 24 pixels from the right and bottom edges: in a page 400 wide, a button 100
// wide starts at 276. It is sized first because the position uses its size, and raised so that the
// scroll area does not cover it.
void QuizSheetPage::placeDeleteButton() {
  deleteButton_->adjustSize();
  deleteButton_->move(width() - deleteButton_->width() - 24, height() - deleteButton_->height() - 24);
  deleteButton_->raise();
}

// Both steps depend on the page's size: the column count on its width, the button's place on its
// lower right corner.
void QuizSheetPage::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  layoutGrid();
  placeDeleteButton();
}

// During multi-selection a tap toggles the cell, and unselecting the last one ends the mode.
// Outside it, a tap opens the player.
void QuizSheetPage::onTap(int index) {
  if (multiSelect_) {
    if (selected_.contains(index)) selected_.remove(index);
    else selected_.insert(index);
    if (selected_.isEmpty()) multiSelect_ = false;
    render();
    return;
  }
  openPlayerAt(index);
}

// Starts multi-selection or extends it. Unlike a tap it never unselects: a long press on a
// selected cell leaves it selected.
void QuizSheetPage::onLongPress(int index) {
  multiSelect_ = true;
  selected_.insert(index);
  render();
}

// Builds the player's list from display_ and translates the tapped position, since items that
// yield no question are skipped and the two lists may differ in length.
void QuizSheetPage::openPlayerAt(int index) {
  if (!deps_.openPlayer) {
    if (deps_.toast) deps_.toast(seams::notAvailableYet(QStringLiteral("题目练习")), kit::ToastKind::Normal);
    return;
  }
  QuizPlayerArgs p;
  const qint64 now = deps_.nowMs ? deps_.nowMs() : QDateTime::currentMSecsSinceEpoch();
  std::vector<QString> ids;
  // Becomes a position in the player's list. With a question, a plain string and a question in
  // display_, a tap on index 1 gives 1, the second question.
  int initial = -1;
  // Applied to display_ itself before the questions are built, because answers and deletions are
  // later matched to its items by id.
  addMissingQuestionIds(display_, notes::NoteAddress{args_.bookTitle, args_.chapterTitle, args_.nodeTitle});
  for (size_t i = 0; i < display_.size(); ++i) {
    base::Json& item = display_[i];
    if (!item.is_object()) continue;
    auto q = sheetQuestionOf(item);
    if (!q) continue;
    q->bookTitle = args_.bookTitle;
    q->chapterTitle = args_.chapterTitle;
    q->nodeTitle = args_.nodeTitle;
    q->collectionId.clear();
    q->createdAt = now;
    // A tap on an item that is no question opens the next question.
    if (initial < 0 && static_cast<int>(i) >= index) initial = static_cast<int>(p.questions.size());
    // Pushed together with the question, so equal positions in both lists mean the same question.
    // The id has to be copied before q is moved away.
    ids.push_back(q->id);
    p.questions.push_back(std::move(*q));
  }
  if (p.questions.empty()) return;
  p.title = args_.nodeTitle;
  // No question at or after the tapped position: the last one is opened.
  p.initialIndex = initial < 0 ? static_cast<int>(p.questions.size()) - 1 : initial;
  p.readOnly = memorize_;
  QPointer<QuizSheetPage> self(this);
  // The guarded pointer makes a late report harmless if the sheet has been destroyed by then.
  p.onAnswered = [self](int playerIndex, bool correct) {
    if (self) self->onAnswered(playerIndex, correct);
  };
  // Stored before the player is opened, so that reports from it can be matched from the start.
  playerIds_ = ids;
  QWidget* player = deps_.openPlayer(this, std::move(p));
  if (!player) return;
  // The player's destruction is what triggers clean-up and saving. Having this page as context
  // drops the connection if the page goes first.
  connect(player, &QObject::destroyed, this, [this] { onPlayerClosed(); });
}

void QuizSheetPage::onAnswered(int playerIndex, bool correct) {
  // The player reports positions in its own list, which loses the questions deleted on it
  // (they leave the bank); the question is found by its id.
  std::vector<QString> shown;
  // For the ids a, b and c with b deleted, shown is a and c, so a report for position 1 marks c.
  for (const QString& id : playerIds_) {
    // Stays false when there is no bank or the query throws, which treats the question as still in
    // the player's list.
    bool deleted = false;
    try {
      deleted = deps_.bank && deps_.bank->isQuestionDeleted(id);
    } catch (...) {
    }
    if (!deleted) shown.push_back(id);
  }
  if (playerIndex < 0 || playerIndex >= static_cast<int>(shown.size())) return;
  // Changes the list in memory only; onPlayerClosed writes it to the note.
  markNoteAnswer(display_, shown[static_cast<size_t>(playerIndex)], correct);
  render();
}

void QuizSheetPage::onPlayerClosed() {
  // A question deleted on the player left the bank; it leaves the note's list too, or the
  // save below would write it back.
  if (deps_.bank) {
    // An id whose query throws is not added, so when in doubt the question stays in the note.
    QSet<QString> gone;
    for (const QString& id : playerIds_) {
      try {
        if (deps_.bank->isQuestionDeleted(id)) gone.insert(id);
      } catch (...) {
      }
    }
    if (!gone.isEmpty()) {
      // Items that are not objects are kept whatever the bank says, as they have no id to compare.
      base::Json kept = base::Json::array();
      for (const base::Json& item : display_)
        if (!item.is_object() || !gone.contains(base::jsonValueText(item.value("id", base::Json())))) kept.push_back(item);
      display_ = std::move(kept);
      // The selected positions refer to the list before the removal and would now point at other
      // questions.
      selected_.clear();
      multiSelect_ = false;
    }
  }
  // With no ids left, onAnswered finds each position out of range and ignores it.
  playerIds_.clear();
  render();
  // Done even if nothing was answered.
  saveProgress();
}

// Clears answers from the bank and from the note's items. With wrongOnly, it touches only items
// whose isCorrect is the boolean false; right and unanswered ones are left alone.
void QuizSheetPage::redo(bool wrongOnly) {
  bool failed = false;
  for (base::Json& item : display_) {
    if (!item.is_object()) continue;
    if (wrongOnly) {
      const auto c = item.find("isCorrect");
      if (c == item.end() || !c->is_boolean() || c->get<bool>()) continue;
    }
    const QString id = base::jsonValueText(item.value("id", base::Json()));
    // Without an id or a bank there is no record to delete, and only the marks in the item are
    // cleared.
    if (!id.isEmpty() && deps_.bank) {
      try {
        deps_.bank->deleteUserRecord(id);
      } catch (...) {
        base::logLine(kSheetLogTag + QStringLiteral("清除作答记录失败: ") + base::describeException(std::current_exception()));
        failed = true;
        continue;  // the mark stays with the record it describes
      }
    }
    item.erase("isCorrect");
    item.erase("userAnswer");
  }
  // One message after the loop, however many records failed.
  if (failed && deps_.toast) deps_.toast(QStringLiteral("部分作答记录清除失败，请重试"), kit::ToastKind::Error);
  render();
  saveProgress();
}

base::Task<> QuizSheetPage::confirmDelete() {
  QPointer<QuizSheetPage> self(this);
  // Counted for the dialog's text only; deleteSelected reads selected_ again once the answer is
  // there.
  const int n = static_cast<int>(selected_.size());
  if (n == 0) co_return;
  kit::GlassDialogBuilder builder = [n](kit::GlassDialogRoute& route) {
    auto* r = &route;
    auto* cancel = new kit::AppGlassDialogAction(QStringLiteral("取消"), [r] { r->close(QVariant(false)); });
    auto* yes = new kit::AppGlassDialogAction(QStringLiteral("删除"), [r] { r->close(QVariant(true)); }, false, true);
    return new kit::AppGlassAlertDialog(QStringLiteral("批量删除"), QStringLiteral("确定要删除选中的 %1 道题目吗？").arg(n),
                                        QList<QWidget*>{cancel, yes});
  };
  const auto answer = co_await kit::showAppGlassDialog(this, std::move(builder));
  // Closing the dialog without an answer is treated like cancelling: nothing is deleted and the
  // selection stays.
  if (!self || !answer || !answer->toBool()) co_return;
  deleteSelected();
}

void QuizSheetPage::deleteSelected() {
  QList<int> positions(selected_.begin(), selected_.end());
  // Highest position first, so that an erase does not shift the positions still to come. For a, b,
  // c, d, e with 1 and 3 selected this removes d, then b; in ascending order it would remove b,
  // then e.
  std::sort(positions.begin(), positions.end(), std::greater<int>());
  std::vector<QString> ids;
  for (int pos : positions) {
    if (pos < 0 || pos >= static_cast<int>(display_.size())) continue;
    const base::Json& item = display_[static_cast<size_t>(pos)];
    if (item.is_object()) {
      // Read before the erase below, after which the item reference is no longer valid.
      const QString id = base::jsonValueText(item.value("id", base::Json()));
      if (!id.isEmpty()) ids.push_back(id);
    }
    display_.erase(display_.begin() + pos);
  }
  selected_.clear();
  multiSelect_ = false;
  // The question leaves the bank with its answers, so the mistake book no longer lists it.
  if (deps_.bank && !ids.empty()) {
    // The items have already left display_, so a failure here is reported but does not bring them
    // back, and the shortened list is still saved. If deleteQuestions throws, no answer record is
    // touched.
    try {
      deps_.bank->deleteQuestions(ids);
      for (const QString& id : ids) deps_.bank->deleteUserRecord(id);
    } catch (...) {
      base::logLine(kSheetLogTag + QStringLiteral("从题库删除失败: ") + base::describeException(std::current_exception()));
      if (deps_.toast) deps_.toast(QStringLiteral("题库中的题目删除失败，请重试"), kit::ToastKind::Error);
    }
  }
  render();
  saveProgress();
}

// Joins the hidden head and the displayed tail in their original order, because writeBack replaces
// the note's whole list.
void QuizSheetPage::saveProgress() {
  base::Json list = base::Json::array();
  for (const base::Json& item : hidden_) list.push_back(item);
  for (const base::Json& item : display_) list.push_back(item);
  // Counts writes still under way; writeBack lowers it again when it ends and the page still
  // exists.
  ++saves_;
  base::Task<> task = writeBack(deps_, args_, std::move(list), QPointer<QuizSheetPage>(this));
  // The task has its own copies of the dependencies, the titles and the list, so it can run
  // without the page when a detached spawner is given.
  if (deps_.spawnDetached) deps_.spawnDetached(std::move(task));
  else scope_.spawn(std::move(task));
}

// Parameters are taken by value so that the coroutine owns them across its awaits. The page is
// used only at the end, and only if it still exists.
base::Task<> QuizSheetPage::writeBack(Deps deps, QuizSheetArgs where, base::Json list, QPointer<QuizSheetPage> page) {
  std::exception_ptr failure;
  try {
    if (!deps.notes) throw std::runtime_error("笔记存储不可用");
    const auto note = co_await deps.notes->locateContent(where.bookTitle, where.chapterTitle, where.nodeTitle);
    // A note that is gone (or was never stored under these titles) stays as it is; one found
    // under the other form of the default chapter is written there, not copied.
    if (note) {
      notes::NotePatch patch;
      // The list is stored as JSON text inside a string, one of the two forms sheetListOf reads
      // back.
      patch.kivrel = base::Json(base::toStd(QString::fromUtf8(base::dumpJson(list))));
      // Readers that look at the older copy first then find the list here.
      patch.quiz = base::Json(nullptr);
      // Saves to the address at which the note was found, which may differ from the titles asked
      // for.
      const notes::NoteAddress& at = note->address;
      co_await deps.notes->mergeSaveContent(at.bookTitle, at.chapterTitle, at.nodeTitle, std::move(patch));
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    base::logLine(kSheetLogTag + QStringLiteral("保存做题进度失败: ") + base::describeException(failure));
    // Goes through the copied deps, so a failed save is reported even after the page has closed.
    if (deps.toast) deps.toast(QStringLiteral("做题进度保存失败，请重试"), kit::ToastKind::Error);
  }
  if (!page) co_return;
  --page->saves_;
  // Emitted after failed saves too: it says that the write has ended, not that it succeeded.
  Q_EMIT page->saveSettled();
}

}  // namespace hz::quiz
