/*
 * Builds the question catalogs of the picture banks and renders the pictures they refer to.
 * catalogJson describes the questions, while picturesOf lists the same specs and items as pairs of
 * media key and drawing function; the two agree because both take the key from imagePath(). The
 * public functions walk that list, to encode one picture on request, to write them all, or to
 * write catalogs together with a table of picture sizes. Nothing is drawn until a pair's function
 * is called.
 */
#include "banks/samples/sample_catalogs.h"

#include "banks/samples/ecg_patterns.h"
#include "banks/samples/ecg_render.h"
#include "banks/samples/schematics.h"
#include "base/atomic_file.h"
#include "base/lettered_options.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QPainter>

#include <functional>
#include <stdexcept>

namespace hz::banks::samples {

using base::Json;

namespace {

QByteArray pngOf(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// Wrong answers for an ECG topic: the other diagnoses of its chapter first, then of the
// neighbouring chapters, walked from a different place for every strip.
QStringList ecgDistractors(const ecg::EcgStripSpec& spec, int position) {
  QStringList same, other;
  for (const ecg::EcgStripSpec& s : ecg::ecgStrips()) {
    // Skipping by topic rather than by strip also leaves out the sibling variants, whose diagnosis
    // is this question's right answer.
    if (s.topicId == spec.topicId) continue;
    QStringList& into = s.chapter == spec.chapter ? same : other;
    // A topic has a strip for each variant, so without this check its diagnosis would be listed
    // several times.
    if (!into.contains(s.diagnosis)) into << s.diagnosis;
  }
  QStringList out;
  for (qsizetype k = 0; out.size() < 3 && k < same.size(); ++k) out << same[(position + k * 2) % same.size()];
  for (qsizetype k = 0; out.size() < 3; ++k)
    if (!out.contains(other[(position + k * 5) % other.size()])) out << other[(position + k * 5) % other.size()];
  return out;
}

Json ecgCatalog() {
  Json systems = Json::array();
  int n = 0;
  for (size_t c = 0; c < ecg::ecgChapters().size(); ++c) {
    const ecg::EcgChapter& chapter = ecg::ecgChapters()[c];
    Json topics = Json::array();
    QStringList seen;
    for (const ecg::EcgStripSpec& s : ecg::ecgStrips()) {
      // The first strip of a topic opens it and the inner loop then gathers all its variants;
      // later strips of that topic are passed over here, which keeps a topic from being listed
      // twice.
      if (s.chapter != int(c) || seen.contains(s.topicId)) continue;
      seen << s.topicId;
      Json questions = Json::array();
      for (const ecg::EcgStripSpec& v : ecg::ecgStrips()) {
        if (v.topicId != s.topicId) continue;
        // The count runs on through topics and chapters, so ids are unique in the catalog: the
        // first strip is ecg_001. Adding a strip in the middle renumbers those after it. The same
        // number also shifts the choice of wrong answers from strip to strip.
        ++n;
        const QString id = QStringLiteral("ecg_%1").arg(n, 3, 10, QLatin1Char('0'));
        // The figures are measured on a model built from the same spec that picturesOf renders, so
        // the text follows the picture when a pattern's parameters change.
        const ecg::EcgFigures figures = ecg::figuresOf(ecg::buildEcg(v));
        questions.push_back(Json{{"id", base::toStd(id)},
                                 {"originalId", base::toStd(id)},
                                 {"imagePath", base::toStd(v.imagePath())},
                                 {"imageFileName", base::toStd(v.stem + QStringLiteral(".png"))},
                                 {"featureName", base::toStd(v.diagnosis)},
                                 {"correctAnswerText", base::toStd(v.diagnosis)},
                                 {"features", base::toStd(v.features + QStringLiteral("（本图测得：") + ecg::figuresText(figures) +
                                                          QStringLiteral("。教学示意图，由程序合成）"))},
                                 {"options", base::letteredOptions(v.diagnosis, ecgDistractors(v, n), n)}});
      }
      topics.push_back(Json{{"topicId", base::toStd(s.topicId)},
                            {"rawName", base::toStd(s.diagnosis)},
                            {"displayName", base::toStd(s.diagnosis)},
                            {"questions", std::move(questions)}});
    }
    systems.push_back(Json{{"systemKey", base::toStd(chapter.key)}, {"systemDisplayName", base::toStd(chapter.name)}, {"topics", std::move(topics)}});
  }
  return Json{{"note", "教学样例：心电图由程序按心电向量模型合成，题目为本项目自编"}, {"systems", std::move(systems)}};
}

Json schematicCatalog(const std::vector<SchematicItem>& items, const char* prefix, bool atlas) {
  Json systems = Json::array();
  QStringList systemKeys;
  // Keys are kept in order of first appearance, so the order of the items decides the order of the
  // chapters, even if a chapter's items are not adjacent.
  for (const SchematicItem& i : items)
    if (!systemKeys.contains(i.systemKey)) systemKeys << i.systemKey;
  int n = 0;
  for (const QString& key : systemKeys) {
    Json topics = Json::array();
    QString name;
    for (const SchematicItem& i : items) {
      if (i.systemKey != key) continue;
      name = i.systemName;
      // Not reset between chapters: if the first holds four items, the second starts at number
      // 005.
      ++n;
      const QString id = QStringLiteral("%1_%2").arg(QLatin1String(prefix)).arg(n, 3, 10, QLatin1Char('0'));
      Json q{{"id", base::toStd(id)},
             {"originalId", base::toStd(id)},
             {"imagePath", base::toStd(i.imagePath())},
             {"imageFileName", base::toStd(i.stem + QStringLiteral(".png"))},
             {"featureName", base::toStd(i.topicName)},
             {"correctAnswerText", base::toStd(i.answer)},
             {"options", base::letteredOptions(i.answer, i.wrong, n)}};
      // Only the pathology catalog carries findings; atlas topics carry their media folder
      // instead.
      if (!atlas) q["features"] = base::toStd(i.features + QStringLiteral("（教学示意图，本项目绘制）"));
      Json topic{{"topicId", base::toStd(i.topicId)}, {"rawName", base::toStd(i.topicName)}, {"displayName", base::toStd(i.topicName)}};
      if (atlas) topic["folder"] = base::toStd(i.folder);
      // Each item becomes a topic of its own, with a list of exactly one question.
      topic["questions"] = Json::array({q});
      topics.push_back(std::move(topic));
    }
    systems.push_back(Json{{"systemKey", base::toStd(key)}, {"systemDisplayName", base::toStd(name)}, {"topics", std::move(topics)}});
  }
  return Json{{"note", "教学样例：图片为本项目绘制的示意图，不是真实病例图像"}, {"systems", std::move(systems)}};
}

// Every picture of a bank: its media key and how to draw it.
std::vector<std::pair<QString, std::function<QImage()>>> picturesOf(const QString& collection) {
  std::vector<std::pair<QString, std::function<QImage()>>> out;
  if (collection == QLatin1String("ecg")) {
    // The lambda keeps a reference to the strip, which is sound only because ecgStrips() returns a
    // reference to a vector that outlives the list. Returning it by value would leave the
    // reference dangling.
    for (const ecg::EcgStripSpec& s : ecg::ecgStrips())
      out.emplace_back(s.imagePath(), [&s] { return ecg::renderEcg(ecg::buildEcg(s), s.twelveLead); });
  } else {
    // Both branches are const references of one type, so the conditional yields a reference and
    // copies nothing; the captured items therefore live in the returned vector itself. A
    // collection name other than "ecg" or "atlas" ends up with pathology, as in catalogJson.
    for (const SchematicItem& i : collection == QLatin1String("atlas") ? atlasSchematics() : pathologySchematics())
      out.emplace_back(i.imagePath(), [&i] { return renderSchematic(i); });
  }
  return out;
}

}  // namespace

QString schematicLabel() { return QStringLiteral("教学示意图 · 本项目绘制，非真实病例图像"); }

QImage renderSchematic(const SchematicItem& item) {
  QImage image(kSchematicWidth, kSchematicHeight, QImage::Format_RGB32);
  image.fill(QColor(0x20, 0x20, 0x24));
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing, true);
  p.save();
  // The item draws in its own 800 by 540 area with the origin below the 60 px caption strip. The
  // clip holds it to that area, and restore() drops the shift, the clip and whatever pen or brush
  // it set, so the caption is placed in whole-image coordinates. item.draw must be set, since it
  // is called directly.
  p.translate(0, kSchematicCaptionHeight);
  p.setClipRect(0, 0, kSchematicWidth, kSchematicPictureHeight);
  item.draw(p);
  p.restore();
  // Filled after the drawing, so that the caption gets a plain background.
  p.fillRect(0, 0, kSchematicWidth, kSchematicCaptionHeight, QColor(0x20, 0x20, 0x24));
  QFont font;
  font.setPixelSize(20);
  p.setFont(font);
  p.setPen(QColor(0xF5, 0xF5, 0xF5));
  p.drawText(QRectF(16, 0, kSchematicWidth - 32, kSchematicCaptionHeight), Qt::AlignVCenter | Qt::AlignLeft, schematicLabel());
  p.end();
  return image;
}

Json catalogJson(const QString& collection) {
  if (collection == QLatin1String("ecg")) return ecgCatalog();
  if (collection == QLatin1String("atlas")) return schematicCatalog(atlasSchematics(), "atlas", true);
  return schematicCatalog(pathologySchematics(), "path", false);
}

std::optional<QByteArray> renderSampleMedia(const QString& collection, const QString& imagePath) {
  // The list is searched in order and only the matching picture is rendered and encoded; the
  // others cost no drawing.
  for (const auto& [key, draw] : picturesOf(collection))
    if (key == imagePath) return pngOf(draw());
  return std::nullopt;
}

int writeSampleMedia(const QString& officialRoot) {
  int n = 0;
  for (const char* c : kCollections)
    for (const auto& [key, draw] : picturesOf(QLatin1String(c))) {
      base::writeGeneratedFile(QDir(officialRoot).filePath(QLatin1String(c) + QLatin1Char('/') + key), pngOf(draw()));
      // Counted after the write, so a picture whose write throws is not included.
      ++n;
    }
  return n;
}

void writeCatalogs(const QString& folder, const QString& officialRoot) {
  Json sizes = Json::object();
  for (const char* c : kCollections) {
    const QString collection = QLatin1String(c);
    base::writeGeneratedFile(QDir(folder).filePath(collection + QStringLiteral("_quiz_data.json")), base::dumpJson(catalogJson(collection), 1));
    Json table = Json::object();
    for (const auto& [key, draw] : picturesOf(collection)) {
      // Encoded once, and the same bytes are both measured and written, so the table matches the
      // files. With an empty officialRoot every picture is still rendered, because its size is
      // needed.
      const QByteArray png = pngOf(draw());
      table[base::toStd(key)] = png.size();
      if (!officialRoot.isEmpty()) base::writeGeneratedFile(QDir(officialRoot).filePath(collection + QLatin1Char('/') + key), png);
    }
    sizes[c] = std::move(table);
  }
  // Written last, once the tables of all collections are filled; an exception on the way leaves
  // this file unwritten.
  base::writeGeneratedFile(QDir(folder).filePath(QStringLiteral("media_pack_sizes.json")), base::dumpJson(sizes, 1));
}

}  // namespace hz::banks::samples
