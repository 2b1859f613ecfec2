/*
 * Builds and runs a LaTeX formula dialog: quick-insert chips, a text field and a preview that
 * follows the text. Typing, a chip or the clear button changes the field, whose textChanged signal
 * leads to fitInput() and, when the text differs from rendered_, to the preview. The dialog does
 * not close itself: the confirm, cancel and close buttons only hand an optional string to
 * onClose_. openEquationEditorDialog() turns that string into the route's result, which
 * showEquationEditorDialog() awaits. Nullopt means leaving without an answer, while an empty
 * string is a confirmed empty formula.
 */
#include "richtext/ui/equation_editor_dialog.h"

#include "kit/ui/glass_dialog.h"
#include "kit/ui/kit_paint.h"
#include "kit/ui/painted_widget.h"
#include "richtext/ui/formula_preview.h"
#include "richtext/ui/rich_text_icons.h"
#include "richtext/ui/richtext_ui_style.h"
#include "richtext/ui/themed_label.h"

#include <QApplication>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <QVBoxLayout>

#include <cmath>

namespace hz::richtext {

namespace {

// Starts from the platform's fixed-width font and takes only size and weight from the spec.
// setPixelSize() needs an integer, so 13.5 becomes 14.
QFont monospace(const kit::FontSpec& spec) {
  QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  f.setPixelSize(qRound(spec.pixelSize));
  f.setWeight(QFont::Weight(spec.weight));
  return f;
}

// The label has no parent here; it gets one when the layout it is added to belongs to a widget.
QLabel* label(const QString& text, const kit::FontSpec& font, TextRole role) {
  auto* l = new ThemedLabel(text, font, role);
  l->setWordWrap(true);
  return l;
}

// The formula icon on a tinted square.
class FormulaBadge : public kit::PaintedWidget {
 public:
  using PaintedWidget::PaintedWidget;
  QSize sizeHint() const override { return QSize(36, 36); }

 protected:
  void paint(QPainter& p, const kit::KitStyle& style) override {
    const QColor primary = style.colors.primary;
    p.setPen(Qt::NoPen);
    p.setBrush(kit::withAlpha(primary, 0.14));
    p.drawRoundedRect(QRectF(rect()), 10, 10);
    paintRichIcon(p, RichIcon::Formula, QRectF(rect()).adjusted(7, 7, -7, -7), primary);
  }
};

// The input field's frame.
class InputFrame : public kit::PaintedWidget {
 public:
  using PaintedWidget::PaintedWidget;

 protected:
  // The border depends on the focus at the moment of painting. With no focus widget at all,
  // isAncestorOf(nullptr) is false and the plain border is drawn.
  void paint(QPainter& p, const kit::KitStyle& s) override {
    const RichTextUiStyle r = richTextStyle(s);
    const bool focused = isAncestorOf(QApplication::focusWidget());
    p.setPen(QPen(focused ? s.colors.primary : r.panelBorder, focused ? 1.5 : 1));
    p.setBrush(r.panel);
    // The inset of 0.75 is half the focused pen's 1.5, so the thicker border still falls inside
    // the widget and is not clipped.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), r.equation.inputRadius, r.equation.inputRadius);
  }
};

}  // namespace

// Built on the first call and kept for the rest of the program, so the returned reference stays
// valid. A trailing space in an insert ends the command name: after "\\pm " a typed x gives \pm x,
// where without the space it would read \pmx.
const QList<QuickInsert>& equationQuickInserts() {
  static const QList<QuickInsert> inserts = {
      {QStringLiteral("a/b 分式"), QStringLiteral("\\frac{a}{b}")},
      {QStringLiteral("√x 根号"), QStringLiteral("\\sqrt{x}")},
      {QStringLiteral("x² 上标"), QStringLiteral("x^{2}")},
      {QStringLiteral("x₁ 下标"), QStringLiteral("x_{1}")},
      {QStringLiteral("∑ 求和"), QStringLiteral("\\sum_{i=1}^{n}")},
      {QStringLiteral("∫ 积分"), QStringLiteral("\\int_{a}^{b}")},
      {QStringLiteral("± 正负"), QStringLiteral("\\pm ")},
      {QStringLiteral("≈ 约等"), QStringLiteral("\\approx ")},
      {QStringLiteral("≤ 小于等"), QStringLiteral("\\le ")},
      {QStringLiteral("≥ 大于等"), QStringLiteral("\\ge ")},
      {QStringLiteral("∞ 无穷"), QStringLiteral("\\infty")},
      {QStringLiteral("α 阿尔法"), QStringLiteral("\\alpha")},
      {QStringLiteral("β 贝塔"), QStringLiteral("\\beta")},
      {QStringLiteral("Δ 增量"), QStringLiteral("\\Delta ")},
      {QStringLiteral("灵敏度公式"), QStringLiteral("\\text{灵敏度} = \\frac{TP}{TP + FN} \\times 100\\%")},
  };
  return inserts;
}

// ---- Buttons ----

EquationButton::EquationButton(Kind kind, const QString& text, QWidget* parent) : QAbstractButton(parent), kind_(kind) {
  // Kind, text and font are settled here, and sizeHint() and paintEvent() both read them back, so
  // the measured width matches the drawn text. A Close button gets an empty text and is named by
  // its tooltip alone.
  setText(text);
  setFocusPolicy(Qt::NoFocus);
  setCursor(Qt::PointingHandCursor);
  const RichTextUiStyle r = richTextStyle(kit::styleFor(this));
  setFont(kind == Kind::Chip ? monospace(r.equation.chip) : kit::kitFont(r.equation.button));
  if (kind == Kind::Close) setToolTip(QStringLiteral("关闭"));
}

// Text buttons are as wide as their text plus padding on both sides: a 40 px label with a padding
// of 12 gives 64. Clear adds 20 for its icon. Close has no text to measure and is a fixed square.
QSize EquationButton::sizeHint() const {
  const RichTextUiStyle r = richTextStyle(kit::styleFor(this));
  const QFontMetrics fm(font());
  switch (kind_) {
    case Kind::Chip: return QSize(fm.horizontalAdvance(text()) + 2 * r.equation.chipPaddingH, r.equation.chipHeight);
    case Kind::Close: return QSize(32, 32);
    case Kind::Clear:
      return QSize(fm.horizontalAdvance(text()) + 2 * r.equation.buttonPaddingH + 20, r.equation.buttonHeight);
    case Kind::Plain:
    case Kind::Primary: return QSize(fm.horizontalAdvance(text()) + 2 * r.equation.buttonPaddingH, r.equation.buttonHeight);
  }
  // Reached only if kind_ holds a value outside the enum, because each enumerator returns above.
  return {};
}

void EquationButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const kit::KitStyle s = kit::styleFor(this);
  const RichTextUiStyle r = richTextStyle(s);
  // Half a pixel in on each side puts a 1 px outline on pixel centres, which keeps it sharp and
  // within the widget.
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  // The enter and leave handlers call update(), so this is read again whenever the pointer comes
  // or goes.
  const bool hot = underMouse() || isDown();
  p.setFont(font());
  switch (kind_) {
    case Kind::Chip: {
      p.setPen(QPen(kit::withAlpha(s.colors.primary, hot ? 0.5 : 0.28), 1));
      p.setBrush(kit::withAlpha(s.colors.primary, hot ? 0.16 : 0.08));
      p.drawRoundedRect(box, r.equation.chipRadius, r.equation.chipRadius);
      p.setPen(s.colors.text);
      p.drawText(rect(), Qt::AlignCenter, text());
      return;
    }
    case Kind::Close: {
      if (hot) {
        p.setPen(Qt::NoPen);
        p.setBrush(s.colors.menu.iconHover);
        p.drawEllipse(box);
      }
      paintRichIcon(p, RichIcon::Close, QRectF(rect()).adjusted(8, 8, -8, -8), s.colors.textSecondary);
      return;
    }
    case Kind::Clear: {
      if (hot) {
        p.setPen(Qt::NoPen);
        p.setBrush(s.colors.menu.triggerHover);
        p.drawRoundedRect(box, r.equation.buttonRadius, r.equation.buttonRadius);
      }
      const QFontMetrics fm(font());
      // Icon (16), gap (6) and text are centred as one group. With a text 30 wide in a button 90
      // wide, w is 52, x is 19 and the text starts at x + 22 = 41. Changing the icon size or the
      // gap means changing the 22 below and the allowance in sizeHint() as well.
      const qreal w = 16 + 6 + fm.horizontalAdvance(text());
      const qreal x = (width() - w) / 2;
      paintRichIcon(p, RichIcon::Sweep, QRectF(x, (height() - 16) / 2.0, 16, 16), s.colors.textSecondary);
      p.setPen(s.colors.textSecondary);
      p.drawText(QRectF(x + 22, 0, width(), height()), Qt::AlignLeft | Qt::AlignVCenter, text());
      return;
    }
    case Kind::Plain: {
      p.setPen(Qt::NoPen);
      p.setBrush(hot ? s.colors.dialog.neutralFill.darker(106) : s.colors.dialog.neutralFill);
      p.drawRoundedRect(box, r.equation.buttonRadius, r.equation.buttonRadius);
      p.setPen(s.colors.dialog.neutralLabel);
      p.drawText(rect(), Qt::AlignCenter, text());
      return;
    }
    case Kind::Primary: {
      p.setPen(Qt::NoPen);
      // Primary reacts to a press only; hovering leaves its colour as it is, unlike the other
      // kinds.
      p.setBrush(isDown() ? s.colors.primary.darker(s.metrics.dialog.pressedDarkness) : s.colors.primary);
      p.drawRoundedRect(box, r.equation.buttonRadius, r.equation.buttonRadius);
      p.setPen(s.colors.onPrimary);
      p.drawText(rect(), Qt::AlignCenter, text());
      return;
    }
  }
}

// ---- Dialog ----

EquationEditorDialog::EquationEditorDialog(const QString& initialEquation, FormulaRenderer* renderer,
                                           std::function<void(std::optional<QString>)> onClose, QWidget* parent)
    : FrostedCard(RichTextUiStyle().equation.radius, parent), onClose_(std::move(onClose)) {
  // The base class took its radius from a default RichTextUiStyle, because styleFor(this) can only
  // be asked once the base exists. From here on the widget's own style sets the measures.
  const kit::KitStyle s = kit::styleFor(this);
  const RichTextUiStyle r = richTextStyle(s);
  const auto& m = r.equation;
  setMaximumWidth(m.width);
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(m.padding);
  col->setSpacing(m.sectionSpacing);

  // 1. Header.
  auto* header = new QHBoxLayout;
  header->setSpacing(12);
  header->addWidget(new FormulaBadge, 0, Qt::AlignTop);
  auto* titles = new QVBoxLayout;
  titles->setSpacing(2);
  titles->addWidget(label(QStringLiteral("插入 / 编辑公式 (LaTeX)"), m.title, TextRole::Text));
  titles->addWidget(label(QStringLiteral("上方输入 LaTeX 语法，下方实时渲染公式预览"), m.subtitle, TextRole::Caption));
  header->addLayout(titles, 1);
  close_ = new EquationButton(EquationButton::Kind::Close, QString());
  header->addWidget(close_, 0, Qt::AlignTop);
  col->addLayout(header);

  // 2. Quick inserts.
  auto* chipsBox = new QVBoxLayout;
  chipsBox->setSpacing(8);
  chipsBox->addWidget(label(QStringLiteral("常用公式与符号快捷插入："), m.caption, TextRole::Secondary));
  auto* chipRow = new QWidget;
  auto* chipLayout = new QHBoxLayout(chipRow);
  chipLayout->setContentsMargins(0, 0, 0, 0);
  chipLayout->setSpacing(m.chipSpacing);
  // Clicking a chip runs insertSymbol(), and the preview then follows through textChanged just as
  // it does for typing. chips_ keeps the order of the list.
  for (const QuickInsert& q : equationQuickInserts()) {
    auto* chip = new EquationButton(EquationButton::Kind::Chip, q.label);
    const QString insert = q.insert;
    connect(chip, &QAbstractButton::clicked, this, [this, insert] { insertSymbol(insert); });
    chipLayout->addWidget(chip);
    chips_ << chip;
  }
  auto* chipScroll = new QScrollArea;
  chipScroll->setFrameShape(QFrame::NoFrame);
  // setWidget() sizes the row from its layout, so the chips must already be in it. As the row is
  // not resizable, it keeps that width and scrolls sideways instead of squeezing the chips.
  chipScroll->setWidget(chipRow);
  chipRow->setAutoFillBackground(false);  // setWidget() turned it on
  chipScroll->setWidgetResizable(false);
  chipScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  chipScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  chipScroll->setAutoFillBackground(false);
  chipScroll->viewport()->setAutoFillBackground(false);
  chipRow->setAutoFillBackground(false);
  kit::useThinScrollBars(chipScroll);
  // Room for the horizontal scroll bar is reserved below the chips, so the bar does not cover them
  // and the height stays the same whether or not it shows.
  chipScroll->setFixedHeight(m.chipHeight + s.metrics.scrollBar.thickness + 4);
  chipsBox->addWidget(chipScroll);
  col->addLayout(chipsBox);

  // 3. Input.
  auto* frame = new InputFrame;
  auto* frameLayout = new QVBoxLayout(frame);
  frameLayout->setContentsMargins(m.inputPadding, m.inputPadding - 4, m.inputPadding, m.inputPadding - 4);
  input_ = new QPlainTextEdit;
  input_->setFrameShape(QFrame::NoFrame);
  input_->setFont(monospace(m.input));
  input_->setPlaceholderText(QStringLiteral("在此输入 LaTeX 公式代码，例如: \\frac{-b \\pm \\sqrt{b^2 - 4ac}}{2a}"));
  // Tab moves on to the next widget instead of typing a tab character into the formula.
  input_->setTabChangesFocus(true);
  // Long lines wrap at the field's width, which is why fitInput() counts laid-out lines and not
  // just paragraphs.
  input_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  input_->viewport()->setAutoFillBackground(false);
  input_->setAutoFillBackground(false);
  kit::useThinScrollBars(input_);
  applyInputColours();
  // The text is set before textChanged is connected: onTextChanged() uses preview_, which is still
  // null at this point. The end of the constructor does the first update by hand.
  input_->setPlainText(initialEquation);
  input_->moveCursor(QTextCursor::End);
  frameLayout->addWidget(input_);
  col->addWidget(frame);

  // 4. Preview.
  auto* previewBox = new QVBoxLayout;
  previewBox->setSpacing(8);
  previewBox->addWidget(label(QStringLiteral("实时公式渲染预览："), m.caption, TextRole::Secondary));
  auto* box = new FormulaPreviewBox(renderer);
  preview_ = box->preview();
  previewBox->addWidget(box);
  col->addLayout(previewBox);

  // 5. Footer.
  auto* footer = new QHBoxLayout;
  footer->setSpacing(10);
  clear_ = new EquationButton(EquationButton::Kind::Clear, QStringLiteral("清空"));
  cancel_ = new EquationButton(EquationButton::Kind::Plain, QStringLiteral("取消"));
  confirm_ = new EquationButton(EquationButton::Kind::Primary, QStringLiteral("确认应用"));
  footer->addWidget(clear_);
  footer->addStretch(1);
  footer->addWidget(cancel_);
  footer->addWidget(confirm_);
  col->addLayout(footer);

  // Only reports the answer; taking the dialog down is up to the callback. An empty onClose_ is
  // allowed and makes these buttons do nothing.
  auto finish = [this](std::optional<QString> answer) {
    if (onClose_) onClose_(std::move(answer));
  };
  connect(close_, &QAbstractButton::clicked, this, [finish] { finish(std::nullopt); });
  connect(cancel_, &QAbstractButton::clicked, this, [finish] { finish(std::nullopt); });
  // The text is trimmed only here. The preview gets it untrimmed, so "  x  " is previewed as typed
  // but answered as "x".
  connect(confirm_, &QAbstractButton::clicked, this, [this, finish] { finish(input_->toPlainText().trimmed()); });
  connect(clear_, &QAbstractButton::clicked, this, [this] {
    input_->clear();
    input_->setFocus(Qt::OtherFocusReason);
  });
  connect(input_, &QPlainTextEdit::textChanged, this, &EquationEditorDialog::onTextChanged);
  connect(input_, &QPlainTextEdit::textChanged, frame, qOverload<>(&QWidget::update));

  // Stands in for the change signal that the initial text did not send. Setting rendered_ as well
  // keeps a later signal with the same text from typesetting it again.
  rendered_ = initialEquation;
  preview_->setTex(rendered_);
  fitInput();
}

// The height is fitted before the early return, so it is brought up to date even when the text is
// unchanged. textChanged can also come from a mere format change, and the comparison with
// rendered_ then spares a new typesetting.
void EquationEditorDialog::onTextChanged() {
  const QString text = input_->toPlainText();
  fitInput();
  if (text == rendered_) return;
  rendered_ = text;
  preview_->setTex(text);
}

// Sums the wrapped lines of all paragraphs and fixes the field's height to that many. A paragraph
// that is not laid out yet reports no lines and counts as one, so an empty field keeps one line.
// With a line spacing of 20, a document margin of 4 and no contents margins, three lines give 3 *
// 20 + 8 = 68.
void EquationEditorDialog::fitInput() {
  // One to four visible lines; more scroll.
  const QFontMetrics fm(input_->font());
  int lines = 0;
  for (QTextBlock b = input_->document()->begin(); b.isValid(); b = b.next())
    lines += qMax(1, b.layout() ? b.layout()->lineCount() : 1);
  lines = qBound(1, lines, richTextStyle(kit::styleFor(this)).equation.inputLines);
  const int margins = int(std::ceil(2 * input_->document()->documentMargin())) + input_->contentsMargins().top() +
                      input_->contentsMargins().bottom();
  input_->setFixedHeight(lines * fm.lineSpacing() + margins);
}

void EquationEditorDialog::insertSymbol(const QString& text) {
  // The field always has a cursor; a selection (possibly empty) is replaced by the text and
  // the cursor ends after it.
  QTextCursor cursor = input_->textCursor();
  cursor.insertText(text);
  // textCursor() returns a copy, so the moved cursor is handed back to the field.
  input_->setTextCursor(cursor);
  input_->setFocus(Qt::OtherFocusReason);
}

// Starts from the field's current palette, so roles not named here keep their colours. Selected
// text has the same colour as the rest and is marked by its background only.
void EquationEditorDialog::applyInputColours() {
  const kit::KitStyle s = kit::styleFor(this);
  QPalette pal = input_->palette();
  pal.setColor(QPalette::Text, s.colors.text);
  pal.setColor(QPalette::PlaceholderText, s.colors.hint);
  pal.setColor(QPalette::Highlight, s.colors.field.selection);
  pal.setColor(QPalette::HighlightedText, s.colors.text);
  input_->setPalette(pal);
}

// styleFor(this) is asked again after the dialog moves to another parent, since the colours set in
// the constructor were read before that move.
void EquationEditorDialog::changeEvent(QEvent* e) {
  FrostedCard::changeEvent(e);
  if (e->type() == QEvent::ParentChange) applyInputColours();
}

void EquationEditorDialog::showEvent(QShowEvent* e) {
  FrostedCard::showEvent(e);
  applyInputColours();
  // Only the first show puts the focus in the field; when the dialog is hidden and shown again,
  // the focus is left alone.
  if (focused_) return;
  focused_ = true;
  input_->setFocus(Qt::OtherFocusReason);
}

kit::GlassDialogRoute* openEquationEditorDialog(QWidget* context, FormulaRenderer* renderer,
                                                const QString& initialEquation) {
  const RichTextUiStyle r = richTextStyle(kit::styleFor(context));
  kit::GlassDialogOptions options;
  // 0.38 * 255 is 96.9, which rounds to an alpha of 97.
  options.barrierColor = QColor(0, 0, 0, qRound(0.38 * 255));
  options.maxWidth = r.equation.width;
  options.shadowRadius = r.equation.radius;
  return kit::openAppGlassDialog(
      context,
      [renderer, initialEquation](kit::GlassDialogRoute& route) -> QWidget* {
        kit::GlassDialogRoute* self = &route;
        // The route is captured by pointer, so it has to outlive the dialog's buttons. A confirmed
        // empty formula becomes a QVariant holding an empty string, not nullopt, which keeps it
        // distinct from cancelling.
        return new EquationEditorDialog(initialEquation, renderer, [self](std::optional<QString> answer) {
          self->close(answer ? std::optional<QVariant>(*answer) : std::nullopt);
        });
      },
      options);
}

// Two cases end in nullopt: no route could be opened, or the route finished without an answer. The
// formula is taken by value, so the coroutine frame owns it across the wait.
base::Task<std::optional<QString>> showEquationEditorDialog(QWidget* context, FormulaRenderer* renderer,
                                                            QString initialEquation) {
  kit::GlassDialogRoute* route = openEquationEditorDialog(context, renderer, initialEquation);
  if (!route) co_return std::nullopt;
  const std::optional<QVariant> answer = co_await route->result();
  if (!answer) co_return std::nullopt;
  co_return answer->toString();
}

}  // namespace hz::richtext

#include "moc_equation_editor_dialog.cpp"
