/*
 * Shows the skills that match an "@" typed in the chat input and carries the choice back into the
 * text. SkillMentionController listens to the input's text, caret and keys, keeps the single
 * SkillMentionState and pushes it through setState to the popup, which displays what setContent
 * gives it and reports taps as signals. Mouse and keyboard meet in select, which mounts the skill,
 * cuts the mention out of the text and closes the popup. attachSkillMentions ties the parts to one
 * input and one SkillEngine.
 */
#include "assistant/chat_ui/skill_mention_popup.h"

#include "kit/ui/kit_paint.h"
#include "kit/ui/widget_style.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

namespace hz::assistant {

namespace {

const QColor kViolet(0x7C, 0x4D, 0xFF);

QString quoted(const QString& query) { return QLatin1Char('"') + query + QLatin1Char('"'); }

}  // namespace

// ---- SkillMentionRow ----

SkillMentionRow::SkillMentionRow(AssistantSkill skill, bool tinted, QWidget* parent)
    : QWidget(parent), skill_(std::move(skill)), tinted_(tinted) {
  setCursor(Qt::PointingHandCursor);
  auto* row = new QHBoxLayout(this);
  // The left margin clears the icon that paintEvent draws from x = 12 to x = 40.
  row->setContentsMargins(48, 8, 10, 8);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  auto* name = new QLabel(skill_.name, this);
  name->setFont(kit::kitFont(13.5, 700));
  auto* summary = new QLabel(this);
  summary->setFont(kit::kitFont(11.5));
  summary->setWordWrap(true);
  // Two lines at most, the second cut with an ellipsis.
  const QFontMetrics fm(summary->font());
  summary->setMaximumHeight(fm.lineSpacing() * 2 + 2);
  // elidedText cuts for a single line, so two lines are approximated as 520 pixels, twice a line
  // of 260. The maximum height hides a third line should wrapping still need one.
  summary->setText(fm.elidedText(skill_.summary, Qt::ElideRight, 2 * 260));
  summary->setForegroundRole(QPalette::PlaceholderText);
  texts->addWidget(name);
  texts->addWidget(summary);
  row->addLayout(texts, 1);
}

void SkillMentionRow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const kit::AppColors c = kit::colorsFor(this);
  if (tinted_) {
    p.setPen(Qt::NoPen);
    p.setBrush(c.primaryAlpha(kit::isDark(this) ? 0.2 : 0.1));
    p.drawPath(kit::roundedPath(QRectF(rect()).adjusted(4, 1, -4, -1), 12));
  }
  const QRectF icon(12, (height() - 28) / 2.0, 28, 28);
  QColor tint = kViolet;
  tint.setAlphaF(0.14);
  p.setPen(Qt::NoPen);
  p.setBrush(tint);
  p.drawPath(kit::roundedPath(icon, 8));
  p.setPen(kViolet);
  p.setFont(kit::kitFont(13, 700));
  p.drawText(icon, Qt::AlignCenter, skill_.name.left(1));
}

void SkillMentionRow::mouseReleaseEvent(QMouseEvent* e) {
  // Only a release inside the row counts, so dragging off it cancels the tap.
  if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) Q_EMIT tapped();
}

// ---- SkillMentionPopup ----

SkillMentionPopup::SkillMentionPopup(QWidget* parent) : QWidget(parent) {
  setMaximumHeight(320);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(8, 10, 8, 8);
  column->setSpacing(6);
  auto* header = new QHBoxLayout;
  header->setContentsMargins(8, 0, 4, 0);
  auto* title = new QLabel(QStringLiteral("Skills 标准流程"), this);
  title->setFont(kit::kitFont(13, 700));
  status_ = new QLabel(this);
  status_->setFont(kit::kitFont(11.5, 500));
  manage_ = new QPushButton(QStringLiteral("管理"), this);
  manage_->setFlat(true);
  manage_->setCursor(Qt::PointingHandCursor);
  header->addWidget(title);
  header->addSpacing(8);
  header->addWidget(status_, 1);
  header->addWidget(manage_);
  column->addLayout(header);

  scroll_ = new QScrollArea(this);
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  kit::useThinScrollBars(scroll_);
  list_ = new QWidget;
  list_->setAutoFillBackground(false);
  listLayout_ = new QVBoxLayout(list_);
  listLayout_->setContentsMargins(0, 0, 0, 0);
  listLayout_->setSpacing(2);
  // The scroll area takes ownership of list_, which was created without a parent.
  scroll_->setWidget(list_);
  scroll_->viewport()->setAutoFillBackground(false);
  column->addWidget(scroll_, 1);

  empty_ = new QWidget(this);
  auto* emptyColumn = new QVBoxLayout(empty_);
  emptyLabel_ = new QLabel(empty_);
  emptyLabel_->setWordWrap(true);
  emptyLabel_->setAlignment(Qt::AlignCenter);
  reset_ = new QPushButton(QStringLiteral("重置筛选显示所有技能"), empty_);
  reset_->setCursor(Qt::PointingHandCursor);
  emptyColumn->addWidget(emptyLabel_);
  emptyColumn->addWidget(reset_, 0, Qt::AlignHCenter);
  column->addWidget(empty_);
  empty_->hide();

  connect(manage_, &QPushButton::clicked, this, &SkillMentionPopup::manageRequested);
  connect(reset_, &QPushButton::clicked, this, &SkillMentionPopup::resetFilterRequested);
}

// Replaces the whole content on each call. The rows are built anew, so a pointer to a row must not
// be kept across calls.
void SkillMentionPopup::setContent(const QString& query, std::vector<AssistantSkill> skills, int highlighted,
                                   std::optional<QString> activeSkillId) {
  const int count = static_cast<int>(skills.size());
  if (!query.isEmpty()) {
    // Two hits for pdf read 筛选: "pdf" (2项); without a query fourteen skills read 全部 (14).
    status_->setText(QStringLiteral("筛选: ") + quoted(query) + QStringLiteral(" (") + QString::number(count) +
                     QStringLiteral("项)"));
    kit::setTextColor(status_, kit::readableTextOn(status_, kit::colorsFor(this).primary()));
  } else {
    status_->setText(QStringLiteral("全部 (") + QString::number(count) + QLatin1Char(')'));
    kit::setTextColor(status_, palette().color(QPalette::PlaceholderText));
  }
  // A tap on a row can lead back here while that row is still emitting: select mounts the skill,
  // the engine's changed signal calls refresh, and refresh calls setContent. Deleting the row at
  // once would destroy it inside its own mouse handler.
  for (SkillMentionRow* r : rows_) r->deleteLater();
  rows_.clear();
  while (QLayoutItem* item = listLayout_->takeAt(0)) delete item;
  // The caller's index may lie beyond a list that has become shorter. For an empty list this gives
  // 0, which is why rows_ is indexed below only when count is above 0.
  const int lit = clampMentionIndex(highlighted, count);
  for (int i = 0; i < count; ++i) {
    const AssistantSkill& skill = skills[static_cast<std::size_t>(i)];
    // The highlighted row and the mounted skill share one tint, so two rows can be tinted at the
    // same time.
    const bool tinted = i == lit || (activeSkillId && *activeSkillId == skill.id);
    auto* r = new SkillMentionRow(skill, tinted, list_);
    // The id is copied, since `skills` ends with this call and the row lives on.
    connect(r, &SkillMentionRow::tapped, this, [this, id = skill.id] { Q_EMIT skillChosen(id); });
    listLayout_->addWidget(r);
    rows_.push_back(r);
  }
  // Takes the spare height, so that a few rows stay at the top instead of spreading out. The loop
  // above removes it together with the row items on the next call.
  listLayout_->addStretch(1);
  scroll_->setVisible(count > 0);
  empty_->setVisible(count == 0);
  emptyLabel_->setText(count == 0 ? QStringLiteral("未找到与 ") + quoted(query) + QStringLiteral(" 匹配的已启用 Skill")
                                  : QString());
  if (count > 0) scroll_->ensureWidgetVisible(rows_[static_cast<std::size_t>(lit)], 0, 4);
  updateGeometry();
}

QString SkillMentionPopup::statusText() const { return status_->text(); }

QString SkillMentionPopup::emptyText() const { return emptyLabel_->text(); }

QSize SkillMentionPopup::sizeHint() const {
  const int rows = static_cast<int>(rows_.size());
  // Counts 58 pixels a row: three rows give 44 + 174 = 218, and five would give 334, cut to the
  // 320 that the constructor also sets as the maximum height.
  const int body = rows > 0 ? rows * 58 : empty_->sizeHint().height();
  return QSize(360, std::min(320, 44 + body));
}

void SkillMentionPopup::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QPainterPath path = kit::roundedPath(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 20);
  kit::paintGlassBackdrop(p, this, path, 12);
  QColor fill = kit::colorsFor(this).cardBackground(kit::isDark(this));
  fill.setAlphaF(0.9);
  p.setPen(QPen(kit::colorsFor(this).borderColor(kit::isDark(this)), 1));
  p.setBrush(fill);
  p.drawPath(path);
}

// ---- SkillMentionController ----

SkillMentionController::SkillMentionController(QWidget* input, SkillMentionPopup* popup, Deps deps, QObject* parent)
    : QObject(parent), input_(input), popup_(popup), deps_(std::move(deps)) {
  // The two editor classes declare these signals separately, so each needs its own connections.
  // Caret moves count as well as typing, because leaving the mention has to close the popup. Any
  // other kind of widget gets no connections, and text() and selection() then report nothing.
  if (auto* plain = qobject_cast<QPlainTextEdit*>(input)) {
    connect(plain, &QPlainTextEdit::textChanged, this, &SkillMentionController::onInputChanged);
    connect(plain, &QPlainTextEdit::cursorPositionChanged, this, &SkillMentionController::onInputChanged);
  } else if (auto* rich = qobject_cast<QTextEdit*>(input)) {
    connect(rich, &QTextEdit::textChanged, this, &SkillMentionController::onInputChanged);
    connect(rich, &QTextEdit::cursorPositionChanged, this, &SkillMentionController::onInputChanged);
  }
  // The filter sees keys before the input does, so handleKey can take the arrows, Enter and Escape
  // away from it.
  if (input) input->installEventFilter(this);
  if (popup_) {
    popup_->hide();
    // The popup hands over only an id, so the skill is looked up in the current list. An id that
    // is no longer in it selects nothing.
    connect(popup_, &SkillMentionPopup::skillChosen, this, [this](const QString& id) {
      for (const AssistantSkill& s : filteredSkills())
        if (s.id == id) return select(s);
    });
    // The popup is closed before the callback runs, so it does not stay open over whatever the
    // callback shows.
    connect(popup_, &SkillMentionPopup::manageRequested, this, [this] {
      SkillMentionState next = state_;
      next.open = false;
      setState(next);
      if (deps_.openManagement) deps_.openManagement();
    });
    // Drops only the filter. The start of the mention stays, so a later choice still cuts out the
    // whole typed "@pdf". The text stays too, so the next change of text or caret brings its query
    // back.
    connect(popup_, &SkillMentionPopup::resetFilterRequested, this, [this] {
      SkillMentionState next = state_;
      next.query.clear();
      next.index = 0;
      setState(next);
    });
  }
}

QString SkillMentionController::text() const {
  if (auto* plain = qobject_cast<QPlainTextEdit*>(input_.data())) return plain->toPlainText();
  if (auto* rich = qobject_cast<QTextEdit*>(input_.data())) return rich->toPlainText();
  return {};
}

// With nothing selected, anchor and position are equal. An input that is gone or of another kind
// yields the default offsets of -1, which findSkillMention treats as no mention.
InputSelection SkillMentionController::selection() const {
  QTextCursor cursor;
  if (auto* plain = qobject_cast<QPlainTextEdit*>(input_.data())) cursor = plain->textCursor();
  else if (auto* rich = qobject_cast<QTextEdit*>(input_.data())) cursor = rich->textCursor();
  else return {};
  return InputSelection{cursor.anchor(), cursor.position()};
}

void SkillMentionController::setTextAndCaret(const QString& text, int caret) {
  // Setting the text and the cursor makes the editor emit its change signals at once. The flag
  // keeps onInputChanged from working out a state from the new text while the caret is not yet in
  // place.
  rewriting_ = true;
  if (auto* plain = qobject_cast<QPlainTextEdit*>(input_.data())) {
    plain->setPlainText(text);
    QTextCursor c = plain->textCursor();
    // Held within the text, because QTextCursor refuses a position outside it.
    c.setPosition(std::clamp<int>(caret, 0, static_cast<int>(text.size())));
    plain->setTextCursor(c);
  } else if (auto* rich = qobject_cast<QTextEdit*>(input_.data())) {
    rich->setPlainText(text);
    QTextCursor c = rich->textCursor();
    c.setPosition(std::clamp<int>(caret, 0, static_cast<int>(text.size())));
    rich->setTextCursor(c);
  }
  rewriting_ = false;
}

// Asks for the skills anew on each call, so the list can differ from the one before. That is why
// state_.index is clamped wherever it is used.
std::vector<AssistantSkill> SkillMentionController::filteredSkills() const {
  const auto enabled = deps_.enabledSkills ? deps_.enabledSkills() : std::vector<AssistantSkill>{};
  const auto official = deps_.officialSkills ? deps_.officialSkills() : std::vector<AssistantSkill>{};
  return filterMentionSkills(enabled, official, state_.query);
}

void SkillMentionController::onInputChanged() {
  if (rewriting_) return;
  const SkillMentionState next = nextSkillMentionState(state_, text(), selection());
  // One typed character can raise both the text and the caret signal. The second finds the same
  // open state and stops here, which saves building the rows again.
  if (next == state_ && next.open) return;
  setState(next);
}

// All changes of state_ go through here. The popup is brought up to date first, so listeners of
// stateChanged find it already matching the state.
void SkillMentionController::setState(SkillMentionState state) {
  state_ = std::move(state);
  refresh();
  Q_EMIT stateChanged();
}

void SkillMentionController::refresh() {
  if (!popup_) return;
  if (state_.open) {
    popup_->setContent(state_.query, filteredSkills(), state_.index,
                       deps_.activeSkillId ? deps_.activeSkillId() : std::nullopt);
    popup_->show();
    // Puts the popup above its sibling widgets, which might otherwise cover it.
    popup_->raise();
  } else {
    popup_->hide();
  }
}

void SkillMentionController::select(const AssistantSkill& skill) {
  if (deps_.selectSkill) deps_.selectSkill(skill.id);
  // Must run before the state is reset, since the reset sets start to -1 and removeSkillMention
  // would then take the first "@word". In "ask a@b, @pdf" with start 9 and the caret at the end,
  // "@pdf" goes; without the start "@b," would go.
  const MentionRewrite r = removeSkillMention(text(), state_.start, selection());
  setTextAndCaret(r.text, r.caret);
  // The rewrite is hidden from onInputChanged, so the popup has to be closed explicitly.
  setState(SkillMentionState{});
  // After a choice with the mouse, typing goes on in the input.
  if (input_) input_->setFocus(Qt::OtherFocusReason);
}

bool SkillMentionController::eventFilter(QObject* watched, QEvent* e) {
  // Everything but key presses of the input takes the default path. For those, the result of
  // handleKey decides: true keeps the key from the input, false lets it through.
  if (watched != input_ || e->type() != QEvent::KeyPress) return QObject::eventFilter(watched, e);
  return handleKey(*static_cast<QKeyEvent*>(e));
}

bool SkillMentionController::handleKey(const QKeyEvent& event) {
  const QKeyEvent* key = &event;
  // Tested before the open check, because it has to work while the popup is closed. In an empty
  // input Backspace has nothing to delete, so it unmounts the skill instead.
  if (deps_.clearSkillOnBackspace && key->key() == Qt::Key_Backspace && text().isEmpty()) {
    if (deps_.selectSkill) deps_.selectSkill(std::nullopt);
    return true;
  }
  if (!state_.open) return false;
  const int count = static_cast<int>(filteredSkills().size());
  switch (key->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down: {
      SkillMentionState next = state_;
      // Clamped before the step as well as after it, so a stale index first returns to the list.
      // With three rows, index 7 and Up give 2, then 1. There is no wrapping: Down on row 2 stays
      // at 2.
      next.index = clampMentionIndex(clampMentionIndex(state_.index, count) + (key->key() == Qt::Key_Up ? -1 : 1), count);
      setState(next);
      return true;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter: {
      // Shift+Enter stays with the input even while the popup is open, and so does Enter when no
      // skill matches.
      if (key->modifiers() & Qt::ShiftModifier) return false;
      const auto skills = filteredSkills();
      if (skills.empty()) return false;
      select(skills[static_cast<std::size_t>(clampMentionIndex(state_.index, count))]);
      return true;
    }
    case Qt::Key_Escape:
      // Closes the popup but leaves the typed mention in place, so the next change of text or
      // caret that still finds it opens the popup again.
      setState(SkillMentionState{});
      return true;
    default:
      return false;
  }
}

// The callbacks keep the engine by reference, so it must outlive each controller that uses them.
// They ask it on each call and therefore see its current skills and mounted id.
SkillMentionController::Deps skillMentionDepsFor(SkillEngine& skills, std::function<void()> openManagement) {
  SkillMentionController::Deps d;
  d.enabledSkills = [&skills] { return skills.activeSkills(); };
  d.officialSkills = [] { return officialSkills(); };
  d.activeSkillId = [&skills] { return skills.activeSkillId(); };
  d.selectSkill = [&skills](std::optional<QString> id) { skills.selectSkill(id); };
  d.openManagement = std::move(openManagement);
  return d;
}

SkillMentionController* attachSkillMentions(QPlainTextEdit* input, SkillEngine& skills,
                                            const std::function<void(QWidget* popup)>& showPopup,
                                            std::function<void()> openManagement, bool clearSkillOnBackspace) {
  // Popup and controller both get the input as parent. The controller needs no other owner and is
  // destroyed with the input.
  auto* popup = new SkillMentionPopup(input);
  SkillMentionController::Deps deps = skillMentionDepsFor(skills, std::move(openManagement));
  deps.clearSkillOnBackspace = clearSkillOnBackspace;
  auto* controller = new SkillMentionController(input, popup, std::move(deps), input);
  if (showPopup) showPopup(popup);
  // Whoever placed it may have shown it: it stays hidden until a mention opens.
  controller->refresh();
  // When a skill is mounted or unmounted elsewhere, an open popup is rebuilt with the right row
  // tinted. The connection ends when the controller is destroyed.
  QObject::connect(&skills, &SkillEngine::changed, controller, &SkillMentionController::refresh);
  return controller;
}

}  // namespace hz::assistant
