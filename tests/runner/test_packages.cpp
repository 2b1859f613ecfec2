/*
 * Builds small application archives with libarchive and signs them with libsodium, for tests that
 * need ordinary as well as deliberately malformed packages. appEntries makes a list of entries,
 * writePackage turns a list into an archive on disk, and TestKeys::sign reads that finished file
 * and puts a detached signature beside it. Signing has to come last: the signature covers the
 * archive's exact bytes, so writing the package again makes an earlier .sig stale.
 */
#include "runner/test_packages.h"

#include <QFile>

#include <archive.h>
#include <archive_entry.h>
#include <sodium.h>

#include <memory>

namespace hz::test {

// Names and link targets go in as given and in list order, so duplicates and ".." reach the
// archive. After a false return a partly written file can remain at `path`.
bool writePackage(const QString& path, const QList<PackageEntry>& entries) {
  std::unique_ptr<archive, decltype(&archive_write_free)> a(archive_write_new(), &archive_write_free);
  if (path.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive)) {
    archive_write_set_format_zip(a.get());
  } else {
    archive_write_set_format_pax_restricted(a.get());
    archive_write_add_filter_gzip(a.get());
  }
  if (archive_write_open_filename(a.get(), QFile::encodeName(path).constData()) != ARCHIVE_OK) return false;
  for (const PackageEntry& e : entries) {
    std::unique_ptr<archive_entry, decltype(&archive_entry_free)> entry(archive_entry_new(), &archive_entry_free);
    const QByteArray name = e.name.toUtf8();
    archive_entry_set_pathname(entry.get(), name.constData());
    archive_entry_set_perm(entry.get(), static_cast<mode_t>(e.mode));
    switch (e.kind) {
      case PackageEntry::Kind::File:
        archive_entry_set_filetype(entry.get(), AE_IFREG);
        // The size belongs to the header, so it has to be set before archive_write_header;
        // libarchive cuts off data beyond it.
        archive_entry_set_size(entry.get(), e.content.size());
        break;
      case PackageEntry::Kind::Dir:
        archive_entry_set_filetype(entry.get(), AE_IFDIR);
        break;
      case PackageEntry::Kind::Symlink:
        archive_entry_set_filetype(entry.get(), AE_IFLNK);
        archive_entry_set_symlink(entry.get(), e.content.constData());
        break;
      case PackageEntry::Kind::Hardlink:
        archive_entry_set_filetype(entry.get(), AE_IFREG);
        // A hard link stays a regular file that names an earlier entry; it gets no size and no
        // data of its own.
        archive_entry_set_hardlink(entry.get(), e.content.constData());
        break;
    }
    if (archive_write_header(a.get(), entry.get()) != ARCHIVE_OK) return false;
    if (e.kind == PackageEntry::Kind::File && !e.content.isEmpty() &&
        archive_write_data(a.get(), e.content.constData(), static_cast<size_t>(e.content.size())) < 0)
      return false;
  }
  // Closing writes the end of the archive, so a failure here still means an unusable package; the
  // deleter would drop that result.
  return archive_write_close(a.get()) == ARCHIVE_OK;
}

QList<PackageEntry> appEntries(const QString& top, const QString& id, const QString& version, const QString& build) {
  // The three-value arg() replaces in one pass, so a "%2" inside `id` stays as it is. Values are
  // not escaped for JSON.
  const QByteArray bundle = QStringLiteral(R"({"id": "%1", "version": "%2", "build": "%3"})").arg(id, version, build).toUtf8();
  return {PackageEntry::dir(top),
          PackageEntry::file(top + QStringLiteral("/bundle.json"), bundle),
          PackageEntry::dir(top + QStringLiteral("/bin")),
          PackageEntry::file(top + QStringLiteral("/bin/Runner"), "#!/bin/sh\necho " + version.toUtf8() + "\n", 0755),
          PackageEntry::dir(top + QStringLiteral("/lib")),
          PackageEntry::file(top + QStringLiteral("/lib/libApp.so"), "app " + version.toUtf8()),
          PackageEntry::symlink(top + QStringLiteral("/lib/libApp.so.1"), "libApp.so")};
}

TestKeys TestKeys::generate() {
  // sodium_init returns 1 when it already ran, so only a negative value is a failure; both keys
  // are then empty.
  if (sodium_init() < 0) return {};
  TestKeys k;
  k.publicKey.resize(crypto_sign_PUBLICKEYBYTES);
  k.secretKey.resize(crypto_sign_SECRETKEYBYTES);
  crypto_sign_keypair(reinterpret_cast<unsigned char*>(k.publicKey.data()), reinterpret_cast<unsigned char*>(k.secretKey.data()));
  return k;
}

bool TestKeys::sign(const QString& path) const {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return false;
  const QByteArray bytes = f.readAll();
  QByteArray sig(crypto_sign_BYTES, Qt::Uninitialized);
  // The length output may be null because a detached Ed25519 signature has a fixed size.
  crypto_sign_detached(reinterpret_cast<unsigned char*>(sig.data()), nullptr,
                       reinterpret_cast<const unsigned char*>(bytes.constData()), static_cast<unsigned long long>(bytes.size()),
                       reinterpret_cast<const unsigned char*>(secretKey.constData()));
  QFile out(path + QStringLiteral(".sig"));
  return out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(sig) == sig.size();
}

QByteArray TestKeys::signature(const QByteArray& message) const {
  QByteArray sig(crypto_sign_BYTES, Qt::Uninitialized);
  crypto_sign_detached(reinterpret_cast<unsigned char*>(sig.data()), nullptr,
                       reinterpret_cast<const unsigned char*>(message.constData()), static_cast<unsigned long long>(message.size()),
                       reinterpret_cast<const unsigned char*>(secretKey.constData()));
  return sig;
}

}  // namespace hz::test
