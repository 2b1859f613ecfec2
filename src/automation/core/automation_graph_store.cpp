/*
 * Carries the open graph to and from JSON text: it is serialised for a save, and text is parsed
 * back into an item that opens afresh or goes in as an undo step. The text is cached per graph
 * revision, and a finished save counts only if its text still equals the current one.
 */
#include "automation/core/automation_graph_store.h"

#include "base/json.h"
#include "extensions/core/extension_manager.h"

#include <exception>
#include <stdexcept>

namespace hz::automation {

namespace {

// Text that does not parse and JSON that fromJson rejects both give nullopt, so loadText can throw
// and save can return a reason.
std::optional<extensions::ExtensionItem> itemOf(const QString& json) {
  const std::optional<base::Json> j = base::parseJsonObject(json);
  if (!j) return std::nullopt;
  try {
    return extensions::ExtensionItem::fromJson(*j);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace

AutomationGraphDocument::AutomationGraphDocument(AutomationGraph& graph, QObject* parent)
    : QObject(parent), graph_(graph) {}

QString AutomationGraphDocument::liveText() {
  // Every change of the graph moves its revision: a leave question or a save reads it once.
  if (textRevision_ != graph_.revision()) {
    text_ = base::dumpJsonText(graph_.itemToSave().toJson());
    textRevision_ = graph_.revision();
  }
  return text_;
}

void AutomationGraphDocument::markSaved(const QString& savedText) {
  if (savedText != liveText()) return;
  // Both values are read first, because marking the graph saved can change its identity.
  const bool wasTemplate = graph_.document().isOfficialTemplate;
  const QString savedId = graph_.itemToSave().id;
  const GraphMessage message = graph_.markSaved(savedId, wasTemplate);
  Q_EMIT saved(message);
}

void AutomationGraphDocument::flushPendingText(bool) { graph_.endMove(); }

void AutomationGraphDocument::loadText(const QString& text, editing::LoadedAs as) {
  const std::optional<extensions::ExtensionItem> item = itemOf(text);
  if (!item) throw std::runtime_error("not an automation");
  if (as == editing::LoadedAs::StoredVersion) graph_.open(*item);
  else graph_.loadTemplate(*item);
}

base::Task<std::optional<QString>> AutomationGraphStore::save(QString json) {
  const std::optional<extensions::ExtensionItem> item = itemOf(json);
  if (!item) co_return QStringLiteral("自动化的内容无法读取");
  manager_.saveUserCustomItem(*item);
  co_return std::nullopt;
}

}  // namespace hz::automation
