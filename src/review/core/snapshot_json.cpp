#include "review/core/snapshot_json.h"

#include "review/core/study_sql.h"

#include <sqlite3.h>

#include <charconv>
#include <cmath>
#include <string_view>
#include <vector>

namespace hz::review {

// Runs that need no escape are copied whole.
void appendJsonString(QByteArray& out, const char* p, size_t n) {
  static const char* const kHex = "0123456789abcdef";
  out.append('"');
  size_t run = 0;
  for (size_t i = 0; i < n; ++i) {
    const unsigned char c = static_cast<unsigned char>(p[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(p + run, static_cast<qsizetype>(i - run));
    run = i + 1;
    switch (c) {
      case '"': out.append("\\\"", 2); break;
      case '\\': out.append("\\\\", 2); break;
      case '\n': out.append("\\n", 2); break;
      case '\r': out.append("\\r", 2); break;
      case '\t': out.append("\\t", 2); break;
      default: {
        const char esc[6] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 15]};
        out.append(esc, 6);
      }
    }
  }
  out.append(p + run, static_cast<qsizetype>(n - run));
  out.append('"');
}

void appendRows(QByteArray& out, sqlite3* db, const char* sql) {
  SqlStatement st(db, sql);
  std::vector<QByteArray> keys;
  for (int i = 0; i < st.columnCount(); ++i) {
    QByteArray k;
    const QByteArray name = st.columnName(i).toUtf8();
    appendJsonString(k, name.constData(), static_cast<size_t>(name.size()));
    k.append(':');
    keys.push_back(std::move(k));
  }
  out.append('[');
  bool firstRow = true;
  char number[32];
  while (st.step()) {
    if (!firstRow) out.append(',');
    firstRow = false;
    out.append('{');
    for (int i = 0; i < static_cast<int>(keys.size()); ++i) {
      if (i) out.append(',');
      out.append(keys[static_cast<size_t>(i)]);
      switch (st.columnType(i)) {
        case SQLITE_NULL: out.append("null", 4); break;
        case SQLITE_INTEGER: {
          const auto r = std::to_chars(number, number + sizeof number, st.integer(i));
          out.append(number, static_cast<qsizetype>(r.ptr - number));
          break;
        }
        case SQLITE_FLOAT: {
          const double v = st.real(i);
          if (!std::isfinite(v)) {
            out.append("null", 4);
            break;
          }
          const auto r = std::to_chars(number, number + sizeof number, v);
          const std::string_view text(number, static_cast<size_t>(r.ptr - number));
          out.append(text.data(), static_cast<qsizetype>(text.size()));
          // A real stays a real when read back.
          if (text.find_first_of(".e") == std::string_view::npos) out.append(".0", 2);
          break;
        }
        default: {
          const std::string_view text = st.utf8View(i);
          appendJsonString(out, text.data(), text.size());
        }
      }
    }
    out.append('}');
  }
  out.append(']');
}

void appendJsonString(QByteArray& out, const QString& text) {
  const QByteArray u = text.toUtf8();
  appendJsonString(out, u.constData(), static_cast<size_t>(u.size()));
}

}  // namespace hz::review
