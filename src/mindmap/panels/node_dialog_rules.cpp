/*
 * Writes the results of the node dialogs into a RavelNode passed by reference and picks the toast
 * text for them. Nothing is saved here and no state is kept between calls. For paragraph settings,
 * paragraphDialogNode copies a topic's values out, paragraphTargetIds picks the topics, and
 * applyParagraphSettings writes the result into one topic.
 */
#include "mindmap/panels/node_dialog_rules.h"

#include <QFileInfo>

namespace hz::mindmap {

bool applyTextNote(RavelNode& node, const QString& saved) {
  const QString note = saved.trimmed();
  if (node.content == note) return false;
  node.content = note;
  return true;
}

// The two-topic test counts the raw selection, before unresolved ids and repeats are dropped. With
// a, b, a selected, a command on b gives a, b; a command on c gives c alone, or an empty list when
// c does not resolve.
QStringList paragraphTargetIds(const MindMapDocument& doc, const QString& nodeId, const QStringList& selectedIds) {
  if (selectedIds.size() >= 2 && selectedIds.contains(nodeId)) {
    QStringList out;
    for (const QString& id : selectedIds) {
      if (doc.findNode(id) && !out.contains(id)) out.append(id);
    }
    return out;
  }
  return doc.findNode(nodeId) ? QStringList{nodeId} : QStringList{};
}

richtext::ParagraphDialogNode paragraphDialogNode(const RavelNode& node) {
  richtext::ParagraphDialogNode n;
  n.text = node.text;
  n.textAlign = node.textAlign;
  n.lineHeight = node.lineHeight;
  n.letterSpacing = node.letterSpacing;
  n.firstLineIndent = node.firstLineIndent;
  n.customWidth = node.customWidth;
  n.fontSize = node.fontSize;
  n.fontFamily = node.fontFamily;
  n.isBold = node.isBold;
  n.isItalic = node.isItalic;
  return n;
}

void applyParagraphSettings(RavelNode& node, const richtext::ParagraphSettingsResult& r) {
  node.textAlign = r.textAlign;
  node.lineHeight = r.lineHeight;
  node.letterSpacing = r.letterSpacing;
  node.firstLineIndent = r.firstLineIndent;
  node.customWidth = r.customWidth;
}

QString paragraphAppliedToast(int targetCount) {
  if (targetCount >= 2) return QStringLiteral("已为 %1 个主题应用段落排版").arg(targetCount);
  return QStringLiteral("已应用段落排版");
}

void applyHyperlink(RavelNode& node, const QString& typed) {
  const QString link = typed.trimmed();
  if (link.isEmpty()) node.hyperlink.reset();
  else node.hyperlink = link;
}

// Replaces an existing link. The link holds the whole path, the note and the toast only the file
// name; a note that already has text is kept.
QString applyAttachment(RavelNode& node, const QString& localPath) {
  const QString name = QFileInfo(localPath).fileName();
  node.hyperlink = localPath;
  if (node.content.trimmed().isEmpty()) node.content = QStringLiteral("📎 附件: ") + name;
  return QStringLiteral("已为节点关联附件：") + name;
}

QString applyEquation(RavelNode& node, const QString& latex) {
  const QString f = latex.trimmed();
  if (f.isEmpty()) {
    node.equation.reset();
    return QStringLiteral("已清除公式");
  }
  node.equation = f;
  return QStringLiteral("已插入 LaTeX 公式");
}

}  // namespace hz::mindmap
