#include "kit/ui/glass_text_field.h"

#include <QEvent>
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

// Field inputs: a 2 px cursor, and "•" for every obscured character.
class FieldStyle : public QProxyStyle {
 public:
  int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
    if (metric == QStyle::PM_TextCursorWidth) return 2;
    return QProxyStyle::pixelMetric(metric, option, widget);
  }
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* ret) const override {
    if (hint == QStyle::SH_LineEdit_PasswordCharacter) return 0x2022;
    return QProxyStyle::styleHint(hint, option, widget, ret);
  }
};

QStyle* fieldStyle() {
  static QPointer<QStyle> style;
  if (!style) {
    style = new FieldStyle;
    style->setParent(qApp);
  }
  return style;
}

// The hint is drawn at 15 px, typed text at 16 px: an empty input only shows its hint.
void followEmptiness(QWidget* input, bool empty) { input->setFont(kitFont(empty ? 15 : 16)); }

// An icon drawn in the field's label colour.
class PrefixIcon : public QWidget {
 public:
  PrefixIcon(KitIcon icon, QWidget* parent) : QWidget(parent), icon_(icon) { setFixedSize(22, 22); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    paintKitIcon(p, icon_, QRectF(1, 1, 20, 20), palette().color(QPalette::PlaceholderText));
  }

 private:
  KitIcon icon_;
};

// A plain-text edit that keeps its height between its line bounds.
class GrowingEdit : public QPlainTextEdit {
 public:
  GrowingEdit(int minLines, int maxLines, QWidget* parent) : QPlainTextEdit(parent), min_(minLines), max_(maxLines) {
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    document()->setDocumentMargin(0);
    setViewportMargins(0, 10, 0, 10);
    connect(this, &QPlainTextEdit::textChanged, this, [this] { updateGeometry(); });
  }
  QSize sizeHint() const override {
    const int lh = fontMetrics().lineSpacing();
    int lines = std::max(1, document()->lineCount());
    lines = std::clamp(lines, min_, std::max(min_, max_));
    return QSize(200, lines * lh + 20);
  }
  QSize minimumSizeHint() const override { return QSize(40, min_ * fontMetrics().lineSpacing() + 20); }

 private:
  int min_, max_;
};

}  // namespace

AppGlassTextField::AppGlassTextField(GlassTextFieldOptions options, QWidget* parent)
    : QWidget(parent), options_(std::move(options)) {
  setObjectName(QStringLiteral("AppGlassTextField"));
  effectiveLines_ = options_.obscureText ? 1 : std::max(1, options_.maxLines);
  const bool multiline = options_.multiline.value_or(effectiveLines_ > 1) && !options_.obscureText;

  auto* outer = new QVBoxLayout(this);
  // Glass surface spacing 14 × 4 inside the card; the text keeps 10 above and below.
  // (plus the room kept around the card for its shadow).
  outer->setContentsMargins(14 + 3, 4 + 1, 14 + 3, 4 + 6);
  outer->setSpacing(0);
  if (!options_.labelText.isEmpty()) {
    label_ = new QLabel(options_.labelText, this);
    label_->setFont(kitFont(14, 500));
    label_->setContentsMargins(0, 6, 0, 0);
    outer->addWidget(label_);
  }
  auto* row = new QHBoxLayout;
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  if (options_.prefixIcon) {
    prefix_ = new PrefixIcon(*options_.prefixIcon, this);
    row->addWidget(prefix_, 0, Qt::AlignVCenter);
  }
  if (multiline) {
    const int minLines = std::max(1, options_.minLines.value_or(1));
    multi_ = new GrowingEdit(minLines, effectiveLines_, this);
    multi_->setPlaceholderText(options_.hintText);
    multi_->setFont(kitFont(16));
    multi_->setAutoFillBackground(false);
    multi_->viewport()->setAutoFillBackground(false);
    multi_->setCursorWidth(2);
    followEmptiness(multi_, true);
    connect(multi_, &QPlainTextEdit::textChanged, this, [this] {
      const QString t = multi_->toPlainText();
      followEmptiness(multi_, t.isEmpty());
      if (options_.onChanged) options_.onChanged(t);
      Q_EMIT textChanged(t);
    });
    row->addWidget(multi_, 1);
  } else {
    line_ = new QLineEdit(this);
    line_->setFrame(false);
    line_->setPlaceholderText(options_.hintText);
    line_->setFont(kitFont(16));
    line_->setTextMargins(0, 10, 0, 10);
    line_->setAttribute(Qt::WA_MacShowFocusRect, false);
    line_->setStyle(fieldStyle());
    if (options_.obscureText) line_->setEchoMode(QLineEdit::Password);
    followEmptiness(line_, true);
    if (options_.inputFilter) {
      options_.inputFilter->setParent(line_);
      line_->setValidator(options_.inputFilter);
    }
    if (options_.maxLength > 0) line_->setMaxLength(options_.maxLength);
    connect(line_, &QLineEdit::textChanged, this, [this](const QString& t) {
      followEmptiness(line_, t.isEmpty());
      if (options_.onChanged) options_.onChanged(t);
      Q_EMIT textChanged(t);
    });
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
  error_->setFont(kitFont(12));
  error_->setWordWrap(true);
  error_->setContentsMargins(0, 0, 0, 6);
  error_->hide();
  outer->addWidget(error_);
  setEnabled(options_.enabled);
  if (!options_.enabled) setFocusPolicy(Qt::NoFocus);
  applyColours();
}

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

void AppGlassTextField::applyColours() {
  const bool dark = isDark(this);
  QPalette pal = palette();
  const QColor text = dark ? QColor(Qt::white) : withAlpha(Qt::black, 0.87);
  pal.setColor(QPalette::Text, text);
  pal.setColor(QPalette::WindowText, text);
  pal.setColor(QPalette::PlaceholderText, dark ? withAlpha(Qt::white, 0.38) : withAlpha(Qt::black, 0.38));
  pal.setColor(QPalette::Base, Qt::transparent);
  pal.setColor(QPalette::Window, Qt::transparent);
  pal.setColor(QPalette::Highlight, withAlpha(colorsFor(this).primary(), 0.35));
  pal.setColor(QPalette::HighlightedText, text);
  pal.setColor(QPalette::Disabled, QPalette::Text, withAlpha(text, 0.38));
  setPalette(pal);
  if (label_) {
    QPalette lp = label_->palette();
    lp.setColor(QPalette::WindowText, QColor::fromRgba(dark ? 0xFF94A3B8 : 0xFF64748B));
    label_->setPalette(lp);
  }
  QPalette ep = error_->palette();
  ep.setColor(QPalette::WindowText, QColor::fromRgba(0xFFEF4444));
  error_->setPalette(ep);
  // The hint is 15 px, the typed text 16 px; Qt draws both in the input's font.
  if (line_) line_->setCursorMoveStyle(Qt::LogicalMoveStyle);
}

void AppGlassTextField::changeEvent(QEvent* e) {
  if (e->type() == QEvent::ParentChange) applyColours();
  QWidget::changeEvent(e);
}

void AppGlassTextField::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  applyColours();
  if (options_.autofocus && !autofocusDone_ && isEnabled()) {
    autofocusDone_ = true;
    input()->setFocus(Qt::OtherFocusReason);
  }
}

void AppGlassTextField::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const bool dark = isDark(this);
  const AppColors colors = colorsFor(this);
  const double radius = options_.borderRadius;
  const QRectF card = QRectF(rect()).adjusted(3, 1, -3, -6);
  paintBoxShadow(p, card, radius, withAlpha(Qt::black, dark ? 0.25 : 0.05), QPointF(0, 3), 10);
  const QRectF r = card.adjusted(0.7, 0.7, -0.7, -0.7);
  const QColor fill = options_.fillColor.value_or(dark ? withAlpha(colors.subtleBackground(true), 0.92)
                                                         : withAlpha(Qt::white, 0.92));
  p.setPen(QPen(dark ? colors.borderColor(true) : QColor::fromRgba(0xFFCBD5E1), 1.4));
  p.setBrush(fill);
  p.drawRoundedRect(r, radius, radius);
}

AppGlassTextFormField::AppGlassTextFormField(GlassTextFieldOptions options, QWidget* parent)
    : AppGlassTextField(
          [&] {
            options.maxLines = 1;
            options.minLines.reset();
            options.multiline = false;
            options.autofocus = false;
            options.borderRadius = 24;
            return std::move(options);
          }(),
          parent) {
  setObjectName(QStringLiteral("AppGlassTextFormField"));
}

bool AppGlassTextFormField::validate() {
  errorText_.clear();
  if (options_.validator) {
    if (auto message = options_.validator(text())) errorText_ = *message;
  }
  setErrorText(errorText_);
  return errorText_.isEmpty();
}

bool validateGlassForm(QWidget* form) {
  bool ok = true;
  for (auto* field : form->findChildren<AppGlassTextFormField*>()) ok = field->validate() && ok;
  return ok;
}

}  // namespace hz::kit

#include "moc_glass_text_field.cpp"
