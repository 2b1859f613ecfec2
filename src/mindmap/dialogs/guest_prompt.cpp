/*
 * Asks a guest whether to go on without an account, and can take them through the login page
 * first. The dialog yields a short string, which showGuestMindMapPromptIfNeeded turns into a yes
 * or no. Since it suspends while the dialog and the login page are open, widgets are held through
 * QPointer and tested again afterwards. The final answer after a login comes from the backend
 * client's session, not from how the page was closed.
 */
#include "mindmap/dialogs/guest_prompt.h"

#include "accounts/core/sign_in_service.h"
#include "accounts/ui/login_page.h"
#include "base/await.h"
#include "engine/engine.h"
#include "engine/ui/navigator.h"
#include "engine/ui/window_ui.h"
#include "kit/ui/glass_dialog.h"
#include "kit/ui/widget_style.h"
#include "mindmap/dialogs/new_document_parts.h"
#include "net/backend_client.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace hz::mindmap {

namespace {

constexpr QRgb kAmber = 0xFFF59E0B;

// A fixed square that paints one glyph, centred, over an optional rounded background.
class Mark : public QWidget {
 public:
  Mark(DocGlyph g, QColor fg, QColor bg, int size, int glyph, QWidget* parent)
      : QWidget(parent), g_(g), fg_(fg), bg_(bg), glyph_(glyph) {
    setFixedSize(size, size);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A fully transparent background skips the fill, as for the notice box's icon.
    if (bg_.alpha() > 0) {
      p.setPen(Qt::NoPen);
      p.setBrush(bg_);
      p.drawRoundedRect(QRectF(rect()), 10, 10);
    }
    // Equal margins centre the glyph: a 36 px mark with a 20 px glyph gets 8 px on each side.
    const double m = (width() - glyph_) / 2.0;
    paintDocGlyph(p, g_, QRectF(m, m, glyph_, glyph_), fg_);
  }

 private:
  DocGlyph g_;
  QColor fg_;
  QColor bg_;
  int glyph_;
};

// The notice box under the title.
class NoticeBox : public QWidget {
 public:
  explicit NoticeBox(const kit::KitStyle& s) {
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(12, 10, 12, 10);
    h->setSpacing(8);
    // Aligned to the top, so the icon stays beside the bold line when the text below wraps.
    h->addWidget(new Mark(DocGlyph::info, QColor::fromRgba(kAmber), Qt::transparent, 18, 18, this), 0, Qt::AlignTop);
    auto* v = new QVBoxLayout();
    v->setSpacing(4);
    auto* bold = new QLabel(QStringLiteral("您当前处于未登录状态"), this);
    bold->setTextFormat(Qt::PlainText);
    bold->setFont(kit::kitFont(kit::FontSpec{14, 700}));
    kit::setTextColor(bold, s.colors.text);
    auto* line = new QLabel(
        QStringLiteral("• 本次生成的思维导图与知识库将 仅保存在本地设备，不上传云端（卸载应用或更换设备将无法同步）。"), this);
    line->setTextFormat(Qt::PlainText);
    line->setWordWrap(true);
    line->setFont(kit::kitFont(kit::FontSpec{13}));
    kit::setTextColor(line, s.colors.textSecondary);
    v->addWidget(bold);
    v->addWidget(line);
    h->addLayout(v, 1);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = QColor::fromRgba(kAmber);
    fill.setAlphaF(0.10f);
    QColor border = QColor::fromRgba(kAmber);
    border.setAlphaF(0.35f);
    p.setPen(QPen(border, 1));
    p.setBrush(fill);
    // The half-pixel inset centres the 1 px pen on whole pixels and keeps the outline inside the
    // widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
  }
};

// A missing client, no session and a session with an empty user id all count as signed out.
bool hasSignedInUser(engine::Engine& engine) {
  auto* client = engine.find<net::BackendClient>();
  return client && client->currentSession() && !client->currentSession()->user.id.isEmpty();
}

// Takes the nearest navigator at or above the context widget, so the login page opens in the stack
// the user is in; the window's root navigator is the fallback and may be null, which the caller
// checks.
engine::ui::Navigator* navigatorOf(QWidget* context, engine::ui::WindowUi& ui) {
  for (QWidget* w = context; w; w = w->parentWidget()) {
    if (auto* nav = qobject_cast<engine::ui::Navigator*>(w)) return nav;
  }
  return ui.rootNavigator();
}

}  // namespace

base::Task<std::optional<QString>> showGuestMindMapPrompt(QPointer<QWidget> context) {
  const std::optional<QVariant> answer = co_await kit::showAppGlassDialog(
      context,
      [](kit::GlassDialogRoute& route) -> QWidget* {
        const kit::KitStyle s = kit::styleFor(&route);
        auto* title = new QWidget();
        auto* th = new QHBoxLayout(title);
        th->setContentsMargins(0, 0, 0, 0);
        th->setSpacing(10);
        QColor faint = QColor::fromRgba(kAmber);
        faint.setAlphaF(0.15f);
        th->addWidget(new Mark(DocGlyph::cloudOff, QColor::fromRgba(kAmber), faint, 36, 20, title));
        auto* text = new QLabel(QStringLiteral("未登录体验提醒"), title);
        text->setTextFormat(Qt::PlainText);
        text->setFont(kit::kitFont(s.fonts.dialog.title));
        kit::setTextColor(text, s.colors.text);
        th->addWidget(text, 1);
        // The button callbacks hold the route weakly: a click that arrives after the dialog has
        // gone does nothing.
        QPointer<kit::GlassDialogRoute> r(&route);
        // The lambda keeps the bare pointer, not a copy of the text, so pass only string literals
        // or other text that outlives the dialog. These values are what
        // showGuestMindMapPromptIfNeeded compares against, so change both together.
        const auto closeWith = [r](const char* value) {
          return [r, value]() {
            if (r) r->close(QVariant(QString::fromLatin1(value)));
          };
        };
        auto* cancel = new kit::AppGlassDialogAction(QStringLiteral("取消"), closeWith("cancel"));
        auto* local = new kit::AppGlassDialogAction(QStringLiteral("继续生成 (仅本地保存)"), closeWith("continue_local"));
        auto* login = new kit::AppGlassDialogAction(QStringLiteral("一键登录/注册"), closeWith("go_login"), true);
        return new kit::AppGlassAlertDialog(title, new NoticeBox(s), {cancel, local, login});
      },
      true);
  // Keeps a dismissal without an answer apart from the explicit "cancel".
  if (!answer) co_return std::nullopt;
  co_return answer->toString();
}

base::Task<bool> showGuestMindMapPromptIfNeeded(QPointer<QWidget> context, engine::Engine& engine,
                                                engine::ui::WindowUi& ui) {
  if (hasSignedInUser(engine)) co_return true;
  const std::optional<QString> choice = co_await showGuestMindMapPrompt(context);
  // An empty optional equals no string, so a dismissed prompt fails this test and leaves with
  // false at the next one, just as "cancel" does.
  if (choice == QLatin1String("continue_local")) co_return true;
  // The context may have been destroyed or hidden while the dialog was open; then no login page is
  // pushed over whatever shows now.
  if (choice != QLatin1String("go_login") || !context || !context->isVisible()) co_return false;
  QPointer<engine::ui::Navigator> nav = navigatorOf(context, ui);
  if (!nav) co_return false;
  // Held weakly because the page can be deleted while this coroutine waits; the loop below ends
  // when the page or the navigator is gone.
  QPointer<QWidget> page = new accounts::LoginPage(engine, ui, accounts::AuthMode::Login);
  nav->push(page);
  // Until the login page has left the navigator (closed, or replaced after a sign-in).
  while (page && nav && nav->indexOf(page) >= 0) co_await base::nextSignal(nav.data(), &engine::ui::Navigator::pagesChanged);
  // Asked afresh, so closing the login page without signing in answers false and stops the import.
  co_return hasSignedInUser(engine);
}

}  // namespace hz::mindmap
