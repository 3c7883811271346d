#pragma once
// Shared by the command-table tests: a call with the answer it must give on the wire or the
// exact text it must reject with.
#include <gtest/gtest.h>

#include <ostream>

#include "dispatcher.h"
#include "fake_platform.h"

namespace ravoline::testing {

struct CommandCase {
  const char* name;
  const char* args;
  const char* answer;  // the answer on the wire, or nullptr when the call must reject
  const char* error;   // the rejection text when answer is nullptr
};

inline void PrintTo(const CommandCase& call, std::ostream* out) { *out << call.name << " " << call.args; }

// One call on a fresh recording desktop.
inline CommandOutcome run_command(const char* name, const nlohmann::json& args) {
  FakeDesktop desktop;
  auto platform = desktop.platform();
  return dispatch(name, args, platform);
}

inline void expect_outcome(const CommandOutcome& outcome, const char* answer, const char* error) {
  if (answer) {
    ASSERT_TRUE(outcome.ok) << outcome.error;
    EXPECT_EQ(to_wire(outcome.value), answer);
  } else {
    ASSERT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.error, error);
  }
}

}  // namespace ravoline::testing
