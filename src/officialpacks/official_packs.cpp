/*
 * Builds the official plugins' packages in memory and writes them out as ZIP files, with a version
 * and a digest beside each. The catalogue leads: officialPacks() chooses an item's content by its
 * id, publishPack() stores one pack with its recordings, and publishAll() does this for the whole
 * list before it writes the hot-update manifest from that same list. The version in a package's
 * own manifest, when it has one, is what gets published, ahead of the catalogue's.
 */
#include "officialpacks/official_packs.h"

#include "extensions/core/hot_update_service.h"

#include "extensions/core/official_catalogue.h"
#include "base/atomic_file.h"
#include "base/hash.h"
#include "base/json.h"
#include "neurolab/core/sample_pack.h"
#include "trainers/core/sample_packs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <archive.h>
#include <archive_entry.h>

#include <memory>
#include <stdexcept>

namespace hz::officialpacks {

namespace {

// These ids have to match the catalogue's. An item that equals none of them is packed as a tool,
// with nothing but a manifest.
const QString kHeart = QStringLiteral("official.plugin.heart_sound");
const QString kLung = QStringLiteral("official.plugin.lung_sound");
const QString kAbg = QStringLiteral("official.plugin.abg_training");
const QString kNeuroLab = QStringLiteral("official.plugin.neurolab");

std::vector<PackEntry> fromTrainer(const std::vector<trainers::PackFile>& files) {
  std::vector<PackEntry> out;
  for (const auto& f : files) out.push_back({f.path, f.bytes});
  return out;
}

// A tool plugin carries no data: its package is its manifest.
std::vector<PackEntry> toolPackage(const extensions::ExtensionItem& item) {
  const base::Json manifest{{"id", item.id.toStdString()},
                            {"name", item.name.toStdString()},
                            {"version", item.version.toStdString()},
                            {"kind", "tool"}};
  return {{QStringLiteral("manifest.json"), base::dumpJson(manifest, 2)}};
}

// A missing, unreadable or versionless manifest falls through to the fallback. A manifest saying
// 1.3.0 wins over a catalogue item at 1.2.0.
QString manifestVersion(const std::vector<PackEntry>& entries, const QString& fallback) {
  for (const PackEntry& e : entries)
    if (e.name == QLatin1String("manifest.json"))
      if (const auto json = base::parseJson(e.bytes); json && json->is_object())
        if (const QString v = base::jsonString(*json, "version"); !v.isEmpty()) return v;
  return fallback;
}

}  // namespace

std::vector<OfficialPack> officialPacks() {
  std::vector<OfficialPack> packs;
  for (const extensions::ExtensionItem& item : extensions::officialPlugins()) {
    std::vector<PackEntry> entries;
    if (item.id == kHeart || item.id == kLung) {
      // The flag is true for the heart sounds and false for the lung sounds, the two ids that
      // reach this branch.
      entries = fromTrainer(trainers::soundPackFiles(item.id == kHeart));
    } else if (item.id == kAbg) {
      entries = fromTrainer(trainers::abgPackFiles());
    } else if (item.id == kNeuroLab) {
      for (auto& [name, bytes] : neurolab::samplePackFiles()) entries.push_back({name, bytes});
    } else {
      entries = toolPackage(item);
    }
    // Read before the next line moves the entries away.
    const QString version = manifestVersion(entries, item.version);
    packs.push_back({item.id, version, std::move(entries)});
  }
  return packs;
}

// Builds the whole list to answer for one id. The temporary list lives until the loop ends, so the
// match can be moved out of it.
OfficialPack officialPack(const QString& id) {
  for (OfficialPack& p : officialPacks())
    if (p.id == id) return std::move(p);
  throw std::invalid_argument("no official package for " + id.toStdString());
}

std::vector<MediaFile> officialMedia(const QString& packId) {
  if (packId != kHeart && packId != kLung) return {};
  const QString collection = packId == kHeart ? QStringLiteral("heart_sound") : QStringLiteral("lung_sound");
  std::vector<MediaFile> out;
  for (auto& f : trainers::soundMediaFiles(packId == kHeart)) out.push_back({collection, f.path, f.bytes});
  return out;
}

bool writePext(const QString& path, const std::vector<PackEntry>& entries) {
  // Lies beside the target, so the rename at the end stays within one folder.
  const QString part = path + QStringLiteral(".writing");
  {
    // The enclosing block frees the writer, and with it the open file, before the rename.
    std::unique_ptr<archive, decltype(&archive_write_free)> a(archive_write_new(), &archive_write_free);
    archive_write_set_format_zip(a.get());
    if (archive_write_open_filename(a.get(), QFile::encodeName(part).constData()) != ARCHIVE_OK) return false;
    for (const PackEntry& e : entries) {
      std::unique_ptr<archive_entry, decltype(&archive_entry_free)> entry(archive_entry_new(), &archive_entry_free);
      const QByteArray name = e.name.toUtf8();
      archive_entry_set_pathname_utf8(entry.get(), name.constData());
      archive_entry_set_filetype(entry.get(), AE_IFREG);
      archive_entry_set_perm(entry.get(), 0644);
      archive_entry_set_size(entry.get(), e.bytes.size());
      // A fixed time: the same samples make the same package, and so the same digest.
      archive_entry_set_mtime(entry.get(), 315532800, 0);
      // Recordings travel as they are, as archivers keep media; the data files are deflated.
      if (e.name.endsWith(QLatin1String(".wav"))) archive_write_zip_set_compression_store(a.get());
      else archive_write_zip_set_compression_deflate(a.get());
      // The compression chosen above takes effect with this header. An empty entry gets its header
      // and no data call.
      if (archive_write_header(a.get(), entry.get()) != ARCHIVE_OK ||
          (!e.bytes.isEmpty() && archive_write_data(a.get(), e.bytes.constData(), static_cast<size_t>(e.bytes.size())) < 0)) {
        // Freeing the writer first closes the file, so nothing is written to it once it has been
        // removed.
        a.reset();
        QFile::remove(part);
        return false;
      }
    }
    // Closing writes the ZIP's central directory, so it can still fail after the entries went
    // well. Left to the deleter, that result would be lost.
    if (archive_write_close(a.get()) != ARCHIVE_OK) {
      a.reset();
      QFile::remove(part);
      return false;
    }
  }
  // QFile::rename() does not replace an existing file, so the earlier package has to go first.
  QFile::remove(path);
  if (!QFile::rename(part, path)) {
    QFile::remove(part);
    return false;
  }
  return true;
}

// The order matters: recordings go first, then the package that names them, then its version and
// the digest, which is read back from the finished file. A failure to write the package throws
// before its version and digest are touched.
void publishPack(const QString& officialRoot, const OfficialPack& pack) {
  const QDir root(officialRoot);
  for (const MediaFile& m : officialMedia(pack.id)) base::writeGeneratedFile(root.filePath(m.collection + QLatin1Char('/') + m.key), m.bytes);
  QDir().mkpath(root.filePath(QStringLiteral("packs")));
  const QString path = root.filePath(QStringLiteral("packs/") + pack.id);
  if (!writePext(path, pack.entries)) throw std::runtime_error("cannot write " + path.toStdString());
  base::writeGeneratedFile(path + QStringLiteral(".version"), pack.version.toUtf8());
  // The digest as published: the stand-in signs tickets with it, so a package changed on the
  // server afterwards no longer matches its ticket and is refused.
  const QString sha = base::sha256FileHex(path);
  if (sha.isEmpty()) throw std::runtime_error("cannot read " + path.toStdString());
  base::writeGeneratedFile(path + QStringLiteral(".sha256"), sha.toLatin1());
}

QByteArray hotUpdateManifest(const std::vector<OfficialPack>& packs) {
  // The lowest version the manifest can carry: an empty list gives 1.0.0, and packs at 1.1.0 and
  // 1.2.0 give 1.2.0.
  QString newest = QStringLiteral("1.0.0");
  base::Json plugins = base::Json::array();
  for (const OfficialPack& pack : packs) {
    const extensions::ExtensionItem* item = extensions::officialPlugin(pack.id);
    // A pack that the catalogue does not know is neither listed nor counted towards the newest
    // version.
    if (!item) continue;
    // A copy, so the catalogue's item keeps its own version while the published one takes the
    // package's.
    extensions::ExtensionItem published = *item;
    published.version = pack.version;
    plugins.push_back(published.toJson());
    if (extensions::HotUpdateService::compareVersions(pack.version, newest) > 0) newest = pack.version;
  }
  const base::Json manifest{{"version", newest.toStdString()}, {"plugins", std::move(plugins)}};
  return base::dumpJson(manifest, 2);
}

// The manifest comes last, so it does not announce a version whose package is still to be written.
// An exception from one pack ends the run before the manifest is replaced.
int publishAll(const QString& officialRoot) {
  int n = 0;
  const std::vector<OfficialPack> packs = officialPacks();
  for (const OfficialPack& p : packs) {
    publishPack(officialRoot, p);
    ++n;
  }
  base::writeGeneratedFile(QDir(officialRoot).filePath(QStringLiteral("site/hot_update.json")), hotUpdateManifest(packs));
  return n;
}

}  // namespace hz::officialpacks
