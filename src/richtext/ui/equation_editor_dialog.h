#pragma once

// The formula dialog: LaTeX typed above, typeset live below, common constructs one tap away.
#include "base/task.h"
#include "richtext/ui/frosted_card.h"

#include <QAbstractButton>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QPlainTextEdit;

namespace hz::kit { class GlassDialogRoute; }

namespace hz::richtext {

class FormulaRenderer;
class FormulaPreview;

struct QuickInsert {
  QString label;
  QString insert;
};
// The chips of the dialog, in their order.
const QList<QuickInsert>& equationQuickInserts();

// A pill of the dialog (chips and footer buttons). It takes no keyboard focus, so the input
// keeps its cursor and selection while the user taps.
class EquationButton : public QAbstractButton {
  Q_OBJECT
 public:
  enum class Kind { Chip, Plain, Primary, Clear, Close };
  EquationButton(Kind kind, const QString& text, QWidget* parent = nullptr);
  Kind kind() const { return kind_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void enterEvent(QEnterEvent*) override { update(); }
  void leaveEvent(QEvent*) override { update(); }

 private:
  Kind kind_;
};

class EquationEditorDialog : public FrostedCard {
  Q_OBJECT
 public:
  // `onClose` receives the trimmed formula ("确认应用") or nothing (every other way out).
  EquationEditorDialog(const QString& initialEquation, FormulaRenderer* renderer,
                       std::function<void(std::optional<QString>)> onClose, QWidget* parent = nullptr);

  QPlainTextEdit* input() const { return input_; }
  FormulaPreview* preview() const { return preview_; }
  const QList<EquationButton*>& chips() const { return chips_; }
  EquationButton* closeButton() const { return close_; }
  EquationButton* clearButton() const { return clear_; }
  EquationButton* cancelButton() const { return cancel_; }
  EquationButton* confirmButton() const { return confirm_; }
  // What the preview shows (the input's text as of its last change).
  const QString& renderedText() const { return rendered_; }

  // Replaces the selection (or inserts at the cursor) and leaves the cursor after the text.
  void insertSymbol(const QString& text);

 protected:
  void showEvent(QShowEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  void onTextChanged();
  void applyInputColours();
  void fitInput();

  QPlainTextEdit* input_ = nullptr;
  FormulaPreview* preview_ = nullptr;
  QList<EquationButton*> chips_;
  EquationButton* close_ = nullptr;
  EquationButton* clear_ = nullptr;
  EquationButton* cancel_ = nullptr;
  EquationButton* confirm_ = nullptr;
  QString rendered_;
  std::function<void(std::optional<QString>)> onClose_;
  bool focused_ = false;
};

// Opens the dialog over the context's window (black barrier at 38 %); nullptr without one.
kit::GlassDialogRoute* openEquationEditorDialog(QWidget* context, FormulaRenderer* renderer,
                                                const QString& initialEquation = {});
// The trimmed formula when the user confirms (possibly empty: no formula), else nothing.
base::Task<std::optional<QString>> showEquationEditorDialog(QWidget* context, FormulaRenderer* renderer,
                                                            QString initialEquation = {});

}  // namespace hz::richtext
