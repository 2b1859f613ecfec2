#pragma once

// The style tab's dialogs: the gallery of whole-map presets with painted previews, and the
// node shape and connector pickers.
#include "mindmap/chrome/style_gallery.h"

#include <QColor>
#include <QList>
#include <QWidget>

#include <functional>

class QLabel;

namespace hz::kit { class GlassDialogRoute; }

namespace hz::mindmap {

// Paints a preset's miniature map.
class StylePresetPreview : public QWidget {
 public:
  StylePresetPreview(const MindMapStylePreset& preset, bool dark, QWidget* parent = nullptr);
  const MindMapStylePreset& preset() const { return preset_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  const MindMapStylePreset& preset_;
  bool dark_;
};

struct StyleGalleryParams {
  bool dark = false;
  QColor themeColor;
  // Runs after the dialog closed: the preset and whether it styles the whole map.
  std::function<void(const MindMapStylePreset& preset, bool wholeMap)> apply;
  std::function<void()> close;
};

// The gallery's content: filter chips, the grid of preset cards and the scope chips. Its
// filter and scope start afresh with every dialog.
class StyleGalleryPanel : public QWidget {
  Q_OBJECT
 public:
  explicit StyleGalleryPanel(StyleGalleryParams params, QWidget* parent = nullptr);
  QString category() const { return category_; }
  bool wholeMap() const { return wholeMap_; }
  void setCategory(const QString& key);
  void setWholeMap(bool wholeMap);
  // The cards shown, in order, each with its preset.
  QList<QWidget*> cards() const { return cards_; }
  const MindMapStylePreset* cardPreset(QWidget* card) const;
  void tapCard(int index);
  QWidget* filterChip(const QString& label) const;
  QWidget* scopeChip(const QString& label) const;
  QWidget* closeButton() const { return close_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  void rebuild();

  StyleGalleryParams p_;
  QString category_ = QStringLiteral("all");
  bool wholeMap_ = true;
  QWidget* close_ = nullptr;
  QList<QWidget*> cards_;
  QList<QWidget*> filterChips_;
  QList<QWidget*> scopeChips_;
  class QGridLayout* grid_ = nullptr;
  class QHBoxLayout* filters_ = nullptr;
  class QHBoxLayout* scopes_ = nullptr;
};

// Opens the gallery over the context's window; a tap outside or 关闭 applies nothing.
kit::GlassDialogRoute* showStyleGallery(QWidget* context, StyleGalleryParams params);

// One picker: a card per option (the current one marked), then its extra buttons.
struct StylePickerParams {
  QString title;
  QList<PickerOption> options;
  QString current;
  // Under the title, when no form is ticked because the layout draws its own (empty: none).
  QString note;
  QColor themeColor;
  std::function<void(const QString& value)> pick;
  struct Action {
    QString label;
    bool danger = false;
    std::function<void()> run;
  };
  QList<Action> actions;
};

class StylePickerPanel : public QWidget {
  Q_OBJECT
 public:
  StylePickerPanel(StylePickerParams params, std::function<void()> close, QWidget* parent = nullptr);
  const QString& title() const { return p_.title; }
  QLabel* note() const { return note_; }
  QList<QWidget*> cards() const { return cards_; }
  QWidget* actionButton(const QString& label) const;
  void tapCard(int index);
  void tapAction(const QString& label);

 protected:
  void paintEvent(QPaintEvent*) override;
  void showEvent(QShowEvent* e) override;

 private:
  StylePickerParams p_;
  QLabel* title_ = nullptr;
  QLabel* note_ = nullptr;
  QLabel* cross_ = nullptr;
  std::function<void()> close_;
  QList<QWidget*> cards_;
  QList<QWidget*> actions_;
};

kit::GlassDialogRoute* showStylePicker(QWidget* context, StylePickerParams params);

}  // namespace hz::mindmap
