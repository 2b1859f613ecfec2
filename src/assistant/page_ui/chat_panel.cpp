/*
 * Draws one conversation as a scrollable column, or a welcome page while there are no messages and
 * nothing is loading, with the composer laid over the lower edge by hand. setMessages() gives each
 * message a light slot that holds its place with an estimated height, and buildVisibleRows() turns
 * slots near the viewport into real rows as scrolling and layout go on. Nothing is acted on here:
 * buttons, links and thumbnails end in the panel's signals, with the message's position where one
 * applies. Row positions, slot order and layout order must stay the same, since the signals carry
 * the position a row was made with. Rebuilding work that depends on finished layout is put off to
 * the next turn of the event loop.
 */
#include "assistant/page_ui/chat_panel.h"

#include "assistant/page/chat_markup.h"
#include "assistant/page_ui/composer.h"
#include "kit/ui/box_look.h"
#include "kit/core/app_colors.h"
#include "kit/core/kit_style.h"
#include "kit/ui/fit_text.h"
#include "kit/ui/kit_paint.h"
#include "kit/ui/widget_style.h"
#include "richtext/ui/rich_text_views.h"

#include <QEasingCurve>
#include <QFileInfo>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace hz::assistant {

namespace {

constexpr int kComposerMaxWidth = 780;

QString messageText(const base::Json& message, const char* key) {
  return base::jsonString(message, key);
}

// Every role other than "user" is drawn as an answer: left aligned, on the card, with the answer's
// actions.
bool isUser(const base::Json& message) { return base::jsonString(message, "role") == QLatin1String("user"); }

// A rounded card: the question's accent bubble or the answer's card.
class RoundedCard : public QWidget {
 public:
  RoundedCard(bool accent, QWidget* parent) : QWidget(parent), accent_(accent) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const kit::KitColors c = kit::styleFor(this).colors;
    // The half-pixel inset puts the 1 px outline on pixel centres, so it is sharp and not cut off
    // at the widget's edge.
    const QPainterPath path = kit::roundedPath(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 18);
    if (accent_) {
      p.fillPath(path, c.primary);
      return;
    }
    // Colours are read on each paint, so the card takes a new theme with the next repaint and
    // needs no rebuild.
    p.fillPath(path, kit::withAlpha(c.card, 0.92));
    p.setPen(QPen(c.dark ? c.cardBorder : QColor(0xE2, 0xE8, 0xF0), 1));
    p.drawPath(path);
  }

 private:
  bool accent_;
};

// Right-aligned items that wrap onto further lines.
class WrapRow : public QWidget {
 public:
  WrapRow(int spacing, QWidget* parent) : QWidget(parent), spacing_(spacing) {}
  // Takes the widget as a child. The order of calls is the reading order, left to right within a
  // line.
  void add(QWidget* w) {
    w->setParent(this);
    items_.push_back(w);
    updateGeometry();
  }
  // Together with heightForWidth() this lets the bubble's layout reserve room for further lines;
  // sizeHint() alone describes everything on one line.
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override { return arrange(width, false); }
  QSize sizeHint() const override {
    int w = 0, h = 0;
    for (QWidget* i : items_) {
      w += i->sizeHint().width() + (w ? spacing_ : 0);
      h = std::max(h, i->sizeHint().height());
    }
    return {w, h};
  }

 protected:
  void resizeEvent(QResizeEvent*) override { arrange(width(), true); }

 private:
  // Measures and places with the same code, so the height reported to the layout matches the lines
  // drawn. With place false nothing moves. Example for width 300 and spacing 6: items of 160, 120
  // and 100 give 160 + 6 + 120 = 286, which fits, then 286 + 6 + 100 = 392, which opens a second
  // line. Returns the total height.
  int arrange(int width, bool place) const {
    // Lines from the right edge.
    std::vector<std::vector<QWidget*>> lines(1);
    int used = 0;
    for (QWidget* i : items_) {
      // An item wider than the row is cut to the row's width, so it takes a line of its own and
      // does not run past the left edge.
      const int w = std::min(i->sizeHint().width(), width);
      // The test on used keeps the first item from opening a new line, which would leave an empty
      // one above it.
      if (used > 0 && used + spacing_ + w > width) {
        lines.emplace_back();
        used = 0;
      }
      used += (used ? spacing_ : 0) + w;
      lines.back().push_back(i);
    }
    int y = 0;
    for (const auto& line : lines) {
      int lineHeight = 0;
      int x = width;
      // Walks each line backwards because x moves from the right edge to the left: in a 300 px
      // row, items of 160 and 120 land at x = 14 and x = 180, still in reading order.
      for (auto it = line.rbegin(); it != line.rend(); ++it) {
        const QSize s((*it)->sizeHint().boundedTo(QSize(width, 10000)));
        x -= s.width();
        if (place) (*it)->setGeometry(x, y, s.width(), s.height());
        x -= spacing_;
        lineHeight = std::max(lineHeight, s.height());
      }
      y += lineHeight + (lineHeight ? spacing_ : 0);
    }
    // Drops the gap added after the last line; the lower bound covers a row without items, where y
    // is still 0.
    return std::max(0, y - spacing_);
  }
  int spacing_;
  std::vector<QWidget*> items_;
};

// Looks at the name's last suffix, whatever its case, and not at the content. The caller still has
// to check that the file exists and can be decoded.
bool isPictureExtension(const QString& path) {
  const QString ext = QFileInfo(path).suffix().toLower();
  return ext == QLatin1String("png") || ext == QLatin1String("jpg") || ext == QLatin1String("jpeg") ||
         ext == QLatin1String("webp");
}

// A question's attached files: thumbnails for pictures on this computer, else name chips.
QWidget* messageAttachments(ChatPanel* panel, const QStringList& paths, QWidget* parent) {
  auto* wrap = new WrapRow(6, parent);
  wrap->setObjectName(QStringLiteral("messageAttachments"));
  for (const QString& path : paths) {
    if (isPictureExtension(path) && QFileInfo::exists(path)) {
      QImageReader reader(path);
      reader.setAutoTransform(true);
      const QSize full = reader.size();
      const QSize box(160, 130);
      // Fits the picture into 160 x 130 without distorting it: 4000 x 3000 becomes 160 x 120. If
      // the size can't be read ahead of decoding, the thumbnail takes the whole box.
      QSize target = full.isValid() ? full.scaled(box, Qt::KeepAspectRatio) : box;
      // Has to be set before read(), which then returns an image already near the thumbnail's
      // size, not the full picture.
      if (full.isValid()) reader.setScaledSize(full.scaled(target, Qt::KeepAspectRatioByExpanding));
      const QImage image = reader.read();
      // A picture that can't be decoded falls through to the name chip below, as do missing files
      // and other file types, so each path still shows something.
      if (!image.isNull()) {
        auto* thumb = new QToolButton(wrap);
        thumb->setObjectName(QStringLiteral("attachmentThumbnail"));
        thumb->setProperty("path", path);
        thumb->setAutoRaise(true);
        thumb->setCursor(Qt::PointingHandCursor);
        QPixmap pm(target);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setClipPath(kit::roundedPath(QRectF(QPointF(0, 0), QSizeF(target)), 12));
        p.drawImage(QPointF((target.width() - image.width()) / 2.0, (target.height() - image.height()) / 2.0), image);
        // The painter must let go of the pixmap before the icon takes it.
        p.end();
        thumb->setIcon(pm);
        thumb->setIconSize(target);
        thumb->setFixedSize(target);
        // The path is captured by value because the handler runs long after the loop and the list
        // it refers to are gone.
        QObject::connect(thumb, &QToolButton::clicked, panel, [panel, path] { Q_EMIT panel->pictureTapped(path); });
        wrap->add(thumb);
        continue;
      }
    }
    auto* chip = new QWidget(wrap);
    chip->setObjectName(QStringLiteral("attachmentChip"));
    chip->setProperty("path", path);
    auto* h = new QHBoxLayout(chip);
    h->setContentsMargins(8, 6, 8, 6);
    h->setSpacing(6);
    auto* icon = new QLabel(QStringLiteral("📄"), chip);
    h->addWidget(icon);
    auto* name = new kit::AdaptiveTitleText(QFileInfo(path).fileName(), 12.0, 400, 2, 0.8, chip);
    name->setObjectName(QStringLiteral("attachmentName"));
    name->setMaximumWidth(180);
    kit::setTextColor(name, Qt::white);
    h->addWidget(name, 1);
    {
      kit::BoxLook look;
      look.fill = kit::fixedColor(QColor(255, 255, 255, 46));
      look.radius = 10;
      kit::useBoxLook(chip, look);
    }
    // A plain QWidget does not draw a styled background unless this attribute is set.
    chip->setAttribute(Qt::WA_StyledBackground);
    wrap->add(chip);
  }
  return wrap;
}

QToolButton* smallAction(const QString& objectName, const QString& text, const QString& tip, QWidget* parent) {
  auto* b = new QToolButton(parent);
  b->setObjectName(objectName);
  b->setText(text);
  b->setToolTip(tip);
  b->setAutoRaise(true);
  b->setCursor(Qt::PointingHandCursor);
  b->setFont(kit::kitFont(12));
  return b;
}

QLabel* pulsingDot(QWidget* parent) {
  auto* dot = new QLabel(parent);
  dot->setObjectName(QStringLiteral("loadingDot"));
  dot->setFixedSize(20, 20);
  // The accent colour is painted into a pixmap once, so a dot that is already showing keeps the
  // colour it was made with.
  const QColor accent = kit::styleFor(parent).colors.primary;
  QPixmap pm(20, 20);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(accent);
  p.setPen(Qt::NoPen);
  p.drawEllipse(QRectF(3, 3, 14, 14));
  p.end();
  dot->setPixmap(pm);
  // The dot owns both the effect and the animation, so deleting the loading row also ends the
  // endless pulse.
  auto* effect = new QGraphicsOpacityEffect(dot);
  dot->setGraphicsEffect(effect);
  auto* pulse = new QPropertyAnimation(effect, "opacity", dot);
  // Start and end are equal, with the peak at the middle (500 ms), so the loop repeats without a
  // jump in brightness.
  pulse->setStartValue(0.25);
  pulse->setKeyValueAt(0.5, 1.0);
  pulse->setEndValue(0.25);
  pulse->setDuration(1000);
  pulse->setLoopCount(-1);
  pulse->start();
  return dot;
}

}  // namespace

// ---- One message ----

class ChatMessageRow : public QWidget {
 public:
  // The row is complete when the constructor returns, though it has no parent yet; adding it to
  // the slot's layout gives it one. The parameter has been moved from by then, so the body reads
  // message_.
  ChatMessageRow(ChatPanel* panel, int index, base::Json message, bool last)
      : QWidget(nullptr), panel_(panel), index_(index), message_(std::move(message)), last_(last) {
    setObjectName(isUser(message_) ? QStringLiteral("userMessageRow") : QStringLiteral("answerMessageRow"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 6, 0, 6);
    card_ = new RoundedCard(isUser(message_), this);
    if (isUser(message_)) {
      // The stretch takes up the free width: placed before the card it pushes a question to the
      // right, placed after it keeps an answer on the left.
      row->addStretch(1);
      row->addWidget(card_);
      buildQuestion();
    } else {
      row->addWidget(card_);
      row->addStretch(1);
      buildAnswer();
    }
  }

  const base::Json& message() const { return message_; }
  bool isLast() const { return last_; }
  int index() const { return index_; }
  // Limits the card to w, and for a question also raises the label's minimum width. The 28 is the
  // bubble's left and right margins, 14 each. With w = 600, a longest line of 200 px asks for 202,
  // and one of 900 px is held to 572 and wraps.
  void setMaxWidth(int w) {
    card_->setMaximumWidth(w);
    if (question_) {
      // A wrapped label asks for little width; give it what its longest line needs.
      const QFontMetrics fm(question_->font());
      int longest = 0;
      for (const QString& line : question_->text().split(QLatin1Char('\n'))) longest = std::max(longest, fm.horizontalAdvance(line));
      question_->setMinimumWidth(std::max(0, std::min(longest + 2, w - 28)));
    }
  }

 private:
  void buildQuestion() {
    card_->setObjectName(QStringLiteral("userBubble"));
    auto* v = new QVBoxLayout(card_);
    v->setContentsMargins(14, 10, 14, 10);
    v->setSpacing(0);
    QStringList paths;
    if (message_.contains("attachments") && message_["attachments"].is_array()) {
      for (const base::Json& p : message_["attachments"]) paths << base::jsonValueText(p);
    }
    if (!paths.isEmpty()) {
      v->addWidget(messageAttachments(panel_, paths, card_));
      v->addSpacing(8);
    }
    auto* text = new QLabel(messageText(message_, "content"), card_);
    question_ = text;
    text->setObjectName(QStringLiteral("questionText"));
    text->setWordWrap(true);
    // Questions are shown exactly as typed; plain text keeps characters such as < from being read
    // as markup.
    text->setTextFormat(Qt::PlainText);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    text->setFont(kit::kitFont(15));
    text->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    kit::setTextColor(text, Qt::white);
    v->addWidget(text);
    auto* copy = smallAction(QStringLiteral("copyQuestion"), QStringLiteral("📋 复制"), QStringLiteral("复制提问"), card_);
    kit::useFlatTextButton(copy, kit::fixedColor(QColor(255, 255, 255, 217)), true);
    // A handler of this signal may call setMessages() and so discard this very row; that works
    // because rows are removed there with deleteLater().
    connect(copy, &QToolButton::clicked, this, [this] { Q_EMIT panel_->actionRequested(commands::kCopyQuestion, index_); });
    v->addWidget(copy, 0, Qt::AlignRight);
  }

  void buildAnswer() {
    card_->setObjectName(QStringLiteral("answerCard"));
    auto* v = new QVBoxLayout(card_);
    v->setContentsMargins(12, 12, 12, 12);
    v->setSpacing(8);
    // Taken from the panel because the row has no parent while it is being built.
    const kit::KitColors c = kit::styleFor(panel_).colors;
    const QString reasoning = messageText(message_, "reasoning_content");
    if (!reasoning.isEmpty()) {
      auto* toggle = smallAction(QStringLiteral("reasoningToggle"), QStringLiteral("💭 思考过程 ▸"), QString(), card_);
      toggle->setCheckable(true);
      kit::setTextColor(toggle, QColor(0x94, 0xA3, 0xB8));
      auto* box = new QLabel(reasoning, card_);
      box->setObjectName(QStringLiteral("reasoningText"));
      box->setTextFormat(Qt::PlainText);
      box->setWordWrap(true);
      box->setTextInteractionFlags(Qt::TextSelectableByMouse);
      box->setFont(kit::kitFont(13));
      box->setMargin(8);
      box->setFrameShape(QFrame::StyledPanel);
      kit::setTextColor(box, c.textCaption);
      // Hidden to match the toggle, which starts unchecked with the closed arrow. From here on the
      // toggled handler changes arrow and visibility together.
      box->hide();
      connect(toggle, &QToolButton::toggled, this, [toggle, box](bool open) {
        toggle->setText(open ? QStringLiteral("💭 思考过程 ▾") : QStringLiteral("💭 思考过程 ▸"));
        box->setVisible(open);
      });
      v->addWidget(toggle, 0, Qt::AlignLeft);
      v->addWidget(box);
    }
    // Holds a guarded panel pointer and a copy of the index instead of the row itself, so a late
    // tap after the panel is gone does nothing.
    richtext::LinkTapHandler onLink = [panel = QPointer<ChatPanel>(panel_), index = index_](
                                          const QString& text, const QString& href, const QString&) {
      if (panel) Q_EMIT panel->linkTapped(index, text, href);
    };
    auto* body = new richtext::ColoredMarkdownBody(ChatPanel::answerDisplayText(message_), true, std::nullopt,
                                                   std::move(onLink), nullptr, card_);
    body->setObjectName(QStringLiteral("answerBody"));
    // Citation and note links are the page's to open, never the browser's.
    body->setInAppLinkSchemes({QStringLiteral("source"), QStringLiteral("note")});
    v->addWidget(body);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(16);
    auto* copy = smallAction(QStringLiteral("copyAnswer"), QStringLiteral("📋"), QStringLiteral("复制回答"), card_);
    connect(copy, &QToolButton::clicked, this, [this] { Q_EMIT panel_->actionRequested(commands::kCopyAnswer, index_); });
    actions->addWidget(copy);
    // Offered on the last answer alone. This makes a row's look depend on its place as well as its
    // message, which is why setMessages() compares isLast() too.
    if (last_) {
      auto* again = smallAction(QStringLiteral("regenerateAnswer"), QStringLiteral("🔄"), QStringLiteral("重新生成"), card_);
      connect(again, &QToolButton::clicked, this,
              [this] { Q_EMIT panel_->actionRequested(commands::kRegenerate, index_); });
      actions->addWidget(again);
    }
    auto* save = smallAction(QStringLiteral("saveToNote"), QStringLiteral("📌 保存到笔记"), QString(), card_);
    connect(save, &QToolButton::clicked, this, [this] { Q_EMIT panel_->actionRequested(commands::kSaveToNote, index_); });
    actions->addWidget(save);
    actions->addStretch(1);
    v->addLayout(actions);
    // A key that is present but null counts as no quiz, so the button is left out.
    if (message_.contains("quiz_questions_data") && !message_["quiz_questions_data"].is_null()) {
      auto* practice = new QPushButton(QStringLiteral("📝 练一练"), card_);
      practice->setObjectName(QStringLiteral("practiceQuiz"));
      practice->setCursor(Qt::PointingHandCursor);
      connect(practice, &QPushButton::clicked, this,
              [this] { Q_EMIT panel_->actionRequested(commands::kPracticeQuiz, index_); });
      v->addWidget(practice, 0, Qt::AlignLeft);
    }
  }

  ChatPanel* panel_;
  // The message's position when the row was made, sent with each action and link. It stays right
  // because setMessages() keeps only an unbroken run of leading rows.
  int index_;
  base::Json message_;
  bool last_;
  RoundedCard* card_ = nullptr;
  // Null for answers; setMaxWidth() uses that to tell the two kinds of row apart.
  QLabel* question_ = nullptr;
};

// A message's place in the list: the row is built when it comes near the visible part;
// until then an estimate of its height holds the place.
class ChatRowSlot : public QWidget {
 public:
  // Creates no card or text widgets, which keeps long conversations cheap to load. The message is
  // kept both for building later and for the comparison in setMessages().
  ChatRowSlot(ChatPanel* panel, int index, base::Json message, bool last)
      : QWidget(nullptr), panel_(panel), index_(index), message_(std::move(message)), last_(last) {
    setObjectName(QStringLiteral("chatRowSlot"));
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    setFixedHeight(estimatedHeight());
  }

  const base::Json& message() const { return message_; }
  bool isLast() const { return last_; }
  bool isBuilt() const { return row_ != nullptr; }
  // Swaps the placeholder for the real row; further calls do nothing. The fixed height has to be
  // lifted, or the row would stay squeezed into or stretched to the estimate. The slot itself
  // remains in the list's layout, so positions do not change.
  void build() {
    if (row_) return;
    row_ = new ChatMessageRow(panel_, index_, message_, last_);
    row_->setMaxWidth(maxWidth_);
    setMinimumHeight(0);
    setMaximumHeight(QWIDGETSIZE_MAX);
    column_->addWidget(row_);
  }
  // Remembers the limit even without a row, so that one built later starts with the current width.
  void setMaxWidth(int w) {
    maxWidth_ = w;
    if (row_) row_->setMaxWidth(w);
  }

 private:
  // Counts line breaks plus one line per 40 characters, at 24 px a line over a base for margins
  // and buttons. A 90-character question with 2 breaks gives 2 + 2 + 1 = 5 lines, so 56 + 120 =
  // 176 px; the same text as an answer gives 204. It need not be exact, since building replaces it
  // with the real height.
  int estimatedHeight() const {
    const QString text = base::jsonString(message_, "content");
    const int lines = static_cast<int>(text.count(QLatin1Char('\n'))) + static_cast<int>(text.size()) / 40 + 1;
    return (isUser(message_) ? 56 : 84) + 24 * lines;
  }

  ChatPanel* panel_;
  int index_;
  base::Json message_;
  bool last_;
  int maxWidth_ = QWIDGETSIZE_MAX;
  QVBoxLayout* column_ = nullptr;
  ChatMessageRow* row_ = nullptr;
};

// ---- The welcome view's hero ----

namespace {

class HeroIcon : public QWidget {
 public:
  HeroIcon(int size, int radius, QWidget* parent) : QWidget(parent), radius_(radius) {
    setObjectName(QStringLiteral("welcomeHero"));
    setFixedSize(size, size);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const kit::AppColors colors = kit::colorsFor(this);
    const kit::HeroGradient g = colors.heroGradient();
    QLinearGradient fill(rect().topLeft(), rect().bottomRight());
    fill.setColorAt(0, g.first);
    fill.setColorAt(1, g.second);
    p.fillPath(kit::roundedPath(QRectF(rect()), radius_), fill);
    p.setPen(Qt::white);
    // The glyph scales with the tile: size 28.8 for the 64 px icon, 21.6 for the 48 px one.
    p.setFont(kit::kitFont(height() * 0.45, 700));
    p.drawText(rect(), Qt::AlignCenter, QStringLiteral("✦"));
  }

 private:
  int radius_;
};

}  // namespace

QString welcomeStatusText(const ChatWelcome& w) {
  // The order of the tests matters: without the knowledge base the other fields are ignored, and
  // allSubjects wins over a named subject.
  if (!w.useKnowledgeBase) return QStringLiteral("通用对话模式");
  if (w.allSubjects) return QStringLiteral("全库医学笔记已挂载 · 随时为您检索答疑");
  const QString name = w.subject.isEmpty() ? QStringLiteral("当前科目") : w.subject;
  return QStringLiteral("《") + name + QStringLiteral("》研读资料已挂载 · 随时为您检索答疑");
}

// ---- The panel ----

ChatPanel::ChatPanel(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("chatPanel"));
  body_ = new QStackedWidget(this);

  welcomeScroll_ = new QScrollArea(body_);
  welcomeScroll_->setObjectName(QStringLiteral("welcomeView"));
  welcomeScroll_->setFrameShape(QFrame::NoFrame);
  welcomeScroll_->setWidgetResizable(true);
  welcomeScroll_->viewport()->setAutoFillBackground(false);
  welcomeScroll_->viewport()->installEventFilter(this);
  kit::useThinScrollBars(welcomeScroll_);
  body_->addWidget(welcomeScroll_);

  list_ = new QScrollArea(body_);
  list_->setObjectName(QStringLiteral("messageList"));
  list_->setFrameShape(QFrame::NoFrame);
  list_->setWidgetResizable(true);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list_->viewport()->setAutoFillBackground(false);
  list_->viewport()->installEventFilter(this);
  kit::useThinScrollBars(list_);
  // Scrolling changes the value, and rows being added, built or resized change the range; either
  // can bring unbuilt slots near the viewport.
  connect(list_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { scheduleVisibleRows(); });
  connect(list_->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { scheduleVisibleRows(); });
  auto* rows = new QWidget;
  rows->setAutoFillBackground(false);
  rowsLayout_ = new QVBoxLayout(rows);
  // The wide bottom margin lets the last message scroll clear of the composer floating above the
  // list: 96 + 14 = 110 px at the default offset.
  rowsLayout_->setContentsMargins(16, 16, 16, 96 + bottomOffset_);
  rowsLayout_->setSpacing(0);
  // Keeps a short conversation at the top. The stretch must remain the last item, so rows and the
  // loading dot are inserted by index and never appended.
  rowsLayout_->addStretch(1);
  list_->setWidget(rows);
  // Repeated because QScrollArea::setWidget() turns the background fill on.
  rows->setAutoFillBackground(false);  // the panel's card shows through
  body_->addWidget(list_);

  // Made after the scroll areas and put in no layout; placeComposer() sets its geometry and keeps
  // it on top.
  composer_ = new Composer(this);
  composer_->installEventFilter(this);
  // The welcome view takes its colours as it is made: a theme change makes it again.
  kit::onThemeChange(this, [this] { rebuildWelcome(); });
  updateBody();
}

ChatPanel::~ChatPanel() = default;

QString ChatPanel::answerDisplayText(const base::Json& message) {
  const base::Json sources = message.is_object() && message.contains("sources") ? message["sources"] : base::Json();
  return citationDisplayText(base::jsonString(message, "content"), sources);
}

// Anything but an array counts as an empty conversation. Cost follows what changed: when an answer
// is added to three messages, the first two slots are kept, the third is replaced because it is no
// longer last, and the fourth is new.
void ChatPanel::setMessages(const base::Json& messages) {
  const base::Json list = messages.is_array() ? messages : base::Json::array();
  const int n = static_cast<int>(list.size());
  // Keep the leading rows whose message and last-row state did not change.
  int keep = 0;
  while (keep < rowCount() && keep < n) {
    ChatRowSlot* r = rows_[static_cast<size_t>(keep)];
    if (r->isLast() != (keep == n - 1) || r->message() != list[static_cast<size_t>(keep)]) break;
    ++keep;
  }
  // Goes from the back so that each pop_back() removes the slot just handled.
  for (int i = rowCount() - 1; i >= keep; --i) {
    ChatRowSlot* r = rows_[static_cast<size_t>(i)];
    rowsLayout_->removeWidget(r);
    // Deletion waits for the event loop, so the slot is hidden now to keep it from being drawn
    // outside the layout until then.
    r->hide();
    r->deleteLater();  // its button may be the one emitting now
    rows_.pop_back();
  }
  const int width = std::max(1, static_cast<int>(window()->width() * 0.85));
  for (int i = keep; i < n; ++i) {
    auto* r = new ChatRowSlot(this, i, list[static_cast<size_t>(i)], i == n - 1);
    r->setMaxWidth(width);
    rowsLayout_->insertWidget(i, r);
    rows_.push_back(r);
  }
  // The end of a conversation is what shows first.
  for (int i = std::max(0, n - 6); i < n; ++i) rows_[static_cast<size_t>(i)]->build();
  // Stored before updateBody(), which reads it to choose the view. The loading row is moved after
  // the slots are final, as its place is rowCount().
  messages_ = list;
  syncLoadingRow();
  updateBody();
  scheduleVisibleRows();
}

// Merges a burst of scroll, range and resize signals into one pass on the next turn of the event
// loop, when pending layout has had a chance to run.
void ChatPanel::scheduleVisibleRows() {
  if (visibleRowsPending_) return;
  visibleRowsPending_ = true;
  QPointer<ChatPanel> self(this);
  QTimer::singleShot(0, this, [self] {
    if (!self) return;
    // Cleared before building, since buildVisibleRows() may need to schedule another pass.
    self->visibleRowsPending_ = false;
    self->buildVisibleRows();
  });
}

void ChatPanel::buildVisibleRows() {
  if (rows_.empty() || !list_->isVisible()) return;
  // Building rows during the animation would change the heights, and with them the end it is
  // heading for. The animation's finished handler calls this method again.
  if (isScrollingToBottom()) return;
  // Brings the slot geometries up to date before they are compared with the scroll position.
  rowsLayout_->activate();
  const int top = list_->verticalScrollBar()->value();
  const int h = std::max(1, list_->viewport()->height());
  bool built = false;
  for (ChatRowSlot* r : rows_) {
    if (r->isBuilt()) continue;
    const QRect g = r->geometry();
    // Builds one viewport height ahead in both directions. At scroll position 1000 with a 600 px
    // viewport, slots that touch the range from 400 to 2200 are built.
    if (g.bottom() < top - h || g.top() > top + 2 * h) continue;
    r->build();
    built = true;
  }
  // Built rows change the heights: look again once the list has laid them out.
  if (built) scheduleVisibleRows();
}

void ChatPanel::setLoading(bool loading) {
  if (loading_ == loading) return;
  loading_ = loading;
  syncLoadingRow();
  updateBody();
}

// Creates, moves or removes the pulsing dot to match loading_. It is not part of rows_, so
// rowCount() is the index just behind the last message and before the stretch. Clearing the
// pointer on removal makes the next load start with a new row.
void ChatPanel::syncLoadingRow() {
  if (loading_ && !loadingRow_) {
    loadingRow_ = new QWidget;
    loadingRow_->setObjectName(QStringLiteral("loadingRow"));
    auto* h = new QHBoxLayout(loadingRow_);
    h->setContentsMargins(4, 6, 0, 6);
    h->addWidget(pulsingDot(loadingRow_));
    h->addStretch(1);
  }
  if (loadingRow_) {
    rowsLayout_->removeWidget(loadingRow_);
    if (loading_) {
      rowsLayout_->insertWidget(rowCount(), loadingRow_);
      loadingRow_->show();
    } else {
      loadingRow_->deleteLater();
      loadingRow_ = nullptr;
    }
  }
}

void ChatPanel::setWelcome(const ChatWelcome& welcome) {
  // The second test lets the first call through even if it equals the default contents, because no
  // page has been made for those yet.
  if (welcome == welcomeInfo_ && welcomeBuilt_) return;
  welcomeInfo_ = welcome;
  rebuildWelcome();
}

bool ChatPanel::isScrollingToBottom() const {
  // The animation deletes itself when it stops, so the guarded pointer may be null here, which
  // counts as not scrolling.
  return scrollAnimation_ && scrollAnimation_->state() == QAbstractAnimation::Running;
}

bool ChatPanel::showsWelcome() const { return body_->currentWidget() == welcomeScroll_; }

bool ChatPanel::welcomeIsCompact() const { return welcomeCompact_; }

// Null for an index out of range. Returns the slot, with the built message row as its child.
QWidget* ChatPanel::row(int index) const {
  if (index < 0 || index >= rowCount()) return nullptr;
  ChatRowSlot* r = rows_[static_cast<size_t>(index)];
  r->build();
  return r;
}

bool ChatPanel::isRowBuilt(int index) const {
  return index >= 0 && index < rowCount() && rows_[static_cast<size_t>(index)]->isBuilt();
}

void ChatPanel::updateBody() {
  // Loading without messages shows the list, since the dot lives there.
  const bool empty = messages_.empty() && !loading_;
  body_->setCurrentWidget(empty ? static_cast<QWidget*>(welcomeScroll_) : list_);
}

// Makes the whole page again from welcomeInfo_, the window's width, the bottom offset and the
// current colours; whoever changes one of these has to call it.
void ChatPanel::rebuildWelcome() {
  welcomeBuilt_ = true;
  // Measures the window, not the panel, with 480 itself counted as compact. resizeEvent() must use
  // the same test, or it would rebuild at the wrong widths.
  welcomeCompact_ = window()->width() <= 480;
  const bool compact = welcomeCompact_;
  const kit::KitColors c = kit::styleFor(this).colors;
  auto* page = new QWidget;
  page->setAutoFillBackground(false);
  auto* outer = new QHBoxLayout(page);
  outer->setContentsMargins(16, compact ? 20 : 28, 16, bottomOffset_ + (compact ? 100 : 80));
  auto* column = new QWidget(page);
  column->setMaximumWidth(720);
  auto* v = new QVBoxLayout(column);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(12);
  v->addStretch(1);
  v->addWidget(new HeroIcon(compact ? 48 : 64, compact ? 16 : 20, column), 0, Qt::AlignHCenter);
  auto* greeting = new QLabel(QStringLiteral("你好，我是芮可"), column);
  greeting->setObjectName(QStringLiteral("welcomeGreeting"));
  greeting->setFont(kit::kitFont(compact ? 20 : 24, 700));
  kit::setTextColor(greeting, c.text);
  v->addWidget(greeting, 0, Qt::AlignHCenter);
  auto* subtitle = new QLabel(QStringLiteral("您的专属医学智能伙伴 · 深度索引思维导图与教材笔记"), column);
  subtitle->setObjectName(QStringLiteral("welcomeSubtitle"));
  subtitle->setFont(kit::kitFont(compact ? 12.5 : 14));
  subtitle->setAlignment(Qt::AlignCenter);
  subtitle->setWordWrap(true);
  kit::setTextColor(subtitle, c.textCaption);
  v->addWidget(subtitle);
  auto* pill = new QLabel(QStringLiteral("<span style='color:#22C55E'>●</span> ") +
                              welcomeStatusText(welcomeInfo_).toHtmlEscaped(),
                          column);
  pill->setObjectName(QStringLiteral("welcomeStatus"));
  pill->setTextFormat(Qt::RichText);
  pill->setFont(kit::kitFont(12));
  pill->setContentsMargins(12, 4, 12, 4);
  {
    kit::BoxLook look;
    look.fill = [](const kit::KitStyle& st) { return kit::withAlpha(st.colors.primary, 0.10); };
    look.text = [](const kit::KitStyle& st) { return st.colors.textSecondary; };
    look.radius = 12;
    kit::useBoxLook(pill, look);
  }
  v->addWidget(pill, 0, Qt::AlignHCenter);
  // mid() returns what there is when fewer than four exist; with none, the whole block is left
  // out.
  const QStringList shown = welcomeInfo_.suggestions.mid(0, 4);
  if (!shown.isEmpty()) {
    auto* chips = new QWidget(column);
    chips->setObjectName(QStringLiteral("welcomeSuggestions"));
    auto* wrap = new QVBoxLayout(chips);
    wrap->setContentsMargins(0, 4, 0, 4);
    wrap->setSpacing(8);
    for (const QString& q : shown) {
      auto* chip = new QPushButton(QStringLiteral("💡 ") + q, chips);
      chip->setObjectName(QStringLiteral("suggestionChip"));
      // Property and signal carry the bare question, without the symbol shown in front of it.
      chip->setProperty("question", q);
      chip->setCursor(Qt::PointingHandCursor);
      chip->setFlat(true);
      connect(chip, &QPushButton::clicked, this, [this, q] { Q_EMIT suggestionTapped(q); });
      wrap->addWidget(chip, 0, Qt::AlignHCenter);
    }
    v->addWidget(chips);
  }
  auto* tip = new QLabel(QStringLiteral("💡 输入框键入 @ 可直接调用标准化思维技能（机制剖析/考点提炼/考官对练/病例推演）"), column);
  tip->setObjectName(QStringLiteral("welcomeTip"));
  tip->setFont(kit::kitFont(12));
  tip->setWordWrap(true);
  tip->setAlignment(Qt::AlignCenter);
  kit::setTextColor(tip, c.textCaption);
  v->addWidget(tip);
  v->addStretch(1);
  outer->addWidget(column);
  // Taken out first because setWidget() deletes the widget it replaces at once, and one of the old
  // page's chips may still be emitting its click.
  QWidget* old = welcomeScroll_->takeWidget();
  welcomeScroll_->setWidget(page);
  page->setAutoFillBackground(false);
  if (old) old->deleteLater();
  welcome_ = page;
}

void ChatPanel::setBottomOffset(int offset) {
  if (bottomOffset_ == offset) return;
  bottomOffset_ = offset;
  rowsLayout_->setContentsMargins(16, 16, 16, 96 + bottomOffset_);
  // The offset is part of the welcome page's bottom margin, which is set only while that page is
  // made.
  rebuildWelcome();
  placeComposer();
}

// Waits one turn of the event loop so that the scroll bar's maximum includes rows just added. A
// scroll already running is stopped and replaced, starting from wherever the list is now.
void ChatPanel::scrollToBottom() {
  QPointer<ChatPanel> self(this);
  QTimer::singleShot(0, this, [self] {
    if (!self) return;
    QScrollBar* bar = self->list_->verticalScrollBar();
    // Stopping early does not emit finished(), so the replaced animation's settling step does not
    // run.
    if (self->scrollAnimation_) self->scrollAnimation_->stop();
    auto* anim = new QPropertyAnimation(bar, "value", self);
    anim->setDuration(300);
    anim->setEasingCurve(QEasingCurve::OutCubic);
    anim->setStartValue(bar->value());
    anim->setEndValue(bar->maximum());
    // The rows passed on the way are not built; at the end the list settles on its last row.
    connect(anim, &QPropertyAnimation::finished, self, [self, bar] {
      if (!self) return;
      // The animation is no longer running at this point, so the check in buildVisibleRows() lets
      // it through. Real rows then change the maximum, hence the further deferred jump to the new
      // end.
      self->buildVisibleRows();
      QTimer::singleShot(0, self, [self, bar] {
        if (self) bar->setValue(bar->maximum());
      });
    });
    self->scrollAnimation_ = anim;
    anim->start(QAbstractAnimation::DeleteWhenStopped);
  });
}

void ChatPanel::applyRowWidths() {
  const int width = std::max(1, static_cast<int>(window()->width() * 0.85));
  for (ChatRowSlot* r : rows_) r->setMaxWidth(width);
}

// Centres the composer at no more than 780 px, with at least 16 px free on each side where the
// panel allows it. A 1000 px panel gives width 780 at x = 110; a 400 px panel gives 368 at x = 16.
// The bottom edge stays at bottomOffset_, so a taller input grows upwards.
void ChatPanel::placeComposer() {
  const int w = std::max(0, std::min(kComposerMaxWidth, width() - 32));
  const int h = composer_->hasHeightForWidth() ? composer_->heightForWidth(w) : composer_->sizeHint().height();
  composer_->setGeometry((width() - w) / 2, height() - bottomOffset_ - h, w, h);
  composer_->raise();
}

void ChatPanel::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  // The inset leaves the panel's painted outline and rounded corners visible around the views.
  body_->setGeometry(rect().adjusted(1, 6, -1, -6));
  placeComposer();
  applyRowWidths();
  scheduleVisibleRows();
  // Rebuilds when the 480 px limit is crossed, not on each step of a resize.
  if ((window()->width() <= 480) != welcomeCompact_) rebuildWelcome();
}

bool ChatPanel::event(QEvent* e) {
  // The panel has no layout of its own, so Qt posts this event to it when a child's size hint
  // changes, such as when the composer needs more height.
  if (e->type() == QEvent::LayoutRequest) placeComposer();
  return QWidget::event(e);
}

bool ChatPanel::eventFilter(QObject* watched, QEvent* e) {
  if (composer_ && watched == composer_ && e->type() == QEvent::LayoutRequest) {
    placeComposer();
  } else if (e->type() == QEvent::MouseButtonPress && list_ && welcomeScroll_ &&
             (watched == list_->viewport() || watched == welcomeScroll_->viewport())) {
    // A tap on the conversation leaves the input.
    composer_->input()->clearFocus();
  }
  // The event is passed on, so the press that clears the focus still reaches the list or the
  // welcome page.
  return QWidget::eventFilter(watched, e);
}

void ChatPanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const kit::KitColors c = kit::styleFor(this).colors;
  const QPainterPath path = kit::roundedPath(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 18);
  p.fillPath(path, c.dark ? c.card : QColor(0xF8, 0xFA, 0xFC));
  p.setPen(QPen(c.dark ? c.cardBorder : QColor(0xE2, 0xE8, 0xF0), 1));
  p.drawPath(path);
}

}  // namespace hz::assistant
