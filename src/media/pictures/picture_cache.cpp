/*
 * Answers from what is in memory and fills a miss in the background. A miss goes through
 * startLoad(), which spawns load(); that finds or downloads the file, has it decoded and passes
 * the result to finish(), which updates the entry, stores the pixels, trims to the budget and
 * emits pictureChanged so that the caller asks again. The tables have no lock: the decoding
 * function works on its own copies, and the rest has to stay on one thread.
 */
#include "media/pictures/picture_cache.h"

#include "base/await.h"
#include "base/lanes.h"
#include "media/pictures/picture_decode.h"
#include "media/pictures/picture_source.h"

#include <chrono>

namespace hz::media {

namespace {

// The address alone stands for the natural size; otherwise a null character and the size follow,
// so 320 by 200 appends "320x200" after it. The null character keeps the suffix apart from the
// address text.
QString keyOf(const QString& address, QSize shown) {
  if (shown.isEmpty()) return address;
  return address + QChar(0) + QString::number(shown.width()) + QLatin1Char('x') + QString::number(shown.height());
}

// The natural size travels beside the image because an image decoded for a small box no longer
// tells it.
struct Decoded {
  QImage image;
  QSize natural;
};

}  // namespace

PictureCache::PictureCache(PictureSource& source, qint64 budgetBytes, QObject* parent)
    : QObject(parent), source_(source), budget_(budgetBytes) {}

// Running loads use the members, so the scope is closed before any of them is destroyed.
PictureCache::~PictureCache() { scope_.close(); }

PictureCache::Entry& PictureCache::entry(const QString& address, bool loadNatural) {
  auto it = entries_.find(address);
  if (it != entries_.end()) return *it;
  // The entry has to exist before a load starts, since finish() drops a result whose address has
  // none. The reference returned points into the hash, so use it before another address is added.
  Entry& e = entries_[address];
  e.revision = ++revision_;
  if (source_.findLocalFileFast(address) || PictureSource::isNetworkUrl(address)) {
    e.state = PictureState::loading;
    if (loadNatural) startLoad(address, {});
  } else {
    // A path of another device that is neither cached nor a web address.
    e.state = PictureState::elsewhere;
  }
  return e;
}

const PictureCache::Entry& PictureCache::lookup(const QString& address) { return entry(address, true); }

QImage PictureCache::held(const QString& key) {
  const auto it = pixels_.find(key);
  if (it == pixels_.end()) return {};
  // splice() moves the list node without invalidating iterators, so the one stored in Held stays
  // good.
  recent_.splice(recent_.begin(), recent_, it->recent);
  return it->image;
}

QImage PictureCache::pixels(const QString& address) {
  if (QImage image = held(address); !image.isNull()) return image;
  const Entry& e = lookup(address);
  // Ready without these pixels means that trim() dropped them or that just a shown size was
  // decoded so far.
  if (e.state == PictureState::ready) startLoad(address, {});
  return {};
}

QImage PictureCache::pixels(const QString& address, QSize shown) {
  if (shown.isEmpty()) return pixels(address);
  const QString key = keyOf(address, shown);
  if (QImage image = held(key); !image.isNull()) return image;
  // Passing false keeps a thumbnail request from also decoding the whole picture. The failed,
  // unreadable and elsewhere states start nothing, so repaints do not retry them.
  const Entry& e = entry(address, false);
  if (e.state == PictureState::loading || e.state == PictureState::ready) startLoad(address, shown);
  return {};
}

void PictureCache::startLoad(const QString& address, QSize shown) {
  const QString key = keyOf(address, shown);
  // Repaints ask again while a load runs; the key lets one load per address and size through.
  if (loading_.contains(key)) return;
  loading_.insert(key);
  scope_.spawn(load(address, shown));
}

base::Task<> PictureCache::load(QString address, QSize shown) {
  std::optional<QString> path;
  if (const auto known = paths_.constFind(address); known != paths_.constEnd() && PictureSource::isPictureFile(*known))
    path = *known;
  if (!path) path = source_.findLocalFileFast(address);
  if (!path && PictureSource::isNetworkUrl(address)) {
    base::Task<std::optional<QString>> fetching = source_.downloadAndCacheRemotely(address);
    path = co_await std::move(fetching);
  }
  if (!path) {
    finish(address, shown, PictureState::failed, {}, {});
    co_return;
  }
  paths_.insert(address, *path);
  // The worker's function is made outside the awaited expression: GCC destroys a capturing
  // lambda temporary of a co_await expression twice.
  auto decode = [p = *path, shown] {
    Decoded d;
    if (shown.isEmpty()) {
      d.image = decodePictureCapped(p);
      d.natural = d.image.size();
    } else {
      d.image = decodePictureAt(p, shown);
      if (!d.image.isNull()) d.natural = pictureNaturalSize(p);
    }
    return d;
  };
  if (!lane_) co_await base::sleepFor(std::chrono::milliseconds(0));
  QFuture<Decoded> decoding = base::runOn(lane_, decode);
  Decoded decoded = co_await base::waitFor(std::move(decoding));
  const PictureState state = decoded.image.isNull() ? PictureState::unreadable : PictureState::ready;
  finish(address, shown, state, std::move(decoded.image), decoded.natural);
}

void PictureCache::finish(const QString& address, QSize shown, PictureState state, QImage image, QSize natural) {
  const QString key = keyOf(address, shown);
  // Removed before the signal, so a slot that asks for the pixels again can start a new load.
  loading_.remove(key);
  auto it = entries_.find(address);
  if (it == entries_.end()) return;
  // A picture shown small keeps the natural size its whole decode found.
  if (!shown.isEmpty() && state == PictureState::ready && it->state == PictureState::ready) natural = it->natural;
  // Another size of a ready picture changes neither value, so the revision stays and no new layout
  // is called for.
  if (it->state != state || it->natural != natural) {
    it->state = state;
    it->natural = natural;
    it->revision = ++revision_;
  }
  if (!image.isNull()) {
    if (auto old = pixels_.find(key); old != pixels_.end()) {
      // The old size is subtracted before the image is replaced, which keeps bytes_ equal to the
      // sum over pixels_.
      bytes_ -= old->image.sizeInBytes();
      recent_.splice(recent_.begin(), recent_, old->recent);
      old->image = std::move(image);
      bytes_ += old->image.sizeInBytes();
    } else {
      // Pushed first, so that begin() below is this key's own node.
      recent_.push_front(key);
      bytes_ += image.sizeInBytes();
      pixels_.insert(key, Held{std::move(image), recent_.begin()});
    }
    trim();
  }
  Q_EMIT pictureChanged(address);
}

// With a budget of 256 MB and pictures of 100, 100 and 80, the sum of 280 drops the oldest and
// leaves 180. Entries stay, so layout still knows the size.
void PictureCache::trim() {
  // The most recent picture always stays, whatever its size.
  while (bytes_ > budget_ && recent_.size() > 1) {
    const QString oldest = recent_.back();
    recent_.pop_back();
    const auto it = pixels_.find(oldest);
    if (it == pixels_.end()) continue;
    bytes_ -= it->image.sizeInBytes();
    pixels_.erase(it);
  }
}

}  // namespace hz::media
