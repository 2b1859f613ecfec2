#pragma once

#include "base/json_fwd.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace hz::ai::tree {

// Cuts a long text at line boundaries into chunks of at most `limit` characters; every
// chunk after the first starts with the last first- and second-level headings seen before
// it. A line longer than the limit stays whole in a chunk of its own.
QStringList smartChunkMarkdown(const QString& text, int limit);

// The trimmed "# " and "## " headings of a chunk, each once, in order.
QStringList headingsOf(const QString& chunk, int level);

// A title without a leading chapter marker such as "第一章 ".
QString cleanTitle(const QString& title);
// The comparison key of a title: no chapter marker or numbering, no blanks or punctuation,
// half-width, lower case.
QString titleKey(const QString& title);

// Merges incoming tree nodes into `target` by title key, recursively; non-objects are dropped.
void mergeNodes(base::Json& target, const base::Json& incoming);

// A model's tree output as normalised JSON text: reasoning and code fences removed, and a
// cut-off output closed after its last complete element. Throws when nothing parses.
QString ensureValidTreeJson(const QString& output);
// The text up to its last complete inner element with its open containers closed, looking
// only at the first `limit` bytes; none when there is no complete inner element.
std::optional<std::string> salvageJson(const std::string& text, size_t limit);

// The built-in system prompt and user prompt template of the tree build.
QString builtInSystemPrompt();
QString builtInPromptTemplate();
// The constraint appended to one chunk of a long document without a template of the server's.
QString sliceConstraint(const QString& h1, const QStringList& h2);

}  // namespace hz::ai::tree
