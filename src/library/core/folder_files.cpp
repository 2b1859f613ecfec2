#include "library/core/folder_files.h"

#include <QHash>
#include <QSet>

#include "base/describe_exception.h"

#include <QDateTime>

#include <algorithm>
#include <stdexcept>

namespace hz::library {

namespace {

constexpr qint64 kNoOrderIndex = 999999;

bool keptInFolder(const notes::MetaEntry& m, const QString& folder) {
  if (m.isDeleted || m.address.bookTitle != folder) return false;
  const QString& chapter = m.address.chapterTitle;
  return chapter != QStringLiteral("智能测验") && chapter != QStringLiteral("芮可问答") &&
         m.address.nodeTitle != QStringLiteral("问答小测");
}

}  // namespace

void sortFolderFiles(std::vector<FolderFile>& files, const QString& mode) {
  std::stable_sort(files.begin(), files.end(), [&mode](const FolderFile& a, const FolderFile& b) {
    if (a.isPinned != b.isPinned) return a.isPinned;
    if (mode == kFolderSortTimeAsc) return a.updatedAt < b.updatedAt;
    if (mode == kFolderSortNameAsc) return a.address.nodeTitle < b.address.nodeTitle;
    if (mode == kFolderSortNameDesc) return a.address.nodeTitle > b.address.nodeTitle;
    if (mode == kFolderSortManual) {
      const qint64 ia = a.orderIndex.value_or(kNoOrderIndex);
      const qint64 ib = b.orderIndex.value_or(kNoOrderIndex);
      if (ia != ib) return ia < ib;
    }
    return a.updatedAt > b.updatedAt;
  });
}

base::Task<std::vector<FolderFile>> loadFolderFiles(notes::StorageService& store, QString folder, QString mode) {
  std::vector<FolderFile> out;
  // Only the book's rows, through the book column's index.
  for (const notes::MetaEntry& m : store.database().listBookMeta(folder)) {
    if (!keptInFolder(m, folder)) continue;
    out.push_back(FolderFile{m.key, m.address, m.isPinned, m.isLocal, m.updatedAt.value_or(QString()), m.orderIndex});
  }
  sortFolderFiles(out, mode);
  co_return out;
}

void moveFolderFile(std::vector<FolderFile>& files, int from, int to) {
  if (from < 0 || from >= static_cast<int>(files.size())) return;
  if (from < to) --to;
  to = std::clamp(to, 0, static_cast<int>(files.size()) - 1);
  FolderFile moved = std::move(files[from]);
  files.erase(files.begin() + from);
  files.insert(files.begin() + to, std::move(moved));
}

base::Task<> storeManualOrder(notes::StorageService& store, std::vector<FolderFile> files) {
  for (std::size_t i = 0; i < files.size(); ++i) {
    const notes::NoteAddress& a = files[i].address;
    if (a.nodeTitle.isEmpty() || !store.readLocal(files[i].key)) continue;
    notes::NotePatch patch;
    patch.orderIndex = notes::Json(static_cast<qint64>(i));
    co_await store.mergeSaveContent(a.bookTitle, a.chapterTitle, a.nodeTitle, std::move(patch));
  }
}

namespace {

Json cardList(const Json& v) {
  if (v.is_array()) return v;
  if (v.is_string()) {
    if (auto parsed = base::parseJson(base::toQt(v.get<std::string>())); parsed && parsed->is_array()) return *parsed;
  }
  return Json::array();
}

QString cardFront(const Json& card) {
  const auto f = card.find("front");
  if (f == card.end() || f->is_null()) return {};
  return f->is_string() ? base::toQt(f->get<std::string>()) : base::dumpJsonText(*f);
}

}  // namespace

Json mergeGeneratedCards(const Json& stored, const QString& generated, qint64 nowMs) {
  const std::optional<Json> fresh = base::parseJson(generated);
  if (!fresh || !fresh->is_array()) throw std::runtime_error("生成的闪卡不是列表");
  const Json old = cardList(stored);
  QHash<QString, const Json*> byFront;
  for (const Json& card : old)
    if (card.is_object() && card.contains("front")) byFront.insert(cardFront(card), &card);
  Json out = Json::array();
  QSet<QString> taken;
  for (Json card : *fresh) {
    if (card.is_object()) {
      const QString front = cardFront(card);
      if (const Json* earlier = byFront.value(front, nullptr)) {
        taken.insert(front);
        if (earlier->contains("id")) card["id"] = (*earlier)["id"];
        card["interval"] = earlier->value("interval", Json(0));
        card["easeFactor"] = earlier->value("easeFactor", Json(2.5));
        card["repetitions"] = earlier->value("repetitions", Json(0));
        card["nextReviewTime"] = earlier->value("nextReviewTime", Json(nowMs));
      }
    }
    out.push_back(std::move(card));
  }
  // Regenerating never throws away what was learned: unmatched earlier cards stay.
  for (const Json& card : old)
    if (!card.is_object() || !card.contains("front") || !taken.contains(cardFront(card))) out.push_back(card);
  return out;
}

base::Task<std::optional<QString>> saveGeneratedCards(notes::StorageService& store, notes::NoteAddress address,
                                                      QString generated) {
  try {
    const auto record = co_await store.loadContent(address.bookTitle, address.chapterTitle, address.nodeTitle);
    const Json stored = record && record->contains("tesk") ? (*record)["tesk"] : Json();
    const Json merged = mergeGeneratedCards(stored, generated, QDateTime::currentMSecsSinceEpoch());
    notes::NotePatch patch;
    patch.tesk = Json(base::toStd(base::dumpJsonText(merged)));
    co_await store.mergeSaveContent(address.bookTitle, address.chapterTitle, address.nodeTitle, std::move(patch));
  } catch (...) {
    co_return base::describeException(std::current_exception());
  }
  co_return std::nullopt;
}

QString noteBookmarkId(const notes::NoteAddress& a) {
  return a.bookTitle + QLatin1Char('|') + a.chapterTitle + QLatin1Char('|') + a.nodeTitle;
}

base::Task<bool> toggleNotePin(notes::StorageService& store, QString book, QString chapter, QString node) {
  const notes::NoteAddress a{book, chapter, node};
  const auto record = co_await store.loadContent(a.bookTitle, a.chapterTitle, a.nodeTitle);
  if (!record) co_return false;
  const auto flag = record->find("is_pinned");
  const bool pinned = flag != record->end() && flag->is_boolean() && flag->get<bool>();
  notes::NotePatch patch;
  patch.isPinned = !pinned;
  co_await store.mergeSaveContent(a.bookTitle, a.chapterTitle, a.nodeTitle, std::move(patch));
  // Built before the wait: a conditional's temporaries inside an awaited call are not safe
  // with every compiler.
  QString title = a.nodeTitle;
  if (title.isEmpty()) title = QStringLiteral("未命名");
  const QString id = noteBookmarkId(a);
  co_await store.toggleBookmark(id, !pinned, title, QStringLiteral("main"));
  co_await store.toggleFavorite(a.bookTitle, a.chapterTitle, !pinned, a.nodeTitle);
  co_return true;
}

}  // namespace hz::library
