#pragma once

#include "base/json.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <stdexcept>
#include <vector>

namespace hz::ai {

// Bytes that are not UTF-8 (or a character cut off by the end of the stream).
class Utf8Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Decodes UTF-8 that arrives in pieces: a character split between two pieces waits for the
// rest instead of turning into a replacement character.
class Utf8StreamDecoder {
 public:
  // The text of all whole characters so far. Throws Utf8Error on malformed bytes.
  QString feed(QByteArrayView bytes);
  // The same, left in UTF-8: the bytes of all whole characters so far, checked as feed() does.
  QByteArray feedBytes(QByteArrayView bytes);
  // The stream has ended; an unfinished character left over throws Utf8Error.
  void finish();

 private:
  char pending_[4] = {};
  int pendingLen_ = 0;
  qint64 offset_ = 0;  // bytes consumed before this piece, for the error text
};

// Splits text that arrives in pieces into lines ended by LF, CR or CR LF; a CR LF split across
// two pieces is one line end. Lines come without their ends, empty lines included.
class LineSplitter {
 public:
  QStringList feed(const QString& text);
  // The last line when the stream did not end with a line end (else nothing).
  QStringList finish();

 private:
  QString partial_;
  bool afterCr_ = false;
};

// The same over checked UTF-8 bytes: line ends are ASCII and never inside a character, so the
// lines are those of the decoded text, without converting it.
class ByteLineSplitter {
 public:
  std::vector<QByteArray> feed(QByteArrayView utf8);
  std::vector<QByteArray> finish();

 private:
  QByteArray partial_;
  bool afterCr_ = false;
};

// Reads a newline-delimited JSON stream: every line that holds a JSON object is one record;
// blank lines and lines that are not JSON objects are skipped.
class NdjsonReader {
 public:
  // The records completed by this piece, in order. Throws Utf8Error on malformed bytes.
  std::vector<base::Json> feed(QByteArrayView bytes);
  // The record of a last line without a line end, if any.
  std::vector<base::Json> finish();

  // The record of one line, or a discarded value when it holds none.
  static base::Json parseLine(const QString& line);
  // The same from the line's checked UTF-8 bytes.
  static base::Json parseLine(QByteArrayView utf8);

 private:
  static void collect(const QStringList& lines, std::vector<base::Json>& out);

  Utf8StreamDecoder decoder_;
  LineSplitter splitter_;
};

}  // namespace hz::ai
