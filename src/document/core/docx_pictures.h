#pragma once

// The pictures of a document as the editor shows them: each picture part decoded once, however
// often the text shows it, at the size it is drawn, within a budget of decoded pixels for the
// whole document. A picture past the budget, or one that does not read, is withheld with the
// reason, which the editor shows in its place.
#include "document/core/docx_document.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <vector>

namespace hz::document {

struct DocxPicture {
  QImage image;     // decoded at the drawn size (times the screen's pixel ratio); null when withheld
  QSize drawn;      // on the paper, in the text's pixels
  QString withheld; // why it is not shown; empty when it is
};

class DocxPictureSet {
 public:
  // Decoded pixels one document may hold: 48 million take 192 MB.
  static constexpr qint64 kPixelBudget = 48'000'000;
  // The tallest a picture is drawn; a taller one is drawn smaller.
  static constexpr int kTallest = 8000;

  // `widest`: the widest a picture is drawn, in the text's pixels; `pixelRatio`: device
  // pixels per text pixel.
  DocxPictureSet(const std::vector<DocxBlock>& blocks, int widest, double pixelRatio = 1.0,
                 qint64 pixelBudget = kPixelBudget);

  const std::vector<DocxPicture>& pictures() const { return pictures_; }
  // The picture an image block shows (an index of pictures()); -1 for a block without one.
  int pictureOf(size_t block) const { return block < ofBlock_.size() ? ofBlock_[block] : -1; }
  // The pixels decoded for the whole document.
  qint64 decodedPixels() const { return decoded_; }

 private:
  std::vector<DocxPicture> pictures_;
  std::vector<int> ofBlock_;
  qint64 decoded_ = 0;
};

}  // namespace hz::document
