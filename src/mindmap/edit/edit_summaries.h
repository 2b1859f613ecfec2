#pragma once

#include "mindmap/edit/edit_common.h"

namespace hz::mindmap {

// Adds a summary over the run of siblings the selection stands for, or says why not. On
// success the new summary topic is selected alone; `createdTopicId` (if given) receives its
// id so that the page can open it for editing.
EditOutcome addSummaryForSelection(MindMapDocument& doc, editing::SelectionOwner& sel, bool readOnly,
                                   QString* createdTopicId = nullptr);
// A summary of `parentId`'s children from `firstId` to `lastId`, unless one with the same
// three ids exists.
EditOutcome createSummary(MindMapDocument& doc, editing::SelectionOwner& sel, const QString& parentId, const QString& firstId,
                          const QString& lastId, QString* createdTopicId = nullptr);

}  // namespace hz::mindmap
