#pragma once

#include "base/async_scope.h"
#include "base/task.h"
#include "mindmap/layout/card_measure.h"

#include <QHash>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QString>

#include <list>
#include <optional>

namespace hz::net {
class HttpTransport;
}

namespace hz::mindmap {

// Finds and fetches node pictures. Addresses and paths come from documents, so a local
// path is opened only when it is a regular file holding a picture (never a device, a pipe
// or a folder), and a web picture is fetched over https with a size and type limit into a
// cache file named by the hash of its address.
class NodePictureSource {
 public:
  static constexpr qint64 kMaxFileBytes = 64ll << 20;
  static constexpr qint64 kMaxDownloadBytes = 20ll << 20;
  static constexpr int kTimeoutMs = 25000;

  // `folder`: the persistent picture folder ("mind_map_images"); `http` may be null (no
  // downloads).
  NodePictureSource(QString folder, net::HttpTransport* http) : folder_(std::move(folder)), http_(http) {}

  static bool isNetworkUrl(const QString& text);
  // A regular, non-empty picture file within the size limit.
  static bool isPictureFile(const QString& path);
  // The cache file of a web address.
  QString cachePath(const QString& address) const;

  // The first local picture file for an address or path: remembered before, the path
  // itself (not for web addresses), the cache file of the address, or the file of the same
  // name in the picture folder when the text names that folder. Never throws.
  std::optional<QString> findLocalFileFast(const QString& addressOrPath);
  // Downloads a web picture (rewritten to https) into its cache file unless it is there;
  // nothing on any failure (logged).
  base::Task<std::optional<QString>> downloadAndCacheRemotely(QString address);

  const QString& folder() const { return folder_; }
  // Records that `reference` is shown by the local file `path`.
  void remember(const QString& reference, const QString& path) { remembered_.insert(reference, path); }
  // Forgets a reference; the file it was shown by, if any.
  std::optional<QString> forget(const QString& reference) {
    const auto it = remembered_.constFind(reference);
    if (it == remembered_.constEnd()) return std::nullopt;
    QString path = *it;
    remembered_.erase(it);
    return path;
  }

 private:
  QString folder_;
  net::HttpTransport* http_;
  QHash<QString, QString> remembered_;
};

// Decodes a picture file with a cap on its pixels: larger pictures are read scaled down so
// that the longer side is at most `maxSide`. A null image when it cannot be read.
QImage decodePictureCapped(const QString& path, int maxSide = 4096);

// The pictures of the open map, loaded in the background. What a card needs to lay out
// (state and size) is kept for every address; the decoded pixels stay within a memory
// budget (least recently drawn go first) and are read again when drawn after that.
class PictureCache : public QObject, public CardContent {
  Q_OBJECT
 public:
  static constexpr qint64 kBudgetBytes = 256ll << 20;

  explicit PictureCache(NodePictureSource& source, QObject* parent = nullptr);
  ~PictureCache() override;

  struct Entry {
    PictureState state = PictureState::loading;
    QSize natural;
    quint64 revision = 0;  // changes when state or size change
  };
  // The picture of an address; starts loading it the first time.
  const Entry& lookup(const QString& address);
  // Its pixels; null while loading or after they were let go (then read again).
  QImage pixels(const QString& address);
  qint64 bytes() const { return bytes_; }
  NodePictureSource& source() { return source_; }

  // CardContent: pictures; formulas come from the sizer set by the canvas.
  Picture picture(const RavelNode& node) override;
  Formula formula(const QString& tex, double fontPx) override;
  quint64 stamp(const RavelNode& node) override;

  void setFormulaSizer(std::function<Formula(const QString&, double)> sizer) { formulas_ = std::move(sizer); }
  void setFormulaStamp(std::function<quint64(const QString&)> stamp) { formulaStamp_ = std::move(stamp); }
  // The annotation column of a topic comes from the sizer the canvas sets (none: no column).
  QSizeF annotationColumn(const RavelNode& node) override { return annotations_ ? annotations_(node) : QSizeF(); }
  void setAnnotationSizer(std::function<QSizeF(const RavelNode&)> sizer) { annotations_ = std::move(sizer); }

 Q_SIGNALS:
  // A picture finished loading (or failed): cards showing it lay out and paint again.
  void pictureChanged(const QString& address);

 private:
  base::Task<> load(QString address);
  void finish(const QString& address, PictureState state, QImage image);
  void trim();

  NodePictureSource& source_;
  QHash<QString, Entry> entries_;
  QHash<QString, QImage> pixels_;
  QSet<QString> loading_;
  std::list<QString> recent_;  // addresses with pixels, most recently drawn first
  qint64 bytes_ = 0;
  quint64 revision_ = 0;
  std::function<Formula(const QString&, double)> formulas_;
  std::function<quint64(const QString&)> formulaStamp_;
  std::function<QSizeF(const RavelNode&)> annotations_;
  base::AsyncScope scope_;  // last: closes first
};

}  // namespace hz::mindmap
