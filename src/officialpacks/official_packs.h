#pragma once

// The official plugins' packages as the stand-in serves them, made from the project's own
// teaching samples: the trainers' and NeuroLab's content packs and the tool plugins' packages
// (a manifest only). One place for the tool that fills the stand-in's data folder and for the
// tests that publish packs at test time.
#include <QByteArray>
#include <QString>

#include <vector>

namespace hz::officialpacks {

struct PackEntry {
  QString name;  // relative, inside the package
  QByteArray bytes;
};

struct OfficialPack {
  QString id;
  QString version;
  std::vector<PackEntry> entries;
};

// A file the stand-in serves through signed media addresses (the sound banks' recordings).
struct MediaFile {
  QString collection;
  QString key;
  QByteArray bytes;
};

// Every official plugin's package, in the catalogue's order.
std::vector<OfficialPack> officialPacks();
// The package of one official plugin; throws std::invalid_argument for an id that has none.
OfficialPack officialPack(const QString& id);
// The recordings a pack's items name (none for packs without media).
std::vector<MediaFile> officialMedia(const QString& packId);

// Writes a .pext package (a ZIP archive) holding exactly these files, through a temporary
// file so that a reader never sees half of it; false when it cannot be written.
bool writePext(const QString& path, const std::vector<PackEntry>& entries);

// Places a pack where the stand-in serves it under its official folder (`officialRoot`,
// "<data>/official"): the package as packs/<id> with its version beside it, and its media
// under <collection>/<key>. Throws std::runtime_error when a file cannot be written.
void publishPack(const QString& officialRoot, const OfficialPack& pack);
// The content hot-update manifest of these packs: every official plugin's manifest at the
// version its package carries now, the manifest's own version being the newest of them.
QByteArray hotUpdateManifest(const std::vector<OfficialPack>& packs);
// Publishes every official pack and, as the maker's site would, the hot-update manifest
// (site/hot_update.json; the stand-in signs it when asked); answers how many packs.
int publishAll(const QString& officialRoot);

}  // namespace hz::officialpacks
