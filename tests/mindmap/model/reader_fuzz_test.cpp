// Random mutations of real map texts against the opening and snapshot readers: no crash, no
// hang, and whatever opens as a map writes a text that opens again to the same text.
#include "mindmap/map_samples.h"
#include "mindmap/model/document_reader.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

using namespace hz::mindmap;

namespace {

// Pieces chosen for a reader's edges: brackets and quotes without a partner, a number past 32 bits
// (4294967296 is 2^32), one past the range of a double (1e400), keys that may then occur twice,
// and the byte \xFF, which no valid UTF-8 text contains.
const char* const kTokens[] = {"{", "}", "[", "]", ",", ":", "\"", "null", "true", "2.0", "-1", "4294967296",
                               "1e400", "\"rootNode\":", "\"children\":[", "\"id\":\"x\",", "\"text\":\"\",",
                               "\"format\":\"qmind\",", "\"mindMap\":", "->", "\\u0000", "\xE2\x86\x92", "\xFF"};

// Makes one to four edits, each on the result of the one before. It works on its own copy of the
// text, so the seed list stays intact, and the same generator state gives the same edits.
QByteArray mutate(QByteArray s, std::mt19937& rng) {
  const int edits = 1 + static_cast<int>(rng() % 4);
  for (int e = 0; e < edits; ++e) {
    // An earlier edit may have emptied the text, and a modulo by zero would be undefined, so an
    // empty text uses position 0.
    const qsizetype pos = s.isEmpty() ? 0 : static_cast<qsizetype>(rng() % static_cast<quint32>(s.size()));
    switch (rng() % 5) {
      case 0: if (!s.isEmpty()) s[pos] = static_cast<char>(rng()); break;
      case 1: s.insert(pos, kTokens[rng() % std::size(kTokens)]); break;
      case 2: s.remove(pos, static_cast<qsizetype>(rng() % 16)); break;
      // Repeats up to 24 bytes taken from elsewhere in the text. The + 1 keeps the modulus above
      // zero for an empty text.
      case 3: s.insert(pos, s.mid(static_cast<qsizetype>(rng() % static_cast<quint32>(s.size() + 1)), 24)); break;
      case 4: s.truncate(pos); break;
    }
  }
  return s;
}

// Gives the reader a sub-map builder with a predictable result: "A->B->C" becomes a root A with
// the two children B and C side by side, and a text without "->" yields no sub-map.
std::optional<RavelNode> splitChain(const QString&, const QString& text) {
  const QStringList steps = text.split(QStringLiteral("->"));
  if (steps.size() < 2) return std::nullopt;
  RavelNode root(QStringLiteral("[#00000]"), steps.front());
  for (qsizetype i = 1; i < steps.size(); ++i) root.children.emplace_back(QStringLiteral("[#00001]"), steps[i]);
  return root;
}

TEST(ReaderFuzz, MutatedMapsNeverCrashAndWhatOpensRereadsStably) {
  // The fixed default makes the sequence of inputs repeatable; only how far it gets depends on the
  // clock. A value that is not a number becomes seed 0 through atoi.
  const unsigned seed = std::getenv("HZ_FUZZ_SEED") ? static_cast<unsigned>(std::atoi(std::getenv("HZ_FUZZ_SEED"))) : 20240607u;
  std::mt19937 rng(seed);
  std::vector<QByteArray> seeds;
  seeds.push_back(test::fullDocument().toJsonText());
  // The random map draws from the same generator, so the printed seed also determines this text.
  seeds.push_back(R"({"format":"qmind","version":"1.0","mindMap":)" + test::randomDocument(rng, 25).toJsonText() +
                  R"(,"backup":{"payload":"{}","sha256":""}})");
  seeds.push_back(test::fullNode(QStringLiteral("n")).toJsonText());
  seeds.push_back("# 标题\n## 子\n- 要点 -> 结果\n");
  seeds.push_back(R"({"id":"n","text":"缺血 -> 坏死"})");

  OpenOptions options;
  options.title = QStringLiteral("标题");
  options.buildSubMap = splitChain;
  QElapsedTimer clock;
  clock.start();
  int runs = 0;
  int opened = 0;
  // Bounded by time so the suite stays quick; the seed is printed to replay a failure.
  while (clock.elapsed() < 2500 && runs < 200000) {
    ++runs;
    const QByteArray input = mutate(seeds[rng() % seeds.size()], rng);
    auto r = openDocument(input, options);
    auto snapshot = restoreSnapshot(input, MindMapDocument{});
    (void)snapshot;
    // Refusing a damaged text is an accepted outcome; the checks below apply only to what opens.
    if (!r.ok()) continue;
    ++opened;
    // The reference is the first written text and not the input, because a mutated input need not
    // match what is written from it. Writing must settle after this one round.
    const QByteArray once = r->document.toJsonText();
    auto again = openDocument(once, options);
    ASSERT_TRUE(again.ok()) << "seed " << seed << ": " << again.error().what() << "\ninput: " << input.toStdString();
    ASSERT_EQ(again->document.toJsonText(), once) << "seed " << seed << "\ninput: " << input.toStdString();
  }
  // Without this the test would also pass if every input were refused.
  EXPECT_GT(opened, 0);
  std::cout << "[fuzz] seed " << seed << ", " << runs << " inputs, " << opened << " opened\n";
}

TEST(ReaderFuzz, HugeNestingIsRefusedWithoutExhaustingTheStack) {
  const QByteArray arrays(200000, '[');
  EXPECT_EQ(openDocument(arrays, OpenOptions{}).ok(), true);  // not JSON, not an object: an outline
  QByteArray nodes;
  for (int i = 0; i < 20000; ++i) nodes += R"({"id":"x","text":"","children":[)";
  // The nodes are never closed, so the text is broken JSON as well as deep. That is why only the
  // refusal is checked here and not its kind.
  auto deep = openDocument(R"({"rootNode":)" + nodes, OpenOptions{});
  ASSERT_FALSE(deep.ok());
  QByteArray closed = nodes + R"({"id":"x","text":""})";
  // Each pair closes one children array and its node. The text is now well formed, so depth alone
  // is left as the reason to refuse it.
  for (int i = 0; i < 20000; ++i) closed += "]}";
  auto tooDeep = openDocument(R"({"rootNode":)" + closed + "}", OpenOptions{});
  ASSERT_FALSE(tooDeep.ok());
  EXPECT_EQ(tooDeep.error().kind(), ReadError::Kind::TooDeep);
  // Here the depth lies in a value inside a single bare node and not in the topics, and the error
  // must name the key that holds it.
  QByteArray plugin = R"({"id":"x","text":"","pluginData":)";
  for (int i = 0; i < 5000; ++i) plugin += R"({"a":)";
  plugin += "1";
  for (int i = 0; i < 5000; ++i) plugin += "}";
  auto deepValue = openDocument(plugin + "}", OpenOptions{});
  ASSERT_FALSE(deepValue.ok());
  EXPECT_EQ(deepValue.error().path(), "pluginData");
}

}  // namespace
