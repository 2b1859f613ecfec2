#include "document/core/docx_pictures.h"

#include "media/pictures/picture_decode.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace hz::document {

namespace {

// Pixels in the unit of ten thousand, as they are counted in Chinese.
QString tenThousands(qint64 pixels) { return QString::number(pixels / 10'000); }

// The size a picture of `natural` pixels is drawn at: its own size, made smaller (never
// larger) to fit the paper's width and the tallest a picture is drawn.
QSize drawnSize(QSize natural, int widest) {
  const QSize box(std::max(1, widest), DocxPictureSet::kTallest);
  if (natural.width() <= box.width() && natural.height() <= box.height()) return natural;
  return natural.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

}  // namespace

DocxPictureSet::DocxPictureSet(const std::vector<DocxBlock>& blocks, int widest, double pixelRatio, qint64 pixelBudget) {
  const double ratio = std::clamp(pixelRatio, 1.0, 4.0);
  QHash<QByteArray, int> byBytes;  // one picture for each part's bytes, however often it is shown
  ofBlock_.assign(blocks.size(), -1);
  for (size_t i = 0; i < blocks.size(); ++i) {
    const DocxBlock& b = blocks[i];
    if (b.type != DocxBlockType::image || !b.imageBytes || b.imageBytes->isEmpty()) continue;
    if (const auto seen = byBytes.constFind(*b.imageBytes); seen != byBytes.constEnd()) {
      ofBlock_[i] = *seen;
      continue;
    }
    DocxPicture picture;
    const QSize natural = media::pictureBytesSize(*b.imageBytes);
    if (!natural.isValid() || natural.isEmpty()) {
      picture.withheld = QStringLiteral("图片未显示：无法读取这张图片");
    } else {
      picture.drawn = drawnSize(natural, widest);
      const QSize pixels(static_cast<int>(std::ceil(picture.drawn.width() * ratio)),
                         static_cast<int>(std::ceil(picture.drawn.height() * ratio)));
      const QSize box = pixels.boundedTo(natural);
      const qint64 wanted = qint64(box.width()) * box.height();
      if (decoded_ + wanted > pixelBudget) {
        picture.withheld = QStringLiteral("图片未显示：本文档的图片已超过可显示的 %1 万像素").arg(tenThousands(pixelBudget));
      } else {
        picture.image = media::decodePictureBytesAt(*b.imageBytes, box);
        if (picture.image.isNull()) {
          picture.withheld = QStringLiteral("图片未显示：图片过大或已损坏（%1 × %2 像素）").arg(natural.width()).arg(natural.height());
        } else {
          decoded_ += qint64(picture.image.width()) * picture.image.height();
        }
      }
    }
    const int index = static_cast<int>(pictures_.size());
    pictures_.push_back(std::move(picture));
    byBytes.insert(*b.imageBytes, index);
    ofBlock_[i] = index;
  }
}

}  // namespace hz::document
