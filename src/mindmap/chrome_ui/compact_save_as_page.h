#pragma once

// The docked panel's save-as page: the back link and title, the prompt, and two option cards
// (all study content kept, or the map's structure alone). The button that saves comes from
// the panel, as every command button of it does.
#include <QAbstractButton>
#include <QColor>
#include <QList>
#include <QString>

#include <functional>

class QVBoxLayout;

namespace hz::mindmap {

// One option of the page: its icon tile, the title with a round check mark that is filled
// when chosen, the description and the small tags under it; the chosen card is framed
// thicker in the accent colour.
class SaveAsOptionCard : public QAbstractButton {
  Q_OBJECT
 public:
  struct Tag {
    QString text;
    QColor color;
  };
  SaveAsOptionCard(QString glyph, QString title, QString description, QList<Tag> tags, QColor accent, bool chosen,
                   QWidget* parent = nullptr);
  bool isChosen() const { return chosen_; }
  const QString& title() const { return title_; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QRect descriptionRect(int width) const;

  QString glyph_, title_, description_;
  QList<Tag> tags_;
  QColor accent_;
  bool chosen_;
};

struct CompactSaveAsChoices {
  bool includeStudyContent = true;
  QColor accent;
  std::function<void()> back;                 // "返回": the file tab's sections again
  std::function<void(bool include)> choose;   // a card tapped
};

// Adds the page's header, prompt and cards to `column`; answers the two cards.
QList<SaveAsOptionCard*> addCompactSaveAsPage(QVBoxLayout* column, QWidget* parent, const CompactSaveAsChoices& choices);

}  // namespace hz::mindmap
