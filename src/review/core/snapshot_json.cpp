/*
 * Turns query results and strings into JSON text appended to a caller's QByteArray. One escaping
 * routine, templated on its output, serves both the std::string block in which rows are built and,
 * through a thin adapter, a QByteArray directly. Column names are escaped once before the first
 * row; each row then becomes an object, and full blocks are passed on as they fill. What the
 * output already holds is kept, so callers can write their own text around these pieces.
 */
#include "review/core/snapshot_json.h"

#include "review/core/study_sql.h"

#include <sqlite3.h>

#include <charconv>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

namespace hz::review {

namespace {

// Runs that need no escape are copied whole.
template <class Out>
void appendEscaped(Out& out, const char* p, size_t n) {
  static const char* const kHex = "0123456789abcdef";
  out.append(1, '"');
  size_t run = 0;
  for (size_t i = 0; i < n; ++i) {
    const unsigned char c = static_cast<unsigned char>(p[i]);
    // Bytes from 0x80 up pass through, so UTF-8 sequences stay whole; only quotes, backslashes and
    // bytes below 0x20 end a run.
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(p + run, i - run);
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
  out.append(p + run, n - run);
  out.append(1, '"');
}

// A QByteArray with the std::string forms of append used above.
struct ByteArrayOut {
  QByteArray& bytes;
  void append(size_t count, char c) { bytes.append(static_cast<qsizetype>(count), c); }
  void append(const char* p, size_t n) { bytes.append(p, static_cast<qsizetype>(n)); }
};

// The rows are written into a small buffer handed on in blocks: a QByteArray's append of a
// few bytes costs several times a std::string's, and a snapshot makes millions of them.
constexpr size_t kBlock = 64 * 1024;

}  // namespace

void appendJsonString(QByteArray& out, const char* p, size_t n) {
  ByteArrayOut o{out};
  appendEscaped(o, p, n);
}

void appendRows(QByteArray& out, sqlite3* db, const char* sql) {
  SqlStatement st(db, sql);
  std::vector<std::string> keys;
  for (int i = 0; i < st.columnCount(); ++i) {
    std::string k;
    const QByteArray name = st.columnName(i).toUtf8();
    appendEscaped(k, name.constData(), static_cast<size_t>(name.size()));
    k += ':';
    keys.push_back(std::move(k));
  }
  std::string block;
  // A block is handed on only after a whole row has brought it to 64 KiB, so the spare 32 KiB lets
  // that last row run over without a reallocation.
  block.reserve(kBlock + kBlock / 2);
  block += '[';
  bool firstRow = true;
  // Wide enough that to_chars cannot fail: an int64 needs at most 20 characters, a double in
  // shortest form at most 24.
  char number[32];
  while (st.step()) {
    if (!firstRow) block += ',';
    firstRow = false;
    block += '{';
    for (int i = 0; i < static_cast<int>(keys.size()); ++i) {
      if (i) block += ',';
      block += keys[static_cast<size_t>(i)];
      switch (st.columnType(i)) {
        case SQLITE_NULL: block.append("null", 4); break;
        case SQLITE_INTEGER: {
          const auto r = std::to_chars(number, number + sizeof number, st.integer(i));
          block.append(number, static_cast<size_t>(r.ptr - number));
          break;
        }
        case SQLITE_FLOAT: {
          const double v = st.real(i);
          // JSON has no spelling for infinity or NaN.
          if (!std::isfinite(v)) {
            block.append("null", 4);
            break;
          }
          // Shortest digits that read back as the same double: 0.1 gives "0.1", but 3.0 gives a
          // bare "3", which the suffix below turns into "3.0".
          const auto r = std::to_chars(number, number + sizeof number, v);
          const std::string_view text(number, static_cast<size_t>(r.ptr - number));
          block.append(text.data(), text.size());
          // A real stays a real when read back.
          if (text.find_first_of(".e") == std::string_view::npos) block.append(".0", 2);
          break;
        }
        default: {
          const std::string_view text = st.utf8View(i);
          appendEscaped(block, text.data(), text.size());
        }
      }
    }
    block += '}';
    if (block.size() >= kBlock) {
      out.append(block.data(), static_cast<qsizetype>(block.size()));
      block.clear();
    }
  }
  // What is left below the block size goes out with the bracket; a query without rows yields "[]".
  block += ']';
  out.append(block.data(), static_cast<qsizetype>(block.size()));
}

void appendJsonString(QByteArray& out, const QString& text) {
  const QByteArray u = text.toUtf8();
  appendJsonString(out, u.constData(), static_cast<size_t>(u.size()));
}

}  // namespace hz::review
