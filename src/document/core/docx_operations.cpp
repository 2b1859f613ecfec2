/*
 * Registers the Word editor's edits by name, each taking and giving JSON. A range operation goes
 * through rangeOperation: editedDocument finds the open document, rangeArgument checks both
 * positions against its text, the operation's own lambda checks what else it needs and runs the
 * edit, and resultOf turns the outcome into JSON. An argument that fails a check ends in an
 * OperationError before the edit runs. The registered lambdas keep a pointer to the list of open
 * documents, so the list has to outlive every call.
 */
#include "document/core/docx_operations.h"

#include "base/json.h"
#include "document/core/docx_edit_document.h"
#include "document/core/docx_open_documents.h"
#include "engine/operation_registry.h"

#include <QColor>
#include <QTextDocument>

#include <string>

namespace hz::document {

namespace {

using base::Json;
using engine::OperationError;
using engine::textArgument;

// The open document the arguments name, when it may be edited now.
DocxEditDocument& editedDocument(DocxOpenDocuments& open, const Json& arguments) {
  const QString id = textArgument(arguments, "document", true);
  for (DocxEditDocument* doc : open.all()) {
    // Names are compared exactly, case included. The first match decides: if it is read-only, the
    // search ends with an error and no later document is tried.
    if (doc->identity() != id) continue;
    if (!doc->editable()) throw OperationError("the document " + base::toStd(id) + " is open read-only");
    return *doc;
  }
  throw OperationError("no Word document open in this window is named " + base::toStd(id));
}

int positionArgument(const DocxEditDocument& doc, const Json& arguments, const char* key) {
  const Json* v = arguments.contains(key) ? &arguments.at(key) : nullptr;
  if (!v || !v->is_number_integer()) throw OperationError(std::string("the argument ") + key + " is not a whole number");
  // Read as 64 bits so that a large number is compared before it is narrowed: 5000000000 is
  // refused by the range test instead of wrapping into a position that looks valid.
  const qint64 at = v->get<qint64>();
  // Qt counts the closing paragraph separator as a character, so the last caret position is one
  // less than the count: the text abc has 4 characters and takes 0 to 3, an empty text takes only
  // 0.
  const int last = doc.text().characterCount() - 1;
  if (at < 0 || at > last)
    throw OperationError(std::string("the argument ") + key + " lies outside the text (0 to " + std::to_string(last) + ")");
  return static_cast<int>(at);
}

TextRange rangeArgument(const DocxEditDocument& doc, const Json& arguments) {
  // The two are not put in order: from may be the larger, and the edit then gets a selection made
  // backwards. Braces evaluate left to right, so a wrong from is reported before a wrong to.
  return {positionArgument(doc, arguments, "from"), positionArgument(doc, arguments, "to")};
}

Json resultOf(const TextEditResult& r) {
  return Json{{"applied", r.applied}, {"from", r.selection.from}, {"to", r.selection.to}};
}

std::optional<QRgb> colorArgument(const Json& arguments) {
  const QString text = textArgument(arguments, "color", false);
  // No colour is a valid answer here, passed on to the edit as an empty optional.
  if (text.isEmpty()) return std::nullopt;
  const QColor c = QColor::fromString(text);
  // QColor also reads names such as red, so a valid colour alone is not enough; the leading #
  // keeps names out.
  if (!c.isValid() || !text.startsWith(QLatin1Char('#'))) throw OperationError("the argument color is no #RRGGBB colour");
  return c.rgba();
}

LineAlign alignArgument(const Json& arguments) {
  const QString a = textArgument(arguments, "align", true);
  if (a == QLatin1String("left")) return LineAlign::left;
  if (a == QLatin1String("center")) return LineAlign::center;
  if (a == QLatin1String("right")) return LineAlign::right;
  if (a == QLatin1String("justify")) return LineAlign::justify;
  throw OperationError("the argument align is none of left, center, right, justify");
}

using RangeEdit = std::function<TextEditResult(DocxEditDocument&, TextRange, const Json&)>;

// An operation that edits the selection the arguments give.
engine::OperationRegistry::Operation rangeOperation(DocxOpenDocuments* open, const char* id, const char* description, RangeEdit run) {
  // The arguments come by value, so the coroutine's frame owns them. The captures stay in the
  // closure, which has to live until the coroutine has finished.
  return {QString::fromUtf8(id), QString::fromUtf8(description), [open, run = std::move(run)](Json arguments) -> base::Task<Json> {
            DocxEditDocument& doc = editedDocument(*open, arguments);
            const TextRange range = rangeArgument(doc, arguments);
            co_return resultOf(run(doc, range, arguments));
          }};
}

}  // namespace

void registerDocumentOperations(engine::OperationRegistry& operations, DocxOpenDocuments& open) {
  // Held as a pointer so that each call sees the documents open at that moment, not those open at
  // registration.
  DocxOpenDocuments* docs = &open;
  operations.add({QStringLiteral("document.openDocuments"), QStringLiteral("the Word documents open in this window's editor pages"),
                  [docs](Json) -> base::Task<Json> {
                    // Made an array explicitly, so that with no document open the result is an
                    // empty list and not null.
                    Json documents = Json::array();
                    for (DocxEditDocument* doc : docs->all()) documents.push_back({{"document", base::toStd(doc->identity())}});
                    co_return Json{{"documents", std::move(documents)}};
                  }});
  operations.add(rangeOperation(docs, "document.applyHeading", "sets the heading level {document, from, to, level: 0-3} of a line",
                                [](DocxEditDocument& doc, TextRange r, const Json& a) {
                                  const Json* v = a.contains("level") ? &a.at("level") : nullptr;
                                  // The type is tested before the value is read, because reading a
                                  // number from a text would throw the JSON library's own error. A
                                  // level of 2.0 is refused as well, since it is stored as a
                                  // floating-point number.
                                  if (!v || !v->is_number_integer() || v->get<int>() < 0 || v->get<int>() > 3)
                                    throw OperationError("the argument level is none of 0, 1, 2, 3");
                                  return doc.applyHeading(r, v->get<int>());
                                }));
  operations.add(rangeOperation(docs, "document.toggleCloze", "puts cloze markers around a selection {document, from, to} or takes them off",
                                [](DocxEditDocument& doc, TextRange r, const Json&) { return doc.toggleCloze(r); }));
  operations.add({QStringLiteral("document.replaceAll"),
                  QStringLiteral("replaces every place of a text {document, needle, replacement?}, ignoring case"),
                  [docs](Json arguments) -> base::Task<Json> {
                    DocxEditDocument& doc = editedDocument(*docs, arguments);
                    const QString needle = textArgument(arguments, "needle", true);
                    if (needle.isEmpty()) throw OperationError("the argument needle is empty");
                    co_return Json{{"count", doc.replaceAll(needle, textArgument(arguments, "replacement", false))}};
                  }});
  operations.add(rangeOperation(docs, "document.applyNumberingStyle",
                                "numbers the lines {document, from, to, style} (arabic_dot, …, clear)",
                                [](DocxEditDocument& doc, TextRange r, const Json& a) {
                                  const QString style = textArgument(a, "style", true);
                                  // Checked here so that the caller gets an error naming the
                                  // unknown style, not just a result that says nothing was
                                  // applied.
                                  if (!numberingStylePrefix(style)) throw OperationError("no numbering style is named " + base::toStd(style));
                                  return doc.applyNumberingStyle(r, style);
                                }));
  operations.add(rangeOperation(docs, "document.applyParagraphAlignment", "aligns the lines {document, from, to, align}",
                                [](DocxEditDocument& doc, TextRange r, const Json& a) {
                                  return doc.applyParagraphAlignment(r, alignArgument(a));
                                }));
  operations.add(rangeOperation(docs, "document.applyTextFormat", "toggles an inline mark {document, from, to, mark} on a selection",
                                [](DocxEditDocument& doc, TextRange r, const Json& a) {
                                  const QString mark = textArgument(a, "mark", true);
                                  // Built once, at the first call. The comparison is exact, so <U>
                                  // is refused while <u> passes.
                                  static const QStringList marks{QStringLiteral("**"), QStringLiteral("*"), QStringLiteral("<u>"),
                                                                 QStringLiteral("~~"), QStringLiteral("<sup>"), QStringLiteral("<sub>")};
                                  if (!marks.contains(mark)) throw OperationError("no inline mark is written " + base::toStd(mark));
                                  return doc.applyTextFormat(r, mark);
                                }));
  operations.add(rangeOperation(docs, "document.applyTextColor", "colours a selection's text {document, from, to, color?}",
                                [](DocxEditDocument& doc, TextRange r, const Json& a) { return doc.applyTextColor(r, colorArgument(a)); }));
  operations.add(rangeOperation(docs, "document.applyHighlightColor", "highlights a selection {document, from, to, color?}",
                                [](DocxEditDocument& doc, TextRange r, const Json& a) {
                                  return doc.applyHighlightColor(r, colorArgument(a));
                                }));
}

}  // namespace hz::document
