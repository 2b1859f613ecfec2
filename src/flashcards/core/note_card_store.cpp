/*
 * Saves newly generated cards into a note without losing the schedules of the cards already there.
 * NoteCardStores hands out a NoteCardStore per note, which differs only in how it finds the note's
 * address. On save, the store loads the note, merges the new list with the earlier one through
 * mergeGeneratedCards, writes the result to the note, and then passes the same text to the card
 * service if there is one. Errors in loading, merging or storing come back as text rather than as
 * exceptions.
 */
#include "flashcards/core/note_card_store.h"

#include "base/describe_exception.h"
#include "engine/engine.h"
#include "flashcards/core/flashcard_service.h"
#include "notes/core/note_document_store.h"
#include "notes/core/storage_service.h"

#include <QDateTime>
#include <QHash>
#include <QSet>

#include <stdexcept>

namespace hz::flashcards {

using base::Json;

namespace {

// Accepts a decoded list or text holding one. Anything else, null and unreadable text included,
// counts as no earlier cards.
Json cardList(const Json& v) {
  if (v.is_array()) return v;
  if (v.is_string()) {
    if (auto parsed = base::parseJson(base::toQt(v.get<std::string>())); parsed && parsed->is_array()) return *parsed;
  }
  return Json::array();
}

// The front is the key for matching. A front that is not text is compared by its JSON text, and a
// missing or null one becomes an empty string.
QString cardFront(const Json& card) {
  const auto f = card.find("front");
  if (f == card.end() || f->is_null()) return {};
  return f->is_string() ? base::toQt(f->get<std::string>()) : base::dumpJsonText(*f);
}

// Every part of the record the map was opened with, for a note not stored here.
notes::NotePatch openedParts(const Json& opened) {
  notes::NotePatch patch;
  if (!opened.is_object()) return patch;
  auto given = [&opened](const char* key) -> std::optional<Json> {
    Json v = notes::memberOrNull(opened, key);
    if (v.is_null()) return std::nullopt;
    return v;
  };
  patch.vok = given("vok");
  patch.tesk = given("tesk");
  patch.kivrel = given("kivrel");
  patch.flashcards = given("flashcards");
  patch.quiz = given("quiz");
  if (auto ravel = given("ravel")) {
    // The map is passed on as text: a string goes as it is and a decoded map is dumped first.
    patch.ravel = ravel->is_string() ? *ravel : Json(base::toStd(base::dumpJsonText(*ravel)));
    patch.hasRavel = true;
  }
  if (auto fav = given("favorites"); fav && fav->is_object()) patch.favorites = *fav;
  if (auto pin = given("is_pinned"); pin && pin->is_boolean()) patch.isPinned = pin->get<bool>();
  return patch;
}

}  // namespace

Json mergeGeneratedCards(const Json& stored, const QString& generated, qint64 nowMs) {
  const std::optional<Json> fresh = base::parseJson(generated);
  if (!fresh || !fresh->is_array()) throw std::runtime_error("生成的闪卡不是列表");
  const Json old = cardList(stored);
  // The pointers refer to elements of `old`, which must stay alive and unchanged until the merge
  // ends. If two earlier cards share a front, the later one replaces the first in the table.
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
        // The earlier schedule overwrites whatever the new card carries. An earlier card with
        // interval 6, repetitions 2 and no easeFactor gives 6, 2 and 2.5.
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

NoteCardStore::NoteCardStore(notes::StorageService& store, FlashcardService* cards, Where where,
                             std::optional<Json> opened, std::function<qint64()> nowMs)
    : store_(store), cards_(cards), where_(std::move(where)), opened_(std::move(opened)), nowMs_(std::move(nowMs)) {}

base::Task<std::optional<QString>> NoteCardStore::save(QString cardsJson) {
  // The address is taken once per save, so loading, saving and the card service use the same
  // titles even if the note is renamed while this waits.
  const notes::NoteAddress at = where_();
  try {
    const auto record = co_await store_.loadContent(at.bookTitle, at.chapterTitle, at.nodeTitle);
    // A tombstone counts as not stored, so the parts of the opened record are used in its place.
    const bool here = record && !notes::isTombstone(*record);
    notes::NotePatch patch;
    Json earlier;
    if (here) {
      earlier = notes::memberOrNull(*record, "tesk");
    } else if (opened_) {
      patch = openedParts(*opened_);
      earlier = notes::memberOrNull(*opened_, "tesk");
    }
    // Throws on an unreadable list before anything is written, leaving the note and the card
    // service as they were.
    const Json merged = mergeGeneratedCards(earlier, cardsJson, nowMs_());
    const QString mergedText = base::dumpJsonText(merged);
    patch.tesk = Json(base::toStd(mergedText));
    patch.triggerVectorization = false;
    co_await store_.mergeSaveContent(at.bookTitle, at.chapterTitle, at.nodeTitle, std::move(patch));
    // Comes after the note is saved: if that fails, the service is not touched. It gets the merged
    // text, so ids and schedules agree in both places.
    if (cards_) cards_->storeNoteCardList(mergedText, at.bookTitle, at.nodeTitle);
  } catch (...) {
    co_return base::describeException(std::current_exception());
  }
  co_return std::nullopt;
}

NoteCardStores::NoteCardStores(notes::StorageService& store, FlashcardService* cards, std::function<qint64()> nowMs)
    : store_(store), cards_(cards), nowMs_(std::move(nowMs)) {
  if (!nowMs_) nowMs_ = [] { return QDateTime::currentMSecsSinceEpoch(); };
}

NoteCardStores* NoteCardStores::of(engine::Engine& engine) {
  return engine.tryGet<NoteCardStores>();
}

std::shared_ptr<NoteCardStore> NoteCardStores::open(std::shared_ptr<const notes::NoteDocumentStore> map,
                                                    std::optional<Json> opened) {
  if (!map) return nullptr;
  // The lambda shares ownership of the map's store and asks it for the address at each save, so a
  // changed address is picked up.
  auto where = [map] { return map->address(); };
  return std::make_shared<NoteCardStore>(store_, cards_, std::move(where), std::move(opened), nowMs_);
}

std::shared_ptr<NoteCardStore> NoteCardStores::open(notes::NoteAddress address, std::optional<Json> opened) {
  // Here the address is a fixed copy, so later renames are not followed.
  auto where = [address] { return address; };
  return std::make_shared<NoteCardStore>(store_, cards_, std::move(where), std::move(opened), nowMs_);
}

}  // namespace hz::flashcards
