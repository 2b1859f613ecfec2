// Reading a newline-delimited JSON stream that arrives in arbitrary pieces.
#include "ai/core/ndjson_reader.h"

#include <gtest/gtest.h>

#include <QString>

#include <string>
#include <vector>

namespace hz::ai {
namespace {

// Cuts `bytes` at the given offsets (ascending, inside the text).
std::vector<std::string> cutAt(const std::string& bytes, const std::vector<size_t>& cuts) {
  std::vector<std::string> pieces;
  size_t from = 0;
  for (size_t at : cuts) {
    pieces.push_back(bytes.substr(from, at - from));
    from = at;
  }
  pieces.push_back(bytes.substr(from));
  return pieces;
}

// The lines of the decoded text; the lines split from the checked bytes are the same.
QStringList splitAll(const std::vector<std::string>& pieces) {
  Utf8StreamDecoder decoder, byteDecoder;
  LineSplitter splitter;
  ByteLineSplitter byteSplitter;
  QStringList lines, byteLines;
  const auto addBytes = [&byteLines](const std::vector<QByteArray>& more) {
    for (const QByteArray& line : more) byteLines << QString::fromUtf8(line);
  };
  for (const std::string& piece : pieces) {
    lines += splitter.feed(decoder.feed(QByteArrayView(piece)));
    addBytes(byteSplitter.feed(byteDecoder.feedBytes(QByteArrayView(piece))));
  }
  decoder.finish();
  byteDecoder.finish();
  lines += splitter.finish();
  addBytes(byteSplitter.finish());
  EXPECT_EQ(byteLines, lines);
  return lines;
}

// "医" is E5 8C BB, "😀" is F0 9F 98 80: both can be cut inside a character.
const std::string kMixed = "a医\r\nb😀\rc\n\r\n\nd";
const QStringList kMixedLines = {"a医", QString::fromUtf8("b😀"), "c", "", "", "d"};

TEST(LineSplitter, EveryChunkingGivesTheSameLines) {
  // Every single cut and every pair of cuts: CR LF, multi-byte characters and the last line
  // without an end are each split in every possible place.
  EXPECT_EQ(splitAll({kMixed}), kMixedLines);
  for (size_t a = 0; a <= kMixed.size(); ++a) {
    SCOPED_TRACE(a);
    EXPECT_EQ(splitAll(cutAt(kMixed, {a})), kMixedLines);
    for (size_t b = a; b <= kMixed.size(); ++b) {
      SCOPED_TRACE(b);
      ASSERT_EQ(splitAll(cutAt(kMixed, {a, b})), kMixedLines);
    }
  }
  // One byte at a time.
  std::vector<size_t> all;
  for (size_t i = 1; i < kMixed.size(); ++i) all.push_back(i);
  EXPECT_EQ(splitAll(cutAt(kMixed, all)), kMixedLines);
}

TEST(LineSplitter, LineEndForms) {
  struct Case {
    const char* name;
    std::string bytes;
    QStringList lines;
  };
  const Case cases[] = {
      {"LF", "x\ny\n", {"x", "y"}},
      {"CR LF", "x\r\ny\r\n", {"x", "y"}},
      {"lone CR", "x\ry\r", {"x", "y"}},
      {"LF CR is two ends", "x\n\ry", {"x", "", "y"}},
      {"CR CR is two ends", "x\r\ry", {"x", "", "y"}},
      {"no final end", "x\ny", {"x", "y"}},
      {"empty stream", "", {}},
      {"only an end", "\n", {""}},
      {"spaces kept", " x \n", {" x "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(splitAll({c.bytes}), c.lines);
  }
}

TEST(Utf8StreamDecoder, MalformedBytesFail) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"stray continuation", "a\x80"},
      {"invalid lead", "\xFF"},
      {"overlong slash", "\xC0\xAF"},
      {"overlong three bytes", "\xE0\x80\xAF"},
      {"surrogate", "\xED\xA0\x80"},
      {"above U+10FFFF", "\xF4\x90\x80\x80"},
      {"lead without its rest before ASCII", "\xE5\x8C" "a"},
      {"cut at the end of the stream", "ok\xE5\x8C"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Whole, and byte by byte: the error is found either way.
    for (bool bytewise : {false, true}) {
      Utf8StreamDecoder decoder;
      EXPECT_THROW(
          {
            if (bytewise) {
              for (char ch : c.bytes) decoder.feed(QByteArrayView(&ch, 1));
            } else {
              decoder.feed(QByteArrayView(c.bytes));
            }
            decoder.finish();
          },
          Utf8Error);
    }
  }
}

TEST(Utf8StreamDecoder, CharacterSplitAcrossPiecesIsWhole) {
  Utf8StreamDecoder decoder;
  const std::string bytes = "医😀";
  QString text;
  for (char ch : bytes) text += decoder.feed(QByteArrayView(&ch, 1));
  decoder.finish();
  EXPECT_EQ(text, QString::fromUtf8("医😀"));
  EXPECT_FALSE(text.contains(QChar::ReplacementCharacter));
}

std::vector<std::string> typesOf(const std::vector<std::string>& pieces) {
  NdjsonReader reader;
  std::vector<std::string> types;
  auto take = [&](const std::vector<base::Json>& records) {
    for (const base::Json& r : records) types.push_back(r.value("type", std::string("?")));
  };
  for (const std::string& piece : pieces) take(reader.feed(QByteArrayView(piece)));
  take(reader.finish());
  return types;
}

TEST(NdjsonReader, SkipsBlankAndGarbageLinesAtEveryCut) {
  const std::string stream =
      "{\"type\":\"start\",\"total\":2}\r\n"
      "\n"
      "   \r\n"
      "not json at all\n"
      "[1,2]\n"
      "\"text\"\n"
      "{\"type\":\"stage\",\"label\":\"生成中\"}\n"
      "{\"type\":\"partial\",\"result\":{\"n1\":{\"vok\":\"衍生\"}}}\r"
      "{broken\n"
      "{\"type\":\"final\",\"result\":{}}";  // last line without an end
  const std::vector<std::string> want = {"start", "stage", "partial", "final"};
  EXPECT_EQ(typesOf({stream}), want);
  for (size_t a = 0; a <= stream.size(); ++a) {
    SCOPED_TRACE(a);
    ASSERT_EQ(typesOf(cutAt(stream, {a})), want);
  }
}

TEST(NdjsonReader, ALineReadAsBytesGivesWhatItsTextGives) {
  const char* const lines[] = {
      "{\"a\":1}",
      " \t{\"a\":[1,{\"b\":\"医\"}]}\x0b\x0c ",
      "\xe3\x80\x80{\"a\":1}\xc2\xa0",      // U+3000 and U+00A0 around it: trimmed as text
      "{\"a\":\"\xe5\x8c\xbb\"}\xe3\x80\x80",  // a last character that is a space
      "\xef\xbb\xbf{\"a\":1}",                // U+FEFF is no space: not a record either way
      "   ",
      "",
      "[1,2]",
      "\"text\"",
      "{broken",
  };
  for (const char* line : lines) {
    SCOPED_TRACE(line);
    const base::Json fromText = NdjsonReader::parseLine(QString::fromUtf8(line));
    const base::Json fromBytes = NdjsonReader::parseLine(QByteArrayView(line));
    EXPECT_EQ(fromBytes.is_discarded(), fromText.is_discarded());
    if (!fromText.is_discarded()) EXPECT_EQ(fromBytes.dump(), fromText.dump());
  }
  EXPECT_FALSE(NdjsonReader::parseLine(QByteArrayView(lines[2])).is_discarded());
}

TEST(NdjsonReader, RecordsArriveWithTheirLine) {
  // A record is handed out as soon as its line ends, not held back until the stream ends.
  NdjsonReader reader;
  EXPECT_TRUE(reader.feed("{\"type\":\"sta").empty());
  const std::vector<base::Json> first = reader.feed("rt\",\"total\":5}\n{\"type\":");
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0].value("total", 0), 5);
  EXPECT_EQ(reader.feed("\"final\"}\r").size(), 1u);
  EXPECT_TRUE(reader.finish().empty());
}

TEST(NdjsonReader, MalformedUtf8EndsTheStream) {
  NdjsonReader reader;
  EXPECT_EQ(reader.feed("{\"type\":\"start\"}\n").size(), 1u);
  EXPECT_THROW(reader.feed("{\"label\":\"\xC3\x28\"}\n"), Utf8Error);
}

}  // namespace
}  // namespace hz::ai
