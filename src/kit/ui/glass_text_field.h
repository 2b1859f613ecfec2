#pragma once

#include "kit/ui/kit_paint.h"

#include <QColor>
#include <QPointer>
#include <QValidator>
#include <QWidget>

#include <functional>
#include <optional>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace hz::kit {

// Parameters of a glass text field; the caller owns behaviour (clear, reveal, validation).
struct GlassTextFieldOptions {
  QString hintText;
  QString labelText;
  std::optional<KitIcon> prefixIcon;
  QWidget* suffix = nullptr;              // a button after the text (owned by the field)
  int maxLines = 1;                       // forced to 1 when obscureText
  std::optional<int> minLines;
  bool obscureText = false;
  std::optional<bool> multiline;          // default: multi-line when the effective maxLines > 1
  std::function<void(const QString&)> onChanged;
  std::function<void(const QString&)> onSubmitted;
  bool autofocus = false;
  double borderRadius = KitMetrics().field.radius;
  std::optional<QColor> fillColor;        // default: the style's field fill
  bool enabled = true;
  // Form field only.
  std::function<std::optional<QString>(const QString&)> validator;
  QValidator* inputFilter = nullptr;      // e.g. digits only (owned by the field)
  int maxLength = -1;
  QStringList autofillHints;              // kept for the platform; unused here
};

// The frosted input card of dialogs, search bars and settings pages.
class AppGlassTextField : public QWidget {
  Q_OBJECT
 public:
  explicit AppGlassTextField(GlassTextFieldOptions options = {}, QWidget* parent = nullptr);

  QString text() const;
  void setText(const QString& text);
  // The input widget (a line edit, or a plain-text edit for multi-line fields).
  QWidget* input() const;
  QLineEdit* lineEdit() const { return line_; }
  QPlainTextEdit* textEdit() const { return multi_; }
  int effectiveMaxLines() const { return effectiveLines_; }
  bool isMultiline() const { return multi_ != nullptr; }
  const GlassTextFieldOptions& options() const { return options_; }

  // The label above the text; an empty text hides it.
  QString labelText() const { return options_.labelText; }
  void setLabelText(const QString& text);
  // Whether a one-line field shows "•" for each character (a password's reveal button).
  bool isObscured() const;
  void setObscured(bool obscured);
  // The card in the field's coordinates, without the room kept around it for its shadow.
  QRect cardRect() const;

 Q_SIGNALS:
  void textChanged(const QString& text);
  void submitted(const QString& text);
  // The input lost the keyboard focus (the user left the field).
  void focusLeft();

 protected:
  void paintEvent(QPaintEvent*) override;
  void changeEvent(QEvent* e) override;
  void showEvent(QShowEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;
  void setErrorText(const QString& error);
  void applyColours();

  GlassTextFieldOptions options_;

 private:
  QLineEdit* line_ = nullptr;
  QPlainTextEdit* multi_ = nullptr;
  QLabel* label_ = nullptr;
  QLabel* error_ = nullptr;
  QWidget* prefix_ = nullptr;
  int effectiveLines_ = 1;
  bool autofocusDone_ = false;
};

// The form twin: one line, radius 24, a validator whose message shows under the text
// inside the card once the enclosing form validates.
class AppGlassTextFormField : public AppGlassTextField {
  Q_OBJECT
 public:
  explicit AppGlassTextFormField(GlassTextFieldOptions options = {}, QWidget* parent = nullptr);
  // Runs the validator; shows or clears its message. True when valid.
  bool validate();
  QString errorText() const { return errorText_; }

 private:
  QString errorText_;
};

// Validates every form field inside `form`; true when all are valid.
bool validateGlassForm(QWidget* form);

// A row of a field and a button beside it (a "获取验证码" button), the button centred on the
// field's card rather than on the room kept below it for the shadow.
QHBoxLayout* fieldWithButton(AppGlassTextField* field, QWidget* button, int spacing = 10);

}  // namespace hz::kit
