#pragma once

// The Word editor's text on its paper: the text field with its drawn lines (pictures, typeset
// formulas and tables), the base typography, the floating toolbar over a selection, the format
// painter, the keys that edit lists, and the formatting commands, which run the text model's
// edits. It never includes its page: it is made with the frame (session state, commands,
// toasts), the ink (the toolbar stays away while drawing) and the window's formula renderer.
#include "document/core/docx_edit_document.h"
#include "document/core/docx_inserted_pictures.h"
#include "document/core/docx_document.h"
#include "document/ui/docx_text_target.h"
#include "editing/ui/editor_module.h"
#include "richtext/core/char_style.h"
#include "richtext/core/rich_text_target.h"

#include <QObject>
#include <QPointF>
#include <QRgb>
#include <QSize>

#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QImage;
class QTextEdit;
class QWidget;

namespace hz::editing { class EditorPageFrame; }
namespace hz::ink { class InkController; }
namespace hz::platform { class PreferenceStore; }
namespace hz::richtext {
class FloatingTextToolbar;
class FormulaRenderer;
struct FloatingTextToolbarParams;
}  // namespace hz::richtext

namespace hz::document {

class DocxHighlighter;

class DocxTextModule final : public QObject, public editing::EditorModule, public DocxTextFormatting {
  Q_OBJECT
 public:
  static constexpr int kPaperWidth = 850;

  struct Context {
    // The page: its session state, commands, toasts and theme; the paper is its child.
    editing::EditorPageFrame& frame;
    // The page's ink: the floating toolbar stays away while a drawing tool is active.
    ink::InkController& ink;
    // Typesets the formula lines; without it a formula shows as its TeX.
    richtext::FormulaRenderer* formulas = nullptr;
    platform::PreferenceStore* prefs = nullptr;
  };
  explicit DocxTextModule(Context context);
  ~DocxTextModule() override;

  // The paper (the text field on its background) and the text field.
  QWidget* paper() const { return paperBack_; }
  QTextEdit* editor() const { return editor_; }
  // The text model the formatting commands edit (set once, right after the model is made).
  void attach(DocxEditDocument& document) { document_ = &document; }

  // From now on the caret's line shows its marks, the table it enters its rows, and the
  // selection its toolbar (once the opened document is in the text).
  void follow();

  // A change the page makes itself (a load, a drawn line): no edit of the user's.
  bool applying() const { return applying_; }
  void setApplying(bool applying) { applying_ = applying; }

  // --- drawn lines
  // The bytes of the pictures inserted into the note (and of those it brought), by reference.
  KeptPictures& pictures() { return pictures_; }
  void setPictures(KeptPictures pictures);
  // Pictures of an opened file shown at the start of their label's line (`editorLines`: the
  // text is shown line for line as the editor wrote it).
  void showPictures(const DocxDocument& document, bool editorLines);
  // Each line of an inserted picture's reference drawn as the picture, each formula line
  // ("$…$") typeset once the renderer has it, each table away from the caret as a table (the
  // lines stay the text the markup holds).
  void drawPictureLines();
  void drawFormulaLines();
  void drawTableLines();
  void drawAllLines();
  // Every drawn table shows its rows (find and replace reach their cells); the plain text with
  // each drawn table as its rows.
  void expandAllTables();
  QString textWithTableRows() const;
  // The paper changed its size: the tables are drawn at its new width.
  void paperResized();

  // --- typography
  double baseFontSize() const override { return fontSize_; }
  const QString& baseFontFamily() const override { return fontFamily_; }
  double lineHeight() const { return lineHeight_; }
  void setTypography(const QString& family, double size, double lineHeight);
  void setBaseFontSize(double size) override;
  void stepFontSize(int direction);
  void setFontFamily(const QString& family) override;
  void setLineHeight(double lineHeight);
  // The base font and the line spacing over the whole text.
  void applyBaseFont();

  // --- formatting (each is also a command of the module)
  void applyTextFormat(const QString& mark);
  void applyTextColor(std::optional<QRgb> color);
  void applyHighlightColor(std::optional<QRgb> color);
  void clearSelectionFormat();
  void applyHeading(int level);
  void insertLinePrefix(const QString& prefix);
  void applyNumberingStyle(const QString& styleId);
  void applyParagraphAlignment(LineAlign align);
  LineAlign currentAlignment() const override;
  void toggleCloze();
  QRgb colorChoice(bool background) const override { return background ? highlightColor_ : textColor_; }
  void setColorChoice(bool background, QRgb color) override { (background ? highlightColor_ : textColor_) = color; }
  // The format painter: armed, it holds the character style at the selection (or the caret)
  // and gives it to the next text the user selects; continuous, to every selection until it
  // is turned off again (or Esc).
  void toggleFormatPainter(bool continuous);
  bool formatPainterActive() const override { return painterStyle_.has_value(); }
  bool formatPainterContinuous() const { return painterStyle_ && painterContinuous_; }

  // --- the floating toolbar
  richtext::FloatingTextToolbar* floatingToolbar() const { return floating_; }
  // The last selection that covered a character (the floating toolbar's).
  std::optional<richtext::TextSelection> lastNonEmptySelection() const { return lastSelection_; }
  // The text changed under a shown toolbar: it reads the selection's values again.
  void selectionStylesChanged();

  // The text is about to change: the state to undo to is recorded.
  void beforeEdit();

  // --- DocxTextFormatting
  QTextEdit& textField() const override { return *editor_; }
  void runCommand(const QString& id) override;

  // --- EditorModule
  void addCommands(engine::CommandScope& scope) override;
  void readOnlyChanged(bool readOnly) override;

 Q_SIGNALS:
  // The base font or its size changed without a change of the text (an undo step of its own).
  void baseFontChanged();
  // What the page's buttons show may have changed (a colour, an alignment, the painter).
  void chromeChanged();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TextRange selection() const;
  bool writable() const;
  void applyTheme();
  void singleSpacePictures();
  void recolorFormulas();
  void recolorTables();
  void repaintPlaceholders();
  QImage tableImage(const QString& source) const;
  void expandTableAtCaret();
  void placeFloatingToolbar(bool force);
  // The text lost the focus a while ago: the toolbar goes unless the focus came back.
  void floatingFocusLost();
  richtext::FloatingTextToolbarParams floatingParams();
  // An armed painter's style onto the selection just made.
  void paintSelection();
  void disarmFormatPainter();
  bool handleListKey(bool enter);
  void newLineAtCaret();

  Context c_;
  DocxEditDocument* document_ = nullptr;
  QWidget* paperBack_ = nullptr;
  QTextEdit* editor_ = nullptr;
  DocxHighlighter* highlighter_ = nullptr;
  bool applying_ = false;
  bool hasPictures_ = false;
  KeptPictures pictures_;
  std::map<QString, QSize> drawnPictures_;
  // The formulas asked of the renderer (it tells when one is ready).
  bool formulaListener_ = false;
  bool drawingTables_ = false;
  int tableWidth_ = -1;
  int caretBlock_ = -1;
  // The resources that stand for withheld pictures, with the reason each one shows.
  std::vector<std::pair<QString, QString>> placeholders_;

  QString fontFamily_ = QStringLiteral("Microsoft YaHei");
  double fontSize_ = 15;
  double lineHeight_ = 1.6;
  QRgb textColor_ = 0xFFE11D48;
  QRgb highlightColor_ = 0xFFFEF08A;
  std::optional<richtext::CharStyle> painterStyle_;
  bool painterContinuous_ = false;

  richtext::FloatingTextToolbar* floating_ = nullptr;
  DocxTextTarget* textTarget_ = nullptr;
  std::unique_ptr<DocxTextOwner> textOwner_;
  bool floatingCollapsed_ = false;
  QPointF floatingAt_;
  std::optional<richtext::TextSelection> lastSelection_;
};

}  // namespace hz::document
