/*
 * Asks whether to save before leaving and answers with the button chosen. showLeaveDialog() passes
 * a builder to the kit's dialog and suspends until it closes. Each button closes the route with
 * its LeaveChoice as an int, which is cast back after the wait.
 */
#include "editing/ui/editor_leave_dialog.h"

#include "kit/ui/glass_dialog.h"
#include "kit/ui/kit_paint.h"
#include "kit/ui/widget_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>

namespace hz::editing {

namespace {

// A question mark in a ring.
QPixmap questionPixmap(const QColor& color, qreal dpr) {
  const int size = 22;
  // At a ratio of 2 this is 44 by 44 device pixels, while the painter below still works in 22 by
  // 22 units.
  QPixmap pm(QSize(size, size) * dpr);
  pm.setDevicePixelRatio(dpr);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(color, 2.0));
  // The pen reaches 1 unit past the path on either side, so the inset of 2 keeps the ring's stroke
  // within 1 to 21 and unclipped.
  p.drawEllipse(QRectF(2, 2, size - 4, size - 4));
  QFont f = kit::kitFont(14, 700);
  p.setFont(f);
  p.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, QStringLiteral("?"));
  return pm;
}

}  // namespace

QString leaveDialogText(const QString& name) {
  return QStringLiteral("是否将更改保存到「") + name + QStringLiteral("」？\n如果不保存，您所做的修改将会丢失。");
}

// The name is taken by value so that the coroutine owns it across the suspension; the builder
// captures its own copy.
base::Task<std::optional<LeaveChoice>> showLeaveDialog(QWidget* context, QString name) {
  // The builder is a named object: a temporary with captures inside the awaited call
  // would be destroyed twice by the compiler's coroutine lowering.
  kit::GlassDialogBuilder builder = [name](kit::GlassDialogRoute& route) -> QWidget* {
        const kit::KitStyle s = kit::styleFor(&route);
        auto* title = new QWidget;
        auto* h = new QHBoxLayout(title);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(8);
        auto* icon = new QLabel;
        icon->setTextFormat(Qt::PlainText);
        // Amber on a dark theme, deep orange otherwise.
        icon->setPixmap(questionPixmap(s.colors.dark ? QColor(0xFFFFC107) : QColor(0xFFF57C00), 2.0));
        auto* text = new QLabel(QStringLiteral("是否保存更改？"));
        text->setTextFormat(Qt::PlainText);
        text->setFont(kit::kitFont(s.fonts.dialog.title));
        kit::setTextColor(text, s.colors.text);
        h->addWidget(icon);
        h->addWidget(text, 1);
        auto* body = new QLabel(leaveDialogText(name));
        // The text contains the document's name, so plain text shows any markup characters in it
        // literally.
        body->setTextFormat(Qt::PlainText);
        body->setWordWrap(true);
        body->setFont(kit::kitFont(s.fonts.dialog.body));
        kit::setTextColor(body, s.colors.textSecondary);
        // The button callbacks hold a guarded pointer, so one that runs after the route is
        // destroyed does nothing.
        QPointer<kit::GlassDialogRoute> r(&route);
        const auto answerWith = [r](LeaveChoice c) {
          return [r, c] { if (r) r->close(static_cast<int>(c)); };
        };
        auto* cancel = new kit::AppGlassDialogAction(QStringLiteral("取消"), answerWith(LeaveChoice::Cancel));
        auto* discard =
            new kit::AppGlassDialogAction(QStringLiteral("不保存"), answerWith(LeaveChoice::Discard), false, true);
        auto* save = new kit::AppGlassDialogAction(QStringLiteral("保存并退出"), answerWith(LeaveChoice::Save), true);
        return new kit::AppGlassAlertDialog(title, body, QList<QWidget*>{cancel, discard, save});
  };
  const auto answer = co_await kit::showAppGlassDialog(context, std::move(builder), false);
  // Closing without an answer is kept apart from the cancel button, which yields
  // LeaveChoice::Cancel.
  if (!answer) co_return std::nullopt;
  co_return static_cast<LeaveChoice>(answer->toInt());
}

}  // namespace hz::editing
