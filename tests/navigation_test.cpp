#include "navigation.h"

#include <gtest/gtest.h>

namespace ravoline {
namespace {

TEST(Navigation, OnlyTheOwnOriginLoadsInTheWindow) {
  struct Case {
    const char* uri;
    Navigation expected;
  };
  const Case cases[] = {
      {"ravoline://app/", Navigation::Allow},
      {"ravoline://app/settings", Navigation::Allow},
      {"ravoline://application/", Navigation::Refuse},  // a look-alike host is not ours
      {"ravoline://other/", Navigation::Refuse},
      {"https://example.org/signup", Navigation::OpenInBrowser},
      {"http://example.org/", Navigation::Refuse},
      {"file:///etc/passwd", Navigation::Refuse},
      {"javascript:alert(1)", Navigation::Refuse},
      {"about:blank", Navigation::Refuse},
  };
  for (const auto& c : cases) EXPECT_EQ(classify_navigation(c.uri), c.expected) << c.uri;
}

}  // namespace
}  // namespace ravoline
