/*
 * Reads text aloud through Qt TextToSpeech, creating the engine on the first speak() and reusing
 * it afterwards. Failures to connect come back as speak()'s return value, later ones through the
 * callback stored in failed_.
 */
#include "mindmap/speech/topic_speech.h"

#include "base/log.h"

#include <QLocale>
#include <QTextToSpeech>
#include <QVoice>

namespace hz::mindmap {

QString noSpeechServiceMessage() {
  return QStringLiteral("本机没有可用的语音朗读服务（未找到 speech-dispatcher），无法朗读");
}

SystemTopicSpeech::SystemTopicSpeech(QObject* parent) : QObject(parent) {}

SystemTopicSpeech::~SystemTopicSpeech() {
  // Runs before QObject deletes its children, so the engine still exists here.
  if (tts_) tts_->stop();
}

bool SystemTopicSpeech::connectService() {
  // An engine once created is kept, and later calls go by its current state. With no engine plugin
  // tts_ stays null and the next call looks again.
  if (tts_) return tts_->state() != QTextToSpeech::Error;
  const QStringList engines = QTextToSpeech::availableEngines();
  if (engines.isEmpty()) {
    base::logLine(QStringLiteral("[朗读] 没有语音引擎插件"));
    return false;
  }
  const QString engine = engines.contains(QStringLiteral("speechd")) ? QStringLiteral("speechd") : engines.front();
  tts_ = new QTextToSpeech(engine, this);
  if (tts_->state() == QTextToSpeech::Error) {
    base::logLine(QStringLiteral("[朗读] 语音服务不可用: ") + tts_->errorString());
    return false;
  }
  for (const QLocale& l : tts_->availableLocales()) {
    if (l.language() == QLocale::Chinese) {
      tts_->setLocale(l);
      break;
    }
  }
  // espeak-ng names its Mandarin voices so; their language code ("cmn") gives Qt no locale.
  for (const QVoice& v : tts_->availableVoices()) {
    if (v.locale().language() == QLocale::Chinese || v.name().contains(QLatin1String("Mandarin"))) {
      tts_->setVoice(v);
      break;
    }
  }
  connect(tts_, &QTextToSpeech::errorOccurred, this, [this](QTextToSpeech::ErrorReason, const QString& why) {
    base::logLine(QStringLiteral("[朗读] 朗读失败: ") + why);
    if (failed_) failed_(QStringLiteral("语音朗读失败：") + why);
  });
  return true;
}

QString SystemTopicSpeech::speak(const QString& text, std::function<void(const QString&)> failed) {
  if (!connectService()) return noSpeechServiceMessage();
  // Replaced before say(), so a failure in this text reaches this caller and not the previous one.
  failed_ = std::move(failed);
  tts_->stop();
  tts_->say(text);
  return {};
}

void SystemTopicSpeech::stop() {
  if (tts_) tts_->stop();
}

}  // namespace hz::mindmap
