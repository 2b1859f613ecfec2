/*
 * Runs a cascading menu from one list, path_, which holds the highlighted index at each level.
 * Rows report to hoverEntry and tapEntry, and the keys mostly use the same two. hoverEntry changes
 * the path through setOpenPath, which has rebuildPanels drop the panels that no longer match and
 * add new ones. Rows store no highlight; they read the path back while painting, so a path change
 * needs a repaint. A single-shot timer clears the path some time after the pointer has left the
 * panels.
 */
#include "kit/ui/context_menu.h"

#include "kit/ui/kit_paint.h"
#include "kit/ui/widget_style.h"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace hz::kit {

using M = ContextMenuMetrics;

namespace {

// The geometry helpers only need to know which entries are dividers, so they get flags in entry
// order instead of the items.
std::vector<bool> dividerFlags(const QList<ContextMenuItem>& items) {
  std::vector<bool> out;
  out.reserve(static_cast<std::size_t>(items.size()));
  for (const auto& it : items) out.push_back(it.isDivider);
  return out;
}

// Used both to measure in panelWidth and to paint in MenuRow; the two must share one font or the
// reserved width would be wrong.
QFont shortcutFont() {
  QFont mono = kit::kitFont(11);
  mono.setFamilies({QStringLiteral("monospace")});
  mono.setStyleHint(QFont::Monospace);
  return mono;
}

// A panel is `minimum` wide, wider when a label (at its highlighted weight) would be cut.
double panelWidth(const QList<ContextMenuItem>& items, double minimum) {
  const QFontMetricsF label(kit::kitFont(13, 500));
  const QFontMetricsF keys(shortcutFont());
  double widest = minimum;
  for (const ContextMenuItem& item : items) {
    if (item.isDivider) continue;
    // Mirrors the offsets in MenuRow::paintEvent and must change with them. A 100 px label with a
    // 30 px shortcut needs 12 + 24 + 100 + 12 + 30 + 10 = 188. The row then draws its label from
    // 36 to 188 - 12 - 40 = 136, exactly 100 px.
    double need = 12 + 24 + label.horizontalAdvance(item.label.value_or(QString())) + 12;
    if (item.hasSubmenu()) need += 16;
    else if (item.shortcut && !item.shortcut->isEmpty()) need += keys.horizontalAdvance(*item.shortcut) + 10;
    // Rounded up, because losing a fraction of a pixel would already elide the label.
    widest = std::max(widest, std::ceil(need));
  }
  return widest;
}

// Colours of one entry after the theme, its flags and the row's state.
struct RowColors {
  QColor label;
  QColor icon;
  QColor hover;
};
// The order of the tests matters: a disabled destructive entry is grey, not red, and iconColor
// counts only for a plain enabled entry. A disabled entry gets no hover colour, so the caller must
// not paint one.
RowColors rowColors(const kit::KitStyle& s, const ContextMenuItem& item) {
  const bool dark = s.colors.dark;
  RowColors c;
  if (!item.enabled) {
    c.label = dark ? QColor(255, 255, 255, 72) : QColor(0, 0, 0, 66);
    c.icon = c.label;
    return c;
  }
  if (item.isDestructive) {
    c.label = s.colors.danger;
    c.icon = s.colors.danger;
    c.hover = kit::withAlpha(s.colors.danger, 0.10);
    return c;
  }
  c.label = s.colors.text;
  c.icon = item.iconColor.value_or(dark ? QColor(255, 255, 255, 179) : QColor(0, 0, 0, 138));
  c.hover = s.colors.menu.rowHover;
  return c;
}

// The glyph tinted in one colour.
QPixmap tintedIcon(const QIcon& icon, const QColor& color, qreal dpr) {
  QPixmap pm = icon.pixmap(QSize(16, 16), dpr);
  QPainter p(&pm);
  // SourceIn keeps the glyph's alpha as a mask and replaces its colour. The painter works in
  // logical pixels while pm.rect() is in device pixels, so on a scaled display the fill overshoots
  // and is clipped.
  p.setCompositionMode(QPainter::CompositionMode_SourceIn);
  p.fillRect(pm.rect(), color);
  return pm;
}

// A row knows its place by level and index and leaves decisions to the menu. It paints from its
// own copy of the item.
class MenuRow : public QWidget {
 public:
  MenuRow(ContextMenu* menu, int level, int index, const ContextMenuItem& item, int rowHeight, QWidget* parent)
      : QWidget(parent), menu_(menu), level_(level), index_(index), item_(item) {
    setFixedHeight(item.isDivider ? static_cast<int>(M::kDividerHeight) : rowHeight);
    setMouseTracking(true);
    if (item.label) setAccessibleName(*item.label);
  }

 protected:
  void enterEvent(QEnterEvent*) override {
    // Dividers stay silent, so the entry highlighted before keeps its highlight while the pointer
    // crosses one.
    if (!item_.isDivider) menu_->hoverEntry(level_, index_);
  }
  // Accepted so that the press does not travel up to the parents and the release comes back to
  // this row.
  void mousePressEvent(QMouseEvent* e) override { e->accept(); }
  void mouseReleaseEvent(QMouseEvent* e) override {
    e->accept();
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) menu_->tapEntry(level_, index_);
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const kit::KitStyle s = kit::styleFor(this);
    if (item_.isDivider) {
      p.setPen(QPen(s.colors.menu.divider, 0.6));
      const double y = height() / 2.0;
      p.drawLine(QPointF(10, y), QPointF(width() - 10, y));
      return;
    }
    const RowColors c = rowColors(s, item_);
    const QList<int>& path = menu_->openPath();
    // Each level has its own index in the path, so the parents of an open submenu stay highlighted
    // too. A disabled row can be on the path but shows no highlight.
    const bool highlighted = path.size() > level_ && path[level_] == index_;
    if (highlighted && item_.enabled) {
      p.setPen(Qt::NoPen);
      p.setBrush(c.hover);
      p.drawRoundedRect(QRectF(rect()).adjusted(5, 1, -5, -1), 6, 6);
    }
    double x = 12;
    if (!item_.icon.isNull()) {
      p.drawPixmap(QPointF(x, (height() - 16) / 2.0), tintedIcon(item_.icon, c.icon, devicePixelRatioF()));
    }
    x += 24;
    double right = width() - 12;
    if (item_.hasSubmenu()) {
      QPen pen(c.icon, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
      p.setPen(pen);
      const double cy = height() / 2.0;
      p.drawPolyline(QPolygonF({QPointF(right - 6, cy - 4), QPointF(right - 2, cy), QPointF(right - 6, cy + 4)}));
      right -= 16;
    } else if (item_.shortcut && !item_.shortcut->isEmpty()) {
      const QFont mono = shortcutFont();
      p.setFont(mono);
      // Scales the label's own alpha, so the hint of a disabled entry is fainter still: 72 / 255
      // is about 0.28 and becomes 0.17.
      p.setPen(kit::withAlpha(c.label, c.label.alphaF() * 0.6));
      const double w = QFontMetricsF(mono).horizontalAdvance(*item_.shortcut);
      p.drawText(QRectF(right - w, 0, w, height()), Qt::AlignVCenter | Qt::AlignRight, *item_.shortcut);
      right -= w + 10;
    }
    // The heavier weight is the one panelWidth measured with, so highlighting a row does not cut
    // its label.
    QFont f = kit::kitFont(13, highlighted && item_.enabled ? 500 : 400);
    p.setFont(f);
    p.setPen(c.label);
    const QString label = QFontMetricsF(f).elidedText(item_.label.value_or(QString()), Qt::ElideRight, right - x);
    p.drawText(QRectF(x, 0, right - x, height()), Qt::AlignVCenter | Qt::AlignLeft, label);
  }

 private:
  ContextMenu* menu_;
  int level_;
  int index_;
  ContextMenuItem item_;
};

// Holds the panels and draws their shadows.
class MenuStage : public QWidget {
 public:
  MenuStage(ContextMenu* menu, QWidget* parent) : QWidget(parent), menu_(menu) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const kit::KitStyle s = kit::styleFor(this);
    for (ContextMenuPanel* panel : menu_->panels()) {
      // The shadows are painted here because a panel cannot draw outside its own rectangle.
      kit::paintBoxShadow(p, panel->geometry(), s.metrics.menu.radius, s.colors.menu.shadow, QPointF(0, 6), 14);
    }
  }

 private:
  ContextMenu* menu_;
};

}  // namespace

// Expects a finished placement: at.rowHeight must already hold the height used for the size
// estimate, since the rows are fixed to it.
ContextMenuPanel::ContextMenuPanel(ContextMenu* menu, int level, QList<ContextMenuItem> items,
                                   const MenuPanelPlacement& at, QWidget* parent)
    : QWidget(parent), menu_(menu), level_(level), items_(std::move(items)) {
  setGeometry(QRect(qRound(at.rect.left()), qRound(at.rect.top()), qRound(at.rect.width()), qRound(at.rect.height())));
  scrolls_ = at.scrolls();
  rowHeight_ = at.rowHeight;
  auto* area = new QScrollArea(this);
  area->setFrameShape(QFrame::NoFrame);
  area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  area->setWidgetResizable(true);
  area->viewport()->setAutoFillBackground(false);
  kit::useThinScrollBars(area);
  auto* content = new QWidget;
  content->setAutoFillBackground(false);
  auto* col = new QVBoxLayout(content);
  col->setContentsMargins(0, static_cast<int>(M::kPadding), 0, static_cast<int>(M::kPadding));
  col->setSpacing(0);
  // Reads items_, because the parameter items has been moved from.
  for (int i = 0; i < items_.size(); ++i) {
    auto* r = new MenuRow(menu, level, i, items_[i], static_cast<int>(at.rowHeight), content);
    rows_ << r;
    col->addWidget(r);
  }
  // Takes up any spare height, so the rows stay packed at the top.
  col->addStretch(1);
  area->setWidget(content);
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->addWidget(area);
  setMouseTracking(true);
}

void ContextMenuPanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const kit::KitStyle s = kit::styleFor(this);
  const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  const QPainterPath path = kit::roundedPath(r, s.metrics.menu.radius);
  // Backdrop, translucent fill and border go in this order, each over the one before.
  kit::paintGlassBackdrop(p, this, path, s.metrics.menu.backdropBlur);
  p.fillPath(path, s.colors.menu.fill);
  p.setPen(QPen(s.colors.dark ? s.colors.menu.border.color : QColor(0, 0, 0, 26), s.colors.menu.border.width));
  p.drawPath(path);
}

void ContextMenuPanel::enterEvent(QEnterEvent*) { menu_->pointerEnteredPanel(); }
// Moving from the panel onto one of its rows sends no leave event, so this runs only when the
// pointer has left the rows as well.
void ContextMenuPanel::leaveEvent(QEvent*) { menu_->pointerLeftPanel(); }

ContextMenu::ContextMenu(QWidget* context, QList<ContextMenuItem> entries, QPoint globalPos)
    : kit::GlassRoute(context, Options{QColor(0, 0, 0, 0), true, 140, QStringLiteral("ContextMenuDismiss")}),
      entries_(std::move(entries)),
      globalPos_(globalPos) {
  stage_ = new MenuStage(this, this);
  setContentLayer(stage_);
  closeTimer_ = new QTimer(this);
  closeTimer_->setSingleShot(true);
  closeTimer_->setInterval(M::kSubmenuCloseMs);
  connect(closeTimer_, &QTimer::timeout, this, [this] {
    // An empty path closes the submenus but keeps the top panel, since setOpenPath then keeps one
    // level.
    if (!isClosing() && isVisible()) setOpenPath({});
  });
  // The size has to be set before rebuildPanels, which places the panels against size() and makes
  // them children of stage_.
  setGeometry(parentWidget()->rect());
  stage_->setGeometry(rect());
  rebuildPanels(0);
}

ContextMenu::~ContextMenu() { closeTimer_->stop(); }

void ContextMenu::setSubmenuCloseDelay(int ms) { closeTimer_->setInterval(ms); }

// Returns an implicitly shared copy, so the caller's list stays valid when hoverEntry replaces the
// panel it came from.
QList<ContextMenuItem> ContextMenu::entriesAt(int level) const {
  return level < panels_.size() ? panels_[level]->items() : QList<ContextMenuItem>{};
}

// Brings panels_ in line with path_: keeps the first keepLevels panels, then adds one for each
// path entry that has a submenu. With 0 the top panel is placed anew as well.
void ContextMenu::rebuildPanels(int keepLevels) {
  // Panels above `keepLevels` stay (the pointer may be on one of their rows).
  while (panels_.size() > std::max(keepLevels, 0)) {
    ContextMenuPanel* p = panels_.takeLast();
    p->hide();
    // Deletion is deferred because this can run inside an event handler of a row in that very
    // panel; hide() takes it off the screen at once.
    p->deleteLater();
  }
  const QSizeF window = size();
  if (panels_.isEmpty()) {
    const QPointF pointer = mapFromGlobal(globalPos_);
    const std::vector<bool> flags = dividerFlags(entries_);
    const double row = menuRowHeight(flags, window.height());
    topPlacement_ = placeContextMenu(pointer, window, menuEstimatedHeight(flags, row), panelWidth(entries_, M::kTopWidth));
    // The placement is kept with its row height because layoutContent later compares both to see
    // if anything moved.
    topPlacement_.rowHeight = row;
    auto* top = new ContextMenuPanel(this, 0, entries_, topPlacement_, stage_);
    top->show();
    panels_ << top;
  }
  // The cascade of the open path.
  for (int k = panels_.size() - 1; k < path_.size(); ++k) {
    ContextMenuPanel* parent = panels_[k];
    const int i = path_[k];
    const auto& items = parent->items();
    // The usual end of the cascade: the last path entry is often a plain entry. The -1 that
    // hoverEntry fills in for a missing level stops here too.
    if (i < 0 || i >= items.size() || !items[i].hasSubmenu()) break;
    const auto& sub = items[i].submenu;
    const std::vector<bool> flags = dividerFlags(sub);
    const double row = menuRowHeight(flags, window.height());
    // Uses the parent's own row height, since a long panel in a low window can have lower rows
    // than its submenu.
    MenuPanelPlacement at = placeSubmenu(QRectF(parent->geometry()), menuItemTop(dividerFlags(items), i, parent->rowHeight()),
                                         window, menuEstimatedHeight(flags, row), panelWidth(sub, M::kSubWidth));
    at.rowHeight = row;
    auto* panel = new ContextMenuPanel(this, k + 1, sub, at, stage_);
    panel->show();
    panels_ << panel;
  }
  // The kept panels need repainting as well, because the highlight may have moved to another of
  // their rows.
  for (auto* p : panels_) p->update();
  for (auto* p : panels_) {
    for (auto* row : p->findChildren<QWidget*>()) row->update();
  }
  stage_->update();
}

void ContextMenu::setOpenPath(QList<int> path) {
  int same = 0;
  while (same < path.size() && same < path_.size() && path[same] == path_[same]) ++same;
  // Compared before the move below empties the argument. An unchanged path returns early, so
  // hovering the same row again rebuilds nothing.
  const bool changed = path != path_;
  path_ = std::move(path);
  if (!changed) return;
  // Panel at level m shows the submenu of path[m-1]: levels up to `same` keep their content.
  rebuildPanels(same + 1);
}

// Cuts the path at `level` and ends it with `index`, which closes deeper submenus: entry 4 at
// level 1 turns [2, 0, 3] into [2, 4]. Levels missing in between are filled with -1.
void ContextMenu::hoverEntry(int level, int index) {
  if (isClosing()) return;
  closeTimer_->stop();
  QList<int> p = path_.mid(0, level);
  while (p.size() < level) p << -1;
  p << index;
  setOpenPath(p);
}

void ContextMenu::tapEntry(int level, int index) {
  if (isClosing()) return;
  const QList<ContextMenuItem> items = entriesAt(level);
  if (index < 0 || index >= items.size()) return;
  // A local copy, so that nothing of the menu is needed after close() to run the action.
  const ContextMenuItem item = items[index];
  if (item.isDivider || !item.enabled) return;
  if (item.hasSubmenu()) {
    // A parent entry is never activated itself; a tap only opens its submenu.
    hoverEntry(level, index);
    return;
  }
  close(std::nullopt);
  if (item.onTap) item.onTap();
}

void ContextMenu::pointerEnteredPanel() { closeTimer_->stop(); }

// On the way to a neighbouring panel the timer starts here and is stopped by pointerEnteredPanel,
// so the cascade survives a crossing shorter than the delay.
void ContextMenu::pointerLeftPanel() {
  if (isClosing()) return;
  closeTimer_->start();
}

void ContextMenu::layoutContent() {
  stage_->setGeometry(rect());
  if (!panels_.isEmpty() && size() != QSize(0, 0)) {
    const double row = menuRowHeight(dividerFlags(entries_), height());
    const MenuPanelPlacement again = placeContextMenu(mapFromGlobal(globalPos_), size(),
                                                      menuEstimatedHeight(dividerFlags(entries_), row),
                                                      topPlacement_.rect.width());
    // Rebuilds only when the placement really changed, because rebuilding replaces the row under
    // the pointer. path_ is untouched, so the open submenus come back with the new panels.
    if (again.rect != topPlacement_.rect || row != topPlacement_.rowHeight) rebuildPanels(0);
  }
}

QRect ContextMenu::contentRect() const {
  QRect r;
  for (auto* p : panels_) r = r.united(p->geometry());
  return r;
}

// Grows from 0.94 to full size around the corner where the menu opened, while opacity follows t
// directly. At t = 0.5 the eased value is 1 - 0.125 = 0.875 and the scale 0.9925. Closing uses the
// same curve.
void ContextMenu::paintTransition(QPainter& p, const QPixmap& snapshot, double t, bool) {
  const QRectF r = topPlacement_.rect;
  const QPointF origin(topPlacement_.opensLeft ? r.right() : r.left(),
                       topPlacement_.scalesFromBottom ? r.bottom() : r.top());
  const double eased = 1 - std::pow(1 - t, 3);
  const double scale = 0.94 + 0.06 * eased;
  p.setOpacity(t);
  p.translate(origin);
  p.scale(scale, scale);
  p.translate(-origin);
  p.drawPixmap(QPointF(0, 0), snapshot);
}

// Tries the n entries in a circle, `from` itself last, and returns -1 if none can be selected or
// the list is empty. The second modulo is needed because % keeps the sign: from 0 with step -1 and
// n = 5, (-1 + 5) % 5 gives 4.
int ContextMenu::nextSelectable(const QList<ContextMenuItem>& items, int from, int step) const {
  const int n = static_cast<int>(items.size());
  for (int k = 1; k <= n; ++k) {
    const int i = ((from + step * k) % n + n) % n;
    if (!items[i].isDivider && items[i].enabled) return i;
  }
  return -1;
}

void ContextMenu::moveKeyboard(int step) {
  // The keys act at the level of the last path entry, not in the submenu which that entry has
  // opened.
  const int level = std::max(0, static_cast<int>(path_.size()) - 1);
  const QList<ContextMenuItem> items = entriesAt(level);
  if (items.isEmpty()) return;
  // Without a highlight, Down starts at -1 and reaches the first entry, while Up starts at 0 and
  // wraps to the last.
  const int from = path_.isEmpty() ? (step > 0 ? -1 : 0) : path_[level];
  const int next = nextSelectable(items, from, step);
  if (next >= 0) hoverEntry(level, next);
}

// Keys work like the pointer: moving onto an entry opens its submenu as hovering does.
void ContextMenu::keyPressEvent(QKeyEvent* e) {
  const int level = std::max(0, static_cast<int>(path_.size()) - 1);
  switch (e->key()) {
    case Qt::Key_Down: moveKeyboard(1); break;
    case Qt::Key_Up: moveKeyboard(-1); break;
    case Qt::Key_Right: {
      const auto items = entriesAt(level);
      if (!path_.isEmpty() && path_[level] >= 0 && path_[level] < items.size() && items[path_[level]].hasSubmenu()) {
        // The submenu is already open because its parent is highlighted; this moves the highlight
        // into it. If none of its entries can be selected, the highlight stays where it is.
        const int first = nextSelectable(items[path_[level]].submenu, -1, 1);
        if (first >= 0) hoverEntry(level + 1, first);
      }
      break;
    }
    case Qt::Key_Left:
      // Removing the last index leaves its panel open without a highlight and closes the panels
      // below it.
      if (path_.size() > 1) setOpenPath(path_.mid(0, path_.size() - 1));
      break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space: {
      if (path_.isEmpty()) break;
      const auto items = entriesAt(level);
      const int i = path_[level];
      if (i >= 0 && i < items.size() && items[i].hasSubmenu() && items[i].enabled) {
        const int first = nextSelectable(items[i].submenu, -1, 1);
        if (first >= 0) hoverEntry(level + 1, first);
      } else {
        // Also reached by a disabled parent entry, which tapEntry ignores.
        tapEntry(level, i);
      }
      break;
    }
    default: kit::GlassRoute::keyPressEvent(e); return;
  }
  e->accept();
}

ContextMenu* showContextMenu(QWidget* context, QList<ContextMenuItem> entries, QPoint globalPos) {
  auto* menu = new ContextMenu(context, std::move(entries), globalPos);
  menu->open();
  return menu;
}

}  // namespace hz::kit
