#include "document/docx_fixture.h"

#include <QBuffer>

#include <zip.h>

namespace hz::test {

QByteArray zipOf(const DocxEntries& entries) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* out = zip_source_buffer_create(nullptr, 0, 0, &error);
  zip_source_keep(out);
  zip_t* z = zip_open_from_source(out, ZIP_TRUNCATE, &error);
  if (!z) {
    zip_source_free(out);
    return {};
  }
  for (const auto& [name, content] : entries) {
    if (name.endsWith('/')) {
      zip_dir_add(z, name.chopped(1).constData(), ZIP_FL_ENC_UTF_8);
      continue;
    }
    zip_source_t* s = zip_source_buffer(z, content.constData(), static_cast<zip_uint64_t>(content.size()), 0);
    if (zip_file_add(z, name.constData(), s, ZIP_FL_ENC_UTF_8) < 0) zip_source_free(s);
  }
  if (zip_close(z) != 0) {
    zip_discard(z);
    zip_source_free(out);
    return {};
  }
  zip_source_open(out);
  zip_stat_t st;
  zip_source_stat(out, &st);
  QByteArray bytes(static_cast<qsizetype>(st.size), '\0');
  zip_source_read(out, bytes.data(), st.size);
  zip_source_close(out);
  zip_source_free(out);
  return bytes;
}

QByteArray docxShowingPicture(const QByteArray& picture, int times) {
  QByteArray body = "<?xml version=\"1.0\"?><w:document><w:body><w:p><w:r><w:t>讲义</w:t></w:r></w:p>";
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
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

}  // namespace hz::test
