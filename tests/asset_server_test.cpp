/*
 * Checks serve_asset and content_security_policy on a small table of compressed files. A lookup
 * returns the status, the MIME type, the uncompressed body and the policy header. The policy's
 * directives are checked for order and content, with and without the cloud hosts.
 */
#include "asset_server.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <vector>

namespace ravoline {
namespace {

// A small embedded table built the same way the build tool does it.
struct Fixture {
  std::vector<std::vector<unsigned char>> packed;
  // Each entry points into the matching buffer in `packed` and records both the compressed and the
  // original size, so the Fixture must outlive every use of `files`.
  std::vector<EmbeddedFile> files;

  void add(std::string_view path, const std::string& content) {
    // compressBound gives room for the worst case; compress2 then writes the true compressed
    // length back into `size`, and the buffer is cut to it.
    uLongf size = compressBound(static_cast<uLong>(content.size()));
    std::vector<unsigned char> out(size);
    compress2(out.data(), &size, reinterpret_cast<const Bytef*>(content.data()), static_cast<uLong>(content.size()), 9);
    out.resize(size);
    packed.push_back(std::move(out));
    files.push_back({path, packed.back().data(), packed.back().size(), content.size()});
  }
};

TEST(AssetServer, ResolvesFilesRoutesAndMisses) {
  Fixture page;
  page.packed.reserve(4);
  page.add("/index.html", "<!doctype html><title>Ravoline</title>");
  page.add("/assets/app.js", std::string(5000, 'x'));
  page.add("/assets/font.woff2", "font");
  const std::string policy = content_security_policy(false);

  struct Case {
    const char* path;
    int status;
    const char* mime;
    size_t body_size;
  };
  // Body sizes are uncompressed lengths, 38 bytes for the page. Page routes such as /settings and
  // /auth are served the page itself. A missing asset or /favicon.ico gets a 404 with a 9-byte
  // plain-text body.
  const Case cases[] = {
      {"/", 200, "text/html", 38},
      {"/index.html", 200, "text/html", 38},
      {"/settings", 200, "text/html", 38},  // a page route reloads on the page itself
      {"/auth?next=1", 200, "text/html", 38},
      {"/assets/app.js", 200, "text/javascript", 5000},
      {"/assets/font.woff2", 200, "font/woff2", 4},
      {"/assets/missing.js", 404, "text/plain", 9},
      {"/favicon.ico", 404, "text/plain", 9},
  };
  for (const auto& c : cases) {
    const auto r = serve_asset(page.files, c.path, policy);
    EXPECT_EQ(r.status, c.status) << c.path;
    EXPECT_EQ(r.mime_type, c.mime) << c.path;
    EXPECT_EQ(r.body.size(), c.body_size) << c.path;
    EXPECT_EQ(r.content_security_policy, policy) << c.path;
  }
}

TEST(AssetServer, PolicyHasItsSevenDirectivesInOrder) {
  for (bool cloud : {false, true}) {
    const auto policy = content_security_policy(cloud);
    const char* order[] = {"default-src 'self'", "; script-src 'self'", "; style-src 'self' 'unsafe-inline'",
                           "; font-src 'self'", "; connect-src 'self'", "; img-src 'self'", "; frame-src 'none'"};
    // Each directive is searched for from where the previous one was found, so a directive out of
    // order fails its search.
    size_t at = 0;
    for (const char* directive : order) {
      const auto found = policy.find(directive, at);
      ASSERT_NE(found, std::string::npos) << directive << " in " << policy;
      at = found;
    }
    // frame-src 'none' must close the policy, with nothing after it.
    EXPECT_EQ(policy.find("frame-src 'none'") + std::string("frame-src 'none'").size(), policy.size());
    EXPECT_EQ(policy.find("firestore") != std::string::npos, cloud);
  }
  EXPECT_NE(content_security_policy(true).find("wss://*.firestore.googleapis.com"), std::string::npos);
}

// No inline script, and images only from the page itself or the cloud's own hosts.
TEST(AssetServer, PolicyRunsNoInlineScriptAndTakesNoImageFromElsewhere) {
  const auto directive = [](const std::string& policy, const std::string& name) {
    // Finds "; name " and cuts up to the next semicolon. This works because neither of the
    // directives checked here is the policy's first.
    const auto start = policy.find("; " + name + " ") + 2;
    return policy.substr(start, policy.find(';', start) - start);
  };
  EXPECT_EQ(directive(content_security_policy(false), "script-src"), "script-src 'self'");
  EXPECT_EQ(directive(content_security_policy(false), "img-src"), "img-src 'self'");
  EXPECT_EQ(directive(content_security_policy(true), "script-src"),
            "script-src 'self' https://*.firebaseio.com https://*.googleapis.com");
  EXPECT_EQ(directive(content_security_policy(true), "img-src"),
            "img-src 'self' https://*.firebaseio.com https://*.googleapis.com");
}

}  // namespace
}  // namespace ravoline
