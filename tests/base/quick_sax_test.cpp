// The quick JSON reading gives nlohmann's events for every text it reads, and leaves every
// text it cannot follow (faults and rare forms) to nlohmann instead of guessing.
#include "base/json.h"
#include "base/quick_sax.h"

#include <gtest/gtest.h>

#include <random>

using hz::base::Json;
using hz::base::QuickSax;

namespace {

// Every event as a line; stops (returns false) at event number `stopAt`.
struct Recorder {
  // One line per handler call, in call order, which lets two readings be compared with a plain
  // vector comparison.
  std::vector<std::string> events;
  // The largest size_t, a count the events can't reach, so by default nothing is stopped.
  size_t stopAt = size_t(-1);
  // The event is stored before the count is compared, so the event that stops the reading is
  // itself the last one recorded. With stopAt 1 the list holds exactly one line.
  bool add(std::string e) {
    events.push_back(std::move(e));
    return events.size() != stopAt;
  }
  bool null() { return add("null"); }
  bool boolean(bool v) { return add(v ? "true" : "false"); }
  bool number_integer(Json::number_integer_t v) { return add("int " + std::to_string(v)); }
  bool number_unsigned(Json::number_unsigned_t v) { return add("uint " + std::to_string(v)); }
  // "%a" writes the double's exact value in hexadecimal, so a result off by its last bit or a zero
  // that lost its sign shows up, where a rounded decimal could hide it. The source token is
  // compared too.
  bool number_float(Json::number_float_t v, const std::string& token) {
    char exact[64];
    std::snprintf(exact, sizeof exact, "%a", v);
    return add(std::string("real ") + exact + " " + token);
  }
  bool string(std::string& v) { return add("text " + v); }
  bool binary(Json::binary_t&) { return add("binary"); }
  // The size passed by the parser is part of the line, so both readers must announce the same
  // value for it.
  bool start_object(std::size_t n) { return add("{" + std::to_string(n)); }
  bool key(std::string& k) { return add("key " + k); }
  bool end_object() { return add("}"); }
  bool start_array(std::size_t n) { return add("[" + std::to_string(n)); }
  bool end_array() { return add("]"); }
  // A fault leaves an "error" line, so a text that nlohmann rejects differs in its events whatever
  // the accepted flag says.
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return add("error"); }
};

struct Reading {
  bool accepted = false;
  std::vector<std::string> events;
};

Reading byNlohmann(const std::string& text, size_t stopAt = size_t(-1)) {
  Recorder r;
  r.stopAt = stopAt;
  const bool ok = Json::sax_parse(text.begin(), text.end(), &r);
  return {ok, r.events};
}

// The quick reading, unless it leaves the text to nlohmann.
std::optional<Reading> quickly(const std::string& text, size_t stopAt = size_t(-1)) {
  Recorder r;
  r.stopAt = stopAt;
  // The end comes from size(), not from a terminator, so a zero byte inside the text is read as
  // part of it.
  const QuickSax q = hz::base::quickSaxParse(text.data(), text.data() + text.size(), r);
  // Events recorded before the reader gave up are dropped with r, so a half-read text can't pass
  // for a reading.
  if (q == QuickSax::unsure) return std::nullopt;
  // A result that is neither unsure nor done gives accepted = false with the events up to that
  // point, as when the handler stops.
  return Reading{q == QuickSax::done, r.events};
}

const char* const kDocument = R"({"id":"n1","text":"心力衰竭 \"左心\"\\\/\b\f\n\r\t\u00e9\u4e2d","children":[],
  "n":[0,-0,7,-7,123456789012345678,-123456789012345678,0.5,-2.5e-3,1E2,6.02e+23],"b":[true,false,null],
  "deep":{"a":[{"b":[[]]},{}]},"emoji":"🫀","last":"\u007f"} )";

}  // namespace

TEST(QuickSax, ReadsPlainDocumentsAsNlohmannDoes) {
  const std::vector<std::string> texts = {kDocument, "0", "-1.25", "\"单独的文本\"", "[]", "{}", " \t\r\n[ 1 , 2 ]\n", "null", "true",
                                          Json{{"rootNode", {{"id", "r"}, {"positionX", 0.0}, {"children", Json::array()}}}}.dump()};
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    const std::optional<Reading> quick = quickly(text);
    // Must be an ASSERT: the lines below dereference the optional.
    ASSERT_TRUE(quick.has_value());
    const Reading reference = byNlohmann(text);
    EXPECT_TRUE(quick->accepted);
    EXPECT_EQ(quick->events, reference.events);
  }
  // A handler that stops is stopped at the same event.
  for (size_t stop : {1u, 5u, 17u}) {
    const std::optional<Reading> quick = quickly(kDocument, stop);
    ASSERT_TRUE(quick.has_value());
    const Reading reference = byNlohmann(kDocument, stop);
    EXPECT_FALSE(quick->accepted);
    EXPECT_FALSE(reference.accepted);
    EXPECT_EQ(quick->events, reference.events);
  }
}

TEST(QuickSax, LeavesFaultsAndRareFormsToNlohmann) {
  const std::vector<std::string> texts = {
      "", "   ", "\xEF\xBB\xBF{}", "{\"a\":1,}", "[1,]", "[,1]", "{,}", "{\"a\" 1}", "{\"a\":1 \"b\":2}", "[1 2]", "01", "1.",
      ".5", "-", "1e", "+1", "tru", "nul", "[1]x", "{} {}", "\"open", "\"tab\there\"", "\"\\x\"", "\"\\u12G4\"",
      "\"\\u0000\"", "\"\\ud83e\\udec0\"", "\"\\udc00\"", "\"\xC0\xAF\"", "\"\xED\xA0\x80\"", "\"\xF4\x90\x80\x80\"", "\"\xE4\xB8\"",
      "1234567890123456789", "-1234567890123456789", "1e999", "1e-999", "[" + std::string(600, '[') + std::string(601, ']'),
      std::string("\"a\0b\"", 5), "{\"a\":NaN}", "// c\n1"};
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(quickly(text).has_value());
  }
}

// Texts damaged byte by byte: whatever the quick reading accepts, nlohmann accepts with the
// same events.
TEST(QuickSax, NeverAcceptsWhatNlohmannReadsOtherwise) {
  // The fixed seed gives the same damaged texts on every run, so a failure can be repeated.
  std::mt19937 random(6566);
  const std::string base = kDocument;
  // Structural characters, number and literal letters, then UTF-8 lead and continuation bytes and
  // a control character, so that edits hit the grammar as well as the encoding.
  const std::string bytes = "{}[],:\"\\ -+.eE0123456789tfnul\x80\xBF\xE4\xC2\xF0\x1F";
  int quick = 0;
  for (int round = 0; round < 4000; ++round) {
    std::string text = base;
    // One to three edits; the document is far longer than that, so text.size() can't reach zero in
    // the modulo below.
    const int edits = 1 + int(random() % 3);
    for (int k = 0; k < edits; ++k) {
      const size_t at = random() % text.size();
      switch (random() % 3) {
        case 0: text[at] = bytes[random() % bytes.size()]; break;
        case 1: text.erase(at, 1); break;
        default: text.insert(at, 1, bytes[random() % bytes.size()]); break;
      }
    }
    const std::optional<Reading> q = quickly(text);
    // A text left to nlohmann proves nothing here, so it isn't counted.
    if (!q) continue;
    ++quick;
    const Reading reference = byNlohmann(text);
    ASSERT_EQ(q->accepted, reference.accepted) << text;
    ASSERT_EQ(q->events, reference.events) << text;
  }
  // Without this lower bound the test would also pass for a reader that gives up on every text.
  EXPECT_GT(quick, 100);  // the damage left many texts readable
}
