#pragma once

// The stethoscope player view: the auscultation area's header, the trace painted from the
// recording's loudness envelope, and the controls (seek bar, loop, play/pause, restart,
// speed). Its life cycle is StethoscopeSession's.
#include "trainers/player/stethoscope_session.h"

#include <QWidget>

#include <memory>
#include <vector>

class QLabel;
class QSlider;
class QToolButton;
class QPushButton;

namespace hz::base { class Lane; }

namespace hz::trainers {

// The trace: bars of the envelope, the played part in the kind colour, and the cursor. A new
// position repaints only the strip that changed; the same inputs repaint nothing.
class StethoscopeTraceWidget : public QWidget {
  Q_OBJECT
 public:
  explicit StethoscopeTraceWidget(QWidget* parent = nullptr);
  void setEnvelope(std::vector<float> envelope);
  const std::vector<float>& envelope() const { return envelope_; }
  // Answers whether anything was marked for repainting.
  bool setFrame(double progress, bool playing, bool heart, bool dark);
  void setLoadingText(const QString& text);
  const QRect& lastDirty() const { return lastDirty_; }
  QSize sizeHint() const override { return {600, 100}; }

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  std::vector<float> envelope_;
  double progress_ = 0;
  bool playing_ = false;
  bool heart_ = true;
  bool dark_ = false;
  QString loadingText_;
  QRect lastDirty_;
};

class StethoscopeView : public QWidget {
  Q_OBJECT
 public:
  // `lane`: where a sound file's trace is read; this thread without.
  StethoscopeView(media::AudioPlayer& player, StethoscopeInputs inputs, base::Lane* lane, QWidget* parent = nullptr);
  void setInputs(StethoscopeInputs inputs);
  StethoscopeSession& session() { return *session_; }
  StethoscopeTraceWidget* trace() const { return trace_; }

 Q_SIGNALS:
  void notice(const QString& text);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  void refresh();
  void refreshHeader();
  void loadEnvelope();

  std::unique_ptr<StethoscopeSession> session_;
  StethoscopeTraceWidget* trace_ = nullptr;
  QLabel* code_ = nullptr;
  QLabel* name_ = nullptr;
  QLabel* detail_ = nullptr;
  QPushButton* speed_ = nullptr;
  QSlider* seek_ = nullptr;
  QLabel* position_ = nullptr;
  QLabel* duration_ = nullptr;
  QToolButton* loop_ = nullptr;
  QToolButton* play_ = nullptr;
  QToolButton* restart_ = nullptr;
  base::Lane* lane_;
  QString envelopeFile_;
  bool dragging_ = false;
};

QColor stethoscopeKindColor(bool heart);

}  // namespace hz::trainers
