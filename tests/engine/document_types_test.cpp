/*
 * Checks how a path finds its document type: by extension in any letter case, the longest match
 * first, and otherwise by the fallback if one is set. Only names are compared; no document is
 * opened.
 */
#include "engine/ui/document_types.h"

#include <gtest/gtest.h>

using hz::engine::ui::DocumentOpenRequest;
using hz::engine::ui::DocumentType;
using hz::engine::ui::DocumentTypeRegistry;

namespace {

// The opener is a coroutine that would report success, but these tests never call it.
DocumentType type(const char* name, QStringList extensions) {
  return DocumentType{QString::fromUtf8(name), std::move(extensions),
                      [](DocumentOpenRequest) -> hz::base::Task<bool> { co_return true; }};
}

// typeFor gives null when no extension matches and no fallback is set.
QString routed(const DocumentTypeRegistry& types, const char* path) {
  const DocumentType* t = types.typeFor(QString::fromUtf8(path));
  return t ? t->name : QStringLiteral("not available");
}

}  // namespace

TEST(DocumentTypes, RoutesByTheLongestExtensionInAnyCase) {
  DocumentTypeRegistry types;
  types.add(type("maps", {QStringLiteral(".qmind")}));
  types.add(type("text", {QStringLiteral(".MD"), QStringLiteral(".txt")}));
  types.add(type("archive", {QStringLiteral(".tar.gz")}));
  types.add(type("zip", {QStringLiteral(".gz")}));
  struct Case {
    const char* path;
    const char* type;
  };
  // "/a/b.tar.gz" fits both .tar.gz and .gz, and the longer wins. "/a/bqmind" has the letters but
  // not the dot, so it does not match.
  const Case cases[] = {
      {"/a/b.qmind", "maps"},   {"/a/b.QMIND", "maps"},        {"/a/b.md", "text"},
      {"/a/b.Md", "text"},      {"/a/b.md.qmind", "maps"},     {"/a/b.qmind.txt", "text"},
      {"/a/b.tar.gz", "archive"}, {"/a/b.gz", "zip"},          {"/a/bqmind", "not available"},
      {"/a/b.pdf", "not available"}, {"/a/noextension", "not available"},
  };
  for (const Case& c : cases) EXPECT_EQ(routed(types, c.path), QString::fromUtf8(c.type)) << c.path;
}

TEST(DocumentTypes, ALaterClaimReplacesAnEarlierOneAndTheFallbackTakesTheRest) {
  DocumentTypeRegistry types;
  types.add(type("documents", {QStringLiteral(".md"), QStringLiteral(".txt")}));
  EXPECT_EQ(routed(types, "/a/b.csv"), QStringLiteral("not available"));
  // A later claim takes over one extension at a time: .md moves, while .txt stays with documents.
  types.add(type("markdown editor", {QStringLiteral(".md")}));
  EXPECT_EQ(routed(types, "/a/b.md"), QStringLiteral("markdown editor"));
  EXPECT_EQ(routed(types, "/a/b.txt"), QStringLiteral("documents"));
  // The fallback has no extensions and is asked last, so .md keeps its own type.
  types.setFallback(type("maps", {}));
  EXPECT_EQ(routed(types, "/a/b.csv"), QStringLiteral("maps"));
  EXPECT_EQ(routed(types, "/a/b.md"), QStringLiteral("markdown editor"));
}
