#include "mindmap/model/node_ids.h"

#include <QRandomGenerator>
#include <QUuid>

#include <atomic>

namespace hz::mindmap {

namespace {

QString shortId(quint32 value) {
  return QStringLiteral("[#%1]").arg(value & 0xFFFFFu, 5, 16, QLatin1Char('0'));
}

}  // namespace

QString newShortNodeId() { return shortId(QRandomGenerator::global()->bounded(1u << 20)); }

QString newUniqueKeyId() {
  // A counter from a random start: unique until 2^20 maps were created in one run.
  static std::atomic<quint32> next{QRandomGenerator::global()->bounded(1u << 20)};
  return shortId(next.fetch_add(1));
}

QString newUuidText() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

}  // namespace hz::mindmap
