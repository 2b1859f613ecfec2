/*
 * Draws a flashcard as a face widget inside a scrolling box. A face is built once for a given
 * card, direction and reveal state: its constructor picks the cloze or the standard layout and
 * adds the mnemonic section below. It never changes itself; its buttons only emit signals, and a
 * new state is shown by passing a new face to setFace, which retires the old one. Taps on the box
 * come out as a separate signal. Fills and borders are mostly translucent tints, so the same
 * colours work over the light and the dark surface.
 */
#include "flashcards/ui/flashcard_faces.h"

#include "kit/ui/box_look.h"
#include "kit/ui/widget_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace hz::flashcards {

namespace {

// These six-digit values are opaque, since QColor ignores the alpha byte of a plain RGB value.
// kOrange and kAmber are the same colour under two names, one for the cloze chip and one for the
// mnemonic section.
const QColor kGreen(0x10B981);
const QColor kViolet(0x8B5CF6);
const QColor kOrange(0xF59E0B);
const QColor kPurple(0xA855F7);
const QColor kAmber(0xF59E0B);

// Gives the colour as #AARRGGBB for use in HTML: kGreen with alpha 40 becomes #2810b981. tinted()
// below is the same colour for painting.
QString tint(const QColor& c, int alpha) { return QColor(c.red(), c.green(), c.blue(), alpha).name(QColor::HexArgb); }
QColor tinted(const QColor& c, int alpha) { return QColor(c.red(), c.green(), c.blue(), alpha); }

// The card's own surface, under everything on its face.
QColor faceSurface(bool dark) { return dark ? QColor(0x1E293B) : QColor(Qt::white); }

// A box on the face: `fill` and `border` tints of their colours, corners rounded.
kit::BoxLook faceBox(const QColor& fill, const QColor& border, double radius) {
  // An invalid colour leaves that part of the look unset; the mnemonic toggle passes QColor() to
  // get a border without a fill.
  kit::BoxLook look;
  if (fill.isValid()) look.fill = kit::fixedColor(fill);
  if (border.isValid()) look.border = kit::fixedColor(border);
  look.radius = radius;
  return look;
}

QFont sized(const QWidget* w, int px, bool bold = false) {
  QFont f = w->font();
  f.setPixelSize(px);
  f.setBold(bold);
  return f;
}

QString clozeHtml(const std::vector<ClozePiece>& pieces, bool revealed, const QColor& accent, bool dark) {
  // The blanks' text reads on their tint over the card in either theme.
  const QColor surface = faceSurface(dark);
  // Contrast is judged against what is really seen behind the text, the tint blended over the
  // card. Alpha 40 of 255 is about 16 percent green over white or dark, so the tint's full colour
  // would be the wrong background to measure.
  const QColor shownGreen = kit::readableOn(QColor(0x15803D), kit::blendOver(tinted(kGreen, 40), surface));
  const QColor shownAccent = kit::readableOn(accent, kit::blendOver(tinted(accent, 36), surface));
  QString html = QStringLiteral("<div style=\"line-height: 180%; letter-spacing: 0.3px;\">");
  for (const ClozePiece& p : pieces) {
    if (!p.blank) {
      // Escaping comes first; the other way round, the inserted line breaks would be escaped too
      // and show as text.
      html += p.text.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br/>"));
      continue;
    }
    // A hidden blank leaves its answer out of the HTML and uses the same mask for every blank, so
    // not even the length shows. In the revealed form, all arguments go into one arg() call, so a
    // "%1" inside the card's text is not replaced in turn.
    if (revealed)
      html += QStringLiteral("<span style=\"background-color: %1; color: %3; font-weight: 700;\">&nbsp;✓ %2&nbsp;</span>")
                  .arg(tint(kGreen, 40), p.text.toHtmlEscaped(), shownGreen.name());
    else
      html += QStringLiteral("<span style=\"background-color: %1; color: %2;\">&nbsp;🙈 答案遮挡中&nbsp;</span>")
                  .arg(tint(accent, 36), shownAccent.name());
  }
  return html + QStringLiteral("</div>");
}

}  // namespace

QPushButton* reviewButton(const QString& text, const QString& name, QWidget* parent) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(name);
  // The page takes every key: buttons never hold the focus (Space would press them).
  b->setFocusPolicy(Qt::NoFocus);
  b->setCursor(Qt::PointingHandCursor);
  return b;
}

// A label that is not selectable ignores mouse presses, so a tap on the prompt, answer or cloze
// text travels up to FlashcardBox and counts as a tap on the card. Selectable text keeps the left
// press for its selection.
QLabel* inertTextLabel(const QString& text, Qt::TextFormat format, bool selectable, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setTextFormat(format);
  label->setWordWrap(true);
  label->setOpenExternalLinks(false);
  // Selection at most: links in the text are never followed.
  label->setTextInteractionFlags(selectable ? Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard : Qt::NoTextInteraction);
  label->setText(text);
  return label;
}

FlashcardFace::FlashcardFace(const RecallItem& card, ReviewDirection direction, bool revealed,
                             const MnemonicView& mnemonic, FaceLook look, QWidget* parent)
    : QWidget(parent), look_(look) {
  // The layout has to be installed before the builders run, because they fetch it back with a
  // static_cast of layout(). Another layout type here would break all three.
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(28, 28, 28, 28);
  column->setSpacing(16);
  if (faceKindOf(card) == FaceKind::cloze) buildCloze(card, revealed);
  else buildStandard(card, direction, revealed);
  buildMnemonic(mnemonic);
  // The closing stretch keeps a short face at the top of the box.
  column->addStretch(1);
}

QWidget* FlashcardFace::chip(const QString& label, const QColor& colour) {
  auto* c = new QLabel(label, this);
  c->setObjectName(QStringLiteral("faceChip"));
  c->setTextFormat(Qt::PlainText);
  c->setFont(sized(this, 12, true));
  // The strength is a fraction here, about 0.12, unlike the 0 to 255 alpha of tinted(). The
  // divisor must stay a double, as 30 / 255 in integers is 0.
  kit::useTintedChip(c, kit::fixedColor(colour), 8, QMargins(10, 3, 10, 3), 30 / 255.0);
  c->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
  return c;
}

// Builds the chip, the caption row, the prompt and then either the answer or the reveal button.
// sidesOf decides which text is asked and which is hidden, so the rest needs no case for the
// direction beyond the tag's colour.
void FlashcardFace::buildStandard(const RecallItem& card, ReviewDirection direction, bool revealed) {
  auto* column = static_cast<QVBoxLayout*>(layout());
  const bool twoWay = card.cardType == QLatin1String("bidirectional");
  column->addWidget(chip(faceChipLabel(card, direction), twoWay ? kPurple : look_.accent), 0, Qt::AlignLeft);
  const FaceSides sides = sidesOf(card, direction);

  auto* captionRow = new QHBoxLayout();
  auto* caption = new QLabel(QStringLiteral("自测提问"), this);
  caption->setFont(sized(this, 13, true));
  kit::useReadableText(caption, kit::fixedColor(look_.accent));
  captionRow->addWidget(caption);
  // An empty tag adds no label. Otherwise it is violet when the sides are reversed and green when
  // they are not.
  if (const QString tag = directionTag(card, direction); !tag.isEmpty()) {
    auto* t = new QLabel(tag, this);
    t->setObjectName(QStringLiteral("faceDirectionTag"));
    const QColor c = sides.reversed ? kViolet : kGreen;
    kit::useTintedChip(t, kit::fixedColor(c), 6, QMargins(6, 1, 6, 1), 30 / 255.0);
    t->setFont(sized(this, 11, true));
    captionRow->addWidget(t);
  }
  captionRow->addStretch(1);
  column->addLayout(captionRow);

  auto* prompt = inertTextLabel(sides.prompt, Qt::MarkdownText, false, this);
  prompt->setObjectName(QStringLiteral("facePrompt"));
  QFont pf = sized(this, 18);
  pf.setWeight(QFont::DemiBold);
  prompt->setFont(pf);
  column->addWidget(prompt);

  // The hidden side gets a widget only once revealed; before that, the face holds no trace of the
  // answer.
  if (revealed) {
    auto* box = new QFrame(this);
    box->setObjectName(QStringLiteral("faceAnswerBox"));
    kit::useBoxLook(box, faceBox(tinted(kGreen, 22), tinted(kGreen, 90), 16));
    auto* inner = new QVBoxLayout(box);
    inner->setContentsMargins(16, 14, 16, 14);
    auto* head = new QLabel(QStringLiteral("✔ 参考答案"), box);
    head->setFont(sized(this, 13, true));
    kit::useReadableText(head, kit::fixedColor(QColor(0x059669)));
    inner->addWidget(head);
    auto* answer = inertTextLabel(sides.hidden, Qt::MarkdownText, false, box);
    answer->setObjectName(QStringLiteral("faceAnswer"));
    answer->setFont(sized(this, 17));
    inner->addWidget(answer);
    column->addWidget(box);
  } else {
    // The button takes its own click, so the box does not emit tapped for it. Whoever shows the
    // card has to handle both revealRequested and tapped.
    auto* reveal = reviewButton(QStringLiteral("👆 点击卡片或按 [空格键] 原地揭晓答案"), QStringLiteral("faceReveal"), this);
    reveal->setMinimumHeight(72);
    kit::BoxLook revealLook = faceBox(tinted(look_.accent, 16), tinted(look_.accent, 110), 16);
    revealLook.dashedBorder = true;
    revealLook.text = kit::fixedColor(look_.accent);
    kit::useBoxLook(reveal, revealLook);
    connect(reveal, &QPushButton::clicked, this, &FlashcardFace::revealRequested);
    column->addWidget(reveal);
  }
}

// Direction plays no part in a cloze card: its chip label is asked for with forward whatever the
// review's direction. Revealing uncovers all blanks at once.
void FlashcardFace::buildCloze(const RecallItem& card, bool revealed) {
  auto* column = static_cast<QVBoxLayout*>(layout());
  column->addWidget(chip(faceChipLabel(card, ReviewDirection::forward), kOrange), 0, Qt::AlignLeft);
  auto* text = inertTextLabel(clozeHtml(clozePieces(card), revealed, look_.accent, look_.dark), Qt::RichText, false, this);
  text->setObjectName(QStringLiteral("faceCloze"));
  text->setFont(sized(this, 18));
  column->addWidget(text);
  if (!revealed) {
    auto* hint = reviewButton(QStringLiteral("👆 点击卡片或按 [空格键] 原地揭晓所有挖空"), QStringLiteral("faceReveal"), this);
    hint->setFlat(true);
    kit::useFlatTextButton(hint, kit::fixedColor(look_.accent));
    connect(hint, &QPushButton::clicked, this, &FlashcardFace::revealRequested);
    column->addWidget(hint, 0, Qt::AlignLeft);
  }
}

void FlashcardFace::buildMnemonic(const MnemonicView& m) {
  auto* column = static_cast<QVBoxLayout*>(layout());
  // The label has three cases: without text it offers to make a mnemonic, with text it offers to
  // fold or unfold it. The arrow follows expanded alone, so it also points up while the first text
  // is loading in an open panel.
  const bool hasText = m.text.has_value();
  QString label = QStringLiteral("✨ AI 中文助记 (快捷键 M)");
  if (hasText) label = m.expanded ? QStringLiteral("收起 AI 中文助记") : QStringLiteral("展开 AI 中文助记");
  auto* toggle = reviewButton(label + (m.expanded ? QStringLiteral("  ▲") : QStringLiteral("  ▼")),
                            QStringLiteral("mnemonicToggle"), this);
  kit::BoxLook toggleLook = faceBox(QColor(), m.expanded ? kAmber : tinted(look_.accent, 90), 12);
  toggleLook.padding = QMargins(12, 6, 12, 6);
  // The colour is looked up in the current style through a function, unlike the fixed accent
  // colours, so the label follows the theme.
  toggleLook.text = [](const kit::KitStyle& st) { return st.colors.text; };
  kit::useBoxLook(toggle, toggleLook);
  connect(toggle, &QPushButton::clicked, this, &FlashcardFace::mnemonicToggled);
  column->addWidget(toggle, 0, Qt::AlignLeft);
  if (!m.expanded) return;

  auto* panel = new QFrame(this);
  panel->setObjectName(QStringLiteral("mnemonicPanel"));
  kit::useBoxLook(panel, faceBox(tinted(kAmber, 20), tinted(kAmber, 90), 14));
  auto* inner = new QVBoxLayout(panel);
  inner->setContentsMargins(14, 12, 14, 12);
  auto* head = new QHBoxLayout();
  auto* title = new QLabel(QStringLiteral("💡 AI 中文高效助记 · 词根与场景"), panel);
  title->setFont(sized(this, 13, true));
  head->addWidget(title);
  head->addStretch(1);
  // Copy and retry need a finished text. An error counts as text, so a failed attempt can be
  // retried, while a running one offers neither button.
  if (hasText && !m.loading) {
    // Each tool button forwards its click straight to the given signal of the face. The lambda
    // captures by reference and must not outlive this method; the connections keep only the
    // pointers.
    auto tool = [&](const char* name, const QString& text, const QString& tip, void (FlashcardFace::*signal)()) {
      auto* b = new QToolButton(panel);
      b->setObjectName(QString::fromLatin1(name));
      b->setText(text);
      b->setToolTip(tip);
      b->setFocusPolicy(Qt::NoFocus);
      connect(b, &QToolButton::clicked, this, signal);
      return b;
    };
    auto* copy = tool("mnemonicCopy", QStringLiteral("复制"), QStringLiteral("复制"), &FlashcardFace::mnemonicCopied);
    auto* retry = tool("mnemonicRetry", QStringLiteral("↻"), QStringLiteral("重新生成"), &FlashcardFace::mnemonicRetried);
    head->addWidget(copy);
    head->addWidget(retry);
  }
  inner->addLayout(head);
  if (m.loading) {
    auto* wait = new QLabel(QStringLiteral("● AI 正在结合中文语境拆解词根谐音与记忆口诀..."), panel);
    wait->setObjectName(QStringLiteral("mnemonicLoading"));
    kit::useReadableText(wait, kit::fixedColor(kAmber));
    inner->addWidget(wait);
  } else {
    // An open panel with neither text nor loading shows an empty body.
    auto* body = inertTextLabel(m.text.value_or(QString()), Qt::MarkdownText, true, panel);
    body->setObjectName(QStringLiteral("mnemonicText"));
    QFont f = body->font();
    f.setPointSizeF(13.5);
    body->setFont(f);
    inner->addWidget(body);
  }
  column->addWidget(panel);
}

FlashcardBox::FlashcardBox(FaceLook look, QWidget* parent) : QFrame(parent) {
  setObjectName(QStringLiteral("flashcardBox"));
  setCursor(Qt::PointingHandCursor);
  kit::useBoxLook(this, faceBox(faceSurface(look.dark), tinted(look.accent, 60), 24));
  auto* column = new QVBoxLayout(this);
  // Inside the rounded border.
  column->setContentsMargins(6, 10, 6, 10);
  scroll_ = new QScrollArea(this);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(true);
  // The bar is always shown, so the face keeps the same width, and its text the same line breaks,
  // when a revealed answer makes it taller than the box.
  scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The face shows the card's own surface.
  kit::useTransparentScroll(scroll_);
  column->addWidget(scroll_);
}

// The new face must not be null. The old one is taken out first because QScrollArea::setWidget
// deletes the widget it still holds at once, in the middle of that widget's own signal.
void FlashcardBox::setFace(FlashcardFace* face) {
  // The old face may be the sender of the signal that brought the new one.
  if (QWidget* old = scroll_->takeWidget()) old->deleteLater();
  face_ = face;
  face->setAutoFillBackground(false);
  scroll_->setWidget(face);
  scrollToTop();
}

void FlashcardBox::scrollToTop() { scroll_->verticalScrollBar()->setValue(0); }

// Reacts to the press, not the release, and also gets presses that the labels on the face let
// through. A receiver may replace the face right here, since setFace defers the old one's
// deletion.
void FlashcardBox::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) Q_EMIT tapped();
  QFrame::mousePressEvent(e);
}

}  // namespace hz::flashcards
