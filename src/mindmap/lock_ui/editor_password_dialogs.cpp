/*
 * Shows the dialogs that set, remove and ask for a map's password, each as a coroutine that
 * suspends until its dialog closes. A builder lambda creates the widgets, the button callbacks
 * close the route with a value, and the code after co_await turns that value into a result, with a
 * missing answer counting as cancelled. handleDocumentEncryption picks the set or remove dialog
 * from the lock's state and changes the lock only after the dialog has answered;
 * askDocumentPassword only compares the entry with a digest and changes no lock.
 */
#include "mindmap/lock_ui/editor_password_dialogs.h"

#include "kit/ui/app_toast.h"
#include "kit/ui/glass_dialog.h"
#include "kit/ui/glass_text_field.h"
#include "kit/ui/kit_paint.h"
#include "kit/ui/widget_style.h"
#include "mindmap/lock/editor_password_lock.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

namespace hz::mindmap {

namespace {

constexpr int kContentWidth = 320;

// A padlock, open or closed, on a 24-unit grid.
QPixmap lockPixmap(bool closed, const QColor& color, qreal dpr) {
  const int size = 22;
  // The pixmap is allocated in device pixels: at a dpr of 2.0 it is 44 by 44. With the ratio set
  // on it, painting still uses 22 logical units, which the scale below maps to the 24-unit grid.
  QPixmap pm(QSize(size, size) * dpr);
  pm.setDevicePixelRatio(dpr);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(size / 24.0, size / 24.0);
  QPen pen(color, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p.setPen(pen);
  QPainterPath shackle;
  shackle.moveTo(8, 11);
  shackle.lineTo(8, 7.5);
  // The arc starts at the left of its rectangle, (8, 7.5), where the line before it ended, and the
  // negative sweep takes it clockwise over the top at (12, 3.5) to (16, 7.5).
  shackle.arcTo(QRectF(8, 3.5, 8, 8), 180, -180);
  // The right leg of a closed shackle reaches the body's top edge at y = 11; an open one stops at
  // 8.5 and leaves a gap of 2.5 units.
  if (closed) shackle.lineTo(16, 11);
  else shackle.lineTo(16, 8.5);
  p.drawPath(shackle);
  if (closed) {
    p.setBrush(color);
    p.drawRoundedRect(QRectF(5, 11, 14, 10), 2, 2);
  } else {
    // No brush is set on this path, so the body stays an outline and the keyhole line drawn next
    // remains visible.
    p.drawRoundedRect(QRectF(5, 11, 14, 10), 2, 2);
    p.drawLine(QPointF(12, 14.5), QPointF(12, 17.5));
  }
  return pm;
}

QWidget* titleRow(const QString& text, bool closedLock, const QColor& iconColor, const kit::KitStyle& s) {
  auto* row = new QWidget;
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(8);
  auto* icon = new QLabel;
  icon->setTextFormat(Qt::PlainText);
  icon->setPixmap(lockPixmap(closedLock, iconColor, 2.0));
  auto* label = new QLabel(text);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setFont(kit::kitFont(s.fonts.dialog.title));
  kit::setTextColor(label, s.colors.text);
  h->addWidget(icon, 0, Qt::AlignVCenter);
  h->addWidget(label, 1);
  return row;
}

QLabel* bodyText(const QString& text, const kit::KitStyle& s, bool small) {
  auto* label = new QLabel(text);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  // The spec is a copy, so the smaller pixel size changes this label alone and not the shared
  // style.
  kit::FontSpec spec = s.fonts.dialog.body;
  if (small) spec.pixelSize = 13;
  label->setFont(kit::kitFont(spec));
  kit::setTextColor(label, small ? s.colors.textCaption : s.colors.textSecondary);
  return label;
}

kit::AppGlassTextField* passwordField(const QString& label, const QString& hint, QWidget* parent) {
  kit::GlassTextFieldOptions o;
  o.labelText = label;
  o.hintText = hint;
  o.obscureText = true;
  return new kit::AppGlassTextField(o, parent);
}

}  // namespace

base::Task<std::optional<QString>> showSetPasswordDialog(QWidget* context, QColor actionColor) {
  (void)actionColor;  // the default action wears the window's theme colour
  kit::GlassDialogBuilder builder = [](kit::GlassDialogRoute& route) -> QWidget* {
    const kit::KitStyle s = kit::styleFor(&route);
    auto* content = new QWidget;
    content->setFixedWidth(kContentWidth);
    auto* v = new QVBoxLayout(content);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(12);
    v->addWidget(bodyText(PasswordLockTexts::setExplanation(), s, true));
    auto* password = passwordField(QStringLiteral("访问密码"), QStringLiteral("请输入至少 4 位保护密码"), content);
    auto* confirm = passwordField(QStringLiteral("确认密码"), QStringLiteral("请再次输入密码"), content);
    password->setObjectName(QStringLiteral("passwordField"));
    confirm->setObjectName(QStringLiteral("confirmField"));
    v->addWidget(password);
    v->addWidget(confirm);
    // The button callbacks can outlive this builder call and its reference to the route, so they
    // hold a QPointer, which turns null once the route is destroyed.
    QPointer<kit::GlassDialogRoute> r(&route);
    auto* cancel = new kit::AppGlassDialogAction(QStringLiteral("取消"), [r] { if (r) r->close(); });
    auto* ok = new kit::AppGlassDialogAction(
        PasswordLockTexts::setConfirm(),
        [r, password, confirm] {
          // This test comes before the fields are read, because password and confirm are raw
          // pointers to widgets of the same dialog.
          if (!r) return;
          const NewPasswordCheck check = checkNewPassword(password->text(), confirm->text());
          if (!check.digest) {
            kit::AppToast::showWarning(r, check.warning);
            return;  // the dialog stays with its entries
          }
          // Closes with the digest, so the typed password itself never becomes the dialog's
          // answer.
          r->close(*check.digest);
        },
        true);
    return new kit::AppGlassAlertDialog(titleRow(PasswordLockTexts::setTitle(), false, QColor(0xFF2196F3), s), content,
                                        QList<QWidget*>{cancel, ok});
  };
  const auto answer = co_await kit::showAppGlassDialog(context, std::move(builder));
  // Cancel closes without a value; that, or an answer that can't become a string, yields nullopt,
  // which the caller takes as "change nothing".
  if (!answer || !answer->canConvert<QString>()) co_return std::nullopt;
  co_return answer->toString();
}

base::Task<bool> showPasswordProtectionDialog(QWidget* context) {
  kit::GlassDialogBuilder builder = [](kit::GlassDialogRoute& route) -> QWidget* {
    const kit::KitStyle s = kit::styleFor(&route);
    QPointer<kit::GlassDialogRoute> r(&route);
    auto* cancel = new kit::AppGlassDialogAction(QStringLiteral("取消"), [r] { if (r) r->close(); });
    auto* remove =
        new kit::AppGlassDialogAction(QStringLiteral("解除密码保护"), [r] { if (r) r->close(true); }, false, true);
    return new kit::AppGlassAlertDialog(titleRow(PasswordLockTexts::protectionTitle(), true, QColor(0xFFFFC107), s),
                                        bodyText(PasswordLockTexts::protectionBody(), s, false),
                                        QList<QWidget*>{cancel, remove});
  };
  const auto answer = co_await kit::showAppGlassDialog(context, std::move(builder));
  // Only the remove button closes with true, so every other way out gives false and the lock
  // stays.
  co_return answer && answer->toBool();
}

base::Task<> handleDocumentEncryption(QWidget* page, EditorPasswordLock* lock, QColor actionColor) {
  // The page may be destroyed while a dialog is open, so it is watched from before the first
  // co_await and tested again after it. The lock is a plain pointer that is used after the wait
  // too, so it must live at least as long as the page.
  QPointer<QWidget> guard(page);
  if (!lock->locked()) {
    const std::optional<QString> digest = co_await showSetPasswordDialog(page, actionColor);
    if (!digest || !guard) co_return;
    // The dialog has already checked and hashed the entry, so the digest is stored as it is;
    // passing it through lock() would hash it a second time.
    lock->setDigest(*digest);
    kit::AppToast::showSuccess(guard, PasswordLockTexts::locked());
    co_return;
  }
  const bool remove = co_await showPasswordProtectionDialog(page);
  if (!remove || !guard) co_return;
  lock->unlock();
  kit::AppToast::showInfo(guard, PasswordLockTexts::unlocked());
}

// The digest is taken by value, so the coroutine keeps its own copy across the wait, and the
// builder and tryOpen each capture another.
base::Task<bool> askDocumentPassword(QWidget* context, QString digest) {
  // The builder is a named object: a temporary with captures inside the awaited call
  // would be destroyed twice by the compiler's coroutine lowering.
  kit::GlassDialogBuilder builder = [digest](kit::GlassDialogRoute& route) -> QWidget* {
        const kit::KitStyle s = kit::styleFor(&route);
        auto* content = new QWidget;
        content->setFixedWidth(kContentWidth);
        auto* v = new QVBoxLayout(content);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(12);
        v->addWidget(bodyText(QStringLiteral("请输入访问密码后查看和编辑。"), s, true));
        auto* password = passwordField(QStringLiteral("访问密码"), QStringLiteral("请输入密码"), content);
        password->setObjectName(QStringLiteral("passwordField"));
        v->addWidget(password);
        QPointer<kit::GlassDialogRoute> r(&route);
        // Shared by the Enter key and the open button, so both follow the same path: a match
        // closes with true, while a mismatch empties the field, shows the warning and leaves the
        // dialog open for another try.
        const auto tryOpen = [r, password, digest] {
          if (!r) return;
          if (passwordOpens(password->text(), digest)) {
            r->close(true);
            return;
          }
          password->setText(QString());
          kit::AppToast::showWarning(r, PasswordLockTexts::wrongPassword());
        };
        // The field is also the connection's context object, so the connection ends with it. The
        // submitted text is ignored because tryOpen reads the field itself.
        QObject::connect(password, &kit::AppGlassTextField::submitted, password, [tryOpen](const QString&) { tryOpen(); });
        auto* cancel = new kit::AppGlassDialogAction(QStringLiteral("取消"), [r] { if (r) r->close(false); });
        auto* open = new kit::AppGlassDialogAction(QStringLiteral("打开"), tryOpen, true);
        return new kit::AppGlassAlertDialog(titleRow(PasswordLockTexts::promptTitle(), true, QColor(0xFFFFC107), s),
                                            content, QList<QWidget*>{cancel, open});
  };
  const auto answer = co_await kit::showAppGlassDialog(context, std::move(builder), false);
  // True only after a matching entry: cancel closes with false, and a dialog that ends without an
  // answer counts the same.
  co_return answer && answer->toBool();
}

}  // namespace hz::mindmap
