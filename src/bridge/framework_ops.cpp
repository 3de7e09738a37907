/*
 * Answers the "plugin:" commands of a page. A command first passes the exact-name grant list, then
 * goes to the window operations, the dialogs, a fixed answer or the hub's emit; a granted name
 * that no branch handles ends in a "not supported" failure. Window and dialog work is posted to
 * the main thread with a shared copy of the host, so the answer comes later and from there.
 * Argument errors travel as exceptions up to one wrapper that turns them into failure replies. The
 * host is the only member that changes after construction, and a mutex guards it.
 */
#include "bridge/framework_ops.hpp"

#include <algorithm>
#include <array>
#include <thread>
#include <vector>

#include "common/boost.hpp"

namespace zuvo::bridge {

namespace {

using commands::ArgsError;
using commands::CommandContext;
using commands::Invocation;
using commands::Reply;
using commands::Responder;

// The 101 command keys granted to window "main".
constexpr std::array<std::string_view, 101> kGranted = {
    "plugin:app|version", "plugin:app|name", "plugin:app|tauri_version", "plugin:app|identifier",
    "plugin:app|bundle_type", "plugin:app|register_listener", "plugin:app|remove_listener",
    "plugin:app|supports_multiple_windows",
    "plugin:event|emit", "plugin:event|emit_to", "plugin:event|listen", "plugin:event|unlisten",
    "plugin:image|from_bytes", "plugin:image|from_path", "plugin:image|new", "plugin:image|rgba", "plugin:image|size",
    "plugin:menu|new", "plugin:menu|append", "plugin:menu|prepend", "plugin:menu|insert", "plugin:menu|remove",
    "plugin:menu|remove_at", "plugin:menu|items", "plugin:menu|get", "plugin:menu|popup",
    "plugin:menu|create_default", "plugin:menu|set_as_app_menu", "plugin:menu|set_as_window_menu",
    "plugin:menu|text", "plugin:menu|set_text", "plugin:menu|is_enabled", "plugin:menu|set_enabled",
    "plugin:menu|set_accelerator", "plugin:menu|set_as_windows_menu_for_nsapp",
    "plugin:menu|set_as_help_menu_for_nsapp", "plugin:menu|is_checked", "plugin:menu|set_checked",
    "plugin:menu|set_icon",
    "plugin:path|resolve_directory", "plugin:path|resolve", "plugin:path|normalize", "plugin:path|join",
    "plugin:path|dirname", "plugin:path|extname", "plugin:path|basename", "plugin:path|is_absolute",
    "plugin:resources|close",
    "plugin:tray|new", "plugin:tray|get_by_id", "plugin:tray|remove_by_id", "plugin:tray|set_icon",
    "plugin:tray|set_menu", "plugin:tray|set_tooltip", "plugin:tray|set_title", "plugin:tray|set_visible",
    "plugin:tray|set_temp_dir_path", "plugin:tray|set_icon_as_template", "plugin:tray|set_icon_with_as_template",
    "plugin:tray|set_show_menu_on_left_click",
    "plugin:webview|get_all_webviews", "plugin:webview|internal_toggle_devtools", "plugin:webview|webview_position",
    "plugin:webview|webview_size",
    "plugin:window|get_all_windows", "plugin:window|scale_factor", "plugin:window|inner_position",
    "plugin:window|outer_position", "plugin:window|inner_size", "plugin:window|outer_size",
    "plugin:window|is_fullscreen", "plugin:window|is_minimized", "plugin:window|is_maximized",
    "plugin:window|is_focused", "plugin:window|is_decorated", "plugin:window|is_resizable",
    "plugin:window|is_maximizable", "plugin:window|is_minimizable", "plugin:window|is_closable",
    "plugin:window|is_visible", "plugin:window|is_enabled", "plugin:window|title", "plugin:window|current_monitor",
    "plugin:window|primary_monitor", "plugin:window|monitor_from_point", "plugin:window|available_monitors",
    "plugin:window|cursor_position", "plugin:window|theme", "plugin:window|is_always_on_top",
    "plugin:window|activity_name", "plugin:window|scene_identifier", "plugin:window|internal_toggle_maximize",
    "plugin:window|close", "plugin:window|destroy", "plugin:window|minimize", "plugin:window|set_title",
    "plugin:window|start_dragging", "plugin:window|start_resize_dragging", "plugin:window|toggle_maximize",
    "plugin:dialog|open", "plugin:dialog|save",
};

constexpr std::string_view kNoWindow = "there is no window: the program runs headless";

// Runs `body` with a context for the invocation and turns an ArgsError thrown inside it into a
// failure reply, so bodies can read arguments without checking each one. Other exception types
// pass through to the caller.
Reply guarded(const std::shared_ptr<App>& app, const Invocation& invocation, auto&& body) {
  CommandContext ctx(app, invocation);
  try {
    return body(ctx);
  } catch (const ArgsError& error) {
    return Reply::plain_failure(error.text);
  }
}

// The match is exact and case-sensitive: "NorthEast" gives an edge, "northeast" gives nullopt,
// which the caller reports as a bad argument.
std::optional<ResizeEdge> resize_edge(std::string_view name) {
  static constexpr std::pair<std::string_view, ResizeEdge> kEdges[] = {
      {"North", ResizeEdge::North},         {"South", ResizeEdge::South},
      {"East", ResizeEdge::East},           {"West", ResizeEdge::West},
      {"NorthEast", ResizeEdge::NorthEast}, {"NorthWest", ResizeEdge::NorthWest},
      {"SouthEast", ResizeEdge::SouthEast}, {"SouthWest", ResizeEdge::SouthWest},
  };
  for (const auto& [text, edge] : kEdges)
    if (text == name) return edge;
  return std::nullopt;
}

// The dialogs' options: nested under "options" as the framework's client sends them, or at the top.
struct DialogArgs {
  // Title and path stay empty when the page left them out, so the host can tell a missing value
  // from an empty string.
  std::optional<std::string> title;
  std::optional<std::string> default_path;
  std::vector<DialogFilter> filters;
  bool directory = false;
  bool multiple = false;
};

// Throws through `fail_arg` on the first option of the wrong type, so it must run inside
// `guarded`. Keys it does not know are ignored.
DialogArgs decode_dialog_args(CommandContext& ctx, const Invocation& invocation) {
  // Without an "options" entry the whole argument object is taken: {"title": "Pick"} reads the
  // same as {"options": {"title": "Pick"}}.
  auto options = ctx.optional_arg<nlohmann::json>("options").value_or(invocation.args);
  if (!options.is_object()) ctx.fail_arg("options", "invalid type: expected a map");
  DialogArgs out;
  // A missing key and an explicit null both count as not given; any other non-string, such as
  // "title": 5, is refused.
  auto text = [&](const char* key) -> std::optional<std::string> {
    auto it = options.find(key);
    if (it == options.end() || it->is_null()) return std::nullopt;
    if (!it->is_string()) ctx.fail_arg("options", std::string("`") + key + "` must be a string");
    return it->get<std::string>();
  };
  // Missing or null means false; numbers and strings are not converted, so "multiple": 1 is
  // refused.
  auto flag = [&](const char* key) {
    auto it = options.find(key);
    if (it == options.end() || it->is_null()) return false;
    if (!it->is_boolean()) ctx.fail_arg("options", std::string("`") + key + "` must be a boolean");
    return it->get<bool>();
  };
  out.title = text("title");
  out.default_path = text("defaultPath");
  out.directory = flag("directory");
  out.multiple = flag("multiple");
  if (auto it = options.find("filters"); it != options.end() && !it->is_null()) {
    if (!it->is_array()) ctx.fail_arg("options", "`filters` must be a list");
    for (const auto& filter : *it) {
      DialogFilter decoded;
      // The object test comes first because `value` throws the JSON library's own error on
      // anything else, and `guarded` does not catch that. A missing key yields null here, which
      // then fails the type test.
      if (!filter.is_object() || !filter.value("name", nlohmann::json()).is_string() ||
          !filter.value("extensions", nlohmann::json()).is_array()) {
        ctx.fail_arg("options", "each filter needs a `name` and a list of `extensions`");
      }
      decoded.name = filter["name"].get<std::string>();
      for (const auto& ext : filter["extensions"]) {
        if (!ext.is_string()) ctx.fail_arg("options", "filter extensions must be strings");
        decoded.extensions.push_back(ext.get<std::string>());
      }
      out.filters.push_back(std::move(decoded));
    }
  }
  return out;
}

}  // namespace

// Looks at the prefix alone, so an unknown "plugin:" name also comes to FrameworkOps and gets the
// ACL refusal instead of the dispatcher's not-found text.
bool is_framework_command(std::string_view name) { return name.starts_with("plugin:"); }

// Compares whole names. A grant does not mean the operation is implemented: "plugin:tray|new" is
// granted, yet `invoke` answers that it is not supported.
bool framework_command_granted(std::string_view name) {
  return std::find(kGranted.begin(), kGranted.end(), name) != kGranted.end();
}

// The host starts out null, so window and dialog operations answer with the no-window failure
// until `set_host` is called.
FrameworkOps::FrameworkOps(std::shared_ptr<App> app, std::shared_ptr<PageHub> hub, bool test_operations)
    : app_(std::move(app)), hub_(std::move(hub)), test_operations_(test_operations) {}

// May be called while io threads serve requests. Operations already posted keep the host they
// took; later ones see the new one.
void FrameworkOps::set_host(std::shared_ptr<FrameworkHost> host) {
  std::lock_guard lock(mutex_);
  host_ = std::move(host);
}

// Returns a shared copy, so callers use the host without holding the lock and it stays alive even
// if it is replaced meanwhile.
std::shared_ptr<FrameworkHost> FrameworkOps::host() const {
  std::lock_guard lock(mutex_);
  return host_;
}

void FrameworkOps::invoke(const Invocation& invocation, Responder respond) {
  std::string_view name = invocation.name;
  // Tested ahead of the grants because this name is not among them; with test operations off it
  // falls through to the ACL refusal.
  if (test_operations_ && name == "plugin:zuvo-test|channel_burst") return channel_burst(invocation, std::move(respond));
  if (!framework_command_granted(name)) {
    return respond(Reply::plain_failure("Command " + std::string(name) + " not allowed by ACL"));
  }
  if (name.starts_with("plugin:window|")) return window_op(invocation, std::move(respond));
  if (name.starts_with("plugin:dialog|")) return dialog_op(invocation, std::move(respond));
  if (name == "plugin:app|version") return respond(Reply::success(ZUVO_VERSION));
  if (name == "plugin:app|name") return respond(Reply::success("ZUVOFORGE"));
  if (name == "plugin:app|tauri_version") return respond(Reply::success("zuvo-bridge " ZUVO_VERSION));
  if (name == "plugin:app|identifier") return respond(Reply::success("dev.zuvo.zuvoforge"));
  if (name == "plugin:app|supports_multiple_windows") return respond(Reply::success(false));
  if (name == "plugin:event|emit" || name == "plugin:event|emit_to") {
    // One window: a target names it or nothing, so emit_to is a broadcast as well.
    return respond(guarded(app_, invocation, [&](CommandContext& ctx) {
      auto event = ctx.arg<std::string>("event");
      // An event sent without a payload reaches the pages with null.
      auto payload = ctx.optional_arg<nlohmann::json>("payload").value_or(nullptr);
      hub_->emit(event, payload);
      return Reply::success();
    }));
  }
  if (name == "plugin:event|listen" || name == "plugin:event|unlisten") {
    return respond(Reply::plain_failure("listen and unlisten travel over the page's socket at /ipc/ws"));
  }
  respond(Reply::plain_failure(std::string(name) + " is not supported by this program"));
}

void FrameworkOps::window_op(const Invocation& invocation, Responder respond) {
  auto window = host();
  if (!window) return respond(Reply::plain_failure(std::string(kNoWindow)));
  // The invocation is copied because the caller's object may be gone by the time the main thread
  // runs this.
  app_->post_main([app = app_, window, copy = invocation, respond = std::move(respond)]() {
    respond(guarded(app, copy, [&](CommandContext& ctx) -> Reply {
      // A missing label means the main window.
      auto label = ctx.optional_arg<std::string>("label");
      if (label && *label != "main") return Reply::plain_failure("window not found");
      std::string_view op = copy.name;
      // `op` is a view into `copy.name`, which lives as long as this closure:
      // "plugin:window|close" becomes "close".
      op.remove_prefix(std::string_view("plugin:window|").size());
      if (op == "minimize") window->minimize();
      else if (op == "toggle_maximize" || op == "internal_toggle_maximize") window->toggle_maximize();
      else if (op == "is_maximized") return Reply::success(window->is_maximized());
      else if (op == "is_minimized") return Reply::success(window->is_minimized());
      else if (op == "is_focused") return Reply::success(window->is_focused());
      else if (op == "is_visible") return Reply::success(window->is_visible());
      else if (op == "title") return Reply::success(window->title());
      else if (op == "close") window->close();
      else if (op == "destroy") window->destroy();
      else if (op == "set_title") window->set_title(ctx.arg<std::string>("value"));
      else if (op == "start_dragging") window->start_dragging();
      else if (op == "start_resize_dragging") {
        auto edge = resize_edge(ctx.arg<std::string>("value"));
        if (!edge) ctx.fail_arg("value", "unknown resize direction");
        window->start_resize_dragging(*edge);
      } else {
        return Reply::plain_failure(copy.name + " is not supported by this program");
      }
      // Reached by the operations that only act; the queries have returned their value above.
      return Reply::success();
    }));
  });
}

// Arguments are decoded on the calling thread, so a bad request is answered at once and no dialog
// opens.
void FrameworkOps::dialog_op(const Invocation& invocation, Responder respond) {
  auto window = host();
  if (!window) return respond(Reply::plain_failure(std::string(kNoWindow)));
  // `guarded` can only return a Reply, so the decoded options leave through this variable. It is
  // set only when that reply is ok, which is why the check must precede the dereference below.
  std::optional<DialogArgs> args;
  auto failure = guarded(app_, invocation, [&](CommandContext& ctx) {
    args = decode_dialog_args(ctx, invocation);
    return Reply::success();
  });
  if (!failure.ok) return respond(std::move(failure));
  // Only "open" and "save" are granted for dialogs, so whatever is not a save is an open.
  bool save = invocation.name == "plugin:dialog|save";
  app_->post_main([window, args = std::move(*args), save, respond = std::move(respond)]() mutable {
    if (save) {
      window->save_dialog({args.title, args.default_path, args.filters},
                          [respond](std::optional<std::string> path) {
                            // No path is a success with null, not a failure.
                            respond(Reply::success(path ? nlohmann::ordered_json(*path) : nullptr));
                          });
      return;
    }
    bool multiple = args.multiple;
    window->open_dialog({args.title, args.default_path, args.filters, args.directory, args.multiple},
                        [respond, multiple](std::optional<std::vector<std::string>> paths) {
                          // The empty list is caught here because `front` below needs an element.
                          // With "multiple" the page gets a list even for one file, otherwise a
                          // bare string.
                          if (!paths || paths->empty()) return respond(Reply::success(nullptr));
                          if (multiple) return respond(Reply::success(*paths));
                          respond(Reply::success(paths->front()));
                        });
  });
}

void FrameworkOps::channel_burst(const Invocation& invocation, Responder respond) {
  // Posted to the runtime because the joins below block the thread they run on, which should not
  // be the one serving the connection.
  boost::asio::post(app_->runtime(), [app = app_, invocation, respond = std::move(respond)]() {
    respond(guarded(app, invocation, [&](CommandContext& ctx) {
      auto channel = ctx.channel_arg();
      // Zero threads becomes 1 and 40 becomes 16; a count of 0 is kept and sends nothing.
      auto threads = std::clamp(ctx.arg<std::uint32_t>("threads"), 1u, 16u);
      auto count = std::min(ctx.arg<std::uint32_t>("count"), 1'000'000u);
      // Declared after `channel`, which the threads use by reference: if starting one throws, the
      // vector joins the others before the channel is destroyed.
      std::vector<std::jthread> senders;
      for (std::uint32_t t = 0; t < threads; ++t) {
        senders.emplace_back([&channel, t, count] {
          // Numbering restarts for each thread: 2 threads with a count of 3 send six messages, seq
          // 0 to 2 from each, with no fixed order between the threads.
          for (std::uint32_t i = 0; i < count; ++i) channel.send({{"thread", t}, {"seq", i}});
        });
      }
      // The success reply must follow the last send, so the threads are joined before it is made.
      senders.clear();  // joins
      return Reply::success();
    }));
  });
}

}  // namespace zuvo::bridge
