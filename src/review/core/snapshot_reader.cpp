/*
 * Parses snapshot text as a stream of events and hands each object found in a wanted top-level
 * array to a sink. The depth counter tells where an event belongs: 1 is inside the root object, 2
 * inside a section, 3 inside a row. A key opens a cell and the following value fills it; a
 * container inside a row is built as a small tree and stored as its JSON text. The cell buffer is
 * shared by all rows, so a sink has to take what it needs before its call returns.
 */
#include "review/core/snapshot_reader.h"

#include "base/json.h"

#include <limits>

namespace hz::review {

QString SnapshotCell::textValue() const {
  switch (kind) {
    case null: return {};
    case integer: return QString::number(number);
    // Printed through JSON so that a real keeps its mark: 2.0 gives "2.0", where QString::number
    // would give "2".
    case real: return base::toQt(base::Json(realNumber).dump());
    default: return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
  }
}

SqlValue SnapshotCell::sqlValue() const {
  switch (kind) {
    case null: return {};
    case integer: return SqlValue(static_cast<qlonglong>(number));
    case real: return SqlValue(realNumber);
    default: return SqlValue(textValue());
  }
}

namespace {

// Reads a snapshot's text straight into the sink: no document tree of the whole snapshot.
class SnapshotReader {
 public:
  using string_t = std::string;
  using binary_t = base::Json::binary_t;
  SnapshotReader(const std::vector<std::string>& sections, SnapshotRowSink& sink) : sections_(sections), sink_(sink) {}

  // Set when the root is an array or a scalar, which also stops the parse; it lets the caller tell
  // that case from malformed text.
  bool notAnObject = false;

  int refusedRows = 0;

  bool null() { return scalar(SnapshotCell::null, {}, 0, 0); }
  // Stored as integer 1 or 0, since cells have no boolean kind.
  bool boolean(bool v) { return scalar(SnapshotCell::integer, {}, v ? 1 : 0, 0); }
  bool number_integer(std::int64_t v) { return scalar(SnapshotCell::integer, {}, v, 0); }
  bool number_unsigned(std::uint64_t v) {
    // A value above the int64 maximum, such as 9223372036854775808, would turn negative in the
    // cast, so it is kept as a real, at the cost of its last digits.
    if (v > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
      return scalar(SnapshotCell::real, {}, 0, static_cast<double>(v));
    return scalar(SnapshotCell::integer, {}, static_cast<std::int64_t>(v), 0);
  }
  bool number_float(double v, const string_t&) { return scalar(SnapshotCell::real, {}, 0, v); }
  bool string(string_t& v) {
    // A row's text is taken from the parser, not copied: its buffer is cleared for the next token.
    if (skipped_ == 0 && nested_.empty() && inRow()) {
      SnapshotCell& c = cells_[rowCells_ - 1];
      c.kind = SnapshotCell::text;
      c.value.swap(v);
      c.number = 0;
      c.realNumber = 0;
      return true;
    }
    return scalar(SnapshotCell::text, v, 0, 0);
  }
  bool binary(binary_t&) { return scalar(SnapshotCell::null, {}, 0, 0); }

  bool start_object(std::size_t) {
    // Inside a skipped value only the open containers are counted, so that the matching end events
    // bring the count back to zero.
    if (skipped_ > 0) return ++skipped_, true;
    if (depth_ == 0) {
      ++depth_;
      return true;
    }
    if (inRow()) return startNested('{');
    // An object directly inside a section starts a row with no cells in use.
    if (depth_ == 2 && section_ != kNone) rowCells_ = 0;
    ++depth_;
    return true;
  }
  bool key(string_t& k) {
    if (skipped_ > 0) return true;
    if (depth_ == 1) {
      // Reset on each top-level key, so the contents of a section nobody asked for are passed
      // over.
      section_ = kNone;
      for (size_t i = 0; i < sections_.size(); ++i)
        if (sections_[i] == k) section_ = static_cast<int>(i);
      return true;
    }
    if (nested_.size() > 0) return nestedKey(k);
    if (depth_ == 3 && section_ != kNone && sectionIsArray_) {
      // The vector only grows: later rows reuse its cells and their string capacity. A key
      // repeated within a row gets a second cell.
      if (rowCells_ == cells_.size()) cells_.emplace_back();
      SnapshotCell& c = cells_[rowCells_++];
      c.key.swap(k);
      c.kind = SnapshotCell::null;
    }
    return true;
  }
  bool end_object() {
    if (skipped_ > 0) return --skipped_, true;
    if (!nested_.empty()) return endNested();
    --depth_;
    // Back at depth 2 in a section array means that the object just closed was a row.
    if (depth_ == 2 && section_ != kNone && sectionIsArray_) finishRow();
    return true;
  }
  bool start_array(std::size_t) {
    if (skipped_ > 0) return ++skipped_, true;
    if (depth_ == 0) {
      notAnObject = true;
      return false;
    }
    if (inRow()) return startNested('[');
    // Only an array directly under a wanted key delivers rows; objects inside a section that is
    // itself an object are ignored.
    if (depth_ == 1) sectionIsArray_ = section_ != kNone;
    ++depth_;
    return true;
  }
  bool end_array() {
    if (skipped_ > 0) return --skipped_, true;
    if (!nested_.empty()) return endNested();
    --depth_;
    if (depth_ == 1) sectionIsArray_ = false;
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

 private:
  static constexpr int kNone = -1;

  // True once a row has its first key. An array nested directly in a section also reaches depth 3,
  // but has no cells, so its contents are not taken for a row.
  bool inRow() const { return depth_ == 3 && section_ != kNone && sectionIsArray_ && rowCells_ > 0; }

  bool scalar(SnapshotCell::Kind kind, const std::string& text, std::int64_t number, double real) {
    if (skipped_ > 0) return true;
    if (depth_ == 0) {
      notAnObject = true;
      return false;
    }
    if (!nested_.empty()) {
      base::Json v = kind == SnapshotCell::null      ? base::Json()
                     : kind == SnapshotCell::integer ? base::Json(number)
                     : kind == SnapshotCell::real    ? base::Json(real)
                                                     : base::Json(text);
      return placeNested(std::move(v));
    }
    // Scalars outside a row, such as a plain number among a section's objects, are dropped without
    // ending the parse.
    if (depth_ != 3 || section_ == kNone || !sectionIsArray_ || rowCells_ == 0) return true;
    SnapshotCell& c = cells_[rowCells_ - 1];
    c.kind = kind;
    c.value.assign(text);
    c.number = number;
    c.realNumber = real;
    return true;
  }

  // A value nested inside a row member is kept as its JSON text.
  bool startNested(char open) {
    // Too deep to copy or print without recursing that far: the value's events are only
    // counted, and its row is left out.
    if (static_cast<int>(nested_.size()) >= kDeepestSnapshotValue) {
      // Counts the refused container itself. With 64 containers open in this member, the 65th
      // lands here; finishRow then drops the row.
      skipped_ = 1;
      rowRefused_ = true;
      return true;
    }
    base::Json v = open == '{' ? base::Json::object() : base::Json::array();
    if (nested_.empty()) {
      nestedRoot_ = std::move(v);
      nested_.push_back(&nestedRoot_);
    } else {
      base::Json* at = placeInto(std::move(v));
      nested_.push_back(at);
    }
    return true;
  }
  bool nestedKey(const std::string& k) {
    nestedKey_ = k;
    return true;
  }
  // The returned pointer stays valid while the new container is open: its parent gets no further
  // element until it closes, so the parent's storage does not move. The single nestedKey_ suffices
  // for the same reason, as a value is placed before an inner key can overwrite it.
  base::Json* placeInto(base::Json&& v) {
    base::Json* top = nested_.back();
    if (top->is_array()) {
      top->push_back(std::move(v));
      return &top->back();
    }
    (*top)[nestedKey_] = std::move(v);
    return &(*top)[nestedKey_];
  }
  bool placeNested(base::Json&& v) {
    placeInto(std::move(v));
    return true;
  }
  bool endNested() {
    nested_.pop_back();
    // The outermost container has closed, so the tree becomes the cell's text: a member [1, 2] is
    // stored as "[1,2]".
    if (nested_.empty()) {
      SnapshotCell& c = cells_[rowCells_ - 1];
      c.kind = SnapshotCell::text;
      c.value = nestedRoot_.dump();
    }
    return true;
  }

  // The count goes along because cells past it still hold members of earlier, longer rows. An
  // empty object reaches the sink with a count of 0.
  void finishRow() {
    if (rowRefused_) ++refusedRows;
    else sink_.row(section_, cells_, rowCells_);
    // Must return to zero, or inRow would take later depth-3 values outside a row for members of
    // this one.
    rowCells_ = 0;
    rowRefused_ = false;
  }

  const std::vector<std::string>& sections_;
  SnapshotRowSink& sink_;
  int depth_ = 0;
  int section_ = kNone;
  bool sectionIsArray_ = false;
  std::vector<SnapshotCell> cells_;
  size_t rowCells_ = 0;
  // Open containers from the outermost to the innermost; the first points at nestedRoot_, the
  // others into its tree.
  std::vector<base::Json*> nested_;
  base::Json nestedRoot_;
  std::string nestedKey_;
  int skipped_ = 0;  // open containers of a value nested too deep
  bool rowRefused_ = false;
};

}  // namespace

bool readSnapshotRows(const QByteArray& utf8, const std::vector<std::string>& sections, SnapshotRowSink& sink,
                      int* refusedRows) {
  SnapshotReader reader(sections, sink);
  // Rows reach the sink during this call, so some may have been delivered before a syntax error
  // further on is found; a sink should not commit them until this function has returned true.
  const bool parsed = base::Json::sax_parse(utf8.constBegin(), utf8.constEnd(), &reader);
  // Written before the outcome is checked, so the count is set even when the call throws below.
  if (refusedRows) *refusedRows = reader.refusedRows;
  if (!parsed) {
    if (reader.notAnObject) return false;
    throw StudyDbError("the snapshot is not UTF-8 JSON");
  }
  return true;
}

}  // namespace hz::review
