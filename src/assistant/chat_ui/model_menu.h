#pragma once

// The model pill of the assistant's top bar and the compact menu that drops from it: the
// catalogue refreshed for at most 800 ms, sized to its longest entry, placed under the pill
// inside the window; a tap selects and stores the model.
#include "assistant/chat/assistant_chat.h"
#include "assistant/chat/model_menu_entries.h"
#include "base/async_scope.h"
#include "base/task.h"
#include "kit/ui/glass_route.h"

#include <QAbstractButton>
#include <QPointer>

#include <functional>
#include <vector>

namespace hz::ai { class AiModels; }

namespace hz::assistant {

// What the menu reads and changes.
struct ModelMenuModel {
  std::function<base::Task<>()> refreshCatalogue;  // none: nothing to refresh
  std::function<bool()> catalogueInForce;
  std::function<std::vector<ChatModelEntry>()> models;
  std::function<QString()> selectedModelId;
  // Selects the model and stores it in "floating_ai_model".
  std::function<void(const QString&)> selectModel;
  // With the catalogue in force: a selection not among its models becomes the first one.
  std::function<void()> ensureModelInCatalogue;
};

// The menu over a chat; `models` (may be null) is refreshed when the menu opens.
ModelMenuModel modelMenuModelFor(AssistantChat& chat, ai::AiModels* models);

// The pill: the selected model's name and, unless the top bar leaves it too little room,
// a down arrow.
class ModelPill : public QAbstractButton {
  Q_OBJECT
  // The top bar sets it by name.
  Q_PROPERTY(bool showArrow READ showArrow WRITE setShowArrow)
 public:
  static constexpr int kArrowSize = 14, kArrowGap = 2;

  explicit ModelPill(QWidget* parent = nullptr);
  QSize sizeHint() const override;
  // A tight bar may squeeze it to its padding; the label is cut, then the arrow goes.
  QSize minimumSizeHint() const override { return QSize(24, 28); }
  bool showArrow() const { return showArrow_; }
  void setShowArrow(bool show);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  bool showArrow_ = true;
};

// One entry of the menu.
class ModelMenuItem : public QWidget {
  Q_OBJECT
 public:
  ModelMenuItem(ModelMenuEntry entry, bool selected, QWidget* parent = nullptr);
  const ModelMenuEntry& entry() const { return entry_; }
  bool isSelected() const { return selected_; }
  bool isHovered() const { return hovered_; }
  QSize sizeHint() const override;

 Q_SIGNALS:
  void tapped();

 protected:
  void paintEvent(QPaintEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  ModelMenuEntry entry_;
  bool selected_;
  bool hovered_ = false;
};

// The menu as a dismissible overlay of the window.
class ModelMenuRoute : public kit::GlassRoute {
  Q_OBJECT
 public:
  ModelMenuRoute(QWidget* anyWidgetOfWindow, const std::vector<ModelMenuEntry>& entries, const QString& selected,
                 bool emptyCatalogue, ModelMenuPlacement placement, bool dark);
  QWidget* panel() const { return panel_; }
  QList<ModelMenuItem*> items() const { return items_; }
  // The "暂无可用模型" text, or empty.
  QString emptyText() const;
  const ModelMenuPlacement& placement() const { return placement_; }

 Q_SIGNALS:
  void chosen(const QString& modelId);

 protected:
  void layoutContent() override;
  QRect contentRect() const override;
  void paintTransition(QPainter& p, const QPixmap& snapshot, double t, bool closing) override;

 private:
  QWidget* panel_;
  QList<ModelMenuItem*> items_;
  ModelMenuPlacement placement_;
};

// Opens the menu from a pill.
class ModelMenu : public QObject {
  Q_OBJECT
 public:
  ModelMenu(QWidget* pill, ModelMenuModel model, QObject* parent = nullptr);

  // Refreshes (at most 800 ms), checks the selection against the catalogue, places and
  // opens the menu. Nothing opens when the pill is gone or not laid out.
  base::Task<> show();
  // Starts show() (what the pill's tap does).
  void open();
  // The route on screen, or nullptr.
  ModelMenuRoute* route() const { return route_; }
  // The width the menu takes for these entries at the pill's text scale.
  double widestText(const std::vector<ModelMenuEntry>& entries, bool catalogueInForce) const;

 Q_SIGNALS:
  void opened(hz::assistant::ModelMenuRoute* route);

 private:
  QPointer<QWidget> pill_;
  ModelMenuModel model_;
  QPointer<ModelMenuRoute> route_;
  base::AsyncScope refreshes_;  // a refresh outlives the wait for it
  base::AsyncScope openings_;
};

// The pill of a chat: the selected model's name, kept up to date; a tap opens the menu.
ModelPill* makeModelPill(AssistantChat& chat, ai::AiModels* models, QWidget* parent);

}  // namespace hz::assistant
