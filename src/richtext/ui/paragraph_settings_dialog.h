#pragma once

// "段落排版": alignment, direction (preview only), first-line indent, line height, letter
// spacing and a fixed topic width for one topic or several, with a live preview.
#include "base/task.h"
#include "richtext/core/paragraph_settings.h"

#include <QAbstractButton>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QScrollArea;

namespace hz::kit {
class GlassDialogRoute;
class GlassDropdownButton;
}  // namespace hz::kit

namespace hz::richtext {

class DirectionChip;
class DropdownFace;
class NumberStepper;
class ParagraphPreview;
class TickBox;

// The dialog's body and its state; the row of actions goes into the glass card beside it.
class ParagraphSettingsDialog : public QWidget {
  Q_OBJECT
 public:
  // `close` receives the result ("应用") or nothing ("取消").
  ParagraphSettingsDialog(ParagraphDialogNode node, int topicCount,
                          std::function<void(std::optional<ParagraphSettingsResult>)> close, QWidget* parent = nullptr);

  QString title() const { return paragraphDialogTitle(topicCount_); }
  const ParagraphSettingsValues& values() const { return values_; }
  // The row "恢复默认" … "取消" "应用" (owned by whoever places it).
  QWidget* actionRow() const { return actionRow_; }

  kit::GlassDropdownButton* alignDropdown() const { return align_; }
  kit::GlassDropdownButton* indentDropdown() const { return indent_; }
  kit::GlassDropdownButton* lineHeightDropdown() const { return lineHeight_; }
  kit::GlassDropdownButton* letterSpacingDropdown() const { return letterSpacing_; }
  DirectionChip* directionChip() const { return direction_; }
  NumberStepper* lineHeightStepper() const { return lineStepper_; }
  NumberStepper* widthStepper() const { return widthStepper_; }
  TickBox* widthTick() const { return widthTick_; }
  QLabel* autoWidthLabel() const { return autoWidth_; }
  ParagraphPreview* preview() const { return preview_; }
  QAbstractButton* resetButton() const { return reset_; }
  QAbstractButton* cancelButton() const { return cancel_; }
  QAbstractButton* applyButton() const { return apply_; }
  // The faces as they read now: alignment, indent, line height, letter spacing.
  QStringList faceTexts() const;

  // "恢复默认": every value back to its default in one go; the dialog stays.
  void resetToDefault();

 private:
  void refresh();

  ParagraphDialogNode node_;
  int topicCount_;
  ParagraphSettingsValues values_;
  std::function<void(std::optional<ParagraphSettingsResult>)> close_;
  kit::GlassDropdownButton* align_ = nullptr;
  kit::GlassDropdownButton* indent_ = nullptr;
  kit::GlassDropdownButton* lineHeight_ = nullptr;
  kit::GlassDropdownButton* letterSpacing_ = nullptr;
  DropdownFace* alignFace_ = nullptr;
  DropdownFace* indentFace_ = nullptr;
  DropdownFace* lineHeightFace_ = nullptr;
  DropdownFace* letterSpacingFace_ = nullptr;
  DirectionChip* direction_ = nullptr;
  NumberStepper* lineStepper_ = nullptr;
  NumberStepper* widthStepper_ = nullptr;
  TickBox* widthTick_ = nullptr;
  QLabel* autoWidth_ = nullptr;
  ParagraphPreview* preview_ = nullptr;
  std::function<void()> fitPreview_;
  QWidget* actionRow_ = nullptr;
  QAbstractButton* reset_ = nullptr;
  QAbstractButton* cancel_ = nullptr;
  QAbstractButton* apply_ = nullptr;
};

// Shows the dialog as a glass dialog over the context's window.
kit::GlassDialogRoute* openParagraphSettingsDialog(QWidget* context, const ParagraphDialogNode& node, int topicCount);
base::Task<std::optional<ParagraphSettingsResult>> showParagraphSettingsDialog(QWidget* context,
                                                                              ParagraphDialogNode node, int topicCount);

}  // namespace hz::richtext
