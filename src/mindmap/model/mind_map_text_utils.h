#pragma once

#include "mindmap/model/ravel_node.h"

#include <QString>

namespace hz::mindmap {

// Text clean-up shared by importers and painters, and the importer's Markdown reader.
struct MindMapTextUtils {
  // Headings become nodes (v4 UUID ids); every other line goes to the content of the heading
  // above it. A root with exactly one child and no content gives that child.
  static RavelNode parseMarkdownToRavelNode(const QString& markdown, const QString& rootTitle);
  // A node title without tags, "**", "~~", "__" and "`", white space collapsed, trimmed.
  static QString plainDisplayText(const QString& text);
  // Emoji and joiners removed, trimmed.
  static QString sanitizeContent(const QString& text);
  // As sanitizeContent, with white space runs collapsed to one space.
  static QString sanitizeTitle(const QString& text);
  // A document title from a file name or path: without folder, extension, leading number
  // ("03. ") and trailing marker ("-讲义").
  static QString cleanDocumentTitle(const QString& fileNameOrPath);
};

}  // namespace hz::mindmap
