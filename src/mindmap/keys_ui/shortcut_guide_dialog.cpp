/*
 * Draws the keyboard guide and opens it as a glass dialog. The view reads the guide sections once,
 * in its constructor, filters their lines by what the page offers and lays them out in two
 * scrolling columns. It never closes itself: both buttons emit closeRequested, which the opening
 * function connects to the dialog route. Since lines and key texts are fixed at construction, a
 * changed binding shows only in a newly opened guide.
 */
#include "mindmap/keys_ui/shortcut_guide_dialog.h"

#include "kit/ui/box_look.h"
#include "kit/ui/glass_dialog.h"
#include "kit/ui/widget_style.h"
#include "mindmap/keys/editor_key_table.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace hz::mindmap {

// From 700 px wide the guide takes a share of the window within fixed bounds: 1200 x 800 gives 780
// x 600, while a width of 1400 would give 910 and is held at 840. Narrower windows get plain
// shares without bounds.
QSize shortcutGuideSize(QSize window) {
  if (window.width() >= 700) {
    return {std::clamp(int(window.width() * 0.65), 720, 840), std::clamp(int(window.height() * 0.75), 520, 640)};
  }
  return {int(window.width() * 0.94), int(window.height() * 0.82)};
}

namespace {

QLabel* guideLabel(const QString& text, const QColor& color, int px, bool bold, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  QFont f = l->font();
  f.setPixelSize(px);
  f.setBold(bold);
  l->setFont(f);
  // The colour given (the section colour, the text greys), made to read on the dialog.
  kit::useReadableText(l, kit::fixedColor(color));
  return l;
}

// The key chip: monospace text on a faint rounded fill.
class KeyChip : public QLabel {
 public:
  // Keeps its own copy of the colours, so the chip goes on painting with those it was built with.
  KeyChip(const QString& text, const kit::KitColors& c, QWidget* parent) : QLabel(text, parent), colors_(c) {
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setPixelSize(12);
    setFont(f);
    setContentsMargins(8, 3, 8, 3);
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, c.text);
    setPalette(pal);
  }

 protected:
  void paintEvent(QPaintEvent* e) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colors_.disabledFill);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    // The painter must end before QLabel paints: only one painter may be active on a widget at a
    // time. The fill comes first so that the text lands on top of it.
    p.end();
    QLabel::paintEvent(e);
  }

 private:
  kit::KitColors colors_;
};

}  // namespace

ShortcutGuideView::ShortcutGuideView(QColor sectionColor, std::function<bool(const QString&)> offered,
                                     GuideKeyText keyText, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("shortcutGuide"));
  // The parent's style is preferred, as this view is only just being built; without a parent its
  // own is used.
  const kit::KitColors c = kit::styleFor(parent ? parent : this).colors;
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(24, 20, 24, 20);
  v->setSpacing(12);

  auto* header = new QHBoxLayout;
  auto* icon = guideLabel(QStringLiteral("⌨"), sectionColor, 26, false, this);
  header->addWidget(icon);
  auto* titles = new QVBoxLayout;
  titles->setSpacing(2);
  titles->addWidget(guideLabel(QStringLiteral("思维导图快捷键指南"), c.text, 18, true, this));
  titles->addWidget(guideLabel(QStringLiteral("支持键盘快速编辑、结构重构与画布导航"), c.textCaption, 12, false, this));
  header->addLayout(titles, 1);
  auto* close = new QToolButton(this);
  close->setObjectName(QStringLiteral("guideClose"));
  close->setText(QStringLiteral("✕"));
  close->setToolTip(QStringLiteral("关闭 (Esc)"));
  close->setAutoRaise(true);
  connect(close, &QToolButton::clicked, this, &ShortcutGuideView::closeRequested);
  close_ = close;
  header->addWidget(close, 0, Qt::AlignTop);
  v->addLayout(header);

  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* body = new QWidget;
  body->setAutoFillBackground(false);
  scroll->viewport()->setAutoFillBackground(false);
  auto* columns = new QHBoxLayout(body);
  columns->setContentsMargins(0, 0, 0, 0);
  columns->setSpacing(28);
  QVBoxLayout* column[2] = {new QVBoxLayout, new QVBoxLayout};
  for (QVBoxLayout* col : column) col->setSpacing(8);
  bool sectionSeen[2] = {false, false};
  for (const keys::GuideSection& section : keys::shortcutGuide()) {
    // The section's column indexes two-element arrays unchecked, so it must be 0 or 1.
    QVBoxLayout* col = column[section.column];
    bool titled = false;
    for (const keys::GuideEntry& entry : section.entries) {
      // A line shows if it has fixed keys, or if at least one of its rows exists and either runs
      // no command or runs one the page offers. With no `offered` function, rows that run a
      // command do not count.
      bool shown = !entry.fixedKeys.isEmpty();
      for (int number : entry.rows) {
        const keys::KeyRow* r = keys::findKeyRow(number);
        if (r && (r->intent.isEmpty() || (offered && offered(r->intent)))) shown = true;
      }
      if (!shown) continue;
      // The title waits for the first line that passes the filter, so a section with nothing to
      // offer leaves neither title nor divider. The divider is drawn only below an earlier titled
      // section of the same column.
      if (!titled) {
        if (sectionSeen[section.column]) {
          auto* line = new QFrame(body);
          line->setFrameShape(QFrame::HLine);
          line->setFrameShadow(QFrame::Plain);
          kit::setTextColor(line, c.hint);
          col->addSpacing(6);
          col->addWidget(line);
        }
        col->addWidget(guideLabel(section.title, sectionColor, 14, true, body));
        titled = sectionSeen[section.column] = true;
      }
      const QString shownKeys = keyText ? keyText(entry) : keys::guideKeyText(entry);
      // A line whose commands the user left without a key shows none.
      if (shownKeys.isEmpty()) continue;
      auto* row = new QHBoxLayout;
      row->setSpacing(10);
      row->addWidget(new KeyChip(shownKeys, c, body));
      auto* desc = guideLabel(entry.description, c.textSecondary, 13, false, body);
      desc->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
      // Ignoring the width hint lets a long description be cut instead of widening the column,
      // which could not be scrolled sideways. The tooltip keeps the full text.
      desc->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
      desc->setToolTip(entry.description);
      row->addWidget(desc, 1);
      col->addLayout(row);
      rows_ << shownKeys + QLatin1Char('\t') + entry.description;
    }
  }
  for (QVBoxLayout* col : column) {
    // The stretch at the end keeps the lines at the top when one column is shorter; the equal
    // factors below share the width evenly.
    col->addStretch(1);
    columns->addLayout(col, 1);
  }
  // The scroll area takes ownership of the body here, which was created without a parent.
  scroll->setWidget(body);
  v->addWidget(scroll, 1);

  auto* done = new QPushButton(QStringLiteral("我知道了"), this);
  done->setObjectName(QStringLiteral("guideDone"));
  done->setCursor(Qt::PointingHandCursor);
  kit::useFilledButton(done, kit::fixedColor(sectionColor), 16, QMargins(28, 7, 28, 7), kit::fixedColor(Qt::white));
  kit::setFontWeight(done, QFont::DemiBold);
  connect(done, &QPushButton::clicked, this, &ShortcutGuideView::closeRequested);
  done_ = done;
  v->addWidget(done, 0, Qt::AlignRight);
}

void ShortcutGuideView::paintEvent(QPaintEvent*) {
  // Asked again on each paint, so the card follows a style change. The outline is drawn only in
  // the dark style.
  const kit::KitColors c = kit::styleFor(this).colors;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(c.dark ? QPen(c.cardBorder, 1) : Qt::NoPen);
  p.setBrush(c.card);
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 20, 20);
}

kit::GlassDialogRoute* showShortcutGuideDialog(QWidget* context, QColor sectionColor,
                                               std::function<bool(const QString&)> offered, GuideKeyText keyText) {
  if (!context) return nullptr;
  // Measured once from the top-level window, not from the context widget, and then fixed: resizing
  // the window later does not resize the guide.
  const QSize size = shortcutGuideSize(context->window()->size());
  kit::GlassDialogOptions options;
  options.maxWidth = size.width();
  options.shadowRadius = 20;
  return kit::openAppGlassDialog(
      context,
      [size, sectionColor, offered, keyText](kit::GlassDialogRoute& route) -> QWidget* {
        auto* view = new ShortcutGuideView(sectionColor, offered, keyText, &route);
        view->setFixedSize(size);
        // The guarded pointer turns null once the route is destroyed, so a late close request does
        // nothing.
        QPointer<kit::GlassDialogRoute> r(&route);
        QObject::connect(view, &ShortcutGuideView::closeRequested, view, [r] {
          if (r) r->close();
        });
        return view;
      },
      options);
}

}  // namespace hz::mindmap
