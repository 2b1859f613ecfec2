/*
 * Builds the account settings page and runs the actions behind its rows and buttons, from changing
 * the avatar to deleting the account. The rows are drawn from one in-memory profile, profile_:
 * actions change it or reload it, and refresh() then copies it into the widgets. The page starts
 * with what the session knows and is then completed by loadProfileData(). Longer actions are
 * coroutines started through engine_.spawn(). They hold a QPointer to the page and test it after
 * an await before touching members, because the page can be destroyed while they wait. Changes
 * that others must see end in notifyProfileUpdated().
 */
#include "accounts/ui/account_data_page.h"

#include "accounts/core/account_session_service.h"
#include "accounts/core/avatar_service.h"
#include "accounts/core/phone_rules.h"
#include "accounts/ui/account_edit_pages.h"
#include "accounts/ui/account_page_parts.h"
#include "accounts/ui/account_widgets.h"
#include "accounts/ui/phone_verification_dialog.h"
#include "base/describe_exception.h"
#include "base/json.h"
#include "base/log.h"
#include "engine/engine.h"
#include "engine/ui/navigator.h"
#include "engine/ui/window_ui.h"
#include "kit/ui/glass_dialog.h"
#include "kit/ui/kit_paint.h"
#include "kit/ui/settings_rows.h"
#include "kit/ui/widget_style.h"
#include "net/backend_client.h"
#include "seams/core/home_frame.h"

#include <QFileDialog>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace hz::accounts {

namespace {

// These two texts are stored data as well as labels: selectGender() sends them to the backend and
// refresh() compares the profile with them. With other texts here, profiles already saved as 男 or
// 女 would read as 未设置.
const QString kMale = QStringLiteral("男");
const QString kFemale = QStringLiteral("女");

// The avatar of the row: a circle of radius 18 with the local copy, else a plain disc.
class AvatarDot : public QWidget {
 public:
  // The size must stay 36 by 36, because the placeholder in paintEvent() is drawn with fixed
  // coordinates around the centre (18, 18).
  explicit AvatarDot(QWidget* parent = nullptr) : QWidget(parent) { setFixedSize(36, 36); }
  // An empty path clears the picture. A file that cannot be decoded also leaves a null pixmap, so
  // both cases end in the drawn placeholder.
  void setFile(const QString& file) {
    picture_ = file.isEmpty() ? QPixmap() : QPixmap(file);
    update();
  }
  bool hasPicture() const { return !picture_.isNull(); }
  QSize sizeHint() const override { return QSize(36, 36); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath circle;
    circle.addEllipse(QRectF(rect()));
    const kit::KitColors c = kit::styleFor(this).colors;
    if (picture_.isNull()) {
      p.fillPath(circle, kit::withAlpha(c.primary, 0.18));
      // A head and shoulders.
      p.setPen(Qt::NoPen);
      p.setBrush(kit::withAlpha(c.primary, 0.8));
      p.drawEllipse(QPointF(18, 14), 6, 6);
      // The clip is set only before the shoulders, which need it: their ellipse runs from y = 24
      // to y = 44 and would pass the lower edge at 36. The head, from y = 8 to y = 20, lies inside
      // the circle anyway.
      p.setClipPath(circle);
      p.drawEllipse(QPointF(18, 34), 12, 10);
      return;
    }
    p.setClipPath(circle);
    p.drawPixmap(rect(), picture_.scaled(size() * devicePixelRatioF(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation));
  }

 private:
  QPixmap picture_;
};

// The page's dialogs, built outside the coroutines (braced lists of texts inside a
// co_await trip the compiler).
using Answer = base::Task<std::optional<QVariant>>;

// The answer values "change" and "unbind" are compared as texts in managePhone(), so both places
// must change together. "cancel" matches neither branch there and has the same effect as no
// answer.
Answer askPhoneManagement(QWidget* page, const QString& masked) {
  return askDialog(page, QStringLiteral("手机号管理"), QStringLiteral("当前绑定：") + masked,
                   {{QStringLiteral("更换绑定手机号"), QStringLiteral("change"), true, false},
                    {QStringLiteral("解除绑定"), QStringLiteral("unbind"), false, true},
                    {QStringLiteral("取消"), QStringLiteral("cancel")}});
}

Answer tellCannotUnbind(QWidget* page) {
  return askDialog(page, QStringLiteral("无法解除绑定"),
                   QStringLiteral("当前手机号是您唯一的登录凭证。\n\n为了保障您的账号安全、防止账号丢失，请先绑定邮箱或第三方账号后再进行解绑。"),
                   {{QStringLiteral("我知道了"), true, true, false}});
}

// Answers false or true. handleUnbindPhone() goes on only with an explicit true, so a dialog that
// ends without an answer counts as a refusal.
Answer confirmUnbind(QWidget* page, const QString& masked) {
  return askDialog(page, QStringLiteral("⚠ 解除手机号绑定"),
                   QStringLiteral("解除绑定后，该手机号（") + masked +
                       QStringLiteral("）将不再与当前账号关联，您将无法使用该手机号登录。\n\n确定要解除绑定吗？"),
                   {{QStringLiteral("取消"), false}, {QStringLiteral("确认解绑"), true, false, true}});
}

Answer confirmLogout(QWidget* page) {
  return askDialog(page, QStringLiteral("确认退出"), QStringLiteral("您确定要退出登录吗？"),
                   {{QStringLiteral("取消"), false}, {QStringLiteral("退出登录"), true, true, true}});
}

Answer confirmDeletion(QWidget* page) {
  return askDialog(page, QStringLiteral("确认注销"), QStringLiteral("注销后您的所有数据将被永久删除，无法恢复。确定要继续吗？"),
                   {{QStringLiteral("取消"), false}, {QStringLiteral("彻底注销"), true, true, true}});
}

// Used after the remote deletion has succeeded, so it offers no way back: its single button only
// acknowledges the warning, and runAccountDeletion() goes to the login page whatever the answer
// is.
Answer tellLocalLeftovers(QWidget* page, const QString& warning) {
  return askDialog(page, QStringLiteral("提示：部分本地缓存清理受阻"),
                   QStringLiteral("您的云端账号与远端数据已彻底注销成功。\n\n但由于部分本地文件被系统进程锁定，以下本地私有数据清理未完全完成：\n") +
                       warning + QStringLiteral("\n\n您可以重启应用或手动清理应用数据。点击确认将返回登录页面。"),
                   {{QStringLiteral("我知道了，前往登录页"), true}}, false);
}

// Temporaries of a conditional inside a coroutine are freed twice by this compiler: the
// page's coroutines leave such expressions to these plain functions.
base::Json genderChange(const QString& value) {
  // Builds a change with the single key "gender". An empty value becomes JSON null, which stands
  // for clearing: "" gives {"gender": null}, while "男" gives {"gender": "男"}.
  base::Json change = base::Json::object();
  change["gender"] = value.isEmpty() ? base::Json() : base::Json(value.toStdString());
  return change;
}

// Copies an accepted change set into the local profile so that it matches without another load. A
// missing key leaves its field alone, which differs from a null: {"nickname": "Ann"} keeps the
// gender, {"gender": null} removes it.
void applyChanges(AccountProfile& profile, const base::Json& changes) {
  if (changes.contains("nickname"))
    profile.nickname = changes["nickname"].is_null() ? QString() : base::jsonValueText(changes["nickname"]);
  if (changes.contains("gender"))
    profile.gender = changes["gender"].is_null() ? std::nullopt : std::optional<QString>(base::jsonValueText(changes["gender"]));
  // Unlike the two fields above, a null avatar address is ignored and the old one stays.
  if (changes.contains("avatar_url") && !changes["avatar_url"].is_null())
    profile.avatarUrl = base::jsonValueText(changes["avatar_url"]);
}

Answer tellDeletionFailed(QWidget* page, const QString& message) {
  return askDialog(page, QStringLiteral("注销未完成"), message, {{QStringLiteral("知道了"), true, true, false}});
}

}  // namespace

// Creates all widgets first and fills them last. refresh() dereferences the rows, the avatar, the
// list and the loading label without checks, so initFromMemory() may only run once they exist.
AccountDataPage::AccountDataPage(engine::Engine& engine, engine::ui::WindowUi& ui, QWidget* parent)
    : QWidget(parent), engine_(engine), ui_(ui), service_(engine.get<AccountProfileService>()) {
  setObjectName(QStringLiteral("AccountDataPage"));
  // The file dialog sits behind a replaceable function, so another way of choosing a file can take
  // its place. When the user cancels, QFileDialog returns an empty string, which
  // pickAndUploadImage() takes as nothing to do.
  picker_ = [](QWidget* parent) {
    return QFileDialog::getOpenFileName(parent, QStringLiteral("选择头像"), QString(),
                                        QStringLiteral("图片 (*.png *.jpg *.jpeg *.webp *.gif)"));
  };
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  auto* bar = new AccountAppBar(QStringLiteral("账号与数据"), this);
  connect(bar, &AccountAppBar::backRequested, this, [this] {
    if (auto* nav = navigatorOf(this)) nav->pop();
  });
  outer->addWidget(bar);

  loadingLabel_ = new PageLabel(QStringLiteral("加载中…"), PageLabel::Tone::Secondary, this);
  loadingLabel_->setObjectName(QStringLiteral("loadingIndicator"));
  loadingLabel_->setAlignment(Qt::AlignCenter);
  outer->addWidget(loadingLabel_, 1);

  // The scroll area and the loading label share the same stretch, and refresh() shows exactly one
  // of them, so whichever is visible fills the space under the bar.
  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  // Neither the viewport nor the content widget fills its background, so what paintEvent() draws
  // on the page shows through the list.
  scroll->viewport()->setAutoFillBackground(false);
  kit::useThinScrollBars(scroll);
  list_ = scroll;
  outer->addWidget(scroll, 1);
  auto* content = new QWidget;
  content->setAutoFillBackground(false);
  auto* v = new QVBoxLayout(content);
  v->setContentsMargins(16, 8, 16, 32);
  v->setSpacing(8);
  scroll->setWidget(content);

  v->addWidget(sectionTitle(QStringLiteral("基本信息"), content));
  auto* basic = new kit::SettingsGroup(content);
  kit::SettingsRow* avatarRow = basic->addRow(QStringLiteral("头像"));
  avatarRow->setObjectName(QStringLiteral("avatarRow"));
  avatar_ = new AvatarDot;
  avatarRow->setTrailing(avatar_);
  avatarRow->setAction([this] { engine_.spawn(pickAndUploadImage(), this); });
  nicknameRow_ = basic->addRow(QStringLiteral("昵称"));
  nicknameRow_->setObjectName(QStringLiteral("nicknameRow"));
  nicknameRow_->setAction([this] { openNicknameEditor(); });
  genderRow_ = basic->addRow(QStringLiteral("性别"));
  genderRow_->setObjectName(QStringLiteral("genderRow"));
  genderRow_->setAction([this] { engine_.spawn(selectGender(), this); });
  v->addWidget(basic);

  v->addWidget(sectionTitle(QStringLiteral("账号安全"), content));
  auto* security = new kit::SettingsGroup(content);
  emailRow_ = security->addRow(QStringLiteral("绑定邮箱"));
  emailRow_->setObjectName(QStringLiteral("emailRow"));
  emailRow_->setAction([this] { openEmailEditor(); });
  kit::SettingsRow* passwordRow = security->addRow(QStringLiteral("设置 / 修改密码"));
  passwordRow->setObjectName(QStringLiteral("passwordRow"));
  passwordRow->setValue(QStringLiteral("前往设置"));
  passwordRow->setAction([this] { openPasswordEditor(); });
  phoneRow_ = security->addRow(QStringLiteral("绑定手机号"));
  phoneRow_->setObjectName(QStringLiteral("phoneRow"));
  phoneRow_->setAction([this] { engine_.spawn(managePhone(), this); });
  // No action is attached here: whether the row can be tapped depends on the link state, so
  // refresh() sets or removes the action.
  appleRow_ = security->addRow(QStringLiteral("绑定 Apple"));
  appleRow_->setObjectName(QStringLiteral("appleRow"));
  v->addWidget(security);

  v->addSpacing(24);
  auto* logout = dangerButton(QStringLiteral("退出登录"), content);
  logout->setObjectName(QStringLiteral("logoutButton"));
  connect(logout, &QAbstractButton::clicked, this, [this] { engine_.spawn(handleLogout(), this); });
  v->addWidget(logout);
  auto* remove = dangerButton(QStringLiteral("注销账号"), content);
  remove->setObjectName(QStringLiteral("deleteButton"));
  connect(remove, &QAbstractButton::clicked, this, [this] { engine_.spawn(handleDeleteAccount(), this); });
  v->addWidget(remove);
  v->addStretch(1);

  // The session values go in before the load starts, so the rows have something to show while the
  // requests run, and the load receives them as its starting point.
  initFromMemory();
  engine_.spawn(loadProfileData(), this);
}

// Looks a row up by the object name given in the constructor, such as "phoneRow". The result is
// null when no row has that name.
kit::SettingsRow* AccountDataPage::row(const QString& name) const { return findChild<kit::SettingsRow*>(name); }

// Fills the page from the session without waiting for the network. Without a session profile it
// only sets leaving_, since it runs inside the constructor; showEvent() then does the actual
// replacement.
void AccountDataPage::initFromMemory() {
  if (auto p = service_.fromSession()) {
    profile_ = *p;
  } else {
    leaving_ = true;  // after the first frame: the login page in register mode
  }
  loading_ = false;
  refresh();
}

void AccountDataPage::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  if (!leaving_) return;
  // Cleared before the timer is queued, so a further show event does not schedule a second
  // replacement.
  leaving_ = false;
  QPointer<AccountDataPage> self(this);
  // A zero timer runs after control returns to the event loop, so the page is not replaced in the
  // middle of handling its own show event.
  QTimer::singleShot(0, this, [self] {
    if (!self) return;
    auto* nav = navigatorOf(self);
    auto login = self->ui_.createPage(engine::ui::pages::kLogin, base::Json{{"initialMode", "register"}});
    if (nav && login) nav->replace(std::move(login));
  });
}

// Brings the widgets in line with profile_, localAvatar_ and loading_; code that changes these
// calls it to make the change visible.
void AccountDataPage::refresh() {
  // The loading text replaces the list only while there is no nickname yet. Saving a change on a
  // page that already has one sets loading_ too, but the rows stay on screen.
  const bool waiting = loading_ && !profile_.nickname;
  loadingLabel_->setVisible(waiting);
  list_->setVisible(!waiting);
  nicknameRow_->setValue(profile_.nickname.value_or(QStringLiteral("未设置")));
  const QString gender = profile_.gender.value_or(QString());
  // Anything other than the two constants, including a missing gender, is shown as not set.
  genderRow_->setValue(gender == kMale     ? QStringLiteral("男 ♂")
                       : gender == kFemale ? QStringLiteral("女 ♀")
                                           : QStringLiteral("未设置"));
  const QString email = profile_.email.value_or(QString());
  emailRow_->setTitle(email.isEmpty() ? QStringLiteral("绑定邮箱") : QStringLiteral("换绑邮箱"));
  emailRow_->setValue(email.isEmpty() ? QStringLiteral("未设置") : email);
  phoneRow_->setValue(profile_.phone ? phone_rules::maskPhoneNumber(*profile_.phone) : QStringLiteral("未绑定"));
  appleRow_->setValue(profile_.appleLinked ? QStringLiteral("已绑定") : QStringLiteral("未绑定"));
  // A linked Apple ID cannot be unlinked here.
  if (profile_.appleLinked) appleRow_->setAction({});
  else appleRow_->setAction([this] { engine_.spawn(linkAppleAccount(), this); });
  // The cast holds because the constructor stores an AvatarDot in avatar_. That class is local to
  // this source file, so the member has a more general type.
  static_cast<AvatarDot*>(avatar_)->setFile(localAvatar_);
}

// Tells the home frame, if there is a current one, and this page's own listeners. Call it after
// profile_ has been changed, and not for a change the backend refused.
void AccountDataPage::notifyProfileUpdated() {
  // A window without the home frame (a page opened on its own) has none to tell.
  if (engine_.services().isProvided<seams::HomeFrameRef>())
    if (seams::HomeFrame* home = engine_.get<seams::HomeFrameRef>().current()) home->refreshProfile();
  Q_EMIT profileUpdated();
}

// Takes over a page created without a parent. With no navigator to receive it, the page is
// scheduled for deletion, since the callers keep no pointer with which to free it.
void AccountDataPage::push(QWidget* page) {
  if (auto* nav = navigatorOf(this)) nav->push(page);
  else page->deleteLater();
}

// Reads the local avatar file first and then the full profile. If either step throws, the error is
// only logged and profile_ keeps its earlier values; loading_ is cleared on both paths so that the
// page does not stay in its waiting state.
base::Task<> AccountDataPage::loadProfileData() {
  QPointer<AccountDataPage> self(this);
  if (!engine_.get<net::BackendClient>().currentUser()) co_return;
  AvatarService& avatars = engine_.get<AvatarService>();
  try {
    if (auto file = co_await avatars.getLocalAvatarFile(); file && self) localAvatar_ = *file;
    if (!self) co_return;
    // The result goes into a local first: the page must be known to exist before its member is
    // overwritten.
    AccountProfile loaded = co_await service_.load(profile_);
    if (!self) co_return;
    profile_ = loaded;
  } catch (...) {
    base::logLine(QStringLiteral("Error loading profile: ") + base::describeException(std::current_exception()));
  }
  if (!self) co_return;
  loading_ = false;
  refresh();
}

// Sends the changes first and applies them locally only after the backend has accepted them, so a
// failure needs no undo. The parameter is taken by value because the coroutine still needs it
// after the await, when the caller's object may be gone.
base::Task<> AccountDataPage::updateProfile(base::Json changes) {
  QPointer<AccountDataPage> self(this);
  if (!engine_.get<net::BackendClient>().currentUser()) co_return;
  loading_ = true;
  refresh();
  QString failure;
  try {
    co_await service_.updateProfile(changes);
  } catch (...) {
    failure = base::describeException(std::current_exception());
  }
  if (!self) co_return;
  loading_ = false;
  if (!failure.isEmpty()) {
    // The backend did not take it: the page keeps what the account still has.
    ui_.showToast(QStringLiteral("更新失败: ") + failure, kit::ToastKind::Error);
    refresh();
    co_return;
  }
  applyChanges(profile_, changes);
  refresh();
  notifyProfileUpdated();
  ui_.showToast(QStringLiteral("资料更新成功"), kit::ToastKind::Success);
}

// Lets the user pick a picture, uploads it and then fetches the local copy for the row. Choosing
// no file ends it without a message.
base::Task<> AccountDataPage::pickAndUploadImage() {
  QPointer<AccountDataPage> self(this);
  if (!engine_.get<net::BackendClient>().currentUser()) co_return;
  QString file;
  if (picker_) file = picker_(this);
  // The page is tested here although nothing was awaited: the file dialog runs its own event loop,
  // during which the page can be destroyed.
  if (file.isEmpty() || !self) co_return;
  loading_ = true;
  QString failure;
  QString url;
  try {
    url = co_await service_.changeAvatar(file);
  } catch (...) {
    failure = base::describeException(std::current_exception());
  }
  if (!self) co_return;
  loading_ = false;
  if (!failure.isEmpty()) {
    base::logLine(QStringLiteral("[AccountDataPage] 云端同步头像异常: ") + failure);
    ui_.showToast(QStringLiteral("头像更新失败: ") + failure, kit::ToastKind::Error);
    refresh();
    co_return;
  }
  profile_.avatarUrl = url;
  // The row draws from the local file, not from the new address, so the path is asked for again
  // after the upload. Without a local file the previous path stays.
  if (auto local = co_await engine_.get<AvatarService>().getLocalAvatarFile(); local && self) localAvatar_ = *local;
  if (!self) co_return;
  refresh();
  notifyProfileUpdated();
  ui_.showToast(QStringLiteral("头像更新成功"), kit::ToastKind::Success);
}

// Shows the three choices in a dialog and passes the chosen one to updateProfile(). The clearing
// choice answers with an empty text, which must stay distinct from no answer: the first removes
// the gender, the second changes nothing.
base::Task<> AccountDataPage::selectGender() {
  QPointer<AccountDataPage> self(this);
  const QString current = profile_.gender.value_or(QString());
  // Locals, not temporaries of the awaited call: this compiler frees those twice.
  const kit::GlassDialogBuilder builder = [this, current](kit::GlassDialogRoute& route) -> QWidget* {
    QPointer<kit::GlassDialogRoute> r(&route);
    auto* body = new QWidget;
    body->setFixedWidth(320);
    auto* v = new QVBoxLayout(body);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(10);
    struct Option {
      QString label;
      QString value;  // "" clears
      bool selected;
      QColor color;
    };
    const QColor rose(0xE9, 0x4B, 0x7B);
    // The last choice is ticked only when no gender is stored at all; a stored text other than the
    // two constants ticks none of them.
    const Option options[] = {{QStringLiteral("男 ♂"), kMale, current == kMale, kit::styleFor(this).colors.info},
                              {QStringLiteral("女 ♀"), kFemale, current == kFemale, rose},
                              {QStringLiteral("保密 / 清除设置"), QString(), !profile_.gender.has_value(),
                               kit::styleFor(this).colors.textCaption}};
    for (const Option& o : options) {
      auto* b = new AccountButton(o.selected ? o.label + QStringLiteral("  ✓") : o.label, AccountButton::Style::Outlined, body);
      b->setProperty("tile", true);
      b->setObjectName(QStringLiteral("genderOption"));
      if (o.selected) b->setAccent(o.color);
      // Copied because o refers to an element of the local array, which no longer exists when the
      // button is clicked.
      const QString value = o.value;
      QObject::connect(b, &QAbstractButton::clicked, body, [r, value] { if (r) r->close(value); });
      v->addWidget(b);
    }
    auto* close = new kit::AppGlassDialogAction(QStringLiteral("关闭"), [r] { if (r) r->close(); });
    return new kit::AppGlassAlertDialog(QStringLiteral("选择性别"), body, QList<QWidget*>{close});
  };
  const auto answer = co_await kit::showAppGlassDialog(this, builder);
  if (!self || !answer) co_return;
  // Traced for the clearing choice: "" becomes {"gender": null}, the backend receives that,
  // applyChanges() empties the field and the row reads 未设置.
  const base::Json change = genderChange(answer->toString());
  co_await updateProfile(change);
}

// The callback only starts updateProfile(), so the row shows the new nickname once the backend has
// accepted it. It holds a QPointer since it may be called when this page is gone.
void AccountDataPage::openNicknameEditor() {
  QPointer<AccountDataPage> self(this);
  push(new EditNicknamePage(profile_.nickname.value_or(QString()), [self](const QString& nickname) {
    if (!self) return;
    base::Json change = base::Json::object();
    change["nickname"] = nickname.toStdString();
    self->engine_.spawn(self->updateProfile(change), self);
  }));
}

// In contrast to the nickname, the callback sends nothing: it records the address it is given,
// redraws the row and tells the listeners.
void AccountDataPage::openEmailEditor() {
  QPointer<AccountDataPage> self(this);
  push(new ChangeEmailPage(engine_, ui_, profile_.email.value_or(QString()), [self](const QString& address) {
    if (!self) return;
    self->profile_.email = address;
    self->refresh();
    self->notifyProfileUpdated();
  }));
}

void AccountDataPage::openPasswordEditor() { push(new ChangePasswordPage(engine_, ui_)); }

// Without a bound number this opens the binding dialog directly; otherwise the user first chooses
// between changing and unbinding.
base::Task<> AccountDataPage::managePhone() {
  QPointer<AccountDataPage> self(this);
  if (!profile_.phone) {
    const QString none;
    const bool bound = co_await PhoneVerificationDialog::show(engine_, ui_, this, PhoneVerificationMode::Bind, none);
    if (self && bound) {
      co_await loadProfileData();
      if (self) notifyProfileUpdated();
    }
    co_return;
  }
  const QString masked = phone_rules::maskPhoneNumber(*profile_.phone);
  const auto answer = co_await askPhoneManagement(this, masked);
  if (!self || !answer) co_return;
  if (answer->toString() == QLatin1String("change")) {
    const bool changed =
        co_await PhoneVerificationDialog::show(engine_, ui_, this, PhoneVerificationMode::Change, *profile_.phone);
    if (self && changed) {
      engine_.spawn(loadProfileData(), this);
      notifyProfileUpdated();
    }
  } else if (answer->toString() == QLatin1String("unbind")) {
    co_await handleUnbindPhone();
  }
}

// Checks that another way to sign in remains before asking for confirmation, so a user who would
// be locked out never gets to the confirm dialog. A missing user is handled like one who may not
// unbind.
base::Task<> AccountDataPage::handleUnbindPhone() {
  QPointer<AccountDataPage> self(this);
  const auto user = engine_.get<net::BackendClient>().currentUser();
  // Only the login e-mail of the account itself or a linked Apple ID count as another way in.
  if (!user || !AccountProfileService::canUnbindPhone(*user)) {
    co_await tellCannotUnbind(this);
    co_return;
  }
  QString masked;
  if (profile_.phone) masked = phone_rules::maskPhoneNumber(*profile_.phone);
  const auto answer = co_await confirmUnbind(this, masked);
  if (!self || !answer || !answer->toBool()) co_return;
  loading_ = true;
  const ActionOutcome outcome = co_await service_.unbindPhone();
  if (!self) co_return;
  ui_.showToast(outcome.message, outcome.kind);
  if (outcome.done) {
    // Removed locally before the reload, so the row reads 未绑定 even if that load fails and leaves
    // profile_ as it is.
    profile_.phone.reset();
    refresh();
    co_await loadProfileData();
    if (!self) co_return;
    notifyProfileUpdated();
  }
  // Needed for a refused unbinding, where no reload runs to clear the flag.
  loading_ = false;
}

// The toast and the result are handled separately: an outcome without a message shows nothing, and
// only a finished link changes the profile. The refresh then also takes the action off the row, so
// linking cannot be started from it again.
base::Task<> AccountDataPage::linkAppleAccount() {
  QPointer<AccountDataPage> self(this);
  loading_ = true;
  const ActionOutcome outcome = co_await service_.linkApple();
  if (!self) co_return;
  loading_ = false;
  if (!outcome.message.isEmpty()) ui_.showToast(outcome.message, outcome.kind);
  if (outcome.done) {
    profile_.appleLinked = true;
    refresh();
  }
}

// Goes through the window's root navigator, whereas showEvent() replaces the page in its own
// navigator. If the navigator or the login page is missing, nothing happens.
void AccountDataPage::toLoginPage(const char* mode) {
  engine::ui::Navigator* root = ui_.rootNavigator();
  auto login = ui_.createPage(engine::ui::pages::kLogin, base::Json{{"initialMode", mode}});
  if (root && login) root->resetTo(std::move(login));
}

base::Task<> AccountDataPage::handleLogout() {
  QPointer<AccountDataPage> self(this);
  const auto answer = co_await confirmLogout(this);
  if (!self || !answer || !answer->toBool()) co_return;
  // Never throws: a server that did not hear of it leaves the local sign-out standing.
  co_await engine_.get<AccountSessionService>().signOut();
  if (self) toLoginPage("login");
}

base::Task<> AccountDataPage::handleDeleteAccount() {
  if (deleting_) co_return;
  QPointer<AccountDataPage> self(this);
  const auto answer = co_await confirmDeletion(this);
  // deleting_ is tested again because it is set only after confirmation. Two clicks can leave two
  // dialogs open; once the first answer has started the deletion, the second one stops here.
  if (!self || !answer || !answer->toBool() || deleting_) co_return;
  co_await runAccountDeletion();
}

// Runs the confirmed deletion and chooses what follows. A missing user ends it silently, a failure
// is explained and leaves the user on this page, and success leads to the login page, after a
// warning if local data remained.
base::Task<> AccountDataPage::runAccountDeletion() {
  QPointer<AccountDataPage> self(this);
  if (!engine_.get<net::BackendClient>().currentUser()) co_return;
  deleting_ = true;
  const DeletionOutcome outcome = co_await engine_.get<AccountSessionService>().deleteAccount();
  if (!self) co_return;
  // Reset before the outcome is looked at, so the user can try again after a failure.
  deleting_ = false;
  switch (outcome.kind) {
    case DeletionOutcome::Kind::NotSignedIn: co_return;
    case DeletionOutcome::Kind::Failed: co_await showDeletionFailed(outcome.message); co_return;
    case DeletionOutcome::Kind::Deleted: break;
  }
  if (!outcome.localWarning.isEmpty()) {
    co_await tellLocalLeftovers(this, outcome.localWarning);
    if (!self) co_return;
  }
  toLoginPage("login");
}

// Takes the message by value, so the coroutine keeps its own copy for as long as the dialog is
// open.
base::Task<> AccountDataPage::showDeletionFailed(QString message) {
  co_await tellDeletionFailed(this, message);
}

void AccountDataPage::paintEvent(QPaintEvent*) {
  QPainter p(this);
  paintAccountBackground(p, this);
}

}  // namespace hz::accounts
