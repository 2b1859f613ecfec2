#pragma once

// A document editor as the editing frame sees it, for the tests of the session and the frame.
#include "editing/core/edited_document.h"

#include <QString>

#include <stdexcept>
#include <vector>

namespace hz::test {

inline const QString kOpened = QStringLiteral("{\"v\":0}");

// An editor as the frame sees it: a recorded text, text still open in a field, and what it
// was told the store holds.
class FakeDocument final : public editing::EditedDocument {
 public:
  QString recorded = kOpened;
  QString typing;  // empty: no field open
  bool modified = false;
  QString titleText = QStringLiteral("心脏");
  std::vector<editing::LoadedAs> loads;

  // A command changed the document and recorded it.
  void edit(const QString& text) {
    recorded = text;
    modified = true;
  }

  QString recordedText() override { return recorded; }
  QString liveText() override { return typing.isEmpty() ? recorded : typing; }
  bool isModified() const override { return modified; }
  void markSaved(const QString& savedText) override { modified = savedText != recorded; }
  void flushPendingText(bool finishEditing) override {
    if (typing.isEmpty()) return;
    edit(typing);
    if (finishEditing) typing.clear();
  }
  bool isEditingText() const override { return !typing.isEmpty(); }
  void loadText(const QString& text, editing::LoadedAs as) override {
    if (!text.startsWith(QLatin1Char('{'))) throw std::runtime_error("not a document");
    recorded = text;
    typing.clear();
    modified = as == editing::LoadedAs::Draft;
    loads.push_back(as);
  }
  QString title() const override { return titleText; }
  void setTitle(const QString& title) override { titleText = title; }
  QString displayName() const override { return titleText; }
  QString identity() const override { return QStringLiteral("root"); }
};

}  // namespace hz::test
