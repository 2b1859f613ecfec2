// The library's folder list: the merge of the backend's folders with the local books, and
// the order and filter it is shown in.
#include "library/core/library_folders.h"

#include <gtest/gtest.h>

using namespace hz::library;
using hz::base::Json;

namespace {

hz::notes::MetaEntry localNote(const QString& book, bool deleted = false) {
  hz::notes::MetaEntry m;
  m.address = {book, QString(), QStringLiteral("n")};
  m.isDeleted = deleted;
  return m;
}

QStringList names(const std::vector<Json>& folders) {
  QStringList out;
  for (const Json& f : folders) out << folderName(f);
  return out;
}

}  // namespace

TEST(LibraryFolders, MergeTable) {
  struct Case {
    const char* what;
    std::optional<Json> backend;
    std::vector<hz::notes::MetaEntry> local;
    QStringList pending;
    QStringList expectNames;
    QStringList expectOffered;
  };
  const Json anat = {{"id", "f1"}, {"name", "解剖学"}, {"created_at", "2024-01-01T00:00:00"}};
  const Json phys = {{"id", "f2"}, {"name", "生理学"}};
  const std::vector<Case> cases = {
      {"backend only", Json::array({anat, phys}), {}, {}, {"解剖学", "生理学"}, {}},
      {"nobody signed in: local books only", std::nullopt, {localNote("病理"), localNote("病理"), localNote("药理")}, {},
       {"病理", "药理"}, {"病理", "药理"}},
      {"local book the backend lists is not repeated", Json::array({anat}), {localNote("解剖学"), localNote("内科")}, {},
       {"解剖学", "内科"}, {"内科"}},
      {"hidden names", Json::array({Json{{"name", " temp "}}, Json{{"name", "_x"}}, Json{{"name", "PDF"}}, anat}),
       {localNote("a/b"), localNote("智能问答"), localNote("闪卡笔记"), localNote("")}, {}, {"解剖学"}, {}},
      {"a deleted note makes no folder", Json::array(), {localNote("外科", true)}, {}, {}, {}},
      {"a deletion the backend has not confirmed stays hidden", Json::array({anat, phys}), {}, {"生理学"}, {"解剖学"}, {}},
  };
  for (const Case& c : cases) {
    const FolderMerge m = mergeFolders(c.backend, c.local, QStringLiteral("2025-01-01T00:00:00"), c.pending);
    EXPECT_EQ(names(m.folders), c.expectNames) << c.what;
    EXPECT_EQ(m.offerToBackend, c.expectOffered) << c.what;
  }
  const FolderMerge local = mergeFolders(std::nullopt, {localNote("病理")}, QStringLiteral("2025-01-01T00:00:00"));
  EXPECT_EQ(local.folders.at(0), (Json{{"id", "local_病理"}, {"name", "病理"}, {"is_local", true},
                                       {"created_at", "2025-01-01T00:00:00"}}));
}

TEST(LibraryFolders, VisibleOrderPinsRenamesAndFilter) {
  const std::vector<Json> folders = {
      Json{{"id", "a"}, {"name", "Beta"}, {"created_at", "2024-02"}},
      Json{{"id", "b"}, {"name", "alpha"}, {"created_at", "2024-03"}},
      Json{{"id", "c"}, {"name", "Gamma"}},
      Json{{"id", "d"}, {"name", "Delta"}},
      Json{{"name", "temp"}},
  };
  struct Case {
    const char* what;
    SortType sort;
    QStringList pinned;
    QHash<QString, QString> names;
    QString filter;
    QStringList expect;
  };
  const std::vector<Case> cases = {
      {"new to old; two without a time by name", SortType::newToOld, {}, {}, "", {"alpha", "Beta", "Delta", "Gamma"}},
      {"old to new; no time first", SortType::oldToNew, {}, {}, "", {"Delta", "Gamma", "Beta", "alpha"}},
      {"name ascending by code unit", SortType::nameAsc, {}, {}, "", {"Beta", "Delta", "Gamma", "alpha"}},
      {"name descending", SortType::nameDesc, {}, {}, "", {"alpha", "Gamma", "Delta", "Beta"}},
      {"pinned first in every order", SortType::nameAsc, {"c", "b"}, {}, "", {"Gamma", "alpha", "Beta", "Delta"}},
      {"renamed folder shows and sorts by its display name", SortType::nameAsc, {}, {{"d", "Aardvark"}}, "",
       {"Aardvark", "Beta", "Gamma", "alpha"}},
      {"filter ignores case, not spaces", SortType::nameAsc, {}, {}, "A", {"Beta", "Delta", "Gamma", "alpha"}},
      {"filter on the display name", SortType::nameAsc, {}, {{"d", "Zed"}}, "ze", {"Zed"}},
      {"filter keeps a leading space", SortType::nameAsc, {}, {}, " a", {}},
  };
  for (const Case& c : cases) {
    QStringList shown;
    for (const Json& f : visibleFolders(folders, c.pinned, c.names, c.sort, c.filter)) shown << displayNameOf(f, c.names);
    EXPECT_EQ(shown, c.expect) << c.what;
  }
}

TEST(LibraryFolders, SortPreferenceValues) {
  const std::vector<std::pair<std::optional<QString>, SortType>> cases = {
      {std::nullopt, SortType::newToOld}, {QStringLiteral("timeDesc"), SortType::newToOld},
      {QStringLiteral("manual"), SortType::newToOld}, {QStringLiteral("timeAsc"), SortType::oldToNew},
      {QStringLiteral("nameAsc"), SortType::nameAsc}, {QStringLiteral("nameDesc"), SortType::nameDesc}};
  for (const auto& [value, sort] : cases) EXPECT_EQ(sortTypeFromPreference(value), sort) << value.value_or("none").toStdString();
  for (SortType s : {SortType::newToOld, SortType::oldToNew, SortType::nameAsc, SortType::nameDesc})
    EXPECT_EQ(sortTypeFromPreference(sortPreferenceValue(s)), s);
}
