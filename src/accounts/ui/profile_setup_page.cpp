/*
 * Collects the profile of a new account, has ProfileSetupService save it, and replaces the page
 * stack with the home page. The constructor builds the sections and then calls refresh(), which
 * copies the page's state (gender, avatar, obscured passwords, saving) into the widgets; handlers
 * change a field and call it again. The avatar is a plain widget whose painting and clicks are
 * handled in eventFilter. Picking, saving and leaving are coroutines that can outlive the page, so
 * each tests a QPointer to it after waiting.
 */
#include "accounts/ui/profile_setup_page.h"

#include "accounts/core/profile_setup_service.h"
#include "accounts/ui/account_widgets.h"
#include "accounts/ui/avatar_cropper_page.h"
#include "base/log.h"
#include "engine/engine.h"
#include "engine/ui/window_ui.h"
#include "kit/ui/glass_text_field.h"
#include "kit/ui/kit_paint.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>

namespace hz::accounts {

namespace {
// These texts are both the tile labels and the values held in gender_ and sent to the service, so
// a changed label changes the submitted value too.
const QString kMale = QStringLiteral("男");
const QString kFemale = QStringLiteral("女");
const QColor kRose(0xE9, 0x4B, 0x7B);
// Radius of the avatar circle. The widget adds a margin of 4 on each side: 2 * 56 + 8 = 120
// across, with a circle of 112 starting at 4.
constexpr int kAvatarRadius = 56;
}  // namespace

ProfileSetupPage::ProfileSetupPage(engine::Engine& engine, engine::ui::WindowUi& ui, QString email, QWidget* parent)
    : QWidget(parent), engine_(engine), ui_(ui), email_(std::move(email)) {
  picker_ = [](QWidget* parent) {
    return QFileDialog::getOpenFileName(parent, QStringLiteral("选择头像"), QString(),
                                        QStringLiteral("图片 (*.png *.jpg *.jpeg *.webp *.gif)"));
  };
  // A click on the page's bare area moves the keyboard focus from a field to the page.
  setFocusPolicy(Qt::ClickFocus);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->viewport()->setAutoFillBackground(false);
  kit::useThinScrollBars(scroll);
  outer->addWidget(scroll);
  auto* content = new QWidget;
  auto* centre = new QHBoxLayout(content);
  centre->setContentsMargins(24, 56, 24, 32);
  column_ = new QWidget(content);
  // Centred at the top; the column's width is set in resizeEvent, not by this layout.
  centre->addWidget(column_, 1, Qt::AlignTop | Qt::AlignHCenter);
  scroll->setWidget(content);

  auto* v = new QVBoxLayout(column_);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(14);
  buildHeader(v);
  buildFields(v);
  buildGender(v);
  v->addSpacing(10);
  main_ = new AccountButton(QStringLiteral("开启衡知册之旅"), AccountButton::Style::Filled, column_);
  main_->setObjectName(QStringLiteral("mainButton"));
  connect(main_, &QAbstractButton::clicked, this, [this]() { engine_.spawn(completeRegistration(), this); });
  v->addWidget(main_);
  v->addStretch(1);
  buildBackArrow();
  // Has to come last, because refresh() dereferences widgets that all the build steps above
  // create.
  refresh();
}

void ProfileSetupPage::buildHeader(QVBoxLayout* v) {
  const kit::KitFonts::Page fonts = kit::styleFor(this).fonts.page;
  title_ = new QLabel(QStringLiteral("完善资料"));
  title_->setTextFormat(Qt::PlainText);
  title_->setFont(kit::kitFont(fonts.title));
  title_->setAlignment(Qt::AlignCenter);
  subtitle_ = new QLabel(QStringLiteral("开启您的探索之旅"));
  subtitle_->setTextFormat(Qt::PlainText);
  subtitle_->setFont(kit::kitFont(fonts.subtitle));
  subtitle_->setAlignment(Qt::AlignCenter);
  v->addWidget(title_);
  v->addWidget(subtitle_);

  avatar_ = new QWidget(column_);
  avatar_->setObjectName(QStringLiteral("avatar"));
  avatar_->setFixedSize(2 * kAvatarRadius + 8, 2 * kAvatarRadius + 8);
  avatar_->setCursor(Qt::PointingHandCursor);
  // Sends the avatar's events through eventFilter, which draws it and opens the picker.
  avatar_->installEventFilter(this);
  v->addSpacing(8);
  v->addWidget(avatar_, 0, Qt::AlignHCenter);
  v->addSpacing(8);
}

void ProfileSetupPage::buildFields(QVBoxLayout* v) {
  kit::GlassTextFieldOptions nick;
  nick.labelText = QStringLiteral("昵称（必填）");
  nick.hintText = QStringLiteral("取一个好听的名字");
  nickname_ = new kit::AppGlassTextFormField(nick, column_);
  nickname_->setObjectName(QStringLiteral("nicknameField"));
  v->addWidget(nickname_);

  // A password field with its own eye button that toggles `obscured`.
  auto addPasswordField = [&](const QString& label, const QString& hint, const QString& name, bool* obscured,
                              AccountButton*& eye) {
    // `eye` is a reference to the page's member, so the assignment is what lets refresh() reach
    // the button later.
    eye = new AccountButton({}, AccountButton::Style::Icon);
    eye->setFixedSize(36, 36);
    // `obscured` points to a field of the page and is captured by value, so it stays valid after
    // this builder returns, for as long as the page lives.
    connect(eye, &QAbstractButton::clicked, this, [this, obscured]() {
      *obscured = !*obscured;
      refresh();
    });
    kit::GlassTextFieldOptions o;
    o.obscureText = true;
    o.labelText = label;
    o.hintText = hint;
    o.suffix = eye;
    auto* field = new kit::AppGlassTextFormField(o, column_);
    field->setObjectName(name);
    v->addWidget(field);
    return field;
  };
  password_ = addPasswordField(QStringLiteral("登录密码（必填）"), QStringLiteral("至少6位，用于账号密码登录"),
                               QStringLiteral("passwordField"), &passwordObscured_, passwordEye_);
  confirm_ = addPasswordField(QStringLiteral("确认密码（必填）"), QStringLiteral("请再次输入登录密码"),
                              QStringLiteral("confirmField"), &confirmObscured_, confirmEye_);
}

void ProfileSetupPage::buildGender(QVBoxLayout* v) {
  genderLabel_ = new QLabel(QStringLiteral("性别（选填）"));
  genderLabel_->setTextFormat(Qt::PlainText);
  genderLabel_->setFont(kit::kitFont(kit::styleFor(this).fonts.page.label));
  v->addWidget(genderLabel_);
  auto* tiles = new QHBoxLayout;
  tiles->setSpacing(12);
  auto addTile = [&](const QString& gender, const QString& name, AccountButton::Glyph glyph) {
    auto* tile = new AccountButton(gender, AccountButton::Style::Outlined);
    tile->setObjectName(name);
    tile->setGlyph(glyph);
    tile->setProperty("tile", true);
    // `gender` is copied into the handler; the parameter itself is gone once the tile is built.
    connect(tile, &QAbstractButton::clicked, this, [this, gender]() { chooseGender(gender); });
    tiles->addWidget(tile);
    return tile;
  };
  male_ = addTile(kMale, QStringLiteral("maleTile"), AccountButton::Glyph::Male);
  female_ = addTile(kFemale, QStringLiteral("femaleTile"), AccountButton::Glyph::Female);
  v->addLayout(tiles);
}

void ProfileSetupPage::buildBackArrow() {
  auto* back = new AccountButton({}, AccountButton::Style::Icon, this);
  back->setObjectName(QStringLiteral("backArrow"));
  back->setGlyph(AccountButton::Glyph::BackArrow);
  back->setToolTip(QStringLiteral("返回"));
  back->move(16, 16);
  // The scroll area fills the whole page, so the arrow, which is in no layout, must stay above it
  // to be seen and clicked.
  back->raise();
  connect(back, &QAbstractButton::clicked, this, [this]() { engine_.spawn(leave(), this); });
}

void ProfileSetupPage::refresh() {
  password_->setObscured(passwordObscured_);
  confirm_->setObscured(confirmObscured_);
  passwordEye_->setGlyph(passwordObscured_ ? AccountButton::Glyph::EyeOff : AccountButton::Glyph::Eye);
  confirmEye_->setGlyph(confirmObscured_ ? AccountButton::Glyph::EyeOff : AccountButton::Glyph::Eye);
  const kit::KitColors colors = kit::styleFor(this).colors;
  // An invalid QColor stands for "no accent". With an empty gender_ neither comparison holds and
  // both tiles get it.
  male_->setAccent(gender_ == kMale ? colors.primary : QColor());
  female_->setAccent(gender_ == kFemale ? kRose : QColor());
  main_->setBusy(saving_);
  // Blocks further clicks during a save; completeRegistration tests saving_ as well, for calls
  // that don't come from the button.
  main_->setEnabled(!saving_);
  kit::setTextColor(title_, colors.pageText);
  kit::setTextColor(subtitle_, colors.pageTextSecondary);
  kit::setTextColor(genderLabel_, colors.pageTextSecondary);
  avatar_->update();
}

void ProfileSetupPage::chooseGender(const QString& gender) {
  // With "男" chosen, tapping "男" gives an empty value and tapping "女" switches to "女", so at most
  // one tile is accented.
  gender_ = gender_ == gender ? QString() : gender;  // tapping the chosen tile clears it
  refresh();
}

base::Task<> ProfileSetupPage::pickAvatar() {
  QPointer<ProfileSetupPage> self(this);
  const QString picked = picker_ ? picker_(this) : QString();
  // The default picker is a modal file dialog that runs its own event loop, so the page may be
  // gone when it returns, even though nothing has been awaited yet.
  if (picked.isEmpty() || !self) co_return;
  const auto cropped = co_await AvatarCropperPage::open(ui_.rootNavigator(), picked);
  // Leaving the cropper without a result keeps the avatar chosen before.
  if (!self || !cropped) co_return;
  avatarFile_ = *cropped;
  refresh();
}

base::Task<> ProfileSetupPage::completeRegistration() {
  // A second call during a save ends here, so one account isn't submitted twice at the same time.
  if (saving_) co_return;
  QPointer<ProfileSetupPage> self(this);
  // A snapshot of the form taken before the wait: typing during the save doesn't alter what is
  // checked and sent.
  ProfileSetupInput input{email_, nickname_->text(), password_->text(), confirm_->text(), gender_, avatarFile_};
  // Input that fails the check gets its warning before saving_ is set, so the button never turns
  // busy for it.
  if (const auto warning = ProfileSetupService::checkInput(input)) {
    ui_.showToast(*warning, kit::ToastKind::Warning);
    co_return;
  }
  saving_ = true;
  refresh();
  const ProfileSetupResult result = co_await engine_.get<ProfileSetupService>().complete(input);
  if (!self) co_return;
  // Reset before the result is examined, so that every outcome, including the early returns below,
  // leaves the button usable again.
  saving_ = false;
  refresh();
  // Warning and Failed differ only in the kind of toast, and both keep the page with its input;
  // only Done goes on to the home page.
  switch (result.kind) {
    case ProfileSetupResult::Kind::Warning: ui_.showToast(result.message, kit::ToastKind::Warning); co_return;
    case ProfileSetupResult::Kind::Failed: ui_.showToast(result.message, kit::ToastKind::Error); co_return;
    case ProfileSetupResult::Kind::Done: break;
  }
  const CachedProfile& p = result.home;
  std::unique_ptr<QWidget> home = ui_.createPage(engine::ui::pages::kHome,
                                 base::Json{{"email", p.email.toStdString()},       {"nickname", p.nickname.toStdString()},
                                            {"major", p.major.toStdString()},       {"avatarUrl", p.avatarUrl.toStdString()},
                                            {"gender", p.gender.toStdString()},     {"isNewUser", true}});
  // Tested before the page is handed over; if the navigator is missing, the unique_ptr destroys
  // the new home page on return.
  if (!home || !ui_.rootNavigator()) {
    ui_.showToast(QStringLiteral("保存资料失败: ") + QStringLiteral("主页不可用"), kit::ToastKind::Error);
    co_return;
  }
  // Replaces the whole stack, so back navigation can't return to this form. No member is used
  // after it, as this page is among those replaced.
  ui_.rootNavigator()->resetTo(std::move(home));
}

base::Task<> ProfileSetupPage::leave() {
  QPointer<ProfileSetupPage> self(this);
  co_await engine_.get<ProfileSetupService>().leave();
  // `self` comes first because ui_ is itself a member of the page.
  if (!self || !ui_.rootNavigator()) co_return;
  ui_.rootNavigator()->resetTo(ui_.createPage(engine::ui::pages::kLogin, base::Json{{"initialMode", "login"}}));
}

void ProfileSetupPage::paintEvent(QPaintEvent*) {
  QPainter p(this);
  paintAccountBackground(p, this);
}

void ProfileSetupPage::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // Show events come again whenever the page is hidden and shown; the flag gives the nickname the
  // focus just the first time, so a later show doesn't pull it from another field.
  if (focused_) return;
  focused_ = true;
  // The nickname is what the page asks for first.
  nickname_->input()->setFocus(Qt::OtherFocusReason);
}

void ProfileSetupPage::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  // 48 is the sum of the layout's side margins of 24. A page 400 wide gives a column of 352, one
  // of 1000 is capped at 440, and one of 220 is held at 200.
  column_->setFixedWidth(std::clamp(width() - 48, 200, 440));
}

void ProfileSetupPage::keyPressEvent(QKeyEvent* e) {
  // The page never lets the navigator pop it: going back signs out.
  if (e->key() == Qt::Key_Escape || e->key() == Qt::Key_Back) {
    engine_.spawn(leave(), this);
    // Accepting the event stops it from going on to the parent widgets.
    e->accept();
    return;
  }
  QWidget::keyPressEvent(e);
}

void ProfileSetupPage::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  // A palette change can arrive during construction. main_ is the last of the widgets refresh()
  // needs to be created, so testing it covers the others; creating it earlier would break that.
  if (e->type() == QEvent::PaletteChange && main_) refresh();
}

bool ProfileSetupPage::eventFilter(QObject* watched, QEvent* e) {
  if (watched != avatar_) return QWidget::eventFilter(watched, e);
  if (e->type() == QEvent::MouseButtonRelease) {
    // Any mouse button released on the avatar opens the picker; returning true ends the handling
    // of the event.
    engine_.spawn(pickAvatar(), this);
    return true;
  }
  // Other events go on to the avatar as usual. A paint event is answered fully below with true, so
  // the widget's own painting doesn't run.
  if (e->type() != QEvent::Paint) return false;
  QPainter p(avatar_);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const kit::KitColors colors = kit::styleFor(this).colors;
  const bool dark = colors.dark;
  const QColor primary = colors.primary;
  const QRectF circle(4, 4, 2 * kAvatarRadius, 2 * kAvatarRadius);
  p.setPen(Qt::NoPen);
  p.setBrush(colors.subtle);
  p.drawEllipse(circle);
  // Read from the file at each repaint. An empty path or a file that can't be decoded gives a null
  // image, and the drawn figure takes its place.
  const QImage picture = avatarFile_.isEmpty() ? QImage() : QImage(avatarFile_);
  if (!picture.isNull()) {
    QPainterPath clip;
    clip.addEllipse(circle);
    p.save();
    p.setClipPath(clip);
    // The image is scaled to the circle's bounding square, so a picture that isn't square would be
    // stretched; the clip rounds it off.
    p.drawImage(circle, picture);
    p.restore();
  } else {
    // A person: head and shoulders.
    p.setBrush(kit::withAlpha(primary, 0.55));
    const QPointF c = circle.center();
    p.drawEllipse(QPointF(c.x(), c.y() - 14), 18, 18);
    QPainterPath body;
    body.addEllipse(QRectF(c.x() - 32, c.y() + 10, 64, 48));
    QPainterPath clip;
    clip.addEllipse(circle);
    // The centre is (60, 60), so the shoulders span y 70 to 118 while the circle ends at 116; the
    // intersection cuts off what would stick out.
    p.drawPath(body.intersected(clip));
  }
  // The circle ends at 116 on both axes, so the badge covers 86 to 118. Its outline of width 2
  // reaches 119, just inside the widget's 120.
  const QRectF badge(circle.right() - 30, circle.bottom() - 30, 32, 32);
  p.setBrush(primary);
  p.setPen(QPen(dark ? QColor(30, 30, 36) : QColor(Qt::white), 2));
  p.drawEllipse(badge);
  paintAccountGlyph(p, AccountButton::Glyph::Camera, badge.adjusted(8, 8, -8, -8), Qt::white);
  return true;
}

}  // namespace hz::accounts

#include "moc_profile_setup_page.cpp"
