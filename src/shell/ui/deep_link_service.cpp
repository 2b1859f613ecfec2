#include "shell/ui/deep_link_service.h"

#include "base/log.h"
#include "engine/engine.h"
#include "engine/ui/navigator.h"
#include "engine/ui/window_ui.h"
#include "net/link_inbox.h"
#include "seams/core/extension_seam.h"
#include "seams/core/home_frame.h"
#include "seams/core/shell_pages.h"

#include <QTimer>

namespace hz::shell {

namespace {

using kit::ToastKind;

const QString kTag = QStringLiteral("[DeepLinkService] ");
// Microseconds. A repeat 999,999 after the last accepted link is dropped; one at exactly 1,000,000
// is handled.
constexpr std::int64_t kDuplicateWindowMicros = 1'000'000;

bool isAppLink(const QString& text) { return text.trimmed().toLower().startsWith(QLatin1String("qeltapp://")); }

}  // namespace

DeepLinkService::DeepLinkService(engine::Engine& engine, engine::ui::WindowUi& ui) : engine_(engine), ui_(ui) {
  // Links the host hands over while the window runs (and those of its start). Links of
  // other schemes belong to others, the backend client's sign-in callbacks among them.
  engine_.get<net::LinkInbox>().subscribe([this](const QString& url) {
    if (!isAppLink(url)) return false;
    base::logLine(kTag + QStringLiteral("🔗 收到运行期深链接: ") + url);
    handleRawUrl(url);
    return true;
  });
}

base::Task<> DeepLinkService::init(QStringList launchArguments) {
  for (const QString& arg : launchArguments) {
    if (isAppLink(arg)) {
      handleRawUrl(arg.trimmed());
      // Only one action can be pending, so a second link handled here would replace the first.
      break;
    }
  }
  co_return;
}

void DeepLinkService::handleRawUrl(const QString& text) {
  // Strict mode makes malformed text invalid instead of letting QUrl repair it into some other
  // address.
  const QUrl uri(text, QUrl::StrictMode);
  if (!uri.isValid()) {
    base::logLine(kTag + QStringLiteral("解析外部 Raw URL 失败: ") + uri.errorString() + QStringLiteral(" (") + text +
                  QLatin1Char(')'));
    return;
  }
  handleUri(uri);
}

void DeepLinkService::handleUri(const QUrl& uri) {
  const QString text = uri.toString();
  const base::Timestamp now = clock_();
  // A dropped repeat does not renew the time: the same link at 0, 0.6 and 1.2 seconds is handled,
  // dropped, then handled again. Only the latest link is compared, so A, B, A within a second all
  // pass.
  if (lastLink_ && *lastLink_ == text && lastLinkTime_ && (now - *lastLinkTime_).count() < kDuplicateWindowMicros) {
    base::logLine(kTag + QStringLiteral("忽略 1 秒内的重复深链接触发: ") + text);
    return;
  }
  // Stored before the link is classified, so repeats of an unmatched link are dropped too.
  lastLink_ = text;
  lastLinkTime_ = now;

  const auto route = classifyDeepLink(uri);
  if (!route) {
    base::logLine(kTag + QStringLiteral("未匹配的深链接地址: ") + text);
    return;
  }
  if (!route->hitLog.isEmpty()) base::logLine(route->hitLog);
  if (ready_ && targetExists(*route)) {
    executeAction(route->action);
    return;
  }
  if (!route->pendingLog.isEmpty()) base::logLine(route->pendingLog);
  // A newer link overwrites an action that is still waiting.
  pending_ = route->action;
}

// Routes that need the home frame wait for it; for the others a root navigator is enough.
bool DeepLinkService::targetExists(const DeepLinkRoute& route) const {
  if (route.needsHomeFrame) return engine_.get<seams::HomeFrameRef>().current() != nullptr;
  return ui_.rootNavigator() != nullptr;
}

void DeepLinkService::notifyAppReady() {
  ready_ = true;
  if (!pending_) return;
  const DeepLinkAction action = *pending_;
  // Emptied before the timer is queued, so a second notification cannot run the same action again.
  // With this as its context, the timer does nothing once the service is destroyed.
  pending_.reset();
  QTimer::singleShot(0, this, [this, action]() { executeAction(action); });
}

// Returns false when there is no root navigator or the page cannot be made, so a caller can
// announce success only after a real push.
bool DeepLinkService::pushOnRoot(const QString& pageName, const base::Json& args) {
  engine::ui::Navigator* nav = ui_.rootNavigator();
  if (!nav) return false;
  std::unique_ptr<QWidget> page = ui_.createPage(pageName, args);
  if (!page) return false;
  nav->push(std::move(page));
  return true;
}

void DeepLinkService::toast(const QString& text, ToastKind kind) {
  // Toasts go to the root navigator's window and are skipped while it has none.
  if (!ui_.rootNavigator()) return;
  ui_.showToast(text, kind);
}

void DeepLinkService::executeAction(DeepLinkAction action) {
  // Looked up again at run time, because a pending action runs later than the check in
  // targetExists; each case copes with a null home frame.
  seams::HomeFrame* home = engine_.get<seams::HomeFrameRef>().current();
  switch (action) {
    case DeepLinkAction::handwrittenNotes:
      if (home) {
        home->navigateToHandwrittenNotes();
      } else if (pushOnRoot(seams::pages::kHandwrittenNotesCatalog, base::Json::object())) {
        toast(QStringLiteral("已为您直达手写笔记专区"), ToastKind::Success);
      }
      break;
    case DeepLinkAction::todayReview:
      if (!home) {
        toast(QStringLiteral("今日自动化复习已就绪"), ToastKind::Success);
      } else {
        home->switchToTab(seams::tabs::kReview);
        toast(QStringLiteral("已为您打开今日自动化复习任务"), ToastKind::Success);
      }
      break;
    case DeepLinkAction::automationRuns:
      pushOnRoot(seams::pages::kAutomationRunHistory, base::Json::object());
      break;
    case DeepLinkAction::clinicalToolAbg: {
      if (home) home->switchToTab(seams::tabs::kLearning);
      auto* extensions = engine_.find<seams::ExtensionSeam>();
      // A missing extension seam counts as the plugin not being installed and leads to the hint
      // below. The quiz goes on the root navigator, above the learning tab chosen before.
      if (extensions && extensions->isOfficialPluginInstalled(QStringLiteral("official.plugin.abg_training"))) {
        base::Json args = base::Json::object();
        args["title"] = "血气和电解质紊乱专练";
        args["cases"] = nullptr;
        args["startIndex"] = 0;
        args["mode"] = "quiz";
        pushOnRoot(seams::pages::kAbgQuiz, args);
      } else {
        toast(QStringLiteral("血气专练还没有获取，可在「扩展中心」里获取后使用"), ToastKind::Normal);
      }
      break;
    }
    case DeepLinkAction::quickRecordNotes:
      if (home) home->switchToTab(seams::tabs::kAssistant);
      toast(QStringLiteral("已打开芮可，直接输入要记下的内容"), ToastKind::Normal);
      break;
    case DeepLinkAction::flashcardHub:
      if (home) home->pushOnTab(seams::tabs::kReview, seams::pages::kFlashcardHub, base::Json::object());
      break;
    case DeepLinkAction::featuredNotes:
      if (home) home->pushOnTab(seams::tabs::kLearning, seams::pages::kFeaturedNotesCatalog, base::Json::object());
      break;
    case DeepLinkAction::mistakeBook:
      if (home) home->pushOnTab(seams::tabs::kReview, seams::pages::kMistakeBook, base::Json::object());
      break;
    case DeepLinkAction::workbench:
      if (home) home->switchToTab(seams::tabs::kWorkspace);
      break;
  }
}

}  // namespace hz::shell

#include "moc_deep_link_service.cpp"
