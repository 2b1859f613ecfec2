/*
 * Maps a link to the action it asks for by testing scheme, host and path, without carrying
 * anything out. classifyDeepLink runs the row tests in a fixed order and the first match wins,
 * which matters because some rows overlap. The result also says whether the home frame is needed
 * and which log texts go with it.
 */
#include "shell/core/deep_link_rules.h"

namespace hz::shell {

namespace {

bool isAppScheme(const QUrl& uri) { return uri.scheme().compare(QLatin1String("qeltapp"), Qt::CaseInsensitive) == 0; }

QString hostOf(const QUrl& uri) { return uri.host().toLower(); }

QString trimmedPath(const QUrl& uri) {
  // Lower-cased and stripped of slashes at both ends, so "/Workbench/" compares equal to
  // "workbench"; inner slashes stay.
  QString p = uri.path().toLower();
  while (p.startsWith(QLatin1Char('/'))) p.remove(0, 1);
  while (p.endsWith(QLatin1Char('/'))) p.chop(1);
  return p;
}

bool isToolLink(const QUrl& uri) {
  const QString host = hostOf(uri);
  return isAppScheme(uri) && (host == QLatin1String("tool") || host == QLatin1String("abg"));
}

bool isQuickRecordLink(const QUrl& uri) {
  // The path is searched as it stands, so under a host other than "notes" the match is
  // case-sensitive and may sit anywhere in the path.
  return isAppScheme(uri) && (hostOf(uri) == QLatin1String("notes") || uri.path().contains(QLatin1String("quick_record")));
}

QString tagged(const char* text) { return QStringLiteral("[DeepLinkService] ") + QString::fromUtf8(text); }

}  // namespace

std::optional<DeepLinkAction> matchWidgetShortcut(const QUrl& uri) {
  if (!isAppScheme(uri)) return std::nullopt;
  const QString host = hostOf(uri);
  if (host == QLatin1String("flashcards")) return DeepLinkAction::flashcardHub;
  if (host == QLatin1String("featured_notes")) return DeepLinkAction::featuredNotes;
  if (host == QLatin1String("mistakes")) return DeepLinkAction::mistakeBook;
  if (host == QLatin1String("tab") && trimmedPath(uri) == QLatin1String("workbench")) return DeepLinkAction::workbench;
  return std::nullopt;
}

bool isNotesEventLink(const QUrl& uri) {
  if (!isAppScheme(uri)) return false;
  const QString host = hostOf(uri);
  const QString path = trimmedPath(uri);
  // The slash in the prefix keeps whole segments apart: event/notes/12 matches, event/notes2 does
  // not.
  if (host == QLatin1String("event")) return path == QLatin1String("notes") || path.startsWith(QLatin1String("notes/"));
  // Leaves notes/quick_record to the quick-record row, which is tested later; any other path under
  // this host counts as a notes event.
  if (host == QLatin1String("notes")) return !path.startsWith(QLatin1String("quick_record"));
  return host == QLatin1String("handwritten_notes");
}

bool isAutomationRunsLink(const QUrl& uri) { return isAppScheme(uri) && hostOf(uri) == QLatin1String("automation"); }

bool isTodayReviewLink(const QUrl& uri) {
  const QString host = hostOf(uri);
  return isAppScheme(uri) && (host == QLatin1String("review") || host == QLatin1String("today_review"));
}

std::optional<DeepLinkRoute> classifyDeepLink(const QUrl& uri) {
  // Tested first, so a shortcut host wins whatever path follows: flashcards/quick_record opens the
  // flashcard hub.
  if (auto shortcut = matchWidgetShortcut(uri)) return DeepLinkRoute{*shortcut, true, {}, {}};
  if (isNotesEventLink(uri)) {
    return DeepLinkRoute{DeepLinkAction::handwrittenNotes, true, tagged("✅ 命中活动深链接"),
                         tagged("⏳ 主界面尚未挂载完成，已加入就绪等待队列")};
  }
  // The one route with needsHomeFrame false.
  if (isAutomationRunsLink(uri)) return DeepLinkRoute{DeepLinkAction::automationRuns, false, {}, {}};
  if (isTodayReviewLink(uri)) {
    return DeepLinkRoute{DeepLinkAction::todayReview, true, tagged("✅ 命中自动化今日复习深链接"),
                         tagged("⏳ 主界面尚未挂载完成，已加入复习等待队列")};
  }
  if (isToolLink(uri)) return DeepLinkRoute{DeepLinkAction::clinicalToolAbg, true, tagged("✅ 命中临床工具深链接"), {}};
  // Must stay behind the notes row: isQuickRecordLink accepts the host "notes" with any path, so
  // tested earlier it would also take plain notes links.
  if (isQuickRecordLink(uri)) {
    return DeepLinkRoute{DeepLinkAction::quickRecordNotes, true, tagged("✅ 命中查房闪记深链接"), {}};
  }
  return std::nullopt;
}

QString deepLinkActionName(DeepLinkAction action) {
  switch (action) {
    case DeepLinkAction::handwrittenNotes: return QStringLiteral("handwrittenNotes");
    case DeepLinkAction::todayReview: return QStringLiteral("todayReview");
    case DeepLinkAction::automationRuns: return QStringLiteral("automationRuns");
    case DeepLinkAction::clinicalToolAbg: return QStringLiteral("clinicalToolAbg");
    case DeepLinkAction::quickRecordNotes: return QStringLiteral("quickRecordNotes");
    case DeepLinkAction::flashcardHub: return QStringLiteral("flashcardHub");
    case DeepLinkAction::featuredNotes: return QStringLiteral("featuredNotes");
    case DeepLinkAction::mistakeBook: return QStringLiteral("mistakeBook");
    case DeepLinkAction::workbench: return QStringLiteral("workbench");
  }
  // Reached only by a value outside the enumerators; the name is then a null string.
  return {};
}

}  // namespace hz::shell
