// The trainers where they grow with the data: the stethoscope trace at 1,200 px repainted once
// per 60 Hz frame (the strip a new position changes), the symptom filter over 2,000 entries
// with 500 edited ones per keystroke, the blood-gas trainer's state and question grid over
// 180 cases, and a cached recording from the tap to the sound playing through Qt Multimedia.
#include "platform/preference_store.h"
#include "trainers/core/abg_case_generator.h"
#include "trainers/core/abg_trainer_state.h"
#include "trainers/core/abg_training_service.h"
#include "trainers/core/sound_synthesis.h"
#include "trainers/core/symptom_item.h"
#include "trainers/ui/stethoscope_view.h"
#include "trainers/ui/abg_quiz_page.h"
#include "trainers/core/sound_bank_service.h"
#include "trainers/player/stethoscope_session.h"
#include "media/audio/qt_audio_player.h"
#include "bench_run.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLayout>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace hz::trainers;

// Synthesis and the envelope are done once before the loop, so only setFrame and the partial
// render are timed.
static void BM_StethoscopeTraceFrame(benchmark::State& state) {
  StethoscopeTraceWidget trace;
  trace.resize(1200, 100);
  trace.setEnvelope(loudnessEnvelope(synthesizeSamples(SynthSound::systolicMurmur, 8), 2400));
  QImage canvas(1200, 100, QImage::Format_ARGB32_Premultiplied);
  double progress = 0;
  for (auto _ : state) {
    // One step is 1/480, so about 480 iterations cross the whole trace before progress goes past 1
    // and starts again from 0.
    progress += 1.0 / 480;  // 8 s at 60 frames a second
    if (progress > 1) progress = 0;
    trace.setFrame(progress, true, true, false);
    // lastDirty() has to be read after setFrame, which moves it. QWidget::render places the
    // region's top left corner at the given offset, so passing the strip's own corner keeps it in
    // its true place on the canvas; a zero offset would draw each strip at the left edge.
    trace.render(&canvas, trace.lastDirty().topLeft(), QRegion(trace.lastDirty()));
  }
}
BENCHMARK(BM_StethoscopeTraceFrame)->Unit(benchmark::kMicrosecond);

static void BM_SymptomFilterKeystroke(benchmark::State& state) {
  std::vector<SymptomItem> items;
  const QStringList cats = symptomCategories();
  for (int i = 0; i < 2000; ++i) {
    SymptomItem s;
    s.id = QStringLiteral("s%1").arg(i);
    s.symptom = QStringLiteral("症状表现 %1").arg(i);
    s.category = cats[i % cats.size()];
    // 肺炎 is in every entry while 疾病乙 takes i % 97, so the texts typed below differ in how much
    // they can hit: 疾病乙42 occurs in 21 of the 2,000 entries (i = 42, 139, up to 1982).
    s.diseasesRaw = QStringLiteral("疾病甲%1、疾病乙%2、肺炎").arg(i).arg(i % 97);
    s.diseases = splitDiseases(s.diseasesRaw);
    s.isCustom = i < 500;
    items.push_back(s);
  }
  QSet<QString> favourites;
  // Every seventh id gives 286 favourites, looked up through the callback handed to the filter.
  for (int i = 0; i < 2000; i += 7) favourites.insert(QStringLiteral("s%1").arg(i));
  const QStringList typed = {QStringLiteral("肺"), QStringLiteral("肺炎"), QStringLiteral("疾病乙4"), QStringLiteral("疾病乙42")};
  int k = 0;
  for (auto _ : state) {
    // The four texts take turns, so the reported time is a mean over broad and narrow searches and
    // not the cost of one of them.
    const auto shown = filterSymptoms(items, QStringLiteral("全部"), typed[k++ % typed.size()],
                                      [&](const QString& id) { return favourites.contains(id); }, [](const QString&) { return false; });
    benchmark::DoNotOptimize(shown.size());
  }
}
BENCHMARK(BM_SymptomFilterKeystroke)->Unit(benchmark::kMicrosecond);

// The pack has to be on disk, and the answers recorded, before the loop starts; each round then
// reads through the same service.
static void BM_AbgTrainerOver180Cases(benchmark::State& state) {
  QTemporaryDir dir;
  hz::platform::PreferenceStore prefs(dir.filePath("p.sqlite"));
  const auto base = generateAbgCases();
  hz::base::Json cases = hz::base::Json::array();
  for (int i = 0; i < 180; ++i) {
    // The generated cases are reused in turn when there are fewer than 180. Each copy gets its own
    // id because answers and favourites are looked up by id, and repeated ids would share one
    // result.
    AbgQuestion c = base[static_cast<size_t>(i) % base.size()];
    c.id = QStringLiteral("case_%1").arg(i);
    cases.push_back(c.toJson());
  }
  // This folder must agree with extensionsRoot below and with the pack's id, since the service is
  // given only the root.
  QDir().mkpath(dir.filePath("extensions/" + kAbgPackId));
  QFile f(dir.filePath("extensions/" + kAbgPackId + "/" + kAbgDataFile));
  f.open(QIODevice::WriteOnly);
  f.write(QByteArray::fromStdString(hz::base::Json{{"questions", cases}}.dump()));
  // Closing flushes the buffered JSON; loadQuestions opens the file by itself and could otherwise
  // find it incomplete.
  f.close();
  AbgTrainingService::Options o;
  o.packs.installRevision = [] { return 0; };
  o.packs.extensionsRoot = dir.filePath("extensions");
  AbgTrainingService service(prefs, o);
  const auto all = service.loadQuestions();
  // 60 of the 180 cases get an answer, and as i goes 0, 3, 6 the result alternates between true
  // and false, 30 of each.
  for (int i = 0; i < 180; i += 3) service.recordAnswer(all[static_cast<size_t>(i)].id, i % 2 == 0);
  // The grid's cells: each case's answer, favourite and category, as the sheet draws them.
  for (auto _ : state) {
    // A new state each round puts its construction and load() inside the timing, while the service
    // keeps its recorded answers.
    AbgTrainerState page(service, all, AbgStudyMode::quiz);
    page.load();
    int answered = 0;
    for (const auto& c : page.visibleCases())
      answered += service.getAnswerResult(c.id).has_value() + service.isFavorite(c.id) + abgCategoryOf(c.category).color.size();
    // The sum has no meaning of its own; it makes the lookups' results used, so that they cannot
    // be optimised away.
    benchmark::DoNotOptimize(answered);
  }
}
BENCHMARK(BM_AbgTrainerOver180Cases)->Unit(benchmark::kMicrosecond);

// The question grid's sheet for 180 cases: its cells made and laid out at the sheet's width.
static void BM_AbgQuestionGridOf180(benchmark::State& state) {
  // Cells are prepared once and mix the cases: every third has an answer, every eleventh is a
  // favourite, and the colour index runs from 1 to the last category, never 0.
  std::vector<AbgQuestionGrid::Cell> cells;
  const auto& cats = abgCategories();
  for (int i = 0; i < 180; ++i)
    cells.push_back({i % 3 == 0 ? std::optional<bool>(i % 2 == 0) : std::nullopt, i % 11 == 0,
                     QColor(cats[1 + static_cast<size_t>(i) % (cats.size() - 1)].color)});
  for (auto _ : state) {
    AbgQuestionGrid grid(cells, 7, [](int) {}, [] {}, 1000);
    grid.resize(608, grid.height());
    // The grid is never shown, so the styling and layout that Qt would put off until then are
    // forced here to be part of the time.
    grid.ensurePolished();
    grid.layout()->activate();
    benchmark::DoNotOptimize(grid.sizeHint());
  }
}
BENCHMARK(BM_AbgQuestionGridOf180)->Unit(benchmark::kMillisecond);

// A recording already in the audio cache, from the tap on play to Qt Multimedia playing it:
// the cache lookup, the player's load and the start. Skipped where no audio output opens.
static void BM_CachedSoundStart(benchmark::State& state) {
  QTemporaryDir dir;
  hz::platform::PreferenceStore prefs(dir.filePath("p.sqlite"));
  SoundBankService::Options o;
  o.packs.installRevision = [] { return 0; };
  o.packs.extensionsRoot = dir.filePath("extensions");
  o.appSupportDir = dir.path();
  SoundBankService bank(SoundBankSpec::heartSounds(), prefs, o);
  AuscultationQuestion item;
  item.id = QStringLiteral("hs_bench");
  item.audioFileName = QStringLiteral("bench_systolic_murmur.wav");
  QDir().mkpath(bank.audioFolder());
  // The file is put under the name the item carries, in the bank's own audio folder, so that the
  // lookup in the loop finds it there.
  QFile wav(QDir(bank.audioFolder()).filePath(item.audioFileName));
  wav.open(QIODevice::WriteOnly);
  wav.write(synthesizeWav(SynthSound::systolicMurmur, 6));
  wav.close();
  hz::media::QtAudioPlayer player;
  // Runs a nested event loop until the player reaches the wanted state, fails, or 3 seconds pass.
  // The state is tested first because a change that has already happened sends no further signal,
  // and it is read again at the end, so a failure or a timeout returns false.
  auto waitFor = [&player](hz::media::AudioPlayer::State wanted) {
    if (player.state() == wanted) return true;
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(&player, &hz::media::AudioPlayer::stateChanged, &loop, [&](hz::media::AudioPlayer::State s) {
      if (s == wanted || s == hz::media::AudioPlayer::State::failed) loop.quit();
    });
    limit.start(3000);
    loop.exec();
    return player.state() == wanted;
  };
  for (auto _ : state) {
    QElapsedTimer t;
    t.start();
    const std::optional<QString> file = hz::bench::run(bank.getOrFetchAudio(item, {}));
    StethoscopeInputs in;
    in.item = item;
    in.audioFile = file;
    StethoscopeSession session(player, in);
    session.togglePlayPause();
    // The break is needed as well: in a range-based loop SkipWithError does not leave the loop by
    // itself.
    if (!waitFor(hz::media::AudioPlayer::State::playing)) {
      state.SkipWithError("no audio output played the recording");
      break;
    }
    // UseManualTime takes this value, in seconds, as the round's whole time. The stop comes after
    // it and is not counted; it also keeps the next waitFor from finding the player still playing.
    state.SetIterationTime(static_cast<double>(t.nsecsElapsed()) / 1e9);
    player.stop();
  }
}
BENCHMARK(BM_CachedSoundStart)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);
