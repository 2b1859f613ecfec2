#include "ai/core/ndjson_reader.h"

#include "base/json_depth.h"

#include <QByteArray>

namespace hz::ai {
namespace {

// Length of the sequence a lead byte starts, or 0 when it cannot start one.
int sequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// Whether `b` may follow at position `pos` (1-based) of a sequence led by `lead`; the narrower
// second-byte ranges shut out overlong forms, surrogates and code points above U+10FFFF.
bool continuationFits(unsigned char lead, int pos, unsigned char b) {
  if (pos == 1) {
    if (lead == 0xE0) return b >= 0xA0 && b <= 0xBF;
    if (lead == 0xED) return b >= 0x80 && b <= 0x9F;
    if (lead == 0xF0) return b >= 0x90 && b <= 0xBF;
    if (lead == 0xF4) return b >= 0x80 && b <= 0x8F;
  }
  return b >= 0x80 && b <= 0xBF;
}

[[noreturn]] void malformed(qint64 at) {
  throw Utf8Error("malformed UTF-8 at byte " + std::to_string(at));
}

}  // namespace

QString Utf8StreamDecoder::feed(QByteArrayView bytes) { return QString::fromUtf8(feedBytes(bytes)); }

QByteArray Utf8StreamDecoder::feedBytes(QByteArrayView bytes) {
  QByteArray joined;
  QByteArrayView data = bytes;
  const int carried = pendingLen_;
  if (carried > 0) {
    joined.reserve(carried + bytes.size());
    joined.append(pending_, carried);
    joined.append(bytes);
    data = joined;
  }
  const auto* p = reinterpret_cast<const unsigned char*>(data.data());
  const qsizetype n = data.size();
  // Offsets in the error text count from the start of the stream.
  const qint64 base = offset_ - carried;
  qsizetype i = 0;
  while (i < n) {
    const unsigned char lead = p[i];
    if (lead < 0x80) {
      ++i;
      continue;
    }
    const int len = sequenceLength(lead);
    if (len == 0) malformed(base + i);
    const qsizetype have = std::min<qsizetype>(len, n - i);
    for (int k = 1; k < have; ++k) {
      if (!continuationFits(lead, k, p[i + k])) malformed(base + i + k);
    }
    if (have < len) break;  // cut by the end of this piece: keep for the next one
    i += len;
  }
  pendingLen_ = static_cast<int>(n - i);
  for (int k = 0; k < pendingLen_; ++k) pending_[k] = static_cast<char>(p[i + k]);
  offset_ += bytes.size();
  if (carried > 0) {
    joined.truncate(i);
    return joined;
  }
  return data.first(i).toByteArray();
}

void Utf8StreamDecoder::finish() {
  if (pendingLen_ > 0) malformed(offset_ - pendingLen_);
}

QStringList LineSplitter::feed(const QString& text) {
  QStringList lines;
  qsizetype start = 0;
  const qsizetype n = text.size();
  qsizetype i = 0;
  // The LF of a CR LF whose CR ended the previous piece.
  if (afterCr_ && n > 0) {
    afterCr_ = false;
    if (text.at(0) == u'\n') start = i = 1;
  }
  for (; i < n; ++i) {
    const QChar c = text.at(i);
    if (c != u'\n' && c != u'\r') continue;
    partial_.append(QStringView(text).sliced(start, i - start));
    lines.append(partial_);
    partial_.clear();
    if (c == u'\r') {
      if (i + 1 < n) {
        if (text.at(i + 1) == u'\n') ++i;
      } else {
        afterCr_ = true;
      }
    }
    start = i + 1;
  }
  partial_.append(QStringView(text).sliced(start));
  return lines;
}

QStringList LineSplitter::finish() {
  afterCr_ = false;
  if (partial_.isEmpty()) return {};
  QStringList last{partial_};
  partial_.clear();
  return last;
}

std::vector<QByteArray> ByteLineSplitter::feed(QByteArrayView utf8) {
  std::vector<QByteArray> lines;
  qsizetype start = 0;
  const qsizetype n = utf8.size();
  qsizetype i = 0;
  // The LF of a CR LF whose CR ended the previous piece.
  if (afterCr_ && n > 0) {
    afterCr_ = false;
    if (utf8[0] == '\n') start = i = 1;
  }
  for (; i < n; ++i) {
    const char c = utf8[i];
    if (c != '\n' && c != '\r') continue;
    partial_.append(utf8.sliced(start, i - start));
    lines.push_back(std::move(partial_));
    partial_ = QByteArray();
    if (c == '\r') {
      if (i + 1 < n) {
        if (utf8[i + 1] == '\n') ++i;
      } else {
        afterCr_ = true;
      }
    }
    start = i + 1;
  }
  partial_.append(utf8.sliced(start));
  return lines;
}

std::vector<QByteArray> ByteLineSplitter::finish() {
  afterCr_ = false;
  std::vector<QByteArray> last;
  if (!partial_.isEmpty()) last.push_back(std::move(partial_));
  partial_ = QByteArray();
  return last;
}

base::Json NdjsonReader::parseLine(QByteArrayView utf8) {
  // The spaces QString trims that are ASCII; a line that starts or ends with another
  // character is trimmed as text, for the Unicode spaces.
  const auto space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  qsizetype b = 0, e = utf8.size();
  while (b < e && space(utf8[b])) ++b;
  while (e > b && space(utf8[e - 1])) --e;
  if (b == e) return base::Json(base::Json::value_t::discarded);
  if (static_cast<unsigned char>(utf8[b]) >= 0x80 || static_cast<unsigned char>(utf8[e - 1]) >= 0x80)
    return parseLine(QString::fromUtf8(utf8));
  std::optional<base::Json> value = base::parseDocumentJson(utf8.sliced(b, e - b).toByteArray());
  if (!value || !value->is_object()) return base::Json(base::Json::value_t::discarded);
  return std::move(*value);
}

base::Json NdjsonReader::parseLine(const QString& line) {
  const QString trimmed = line.trimmed();
  if (trimmed.isEmpty()) return base::Json(base::Json::value_t::discarded);
  // Results carry generated sub-maps, which nest deeper than ordinary replies.
  std::optional<base::Json> value = base::parseDocumentJsonObject(trimmed);
  if (!value) return base::Json(base::Json::value_t::discarded);
  return std::move(*value);
}

void NdjsonReader::collect(const QStringList& lines, std::vector<base::Json>& out) {
  for (const QString& line : lines) {
    base::Json value = parseLine(line);
    if (!value.is_discarded()) out.push_back(std::move(value));
  }
}

std::vector<base::Json> NdjsonReader::feed(QByteArrayView bytes) {
  std::vector<base::Json> out;
  collect(splitter_.feed(decoder_.feed(bytes)), out);
  return out;
}

std::vector<base::Json> NdjsonReader::finish() {
  decoder_.finish();
  std::vector<base::Json> out;
  collect(splitter_.finish(), out);
  return out;
}

}  // namespace hz::ai
