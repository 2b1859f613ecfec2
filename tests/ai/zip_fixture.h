#pragma once

// Office packages written and read back by tests, with libzip as the application uses it.
#include <QByteArray>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <zip.h>

#include <utility>
#include <vector>

namespace hz::ai {

using Entries = std::vector<std::pair<QByteArray, QByteArray>>;  // name, content; a name ending in "/" is a folder

inline void writeZip(const QString& path, const Entries& entries) {
  int code = 0;
  zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  ASSERT_NE(z, nullptr);
  for (const auto& [name, content] : entries) {
    if (name.endsWith('/')) {
      ASSERT_GE(zip_dir_add(z, name.chopped(1).constData(), ZIP_FL_ENC_UTF_8), 0);
      continue;
    }
    zip_source_t* s = zip_source_buffer(z, content.constData(), static_cast<zip_uint64_t>(content.size()), 0);
    ASSERT_NE(s, nullptr);
    ASSERT_GE(zip_file_add(z, name.constData(), s, ZIP_FL_ENC_UTF_8), 0);
  }
  ASSERT_EQ(zip_close(z), 0) << zip_strerror(z);
}

// Every file entry of an archive with its uncompressed content, in archive order.
inline Entries readZip(const QString& path) {
  Entries out;
  int code = 0;
  zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
  EXPECT_NE(z, nullptr) << "not a readable archive: " << code;
  if (!z) return out;
  for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
    zip_stat_t st;
    zip_stat_index(z, static_cast<zip_uint64_t>(i), 0, &st);
    QByteArray content(static_cast<qsizetype>(st.size), '\0');
    zip_file_t* f = zip_fopen_index(z, static_cast<zip_uint64_t>(i), 0);
    EXPECT_NE(f, nullptr);
    if (f) {
      EXPECT_EQ(zip_fread(f, content.data(), st.size), static_cast<zip_int64_t>(st.size));
      zip_fclose(f);
    }
    out.emplace_back(QByteArray(st.name), content);
  }
  zip_discard(z);
  return out;
}

}  // namespace hz::ai
