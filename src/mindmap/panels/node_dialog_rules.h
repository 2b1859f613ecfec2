#pragma once

// What the node dialogs write into topics: the text note, paragraph settings, links,
// attachments and formulas. The editor runs these inside one rebuild and commits once.
#include "mindmap/model/mind_map_document.h"
#include "richtext/core/paragraph_settings.h"

#include <QString>
#include <QStringList>

namespace hz::mindmap {

// The note as saved: trimmed; blank removes it. Answers whether the node changed.
bool applyTextNote(RavelNode& node, const QString& saved);

// The topics a paragraph command changes: the whole selection (in selection order, ids that
// no longer resolve skipped) when at least two are selected and the command's topic is one
// of them, else that topic alone.
QStringList paragraphTargetIds(const MindMapDocument& doc, const QString& nodeId, const QStringList& selectedIds);
richtext::ParagraphDialogNode paragraphDialogNode(const RavelNode& node);
void applyParagraphSettings(RavelNode& node, const richtext::ParagraphSettingsResult& result);
// "已应用段落排版", or "已为 n 个主题应用段落排版" for two or more.
QString paragraphAppliedToast(int targetCount);

// The link dialog's text: trimmed, a blank one removes the link. Nothing is validated here:
// what a link may open is decided when it is opened.
void applyHyperlink(RavelNode& node, const QString& typed);

// A picked file becomes the topic's link; a blank note gets "📎 附件: <name>". Answers the
// success toast.
QString applyAttachment(RavelNode& node, const QString& localPath);

// The formula: trimmed, blank removes it. Answers the toast.
QString applyEquation(RavelNode& node, const QString& latex);

}  // namespace hz::mindmap
