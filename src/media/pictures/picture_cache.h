#pragma once

#include "base/async_scope.h"
#include "base/task.h"
#include "media/pictures/picture_state.h"

#include <QHash>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QSize>
#include <QString>

#include <list>

namespace hz::base { class Lane; }

namespace hz::media {

class PictureSource;

// Pictures by address or path, loaded in the background: found or downloaded through the
// source, decoded on the lane it is given (off the window's thread). What a page needs to lay out (state and natural
// size) is kept for every address; the decoded pixels, at the natural size or at the sizes
// they are shown at, stay within a memory budget (the least recently drawn go first) and are
// read again when drawn after that.
class PictureCache : public QObject {
  Q_OBJECT
 public:
  static constexpr qint64 kBudgetBytes = 256ll << 20;

  explicit PictureCache(PictureSource& source, QObject* parent = nullptr) : PictureCache(source, kBudgetBytes, parent) {}
  PictureCache(PictureSource& source, qint64 budgetBytes, QObject* parent = nullptr);
  // Where pictures are decoded; without one, on this thread once it is back in its event
  // loop (a lookup never answers with a picture it decoded itself).
  void setDecodeLane(base::Lane* lane) { lane_ = lane; }
  ~PictureCache() override;

  struct Entry {
    PictureState state = PictureState::loading;
    QSize natural;  // within the decoding cap; known when ready
    quint64 revision = 0;  // changes when state or size change
  };
  // The picture of an address; starts loading it at its natural size the first time.
  const Entry& lookup(const QString& address);
  // What is known of an address, without starting anything; null when never asked for.
  const Entry* peek(const QString& address) const {
    const auto it = entries_.constFind(address);
    return it == entries_.constEnd() ? nullptr : &*it;
  }
  // Its pixels at the natural size; null while loading or after they were let go (then read
  // again, `pictureChanged` tells when).
  QImage pixels(const QString& address);
  // Its pixels fitted within `shown` (device pixels; never enlarged), decoded at that size;
  // null while they load. Does not decode the whole picture first.
  QImage pixels(const QString& address, QSize shown);

  qint64 bytes() const { return bytes_; }
  qint64 budget() const { return budget_; }
  PictureSource& source() { return source_; }

 Q_SIGNALS:
  // A picture finished loading (or failed), at some size: what shows it lays out and paints again.
  void pictureChanged(const QString& address);

 private:
  struct Held {
    QImage image;
    std::list<QString>::iterator recent;
  };
  Entry& entry(const QString& address, bool loadNatural);
  QImage held(const QString& key);
  void startLoad(const QString& address, QSize shown);
  base::Task<> load(QString address, QSize shown);
  void finish(const QString& address, QSize shown, PictureState state, QImage image, QSize natural);
  void trim();

  PictureSource& source_;
  qint64 budget_;
  base::Lane* lane_ = nullptr;
  QHash<QString, Entry> entries_;
  QHash<QString, QString> paths_;  // address -> the local file found for it
  QHash<QString, Held> pixels_;    // by key: the address, or the address and the size shown
  QSet<QString> loading_;          // keys
  std::list<QString> recent_;      // keys with pixels, most recently drawn first
  qint64 bytes_ = 0;
  quint64 revision_ = 0;
  base::AsyncScope scope_;  // last: closes first
};

}  // namespace hz::media
