/*
 * Shows extracted flashcards as a scrolling list of cards that turn over when clicked, and stores
 * the ticked ones through an operation call. The page keeps the ticked ids in one place; a card's
 * check box reports to it through a callback, and the page then brings same-id cards and the save
 * button into line. Saving gathers the ticked cards in list order and hands them to a coroutine,
 * which announces the result and closes the page only after the call succeeds. A turning card
 * hides its live faces and paints snapshots of them until the animation ends.
 */
#include "flashcards/ui/flashcard_preview.h"

#include "base/json.h"
#include "base/log.h"
#include "engine/operation_registry.h"
#include "flashcards/core/flashcard_service.h"
#include "flashcards/core/flashcards_area.h"
#include "kit/ui/tap_card.h"
#include "richtext/ui/rich_text_views.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include <cmath>
#include <numbers>

namespace hz::flashcards {

namespace {

constexpr int kFaceMinHeight = 180;
constexpr int kFaceMargin = 24;
constexpr int kFaceRightMargin = 60;  // keeps text clear of the check box
// Batches after the first are built when the scroll bar moves, so the first has to overflow the
// view: 20 cards at least 180 high with gaps of 16 come to 3904.
constexpr int kPreviewBatch = 20;

QLabel* faceChip(const QString& text, const QColor& colour, QWidget* parent) {
  QLabel* l = kit::sizedLabel(text, 11, true, parent);
  QPalette p = l->palette();
  p.setColor(QPalette::WindowText, colour);
  l->setPalette(p);
  return l;
}

// Text from a generator is shown, never followed: a link in it stays inert.
void ignoreLink(const QString&, const QString& href, const QString&) {
  base::logLine(QStringLiteral("[FlashcardPreview] 链接未打开: ") + href);
}

}  // namespace

// ---- SelectableFlipCard ----

SelectableFlipCard::SelectableFlipCard(RecallItem card, bool selected, std::function<void(bool)> onSelect, QWidget* parent)
    : QWidget(parent), card_(std::move(card)), onSelect_(std::move(onSelect)) {
  setObjectName(QStringLiteral("previewFlipCard"));
  setCursor(Qt::PointingHandCursor);
  front_ = buildFace(true);
  back_ = buildFace(false);
  back_->hide();
  check_ = new QCheckBox(this);
  check_->setObjectName(QStringLiteral("previewCheck"));
  // Ticked before toggled is connected, so the starting state is not reported. The page builds its
  // first cards before its save button exists, and a report then would reach refresh() with save_
  // still null.
  check_->setChecked(selected);
  check_->setFixedSize(26, 26);
  connect(check_, &QCheckBox::toggled, this, [this](bool on) {
    if (onSelect_) onSelect_(on);
  });

  turn_ = new QVariantAnimation(this);
  turn_->setDuration(400);
  turn_->setEasingCurve(QEasingCurve::InOutCubic);
  connect(turn_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { onAngle(v.toDouble()); });
  // Stopping the animation part way does not emit finished, so a turn interrupted by flip() leaves
  // both faces hidden until the new turn has run out.
  connect(turn_, &QVariantAnimation::finished, this, [this] {
    front_->setVisible(showingFront_);
    back_->setVisible(!showingFront_);
    update();
  });
  grow_ = new QVariantAnimation(this);
  grow_->setDuration(300);
  grow_->setEasingCurve(QEasingCurve::InOutCubic);
  connect(grow_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { setFixedHeight(v.toInt()); });
  setFixedHeight(kFaceMinHeight);
}

QWidget* SelectableFlipCard::buildFace(bool front) {
  auto* face = new QFrame(this);
  face->setObjectName(front ? QStringLiteral("previewFront") : QStringLiteral("previewBack"));
  face->setFrameShape(QFrame::StyledPanel);
  face->setAutoFillBackground(true);
  if (!front) {
    QPalette p = face->palette();
    p.setColor(QPalette::Window, QColor(0xEF, 0xF6, 0xFF));
    face->setPalette(p);
  }
  auto* v = new QVBoxLayout(face);
  v->setContentsMargins(kFaceMargin, kFaceMargin, kFaceRightMargin, kFaceMargin);
  v->setSpacing(12);
  v->addWidget(front ? faceChip(QStringLiteral("QUESTION"), QColor(0x63, 0x66, 0xF1), face)
                     : faceChip(QStringLiteral("ANSWER"), QColor(0xF9, 0x73, 0x16), face),
               0, Qt::AlignLeft);
  auto* body = new richtext::ColoredMarkdownBody(front ? card_.question : card_.answer, true, std::nullopt, ignoreLink,
                                                 nullptr, face);
  body->setObjectName(front ? QStringLiteral("previewQuestion") : QStringLiteral("previewAnswer"));
  body->installEventFilter(this);
  v->addWidget(body);
  if (front) {
    question_ = body;
    auto* hint = new QLabel(QStringLiteral("👆 点击卡片翻转看答案"), face);
    hint->setObjectName(QStringLiteral("previewFlipHint"));
    hint->setAlignment(Qt::AlignCenter);
    // The stretch takes up spare height, which keeps the hint at the bottom of a short question.
    v->addStretch(1);
    v->addWidget(hint);
  } else {
    answer_ = body;
    v->addStretch(1);
  }
  return face;
}

// Height the face needs at the card's present width, margins included, and never under 180. At
// width 600 the text wraps in 600 - 24 - 60 = 516. Without a width yet, 600 stands in, as in
// sizeHint().
int SelectableFlipCard::faceHeight(QWidget* face) const {
  const int w = width() > 0 ? width() : 600;
  const int h = face->layout()->hasHeightForWidth() ? face->layout()->heightForWidth(w) : face->sizeHint().height();
  return std::max(kFaceMinHeight, h);
}

QSize SelectableFlipCard::sizeHint() const { return QSize(600, height()); }

void SelectableFlipCard::layoutFaces() {
  // The hidden face is sized too: flip() grabs both, and a snapshot has the size of its widget.
  for (QWidget* face : {front_, back_}) face->setGeometry(0, 0, width(), height());
  // The box is 26 wide and 12 in from the edge, so it begins 38 from the right, within the 60 the
  // faces leave free of text.
  check_->move(width() - check_->width() - 12, 12);
  check_->raise();
}

void SelectableFlipCard::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  layoutFaces();
  // While grow_ runs it sets the height frame by frame, and each frame arrives here as a resize;
  // jumping to the final height would cut the growth short. Otherwise the new width may wrap the
  // text differently. Setting the height resizes the card again, which ends once the height
  // already fits.
  if (grow_->state() != QAbstractAnimation::Running) {
    const int h = faceHeight(showingFront_ ? front_ : back_);
    if (h != height()) setFixedHeight(h);
  }
}

void SelectableFlipCard::setSelected(bool on) {
  if (check_->isChecked() == on) return;
  // Only the user's own ticks may reach onSelect_. The page calls this from its own setSelected(),
  // so an unblocked signal would call back into it.
  const QSignalBlocker block(check_);
  check_->setChecked(on);
}

bool SelectableFlipCard::isSelected() const { return check_->isChecked(); }

// During a turn this is already the face being turned to, since flip() switches showingFront_
// first.
QWidget* SelectableFlipCard::shownFace() const { return showingFront_ ? front_ : back_; }

bool SelectableFlipCard::isTurning() const { return turn_->state() == QAbstractAnimation::Running; }

void SelectableFlipCard::flip() {
  showingFront_ = !showingFront_;
  // Both sides are needed because paintEvent() changes from one to the other half way through the
  // turn.
  frontShot_ = front_->grab();
  backShot_ = back_->grab();
  front_->hide();
  back_->hide();
  // A second tap during a turn turns the card back from where it is.
  turn_->stop();
  // Tapped again at angle 1.0 on the way to the back, the card runs from 1.0 down to 0, still over
  // the full 400 ms.
  turn_->setStartValue(angle_);
  turn_->setEndValue(showingFront_ ? 0.0 : std::numbers::pi);
  turn_->start();
  const int target = faceHeight(showingFront_ ? front_ : back_);
  if (target != height()) {
    grow_->stop();
    grow_->setStartValue(height());
    grow_->setEndValue(target);
    grow_->start();
  }
}

// The stored angle serves the next paint and is also where an interrupting flip() starts from.
void SelectableFlipCard::onAngle(double angle) {
  angle_ = angle;
  update();
}

void SelectableFlipCard::paintEvent(QPaintEvent*) {
  // At rest the visible face is a child widget and paints itself.
  if (!isTurning()) return;
  QPainter p(this);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  // The pictures change at a quarter turn, when the card is edge-on and has no visible width.
  // Taking 180 degrees off keeps the back from being mirrored: angle 2.0 is 114.6 degrees, drawn
  // as the back at -65.4, and pi ends at 0, lying flat.
  const bool backSide = angle_ >= std::numbers::pi / 2;
  const double degrees = angle_ * 180.0 / std::numbers::pi - (backSide ? 180.0 : 0.0);
  // About the vertical centre axis, with a perspective term of 0.001.
  const double a = degrees * std::numbers::pi / 180.0;
  // The third term makes the divisor depend on x. At 60 degrees on a card 600 wide, the right edge
  // goes from 300 to 150 / 0.74 = 203 and the left from -300 to -150 / 1.26 = -119, so the right
  // side looks nearer.
  const QTransform turn(std::cos(a), 0, -std::sin(a) * 0.001, 0, 1, 0, 0, 0, 1);
  p.setTransform(QTransform::fromTranslate(-width() / 2.0, 0) * turn * QTransform::fromTranslate(width() / 2.0, 0));
  p.drawPixmap(0, 0, backSide ? backShot_ : frontShot_);
}

bool SelectableFlipCard::eventFilter(QObject* watched, QEvent* e) {
  // The selectable faces keep their own clicks; a click without a drag still turns the card.
  if (watched == question_ || watched == answer_) {
    if (e->type() == QEvent::MouseButtonPress) {
      pressAt_ = static_cast<QMouseEvent*>(e)->position().toPoint();
      pressed_ = true;
    } else if (e->type() == QEvent::MouseButtonRelease && pressed_) {
      pressed_ = false;
      // A move of 3 across and 1 down counts 4 and turns the card; 3 and 2 count 5 and are taken
      // as a drag that selects text.
      if ((static_cast<QMouseEvent*>(e)->position().toPoint() - pressAt_).manhattanLength() < 5) flip();
    }
  }
  return QWidget::eventFilter(watched, e);
}

void SelectableFlipCard::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) flip();
}

// ---- FlashcardPreviewPage ----

FlashcardPreviewPage::FlashcardPreviewPage(std::vector<RecallItem> cards, QString bookTitle, QString nodeTitle, Deps deps,
                                           QWidget* parent)
    : QWidget(parent), cards_(std::move(cards)), bookTitle_(std::move(bookTitle)), nodeTitle_(std::move(nodeTitle)),
      deps_(std::move(deps)) {
  setObjectName(QStringLiteral("FlashcardPreviewPage"));
  // Everything starts ticked. Cards with the same id share one entry.
  for (const RecallItem& c : cards_) selection_.insert(c.id);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  auto* bar = new QHBoxLayout();
  bar->setContentsMargins(8, 8, 8, 8);
  auto* back = new QToolButton(this);
  back->setObjectName(QStringLiteral("previewBack"));
  back->setText(QStringLiteral("‹"));
  back->setToolTip(QStringLiteral("返回"));
  connect(back, &QToolButton::clicked, this, [this] {
    if (deps_.close) deps_.close();
  });
  auto* title = new QLabel(QStringLiteral("闪卡预览"), this);
  title->setObjectName(QStringLiteral("previewTitle"));
  title->setAlignment(Qt::AlignCenter);
  QFont f = title->font();
  f.setPixelSize(18);
  f.setBold(true);
  title->setFont(f);
  bar->addWidget(back);
  bar->addWidget(title, 1);
  // Balances the back button's width so that the title stays centred in the bar.
  bar->addSpacing(back->sizeHint().width());
  column->addLayout(bar);

  if (cards_.empty()) {
    auto* none = new QLabel(QStringLiteral("没有提取到相关的闪卡。"), this);
    none->setObjectName(QStringLiteral("previewEmpty"));
    none->setAlignment(Qt::AlignCenter);
    column->addWidget(none, 1);
  } else {
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    auto* outer = new QWidget(scroll_);
    auto* centre = new QHBoxLayout(outer);
    auto* content = new QWidget(outer);
    content->setMaximumWidth(800);
    centre->addWidget(content, 1);
    list_ = new QVBoxLayout(content);
    list_->setContentsMargins(16, 8, 16, 16);
    list_->setSpacing(16);
    // buildMore() inserts in front of the last item, so this stretch must be there before the
    // first batch; without it, cards would land out of order.
    list_->addStretch(1);
    scroll_->setWidget(outer);
    column->addWidget(scroll_, 1);
    // Cards are built as the list is scrolled, so a large batch opens at once.
    connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int v) {
      if (v >= scroll_->verticalScrollBar()->maximum() - 400) buildMore();
    });
    buildMore();
  }

  auto* bottom = new QHBoxLayout();
  bottom->setContentsMargins(16, 8, 16, 16);
  save_ = new QPushButton(this);
  save_->setObjectName(QStringLiteral("previewSave"));
  save_->setMaximumWidth(340);
  save_->setMinimumHeight(44);
  connect(save_, &QPushButton::clicked, this, [this] { saveSelected(); });
  bottom->addWidget(save_, 1);
  column->addLayout(bottom);
  refresh();
}

std::unique_ptr<FlashcardPreviewPage> FlashcardPreviewPage::fromArgs(const base::Json& args, Deps deps) {
  std::vector<RecallItem> cards;
  if (args.is_object() && args.contains("cards") && args["cards"].is_array()) {
    for (const base::Json& c : args["cards"]) {
      // Caught per card, so one unreadable entry is logged and the rest still load. Entries that
      // are not objects are passed over, and without a "cards" array the page opens empty.
      try {
        if (c.is_object()) cards.push_back(RecallItem::fromJson(c));
      } catch (const std::exception& e) {
        base::logLine(QStringLiteral("[FlashcardPreview] 跳过无法读取的闪卡: ") + QString::fromUtf8(e.what()));
      }
    }
  }
  return std::make_unique<FlashcardPreviewPage>(std::move(cards), base::jsonString(args, "bookTitle"),
                                                base::jsonString(args, "nodeTitle"), std::move(deps));
}

// Adds the next batch and tells whether any card was added. With 45 cards, successive calls bring
// the total to 20, 40 and 45, then return false. With no cards list_ is null and nothing is built.
bool FlashcardPreviewPage::buildMore() {
  if (!list_ || built_.size() >= cardCount()) return false;
  const int end = std::min(cardCount(), static_cast<int>(built_.size()) + kPreviewBatch);
  for (int i = static_cast<int>(built_.size()); i < end; ++i) {
    const QString id = cards_[static_cast<size_t>(i)].id;
    // The tick comes from selection_, so a card built late reflects changes already made through
    // another card with its id.
    auto* card = new SelectableFlipCard(cards_[static_cast<size_t>(i)], selection_.contains(id),
                                        [this, id](bool on) { setSelected(id, on); }, list_->parentWidget());
    list_->insertWidget(list_->count() - 1, card);
    built_ << card;
  }
  return true;
}

void FlashcardPreviewPage::setSelected(const QString& id, bool on) {
  if (on) selection_.insert(id);
  else selection_.remove(id);
  // Cards that share an id are ticked and cleared together.
  for (SelectableFlipCard* c : built_)
    if (c->card().id == id) c->setSelected(on);
  refresh();
}

// Counts cards, not ids: with ids A, A, B and only A ticked the result is 2, the same number
// saveSelected() sends.
int FlashcardPreviewPage::selectedCount() const {
  int n = 0;
  for (const RecallItem& c : cards_)
    if (selection_.contains(c.id)) ++n;
  return n;
}

void FlashcardPreviewPage::refresh() {
  save_->setText(QStringLiteral("加入复习计划 (%1/%2)").arg(selectedCount()).arg(cardCount()));
  save_->setEnabled(!selection_.isEmpty());
}

void FlashcardPreviewPage::saveSelected() {
  if (selection_.isEmpty() || !deps_.operations) return;
  base::Json chosen = base::Json::array();
  for (const RecallItem& c : cards_)
    if (selection_.contains(c.id)) chosen.push_back(c.toJson());
  // Read before chosen is moved into the arguments.
  const int n = static_cast<int>(chosen.size());
  base::Json arguments{{"cards", std::move(chosen)}, {"bookTitle", base::toStd(bookTitle_)}, {"nodeTitle", base::toStd(nodeTitle_)}};
  scope_.spawn(store(std::move(arguments), n), this);
}

base::Task<> FlashcardPreviewPage::store(base::Json arguments, int count) {
  // The page may be destroyed while the call is pending, so self is checked before any member is
  // used again. The failure path touches no member.
  QPointer<FlashcardPreviewPage> self(this);
  try {
    base::Task<base::Json> adding = deps_.operations->call(kAddCardsOperation, std::move(arguments));
    co_await std::move(adding);
  } catch (const std::exception& e) {
    // The page stays as it is, so the user may press again.
    base::logLine(QStringLiteral("[FlashcardPreview] 保存闪卡失败: ") + QString::fromUtf8(e.what()));
    co_return;
  }
  if (!self) co_return;
  if (deps_.toast) deps_.toast(QStringLiteral("已将 %1 张卡片加入复习库").arg(count), kit::ToastKind::Success);
  Q_EMIT saved(count);
  // Closing comes last, as it may destroy the page; nothing after it uses a member.
  if (deps_.close) deps_.close();
}

void FlashcardPreviewPage::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), palette().window()); }

}  // namespace hz::flashcards
