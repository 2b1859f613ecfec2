#pragma once

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

class QTimer;

namespace hz::ai {

// The steps of an import; each owns a band of a phased progress.
enum class ImportPhase { Upload, Classify, Build, Structure, Convert, Done };

// Observable progress of one document import. Long server jobs report little while they run,
// so the value also creeps along a saturating curve of elapsed time against the expected
// length of the phase; it never goes backwards except through finish().
class ImportProgress : public QObject {
  Q_OBJECT
 public:
  using Clock = std::function<qint64()>;  // milliseconds, monotonic

  explicit ImportProgress(bool isStandalone = false, QObject* parent = nullptr);
  ~ImportProgress() override;
  static ImportProgress* standalone(QObject* parent = nullptr) { return new ImportProgress(true, parent); }

  // Tests drive time themselves; the timer keeps ticking on the event loop either way.
  void setClock(Clock clock);

  bool isStandalone() const { return standalone_; }
  ImportPhase phase() const { return phase_; }
  const QString& label() const { return label_; }
  double value() const { return value_; }
  double reported() const { return reported_; }
  std::chrono::milliseconds expected() const { return expected_; }
  bool isTicking() const { return timer_ != nullptr; }
  bool isDisposed() const { return disposed_; }
  int percent() const;

  void enter(ImportPhase phase, std::chrono::milliseconds expected, const QString& label);
  // `label` empty or absent keeps the current one.
  void report(const std::optional<QString>& label, double fraction);
  void setLabel(const QString& label);
  void finish(const QString& label);
  void stop(const std::optional<QString>& label = std::nullopt);
  void dispose();
  // One step of the timer; public so a test can step a fake clock.
  void tick();

  static std::pair<double, double> band(ImportPhase phase);
  static std::chrono::seconds expectedBuild(qint64 textLength);
  static std::chrono::seconds expectedStructure(qint64 textLength);

 Q_SIGNALS:
  void changed();

 private:
  void cancelTimer();
  void notify();
  qint64 now() const;

  bool standalone_;
  ImportPhase phase_ = ImportPhase::Upload;
  QString label_;
  double value_ = 0.0;
  double reported_ = 0.0;
  qint64 phaseStartedAt_ = 0;
  std::optional<qint64> creepStartedAt_;
  std::chrono::milliseconds expected_{30000};
  QTimer* timer_ = nullptr;
  bool disposed_ = false;
  Clock clock_;
};

}  // namespace hz::ai
