/*
 * Builds a scrolling page of account rows and notice switches, and keeps its texts in step with
 * the engine's services. The constructor creates the widgets once; refresh() then rewrites what
 * they show, after construction, on a show event, after a switch is toggled and when the account
 * page reports a profile update. No user data is stored in the page: refresh() looks up the
 * client, the profile cache and the notification service anew, and copes with any of them being
 * absent. The rows lead on to other pages, and the account row picks its target by whether a user
 * is signed in.
 */
#include "accounts/ui/mine_page.h"

#include "accounts/core/profile_cache.h"
#include "accounts/ui/account_data_page.h"
#include "accounts/ui/account_page_parts.h"
#include "accounts/ui/account_widgets.h"
#include "engine/engine.h"
#include "engine/ui/navigator.h"
#include "engine/ui/window_ui.h"
#include "kit/ui/settings_rows.h"
#include "kit/ui/widget_style.h"
#include "net/backend_client.h"
#include "notify/core/notification_service.h"
#include "platform/pref_keys.h"
#include "platform/preference_store.h"
#include "seams/core/shell_pages.h"

#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace hz::accounts {

MinePage::MinePage(engine::Engine& engine, engine::ui::WindowUi& ui, QWidget* parent)
    : QWidget(parent), engine_(engine), ui_(ui) {
  setObjectName(QStringLiteral("MinePage"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->viewport()->setAutoFillBackground(false);
  outer->addWidget(scroll);
  // Created without a parent because setWidget() below hands it to the scroll area, which then
  // owns it and resizes it with the viewport.
  auto* content = new QWidget;
  auto* v = new QVBoxLayout(content);
  v->setContentsMargins(16, 24, 16, 32);
  v->setSpacing(8);
  scroll->setWidget(content);

  name_ = new PageLabel(QString(), PageLabel::Tone::Text, content);
  name_->setObjectName(QStringLiteral("nickname"));
  name_->setFont(kit::kitFont(kit::FontSpec{22, 700}));
  detail_ = new PageLabel(QString(), PageLabel::Tone::Secondary, content);
  detail_->setObjectName(QStringLiteral("accountLine"));
  v->addWidget(name_);
  v->addWidget(detail_);
  v->addSpacing(8);

  auto* account = new kit::SettingsGroup(content);
  kit::SettingsRow* data = account->addRow(QStringLiteral("账号与数据"));
  data->setObjectName(QStringLiteral("accountDataRow"));
  data->setAction([this] { openAccountData(); });
  kit::SettingsRow* privacy = account->addRow(QStringLiteral("隐私与安全"));
  privacy->setObjectName(QStringLiteral("privacyRow"));
  privacy->setAction([this] { openPrivacy(); });
  kit::SettingsRow* settings = account->addRow(QStringLiteral("设置"));
  settings->setObjectName(QStringLiteral("settingsRow"));
  settings->setAction([this] {
    // An empty result from createPage() leaves the click without effect.
    if (auto page = ui_.createPage(seams::pages::kSettings)) ui_.pushNear(this, std::move(page));
  });
  v->addWidget(account);

  v->addWidget(sectionTitle(QStringLiteral("通知"), content));
  auto* notices = new kit::SettingsGroup(content);
  // Names the row and its inner button as a pair: "dailyReminderRow" gives the button
  // "dailyReminderRowSwitch".
  auto switchRow = [&](const QString& label, const QString& name) {
    auto* row = notices->add(new kit::SwitchRow(label));
    row->setObjectName(name);
    row->switchButton()->setObjectName(name + QStringLiteral("Switch"));
    return row;
  };
  daily_ = switchRow(QStringLiteral("每日复习提醒"), QStringLiteral("dailyReminderRow"));
  system_ = switchRow(QStringLiteral("系统通知"), QStringLiteral("systemNoticeRow"));
  aiReply_ = switchRow(QStringLiteral("AI 回复通知"), QStringLiteral("aiReplyNoticeRow"));
  // These two rows are tied straight to their preference keys. The daily row is not bound, since
  // its state goes through the notification service together with a time.
  system_->bind(engine_.preferences(), platform::prefs::kSystemNotices);
  aiReply_->bind(engine_.preferences(), platform::prefs::kAiReplyNotices);
  v->addWidget(notices);
  v->addStretch(1);

  connect(daily_, &kit::SwitchRow::toggledByUser, this, [this](bool on) { setDailyReminder(on); });
  connect(system_, &kit::SwitchRow::toggledByUser, this, &MinePage::refresh);
  connect(aiReply_, &kit::SwitchRow::toggledByUser, this, &MinePage::refresh);
  // Has to come last: refresh() uses the label and row pointers without testing them.
  refresh();
}

void MinePage::refresh() {
  auto& prefs = engine_.preferences();
  const auto* client = engine_.find<net::BackendClient>();
  const auto user = client ? client->currentUser() : std::nullopt;
  const auto* cache = engine_.find<ProfileCache>();
  // The cached nickname counts only if the cache belongs to the signed-in user. With A's profile
  // cached and B signed in, B gets the default nickname instead of A's.
  const bool own = user && cache && cache->isOwnedBy(user->id);
  if (user) {
    name_->setText(own ? prefs.getString(ProfileCache::keyNickname()).value_or(ProfileCache::defaultNickname())
                       : ProfileCache::defaultNickname());
    // The email wins; an account without one shows its phone number.
    detail_->setText(user->email.isEmpty() ? user->phone : user->email);
  } else {
    name_->setText(ProfileCache::guestProfile().nickname);
    detail_->setText(QStringLiteral("未登录"));
  }
  // Without the service the three rows keep what they last showed. The time is in 24-hour form, so
  // five past eight in the evening reads "20:05".
  if (auto* notices = engine_.find<notify::NotificationService>()) {
    const notify::NotificationSettings s = notices->getSettings();
    daily_->setOn(s.enabled);
    daily_->setValue(s.time.toString(QStringLiteral("HH:mm")));
    // The stored switches themselves (the master switch gates them separately).
    system_->reload();
    aiReply_->reload();
  }
}

void MinePage::setDailyReminder(bool on) {
  // Saving takes the switch and the time together, so the stored time is passed back in; otherwise
  // toggling would lose the user's hour. The refresh() after it shows what the service really
  // holds.
  if (auto* notices = engine_.find<notify::NotificationService>()) notices->saveSettings(on, notices->getSettings().time);
  refresh();
}

void MinePage::openAccountData() {
  engine::ui::Navigator* nav = navigatorOf(this);
  if (!nav) return;
  const auto* client = engine_.find<net::BackendClient>();
  if (client && client->currentUser()) {
    auto* page = new AccountDataPage(engine_, ui_);
    // Lets a profile edit reach this page at once. Qt drops the connection when either page is
    // destroyed.
    connect(page, &AccountDataPage::profileUpdated, this, &MinePage::refresh);
    nav->push(page);
    return;
  }
  nav->push(ui_.createPage(engine::ui::pages::kLogin, base::Json{{"initialMode", "register"}}));
}

void MinePage::openPrivacy() {
  engine::ui::Navigator* nav = navigatorOf(this);
  if (!nav) return;
  nav->push(ui_.createPage(seams::pages::kPrivacySecurity));
}

// The login and settings pages opened from here have no signal connected to refresh(), so their
// changes are picked up when this page is shown again.
void MinePage::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  refresh();
}

void MinePage::paintEvent(QPaintEvent*) {
  QPainter p(this);
  paintAccountBackground(p, this);
}

}  // namespace hz::accounts
