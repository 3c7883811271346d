#pragma once
// Answers the web view's requests for the page's own files.
#include <span>
#include <string>
#include <string_view>

#include "embedded_files.h"

namespace ravoline {

struct AssetResponse {
  int status;  // 200 or 404
  std::string mime_type;
  std::string body;
  std::string content_security_policy;  // sent with every answer
};

// A path with no file extension that matches no file is a page route and answers index.html.
AssetResponse serve_asset(std::span<const EmbeddedFile> files, std::string_view path, const std::string& policy);

// The policy the page runs under; the cloud hosts are only named when the build has a cloud project.
std::string content_security_policy(bool with_cloud_hosts);

std::string mime_type_for(std::string_view path);

}  // namespace ravoline
