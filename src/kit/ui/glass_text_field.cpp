/*
 * Builds a rounded input card around either a one-line edit or a growing plain-text edit, chosen
 * once in the constructor. Exactly one of line_ and multi_ is set from then on, and the other
 * methods branch on that. Edits pass through a handler that first adjusts the font to the hint or
 * the typed text, then calls the caller's callback and emits the signal. Colours go into the
 * field's palette, from which the input and the icon inherit, while the card itself is painted
 * behind them. The form variant adds a validator that feeds the error label.
 */
#include "kit/ui/glass_text_field.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QApplication>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProxyStyle>
#include <QTextBlock>
#include <QVBoxLayout>

namespace hz::kit {

namespace {

// Field inputs: the field's cursor width, and "•" for every obscured character.
class FieldStyle : public QProxyStyle {
 public:
  // QLineEdit has no setter for its caret width and asks the style instead; the multi-line edit is
  // given the same width through setCursorWidth().
  int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
    if (metric == QStyle::PM_TextCursorWidth) return KitMetrics().field.cursorWidth;
    return QProxyStyle::pixelMetric(metric, option, widget);
  }
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* ret) const override {
    if (hint == QStyle::SH_LineEdit_PasswordCharacter) return 0x2022;
    return QProxyStyle::styleHint(hint, option, widget, ret);
  }
};

// One style serves all one-line inputs, because setStyle() doesn't take ownership. The application
// owns it, and the QPointer turns null if it is deleted, so a later call makes a new one instead
// of using a dangling pointer.
QStyle* fieldStyle() {
  static QPointer<QStyle> style;
  if (!style) {
    style = new FieldStyle;
    style->setParent(qApp);
  }
  return style;
}

// The hint is drawn smaller than typed text: an empty input only shows its hint.
void followEmptiness(QWidget* input, bool empty) {
  // Qt draws the placeholder in the input's own font, so the font has to change whenever the text
  // becomes empty or stops being so.
  const KitFonts::Field fonts = styleFor(input).fonts.field;
  input->setFont(kitFont(empty ? fonts.hint : fonts.text));
}

// An icon drawn in the field's hint colour.
class PrefixIcon : public QWidget {
 public:
  PrefixIcon(KitIcon icon, QWidget* parent) : QWidget(parent), icon_(icon) {
    const int size = styleFor(this).metrics.field.prefixSize;
    setFixedSize(size, size);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const double icon = styleFor(this).metrics.field.prefixIcon;
    // Centres the icon in the square: a width of 24 and an icon of 16 leave 4 on each side.
    const double inset = (width() - icon) / 2;
    // The colour is read from the palette at each paint, so the icon follows applyColours() of the
    // field it sits in.
    paintKitIcon(p, icon_, QRectF(inset, inset, icon, icon), palette().color(QPalette::PlaceholderText));
  }

 private:
  KitIcon icon_;
};

// A one-line input as high as its typed text needs, also while it shows the smaller hint:
// typing the first character must not make the field grow.
class FieldLine : public QLineEdit {
 public:
  FieldLine(const QFont& typed, QWidget* parent) : QLineEdit(parent), typedHeight_(QFontMetrics(typed).height()) {}
  QSize sizeHint() const override { return grown(QLineEdit::sizeHint()); }
  QSize minimumSizeHint() const override { return grown(QLineEdit::minimumSizeHint()); }

 private:
  // Adds just the difference between the two fonts: with typed text 20 high and a hint 18 high, an
  // empty field gets 2 more. Once the typed font is set the difference is 0, so the total height
  // stays the same.
  QSize grown(QSize s) const {
    const int shown = fontMetrics().height();
    if (typedHeight_ > shown) s.rheight() += typedHeight_ - shown;
    return s;
  }
  int typedHeight_;
};

// A plain-text edit that keeps its height between its line bounds.
class GrowingEdit : public QPlainTextEdit {
 public:
  GrowingEdit(int minLines, int maxLines, QWidget* parent)
      : QPlainTextEdit(parent), min_(minLines), max_(maxLines), padV_(styleFor(parent).metrics.field.textPaddingV),
        typedLine_(QFontMetrics(kitFont(styleFor(parent).fonts.field.text)).lineSpacing()) {
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The vertical padding comes from the viewport margins alone, which sizeHint() counts as twice
    // padV_; a document margin would add height that the hint doesn't include.
    document()->setDocumentMargin(0);
    setViewportMargins(0, padV_, 0, padV_);
    // Has the layout ask for sizeHint() again after each edit, which is what makes the field grow
    // and shrink.
    connect(this, &QPlainTextEdit::textChanged, this, [this] { updateGeometry(); });
  }
  QSize sizeHint() const override {
    const int lh = lineHeight();
    int lines = std::max(1, document()->lineCount());
    // The upper bound is raised to at least min_, because std::clamp is undefined when its bounds
    // are reversed. With bounds 2 and 5, one line gives 2 and nine give 5; at a line height of 20
    // and a padding of 8 the latter is 116 high, and the rest scrolls.
    lines = std::clamp(lines, min_, std::max(min_, max_));
    return QSize(200, lines * lh + 2 * padV_);
  }
  QSize minimumSizeHint() const override { return QSize(40, min_ * lineHeight() + 2 * padV_); }

 private:
  // Lines as high as typed text, also while the smaller hint shows.
  int lineHeight() const { return std::max(fontMetrics().lineSpacing(), typedLine_); }
  int min_, max_;
  int padV_;
  int typedLine_;
};

}  // namespace

AppGlassTextField::AppGlassTextField(GlassTextFieldOptions options, QWidget* parent)
    : QWidget(parent), options_(std::move(options)) {
  setObjectName(QStringLiteral("AppGlassTextField"));
  effectiveLines_ = options_.obscureText ? 1 : std::max(1, options_.maxLines);
  // An explicit choice beats the line count, but obscured text beats both, as only the line edit
  // has a password mode.
  const bool multiline = options_.multiline.value_or(effectiveLines_ > 1) && !options_.obscureText;

  const KitStyle s = styleFor(this);
  const KitMetrics::Field& m = s.metrics.field;
  auto* outer = new QVBoxLayout(this);
  // The card's padding inside the room kept around it for its shadow.
  outer->setContentsMargins(m.paddingH + m.shadowRoom.left(), m.paddingV + m.shadowRoom.top(),
                            m.paddingH + m.shadowRoom.right(), m.paddingV + m.shadowRoom.bottom());
  outer->setSpacing(0);
  // Needs the outer layout to exist, since the label is inserted at its top; the row and the error
  // are appended below.
  setLabelText(options_.labelText);
  auto* row = new QHBoxLayout;
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(m.rowSpacing);
  if (options_.prefixIcon) {
    prefix_ = new PrefixIcon(*options_.prefixIcon, this);
    row->addWidget(prefix_, 0, Qt::AlignVCenter);
  }
  if (multiline) {
    const int minLines = std::max(1, options_.minLines.value_or(1));
    multi_ = new GrowingEdit(minLines, effectiveLines_, this);
    multi_->setPlaceholderText(options_.hintText);
    multi_->setFont(kitFont(s.fonts.field.text));
    multi_->setAutoFillBackground(false);
    multi_->viewport()->setAutoFillBackground(false);
    multi_->setCursorWidth(m.cursorWidth);
    // Starts with the hint's font, since the handler that switches it runs only on a change of
    // text.
    followEmptiness(multi_, true);
    // Also fires for setText(), so onChanged hears of the program's changes as well as the user's.
    connect(multi_, &QPlainTextEdit::textChanged, this, [this] {
      const QString t = multi_->toPlainText();
      followEmptiness(multi_, t.isEmpty());
      if (options_.onChanged) options_.onChanged(t);
      Q_EMIT textChanged(t);
    });
    row->addWidget(multi_, 1);
  } else {
    // The typed font is passed separately because the input's own font switches to the hint's
    // while it is empty.
    line_ = new FieldLine(kitFont(s.fonts.field.text), this);
    line_->setFrame(false);
    line_->setPlaceholderText(options_.hintText);
    line_->setFont(kitFont(s.fonts.field.text));
    line_->setTextMargins(0, m.textPaddingV, 0, m.textPaddingV);
    line_->setAttribute(Qt::WA_MacShowFocusRect, false);
    line_->setStyle(fieldStyle());
    if (options_.obscureText) line_->setEchoMode(QLineEdit::Password);
    followEmptiness(line_, true);
    if (options_.inputFilter) {
      // setValidator() doesn't take ownership, so the parent is what ties the filter's life to the
      // input.
      options_.inputFilter->setParent(line_);
      line_->setValidator(options_.inputFilter);
    }
    // Zero and negative values leave QLineEdit's own limit in place.
    if (options_.maxLength > 0) line_->setMaxLength(options_.maxLength);
    connect(line_, &QLineEdit::textChanged, this, [this](const QString& t) {
      followEmptiness(line_, t.isEmpty());
      if (options_.onChanged) options_.onChanged(t);
      Q_EMIT textChanged(t);
    });
    // With a validator set, Qt emits this only for acceptable input, so an incomplete entry isn't
    // submitted.
    connect(line_, &QLineEdit::returnPressed, this, [this] {
      if (options_.onSubmitted) options_.onSubmitted(line_->text());
      Q_EMIT submitted(line_->text());
    });
    row->addWidget(line_, 1);
  }
  if (options_.suffix) {
    options_.suffix->setParent(this);
    row->addWidget(options_.suffix, 0, Qt::AlignVCenter);
  }
  outer->addLayout(row);
  error_ = new QLabel(this);
  error_->setTextFormat(Qt::PlainText);
  error_->setFont(kitFont(s.fonts.field.error));
  error_->setWordWrap(true);
  error_->setContentsMargins(0, 0, 0, m.errorBottom);
  error_->hide();
  outer->addWidget(error_);
  // The filter is how the field learns of the input's focus loss without subclassing it.
  input()->installEventFilter(this);
  // A click anywhere on the field's card (its padding, the icon, the label) puts the caret
  // into its text; Tab still stops at the text alone.
  setFocusProxy(input());
  setFocusPolicy(Qt::ClickFocus);
  setEnabled(options_.enabled);
  if (!options_.enabled) setFocusPolicy(Qt::NoFocus);
  applyColours();
}

// The label is created at the first text that isn't empty, and later only hidden or shown again,
// so a field without a label has no extra widget. Callers may use this at any time after the
// layout is set.
void AppGlassTextField::setLabelText(const QString& text) {
  options_.labelText = text;
  if (label_) {
    label_->setText(text);
    label_->setHidden(text.isEmpty());
    return;
  }
  if (text.isEmpty()) return;
  const KitStyle s = styleFor(this);
  label_ = new QLabel(text, this);
  label_->setTextFormat(Qt::PlainText);
  label_->setFont(kitFont(s.fonts.field.label));
  label_->setContentsMargins(0, s.metrics.field.labelTop, 0, 0);
  QPalette lp = label_->palette();
  // Set here too, because a label added later misses the applyColours() calls already made.
  lp.setColor(QPalette::WindowText, s.colors.field.label);
  label_->setPalette(lp);
  static_cast<QVBoxLayout*>(layout())->insertWidget(0, label_);
}

QRect AppGlassTextField::cardRect() const { return rect().marginsRemoved(styleFor(this).metrics.field.shadowRoom); }

bool AppGlassTextField::isObscured() const { return line_ && line_->echoMode() == QLineEdit::Password; }

void AppGlassTextField::setObscured(bool obscured) {
  if (line_) line_->setEchoMode(obscured ? QLineEdit::Password : QLineEdit::Normal);
}

bool AppGlassTextField::eventFilter(QObject* watched, QEvent* e) {
  // Focus also leaves when the window is deactivated, so this signal doesn't prove that the user
  // moved to another field. The event itself goes on to the input.
  if (watched == input() && e->type() == QEvent::FocusOut) Q_EMIT focusLeft();
  return QWidget::eventFilter(watched, e);
}

// Never null after the constructor, which creates one of the two.
QWidget* AppGlassTextField::input() const { return line_ ? static_cast<QWidget*>(line_) : multi_; }

QString AppGlassTextField::text() const { return line_ ? line_->text() : multi_->toPlainText(); }

void AppGlassTextField::setText(const QString& text) {
  if (line_) line_->setText(text);
  else multi_->setPlainText(text);
}

void AppGlassTextField::setErrorText(const QString& error) {
  error_->setText(error);
  error_->setVisible(!error.isEmpty());
  updateGeometry();
}

// Needs error_ to exist, so the constructor calls it last. The label and the error get palettes of
// their own because their text colours differ from the field's.
void AppGlassTextField::applyColours() {
  const KitColors c = styleFor(this).colors;
  QPalette pal = palette();
  pal.setColor(QPalette::Text, c.text);
  pal.setColor(QPalette::WindowText, c.text);
  pal.setColor(QPalette::PlaceholderText, c.hint);
  // The input must not fill its background, or it would cover the card that paintEvent() draws on
  // the field behind it.
  pal.setColor(QPalette::Base, Qt::transparent);
  pal.setColor(QPalette::Window, Qt::transparent);
  pal.setColor(QPalette::Highlight, c.field.selection);
  pal.setColor(QPalette::HighlightedText, c.text);
  // Has to come after the general Text colour, because setColor() without a group writes all
  // groups, the disabled one included.
  pal.setColor(QPalette::Disabled, QPalette::Text, c.field.disabledText);
  setPalette(pal);
  if (label_) {
    QPalette lp = label_->palette();
    lp.setColor(QPalette::WindowText, c.field.label);
    label_->setPalette(lp);
  }
  QPalette ep = error_->palette();
  ep.setColor(QPalette::WindowText, c.danger);
  error_->setPalette(ep);
  // The hint is 15 px, the typed text 16 px; Qt draws both in the input's font.
  if (line_) line_->setCursorMoveStyle(Qt::LogicalMoveStyle);
}

void AppGlassTextField::changeEvent(QEvent* e) {
  // Only a change of parent is handled: reacting to palette changes would loop, as applyColours()
  // sets the palette itself.
  if (e->type() == QEvent::ParentChange) applyColours();
  QWidget::changeEvent(e);
}

void AppGlassTextField::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  applyColours();
  // Focus is taken once, so hiding and showing the field again doesn't pull the caret back. A
  // field that is disabled when shown keeps its chance for a later show.
  if (options_.autofocus && !autofocusDone_ && isEnabled()) {
    autofocusDone_ = true;
    input()->setFocus(Qt::OtherFocusReason);
  }
}

void AppGlassTextField::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const KitStyle s = styleFor(this);
  const KitColors::Field& c = s.colors.field;
  const KitMetrics::Field& m = s.metrics.field;
  const double radius = options_.borderRadius;
  // The widget is larger than the card by the shadow's room; without it the shadow would be cut
  // off at the widget's edge.
  const QRectF card = QRectF(rect()).marginsRemoved(QMarginsF(m.shadowRoom));
  paintBoxShadow(p, card, radius, c.shadow, m.shadowOffset, m.shadowBlur);
  const double inset = m.borderInset;
  // A pen draws half its width on each side of the path, so the path is moved inwards from the
  // card's edge.
  const QRectF r = card.adjusted(inset, inset, -inset, -inset);
  const QColor fill = options_.fillColor.value_or(c.fill);
  p.setPen(QPen(c.border.color, c.border.width));
  p.setBrush(fill);
  p.drawRoundedRect(r, radius, radius);
}

// The lambda overrides the options before the base constructor reads them, because the base picks
// its input there and can't switch later. Whatever the caller set for these five is replaced.
AppGlassTextFormField::AppGlassTextFormField(GlassTextFieldOptions options, QWidget* parent)
    : AppGlassTextField(
          [&] {
            options.maxLines = 1;
            options.minLines.reset();
            options.multiline = false;
            options.autofocus = false;
            options.borderRadius = KitMetrics().field.radius;
            return std::move(options);
          }(),
          parent) {
  setObjectName(QStringLiteral("AppGlassTextFormField"));
}

bool AppGlassTextFormField::validate() {
  errorText_.clear();
  if (options_.validator) {
    // An empty message counts as valid, as does a field without a validator. The old message is
    // cleared first, so a corrected field loses its error.
    if (auto message = options_.validator(text())) errorText_ = *message;
  }
  setErrorText(errorText_);
  return errorText_.isEmpty();
}

bool validateGlassForm(QWidget* form) {
  bool ok = true;
  // validate() stands on the left of && so that it runs for each field and shows all the messages
  // at once; the other way round, the first failure would skip the rest. A form without such
  // fields is valid.
  for (auto* field : form->findChildren<AppGlassTextFormField*>()) ok = field->validate() && ok;
  return ok;
}

// The returned layout has no parent yet: the caller has to add it to a widget or another layout,
// which then adopts the field and the button.
QHBoxLayout* fieldWithButton(AppGlassTextField* field, QWidget* button, int spacing) {
  auto* row = new QHBoxLayout;
  row->setSpacing(spacing);
  row->addWidget(field, 1);
  const QMargins room = KitMetrics().field.shadowRoom;
  auto* side = new QVBoxLayout;
  // Repeats the field's shadow room beside it. With 4 above and 12 below in a row 64 high, the
  // card spans 4 to 52 and the button centres on 28 instead of 32.
  side->setContentsMargins(0, room.top(), 0, room.bottom());
  side->addWidget(button, 0, Qt::AlignVCenter);
  row->addLayout(side);
  return row;
}

}  // namespace hz::kit

#include "moc_glass_text_field.cpp"
