#pragma once

// A ZIP package of the given entries made in memory (names ending in "/" are folders), as
// Word and the other tools deflate theirs; empty when it cannot be made. Link PkgConfig::LIBZIP.
#include <QByteArray>

#include <zip.h>

#include <utility>
#include <vector>

namespace hz::test {

using ZipEntries = std::vector<std::pair<QByteArray, QByteArray>>;

inline QByteArray zipOf(const ZipEntries& entries) {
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

}  // namespace hz::test
