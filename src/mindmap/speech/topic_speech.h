#pragma once

// Reading a topic aloud: the page sees the speech service through `TopicSpeech` (tests
// script it); `SystemTopicSpeech` is the computer's own service through Qt TextToSpeech
// (speech-dispatcher with espeak-ng on Linux).
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QTextToSpeech;

namespace hz::mindmap {

class TopicSpeech {
 public:
  virtual ~TopicSpeech() = default;
  // Starts reading `text` aloud in Mandarin, ending what was being read. Answers empty when
  // the reading started, else what to tell the user (no speech service here), and reads
  // nothing. `failed` hears of a failure while reading.
  virtual QString speak(const QString& text, std::function<void(const QString& why)> failed) = 0;
  virtual void stop() = 0;
};

// What the user is told when this computer has no speech service.
QString noSpeechServiceMessage();

class SystemTopicSpeech final : public QObject, public TopicSpeech {
  Q_OBJECT
 public:
  explicit SystemTopicSpeech(QObject* parent = nullptr);
  ~SystemTopicSpeech() override;
  QString speak(const QString& text, std::function<void(const QString& why)> failed) override;
  void stop() override;

 private:
  // The service is reached on the first reading, not when the window opens.
  bool connectService();
  QPointer<QTextToSpeech> tts_;
  std::function<void(const QString&)> failed_;
};

}  // namespace hz::mindmap
