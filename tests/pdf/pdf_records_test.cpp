// The annotation records: defaults, key order, number formats with their rounding, strict
// types, the version-2 payload and the flat note record sent to the backend.
#include "base/json.h"
#include "ink/core/drawing_stroke.h"
#include "pdf/core/pdf_annotation_models.h"

#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

namespace hz::pdf {
namespace {

using base::Json;

// Read when a test runs: the test main sets the time zone after static initialisation.
base::Timestamp fixedNow() { return *base::Timestamp::parse(QStringLiteral("2026-03-01T09:15:02.123")); }

// Comparing the written text rather than Json values makes key order and number form count: 3 and
// 3.0 are equal as values but not as text.
std::string dumped(const Json& j) { return base::dumpJson(j).toStdString(); }

TEST(PdfRecords, RoundingIsDecimalWithExactTiesAwayFromZero) {
  struct Case {
    double value;
    int decimals;
    double expected;
  };
  // 10.25, 0.125 and 0.375 are exact in binary, so they are true ties and move away from zero.
  // 1.005 is stored just below its tie and goes down, 0.05 just above and goes up. Multiplying
  // 2.675 by 100 gives exactly 267.5 in doubles, so a plain scale-and-round would return 2.68 and
  // fail here.
  const Case cases[] = {
      {10.25, 1, 10.3},  {-10.25, 1, -10.3}, {10.75, 1, 10.8}, {0.125, 2, 0.13}, {-0.125, 2, -0.13},
      {0.375, 2, 0.38},  {12.34, 1, 12.3},   {5.67, 1, 5.7},   {2.675, 2, 2.67},  // 2.675 is 2.67499… in binary
      {1.005, 2, 1.0},   {0.05, 1, 0.1},     {7.0, 1, 7.0},    {-0.04, 1, -0.0},
  };
  // The comparison is exact, with no tolerance; since -0.0 equals 0.0, the last row holds for
  // either sign of zero.
  for (const Case& c : cases)
    EXPECT_EQ(ink::roundDecimals(c.value, c.decimals), c.expected) << c.value << " to " << c.decimals;
}

TEST(PdfRecords, EmptyRecordsTakeTheirDefaultsAndWriteInKeyOrder) {
  // Colours are written as unsigned decimals: 4278190080 is 0xFF000000, which does not fit a
  // signed 32-bit integer.
  EXPECT_EQ(dumped(PdfDrawingStroke::fromJson(Json::object()).toJson()),
            R"({"id":"","pageNumber":1,"points":[],"color":4278190080,"strokeWidth":3.0,"isHighlighter":false})");
  EXPECT_EQ(dumped(PdfMaskRect::fromJson(Json::object()).toJson()),
            R"({"id":"","pageNumber":1,"x":0.0,"y":0.0,"width":80.0,"height":30.0,"color":4294967295,"isRevealed":false})");
  // An absent cloudUrl is still written, as null, so the record has the same keys with or without
  // one.
  EXPECT_EQ(dumped(PdfImageItem::fromJson(Json::object()).toJson()),
            R"({"id":"","pageNumber":1,"x":100.0,"y":100.0,"width":200.0,"height":150.0,"localPath":"","cloudUrl":null})");
  // A note without a date (or with one that does not parse) is dated at the reading.
  for (const Json& note : {Json::object(), Json{{"createdAt", "not a date"}}})
    EXPECT_EQ(dumped(PdfStickyNote::fromJson(note, fixedNow()).toJson()),
              R"({"id":"","pageNumber":1,"x":100.0,"y":100.0,"text":"","color":4278190080,"fontSize":14.0,"createdAt":"2026-03-01T09:15:02.123"})");
}

TEST(PdfRecords, PointsAndWidthsAreRoundedOnWriteOnly) {
  const Json in = Json::parse(
      R"({"id":"s","pageNumber":3,"points":[[12.34,5.67],[10.25,-10.25,0.125,0.375]],"color":16711680,"strokeWidth":2.25,"isHighlighter":true})");
  const PdfDrawingStroke s = PdfDrawingStroke::fromJson(in);
  ASSERT_EQ(s.points.size(), 2u);
  // The two-element point gets 1.0 and 0.0 for its missing values, and 12.34 is still unrounded
  // after reading.
  EXPECT_EQ(s.points[0], (PdfDrawingPoint{12.34, 5.67, 1.0, 0.0}));
  EXPECT_EQ(s.strokeWidth, 2.25);
  // A colour with zero in its top byte is kept as given, not made opaque.
  EXPECT_EQ(s.color, 0x00FF0000u);
  // Positions and the stroke width keep one decimal, the last two values of a point keep two:
  // 10.25 becomes 10.3, 0.125 becomes 0.13.
  EXPECT_EQ(dumped(s.toJson()),
            R"({"id":"s","pageNumber":3,"points":[[12.3,5.7,1.0,0.0],[10.3,-10.3,0.13,0.38]],"color":16711680,"strokeWidth":2.3,"isHighlighter":true})");
  // The named form rounds like the array form, but it is not accepted back inside a stroke's
  // points; the wrong-type cases below include it.
  EXPECT_EQ(dumped(s.points[1].toMap()), R"({"x":10.3,"y":-10.3,"p":0.13,"t":0.38})");
  // Notes, masks and pictures keep their numbers as they are.
  const Json note = Json::parse(R"({"id":"n","pageNumber":2,"x":10.25,"y":3,"text":"t","color":1,"fontSize":13.333,"createdAt":"2025-01-02T03:04:05.5"})");
  // The date parses, so fixedNow() is not used; its fraction is padded from .5 to .500, and the
  // integer 3 comes out as 3.0.
  EXPECT_EQ(dumped(PdfStickyNote::fromJson(note, fixedNow()).toJson()),
            R"({"id":"n","pageNumber":2,"x":10.25,"y":3.0,"text":"t","color":1,"fontSize":13.333,"createdAt":"2025-01-02T03:04:05.500"})");
}

TEST(PdfRecords, AFieldOfTheWrongTypeFailsTheWholePayload) {
  // Nothing is coerced: 1.5 is not cut to a page number, "3" is not read as a width and 1 does not
  // stand for true. A point needs at least two numbers.
  const char* bad[] = {
      R"({"strokes":[{"id":5}]})",
      R"({"strokes":[{"pageNumber":1.5}]})",
      R"({"strokes":[{"color":"red"}]})",
      R"({"strokes":[{"strokeWidth":"3"}]})",
      R"({"strokes":[{"isHighlighter":1}]})",
      R"({"strokes":[{"points":[[1]]}]})",
      R"({"strokes":[{"points":[{"x":1,"y":2}]}]})",
      R"({"strokes":[{"points":[[1,2,"hard"]]}]})",
      R"({"strokes":{"a":1}})",
      R"({"masks":[3]})",
      R"({"notes":[{"x":"1"}]})",
      R"({"notes":[{"createdAt":5}]})",
      R"({"images":[{"cloudUrl":7}]})",
  };
  // One bad field throws out of applyPayload, so the caller gets no partly filled set.
  for (const char* text : bad) EXPECT_THROW(applyPayload(Json::parse(text), fixedNow()), PdfRecordError) << text;
  // Missing lists, nulls and missing fields never fail; "version" is not looked at.
  const PdfAnnotationSet set =
      applyPayload(Json::parse(R"({"version":1,"strokes":null,"notes":[{"text":null,"x":null}],"images":[{}]})"), fixedNow());
  EXPECT_TRUE(set.strokes.empty());
  EXPECT_TRUE(set.masks.empty());
  ASSERT_EQ(set.notes.size(), 1u);
  // A null x takes the same default as a missing one.
  EXPECT_EQ(set.notes[0].x, 100);
  ASSERT_EQ(set.images.size(), 1u);
  EXPECT_FALSE(set.images[0].cloudUrl.has_value());
}

TEST(PdfRecords, PayloadKeepsItsKeyOrderAndRoundTrips) {
  PdfAnnotationSet set;
  auto stroke = std::make_shared<PdfDrawingStroke>();
  stroke->id = QStringLiteral("s1");
  stroke->pageNumber = 2;
  // Both coordinates change when written (1.04 to 1.0, 2.06 to 2.1), so the round trip also shows
  // the rounding.
  stroke->points = {{1.04, 2.06, 0.5, 0.25}};
  set.strokes.push_back(stroke);
  PdfMaskRect mask;
  mask.id = QStringLiteral("m1");
  mask.isRevealed = true;
  set.masks.push_back(mask);
  PdfStickyNote note;
  note.id = QStringLiteral("n1");
  note.text = QStringLiteral("肾小球");
  note.createdAt = fixedNow();
  set.notes.push_back(note);
  PdfImageItem image;
  image.id = QStringLiteral("i1");
  image.cloudUrl = QStringLiteral("https://example.com/a.png");
  set.images.push_back(image);

  const Json payload = buildPayload(set, fixedNow());
  std::vector<std::string> keys;
  for (auto it = payload.begin(); it != payload.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"version", "strokes", "masks", "notes", "images", "updatedAt"}));
  EXPECT_EQ(payload["version"], 2);
  // The comparison with 2 would also accept 2.0, so the integer type needs its own check.
  EXPECT_TRUE(payload["version"].is_number_integer());
  EXPECT_EQ(payload["updatedAt"], "2026-03-01T09:15:02.123");

  const PdfAnnotationSet back = applyPayload(Json::parse(base::dumpJson(payload).toStdString()), fixedNow());
  // Payloads are compared, not sets, because the first write already rounded the points. Rounding
  // them again changes nothing, and the same fixed time keeps updatedAt equal.
  EXPECT_EQ(buildPayload(back, fixedNow()), payload);
  EXPECT_EQ(back.strokes[0]->points[0], (PdfDrawingPoint{1.0, 2.1, 0.5, 0.25}));
}

TEST(PdfRecords, EachNoteBecomesOneFlatTextAnnotation) {
  PdfStickyNote note;
  note.id = QStringLiteral("n7");
  // Pages count from 1 in the note and from 0 in the flat record, so 4 becomes pageIndex 3.
  note.pageNumber = 4;
  note.x = 12.5;
  note.y = 30;
  note.text = QStringLiteral("记住");
  note.color = 0xFFEF4444;
  note.fontSize = 16;
  // The width of 200.0 is supplied by the conversion, as the note sets none; 4293870660 is
  // 0xFFEF4444 in decimal.
  EXPECT_EQ(dumped(PdfAnnotation::fromNote(note).toJson()),
            R"({"id":"n7","type":"text","x":12.5,"y":30.0,"width":200.0,"content":"记住","colorValue":4293870660,"pageIndex":3,"fontSize":16.0})");
}

TEST(PdfRecords, NewIdsAreLowerCaseBase36AndNeverRepeat) {
  QSet<QString> seen;
  const QRegularExpression form(QStringLiteral("^[0-9a-z]+$"));
  // Ids made back to back can share one clock reading, so a value taken from the time alone could
  // repeat here.
  for (int i = 0; i < 2000; ++i) {
    const QString id = newAnnotationId();
    EXPECT_TRUE(form.match(id).hasMatch()) << id.toStdString();
    seen.insert(id);
  }
  // The set drops duplicates, so a single repeated id would leave fewer than 2000.
  EXPECT_EQ(seen.size(), 2000);
}

}  // namespace
}  // namespace hz::pdf
