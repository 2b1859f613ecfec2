/*
 * Draws the model pill and its drop-down menu and runs the path from a tap on the pill to a
 * selected model. The tap starts ModelMenu::show, which refreshes the catalogue for a limited
 * time, reads the chat through the callbacks of ModelMenuModel, measures the entries and opens a
 * ModelMenuRoute. A tapped item makes the route emit chosen and close, and the menu hands the id
 * to selectModel. The pill takes its new name from the chat's changed signal, not from the menu.
 */
#include "assistant/chat_ui/model_menu.h"

#include "ai/core/ai_models.h"
#include "base/await.h"
#include "kit/ui/kit_paint.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace hz::assistant {

namespace {

constexpr int kRefreshWaitMs = 800;
constexpr double kLabelSize = 12.5;
constexpr double kSubtitleSize = 10;

// Selected labels are heavier. widestText measures in that weight, so a label has room whether it
// is selected or not.
QFont labelFont(bool selected) {
  QFont f = kit::kitFont(kLabelSize, selected ? 600 : 400);
  f.setLetterSpacing(QFont::AbsoluteSpacing, -0.2);
  return f;
}

QFont subtitleFont() {
  QFont f = kit::kitFont(kSubtitleSize, 400);
  f.setLetterSpacing(QFont::AbsoluteSpacing, -0.2);
  return f;
}

// The 0.5-pixel separator between the Qwen and DeepSeek models.
class MenuSeparator : public QWidget {
 public:
  explicit MenuSeparator(QWidget* parent) : QWidget(parent) { setFixedHeight(7); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    QColor c = kit::isDark(this) ? QColor(255, 255, 255, 40) : QColor(0, 0, 0, 28);
    p.fillRect(QRectF(4, 3, width() - 8, 0.5), c);
  }
};

class MenuPanel : public QWidget {
 public:
  explicit MenuPanel(QWidget* parent) : QWidget(parent) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Set in by half a pixel, because the outline is drawn centred on the path and would be cut at
    // the widget's edge.
    const QPainterPath path = kit::roundedPath(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10);
    kit::paintGlassBackdrop(p, this, path, 14);
    QColor fill = kit::colorsFor(this).cardBackground(kit::isDark(this));
    // Not quite opaque, so the backdrop painted before it still shows through.
    fill.setAlphaF(0.94);
    p.setPen(QPen(kit::colorsFor(this).borderColor(kit::isDark(this)), 0.8));
    p.setBrush(fill);
    p.drawPath(path);
  }
};

}  // namespace

// ---- ModelPill ----

ModelPill::ModelPill(QWidget* parent) : QAbstractButton(parent) {
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  setFont(labelFont(true));
}

QSize ModelPill::sizeHint() const {
  const QFontMetrics fm(font());
  // The 24 is the padding of 12 on each side that paintEvent leaves, and the arrow adds 2 + 14. A
  // name 60 pixels wide asks for 100 with the arrow and 84 without it.
  return QSize(fm.horizontalAdvance(text()) + 24 + (showArrow_ ? kArrowGap + kArrowSize : 0), 28);
}

void ModelPill::setShowArrow(bool show) {
  if (showArrow_ == show) return;
  showArrow_ = show;
  // The arrow is part of sizeHint, so the layout has to ask for the size again; a repaint alone
  // would keep the old width.
  updateGeometry();
  update();
}

void ModelPill::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const kit::AppColors c = kit::colorsFor(this);
  p.setPen(Qt::NoPen);
  const QColor fill = c.primaryAlpha(underMouse() ? 0.16 : 0.1);
  p.setBrush(fill);
  p.drawPath(kit::roundedPath(QRectF(rect()), height() / 2.0));
  const int arrow = showArrow_ ? kArrowGap + kArrowSize : 0;
  const QColor ink = kit::readableTextOn(this, c.primary(), fill);
  p.setPen(ink);
  p.setFont(font());
  // The text gets what the padding and the arrow leave. At the minimum width of 24 with the arrow
  // that would be -16, which is held at 0.
  p.drawText(QRectF(rect()).adjusted(12, 0, -12 - arrow, 0), Qt::AlignVCenter | Qt::AlignLeft,
             QFontMetrics(font()).elidedText(text(), Qt::ElideRight, std::max(0, width() - 24 - arrow)));
  if (showArrow_)
    kit::paintKitIcon(p, kit::KitIcon::ExpandMore, QRectF(width() - 12 - kArrowSize, (height() - kArrowSize) / 2.0,
                                                          kArrowSize, kArrowSize), ink);
}

// ---- ModelMenuItem ----

ModelMenuItem::ModelMenuItem(ModelMenuEntry entry, bool selected, QWidget* parent)
    : QWidget(parent), entry_(std::move(entry)), selected_(selected) {
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_Hover);
  // The same two heights as in sizeHint, so change them together. The subtitle's line in
  // paintEvent ends at 41 and needs the taller one.
  setFixedHeight(entry_.subtitle ? 48 : 30);
}

QSize ModelMenuItem::sizeHint() const { return QSize(160, entry_.subtitle ? 48 : 30); }

void ModelMenuItem::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const bool dark = kit::isDark(this);
  const kit::AppColors c = kit::colorsFor(this);
  QColor fill = Qt::transparent;
  // Hover wins over selection for the fill; a selected entry under the mouse still shows its
  // colour and its check mark.
  if (hovered_) fill = dark ? QColor(255, 255, 255, 31) : QColor(0, 0, 0, 13);
  else if (selected_) fill = c.primaryAlpha(dark ? 0.2 : 0.08);
  if (fill.alpha() > 0) {
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawPath(kit::roundedPath(QRectF(rect()), 6));
  }
  const QColor text = selected_ ? c.primary() : palette().color(QPalette::WindowText);
  // A selected entry gives up 28 pixels on the right: the check mark starts 24 from the edge,
  // which leaves a gap of 4.
  const QRectF area = QRectF(rect()).adjusted(10, 0, selected_ ? -28 : -10, 0);
  p.setFont(labelFont(selected_));
  p.setPen(text);
  if (entry_.subtitle) {
    p.drawText(QRectF(area.left(), 7, area.width(), 20), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(p.font()).elidedText(entry_.label, Qt::ElideRight, static_cast<int>(area.width())));
    p.setFont(subtitleFont());
    p.setPen(palette().color(QPalette::PlaceholderText));
    p.drawText(QRectF(area.left(), 27, area.width(), 14), Qt::AlignLeft | Qt::AlignVCenter, *entry_.subtitle);
  } else {
    p.drawText(area, Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(p.font()).elidedText(entry_.label, Qt::ElideRight, static_cast<int>(area.width())));
  }
  if (selected_) kit::paintKitIcon(p, kit::KitIcon::Check, QRectF(width() - 24, (height() - 14) / 2.0, 14, 14), c.primary());
}

void ModelMenuItem::enterEvent(QEnterEvent*) {
  hovered_ = true;
  update();
}

void ModelMenuItem::leaveEvent(QEvent*) {
  hovered_ = false;
  update();
}

void ModelMenuItem::mouseReleaseEvent(QMouseEvent* e) {
  // The pressed widget receives the release even after the pointer has left it, so testing the
  // position lets the user cancel by dragging off.
  if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) Q_EMIT tapped();
}

// ---- ModelMenuRoute ----

namespace {

kit::GlassRoute::Options routeOptions(bool dark) {
  kit::GlassRoute::Options o;
  o.barrierColor = QColor(0, 0, 0, dark ? 51 : 10);
  o.barrierDismissible = true;
  o.durationMs = 160;
  o.barrierLabel = QStringLiteral("模型选择");
  return o;
}

}  // namespace

ModelMenuRoute::ModelMenuRoute(QWidget* anyWidgetOfWindow, const std::vector<ModelMenuEntry>& entries,
                               const QString& selected, bool emptyCatalogue, ModelMenuPlacement placement, bool dark)
    : kit::GlassRoute(anyWidgetOfWindow, routeOptions(dark)), placement_(placement) {
  panel_ = new MenuPanel(this);
  auto* column = new QVBoxLayout(panel_);
  column->setContentsMargins(4, 4, 4, 4);
  column->setSpacing(0);
  if (emptyCatalogue) {
    auto* label = new QLabel(QStringLiteral("暂无可用模型，请稍后重试"), panel_);
    // emptyText finds the label by this name, so the two strings must stay equal.
    label->setObjectName(QStringLiteral("emptyCatalogue"));
    label->setFont(kit::kitFont(12));
    label->setContentsMargins(8, 6, 8, 6);
    column->addWidget(label);
  } else {
    for (const ModelMenuEntry& e : entries) {
      if (e.isSeparator()) {
        column->addWidget(new MenuSeparator(panel_));
        continue;
      }
      auto* item = new ModelMenuItem(e, e.id == selected, panel_);
      // The id is copied into the handler because `e` refers to the caller's vector, which may be
      // gone by the time of the tap. The choice is announced before the route starts to close.
      connect(item, &ModelMenuItem::tapped, this, [this, id = e.id] {
        Q_EMIT chosen(id);
        close(id);
      });
      column->addWidget(item);
      items_ << item;
    }
  }
  setContentLayer(panel_);
}

QString ModelMenuRoute::emptyText() const {
  auto* label = panel_->findChild<QLabel*>(QStringLiteral("emptyCatalogue"));
  return label ? label->text() : QString();
}

// Position and width come from the placement, but its height is replaced by what the panel's
// layout asks for.
void ModelMenuRoute::layoutContent() {
  const int height = panel_->sizeHint().height();
  QRectF r = placement_.rect;
  r.setHeight(height);
  panel_->setGeometry(qRound(r.x()), qRound(r.y()), qRound(r.width()), height);
}

QRect ModelMenuRoute::contentRect() const { return panel_->geometry(); }

void ModelMenuRoute::paintTransition(QPainter& p, const QPixmap& snapshot, double t, bool closing) {
  (void)closing;
  const QRect r = panel_->geometry();
  const double fade = QEasingCurve(QEasingCurve::OutQuad).valueForProgress(t);
  // Grows from 94% to full size while the opacity goes from 0 to 1. At t = 0.5 the curves give
  // 0.875 and 0.75, so the scale is 0.9925 and the opacity 0.75.
  const double scale = 0.94 + 0.06 * QEasingCurve(QEasingCurve::OutCubic).valueForProgress(t);
  // Scales about the point of the top edge under the pill's centre.
  const QPointF origin(r.left() + (placement_.alignX + 1) / 2 * r.width(), r.top());
  p.save();
  p.setOpacity(fade);
  // Moving to the origin, scaling and moving back leaves that point fixed on screen. An alignX of
  // -1 puts it at the panel's left edge, 0 in the middle and 1 at the right edge.
  p.translate(origin);
  p.scale(scale, scale);
  p.translate(-origin);
  p.drawPixmap(r.topLeft(), snapshot);
  p.restore();
}

// ---- ModelMenu ----

ModelMenu::ModelMenu(QWidget* pill, ModelMenuModel model, QObject* parent)
    : QObject(parent), pill_(pill), model_(std::move(model)) {}

// Returns the bare text width, without padding. For labels of 80 and 95 and a subtitle of 110 it
// is 110 with the catalogue in force and 95 without.
double ModelMenu::widestText(const std::vector<ModelMenuEntry>& entries, bool catalogueInForce) const {
  const QFontMetricsF label(labelFont(true));
  const QFontMetricsF subtitle(subtitleFont());
  double widest = 0;
  for (const ModelMenuEntry& e : entries) {
    if (e.isSeparator()) continue;
    widest = std::max(widest, label.horizontalAdvance(e.label));
    if (catalogueInForce && e.subtitle) widest = std::max(widest, subtitle.horizontalAdvance(*e.subtitle));
  }
  return widest;
}

base::Task<> ModelMenu::show() {
  // The menu can be destroyed while this coroutine sleeps. The guard lives in the coroutine's own
  // frame and tells it so on waking.
  QPointer<ModelMenu> self(this);
  if (model_.refreshCatalogue) {
    // Shared, because a refresh slower than the wait sets the flag after show has moved on and may
    // have finished.
    auto done = std::make_shared<bool>(false);
    // The lambda captures nothing and takes its values as parameters, since parameters are copied
    // into the coroutine's frame. Captures would stay in the lambda object, a temporary that is
    // gone after this statement while the refresh still runs.
    refreshes_.spawn([](std::function<base::Task<>()> refresh, std::shared_ptr<bool> flag) -> base::Task<> {
      co_await refresh();
      *flag = true;
    }(model_.refreshCatalogue, done));
    // Looks at the flag about every 20 ms. A refresh that takes 130 ms lets the menu open at
    // around 140; one that takes 3 seconds goes on in refreshes_ while the menu opens with the
    // models known at 800.
    QElapsedTimer waited;
    waited.start();
    while (!*done && waited.elapsed() < kRefreshWaitMs) co_await base::sleepFor(std::chrono::milliseconds(20));
  }
  // `self` must be tested first, as pill_ is a member and cannot be read once the menu is gone.
  // The wait loop above uses only locals for the same reason.
  if (!self || !pill_ || !pill_->isVisible()) co_return;
  const bool catalogue = model_.catalogueInForce && model_.catalogueInForce();
  // A model the server withdrew gives way to the catalogue's first.
  if (catalogue && model_.ensureModelInCatalogue) model_.ensureModelInCatalogue();
  // Models and selected id are both read after the correction above, so the check mark lands on
  // the entry that is really selected.
  const std::vector<ChatModelEntry> models = model_.models ? model_.models() : std::vector<ChatModelEntry>{};
  const std::vector<ModelMenuEntry> entries = modelMenuEntries(catalogue, models);
  QWidget* window = kit::overlayHost(pill_);
  // The placement works in the coordinates of the overlay's host, and mapTo requires that host to
  // be an ancestor of the pill.
  const QRectF pill(QRectF(pill_->mapTo(window, QPoint(0, 0)), QSizeF(pill_->size())));
  const double widest = widestText(entries, catalogue);
  const ModelMenuPlacement placement = placeModelMenu(pill, QSizeF(window->size()), widest, 0);
  auto* route = new ModelMenuRoute(pill_, entries, model_.selectedModelId ? model_.selectedModelId() : QString(),
                                   catalogue && models.empty(), placement, kit::isDark(pill_));
  connect(route, &ModelMenuRoute::chosen, this, [this](const QString& id) {
    if (model_.selectModel) model_.selectModel(id);
  });
  // Held in a QPointer, so route() becomes null by itself once the route is deleted.
  route_ = route;
  route->open();
  Q_EMIT opened(route);
}

// Nobody awaits this task, so the scope keeps it.
void ModelMenu::open() { openings_.spawn(show()); }

// The callbacks keep the chat by reference and `models` by pointer, so both must outlive the menu
// and a refresh still running. With null `models` refreshCatalogue stays empty and show skips the
// wait.
ModelMenuModel modelMenuModelFor(AssistantChat& chat, ai::AiModels* models) {
  ModelMenuModel m;
  if (models) m.refreshCatalogue = [models] { return models->load(); };
  m.catalogueInForce = [&chat] { return chat.catalogueInForce(); };
  m.models = [&chat] { return chat.models(); };
  m.selectedModelId = [&chat] { return chat.selectedModelId(); };
  m.selectModel = [&chat](const QString& id) { chat.selectModel(id); };
  m.ensureModelInCatalogue = [&chat] { chat.ensureModelInCatalogue(); };
  return m;
}

ModelPill* makeModelPill(AssistantChat& chat, ai::AiModels* models, QWidget* parent) {
  auto* pill = new ModelPill(parent);
  // The pill is the menu's parent, so the menu is destroyed with it.
  auto* menu = new ModelMenu(pill, modelMenuModelFor(chat, models), pill);
  auto show = [pill, &chat] {
    // The id stands in as the name while the chat's models do not contain the selected one.
    QString name = chat.selectedModelId();
    for (const ChatModelEntry& m : chat.models())
      if (m.id == chat.selectedModelId()) name = m.name;
    if (pill->text() != name) {
      pill->setText(name);
      pill->updateGeometry();
    }
  };
  QObject::connect(&chat, &AssistantChat::changed, pill, show);
  QObject::connect(pill, &ModelPill::clicked, menu, &ModelMenu::open);
  // The signal reports only later changes, so the first name is set by hand.
  show();
  return pill;
}

}  // namespace hz::assistant
