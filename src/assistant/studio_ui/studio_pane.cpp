/*
 * Builds the studio pane: a grid of generator buttons, a banner for the run in progress, and a
 * list of links to the active space's artifacts. A click on a button, a row or a row's menu entry
 * runs a command, which then spawns a coroutine in scope_ or calls a hook from the deps. Marking
 * an artifact read and removing one both go through the store, and the resulting list is handed to
 * the chat, whose notebooksChanged signal rebuilds the rows. shown_ holds the artifacts listed and
 * rows_ the widgets made so far for its first entries; scrolling and resizing add more. The two
 * label classes keep drawn glyphs and shaped text, so that long lists stay cheap to lay out and
 * paint.
 */
#include "assistant/studio_ui/studio_pane.h"

#include "assistant/chat/assistant_chat.h"
#include "assistant/notebooks/notebook_store.h"
#include "assistant/studio_ui/artifact_viewers.h"
#include "base/log.h"
#include "engine/command_registry.h"
#include "engine/window_registry.h"
#include "kit/ui/box_look.h"
#include "kit/ui/fit_text.h"
#include "kit/ui/kit_paint.h"
#include "kit/ui/widget_style.h"

#include <QDateTime>
#include <QFrame>
#include <QGridLayout>
#include <QHash>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTextLayout>
#include <QtMath>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <iterator>
#include <memory>
#include <optional>
#include <utility>

namespace hz::assistant {

namespace {

// Info leaves the switch and shares the final return, so a value outside the four also ends as
// Normal.
kit::ToastKind toastKind(StudioToast k) {
  switch (k) {
    case StudioToast::Success: return kit::ToastKind::Success;
    case StudioToast::Warning: return kit::ToastKind::Warning;
    case StudioToast::Error: return kit::ToastKind::Error;
    case StudioToast::Info: break;
  }
  return kit::ToastKind::Normal;
}

// The heading and the banner both need a name even when no space is active, hence the generic
// fallback.
QString spaceTitle(const AssistantChat& chat) {
  return chat.activeNotebook() ? chat.activeNotebook()->title : QStringLiteral("当前科目");
}

// One emoji drawn from a picture made once per glyph and font: laid out or painted as text,
// a colour glyph is decoded again each time, which made a list of rows slow to show.
class EmojiPicture : public QLabel {
 public:
  // The glyph stays the label's text, so paintEvent can read it back with text() and font(); a
  // later setFont simply leads to another picture.
  EmojiPicture(const QString& glyph, QSize size, Qt::Alignment align, QColor background, QWidget* parent)
      : QLabel(glyph, parent), background_(background) {
    setFixedSize(size);
    setAlignment(align);
  }
  // Both hints answer with the fixed size, which keeps QLabel from laying out the emoji text to
  // measure it.
  QSize sizeHint() const override { return minimumSize(); }
  QSize minimumSizeHint() const override { return minimumSize(); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A transparent background, as the link mark passes, skips the rounded tile altogether.
    if (background_.alpha() > 0) p.fillPath(kit::roundedPath(QRectF(rect()), 8), background_);
    const QPixmap& glyph = picture(text(), font(), devicePixelRatioF());
    // The pixmap is counted in device pixels, so its logical size is needed for placing: at a
    // ratio of 2, a picture 40 pixels wide covers 20 units of the label.
    const QSize shown = glyph.deviceIndependentSize().toSize();
    p.drawPixmap(QStyle::alignedRect(layoutDirection(), alignment(), shown, rect()), glyph);
  }

 private:
  // The cache is shared by every EmojiPicture and keeps its entries until the program ends. The
  // returned reference points into the hash, and a later insertion may move the entry, so use it
  // before asking for another picture. QPixmap and this unlocked hash both tie the method to the
  // GUI thread.
  static const QPixmap& picture(const QString& glyph, const QFont& font, qreal dpr) {
    static QHash<QString, QPixmap> made;
    // The device pixel ratio is part of the key, so a label moved to a screen of another density
    // gets a sharp picture of its own.
    const QString key = glyph + u'|' + font.key() + u'|' + QString::number(dpr);
    auto it = made.find(key);
    if (it == made.end()) {
      // At least 1 by 1, because a painter cannot open on a null pixmap, which an empty glyph
      // would otherwise give.
      const QSize size = QFontMetrics(font).size(Qt::TextSingleLine, glyph).expandedTo(QSize(1, 1));
      QPixmap pixmap(size * dpr);
      pixmap.setDevicePixelRatio(dpr);
      pixmap.fill(Qt::transparent);
      QPainter p(&pixmap);
      p.setFont(font);
      p.drawText(QRect(QPoint(0, 0), size), Qt::AlignCenter, glyph);
      // Painting ends before the pixmap is copied into the cache; copying one that is still being
      // painted on makes a deep copy.
      p.end();
      it = made.insert(key, pixmap);
    }
    return *it;
  }

  QColor background_;
};

// A wrapped title shaped once for its text and font: a list's layout asks for its size at
// several widths while it settles (before and after the scroll bar shows), and a plain QLabel
// shapes the whole text again for each answer, five times for its size hints. The answers are
// the plain label's own: the same line breaking and the same rounding.
class WrappedTitle : public QLabel {
 public:
  // Word wrap is on from the start, as plainText() accepts only wrapping labels; without it every
  // size question would fall back to QLabel.
  WrappedTitle(const QString& text, QWidget* parent) : QLabel(text, parent) { setWordWrap(true); }

  // plainText() must run first: it throws away stale fits_ and makes the layout that
  // sizeForWidth() measures with.
  int heightForWidth(int w) const override {
    if (!plainText()) return QLabel::heightForWidth(w);
    for (const auto& [width, height] : fits_)
      if (width == w) return height;
    const int height = sizeForWidth(w).height();
    // Four widths are enough to remember while a layout settles; the oldest entry makes room for a
    // fifth.
    if (fits_.size() >= 4) fits_.erase(fits_.begin());
    fits_.emplace_back(w, height);
    return height;
  }
  QSize sizeHint() const override {
    if (!plainText()) return QLabel::sizeHint();
    // The preferred size is worked out once and kept until plainText() sees a change.
    if (!hint_) hint_ = sizeForWidth(-1);
    return *hint_;
  }
  QSize minimumSizeHint() const override {
    if (!plainText()) return QLabel::minimumSizeHint();
    if (!minimumHint_) {
      // Width zero breaks at each opportunity, so the widest piece that cannot be broken gives the
      // least width. The unlimited width leaves only the text's own line breaks, which gives the
      // least height, capped by the preferred height.
      const QSize hint = sizeHint();
      QSize least(sizeForWidth(0).width(), sizeForWidth(QWIDGETSIZE_MAX).height());
      least.setHeight(std::min(least.height(), hint.height()));
      minimumHint_ = least;
    }
    return *minimumHint_;
  }

 private:
  // Whether this label is one the shaped layout answers for; kept answers are dropped when
  // the text, the font or the label's settings changed since.
  bool plainText() const {
    // Polishing can change the font, so it has to happen before the font is compared and the text
    // shaped.
    ensurePolished();
    const QMargins margins = contentsMargins();
    // These are the settings that the measured size depends on. The list must have as many entries
    // as keptState_, since the comparison and the copy below run over its whole length. A new
    // label's maximum width is QWIDGETSIZE_MAX by default, against the zeros kept at first, so the
    // first call counts as a change.
    const int state[] = {margin(), indent(), frameWidth(), static_cast<int>(alignment()), minimumWidth(),
                         maximumWidth(), minimumHeight(), margins.left(), margins.top(), margins.right(),
                         margins.bottom(), static_cast<int>(textFormat())};
    if (text() != keptText_ || font() != keptFont_ || !std::equal(std::begin(state), std::end(state), keptState_)) {
      keptText_ = text();
      keptFont_ = font();
      std::copy(std::begin(state), std::end(state), keptState_);
      // Every kept answer came from the old text, font or settings, so they all go together.
      fits_.clear();
      hint_.reset();
      minimumHint_.reset();
      layout_.reset();
      // Otherwise QLabel's other paths apply (rich text, tabs, margins, …): it answers itself.
      plain_ = wordWrap() && margin() == 0 && indent() <= 0 && frameWidth() == 0 && !buddy() &&
               !(alignment() & (Qt::AlignRight | Qt::AlignBottom | Qt::AlignJustify)) &&
               textFormat() != Qt::RichText && textFormat() != Qt::MarkdownText &&
               !(textFormat() == Qt::AutoText && Qt::mightBeRichText(keptText_)) && !keptText_.isEmpty() &&
               !keptText_.contains(QChar(0x9c)) && !keptText_.contains(u'\t') &&
               !(textInteractionFlags() & (Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard | Qt::TextEditable));
      // For other labels layout_ stays null, which is why the callers return QLabel's answer
      // before they reach sizeForWidth().
      if (plain_) {
        // As the metrics' text drawing reads it: breaks become line separators.
        QString shown = keptText_;
        // QTextLayout does not start a new line at a newline character, but it does at a line
        // separator: "a\nb" measures as two lines. The replacement is one for one, so the length
        // stays the same.
        for (QChar& c : shown) {
          if (c == u'\r') c = u' ';
          else if (c == u'\n') c = QChar::LineSeparator;
        }
        layout_ = std::make_unique<QTextLayout>(shown, keptFont_);
        QTextOption option;
        option.setTextDirection(Qt::LeftToRight);
        option.setAlignment(Qt::AlignLeft);
        layout_->setTextOption(option);
        // Keeps the shaping after endLayout(), so each later textBounds() only breaks the lines
        // anew.
        layout_->setCacheEnabled(true);
      }
    }
    return plain_;
  }

  // QFontMetrics::boundingRect over the wrapped text at a width, from the one shaping.
  QSize textBounds(int width) const {
    const qreal leading = QFontMetricsF(keptFont_).leading();
    qreal height = -leading, widest = 0;
    layout_->beginLayout();
    while (true) {
      QTextLine line = layout_->createLine();
      if (!line.isValid()) break;
      // Margins can be wider than the width asked for, which leaves a negative width; that is laid
      // out as zero.
      line.setLineWidth(std::max<qreal>(0, width));
      height += leading;
      // Each line starts on a whole pixel, so the rounding adds up line by line and cannot be left
      // to the end.
      height = qCeil(height);
      line.setPosition(QPointF(0, height));
      height += line.ascent() + line.descent();
      widest = std::max(widest, line.naturalTextWidth());
    }
    layout_->endLayout();
    return QRectF(0, 0, widest, height).toAlignedRect().size();
  }

  // QLabel's own size of a word-wrapped plain text at a width (-1: the width it would choose).
  QSize sizeForWidth(int w) const {
    // A minimum width also overrides the -1 request: with a minimum of 100, w becomes 100 and the
    // search for a good width below is skipped.
    if (minimumWidth() > 0) w = std::max(w, minimumWidth());
    const QMargins margins = contentsMargins();
    const int marginWidth = margins.left() + margins.right();
    const QFontMetrics fm(keptFont_);
    const bool tryWidth = w < 0;
    // The first try is 80 average characters, or the maximum width if that is smaller.
    if (tryWidth) w = std::min(fm.averageCharWidth() * 80, maximumSize().width());
    w -= marginWidth;
    QSize box = textBounds(w);
    if (tryWidth && box.height() < 4 * fm.lineSpacing() && box.width() > w / 2) box = textBounds(w / 2);
    if (tryWidth && box.height() < 2 * fm.lineSpacing() && box.width() > w / 4) box = textBounds(w / 4);
    // The text was measured without the margins, so they are added back before the minimum size is
    // applied.
    return (box + QSize(marginWidth, margins.top() + margins.bottom())).expandedTo(minimumSize());
  }

  // The members are mutable because the size questions are const in QWidget, yet they fill these
  // kept answers.
  mutable QString keptText_;
  mutable QFont keptFont_;
  mutable int keptState_[12] = {};
  mutable bool plain_ = false;
  mutable std::unique_ptr<QTextLayout> layout_;
  mutable std::vector<std::pair<int, int>> fits_;  // (width, height), the latest last
  mutable std::optional<QSize> hint_, minimumHint_;
};

// A plain filled circle at a fixed 7 by 7, so the row's layout can neither stretch nor squeeze it.
class UnreadDot : public QWidget {
 public:
  UnreadDot(QColor color, QWidget* parent) : QWidget(parent), color_(color) { setFixedSize(7, 7); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(color_);
    p.drawEllipse(QRectF(rect()));
  }

 private:
  QColor color_;
};

}  // namespace

// ---- StudioArtifactRow ----

StudioArtifactRow::StudioArtifactRow(const NotebookStudioArtifact& a, const QDateTime& now, QWidget* parent)
    : QWidget(parent), id_(a.id) {
  setObjectName(QStringLiteral("studioArtifactRow"));
  setCursor(Qt::PointingHandCursor);
  // Painted, not styled: a style sheet per row made a long list slow to show.
  const QColor primary = kit::colorsFor(this).primary();
  // Quizzes and flashcards stand out with a border in the primary colour at 30 percent; other
  // types get black at 31/255, about 12 percent.
  const bool practice = a.type == u"quiz" || a.type == u"flashcard";
  border_ = practice ? primary : QColor(0, 0, 0);
  border_.setAlphaF(practice ? 0.3 : 0x1F / 255.0);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(8, 6, 4, 6);
  QColor tileTint = studioKindQColor(a.type, this);
  // The tile is a faint wash of the kind's own colour, at 12 percent, behind the opaque glyph.
  tileTint.setAlphaF(0.12);
  auto* tile = new EmojiPicture(studioKindGlyph(a.type), QSize(30, 30), Qt::AlignCenter, tileTint, this);
  tile->setObjectName(QStringLiteral("studioArtifactTile"));
  row->addWidget(tile);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  auto* titleLine = new QHBoxLayout;
  titleLine->setSpacing(3);
  // The link mark apart from the wrapped title, whose every layout would decode it again.
  auto* link = new EmojiPicture(QStringLiteral("🔗"), QSize(16, 18), Qt::AlignLeft | Qt::AlignTop, Qt::transparent, this);
  link->setObjectName(QStringLiteral("studioArtifactLink"));
  titleLine->addWidget(link, 0, Qt::AlignTop);
  title_ = new WrappedTitle(a.title, this);
  title_->setObjectName(QStringLiteral("studioArtifactTitle"));
  // QLabel draws plain text in the WindowText role. The colour takes no part in the title's kept
  // measurements, while the underlined font set next does.
  QPalette titleColors = title_->palette();
  titleColors.setColor(QPalette::WindowText, primary);
  title_->setPalette(titleColors);
  QFont underlined = title_->font();
  underlined.setUnderline(true);
  title_->setFont(underlined);
  titleLine->addWidget(title_, 1);
  texts->addLayout(titleLine);
  subtitle_ = new kit::FitOrHideText(studioArtifactSubtitle(a, now), 1, {}, this);
  subtitle_->setObjectName(QStringLiteral("studioArtifactSubtitle"));
  kit::followTextColor(subtitle_, [](const kit::KitStyle& st) { return st.colors.textCaption; });
  QFont small = subtitle_->font();
  small.setPixelSize(11);
  subtitle_->setFont(small);
  texts->addWidget(subtitle_);
  row->addLayout(texts, 1);
  dot_ = new UnreadDot(primary, this);
  dot_->setObjectName(QStringLiteral("studioUnreadDot"));
  // A hidden widget takes no room in the layout, so a read artifact's title gets the dot's width.
  dot_->setVisible(a.isUnread);
  row->addWidget(dot_);
  more_ = new QToolButton(this);
  more_->setObjectName(QStringLiteral("studioArtifactMore"));
  more_->setText(QStringLiteral("⋯"));
  more_->setAutoRaise(true);
  row->addWidget(more_);
  connect(more_, &QToolButton::clicked, this, [this] {
    QMenu menu(this);
    // The value travels as the action's data, so menuChosen carries the fixed word and not the
    // shown text. Closing the menu without a choice gives a null action and emits nothing.
    for (const auto& [value, text] : menuEntries()) {
      QAction* act = menu.addAction(text);
      act->setData(value);
    }
    if (QAction* chosen = menu.exec(more_->mapToGlobal(QPoint(0, more_->height()))))
      Q_EMIT menuChosen(id_, chosen->data().toString());
  });
}

// The values "open" and "delete" are matched in StudioPane::buildRows(); an entry added here needs
// a branch there.
QList<std::pair<QString, QString>> StudioArtifactRow::menuEntries() {
  return {{QStringLiteral("open"), QStringLiteral("打开练习/查看")}, {QStringLiteral("delete"), QStringLiteral("删除超链接")}};
}

void StudioArtifactRow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(border_, 1));
  p.setBrush(Qt::NoBrush);
  // A pen one pixel wide is centred on its path, so the half-pixel inset keeps the whole border
  // inside the widget.
  p.drawPath(kit::roundedPath(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10));
}

// A tap counts on release and only inside the row, so dragging off before letting go cancels it.
// The labels ignore mouse events and pass them up to the row, while a left click on the "more"
// button stays with the button.
void StudioArtifactRow::mouseReleaseEvent(QMouseEvent* e) {
  QWidget::mouseReleaseEvent(e);
  if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) Q_EMIT tapped(id_);
}

// ---- StudioPane ----

StudioPane::StudioPane(StudioPaneDeps deps, QWidget* parent)
    : QWidget(parent), deps_(std::move(deps)), scope_(base::AsyncScope::loggingAs(QStringLiteral("[StudioPane] "))) {
  setObjectName(QStringLiteral("studioPane"));
  AssistantChat* chat = deps_.chat;
  StudioRunsDeps r;
  r.store = deps_.store;
  r.prepare = deps_.prepare;
  r.requestConsent = deps_.requestConsent;
  r.textAi = deps_.textAi;
  // These two ask the chat at the time of the call, so a run sees the model and the space chosen
  // by then, not those at construction.
  r.selectedModel = [chat] { return chat->selectedModelId(); };
  r.activeNotebook = [chat] { return chat->activeNotebook(); };
  r.toast = [this](StudioToast k, QString text) { showToast(toastKind(k), text); };
  runs_ = new StudioRuns(std::move(r), this);
  // Comes after runs_ is made, as the commands' enabled checks read it.
  buildCommands(deps_.commands);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(12, 12, 12, 12);
  column->setSpacing(10);
  auto* head = new QHBoxLayout;
  auto* wand = new QLabel(QStringLiteral("🪄"), this);
  head->addWidget(wand);
  auto* title = new QLabel(QStringLiteral("工作室"), this);
  kit::setFontWeight(title, QFont::Bold);
  head->addWidget(title, 1);
  auto* hint = new QLabel(QStringLiteral("框选资料一键生成"), this);
  QFont small = hint->font();
  small.setPixelSize(11);
  hint->setFont(small);
  kit::followTextColor(hint, [](const kit::KitStyle& st) { return st.colors.textCaption; });
  head->addWidget(hint);
  column->addLayout(head);

  auto* grid = new QGridLayout;
  grid->setSpacing(8);
  int i = 0;
  for (const StudioKind& k : studioActionKinds()) {
    auto* b = new QPushButton(this);
    b->setObjectName(QStringLiteral("studioKind_") + k.type);
    b->setFixedHeight(46);
    b->setCursor(Qt::PointingHandCursor);
    const QColor c = studioKindQColor(k.type, this);
    b->setText(studioKindGlyph(k.type) + u' ' + (k.badge ? k.label + QStringLiteral("  ") + *k.badge : k.label));
    // The label in the theme's text colour, made again when the theme changes.
    {
      kit::BoxLook look;
      look.border = kit::fixedColor(kit::withAlpha(c, 0.3));
      look.fill = kit::fixedColor(kit::withAlpha(c, 0.06));
      look.text = [](const kit::KitStyle& st) { return st.colors.text; };
      look.radius = 10;
      kit::useBoxLook(b, look);
    }
    const QString type = k.type;
    connect(b, &QPushButton::clicked, this, [this, type] { tapKind(type); });
    // Two columns filled row by row: the fourth button, i = 3, lands in row 1, column 1.
    grid->addWidget(b, i / 2, i % 2);
    kindButtons_.emplace_back(k.type, b);
    ++i;
  }
  column->addLayout(grid);

  banner_ = new QLabel(this);
  banner_->setObjectName(QStringLiteral("studioBanner"));
  banner_->setWordWrap(true);
  banner_->hide();
  column->addWidget(banner_);

  column->addWidget(kit::thinDivider(this));
  heading_ = new QLabel(this);
  heading_->setObjectName(QStringLiteral("studioHeading"));
  column->addWidget(heading_);

  placeholder_ = new QLabel(QStringLiteral("📝\n对话自动生成的 3 道题、或框选资料生成的测验/闪卡/报告，均会自动同步到对应科目空间，并在此生成超链接。"),
                            this);
  placeholder_->setObjectName(QStringLiteral("studioPlaceholder"));
  static_cast<QLabel*>(placeholder_)->setWordWrap(true);
  static_cast<QLabel*>(placeholder_)->setAlignment(Qt::AlignCenter);
  // The placeholder and the list have the same stretch; rebuild() shows one and hides the other,
  // so the visible one takes the remaining height.
  column->addWidget(placeholder_, 1);

  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("studioList"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list_ = new QWidget;
  listLayout_ = new QVBoxLayout(list_);
  listLayout_->setContentsMargins(0, 0, 0, 0);
  listLayout_->setSpacing(6);
  // The stretch at the end pushes the rows to the top when they do not fill the list; rows are
  // inserted in front of it.
  listLayout_->addStretch(1);
  scroll->setWidget(list_);
  column->addWidget(scroll, 1);
  listArea_ = scroll;
  // listArea_ has to be set before this, because eventFilter() reads its viewport.
  scroll->viewport()->installEventFilter(this);
  connect(scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, &StudioPane::fillRows);

  connect(chat, &AssistantChat::notebooksChanged, this, &StudioPane::rebuild);
  connect(runs_, &StudioRuns::labelChanged, this, &StudioPane::syncRunning);
  connect(runs_, &StudioRuns::artifactStored, this,
          [this](const std::vector<Notebook>& list, const Notebook& space, const NotebookStudioArtifact& a) {
            // The new list goes to the chat first: openArtifact() looks up the active space there
            // to mark the artifact read.
            deps_.chat->setSpaces(list, space);
            scope_.spawn(openArtifact(a), this);
          });
  // The signals above report later changes only, so the first state is filled in by hand, once all
  // the widgets exist.
  rebuild();
  syncRunning();
}

// Closes while the members are still there. The tasks use deps_, and some use runs_, a child
// object that Qt deletes after the pane's members.
StudioPane::~StudioPane() { scope_.close(); }

void StudioPane::buildCommands(engine::CommandRegistry* commands) {
  commands_ = std::make_unique<engine::CommandScope>(engine::windowRegistry(commands, "StudioPane"), QStringLiteral("tovik_studio"));
  auto add = [this](const QString& id, const QString& label, std::function<void()> run, std::function<bool()> enabled) {
    engine::Command c;
    c.id = id;
    c.label = label;
    c.run = std::move(run);
    c.enabled = std::move(enabled);
    QString why;
    // A refused command is logged and the others are still added, so one clash of ids does not
    // stop the pane from opening.
    if (!commands_->add(std::move(c), &why)) base::logLine(QStringLiteral("[StudioPane] ") + why);
  };
  auto idle = [this] { return !runs_->running(); };
  for (const StudioKind& k : studioActionKinds()) {
    const QString type = k.type;
    const QString label = k.label;
    add(studio_commands::generate(type), QStringLiteral("生成") + label,
        [this, type, label] {
          // Every generator returns at once while a run holds the label.
          if (runs_->running()) return;
          // The quiz and flashcard flows are optional hooks; an unset one makes the command do
          // nothing. The remaining types share the text generator.
          if (type == u"quiz") {
            if (deps_.startQuiz) deps_.startQuiz(*runs_);
          } else if (type == u"flashcard") {
            if (deps_.startFlashcards) deps_.startFlashcards(*runs_);
          } else {
            // The lambda takes parameters and captures nothing because it is a coroutine:
            // parameters are copied into its frame, while captures would die with the temporary
            // lambda at the end of this statement.
            scope_.spawn([](StudioRuns* r, QString t, QString l) -> base::Task<> { co_await r->generateText(t, l); }(
                             runs_, type, label),
                         this);
          }
        },
        idle);
  }
  add(studio_commands::kOpen, QStringLiteral("打开练习/查看"), [this] {
    // The artifact is looked up when the command runs, so an id that has left the active space
    // opens nothing.
    if (const auto a = artifactById(actionArtifact_)) scope_.spawn(openArtifact(*a), this);
  }, {});
  add(studio_commands::kDelete, QStringLiteral("删除超链接"), [this] {
    // removeArtifact() reads the active space without a check of its own, so it must not be
    // spawned when there is none.
    if (deps_.chat->activeNotebook()) scope_.spawn(removeArtifact(actionArtifact_), this);
  }, {});
}

// Gives null for a type that has no button.
QPushButton* StudioPane::kindButton(const QString& type) const {
  for (const auto& [t, b] : kindButtons_)
    if (t == type) return b;
  return nullptr;
}

void StudioPane::tapKind(const QString& type) { commands_->run(studio_commands::generate(type)); }

void StudioPane::openRow(const QString& artifactId) {
  // Commands take no argument, so the target is left in actionArtifact_, which must be set before
  // the run.
  actionArtifact_ = artifactId;
  commands_->run(studio_commands::kOpen);
}

void StudioPane::removeRow(const QString& artifactId) {
  actionArtifact_ = artifactId;
  commands_->run(studio_commands::kDelete);
}

// Returns a copy, so the result stays usable when the chat's spaces are replaced while it is being
// opened.
std::optional<NotebookStudioArtifact> StudioPane::artifactById(const QString& id) const {
  if (const auto& nb = deps_.chat->activeNotebook())
    for (const NotebookStudioArtifact& a : nb->artifacts)
      if (a.id == id) return a;
  return std::nullopt;
}

void StudioPane::rebuild() {
  const auto& nb = deps_.chat->activeNotebook();
  shown_ = nb ? nb->artifacts : std::vector<NotebookStudioArtifact>{};
  // One time for the whole list: rows made later by scrolling word their subtitles against the
  // same moment as the first ones.
  shownAt_ = QDateTime::currentDateTime();
  heading_->setText(QStringLiteral("🔗 %1成果超链接 (%2)").arg(spaceTitle(*deps_.chat)).arg(shown_.size()));
  for (StudioArtifactRow* r : rows_) {
    // Hiding takes the row out of the layout at once, and deleteLater() keeps it valid in case one
    // of its own signals is still being handled.
    r->hide();
    r->deleteLater();
  }
  rows_.clear();
  placeholder_->setVisible(shown_.empty());
  listArea_->setVisible(!shown_.empty());
  fillRows();
}

// Makes all the rows before it too, as rows_ has no gaps. An index outside the list throws from
// at(), since buildRows() stops at the last artifact.
StudioArtifactRow* StudioPane::row(int i) {
  buildRows(i + 1);
  return rows_.at(static_cast<std::size_t>(i));
}

// With the bar at 0 and a viewport 400 high, seen is 600, wanted is 800 and the rounded-up
// division by 44 asks for 19 rows. A real row higher than the estimate only means that a few more
// are made than needed.
void StudioPane::fillRows() {
  // Rows are made as they scroll into view: what is seen now and a little below.
  const int seen = std::max(listArea_->viewport()->height(), kFirstFill);
  const int wanted = listArea_->verticalScrollBar()->value() + seen + kFillAhead;
  buildRows((wanted + kRowEstimate - 1) / kRowEstimate);
}

// Only adds rows: a count below what is already built changes nothing, and rows_.size() is also
// the index of the next artifact.
void StudioPane::buildRows(int count) {
  count = std::min(count, static_cast<int>(shown_.size()));
  while (static_cast<int>(rows_.size()) < count) {
    const NotebookStudioArtifact& a = shown_[rows_.size()];
    auto* r = new StudioArtifactRow(a, shownAt_, list_);
    listLayout_->insertWidget(listLayout_->count() - 1, r);
    connect(r, &StudioArtifactRow::tapped, this, &StudioPane::openRow);
    connect(r, &StudioArtifactRow::menuChosen, this, [this](const QString& id, const QString& value) {
      if (value == u"open") openRow(id);
      else if (value == u"delete") removeRow(id);
    });
    rows_.push_back(r);
  }
}

bool StudioPane::eventFilter(QObject* watched, QEvent* e) {
  // A taller viewport shows more of the list without any scrolling, so the rows are topped up here
  // as well. The event is passed on, not consumed.
  if (watched == listArea_->viewport() && e->type() == QEvent::Resize) fillRows();
  return QWidget::eventFilter(watched, e);
}

void StudioPane::syncRunning() {
  const bool running = runs_->running();
  banner_->setVisible(running);
  if (running)
    banner_->setText(QStringLiteral("⏳ 正在生成 %1 并同步至「%2」...").arg(runs_->label(), spaceTitle(*deps_.chat)));
  // The buttons are disabled directly, while the commands learn of the change through
  // notifyChanged(), after which their enabled checks can be read anew.
  for (const auto& [type, b] : kindButtons_) b->setEnabled(!running);
  commands_->notifyChanged();
}

// The pane's tasks run in its own scope, which closes before the pane goes.
base::Task<> StudioPane::openArtifact(NotebookStudioArtifact artifact) {
  if (artifact.isUnread && deps_.chat->activeNotebook()) {
    // The local copy is marked too, so the opener below receives the artifact as read.
    artifact.isUnread = false;
    // The ids are copied before the wait, because the active space may be another one by the time
    // the store answers. They live in the coroutine's frame, which is why the change may capture
    // them by reference.
    const QString spaceId = deps_.chat->activeNotebook()->id;
    const QString id = artifact.id;
    const NotebookChange change = [&](std::vector<Notebook>& all) {
      bool changed = false;
      for (Notebook& n : all)
        if (n.id == spaceId)
          for (NotebookStudioArtifact& a : n.artifacts)
            if (a.id == id && a.isUnread) {
              // The mark is checked again in the store's own list; if it is already cleared there,
              // the change reports that nothing was altered.
              a.isUnread = false;
              changed = true;
            }
      return changed;
    };
    std::vector<Notebook> list = co_await deps_.store->modify(change);
    deps_.chat->setSpaces(std::move(list), spaceId);
  }
  if (artifact.type == u"quiz") {
    if (deps_.openQuiz) deps_.openQuiz(artifact);
  } else if (artifact.type == u"flashcard") {
    if (deps_.openFlashcards) deps_.openFlashcards(artifact);
  } else if (deps_.openViewer) {
    deps_.openViewer(artifact);
  } else {
    // The viewer's copy callback may run after the pane is gone; the guarded pointer then turns it
    // into a no-op.
    QPointer<StudioPane> self(this);
    openArtifactViewer(this, artifact, [self] {
      if (self) self->showToast(kit::ToastKind::Success, QStringLiteral("已复制内容到剪贴板"));
    });
  }
  // Emitted for every type, even when the hook for a quiz or a card set is unset.
  Q_EMIT artifactOpened(artifact.id);
}

base::Task<> StudioPane::removeArtifact(QString artifactId) {
  // Needs an active space, which the delete command checks before spawning this.
  const QString spaceId = deps_.chat->activeNotebook()->id;
  const NotebookChange change = [&](std::vector<Notebook>& all) {
    int removed = 0;
    for (Notebook& n : all)
      if (n.id == spaceId) removed += removeStudioArtifact(n.artifacts, artifactId);
    // An id found nowhere in the space counts as no change.
    return removed > 0;
  };
  std::vector<Notebook> list = co_await deps_.store->modify(change);
  deps_.chat->setSpaces(std::move(list), spaceId);
}

void StudioPane::showToast(kit::ToastKind kind, const QString& text) {
  if (deps_.toast) deps_.toast(kind, text);
  else kit::AppToast::show(this, text, kind);
}

// The commands follow the pane's visibility: activated here and deactivated in hideEvent(), so a
// hidden pane does not keep them active.
void StudioPane::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  commands_->activate();
}

void StudioPane::hideEvent(QHideEvent* e) {
  QWidget::hideEvent(e);
  commands_->deactivate();
}

}  // namespace hz::assistant
