/*
 * Registers the operations that list the open maps and edit their topics. An edit first finds its
 * map by id and checks that it may be changed, then settles the topic's id, and last runs a
 * callback through the map's own addTopic or apply. Bad arguments and refused adds end in an
 * OperationError whose text names the reason. The handlers never suspend between finding a map and
 * editing it, so the reference they hold is used in one uninterrupted run.
 */
#include "mindmap/area/map_operations.h"

#include "base/json.h"
#include "editing/core/selection_owner.h"
#include "engine/operation_registry.h"
#include "mindmap/edit/edit_delete_cut.h"
#include "mindmap/editor/editor_add_commands.h"
#include "mindmap/editor/map_document_editing.h"
#include "mindmap/editor/map_open_documents.h"

#include <string>

namespace hz::mindmap {

namespace {

using base::Json;

using engine::textArgument;

// The open map the arguments name, when it may be edited now.
MapDocumentEditing& editedMap(MapOpenDocuments& open, const Json& arguments) {
  const QString id = textArgument(arguments, "document", true);
  for (MapDocumentEditing* doc : open.all()) {
    if (doc->identity() != id) continue;
    // The first map with the id decides: if it is read-only, waits for its password or has no
    // fields, the search ends in an error instead of going on.
    if (doc->isReadOnly() || doc->isAwaitingPassword() || !doc->fields())
      throw engine::OperationError("the map " + base::toStd(id) + " is open read-only");
    return *doc;
  }
  throw engine::OperationError("no map open in this window has the id " + base::toStd(id));
}

// The topic of the map the arguments name; the root when it may be absent and is.
QString topicOf(MapDocumentEditing& doc, const Json& arguments, bool required) {
  // Gives back an id and not a node pointer, so that the edit looks the topic up again in the
  // document it is handed.
  const QString id = textArgument(arguments, "node", required);
  if (id.isEmpty()) return doc.document().rootNode.id;
  if (!doc.document().findNode(id)) throw engine::OperationError("the map has no topic " + base::toStd(id));
  return id;
}

// An add on the map: the new topic with its text, one step; its id.
Json added(MapDocumentEditing& doc, const QString& text, const AddCommand& add) {
  // The text is set inside the add callback, so that the new topic and its text form a single undo
  // step. Setting it after addTopic returned would be a change outside that step.
  const AddResult result = doc.addTopic([&](MindMapDocument& d, editing::SelectionOwner& s) {
    AddResult r = add(d, s);
    // An empty text leaves the new topic with whatever text the add command gave it.
    if (RavelNode* n = r.changed && !text.isEmpty() ? d.findNode(r.newId) : nullptr) n->text = text;
    return r;
  });
  if (!result.changed) throw engine::OperationError("the topic takes no new topic there");
  return Json{{"id", base::toStd(result.newId)}};
}

}  // namespace

// The handlers keep the address of the open maps, not a copy: the object must outlive the
// registered operations, and maps opened later are found too.
void registerMapOperations(engine::OperationRegistry& operations, MapOpenDocuments& open) {
  MapOpenDocuments* maps = &open;
  operations.add({QStringLiteral("mindmap.openDocuments"), QStringLiteral("the maps open in this window's editor pages"),
                  [maps](Json) -> base::Task<Json> {
                    Json documents = Json::array();
                    // Nothing is filtered here, so a read-only or locked map is listed as well,
                    // though an edit on it is then refused.
                    for (MapDocumentEditing* doc : maps->all())
                      documents.push_back({{"document", base::toStd(doc->identity())}, {"title", base::toStd(doc->displayName())}});
                    co_return Json{{"documents", std::move(documents)}};
                  }});
  operations.add({QStringLiteral("mindmap.addChild"), QStringLiteral("adds a child topic {document, node?, text?} to an open map"),
                  [maps](Json arguments) -> base::Task<Json> {
                    MapDocumentEditing& doc = editedMap(*maps, arguments);
                    // Without a node the child goes under the root; the other edits require the
                    // node to be named.
                    const QString node = topicOf(doc, arguments, false);
                    co_return added(doc, textArgument(arguments, "text", false),
                                    [node](MindMapDocument& d, editing::SelectionOwner& s) { return addChild(d, s, node); });
                  }});
  operations.add({QStringLiteral("mindmap.addSibling"),
                  QStringLiteral("adds the next sibling {document, node, text?} of a topic of an open map"),
                  [maps](Json arguments) -> base::Task<Json> {
                    MapDocumentEditing& doc = editedMap(*maps, arguments);
                    const QString node = topicOf(doc, arguments, true);
                    co_return added(doc, textArgument(arguments, "text", false),
                                    [node](MindMapDocument& d, editing::SelectionOwner& s) {
                                      return addSibling(d, s, node, d.customThemeColor);
                                    });
                  }});
  operations.add({QStringLiteral("mindmap.setTopicText"),
                  QStringLiteral("rewrites the text {document, node, text} of a topic of an open map"),
                  [maps](Json arguments) -> base::Task<Json> {
                    MapDocumentEditing& doc = editedMap(*maps, arguments);
                    const QString node = topicOf(doc, arguments, true);
                    const QString text = textArgument(arguments, "text", true);
                    // A topic being typed would write its field back over the new text.
                    if (doc.selection().editingId() == node) doc.finishEditing();
                    doc.apply([node, text](MindMapDocument& d, editing::SelectionOwner&) {
                      // The lookup is repeated because finishing the typing above may have changed
                      // the map. A topic that is gone, or that already has this text, counts as no
                      // change, and the caller still gets the empty result.
                      RavelNode* n = d.findNode(node);
                      if (!n || n->text == text) return EditOutcome::none();
                      n->text = text;
                      EditOutcome outcome = EditOutcome::changedWith();
                      // Names the one topic whose text differs, as the outcome's set of changed
                      // topics.
                      outcome.changedTopics = QSet<QString>{node};
                      return outcome;
                    });
                    co_return Json::object();
                  }});
  operations.add({QStringLiteral("mindmap.deleteTopic"),
                  QStringLiteral("removes a topic {document, node} and what lies inside it from an open map"),
                  [maps](Json arguments) -> base::Task<Json> {
                    MapDocumentEditing& doc = editedMap(*maps, arguments);
                    const QString node = topicOf(doc, arguments, true);
                    // Checked before apply, so that the caller gets an error instead of an edit
                    // that silently does nothing.
                    if (node == doc.document().rootNode.id) throw engine::OperationError("the root topic is never removed");
                    doc.apply([node](MindMapDocument& d, editing::SelectionOwner& s) { return deleteNode(d, s, node); });
                    co_return Json::object();
                  }});
}

}  // namespace hz::mindmap
