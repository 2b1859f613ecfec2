// Any bytes as the backend's answer for a content pack's ticket: read as the program reads it,
// and checked against the release key and the installed version; never a crash, and never a
// ticket the key did not sign taken as signed.
#include "extensions/core/content_pack_installer.h"
#include "extensions/core/hot_update_service.h"
#include "notes/core/content_cloud_service.h"
#include "package/package_signature.h"

#include <sodium.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A key pair of this run: nothing the fuzzer writes can carry its signature.
  static QByteArray publicKey = [] {
    if (sodium_init() < 0) std::abort();
    QByteArray pk(crypto_sign_PUBLICKEYBYTES, '\0'), sk(crypto_sign_SECRETKEYBYTES, '\0');
    crypto_sign_keypair(reinterpret_cast<unsigned char*>(pk.data()), reinterpret_cast<unsigned char*>(sk.data()));
    return pk;
  }();
  const std::optional<hz::notes::ContentPackTicket> read =
      hz::notes::readPackTicket(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
  if (!read) return 0;
  const hz::extensions::ContentPackTicket ticket{read->version, read->url, read->sha256, read->tier, read->signature};
  for (const QString& id : {QStringLiteral("official.plugin.heart_sound"), read->version}) {
    if (hz::extensions::ContentPackInstaller::ticketIsSigned(id, ticket, publicKey)) std::abort();
    (void)hz::extensions::ContentPackInstaller::isOfficialPluginId(id);
  }
  (void)hz::extensions::HotUpdateService::compareVersions(ticket.version, QStringLiteral("2.0.0"));
  (void)hz::package::decodeBase64Exactly(ticket.signature.toLatin1(), hz::package::kSignatureBytes);
  return 0;
}
