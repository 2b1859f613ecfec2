#pragma once

#include "platform/preference_store.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace hz::test {

// A fresh preference store in a temporary folder for each test.
class PrefsFixture : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  std::unique_ptr<platform::PreferenceStore> prefs;
  void SetUp() override {
    prefs = std::make_unique<platform::PreferenceStore>(dir.filePath(QStringLiteral("p.sqlite")));
  }
};

}  // namespace hz::test
