#pragma once

#include "base/json_fwd.h"
#include "engine/engine_fwd.h"
#include "shell/core/mind_map_window_doc.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class QShortcut;

namespace hz::shell {

// The circular progress indicator shown while a window loads.
class BusySpinner : public QWidget {
  Q_OBJECT
 public:
  explicit BusySpinner(QWidget* parent = nullptr);
  QSize sizeHint() const override { return {40, 40}; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void timerEvent(QTimerEvent*) override;

 private:
  int angle_ = 0;
  int timer_ = 0;
};

// The one page of a mind-map window: loads the map named by the window's argument map
// and shows it in the mind-map editor, which saves back to the file or the note.
class SubWindowMindMapView : public QWidget {
  Q_OBJECT
 public:
  SubWindowMindMapView(engine::Engine& engine, engine::ui::WindowUi& ui, base::Json args, QWidget* parent = nullptr);

  bool isLoading() const { return loading_; }
  const MindMapWindowDoc& document() const { return doc_; }
  // The editor once loaded; null while loading or when no editor is available.
  QWidget* editor() const { return editor_; }

 Q_SIGNALS:
  void loaded();

 private:
  void showLoaded(MindMapWindowDoc doc, bool readOnly, std::optional<QString> leaseToken);

  engine::Engine& engine_;
  bool loading_ = true;
  MindMapWindowDoc doc_;
  BusySpinner* spinner_ = nullptr;
  QPointer<QWidget> editor_;
};

// The whole application of a mind-map window: its title, its two window shortcuts and
// the map's page. No menu bar and no overlays of its own.
class SubWindowApp : public QWidget {
  Q_OBJECT
 public:
  SubWindowApp(engine::Engine& engine, engine::ui::WindowUi& ui, const base::Json& args, QWidget* parent = nullptr);

  ~SubWindowApp() override;

  static QString windowTitleFor(const base::Json& args);
  SubWindowMindMapView* view() const { return view_; }

 private:
  // The window commands' keys anywhere in the window, as bound now (the user's own included).
  void bindWindowKeys();

  engine::Engine& engine_;
  SubWindowMindMapView* view_ = nullptr;
  QList<QShortcut*> windowKeys_;
  quint64 registryListener_ = 0;
};

}  // namespace hz::shell
