/*
 * Builds the smallest package that shows a picture, and single-colour PNG files to put in it.
 */
#include "document/docx_fixture.h"

#include <QBuffer>

namespace hz::test {

QByteArray docxShowingPicture(const QByteArray& picture, int times) {
  QByteArray body = "<?xml version=\"1.0\"?><w:document><w:body><w:p><w:r><w:t>讲义</w:t></w:r></w:p>";
  // Every paragraph names the same relationship, so the package stores the picture once however
  // often it is shown.
  for (int i = 0; i < times; ++i) body += "<w:p><w:r><w:drawing><a:blip r:embed=\"rId5\"/></w:drawing></w:r></w:p>";
  body += "</w:body></w:document>";
  return zipOf({{"word/", {}},
                {"word/document.xml", body},
                {"word/_rels/document.xml.rels", "<Relationships><Relationship Id=\"rId5\" Target=\"media/image1.png\"/></Relationships>"},
                {"word/media/image1.png", picture}});
}

QByteArray plainPng(int width, int height, Qt::GlobalColor color) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(color);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  // The buffer has to be open for writing before the save; what is saved lands directly in
  // `bytes`.
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

}  // namespace hz::test
