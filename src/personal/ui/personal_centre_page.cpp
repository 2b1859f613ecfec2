/*
 * Shows the signed-in user's header card and the entries leading to other personal pages, and lets
 * the user change the avatar. refresh() is the single place that fills the header: it combines the
 * backend client's current user with the cached profile in preferences, then starts an
 * asynchronous load of the local avatar. It runs at the end of construction and at each show. A
 * new avatar is saved locally first, shown at once, and then uploaded by a separate task.
 */
#include "personal/ui/personal_centre_page.h"

#include "accounts/core/account_profile_service.h"
#include "accounts/core/avatar_service.h"
#include "accounts/core/current_account.h"
#include "accounts/core/profile_cache.h"
#include "base/describe_exception.h"
#include "base/log.h"
#include "engine/engine.h"
#include "engine/ui/window_ui.h"
#include "kit/ui/kit_paint.h"
#include "kit/ui/painted_widget.h"
#include "kit/ui/settings_rows.h"
#include "kit/ui/widget_style.h"
#include "net/backend_client.h"
#include "personal/ui/personal_pages.h"
#include "platform/preference_store.h"
#include "seams/core/home_frame.h"
#include "seams/core/not_available.h"
#include "seams/core/shell_pages.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace hz::personal {

namespace {

// The round avatar: the local picture, else a disc in the theme colour with the name's first
// character.
class AvatarCircle : public QAbstractButton {
 public:
  explicit AvatarCircle(QWidget* parent) : QAbstractButton(parent) {
    setFixedSize(80, 80);
    setCursor(Qt::PointingHandCursor);
    setObjectName(QStringLiteral("avatar"));
    setAccessibleName(QStringLiteral("更换头像"));
  }
  // An empty path or an unreadable file leaves a null image, which makes paintEvent draw the
  // initial and picture() return an empty string.
  void setPicture(const QString& file) {
    file_ = file;
    QImageReader reader(file);
    // Applies the orientation stored in the file, so rotated photos appear upright. It has to be
    // set before read().
    reader.setAutoTransform(true);
    image_ = file.isEmpty() ? QImage() : reader.read();
    update();
  }
  QString picture() const { return image_.isNull() ? QString() : file_; }
  void setInitial(const QString& name) {
    initial_ = name.isEmpty() ? QStringLiteral("?") : name.left(1);
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath circle;
    // One pixel of inset keeps the smoothed edge of the circle inside the widget.
    circle.addEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
    const kit::KitColors c = kit::styleFor(this).colors;
    if (!image_.isNull()) {
      p.setClipPath(circle);
      // Scales until the shorter side fills the circle and centres the rest, so the picture is
      // cropped and not distorted. A 400x200 picture becomes 160x80 in the 80x80 widget and is
      // drawn at x = (80 - 160) / 2 = -40.
      const QImage scaled = image_.scaled(size(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
      p.drawImage(QPointF((width() - scaled.width()) / 2.0, (height() - scaled.height()) / 2.0), scaled);
      return;
    }
    p.fillPath(circle, c.primary);
    p.setPen(c.onPrimary);
    p.setFont(kit::kitFont(32, 700));
    p.drawText(rect(), Qt::AlignCenter, initial_);
  }

 private:
  QString file_;
  QImage image_;
  QString initial_ = QStringLiteral("?");
};

// A small pill in the theme colour: the UID chip.
class UidChip : public QAbstractButton {
 public:
  explicit UidChip(QWidget* parent) : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
    setFont(kit::kitFont(12, 600));
    setObjectName(QStringLiteral("uidChip"));
  }
  // The text, then a drawn copy icon (the copy sign is missing from the usual Linux fonts).
  QSize sizeHint() const override { return {fontMetrics().horizontalAdvance(text()) + 20 + kIcon + kGap, 24}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const kit::KitColors c = kit::styleFor(this).colors;
    QColor fill = c.primary;
    fill.setAlphaF(0.12);
    QColor border = c.primary;
    border.setAlphaF(0.4);
    p.setPen(QPen(border, 1));
    p.setBrush(fill);
    // The half-pixel inset puts the one-pixel border on whole pixels. A radius of 12 is half the
    // hinted height of 24, which gives fully round ends.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    const QColor ink = kit::readableTextOn(this, c.primary, fill);
    p.setPen(ink);
    const int textWidth = fontMetrics().horizontalAdvance(text());
    // Centres text, gap and icon as one block. With text 100 wide the hinted width is 136, so left
    // is (136 - 100 - 4 - 12) / 2 = 10, the icon starts at 114, and 10 pixels remain on the right.
    const int left = (width() - textWidth - kGap - kIcon) / 2;
    p.drawText(QRect(left, 0, textWidth, height()), Qt::AlignCenter, text());
    kit::paintKitIcon(p, kit::KitIcon::Copy, QRectF(left + textWidth + kGap, (height() - kIcon) / 2.0, kIcon, kIcon), ink);
  }

 private:
  static constexpr int kIcon = 12;
  static constexpr int kGap = 4;
};

// The header card: the theme's card colour with rounded lower corners and a soft shadow.
class HeaderCard : public kit::PaintedWidget {
 public:
  using PaintedWidget::PaintedWidget;

 protected:
  void paint(QPainter& p, const kit::KitStyle& style) override {
    const kit::KitColors& c = style.colors;
    // The lowest 8 pixels are kept free of the card so that the shadow has room inside the widget.
    const QRectF r = QRectF(rect()).adjusted(0, 0, 0, -8);
    // Dark themes get a border in place of the shadow.
    if (!c.dark) kit::paintBoxShadow(p, r, 24, c.cardShadow, QPointF(0, 4), 12);
    p.setPen(c.dark ? QPen(c.cardBorder, 1) : Qt::NoPen);
    p.setBrush(c.card);
    p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 24, 24);
  }
};

QLabel* text(QWidget* parent, double size, int weight, bool secondary) {
  auto* l = new QLabel(parent);
  // Plain text keeps a nickname that contains markup from being rendered as rich text.
  l->setTextFormat(Qt::PlainText);
  l->setFont(kit::kitFont(size, weight));
  kit::followTextColor(l, [secondary](const kit::KitStyle& s) { return secondary ? s.colors.textSecondary : s.colors.text; });
  return l;
}

}  // namespace

PersonalCentrePage::PersonalCentrePage(engine::Engine& engine, engine::ui::WindowUi& ui, QWidget* parent)
    : QWidget(parent), engine_(engine), ui_(ui) {
  setObjectName(QStringLiteral("PersonalCentrePage"));
  picker_ = [](QWidget* parent) {
    return QFileDialog::getOpenFileName(parent, QStringLiteral("选择头像"), QString(),
                                        QStringLiteral("图片 (*.png *.jpg *.jpeg *.webp *.gif)"));
  };
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  kit::useThinScrollBars(scroll);
  scroll->viewport()->setAutoFillBackground(false);
  outer->addWidget(scroll);
  auto* content = new QWidget;
  auto* centring = new QHBoxLayout(content);
  centring->setContentsMargins(0, 0, 0, 0);
  auto* holder = new QWidget(content);
  // Keeps lines readable in a wide window; the surrounding layout centres the column.
  holder->setMaximumWidth(760);
  centring->addWidget(holder);
  auto* column = new QVBoxLayout(holder);
  column->setContentsMargins(16, 16, 16, 24);
  column->setSpacing(8);
  scroll->setWidget(content);

  auto* header = new HeaderCard(holder);
  header->setObjectName(QStringLiteral("profileHeader"));
  auto* row = new QHBoxLayout(header);
  // The bottom margin is 32 and not 24 because the card's painting stops 8 pixels above the
  // widget's edge.
  row->setContentsMargins(24, 24, 24, 32);
  row->setSpacing(16);
  auto* avatar = new AvatarCircle(header);
  avatar_ = avatar;
  connect(avatar, &QAbstractButton::clicked, this, [this] { engine_.spawn(pickAndUploadImage(), this); });
  row->addWidget(avatar, 0, Qt::AlignVCenter);
  auto* info = new QVBoxLayout;
  info->setSpacing(4);
  name_ = text(header, 22, 700, false);
  name_->setObjectName(QStringLiteral("nickname"));
  contact_ = text(header, 14, 400, true);
  contact_->setObjectName(QStringLiteral("contactLine"));
  auto* chips = new QHBoxLayout;
  chips->setSpacing(8);
  uid_ = new UidChip(header);
  connect(uid_, &QAbstractButton::clicked, this, [this] {
    // The bare UID is kept in a property because the chip's text carries a prefix: a chip reading
    // "UID: 10086" copies just "10086".
    const QString uid = uid_->property("uid").toString();
    if (uid.isEmpty()) return;
    QApplication::clipboard()->setText(uid);
    ui_.showToast(QStringLiteral("UID已复制: ") + uid, kit::ToastKind::Success);
  });
  gender_ = text(header, 16, 700, false);
  gender_->setObjectName(QStringLiteral("genderChip"));
  chips->addWidget(uid_);
  chips->addWidget(gender_);
  chips->addStretch(1);
  info->addWidget(name_);
  info->addWidget(contact_);
  info->addLayout(chips);
  row->addLayout(info, 1);
  column->addWidget(header);
  column->addSpacing(12);

  auto* entries = new kit::SettingsGroup(holder);
  const std::pair<QString, QString> items[] = {
      {pages::kStudyArchives, QStringLiteral("学习档案")},
      {pages::kCollections, QStringLiteral("我的智能学习")},
      {pages::kBookmarks, QStringLiteral("收藏")},
      {pages::kHelpFeedback, QStringLiteral("帮助与反馈")},
      {seams::pages::kSettings, QStringLiteral("设置")},
  };
  for (const auto& [name, title] : items) {
    kit::SettingsRow* r = entries->addRow(title);
    // The page name doubles as the object name, and entry() finds the row by it.
    r->setObjectName(name);
    r->setChevron(true);
    // The action outlives this loop and the local items array, so it needs its own copies of both
    // strings.
    const QString n = name, t = title;
    r->setAction([this, n, t] { openEntry(n, t); });
  }
  column->addWidget(entries);
  column->addStretch(1);
  // Comes last because it writes to the labels, the chips and the avatar created above.
  refresh();
}

// Accepts the Chinese word, the English word or the capital letter, after trimming. Case matters:
// " F " gives the female sign, while "f" or an unknown value gives an empty string, which hides
// the chip.
QString PersonalCentrePage::genderSymbol(const QString& gender) {
  const QString g = gender.trimmed();
  if (g == QStringLiteral("女") || g == QLatin1String("female") || g == QLatin1String("F")) return QStringLiteral("♀");
  if (g == QStringLiteral("男") || g == QLatin1String("male") || g == QLatin1String("M")) return QStringLiteral("♂");
  return {};
}

// Prefers a real email, then the phone. With the placeholder email and a phone the phone is shown;
// with no phone the placeholder itself comes back, or an empty string if there is no email.
QString PersonalCentrePage::contactFor(const QString& email, const QString& phone) {
  if (!email.isEmpty() && email != placeholderEmail()) return email;
  if (!phone.isEmpty()) return phone;
  return email;
}

void PersonalCentrePage::refresh() {
  auto& prefs = engine_.preferences();
  const auto* client = engine_.find<net::BackendClient>();
  const auto user = client ? client->currentUser() : std::nullopt;
  const auto* cache = engine_.find<accounts::ProfileCache>();
  // The cached profile may belong to another account that used this machine. Its values are used
  // only when the cache is owned by the current user; otherwise that account's nickname, email and
  // gender would appear here.
  const bool own = user && cache && cache->isOwnedBy(user->id);
  QString nickname, email, gender;
  if (user) {
    // A cache that is not the user's own gives the default nickname, the email from the user
    // record and no gender.
    nickname = own ? prefs.getString(accounts::ProfileCache::keyNickname()).value_or(accounts::ProfileCache::defaultNickname())
                   : accounts::ProfileCache::defaultNickname();
    email = own ? prefs.getString(accounts::ProfileCache::keyEmail()).value_or(user->email) : user->email;
    gender = own ? prefs.getString(accounts::ProfileCache::keyGender()).value_or(QString()) : QString();
    contact_->setText(contactFor(email, user->phone));
  } else {
    nickname = accounts::ProfileCache::guestProfile().nickname;
    contact_->setText(QStringLiteral("未登录"));
  }
  name_->setText(nickname);
  static_cast<AvatarCircle*>(avatar_)->setInitial(nickname);
  const auto* account = engine_.find<accounts::CurrentAccount>();
  // Empty when signed out or without an account service, which hides the chip below.
  const QString uid = user && account ? account->displayUid() : QString();
  uid_->setProperty("uid", uid);
  uid_->setText(QStringLiteral("UID: ") + uid);
  uid_->setVisible(!uid.isEmpty());
  uid_->updateGeometry();
  gender_->setText(genderSymbol(gender));
  gender_->setVisible(!gender_->text().isEmpty());
  loadLocalAvatar();
}

void PersonalCentrePage::loadLocalAvatar() {
  auto* avatars = engine_.find<accounts::AvatarService>();
  const auto* client = engine_.find<net::BackendClient>();
  if (!avatars || !client || !client->currentUser()) {
    // Without a signed-in user the picture is cleared, so the avatar falls back to the initial set
    // by refresh().
    static_cast<AvatarCircle*>(avatar_)->setPicture({});
    return;
  }
  QPointer<PersonalCentrePage> self(this);
  // The lambda captures nothing and takes its values as parameters. Parameters are copied into the
  // coroutine and survive suspension, whereas captures would live in the temporary lambda, which
  // is destroyed at the end of this statement.
  engine_.spawn([](QPointer<PersonalCentrePage> self, accounts::AvatarService* avatars) -> base::Task<> {
    const std::optional<QString> file = co_await avatars->getLocalAvatarFile();
    // The page may close during the file lookup, so self is checked before its avatar is touched.
    if (self && file) static_cast<AvatarCircle*>(self->avatar_)->setPicture(*file);
  }(self, avatars), this);
}

QString PersonalCentrePage::nickname() const { return name_->text(); }
QString PersonalCentrePage::contactLine() const { return contact_->text(); }
QString PersonalCentrePage::genderText() const { return gender_->text(); }

// Searches all descendants by object name; a name without a row gives null.
kit::SettingsRow* PersonalCentrePage::entry(const QString& pageName) const {
  return findChild<kit::SettingsRow*>(pageName);
}

// A page that is not registered gives a toast instead of navigation. If creation yields no page,
// nothing is pushed.
void PersonalCentrePage::openEntry(const QString& pageName, const QString& title) {
  if (!ui_.hasPage(pageName)) {
    ui_.showToast(seams::notAvailableYet(title));
    return;
  }
  if (auto page = ui_.createPage(pageName)) ui_.pushNear(this, std::move(page));
}

// Runs in two stages: the local save decides what the user sees, success or failure, and the
// upload follows on its own. Requires a signed-in user, because the local file is saved under the
// user's id.
base::Task<> PersonalCentrePage::pickAndUploadImage() {
  QPointer<PersonalCentrePage> self(this);
  const auto* client = engine_.find<net::BackendClient>();
  const auto user = client ? client->currentUser() : std::nullopt;
  if (!user) {
    ui_.showToast(QStringLiteral("请先登录"), kit::ToastKind::Error);
    co_return;
  }
  const QString file = picker_ ? picker_(this) : QString();
  // An empty name means the dialog was cancelled. The file dialog runs its own event loop, so the
  // page may also have been destroyed before it returned.
  if (file.isEmpty() || !self) co_return;
  const QString userId = user->id;
  accounts::AvatarService& avatars = engine_.get<accounts::AvatarService>();
  std::optional<QString> local;
  QString failure;
  try {
    // The id was taken before the dialog's result was used, so the picture is saved for the user
    // who started the change.
    local = co_await avatars.saveLocalAvatar(file, userId);
  } catch (...) {
    failure = base::describeException(std::current_exception());
  }
  if (!failure.isEmpty()) {
    base::logLine(QStringLiteral("[MinePage] 本地保存头像异常: ") + failure);
    if (self) ui_.showToast(QStringLiteral("头像更换失败: ") + failure, kit::ToastKind::Error);
    co_return;
  }
  // The page may have closed during the save; the avatar, the home frame and the toast are then
  // left alone.
  if (self && local) {
    static_cast<AvatarCircle*>(avatar_)->setPicture(*local);
    // The home frame shows profile data too, so it is asked to reload once the new file is in
    // place.
    if (auto* ref = engine_.find<seams::HomeFrameRef>())
      if (seams::HomeFrame* home = ref->current()) home->refreshProfile();
    ui_.showToast(QStringLiteral("头像更新成功"), kit::ToastKind::Success);
  }
  // The upload goes on after the page: it names the object by the file's suffix only.
  engine_.spawn([](accounts::AccountProfileService* profiles, QString picked) -> base::Task<> {
    // A failed upload is only logged: the success toast has already been shown for the local save,
    // and the local picture stays in use.
    try {
      const QString url = co_await profiles->changeAvatar(picked);
      base::logLine(QStringLiteral("[MinePage] 云端头像同步成功: ") + url);
    } catch (...) {
      base::logLine(QStringLiteral("[MinePage] 云端头像静默同步失败(本地已保存有效): ") +
                    base::describeException(std::current_exception()));
    }
  }(&engine_.get<accounts::AccountProfileService>(), file));
}

// Pages opened from here can change the profile, so the header is read again whenever this page
// comes back into view.
void PersonalCentrePage::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  refresh();
}

}  // namespace hz::personal
