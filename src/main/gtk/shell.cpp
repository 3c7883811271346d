#include "shell.h"

#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>

#include "asset_server.h"
#include "call_text.h"
#include "command_lanes.h"
#include "embedded_files.h"
#include "navigation.h"
#include "page_recovery.h"
#include "window_geometry.h"
#include "ui_thread_caller.h"
#include "x11_capture_keys.h"
#include "x11_pointer.h"

namespace ravoline {
namespace {

constexpr char kApplicationId[] = RAVOLINE_APP_ID;  // also the desktop entry's and the icon's name
constexpr int kWidth = 380;
constexpr int kHeight = 520;
constexpr int kMinWidth = 320;
constexpr int kMinHeight = 400;

// Shown in place of the page when its process keeps ending (the game is kept in the local copy).
constexpr char kPageFailedHtml[] =
    "<!doctype html><html lang=\"fr\"><meta charset=\"utf-8\"><body style=\"margin:0;padding:24px;"
    "background:#080b0e;color:#edfff5;font:15px sans-serif\"><p>Ravoline s'est arrêté plusieurs fois de suite.</p>"
    "<p>Votre partie est conservée : fermez puis rouvrez Ravoline.</p></body></html>";

#ifdef RAVOLINE_FIREBASE_CONFIGURED
constexpr bool kCloudHosts = true;
#else
constexpr bool kCloudHosts = false;
#endif

// Queues a function on the GTK main loop from any thread.
void post_to_ui_thread(std::function<void()> work) {
  using Work = std::function<void()>;
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<Work*>(data))();
        return G_SOURCE_REMOVE;
      },
      new Work(std::move(work)), [](gpointer data) { delete static_cast<Work*>(data); });
}

// Calls window.__ravolineEmit(name, payload) in the page; on the UI thread only.
void emit_to_page(WebKitWebView* view, std::string_view name, const nlohmann::json& payload) {
  if (!view) return;
  const std::string script = "window.__ravolineEmit && window.__ravolineEmit(" + nlohmann::json(name).dump() + ", " +
                             payload.dump() + ");";
  webkit_web_view_evaluate_javascript(view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
}

class WindowShell : public Shell {
 public:
  WindowShell(GtkWindow*& window, WebKitWebView*& view, UiThreadCaller& ui)
      : window_(window), view_(view), ui_(ui), capture_keys_([this](std::string_view event) { post_event(event); }) {}

  void set_always_on_top(bool value) override {
    ui_.call([this, value] { gtk_window_set_keep_above(window_, value); });
  }

  void set_capture_keys(bool value) override {
    if (value) capture_keys_.start();
    else capture_keys_.stop();
  }

  // GTK's save dialog over the window, on the download folder (the home folder without one).
  std::optional<std::filesystem::path> choose_save_path(const std::string& suggested_name) override {
    return run_file_dialog("Enregistrer l'export", GTK_FILE_CHOOSER_ACTION_SAVE, "_Enregistrer",
                           [suggested_name](GtkFileChooser* chooser) {
                             gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
                             gtk_file_chooser_set_current_name(chooser, suggested_name.c_str());
                           });
  }

  // GTK's open dialog, the same way; text files are offered first.
  std::optional<std::filesystem::path> choose_open_path() override {
    return run_file_dialog("Importer un historique", GTK_FILE_CHOOSER_ACTION_OPEN, "_Ouvrir", [](GtkFileChooser* chooser) {
      GtkFileFilter* texts = gtk_file_filter_new();
      gtk_file_filter_set_name(texts, "Textes (CSV, TXT)");
      gtk_file_filter_add_mime_type(texts, "text/*");
      for (const char* pattern : {"*.csv", "*.CSV", "*.txt", "*.TXT"}) gtk_file_filter_add_pattern(texts, pattern);
      GtkFileFilter* everything = gtk_file_filter_new();
      gtk_file_filter_set_name(everything, "Tous les fichiers");
      gtk_file_filter_add_pattern(everything, "*");
      gtk_file_chooser_add_filter(chooser, texts);  // the chooser takes both filters
      gtk_file_chooser_add_filter(chooser, everything);
    });
  }

 private:
  // A modal file dialog over the window, opened on the download folder (the home folder without one):
  // the file chosen, or nothing for a cancel. Everything the work uses is its own copy.
  template <class Prepare>
  std::optional<std::filesystem::path> run_file_dialog(const char* title, GtkFileChooserAction action,
                                                       const char* accept, Prepare prepare) {
    return ui_.call([this, title, action, accept, prepare]() -> std::optional<std::filesystem::path> {
      GtkWidget* dialog = gtk_file_chooser_dialog_new(title, window_, action, "_Annuler", GTK_RESPONSE_CANCEL, accept,
                                                      GTK_RESPONSE_ACCEPT, nullptr);
      GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
      gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
      const char* downloads = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
      gtk_file_chooser_set_current_folder(chooser, downloads ? downloads : g_get_home_dir());
      prepare(chooser);
      std::optional<std::filesystem::path> chosen;
      // A nested loop: the window may be destroyed (and the command released) before it returns.
      if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
        if (char* file = gtk_file_chooser_get_filename(chooser)) {
          chosen = file;
          g_free(file);
        }
      }
      gtk_widget_destroy(dialog);
      return chosen;
    });
  }

  // The watcher reports from its own thread: hand the event to the UI thread.
  void post_event(std::string_view event) {
    struct Event {
      WebKitWebView*& view;
      std::string name;
    };
    g_idle_add(
        [](gpointer data) -> gboolean {
          std::unique_ptr<Event> event(static_cast<Event*>(data));
          emit_to_page(event->view, event->name, nullptr);
          return G_SOURCE_REMOVE;
        },
        new Event{view_, std::string(event)});
  }

  GtkWindow*& window_;
  WebKitWebView*& view_;
  UiThreadCaller& ui_;
  CaptureKeyWatcher capture_keys_;
};

struct App {
  explicit App(const ShellOptions& options)
      : automation(options.automation),
        environment(process_environment()),
        geometry_file(window_geometry_path(environment)),
        policy(content_security_policy(kCloudHosts)),
        ui(post_to_ui_thread),
        shell(window, view, ui),
        platform{pointer, shell} {
    platform.cancel = Cancellation([this] { return closing.load(); });
  }

  bool automation;
  DataFolderEnvironment environment;
  std::filesystem::path geometry_file;
  std::string policy;
  GtkWindow* window = nullptr;
  WebKitWebView* view = nullptr;
  UiThreadCaller ui;
  std::atomic<bool> closing{false};  // set when the window is gone: long analyses stop
  WindowShell shell;
  X11Pointer pointer;
  Platform platform;
  std::unique_ptr<CommandLanes> lanes = std::make_unique<CommandLanes>(platform);
  PageRecovery recovery;
};

// --- Embedded page -----------------------------------------------------------------------

void serve_page_file(WebKitURISchemeRequest* request, gpointer data) {
  auto* app = static_cast<App*>(data);
  const bool ours = is_own_page(webkit_uri_scheme_request_get_uri(request));
  const auto answer = ours ? serve_asset(embedded_files(), webkit_uri_scheme_request_get_path(request), app->policy)
                           : AssetResponse{404, "text/plain", "Not found", app->policy};

  GBytes* bytes = g_bytes_new(answer.body.data(), answer.body.size());
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(answer.body.size()));
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(answer.status), nullptr);
  webkit_uri_scheme_response_set_content_type(response, answer.mime_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Security-Policy", answer.content_security_policy.c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

// --- Navigation --------------------------------------------------------------------------

const char* requested_uri(WebKitNavigationAction* action) {
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  return uri ? uri : "";
}

// An address the window does not show itself: https goes to the system browser, the rest is refused.
void open_outside(const char* uri) {
  if (classify_navigation(uri) != Navigation::OpenInBrowser) {
    std::fprintf(stderr, "Ravoline: refused to open %s\n", *uri ? uri : "(none)");
    return;
  }
  GError* error = nullptr;
  if (!g_app_info_launch_default_for_uri(uri, nullptr, &error)) {
    std::fprintf(stderr, "Ravoline: cannot open %s in the browser: %s\n", uri, error->message);
    g_error_free(error);
  }
}

// Links and navigations: only the page's own origin loads in the window.
gboolean decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  const char* uri = requested_uri(
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision)));
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && classify_navigation(uri) == Navigation::Allow) {
    webkit_policy_decision_use(decision);
    return TRUE;
  }
  webkit_policy_decision_ignore(decision);
  open_outside(uri);
  return TRUE;
}

// window.open() asks for a new view: there is never a second window.
GtkWidget* refuse_new_view(WebKitWebView*, WebKitNavigationAction* action, gpointer) {
  open_outside(requested_uri(action));
  return nullptr;
}

// --- Command bridge ----------------------------------------------------------------------

struct PendingReply {
  WebKitScriptMessageReply* reply;
  JSCContext* context;
  std::string wire;
};

gboolean deliver_reply(gpointer data) {
  std::unique_ptr<PendingReply> pending(static_cast<PendingReply*>(data));
  JSCValue* value = jsc_value_new_string(pending->context, pending->wire.c_str());
  webkit_script_message_reply_return_value(pending->reply, value);
  g_object_unref(value);
  g_object_unref(pending->context);
  webkit_script_message_reply_unref(pending->reply);
  return G_SOURCE_REMOVE;
}

std::string reply_envelope(const CommandOutcome& outcome) {
  if (outcome.ok) {
    // One block for a long answer (a backtest's spins), not a copy per piece.
    constexpr std::string_view kOpening = "{\"ok\":true,\"value\":";
    std::string envelope;
    envelope.reserve(kOpening.size() + outcome.wire.size() + 1);
    envelope.append(kOpening).append(outcome.wire).push_back('}');
    return envelope;
  }
  const nlohmann::json envelope = {{"ok", false}, {"error", outcome.error}};
  return envelope.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Each call arrives as one JSON text (ui/bridge.ts), read and run on its lane's worker.
gboolean receive_command(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, gpointer data) {
  auto* app = static_cast<App*>(data);
  const char* page_uri = webkit_web_view_get_uri(app->view);
  if (!page_uri || !is_own_page(page_uri)) {
    webkit_script_message_reply_return_error_message(reply, "messages are only accepted from the Ravoline page");
    return TRUE;
  }
  std::string call;
  if (jsc_value_is_string(message)) {
    // Every byte of it, a NUL byte too: a text cut at one would read as a shorter, valid call.
    GBytes* text = jsc_value_to_string_as_bytes(message);
    gsize size = 0;
    const auto* bytes = static_cast<const char*>(g_bytes_get_data(text, &size));
    call.assign(bytes ? bytes : "", size);
    g_bytes_unref(text);
  }
  auto* pending = new PendingReply{webkit_script_message_reply_ref(reply),
                                   JSC_CONTEXT(g_object_ref(jsc_value_get_context(message))), {}};
  app->lanes->submit(std::move(call), [pending](const CommandOutcome& outcome) {
    pending->wire = reply_envelope(outcome);
    g_idle_add(deliver_reply, pending);
  });
  return TRUE;
}

// The page the waiting clicks came from has gone: a load (a reload, the load after a
// crash), a crash, a move to another screen (the address changes with it; signing out leaves the main
// screen so), the window's end. Their clicks must not land for it.
void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  if (event == WEBKIT_LOAD_STARTED) static_cast<App*>(data)->lanes->page_gone();
}

void on_address_changed(WebKitWebView*, GParamSpec*, gpointer data) { static_cast<App*>(data)->lanes->page_gone(); }

// --- Window geometry and closing ---------------------------------------------------------

void restore_window_geometry(App& app) {
  const auto saved = read_window_geometry(app.geometry_file);
  if (!saved) {
    gtk_window_set_position(app.window, GTK_WIN_POS_CENTER);
    return;
  }
  const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(app.window));
  gtk_window_move(app.window, saved->x / scale, saved->y / scale);
  gtk_window_resize(app.window, static_cast<int>(saved->width) / scale, static_cast<int>(saved->height) / scale);
}

void save_current_geometry(App& app) {
  int x = 0, y = 0, width = 0, height = 0;
  gtk_window_get_position(app.window, &x, &y);
  gtk_window_get_size(app.window, &width, &height);
  if (width <= 0 || height <= 0) return;
  const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(app.window));
  save_window_geometry(app.geometry_file, {x * scale, y * scale, static_cast<uint32_t>(width * scale),
                                           static_cast<uint32_t>(height * scale)});
}

gboolean on_close_request(GtkWidget*, GdkEvent*, gpointer data) {
  save_current_geometry(*static_cast<App*>(data));
  return FALSE;  // the close always proceeds
}

// window.close() from the page, or the end of a WebDriver session.
void on_view_close(WebKitWebView*, gpointer data) {
  auto* app = static_cast<App*>(data);
  save_current_geometry(*app);
  gtk_widget_destroy(GTK_WIDGET(app->window));
}

// The page's process ended under the window: load the page again (it restores the game from its local
// copy), or, when it keeps ending, say so in the window rather than leave it blank.
void on_page_process_ended(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer data) {
  auto* app = static_cast<App*>(data);
  app->lanes->page_gone();
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
  const char* why = reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "went over its memory limit" : "crashed";
  if (app->recovery.reload_after_end(PageRecovery::Clock::now())) {
    std::fprintf(stderr, "Ravoline: the page's process %s; loading the page again\n", why);
    webkit_web_view_load_uri(view, std::string(kPageEntry).c_str());
    return;
  }
  std::fprintf(stderr, "Ravoline: the page's process %s again; not loading it again\n", why);
  webkit_web_view_load_alternate_html(view, kPageFailedHtml, std::string(kPageEntry).c_str(), nullptr);
}

// --- Automation ---------------------------------------------------------------------------

WebKitWebView* hand_view_to_driver(WebKitAutomationSession*, gpointer data) {
  return static_cast<App*>(data)->view;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, "Ravoline");
  webkit_application_info_set_version(info, 1, 0, 0);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(hand_view_to_driver), data);
}

// --- Window -------------------------------------------------------------------------------

WebKitWebContext* create_context(App& app) {
  const auto base = user_data_folder(app.environment) / "ravoline" / "webview";
  WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
      "base-data-directory", (base / "data").c_str(), "base-cache-directory", (base / "cache").c_str(), nullptr);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);

  webkit_web_context_register_uri_scheme(context, "ravoline", serve_page_file, &app, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, "ravoline");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "ravoline");

  if (app.automation) {
    webkit_web_context_set_automation_allowed(context, TRUE);
    g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), &app);
  }
  return context;
}

void create_window(App& app, WebKitWebContext* context) {
  app.window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_title(app.window, "Ravoline");
  gtk_window_set_default_size(app.window, kWidth, kHeight);
  gtk_window_set_resizable(app.window, TRUE);
  GdkGeometry limits{};
  limits.min_width = kMinWidth;
  limits.min_height = kMinHeight;
  gtk_window_set_geometry_hints(app.window, nullptr, &limits, GDK_HINT_MIN_SIZE);

  // The page paints its own background over a transparent window.
  if (GdkVisual* visual = gdk_screen_get_rgba_visual(gtk_widget_get_screen(GTK_WIDGET(app.window))))
    gtk_widget_set_visual(GTK_WIDGET(app.window), visual);
  gtk_widget_set_app_paintable(GTK_WIDGET(app.window), TRUE);

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "ravoline", nullptr);
  g_signal_connect(content, "script-message-with-reply-received::ravoline", G_CALLBACK(receive_command), &app);

  app.view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                          content, "is-controlled-by-automation", app.automation, nullptr));
  g_object_unref(content);
  const GdkRGBA transparent{0, 0, 0, 0};
  webkit_web_view_set_background_color(app.view, &transparent);
  WebKitSettings* settings = webkit_web_view_get_settings(app.view);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);

  g_signal_connect(app.view, "decide-policy", G_CALLBACK(decide_policy), &app);
  g_signal_connect(app.view, "create", G_CALLBACK(refuse_new_view), &app);
  g_signal_connect(app.view, "close", G_CALLBACK(on_view_close), &app);
  g_signal_connect(app.view, "web-process-terminated", G_CALLBACK(on_page_process_ended), &app);
  g_signal_connect(app.view, "load-changed", G_CALLBACK(on_load_changed), &app);
  g_signal_connect(app.view, "notify::uri", G_CALLBACK(on_address_changed), &app);
  gtk_container_add(GTK_CONTAINER(app.window), GTK_WIDGET(app.view));

  g_signal_connect(app.window, "delete-event", G_CALLBACK(on_close_request), &app);
  g_signal_connect(app.window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                     auto* app = static_cast<App*>(data);
                     app->view = nullptr;  // no more events to deliver
                     app->ui.stop();       // no more window calls
                     app->lanes->page_gone();  // nor clicks
                     app->closing = true;  // a running analysis stops, so the process ends at once
                   }),
                   &app);
}

// --- One instance -------------------------------------------------------------------------

// The running process: the first activation opens the window, a later launch (forwarded by
// GtkApplication to this process) brings it to the front instead of opening a second one.
struct Instance {
  const ShellOptions& options;
  std::unique_ptr<App> app;
  WebKitWebContext* context = nullptr;
};

void on_activate(GtkApplication* application, gpointer data) {
  auto* instance = static_cast<Instance*>(data);
  if (instance->app) {
    gtk_window_present(instance->app->window);
    return;
  }
  instance->app = std::make_unique<App>(instance->options);
  App& app = *instance->app;
  instance->context = create_context(app);
  create_window(app, instance->context);
  gtk_application_add_window(application, app.window);  // the process ends with this window
  restore_window_geometry(app);  // the setup step: before the first event is delivered
  webkit_web_view_load_uri(app.view, std::string(kPageEntry).c_str());
  gtk_widget_show_all(GTK_WIDGET(app.window));
}

}  // namespace

bool run_shell(const ShellOptions& options, std::string& error) {
  GError* init_error = nullptr;
  if (!gtk_init_with_args(nullptr, nullptr, nullptr, nullptr, nullptr, &init_error)) {
    error = init_error ? init_error->message : "cannot open the display";
    if (init_error) g_error_free(init_error);
    return false;
  }
  g_set_prgname("ravoline");
  g_set_application_name("Ravoline");
  gtk_window_set_default_icon_name(kApplicationId);  // from the icon theme, else from the built-in resources

  // Without a session bus the application simply runs alone (GLib's fallback).
  GtkApplication* application = gtk_application_new(kApplicationId, G_APPLICATION_DEFAULT_FLAGS);
  Instance instance{options, nullptr, nullptr};
  g_signal_connect(application, "activate", G_CALLBACK(on_activate), &instance);
  // Our arguments are read by main(): GApplication is given none, as it would refuse them.
  const int status = g_application_run(G_APPLICATION(application), 0, nullptr);

  if (instance.app) {
    instance.app->ui.stop();
    instance.app->lanes.reset();
    g_object_unref(instance.context);
  }
  g_object_unref(application);
  if (status != 0) error = "the application did not start";
  return status == 0;
}

}  // namespace ravoline
