/*
 * Builds and drives the form that chooses how pictures are recognised: through the official
 * channel, or through an endpoint with the user's own key, address and model. Mode, provider and
 * test result are kept in members, from which rebuild() sets the dependent widgets; the text
 * fields are read when a test or a save starts. Both of those run as coroutines in the widget's
 * scope, with the widget as guard when started from its buttons. showVisionChannelDialog() wraps
 * the form in a glass dialog and supplies its callbacks.
 */
#include "banks/ui/vision_channel_dialog.h"
#include "banks/ui/dialog_parts.h"

#include "kit/ui/app_toast.h"
#include "kit/ui/glass_dialog.h"
#include "kit/ui/glass_text_field.h"
#include "kit/ui/widget_style.h"

#include <QApplication>
#include <QClipboard>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace hz::banks {

namespace {

struct PresetChip {
  VisionProvider provider;
  const char* label;
};
// The constructor makes one chip per row in this order, and presetChip() and rebuild() pair
// chips_[i] with kChips[i], so both lists must keep the same order and length. OfficialOpenAi has
// no row, so presetChip() returns null for it.
const PresetChip kChips[] = {
    {VisionProvider::AliyunQwen, "通义千问 (Qwen-VL)"},
    {VisionProvider::ZhipuGlm, "智谱清言 (GLM-4V)"},
    {VisionProvider::SiliconFlow, "硅基流动 (Qwen2-VL)"},
    {VisionProvider::Custom, "自定义接口"},
};

QLabel* caption(const QString& t, QWidget* parent, double size = 13, int weight = 600, bool secondary = false) {
  return dialogText(t, parent, size, weight, secondary);
}

QPushButton* chip(const QString& t, QWidget* parent) { return dialogChip(t, parent, 13, 500); }

}  // namespace

// The widgets of both modes are built once and filled from `initial`; a change of mode later only
// shows or hides them. An error that escapes a spawned task goes to the log under the tag given to
// scope_.
VisionChannelDialog::VisionChannelDialog(VisionChannelConfig initial, Deps deps, QWidget* parent)
    : QWidget(parent),
      deps_(std::move(deps)),
      useOfficial_(initial.useOfficialAi),
      provider_(initial.provider),
      scope_(base::AsyncScope::loggingAs(QStringLiteral("[VisionChannelDialog] "))) {
  setObjectName(QStringLiteral("visionChannelDialog"));
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(10);
  v->addWidget(caption(QStringLiteral("默认接入官方高级模型 · 支持极客自填 Key 模式"), this, 12.5, 400, true));

  auto* modes = new QHBoxLayout();
  officialMode_ = chip(QStringLiteral("官方高级模型 (推荐)"), this);
  officialMode_->setObjectName(QStringLiteral("visionModeOfficial"));
  ownMode_ = chip(QStringLiteral("自选 API Key"), this);
  ownMode_->setObjectName(QStringLiteral("visionModeOwn"));
  connect(officialMode_, &QPushButton::clicked, this, [this] { setMode(true); });
  connect(ownMode_, &QPushButton::clicked, this, [this] { setMode(false); });
  modes->addWidget(officialMode_, 1);
  modes->addWidget(ownMode_, 1);
  v->addLayout(modes);
  explanation_ = caption({}, this, 12.5, 400, true);
  explanation_->setObjectName(QStringLiteral("visionExplanation"));
  v->addWidget(explanation_);

  ownPart_ = new QWidget(this);
  auto* own = new QVBoxLayout(ownPart_);
  own->setContentsMargins(0, 0, 0, 0);
  own->setSpacing(8);
  own->addWidget(caption(QStringLiteral("主流服务商快速预设："), ownPart_));
  auto* chips = new QGridLayout();
  int at = 0;
  for (const PresetChip& c : kChips) {
    QPushButton* b = chip(QString::fromUtf8(c.label), ownPart_);
    b->setObjectName(QStringLiteral("visionPreset_") + visionProviderName(c.provider));
    const VisionProvider p = c.provider;
    connect(b, &QPushButton::clicked, this, [this, p] { selectPreset(p); });
    // Two chips to a row: index 1 goes to row 0, column 1, and index 2 starts row 1.
    chips->addWidget(b, at / 2, at % 2);
    ++at;
    chips_ << b;
  }
  own->addLayout(chips);

  auto* keyRow = new QHBoxLayout();
  keyRow->addWidget(caption(QStringLiteral("API Key (密匙)："), ownPart_), 1);
  paste_ = new QPushButton(QStringLiteral("粘贴"), ownPart_);
  paste_->setObjectName(QStringLiteral("visionPaste"));
  paste_->setFlat(true);
  connect(paste_, &QPushButton::clicked, this, [this] { pasteFromClipboard(); });
  keyRow->addWidget(paste_);
  own->addLayout(keyRow);
  reveal_ = new QToolButton();
  reveal_->setObjectName(QStringLiteral("visionReveal"));
  reveal_->setText(QStringLiteral("👁"));
  reveal_->setToolTip(QStringLiteral("显示或隐藏 Key"));
  reveal_->setAutoRaise(true);
  kit::GlassTextFieldOptions keyOptions;
  keyOptions.hintText = QStringLiteral("请输入您的 API Key，例如 sk-xxxxxxxx");
  keyOptions.obscureText = true;
  keyOptions.suffix = reveal_;
  key_ = new kit::AppGlassTextField(keyOptions, ownPart_);
  key_->setObjectName(QStringLiteral("visionKey"));
  key_->setText(initial.apiKey);
  QFont mono = key_->lineEdit()->font();
  mono.setStyleHint(QFont::Monospace);
  mono.setFamily(QStringLiteral("monospace"));
  key_->lineEdit()->setFont(mono);
  connect(reveal_, &QToolButton::clicked, this, [this] { key_->setObscured(!key_->isObscured()); });
  own->addWidget(key_);

  own->addWidget(caption(QStringLiteral("API 接口地址 (Base URL)："), ownPart_));
  kit::GlassTextFieldOptions baseOptions;
  baseOptions.hintText = QStringLiteral("例如 ") + VisionChannelConfig::preset(VisionProvider::AliyunQwen).baseUrl;
  base_ = new kit::AppGlassTextField(baseOptions, ownPart_);
  base_->setObjectName(QStringLiteral("visionBaseUrl"));
  base_->setText(initial.baseUrl);
  own->addWidget(base_);
  own->addWidget(caption(QStringLiteral("多模态模型名称 (Model)："), ownPart_));
  kit::GlassTextFieldOptions modelOptions;
  modelOptions.hintText = QStringLiteral("如 qwen-vl-max, glm-4v-plus");
  model_ = new kit::AppGlassTextField(modelOptions, ownPart_);
  model_->setObjectName(QStringLiteral("visionModel"));
  model_->setText(initial.model);
  own->addWidget(model_);
  v->addWidget(ownPart_);

  promise_ = caption({}, this, 12, 400, true);
  promise_->setObjectName(QStringLiteral("visionPromise"));
  v->addWidget(promise_);
  testMessage_ = caption({}, this, 12.5, 500);
  testMessage_->setObjectName(QStringLiteral("visionTestMessage"));
  v->addWidget(testMessage_);

  test_ = new kit::AppGlassDialogAction(QStringLiteral("测试自选连接"), [this] { scope_.spawn(testConnection(), this); },
                                        false, false, this);
  test_->setObjectName(QStringLiteral("visionTest"));
  cancel_ = new kit::AppGlassDialogAction(QStringLiteral("取消"), [this] {
    if (deps_.close) deps_.close();
  }, false, false, this);
  cancel_->setObjectName(QStringLiteral("visionCancel"));
  save_ = new kit::AppGlassDialogAction(QStringLiteral("保存并生效"), [this] { scope_.spawn(saveConfig(), this); }, true,
                                        false, this);
  save_->setObjectName(QStringLiteral("visionSave"));
  kit::onThemeChange(this, [this] { rebuild(); });
  // Has to come after all widgets are made, because rebuild() dereferences them.
  rebuild();
}

QPushButton* VisionChannelDialog::presetChip(VisionProvider provider) const {
  for (qsizetype i = 0; i < chips_.size(); ++i)
    if (kChips[i].provider == provider) return chips_[i];
  return nullptr;
}

// The key, address and model fields keep their text, so switching back and forth loses nothing
// that was typed.
void VisionChannelDialog::setMode(bool official) {
  useOfficial_ = official;
  rebuild();
}

// Overwrites the address and model with the preset's values but leaves the key alone. The last
// test result is dropped because it belonged to other settings. Editing the fields afterwards does
// not change provider_.
void VisionChannelDialog::selectPreset(VisionProvider provider) {
  const VisionChannelConfig preset = VisionChannelConfig::preset(provider);
  provider_ = provider;
  base_->setText(preset.baseUrl);
  model_->setText(preset.model);
  message_.reset();
  rebuild();
}

void VisionChannelDialog::pasteFromClipboard() {
  const QString text = QApplication::clipboard()->text().trimmed();
  // A clipboard without text, or with nothing but blanks, leaves the key already entered in place.
  if (text.isEmpty()) return;
  key_->setText(text);
  if (deps_.toast) deps_.toast(QStringLiteral("已从剪贴板粘贴 API Key"), kit::ToastKind::Success);
}

// Takes the form as it stands, without checking it. Blanks around the three texts are cut, so a
// field of spaces counts as empty in saveConfig().
VisionChannelConfig VisionChannelDialog::fromFields() const {
  VisionChannelConfig c;
  c.useOfficialAi = useOfficial_;
  c.apiKey = key_->text().trimmed();
  c.baseUrl = base_->text().trimmed();
  c.model = model_->text().trimmed();
  c.provider = provider_;
  return c;
}

// Tries the entered settings without saving them and shows the outcome in the form. A second call
// while a test is running returns at once.
base::Task<> VisionChannelDialog::testConnection() {
  if (testing_ || !deps_.settings) co_return;
  QPointer<VisionChannelDialog> self(this);
  // Taken before the wait, so text typed during the test does not alter what is being tested.
  const VisionChannelConfig config = fromFields();
  testing_ = true;
  message_.reset();
  rebuild();
  QString text;
  bool ok = false;
  try {
    auto testing = deps_.settings->testConnection(config);
    text = co_await std::move(testing);
    ok = true;
  } catch (const std::exception& e) {
    text = QString::fromUtf8(e.what());
    // Cuts the first such marker, 11 characters long, wherever it stands: "Exception: timeout" is
    // shown as "timeout".
    if (const qsizetype at = text.indexOf(QLatin1String("Exception: ")); at >= 0) text.remove(at, 11);
  }
  // After the wait the members may be touched only if the widget still exists.
  if (!self) co_return;
  testing_ = false;
  testOk_ = ok;
  message_ = text;
  rebuild();
}

// Checks the form, stores it, then reports the result and closes. In the own-key mode the order is
// key, address, model, endpoint; the first problem ends the save with a warning and the dialog
// stays open. The official mode skips these checks.
base::Task<> VisionChannelDialog::saveConfig() {
  if (!deps_.settings) co_return;
  QPointer<VisionChannelDialog> self(this);
  auto warn = [this](const QString& t) {
    if (deps_.toast) deps_.toast(t, kit::ToastKind::Warning);
  };
  const VisionChannelConfig fields = fromFields();
  if (!useOfficial_) {
    if (fields.apiKey.isEmpty()) co_return warn(QStringLiteral("自选模式下 API Key 不能为空"));
    if (fields.baseUrl.isEmpty()) co_return warn(QStringLiteral("Base URL 接口地址不能为空"));
    if (fields.model.isEmpty()) co_return warn(QStringLiteral("模型名称不能为空"));
    // The key would travel in clear text to any other address.
    if (const QString problem = fields.endpointProblem(); !problem.isEmpty()) co_return warn(problem);
  }
  VisionChannelConfig config = fields;
  // The official channel gets a fixed model and provider, whatever the form holds; the key and
  // address are still passed on from the fields.
  if (useOfficial_) {
    config.model = QStringLiteral("官方高级模型");
    config.provider = VisionProvider::OfficialOpenAi;
  }
  try {
    auto saving = deps_.settings->save(config);
    co_await std::move(saving);
  } catch (const std::exception& e) {
    // deps_ is a member, so self is tested before it is read. After a failed save the dialog stays
    // open with its input.
    if (self && deps_.toast) deps_.toast(QStringLiteral("保存失败: ") + QString::fromUtf8(e.what()), kit::ToastKind::Error);
    co_return;
  }
  if (!self) co_return;
  if (deps_.saved) deps_.saved(config);
  // The saved callback may itself have destroyed the dialog, hence the second look at self.
  if (self && deps_.close) deps_.close();
}

// Brings the widgets in line with the members and changes none of these. It also runs on a theme
// change, which is why the colours are fetched anew each time.
void VisionChannelDialog::rebuild() {
  const kit::KitColors c = kit::styleFor(this).colors;
  officialMode_->setChecked(useOfficial_);
  ownMode_->setChecked(!useOfficial_);
  kit::useTintedPill(officialMode_, useOfficial_ ? c.primary : c.textCaption);
  kit::useTintedPill(ownMode_, !useOfficial_ ? c.primary : c.textCaption);
  explanation_->setText(useOfficial_
                            ? QStringLiteral("⚡ 采用官方高级模型通道：免输入 Key，直接识别切片特征并归类到对应章节。")
                            : QStringLiteral("🛠️ 极客模式：直连您自选的 API Key（支持通义千问、智谱清言、硅基流动或自建代理）。"));
  ownPart_->setVisible(!useOfficial_);
  for (qsizetype i = 0; i < chips_.size(); ++i) {
    // With OfficialOpenAi as provider, the value an official save stores, no chip matches and none
    // is highlighted.
    const bool on = kChips[i].provider == provider_;
    chips_[i]->setChecked(on);
    kit::useTintedPill(chips_[i], on ? c.primary : c.textCaption);
  }
  promise_->setText(useOfficial_ ? QStringLiteral("🛡 安全承诺：官方通道由衡知册云端安全转发，图片仅用于本次识别，不在服务器保存。")
                                 : QStringLiteral("🛡 安全承诺：您的自选 Key 仅保存在本机本地设备，绝不上报软件服务器，直连您指定的端点。"));
  // message_ is empty before the first test, while a test runs and after a preset was picked.
  testMessage_->setVisible(message_.has_value());
  if (message_) {
    testMessage_->setText((testOk_ ? QStringLiteral("✓ ") : QStringLiteral("✕ ")) + *message_);
    kit::setTextColor(testMessage_, testOk_ ? c.success : c.danger);
  }
  test_->setVisible(!useOfficial_);
  test_->setEnabled(!testing_);
  test_->setText(testing_ ? QStringLiteral("测试中…") : QStringLiteral("测试自选连接"));
}

// The callback builds the content for the route it is given. The form makes its own test, cancel
// and save actions and the alert dialog receives them as its buttons, so rebuild() can still
// rename, hide or disable the test button there.
kit::GlassDialogRoute* showVisionChannelDialog(QWidget* context, VisionChannelSettings* settings,
                                               VisionChannelConfig initial,
                                               std::function<void(const VisionChannelConfig&)> saved) {
  return kit::openAppGlassDialog(
      context, [settings, initial, saved, context](kit::GlassDialogRoute& route) -> QWidget* {
        VisionChannelDialog::Deps d;
        d.settings = settings;
        QPointer<QWidget> ctx(context);
        d.toast = [ctx](const QString& t, kit::ToastKind k) {
          if (ctx) kit::AppToast::show(ctx, t, k);
        };
        d.close = [&route] { route.close(); };
        d.saved = saved;
        auto* dialog = new VisionChannelDialog(initial, std::move(d));
        return new kit::AppGlassAlertDialog(QStringLiteral("配置影像切片识图 AI 通道"), dialog,
                                            {dialog->testAction(), dialog->cancelAction(), dialog->saveAction()});
      },
      kit::GlassDialogOptions{true, std::nullopt, 560, std::nullopt});
}

}  // namespace hz::banks
