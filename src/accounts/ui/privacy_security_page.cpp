/*
 * Asks for the user's consent to AI data upload, shows it as a switch, and opens the policy pages.
 * PrivacyService holds the consent; the switch mirrors it, set in the constructor and later by
 * setConsent. Turning it on goes through showAiAuthorizationDialog, which writes the consent
 * itself when the user agrees, so its callers act on the returned answer alone.
 * checkOrRequestPermission looks at the stored consent before it opens that dialog. The dialogs
 * are awaited, so the page and the dialog route are held by QPointer and tested again before use.
 */
#include "accounts/ui/privacy_security_page.h"

#include "accounts/core/privacy_service.h"
#include "accounts/ui/account_page_parts.h"
#include "accounts/ui/account_widgets.h"
#include "engine/engine.h"
#include "engine/ui/navigator.h"
#include "engine/ui/window_ui.h"
#include "kit/ui/glass_dialog.h"
#include "kit/ui/settings_rows.h"
#include "kit/ui/widget_style.h"

#include <QDesktopServices>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

namespace hz::accounts {

namespace {

// The disclosure: a tinted box with the providers, then the text.
QWidget* disclosureBody(const QString& boxTitle, QWidget* context) {
  // `context` is used for the style lookup alone; the returned widget has no parent, so the caller
  // must place it in a dialog or layout that takes ownership.
  const kit::KitStyle s = kit::styleFor(context);
  auto* body = new QWidget;
  auto* v = new QVBoxLayout(body);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(10);
  // join() puts its separator between entries only, so the first bullet is added by hand:
  // providers A and B give the title, then "• A" and "• B" on lines of their own.
  auto* box = new QLabel(boxTitle + QStringLiteral("\n• ") + PrivacyService::providers().join(QStringLiteral("\n• ")));
  // Plain text keeps Qt from reading a provider name or the title as rich text.
  box->setTextFormat(Qt::PlainText);
  box->setWordWrap(true);
  box->setFont(kit::kitFont(kit::FontSpec{13, 500}));
  kit::setTextColor(box, s.colors.info);
  v->addWidget(box);
  auto* text = new QLabel(PrivacyService::disclosureText());
  text->setTextFormat(Qt::PlainText);
  text->setObjectName(QStringLiteral("disclosureText"));
  text->setWordWrap(true);
  text->setFont(kit::kitFont(kit::FontSpec{13}));
  v->addWidget(text);
  auto* scroll = new QScrollArea;
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->viewport()->setAutoFillBackground(false);
  // The scroll area takes ownership of `body` here. With the fixed height below, a long text
  // scrolls inside the dialog instead of stretching it.
  scroll->setWidget(body);
  scroll->setFixedHeight(380);
  return scroll;
}

}  // namespace

base::Task<bool> showAiAuthorizationDialog(engine::Engine& engine, QWidget* context, QString actionDescription) {
  // Without a visible widget to show the dialog above, the answer is false and the stored consent
  // stays as it was.
  if (!context || !context->isVisible()) co_return false;
  QString title = QStringLiteral("AI 数据使用与隐私说明");
  // The description is appended directly, so it has to read as the end of the sentence: "X" gives
  // the title "开启 AI 授权以X".
  if (!actionDescription.isEmpty()) title = QStringLiteral("开启 AI 授权以") + actionDescription;
  QPointer<QWidget> ctx(context);
  // The builder holds its own copy of the title and a guarded pointer to the context, so it
  // doesn't refer to the locals of this coroutine.
  const kit::GlassDialogBuilder builder = [title, ctx](kit::GlassDialogRoute& route) -> QWidget* {
        QPointer<kit::GlassDialogRoute> r(&route);
        auto* content = new QWidget;
        auto* v = new QVBoxLayout(content);
        v->setContentsMargins(0, 0, 0, 0);
        auto* lead = new QLabel(PrivacyService::leadText());
        lead->setTextFormat(Qt::PlainText);
        lead->setWordWrap(true);
        v->addWidget(lead);
        v->addWidget(disclosureBody(QStringLiteral("合作大模型服务商："), ctx));
        // Both buttons reach the route through a QPointer, so a click that arrives after the route
        // is destroyed does nothing.
        auto* no = new kit::AppGlassDialogAction(QStringLiteral("暂不同意"), [r] { if (r) r->close(false); });
        auto* yes = new kit::AppGlassDialogAction(QStringLiteral("同意并开启"), [r] { if (r) r->close(true); }, true);
        return new kit::AppGlassAlertDialog(title, content, QList<QWidget*>{no, yes});
  };
  const auto answer = co_await kit::showAppGlassDialog(context, builder, false);
  // A dialog closed without an answer counts as a refusal, the same as an explicit false.
  const bool agreed = answer && answer->toBool();
  // Only agreement is written. A refusal doesn't reset a consent stored earlier, and setConsent
  // relies on this write because it has none of its own for the "on" case.
  if (agreed) engine.get<PrivacyService>().setAiDataUploadAllowed(true);
  co_return agreed;
}

base::Task<bool> checkOrRequestPermission(engine::Engine& engine, QWidget* context, QString feature) {
  // This test comes before the one on the context, so a stored consent answers true even when the
  // context is null or hidden.
  if (engine.get<PrivacyService>().isAiDataUploadAllowed()) co_return true;
  if (!context || !context->isVisible()) co_return false;
  co_return co_await showAiAuthorizationDialog(engine, context, feature);
}

QString PrivacySecurityPage::siteBaseUrl() {
  // The maker's web site serves the policies; a deployment may point elsewhere.
  const QString configured = qEnvironmentVariable("HZ_SITE_URL");
  // An unset variable and an empty one both select the default. The variable is read on each call,
  // and openPolicy appends a path that starts with a slash, so a configured value should end
  // without one.
  return configured.isEmpty() ? QStringLiteral("https://www.dravemo.com") : configured;
}

PrivacySecurityPage::PrivacySecurityPage(engine::Engine& engine, engine::ui::WindowUi& ui, QWidget* parent)
    : QWidget(parent), engine_(engine), ui_(ui) {
  setObjectName(QStringLiteral("PrivacySecurityPage"));
  // The default opener, which setUrlOpener replaces.
  opener_ = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  auto* bar = new AccountAppBar(QStringLiteral("隐私与安全"), this);
  // The navigator is looked up at the click, not here, since the page is still being constructed;
  // without one the arrow does nothing.
  connect(bar, &AccountAppBar::backRequested, this, [this] {
    if (auto* nav = navigatorOf(this)) nav->pop();
  });
  outer->addWidget(bar);
  auto* content = new QWidget(this);
  auto* v = new QVBoxLayout(content);
  v->setContentsMargins(16, 8, 16, 24);
  v->setSpacing(8);
  outer->addWidget(content, 1);

  v->addWidget(sectionTitle(QStringLiteral("数据授权"), content));
  auto* grant = new kit::SettingsGroup(content);
  consent_ = grant->add(new kit::SwitchRow(QStringLiteral("AI 数据授权")));
  consent_->setObjectName(QStringLiteral("consentRow"));
  consent_->setToolTip(QStringLiteral("允许将主动提问、选定导图节点及导入课件发送至云端 AI 处理；关闭后将彻底停用云端 AI 解析、改写与问答。"));
  consent_->switchButton()->setObjectName(QStringLiteral("consentSwitch"));
  // Turning it on asks first: the switch follows the answer, not the tap.
  consent_->setGate([this](bool wanted) { engine_.spawn(setConsent(wanted), this); });
  kit::SettingsRow* disclosure = grant->addRow(QStringLiteral("第三方 AI 供应商与隐私说明"));
  disclosure->setObjectName(QStringLiteral("disclosureRow"));
  disclosure->setToolTip(QStringLiteral("查看阿里云百炼、DeepSeek 等大模型接入与不参与公共训练承诺"));
  disclosure->setAction([this] { engine_.spawn(showDisclosure(), this); });
  v->addWidget(grant);
  auto* note = hintLabel(QStringLiteral("允许将主动提问、选定导图节点及导入课件发送至云端 AI 处理；关闭后将彻底停用云端 AI 解析、改写与问答。"), content);
  v->addWidget(note);

  v->addWidget(sectionTitle(QStringLiteral("关于与协议"), content));
  auto* about = new kit::SettingsGroup(content);
  kit::SettingsRow* policy = about->addRow(QStringLiteral("隐私协议"));
  policy->setObjectName(QStringLiteral("policyRow"));
  policy->setAction([this] { openPolicy(QStringLiteral("/product/solvane/privacy-policy")); });
  kit::SettingsRow* terms = about->addRow(QStringLiteral("用户服务条款"));
  terms->setObjectName(QStringLiteral("termsRow"));
  terms->setAction([this] { openPolicy(QStringLiteral("/product/solvane/user-agreement")); });
  v->addWidget(about);
  v->addStretch(1);

  // Shows the stored consent as the starting position, without a dialog or a toast.
  consent_->setOn(engine_.get<PrivacyService>().isAiDataUploadAllowed());
}

bool PrivacySecurityPage::consentShown() const { return consent_->isOn(); }

base::Task<> PrivacySecurityPage::setConsent(bool on) {
  // The page can be destroyed while the dialog is open; the guard must be made before the wait,
  // while `this` is still valid.
  QPointer<PrivacySecurityPage> self(this);
  if (!on) {
    // Withdrawing consent needs no question and no wait, so the switch, the stored value and the
    // toast change in one go.
    consent_->setOn(false);
    engine_.get<PrivacyService>().setAiDataUploadAllowed(false);
    ui_.showToast(QStringLiteral("已关闭 AI 数据授权，云端 AI 将停止接收数据"), kit::ToastKind::Success);
    co_return;
  }
  const bool agreed = co_await showAiAuthorizationDialog(engine_, this);
  // `self` is tested before a member is touched. If the page has gone, an agreement is already
  // stored and only the switch and the toast are skipped; after a refusal the switch isn't moved.
  if (!self || !agreed) co_return;
  consent_->setOn(true);
  ui_.showToast(QStringLiteral("已开启 AI 数据授权"), kit::ToastKind::Success);
}

base::Task<> PrivacySecurityPage::showDisclosure() {
  QPointer<PrivacySecurityPage> self(this);
  const kit::GlassDialogBuilder builder = [self](kit::GlassDialogRoute& route) -> QWidget* {
    QPointer<kit::GlassDialogRoute> r(&route);
    // This dialog only informs: it closes without a value, and the wait below ignores the result.
    auto* ok = new kit::AppGlassDialogAction(QStringLiteral("我知道了"), [r] { if (r) r->close(); }, true);
    return new kit::AppGlassAlertDialog(QStringLiteral("AI 数据处理与第三方服务披露"),
                                        disclosureBody(QStringLiteral("接入的第三方大模型推理供应商："), self),
                                        QList<QWidget*>{ok});
  };
  co_await kit::showAppGlassDialog(this, builder);
}

void PrivacySecurityPage::openPolicy(const QString& path) {
  // The toast appears both when no opener is set and when the opener reports failure; the first
  // test also keeps an empty std::function from being called.
  if (!opener_ || !opener_(QUrl(siteBaseUrl() + path))) ui_.showToast(QStringLiteral("无法打开链接"), kit::ToastKind::Warning);
}

void PrivacySecurityPage::paintEvent(QPaintEvent*) {
  QPainter p(this);
  paintAccountBackground(p, this);
}

}  // namespace hz::accounts
