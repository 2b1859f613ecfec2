#pragma once

#include "base/await.h"
#include "net/secret_store.h"

#include <QHash>
#include <QObject>

namespace hz::test {

// A desktop keyring as the client meets it: open, locked behind an unlock prompt that the
// user answers (unlock or cancel) or leaves open, or missing altogether.
class FakeKeyring : public QObject, public net::SecretStore {
  Q_OBJECT
 public:
  enum class State {
    Open,           // answers at once
    Locked,         // every call shows the prompt and waits for its answer
    CancelsPrompt,  // the prompt is cancelled at once
    NoService       // no secret service on the bus
  };
  State state = State::Open;
  QHash<QString, QByteArray> values;
  int prompts = 0;
  int writes = 0;

  // The user answers the open prompts.
  void unlock() {
    state = State::Open;
    Q_EMIT answered();
  }
  void cancelPrompts() {
    cancelled_ = true;
    Q_EMIT answered();
    cancelled_ = false;
  }

  base::Task<std::optional<QByteArray>> read(QString key) override {
    co_await gate();
    auto it = values.constFind(key);
    if (it == values.constEnd()) co_return std::nullopt;
    co_return *it;
  }
  base::Task<> write(QString key, QByteArray value) override {
    co_await gate();
    ++writes;
    values.insert(key, value);
  }
  base::Task<> remove(QString key) override {
    co_await gate();
    values.remove(key);
  }

 Q_SIGNALS:
  void answered();

 private:
  base::Task<> gate() {
    using R = net::SecretStoreUnavailable::Reason;
    if (state == State::NoService) throw net::SecretStoreUnavailable(R::NoService, QStringLiteral("no secret service"));
    if (state == State::CancelsPrompt) {
      ++prompts;
      throw net::SecretStoreUnavailable(R::Cancelled, QStringLiteral("prompt dismissed"));
    }
    if (state == State::Locked) {
      ++prompts;
      while (state == State::Locked && !cancelled_) co_await base::nextSignal(this, &FakeKeyring::answered);
      if (state != State::Open) throw net::SecretStoreUnavailable(R::Cancelled, QStringLiteral("prompt dismissed"));
    }
  }
  bool cancelled_ = false;
};

}  // namespace hz::test
