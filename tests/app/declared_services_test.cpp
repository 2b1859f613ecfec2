// Every service an area declares optional is provided in the composed windows (the main
// window and a mind-map window), apart from the few below that are absent on purpose, each
// with its reason: a feature nobody provides goes dark without a word, and this test is what
// says so.
#include "composed_window.h"

#include "engine/service_registry.h"

#include <QString>

#include <gtest/gtest.h>

#include <cxxabi.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <typeindex>

namespace {

std::string readableName(std::type_index type) {
  int status = 0;
  std::unique_ptr<char, decltype(&std::free)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), &std::free);
  return status == 0 && name ? std::string(name.get()) : std::string(type.name());
}

// What a window leaves out on purpose, by type name, with the reason.
const std::map<std::string, std::string>& absentOnPurpose() {
  static const std::map<std::string, std::string> absent = {};
  return absent;
}

}  // namespace

TEST(DeclaredServices, EveryServiceDeclaredOptionalIsProvidedInTheComposedWindows) {
  hz::test::ComposedProcess process;
  const struct {
    const char* window;
    QStringList args;
  } windows[] = {{"main window", {}}, {"mind-map window", hz::test::mindMapWindowArguments()}};
  std::set<std::string> seenAbsent;
  for (const auto& w : windows) {
    SCOPED_TRACE(w.window);
    hz::test::ComposedAppWindow window(*process.process, w.args);
    const auto missing = window.e().services().unprovidedOptional();
    for (const std::type_index& type : missing) {
      const std::string name = readableName(type);
      if (absentOnPurpose().count(name)) {
        seenAbsent.insert(name);
        continue;
      }
      ADD_FAILURE() << name << " is declared optional but nothing provides it in the " << w.window;
    }
  }
  // The list holds only what is still absent: a service provided since leaves it.
  for (const auto& [name, reason] : absentOnPurpose())
    EXPECT_TRUE(seenAbsent.count(name)) << name << " is provided now; take it off the list (" << reason << ")";
}
