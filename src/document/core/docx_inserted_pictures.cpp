/*
 * Ties a picture line in the text to the picture's bytes through a reference computed from those
 * bytes. keptPicturesOf gathers the bytes from a document's image blocks, and keepPictures puts
 * them on blocks whose text carries the same reference.
 */
#include "document/core/docx_inserted_pictures.h"

#include <QCryptographicHash>
#include <QRegularExpression>

namespace hz::document {

std::optional<PictureLine> pictureLineOf(const QString& line) {
  // The name group is greedy, so a name may hold brackets: ![a](b)](hz-picture:…) gives the name
  // a](b).
  static const QRegularExpression form(QStringLiteral("^!\\[(.*)\\]\\((hz-picture:[0-9a-f]{16,64})\\)$"));
  const QRegularExpressionMatch m = form.match(line.trimmed());
  if (!m.hasMatch()) return std::nullopt;
  return PictureLine{m.captured(1), m.captured(2)};
}

QString pictureRefOf(const QByteArray& bytes) {
  // 32 hex digits, within the 16 to 64 that pictureLineOf accepts.
  return kPictureScheme + QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().left(32));
}

QString pictureLine(const QString& name, const QString& ref) {
  return QStringLiteral("![") + name + QStringLiteral("](") + ref + QLatin1Char(')');
}

bool isPictureLineBlock(const DocxBlock& block) {
  return block.type == DocxBlockType::image && block.imageBytes && pictureLineOf(block.text).has_value();
}

KeptPictures keptPicturesOf(const DocxDocument& document) {
  KeptPictures kept;
  // For a repeated reference, emplace keeps the first bytes.
  for (const DocxBlock& b : document.blocks)
    if (isPictureLineBlock(b)) kept.emplace(pictureLineOf(b.text)->ref, *b.imageBytes);
  return kept;
}

void keepPictures(DocxDocument& document, const KeptPictures& pictures) {
  for (DocxBlock& b : document.blocks) {
    if (b.type != DocxBlockType::paragraph && b.type != DocxBlockType::image) continue;
    const std::optional<PictureLine> line = pictureLineOf(b.text);
    if (!line) continue;
    const auto it = pictures.find(line->ref);
    if (it == pictures.end()) continue;
    b.type = DocxBlockType::image;
    b.imageBytes = it->second;
  }
}

}  // namespace hz::document
