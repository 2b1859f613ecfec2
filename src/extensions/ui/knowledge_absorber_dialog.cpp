/*
 * Shows a dialog that takes a text fragment, asks a service which mind-map nodes it could belong
 * to, and writes it into the node the user confirms. The chosen mode sets the colours and wording,
 * and is passed along with the write; it plays no part in the search itself. Control runs from the
 * field through startMatch() to showResults(), whose cards each lead to confirmAndAbsorb(). The
 * searches, pastes and writes are coroutines started in scope_, and after a suspension they check
 * that the dialog still exists before touching it. The toast, clipboard and close hooks are
 * optional and are tested before each call.
 */
#include "extensions/ui/knowledge_absorber_dialog.h"

#include "kit/ui/glass_dialog.h"
#include "kit/ui/kit_paint.h"
#include "kit/ui/tap_card.h"
#include "kit/ui/widget_style.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace hz::extensions {

namespace {

// Plain text is forced because titles, paths and reasons are data: a title such as "<b>x</b>" must
// appear literally and not be taken for rich text. Wrapping is on by default, so a caller that
// needs a single line has to turn it off again.
QLabel* absorberLabel(const QString& text, int px, bool bold, QWidget* parent, const char* name = nullptr) {
  auto* l = kit::sizedLabel(text, px, bold, parent);
  l->setTextFormat(Qt::PlainText);
  l->setWordWrap(true);
  if (name) l->setObjectName(QLatin1String(name));
  return l;
}

// A mode chip: its tag and subtitle, drawn in the tag's colour while chosen.
class TagChip : public QAbstractButton {
 public:
  TagChip(const QString& tag, QWidget* parent) : QAbstractButton(parent), tag_(tag) {
    setText(tag);
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(52);
  }
  QSize sizeHint() const override { return {150, 52}; }

 protected:
  // Nothing of the stock button look is drawn, so the checked state shows only through the border,
  // fill and text colour chosen here.
  void paintEvent(QPaintEvent*) override {
    const kit::KitStyle s = kit::styleFor(this);
    const QColor c = KnowledgeAbsorberDialog::colorOf(tag_);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(isChecked() ? c : kit::withAlpha(s.colors.text, 0.12), isChecked() ? 1.5 : 1));
    // The tint is blended over the card colour to give the actual colour behind the text, which
    // readableOn() needs below to pick a legible shade; the translucent tint alone would not tell
    // it that.
    const QColor fill = isChecked() ? kit::blendOver(kit::withAlpha(c, s.colors.dark ? 0.25 : 0.12), s.colors.card) : s.colors.card;
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 12, 12);
    QFont f = font();
    f.setPixelSize(13);
    f.setBold(true);
    p.setFont(f);
    // 13 px bold is no large text: it reads by 4.5:1 on its tint.
    p.setPen(isChecked() ? kit::readableOn(c, fill) : s.colors.text);
    // The tag takes the upper half and the subtitle the lower one. At the minimum height of 52 the
    // tag gets y 6 to 26 and the subtitle y 26 to 46, so the two never overlap.
    p.drawText(rect().adjusted(8, 6, -8, -rect().height() / 2), Qt::AlignCenter, tag_);
    f.setBold(false);
    f.setPixelSize(11);
    p.setFont(f);
    p.setPen(s.colors.textSecondary);
    p.drawText(rect().adjusted(8, rect().height() / 2, -8, -6), Qt::AlignCenter, KnowledgeAbsorberDialog::subtitleOf(tag_));
  }

 private:
  QString tag_;
};

// One line that shows as much of its text as fits, cut in the middle (a path keeps its map and
// its topic); the whole text is its tooltip.
class ElidedLine : public QLabel {
 public:
  // The argument is moved into full_ first, so the body must read full_ and not `text`. The whole
  // text is set for now and is cut once the line gets a size or a font change.
  ElidedLine(QString text, QWidget* parent) : QLabel(parent), full_(std::move(text)) {
    setTextFormat(Qt::PlainText);
    setToolTip(full_);
    // The width hint is ignored because setText() changes it on every cut. If the layout followed
    // it, a long path would widen the card, and a shortened one would then keep the line narrow.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setText(full_);
  }
  QSize minimumSizeHint() const override { return QSize(0, QLabel::minimumSizeHint().height()); }

 protected:
  // Each cut starts from full_, never from the text on show; otherwise a line once shortened could
  // not grow back when the dialog widens.
  void resizeEvent(QResizeEvent* e) override {
    QLabel::resizeEvent(e);
    setText(fontMetrics().elidedText(full_, Qt::ElideMiddle, contentsRect().width()));
  }
  // A new font changes the text's width without any resize, so the cut is measured again.
  // CandidateCard relies on this when it sets the 12 px font after construction.
  void changeEvent(QEvent* e) override {
    QLabel::changeEvent(e);
    if (e->type() == QEvent::FontChange) setText(fontMetrics().elidedText(full_, Qt::ElideMiddle, contentsRect().width()));
  }

 private:
  QString full_;
};

// A proposed node: a card that absorbs into it when tapped.
class CandidateCard : public QAbstractButton {
 public:
  // The labels do not handle mouse presses, so Qt passes these on to the card and the whole
  // surface acts as one button. `first` only thickens and colours the border; it has no effect on
  // what a tap does.
  CandidateCard(const KnowledgeCandidate& c, QColor accent, bool first, QWidget* parent)
      : QAbstractButton(parent), accent_(accent), first_(first) {
    setCursor(Qt::PointingHandCursor);
    setObjectName(QStringLiteral("absorberCandidate"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    auto* left = new QVBoxLayout();
    left->setSpacing(2);
    auto* head = new QHBoxLayout();
    auto* title = absorberLabel(QStringLiteral("【") + c.noteTitle + QStringLiteral("】 ") + c.nodeText, 14, true, this, "absorberNode");
    head->addWidget(title, 1);
    // Only candidates whose match type is exactly "rag" carry the badge; any other type gets no
    // mark.
    if (c.matchType == QLatin1String("rag")) head->addWidget(absorberLabel(QStringLiteral("RAG向量命中"), 11, true, this, "absorberRagBadge"));
    left->addLayout(head);
    auto* path = new ElidedLine(c.path, this);
    path->setObjectName(QStringLiteral("absorberPath"));
    QFont small = path->font();
    small.setPixelSize(12);
    path->setFont(small);
    kit::followTextColor(path, [](const kit::KitStyle& s) { return s.colors.textCaption; });
    left->addWidget(path);
    auto* reason = absorberLabel(QStringLiteral("匹配理由：") + c.reason, 12, false, this, "absorberReason");
    kit::followTextColor(reason, [](const kit::KitStyle& s) { return s.colors.textSecondary; });
    left->addWidget(reason);
    row->addLayout(left, 1);
    auto* right = new QVBoxLayout();
    auto* score = absorberLabel(KnowledgeAbsorberDialog::scoreText(c.score), 13, true, this, "absorberScore");
    kit::setTextColor(score, accent);
    right->addWidget(score, 0, Qt::AlignRight);
    right->addWidget(absorberLabel(QStringLiteral("点击吸附 >"), 11, false, this), 0, Qt::AlignRight);
    row->addLayout(right);
  }
  QSize sizeHint() const override { return layout()->sizeHint(); }

 protected:
  void paintEvent(QPaintEvent*) override {
    const kit::KitStyle s = kit::styleFor(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(first_ ? accent_ : kit::withAlpha(s.colors.text, 0.12), first_ ? 1.5 : 1));
    p.setBrush(s.colors.card);
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 10, 10);
  }

 private:
  QColor accent_;
  bool first_;
};

// The list of proposals: as wide as the dialog (long titles and paths wrap, nothing scrolls
// sideways) and as tall as its cards up to a cap, re-measured whenever they change; it gives
// way down to a few lines when the window is short.
class ResultsList : public QScrollArea {
 public:
  static constexpr int kMaxHeight = 460;
  static constexpr int kMinHeight = 120;
  explicit ResultsList(QWidget* parent) : QScrollArea(parent) {
    setObjectName(QStringLiteral("absorberList"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  }
  bool hasHeightForWidth() const override { return true; }
  // The height follows the wrapped content at the given width, up to the cap: cards needing 300 px
  // give 300, while cards needing 900 px give 460 and the rest scrolls. Without a content widget
  // the answer is 0.
  int heightForWidth(int w) const override {
    const QWidget* c = widget();
    if (!c) return 0;
    const int h = c->hasHeightForWidth() ? c->heightForWidth(w) : c->sizeHint().height();
    return std::min(h, kMaxHeight);
  }
  QSize sizeHint() const override { return QSize(QScrollArea::sizeHint().width(), heightForWidth(width())); }
  // The list never asks for more room than its content needs: 300 px of cards may shrink to 120,
  // but a single card of 60 px keeps a minimum of 60.
  QSize minimumSizeHint() const override { return QSize(0, std::min(heightForWidth(width()), kMinHeight)); }

 protected:
  // QScrollArea filters the events of its own content widget. A LayoutRequest there means that
  // cards were added, removed or re-wrapped; updateGeometry() passes this on, so that the
  // surrounding layout asks for the height again. The base class must still see the event to
  // resize the content.
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (watched == widget() && e->type() == QEvent::LayoutRequest) updateGeometry();
    return QScrollArea::eventFilter(watched, e);
  }
};

}  // namespace

// The order is a contract: the constructor builds chips_ from this list, and selectTag() matches
// chips_[i] with entry i.
QStringList KnowledgeAbsorberDialog::tags() { return {absorber::kTagKnowledge, absorber::kTagMnemonic, absorber::kTagHighlight}; }

// The knowledge tag has no test of its own here, in hintOf() or in colorOf(): it is the fallback,
// so an unknown tag gets its wording and colour. A new tag needs a branch in all three, and in the
// texts of confirmAndAbsorb().
QString KnowledgeAbsorberDialog::subtitleOf(const QString& tag) {
  if (tag == absorber::kTagMnemonic) return QStringLiteral("分配到「散」知识框");
  if (tag == absorber::kTagHighlight) return QStringLiteral("加思维导图子节点");
  return QStringLiteral("分配到「联」知识框");
}

QString KnowledgeAbsorberDialog::hintOf(const QString& tag) {
  if (tag == absorber::kTagMnemonic)
    return QStringLiteral("「散」知识框是导图节点上的发散记忆批注：口诀会记在所选节点的「散」里，复习时与节点一同出现。");
  if (tag == absorber::kTagHighlight) return QStringLiteral("老师划的重点会作为所选节点的一个新子节点加进导图。");
  return QStringLiteral("「联」知识框是导图节点上的关联延展批注：归纳的知识点会记在所选节点的「联」里，复习时与节点一同出现。");
}

QString KnowledgeAbsorberDialog::hintText() const { return hint_->text(); }

QColor KnowledgeAbsorberDialog::colorOf(const QString& tag) {
  if (tag == absorber::kTagMnemonic) return QColor(0xF5, 0x9E, 0x0B);
  if (tag == absorber::kTagHighlight) return QColor(0x8B, 0x5C, 0xF6);
  return QColor(0x3B, 0x82, 0xF6);
}

// The cast cuts the fraction off and does not round: 0.876 becomes 87.6 and shows as 87%. A score
// just under 1 therefore never reads as 100%.
QString KnowledgeAbsorberDialog::scoreText(double score) {
  return QString::number(static_cast<int>(score * 100)) + QStringLiteral("% 契合");
}

KnowledgeAbsorberDialog::KnowledgeAbsorberDialog(Deps deps, QWidget* parent)
    : QWidget(parent), deps_(std::move(deps)), tag_(absorber::kTagKnowledge) {
  setObjectName(QStringLiteral("knowledgeAbsorberDialog"));
  setMaximumWidth(580);
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(20, 18, 20, 18);
  v->setSpacing(12);
  auto* header = new QHBoxLayout();
  header->addWidget(absorberLabel(QStringLiteral("📎"), 18, false, this));
  auto* titles = new QVBoxLayout();
  titles->addWidget(absorberLabel(QStringLiteral("知识碎片吸附器"), 17, true, this));
  auto* line = absorberLabel(QStringLiteral("智能检索导图节点 · 精准匹配归位"), 12, false, this);
  kit::followTextColor(line, [](const kit::KitStyle& s) { return s.colors.textCaption; });
  titles->addWidget(line);
  header->addLayout(titles, 1);
  auto* closeButton = new QToolButton(this);
  closeButton->setObjectName(QStringLiteral("absorberClose"));
  closeButton->setText(QStringLiteral("✕"));
  connect(closeButton, &QToolButton::clicked, this, [this] {
    if (deps_.close) deps_.close();
  });
  header->addWidget(closeButton);
  v->addLayout(header);

  auto* chips = new QHBoxLayout();
  for (const QString& t : tags()) {
    auto* chip = new TagChip(t, this);
    connect(chip, &QAbstractButton::clicked, this, [this, t] { selectTag(t); });
    chips_.push_back(chip);
    chips->addWidget(chip);
  }
  v->addLayout(chips);
  hint_ = absorberLabel(QString(), 12, false, this, "absorberTagHint");
  kit::followTextColor(hint_, [](const kit::KitStyle& s) { return s.colors.textCaption; });
  v->addWidget(hint_);

  field_ = new QPlainTextEdit(this);
  field_->setObjectName(QStringLiteral("absorberField"));
  field_->setPlaceholderText(QStringLiteral("输入或粘贴知识点、口诀或老师重点..."));
  // Room for about four lines plus 16 px for the frame and margins: a line spacing of 17 gives 84.
  // Longer text scrolls inside the field.
  field_->setFixedHeight(field_->fontMetrics().lineSpacing() * 4 + 16);
  v->addWidget(field_);

  auto* buttons = new QHBoxLayout();
  auto* paste = new QPushButton(QStringLiteral("粘贴剪贴板"), this);
  paste->setObjectName(QStringLiteral("absorberPaste"));
  connect(paste, &QPushButton::clicked, this, [this] { scope_.spawn(pasteFromClipboard()); });
  buttons->addWidget(paste);
  search_ = new QPushButton(QStringLiteral("检索归属导图"), this);
  search_->setObjectName(QStringLiteral("absorberSearch"));
  connect(search_, &QPushButton::clicked, this, [this] { scope_.spawn(startMatch()); });
  buttons->addWidget(search_, 1);
  v->addLayout(buttons);

  results_ = new QWidget(this);
  results_->setObjectName(QStringLiteral("absorberResults"));
  auto* rv = new QVBoxLayout(results_);
  rv->setContentsMargins(0, 0, 0, 0);
  auto* rh = new QHBoxLayout();
  rh->addWidget(absorberLabel(QStringLiteral("推荐归属导图节点"), 13, true, results_));
  auto* badge = absorberLabel(QStringLiteral("云端资料检索 + 本地导图"), 11, false, results_);
  // Undoes the wrapping that absorberLabel() turns on; next to the stretch, a wrapping label could
  // be squeezed into several lines.
  badge->setWordWrap(false);
  rh->addWidget(badge);
  rh->addStretch(1);
  count_ = absorberLabel(QString(), 12, false, results_, "absorberCount");
  rh->addWidget(count_);
  rv->addLayout(rh);
  auto* scroll = new ResultsList(results_);
  auto* holder = new QWidget(scroll);
  list_ = new QVBoxLayout(holder);
  list_->setContentsMargins(0, 0, 0, 0);
  list_->setSpacing(8);
  // The holder gets its layout before it is handed over, as QScrollArea requires for the content
  // to be sized and shown properly.
  scroll->setWidget(holder);
  rv->addWidget(scroll);
  results_->hide();
  v->addWidget(results_);
  v->addStretch(1);
  // This comes last because selectTag() uses the chips, the search button and the hint, which must
  // all exist by then. As searched_ is still false, it builds no result list here.
  selectTag(tag_);
}

// The single place where the mode changes, by tap or by code. It sets every chip explicitly since
// a checkable button toggles itself before `clicked`: tapping the chosen chip unchecks it, and
// this call checks it again. setChecked() does not emit `clicked`, so there is no recursion.
void KnowledgeAbsorberDialog::selectTag(const QString& tag) {
  tag_ = tag;
  const QStringList all = tags();
  for (int i = 0; i < static_cast<int>(chips_.size()); ++i) {
    chips_[i]->setChecked(all[i] == tag);
    chips_[i]->update();
  }
  kit::useTintedPill(search_, colorOf(tag));
  hint_->setText(hintOf(tag));
  if (searched_) showResults();  // the list stays; its colours follow the mode
}

// The cast leaves out the "nothing found" label, so an empty search yields an empty list and not
// one entry.
QList<QAbstractButton*> KnowledgeAbsorberDialog::candidateCards() const {
  QList<QAbstractButton*> out;
  for (int i = 0; i < list_->count(); ++i)
    if (auto* b = qobject_cast<QAbstractButton*>(list_->itemAt(i)->widget())) out << b;
  return out;
}

// Searches with the trimmed field text. Blank input is reported and changes no state, so earlier
// results stay as they are.
base::Task<> KnowledgeAbsorberDialog::startMatch() {
  const QString text = field_->toPlainText().trimmed();
  if (text.isEmpty()) {
    if (deps_.toast) deps_.toast(QStringLiteral("请先输入或粘贴知识碎片内容"), true);
    co_return;
  }
  // The disabled button is not enough to prevent a second search, because pasting starts one as
  // well; the flag covers both ways in.
  if (matching_ || !deps_.service) co_return;
  // The guard is taken before the suspension, while `this` is surely alive. Afterwards it is the
  // only thing that may be asked whether members can still be used.
  QPointer<KnowledgeAbsorberDialog> self(this);
  matching_ = true;
  searched_ = true;
  search_->setEnabled(false);
  search_->setText(QStringLiteral("正在检索..."));
  results_->show();
  auto finding = deps_.service->findCandidates(text);
  // The result lands in a local of the coroutine and moves into candidates_ only after the check
  // below, since writing the member directly would touch a dialog that may be gone.
  std::vector<KnowledgeCandidate> found = co_await finding;
  if (!self) co_return;  // closed meanwhile: the result is dropped
  candidates_ = std::move(found);
  matching_ = false;
  search_->setEnabled(true);
  search_->setText(QStringLiteral("检索归属导图"));
  showResults();
}

// Replaces the whole field with the trimmed clipboard text and searches at once. A missing
// clipboard hook counts as an empty clipboard, and then the field keeps its content.
base::Task<> KnowledgeAbsorberDialog::pasteFromClipboard() {
  const QString text = deps_.clipboardText ? deps_.clipboardText() : QString();
  if (text.trimmed().isEmpty()) {
    if (deps_.toast) deps_.toast(QStringLiteral("剪贴板中没有文本内容"), false);
    co_return;
  }
  field_->setPlainText(text.trimmed());
  auto matching = startMatch();
  // No member may be used after this point without a guard of its own, as the dialog can close
  // while the search runs.
  co_await matching;
}

// Rebuilds the list from candidates_, both after a search and when the mode changes, because a
// card takes its accent colour at construction. The cards keep the order of candidates_, and the
// first one is emphasised without any sorting here. The signal goes out last, when
// candidateCards() already returns the new cards.
void KnowledgeAbsorberDialog::showResults() {
  kit::clearLayoutLater(list_);
  count_->setText(QStringLiteral("共找到 %1 个候选").arg(candidates_.size()));
  if (candidates_.empty()) {
    list_->addWidget(absorberLabel(QStringLiteral("未检索到足够相关的导图节点，请先在工作台创建相关主题导图"), 12, false, nullptr,
                                   "absorberNone"));
  }
  for (size_t i = 0; i < candidates_.size(); ++i) {
    auto* card = new CandidateCard(candidates_[i], colorOf(tag_), i == 0, nullptr);
    // Each card's handler holds its own copy: a reference into candidates_ would dangle once a
    // later search replaces the vector.
    const KnowledgeCandidate c = candidates_[i];
    connect(card, &QAbstractButton::clicked, this, [this, c] { scope_.spawn(confirmAndAbsorb(c)); });
    list_->addWidget(card);
  }
  Q_EMIT resultsShown();
}

// Asks first, then writes, and closes the dialog only on success. The candidate is taken by value
// so that it lives in the coroutine across both suspensions.
base::Task<> KnowledgeAbsorberDialog::confirmAndAbsorb(KnowledgeCandidate candidate) {
  // Text and mode are fixed at the moment of the tap, so the write matches what the confirmation
  // described even if either changes later. The text is what the field holds now, which may differ
  // from what was searched.
  const QString text = field_->toPlainText().trimmed();
  const QString tag = tag_;
  QPointer<KnowledgeAbsorberDialog> self(this);
  const QString question = tag == absorber::kTagHighlight ? QStringLiteral("确定为该节点新增一个「⭐ 老师划重点」思维导图子节点吗？")
                           : tag == absorber::kTagMnemonic ? QStringLiteral("确定将该口诀写入该节点的「发散构想（散）」知识框吗？")
                                                           : QStringLiteral("确定将本段知识写入该节点的「关联延展（联）」知识框吗？");
  const QString operation = tag == absorber::kTagHighlight ? QStringLiteral("操作类型：直接新增思维导图子节点")
                            : tag == absorber::kTagMnemonic ? QStringLiteral("分配目标：节点的「散」知识框 (口诀记忆)")
                                                            : QStringLiteral("分配目标：节点的「联」知识框 (关联延展)");
  // The five-argument arg() fills all places in one pass, so a title that itself contains "%2" is
  // shown as it is; chained calls would substitute inside it.
  const QString box = QStringLiteral("目标导图：【%1】\n目标节点：【%2】\n归位路径：%3\n%4\n自动添加标签：「%5」")
                          .arg(candidate.noteTitle, candidate.nodeText, candidate.path, operation, tag);
  auto asking = kit::showAppGlassDialog(this, [box, question](kit::GlassDialogRoute& route) -> QWidget* {
    auto* r = &route;
    auto* content = new QWidget();
    auto* cv = new QVBoxLayout(content);
    cv->setContentsMargins(0, 0, 0, 0);
    cv->addWidget(absorberLabel(box, 13, false, content, "absorberConfirmBox"));
    cv->addWidget(absorberLabel(question, 13, true, content));
    auto* cancel = new kit::AppGlassDialogAction(QStringLiteral("取消"), [r] { r->close(QVariant(false)); });
    auto* ok = new kit::AppGlassDialogAction(QStringLiteral("确认吸附"), [r] { r->close(QVariant(true)); }, true);
    ok->setObjectName(QStringLiteral("absorberConfirm"));
    return new kit::AppGlassAlertDialog(QStringLiteral("📎 确认吸附到此节点？"), content, {cancel, ok});
  });
  const std::optional<QVariant> answer = co_await asking;
  // Three outcomes stop here: the dialog is gone, the question was closed without an answer (empty
  // optional), or the answer was false. The order matters, as the optional must be tested before
  // it is read.
  if (!self || !answer || !answer->toBool()) co_return;
  bool absorbed = false;
  try {
    auto absorbing = deps_.service->absorbToNode(candidate, tag, text);
    absorbed = co_await absorbing;
  } catch (const std::exception&) {
    co_return;  // a storage failure: the dialog stays with its results
  }
  if (!self) co_return;
  if (!absorbed) {
    if (deps_.toast) deps_.toast(QStringLiteral("吸附失败，请重试"), true);
    co_return;
  }
  const QString done = tag == absorber::kTagHighlight ? QStringLiteral("已为【%1】新增思维导图重点子节点！")
                       : tag == absorber::kTagMnemonic ? QStringLiteral("已吸附至【%1】的「散」知识框！")
                                                       : QStringLiteral("已吸附至【%1】的「联」知识框！");
  if (deps_.toast) deps_.toast(done.arg(candidate.nodeText), false);
  // Closing comes last because it can end the dialog's life; no member is used after it.
  if (deps_.close) deps_.close();
}

// The dialog draws its own card: without it the fields sat bare on the dimmed page.
void KnowledgeAbsorberDialog::paintEvent(QPaintEvent*) {
  QPainter p(this);
  kit::paintDialogCard(p, this, kCardRadius);
}

// The caller's hooks are kept except `close`, which is replaced for each dialog with one that
// closes its own route. The guarded pointer turns a late call into a no-op once the route is gone.
void showKnowledgeAbsorberDialog(QWidget* context, KnowledgeAbsorberDialog::Deps deps) {
  kit::GlassDialogOptions options;
  options.maxWidth = 580;
  options.shadowRadius = KnowledgeAbsorberDialog::kCardRadius;
  kit::openAppGlassDialog(
      context,
      [deps](kit::GlassDialogRoute& route) -> QWidget* {
        // The captured copy is const inside this lambda, so a second one is made whose `close` can
        // be set and which can be moved into the dialog.
        KnowledgeAbsorberDialog::Deps d = deps;
        QPointer<kit::GlassDialogRoute> r(&route);
        d.close = [r] {
          if (r) r->close(std::nullopt);
        };
        return new KnowledgeAbsorberDialog(std::move(d));
      },
      options);
}

}  // namespace hz::extensions
