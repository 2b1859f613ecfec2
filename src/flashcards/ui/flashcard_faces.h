#pragma once

// The card under review as the page draws it: the card box with its scrolling face
// (standard or cloze), the type chip, and the AI mnemonic section under every face.
#include "flashcards/core/flashcard_faces.h"

#include <QColor>
#include <QFrame>

class QLabel;
class QPushButton;
class QScrollArea;

namespace hz::flashcards {

// The mnemonic of one card as the page holds it.
struct MnemonicView {
  std::optional<QString> text;  // an error text counts as the card's text
  bool loading = false;
  bool expanded = false;
};

struct FaceLook {
  QColor accent;
  bool dark = false;
};

// A label that shows Markdown or rich text and never opens a link: the text comes from the
// AI or the cloud.
QLabel* inertTextLabel(const QString& text, Qt::TextFormat format, bool selectable, QWidget* parent = nullptr);

// A button of the review screen; it never takes the keyboard focus from the page.
QPushButton* reviewButton(const QString& text, const QString& name, QWidget* parent);

// One face of a card; rebuilt whenever what it shows changes.
class FlashcardFace : public QWidget {
  Q_OBJECT
 public:
  FlashcardFace(const RecallItem& card, ReviewDirection direction, bool revealed, const MnemonicView& mnemonic,
                FaceLook look, QWidget* parent = nullptr);

 Q_SIGNALS:
  void revealRequested();
  void mnemonicToggled();
  void mnemonicRetried();
  void mnemonicCopied();

 private:
  QWidget* chip(const QString& label, const QColor& colour);
  void buildStandard(const RecallItem& card, ReviewDirection direction, bool revealed);
  void buildCloze(const RecallItem& card, bool revealed);
  void buildMnemonic(const MnemonicView& mnemonic);
  FaceLook look_;
};

// The card box: a tap anywhere on it asks for the reveal; the face scrolls inside it.
class FlashcardBox : public QFrame {
  Q_OBJECT
 public:
  explicit FlashcardBox(FaceLook look, QWidget* parent = nullptr);
  void setFace(FlashcardFace* face);
  FlashcardFace* face() const { return face_; }
  void scrollToTop();

 Q_SIGNALS:
  void tapped();

 protected:
  void mousePressEvent(QMouseEvent* e) override;

 private:
  QScrollArea* scroll_;
  FlashcardFace* face_ = nullptr;
};

}  // namespace hz::flashcards
