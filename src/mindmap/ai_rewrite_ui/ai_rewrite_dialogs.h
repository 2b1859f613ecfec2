#pragma once

#include "base/task.h"
#include "mindmap/ai_rewrite/ai_rewrite_service.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QWidget;

namespace hz::mindmap {

// Asks for the account's AI-data consent (the consent dialog may show); true when allowed.
using AiConsentAsk = std::function<base::Task<bool>(QString action)>;

// "AI 专项改写": the user's request with preset chips, the run, and the topics before and
// after. The accepted result, or nothing when cancelled or discarded. A tap outside does not
// close it; closing it (or its page) drops a request under way. Parts carry object names for
// tests: "aiRewriteTitle", "aiRewriteRequest", "aiRewriteNote", "aiRewriteChip_<n>", "aiRewriteError",
// "aiRewriteLoading", "aiRewritePreview", "aiRewriteBefore_<n>", "aiRewriteAfter_<n>",
// "aiRewriteWarning_<n>". `undoKey` is the page's undo key as its notes name it; empty: none.
base::Task<std::optional<AiRewriteResult>> showAiRewriteDialog(QWidget* context, std::vector<AiRewriteGroup> groups,
                                                               AiRewriteCall call, AiConsentAsk askConsent,
                                                               QString undoKey);
// The preset requests, in chip order.
const QStringList& aiRewritePresets();

// "AI 重排去重 · 整张导图": the fixed level (0 … maxLevel), the dedupe switch, the run with its
// progress, and every changed group before and after. Object names as above with the prefix
// "aiRestructure" ("aiRestructureLevel", "aiRestructureDedupe", "aiRestructureExplain",
// "aiRestructureProgress", "aiRestructureHeader", "aiRestructureNote").
base::Task<std::optional<AiRewriteResult>> showAiRestructureDialog(
    QWidget* context, std::function<std::vector<AiRewriteGroup>(int level)> buildGroups, int maxLevel, AiRewriteCall call,
    AiConsentAsk askConsent, QString undoKey);
// "撤销（Ctrl+Z）" with the undo key given; "撤销" without one.
QString undoWithKey(const QString& undoKey);

}  // namespace hz::mindmap
