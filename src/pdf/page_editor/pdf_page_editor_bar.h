#pragma once

#include "editing/ui/editor_module.h"

#include <QObject>
#include <QString>

class QLabel;
class QPushButton;
class QToolButton;
class QWidget;

namespace hz::editing { class EditorPageFrame; }
namespace hz::kit { class AdaptiveTitleText; }

namespace hz::pdf {

class PdfPageEditorDocument;
class PdfPageEditorLoading;

// The single-page editor's top bar: the way back, the subject and the title, the save chip,
// the page indicator, undo, redo, save, export and the switch to the continuous reader. Each
// control runs a command of the page's scope; the tooltips name the keys as bound now.
class PdfPageEditorBar : public QObject, public editing::EditorModule {
  Q_OBJECT
 public:
  struct Context {
    PdfPageEditorDocument& doc;
    PdfPageEditorLoading& loading;
    editing::EditorPageFrame& frame;
    QString title;
    QString subject;
  };
  explicit PdfPageEditorBar(Context context);

  // The bar, for the frame's title-bar slot.
  QWidget* widget() const { return bar_; }
  void showCommands(const engine::CommandScope& scope) override;
  // Shows what the bar's controls may do now.
  void refresh();

 private:
  void applyTheme();

  Context c_;
  QWidget* bar_ = nullptr;
  QLabel* badge_ = nullptr;
  kit::AdaptiveTitleText* title_ = nullptr;
  QPushButton* pageChip_ = nullptr;
  QToolButton* undo_ = nullptr;
  QToolButton* redo_ = nullptr;
  QToolButton* save_ = nullptr;
  QToolButton* switchView_ = nullptr;
  QPushButton* export_ = nullptr;
};

}  // namespace hz::pdf
