/*
 * Serves the page's files from a table of zlib-compressed embedded files and picks a MIME type
 * from each path's extension. serve_asset strips any query or fragment, maps the root to
 * /index.html, and sends an extensionless path that matches no file to /index.html before looking
 * the file up and inflating it. Every answer, 404 included, carries the policy string it was
 * given. content_security_policy builds that string and names the cloud hosts only when asked to.
 */
#include "asset_server.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <utility>

namespace ravoline {
namespace {

// Only the last path segment is searched, so "/a.b/c" has no extension, "x.tar.gz" gives "gz" and
// "/.hidden" gives "hidden".
std::string_view extension_of(std::string_view path) {
  const auto slash = path.rfind('/');
  const auto name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const auto dot = name.rfind('.');
  return dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
}

// Linear search on exact paths: the match includes the leading slash and letter case.
const EmbeddedFile* find_file(std::span<const EmbeddedFile> files, std::string_view path) {
  const auto it = std::find_if(files.begin(), files.end(), [&](const EmbeddedFile& f) { return f.path == path; });
  return it == files.end() ? nullptr : &*it;
}

// file.size is taken as the inflated length. Any zlib failure, including output longer than that,
// returns an empty string.
std::string inflate_file(const EmbeddedFile& file) {
  std::string body(file.size, '\0');
  uLongf size = static_cast<uLongf>(file.size);
  if (uncompress(reinterpret_cast<Bytef*>(body.data()), &size, file.compressed,
                 static_cast<uLong>(file.compressed_size)) != Z_OK)
    return {};
  // Trims the body to the bytes zlib actually wrote.
  body.resize(size);
  return body;
}

}  // namespace

std::string mime_type_for(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 12> kTypes = {{
      {"html", "text/html"},
      {"js", "text/javascript"},
      {"mjs", "text/javascript"},
      {"css", "text/css"},
      {"json", "application/json"},
      {"svg", "image/svg+xml"},
      {"png", "image/png"},
      {"ico", "image/x-icon"},
      {"woff", "font/woff"},
      {"woff2", "font/woff2"},
      {"txt", "text/plain"},
      {"map", "application/json"},
  }};
  const auto ext = extension_of(path);
  // The comparison is case-sensitive, so "PNG" falls through to application/octet-stream.
  for (const auto& [known, type] : kTypes)
    if (known == ext) return std::string(type);
  return "application/octet-stream";
}

AssetResponse serve_asset(std::span<const EmbeddedFile> files, std::string_view path, const std::string& policy) {
  // "/app.js?v=2" becomes "/app.js".
  path = path.substr(0, path.find_first_of("?#"));
  if (path.empty() || path == "/") path = "/index.html";
  const EmbeddedFile* file = find_file(files, path);
  // "/settings" matches no file and has no extension, so it answers index.html as text/html, while
  // "/missing.png" still gets a 404.
  if (!file && extension_of(path).empty()) {
    file = find_file(files, "/index.html");
    path = "/index.html";
  }
  if (!file) return {404, "text/plain", "Not found", policy};
  return {200, mime_type_for(path), inflate_file(*file), policy};
}

std::string content_security_policy(bool with_cloud_hosts) {
  // The cloud provider's realtime-database and general API domains (its SDK and its stored files), and
  // its document-store and functions domains for connections.
  const std::string cloud = with_cloud_hosts ? " https://*.firebaseio.com https://*.googleapis.com" : "";
  const std::string connections =
      with_cloud_hosts ? " https://*.firebaseio.com https://*.firestore.googleapis.com https://*.googleapis.com"
                         " https://*.cloudfunctions.net wss://*.firebaseio.com wss://*.firestore.googleapis.com"
                       : "";
  // No inline script: the page's only script is its own file. Inline styles stay (the components set
  // style attributes). Images come from the page or the cloud only, never from any address a text holds.
  return "default-src 'self'; "
         "script-src 'self'" + cloud + "; "
         "style-src 'self' 'unsafe-inline' https://fonts.googleapis.com; "
         "font-src 'self' https://fonts.gstatic.com; "
         "connect-src 'self'" + connections + "; "
         "img-src 'self'" + cloud + "; "
         "frame-src 'none'";
}

}  // namespace ravoline
