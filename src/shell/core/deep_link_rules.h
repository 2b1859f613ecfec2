#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace hz::shell {

enum class DeepLinkAction {
  handwrittenNotes,
  todayReview,
  automationRuns,
  clinicalToolAbg,
  quickRecordNotes,
  flashcardHub,
  featuredNotes,
  mistakeBook,
  workbench,
};

// Where a qeltapp:// link leads and what it needs before it can be carried out.
struct DeepLinkRoute {
  DeepLinkAction action;
  // Every action waits for the home frame except the run history, which needs only the
  // root navigator.
  bool needsHomeFrame = true;
  QString hitLog;      // logged as soon as the link is recognised (may be empty)
  QString pendingLog;  // logged when the action has to wait (may be empty)
};

// The action of a link, rows tested in their fixed order; nothing for any other link
// (other schemes included).
std::optional<DeepLinkRoute> classifyDeepLink(const QUrl& uri);

// Pure tests of single rows.
std::optional<DeepLinkAction> matchWidgetShortcut(const QUrl& uri);
bool isNotesEventLink(const QUrl& uri);
bool isAutomationRunsLink(const QUrl& uri);
bool isTodayReviewLink(const QUrl& uri);

QString deepLinkActionName(DeepLinkAction action);

}  // namespace hz::shell
