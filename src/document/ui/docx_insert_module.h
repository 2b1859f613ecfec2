#pragma once

// The Word editor's insertions at the caret (a table, a divider, a code block, a time stamp, a
// formula, a picture, a link), its clipboard commands and the text's right-click menu. Each
// insertion is one undo step of the text; a picture's bytes go into the note with its line.
#include "base/task.h"
#include "editing/ui/editor_module.h"

#include <QObject>
#include <QPoint>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

class QWidget;

namespace hz::editing { class EditorPageFrame; }

namespace hz::document {

class DocxTextModule;

// The window's dialogs the insertions ask; each may be missing (its insertion says so).
struct DocxInsertServices {
  // The file panel (title, filter); an empty answer cancels.
  std::function<QString(QWidget* parent, const QString& title, const QString& filter)> openPath;
  // The formula dialog: the formula confirmed, or nothing.
  std::function<base::Task<std::optional<QString>>(QWidget* page)> askFormula;
  // The hyperlink dialog with the display text it starts with: (display, address), or nothing.
  std::function<base::Task<std::optional<std::pair<QString, QString>>>(QWidget* page, QString display)> askLink;
};

class DocxInsertModule final : public QObject, public editing::EditorModule {
  Q_OBJECT
 public:
  // The largest picture file copied into a note.
  static constexpr qint64 kLargestPicture = 20LL * 1024 * 1024;

  struct Context {
    // The text the insertions go into (its caret, its pictures, its undo step).
    DocxTextModule& text;
    // The page: its commands, its work, whether it may write, its toasts.
    editing::EditorPageFrame& frame;
    DocxInsertServices services;
  };
  explicit DocxInsertModule(Context context);

  // Replaces the selection (at the end of the text when the caret was never placed) by
  // `text`; the caret goes after it, moved by `caretDelta`.
  void insertTextAtCaret(const QString& text, int caretDelta = 0);
  void insertDateTime();
  void insertTable();
  void insertDivider();
  void insertCodeBlock();
  base::Task<> insertEquation();
  base::Task<> insertImage();
  base::Task<> insertHyperlink();
  base::Task<> cut();
  void copy();
  void paste(bool plainOnly);
  void selectAllText();
  // The right-click menu of the text at a global position.
  void showContextMenu(const QPoint& globalPos);

  void addCommands(engine::CommandScope& scope) override;

 private:
  Context c_;
};

}  // namespace hz::document
