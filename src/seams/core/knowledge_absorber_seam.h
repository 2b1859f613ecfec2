#pragma once

// The knowledge absorber plug-in. Provided by the extensions area.
#include <QObject>

class QWidget;

namespace hz::seams {

// The knowledge absorber plugin: whether it is switched on now, and its dialog; `changed`
// when that may have changed.
class KnowledgeAbsorberSeam : public QObject {
  Q_OBJECT
 public:
  ~KnowledgeAbsorberSeam() override = default;
  virtual bool isEnabled() = 0;
  virtual void open(QWidget* context) = 0;

 Q_SIGNALS:
  void changed();
};

}  // namespace hz::seams
