/*
 * Lays the page out once in the constructor; after that it only reacts to taps on its four rows.
 * The update row asks the update checker found in the engine at that moment, while the two
 * document rows build their address from the web base taken from the backend configuration at
 * construction. Both addresses pass through one replaceable opener, and a failure there ends in a
 * toast. The disclaimer needs neither engine nor network, since its text is built in.
 */
#include "personal/ui/about_page.h"

#include "engine/engine.h"
#include "engine/ui/window_ui.h"
#include "kit/ui/glass_dialog.h"
#include "kit/ui/kit_paint.h"
#include "kit/ui/settings_rows.h"
#include "kit/ui/widget_style.h"
#include "net/backend_client.h"
#include "personal/ui/settings_scaffold.h"
#include "seams/ui/update_check_seam.h"
#include "update/core/update_config.h"

#include <QDesktopServices>
#include <QLabel>
#include <QPainter>
#include <QSvgRenderer>
#include <QVBoxLayout>

namespace hz::personal {

namespace {

// The application's icon, drawn from the shipped picture; a rounded tile in the theme colour
// with the first character of the name when the picture is not there.
class AppIcon : public QWidget {
 public:
  explicit AppIcon(QWidget* parent) : QWidget(parent), svg_(QStringLiteral(":/shell/hengzhice.svg")) {
    setFixedSize(100, 100);
    setObjectName(QStringLiteral("appIcon"));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPainterPath clip = kit::roundedPath(QRectF(rect()), 22);
    // Set before either branch draws, so the picture and the fallback tile get the same rounded
    // corners.
    p.setClipPath(clip);
    if (svg_.isValid()) {
      svg_.render(&p, QRectF(rect()));
      return;
    }
    // Reached only without a valid picture. The colours are looked up at each paint, so the tile
    // uses the style current at that time.
    const kit::KitColors c = kit::styleFor(this).colors;
    p.fillPath(clip, c.primary);
    p.setPen(c.onPrimary);
    p.setFont(kit::kitFont(48, 700));
    p.drawText(rect(), Qt::AlignCenter, QStringLiteral("衡"));
  }

 private:
  QSvgRenderer svg_;
};

// Plain text format keeps Qt from reading markup out of the strings. The colour callback holds its
// own copy of the secondary flag, so it does not depend on this call's parameters.
QLabel* label(const QString& text, QWidget* parent, double size, int weight, bool secondary) {
  auto* l = new QLabel(text, parent);
  l->setTextFormat(Qt::PlainText);
  l->setAlignment(Qt::AlignHCenter);
  l->setWordWrap(true);
  l->setFont(kit::kitFont(size, weight));
  kit::followTextColor(l, [secondary](const kit::KitStyle& s) {
    return secondary ? s.colors.pageTextSecondary : s.colors.pageText;
  });
  return l;
}

}  // namespace

AboutPage::AboutPage(engine::Engine& engine, engine::ui::WindowUi& ui, QWidget* parent)
    : QWidget(parent), engine_(engine), ui_(ui) {
  setObjectName(QStringLiteral("AboutPage"));
  open_ = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
  if (auto* client = engine_.find<net::BackendClient>()) webBase_ = update::UpdateConfig::fromBackend(client->config()).webBase;
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* frame = new SettingsScaffold(QStringLiteral("关于"), this);
  outer->addWidget(frame);
  QVBoxLayout* column = frame->column();
  QWidget* holder = frame->columnWidget();

  column->addSpacing(48);
  auto* icon = new AppIcon(holder);
  column->addWidget(icon, 0, Qt::AlignHCenter);
  column->addSpacing(12);
  column->addWidget(label(QStringLiteral("衡知册"), holder, 26, 700, false));
  auto* version = label(versionLine(), holder, 14, 400, true);
  version->setObjectName(QStringLiteral("versionLine"));
  version_ = version;
  column->addWidget(version);
  column->addSpacing(20);

  auto* rows = new kit::SettingsGroup(holder);
  update_ = rows->addRow(QStringLiteral("检查新版本"), QStringLiteral("当前已安装: ") + versionLine());
  update_->setObjectName(QStringLiteral("checkUpdateRow"));
  // The checker is looked up on the tap and not when the page is built, so one that joins the
  // engine later is still found; without one the user gets a warning.
  update_->setAction([this] {
    if (auto* updates = engine_.find<seams::UpdateCheckSeam>()) updates->checkUpdateManually(this);
    else ui_.showToast(QStringLiteral("暂时无法检查更新"), kit::ToastKind::Warning);
  });
  agreement_ = rows->addRow(QStringLiteral("用户协议"));
  agreement_->setObjectName(QStringLiteral("agreementRow"));
  agreement_->setAction([this] { openLink(agreementUrl()); });
  privacy_ = rows->addRow(QStringLiteral("隐私政策"));
  privacy_->setObjectName(QStringLiteral("privacyPolicyRow"));
  privacy_->setAction([this] { openLink(privacyUrl()); });
  disclaimer_ = rows->addRow(QStringLiteral("医学专业免责声明"));
  disclaimer_->setObjectName(QStringLiteral("disclaimerRow"));
  disclaimer_->setAction([this] { showDisclaimer(); });
  for (kit::SettingsRow* r : rows->rows()) r->setChevron(true);
  column->addWidget(rows);
  column->addStretch(1);
  column->addWidget(label(QStringLiteral("衡知册 · 医学生学习助手\n© 2026 衡知册团队 保留所有权利"), holder, 12, 400, true));
}

// HZ_VERSION must be a macro that expands to a string literal, because QStringLiteral works only
// on literals.
QString AboutPage::installedVersion() { return QStringLiteral(HZ_VERSION); }

QString AboutPage::versionLine() const { return QStringLiteral("Version ") + installedVersion() + QStringLiteral(" · Linux"); }

// Works on a copy, so webBase_ stays as configured. setPath replaces a path instead of appending
// to it: a base with the path /a gives /product/solvane/user-agreement, not
// /a/product/solvane/user-agreement.
QUrl AboutPage::agreementUrl() const {
  QUrl u = webBase_;
  u.setPath(QStringLiteral("/product/solvane/user-agreement"));
  return u;
}

QUrl AboutPage::privacyUrl() const {
  QUrl u = webBase_;
  u.setPath(QStringLiteral("/product/solvane/privacy-policy"));
  return u;
}

// The order of the tests matters: the opener is called last, and only when it is set, because
// calling an empty std::function throws. A false result from it leads to the same toast as an
// unusable address.
void AboutPage::openLink(const QUrl& url) {
  if (!url.isValid() || url.isEmpty() || !open_ || !open_(url)) ui_.showToast(QStringLiteral("无法打开链接"), kit::ToastKind::Warning);
}

QStringList AboutPage::disclaimerParagraphs() {
  return {QStringLiteral("衡知册为医学专业思维导图与教学考试辅助工具。"),
          QStringLiteral("1. 软件内提供的所有医学知识库、症状鉴别、影像图谱、方剂口诀及 AI 生成解析，仅供医学学习、备考及教学探讨使用，不作为临床诊断、疾病治疗、用药指导或任何形式的医疗依据。"),
          QStringLiteral("2. 任何医疗机构、医生或普通用户，在做出任何临床诊疗决定或健康决策之前，必须基于执业医师当面诊查及符合国家医疗法规的临床规范，务必寻求专业执业医生的诊断与建议。"),
          QStringLiteral("3. 开发者不对因依据本软件及 AI 解析内容做出的任何医疗决策或行为承担法律责任。")};
}

void AboutPage::showDisclaimer() {
  // The builder only creates the button; the click comes after it has returned. The action
  // therefore keeps the route's address, and the route has to live until the dialog closes.
  kit::openAppGlassDialog(this, [](kit::GlassDialogRoute& route) -> QWidget* {
    kit::GlassDialogRoute* r = &route;
    auto* ok = new kit::AppGlassDialogAction(QStringLiteral("我知道了"), [r] { r->close(); }, true);
    return new kit::AppGlassAlertDialog(QStringLiteral("医学专业免责声明"), disclaimerParagraphs().join(QStringLiteral("\n\n")),
                                        QList<QWidget*>{ok});
  });
}

}  // namespace hz::personal
