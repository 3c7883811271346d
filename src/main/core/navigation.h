#pragma once
// What the web view may load: only the page's own origin. https addresses open in the
// system browser instead; anything else is refused.
#include <string_view>

namespace ravoline {

inline constexpr std::string_view kPageOrigin = "ravoline://app";
inline constexpr std::string_view kPageEntry = "ravoline://app/";

enum class Navigation { Allow, OpenInBrowser, Refuse };

inline bool is_own_page(std::string_view uri) { return uri.starts_with(kPageEntry) || uri == kPageOrigin; }

inline Navigation classify_navigation(std::string_view uri) {
  if (is_own_page(uri)) return Navigation::Allow;
  if (uri.starts_with("https://")) return Navigation::OpenInBrowser;
  return Navigation::Refuse;
}

}  // namespace ravoline
