#pragma once

#include "media/pictures/picture_cache.h"
#include "media/pictures/picture_decode.h"
#include "media/pictures/picture_source.h"
#include "mindmap/layout/card_measure.h"

#include <QString>

#include <functional>

namespace hz::net {
class HttpTransport;
}

namespace hz::mindmap {

// Node pictures: the media library's picture source over the map's picture folder
// ("mind_map_images"); a path of another device inside its picture folder is looked for by
// its name here.
class NodePictureSource : public media::PictureSource {
 public:
  NodePictureSource(QString folder, net::HttpTransport* http)
      : media::PictureSource(std::move(folder), http, QStringLiteral("mind_map_images")) {}
};

using media::decodePictureCapped;

// The pictures of the open map, loaded in the background by the media library's cache, as
// the content of the map's cards; formulas and the annotation column come from the sizers
// the canvas sets.
class PictureCache : public media::PictureCache, public CardContent {
  Q_OBJECT
 public:
  explicit PictureCache(NodePictureSource& source, QObject* parent = nullptr)
      : media::PictureCache(source, parent), source_(source) {}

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
  // The texts of that column, from the collector the canvas sets (none: nothing ahead).
  void annotationTexts(const RavelNode& node, std::vector<TextRequest>& out) override {
    if (annotationTexts_) annotationTexts_(node, out);
  }
  void setAnnotationTexts(std::function<void(const RavelNode&, std::vector<TextRequest>&)> collect) {
    annotationTexts_ = std::move(collect);
  }

 private:
  NodePictureSource& source_;
  std::function<Formula(const QString&, double)> formulas_;
  std::function<quint64(const QString&)> formulaStamp_;
  std::function<QSizeF(const RavelNode&)> annotations_;
  std::function<void(const RavelNode&, std::vector<TextRequest>&)> annotationTexts_;
};

}  // namespace hz::mindmap
