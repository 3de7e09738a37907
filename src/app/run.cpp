#include <glib-unix.h>
#include <glib.h>
#include <linux/close_range.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <vector>

#include "state/app_state.hpp"
#include "app/startup.hpp"
#include "assets/asset_table.hpp"
#include "bridge/bridge.hpp"
#include "bridge/bridge_file.hpp"
#include "common/boost.hpp"
#include "platform/proc.hpp"
#include "update/build_config.hpp"
#include "update/release_swap.hpp"
#include "window/window_mode.hpp"

namespace zuvo {

namespace {

gboolean on_stop_signal(gpointer data) {
  static_cast<App*>(data)->request_exit(0);
  return G_SOURCE_CONTINUE;
}

// Orphans adopted as the child subreaper that end on their own would stay zombies until exit.
constexpr guint kOrphanSweepSeconds = 30;

gboolean on_orphan_sweep(gpointer data) {
  boost::asio::post(static_cast<App*>(data)->runtime(),
                    [] { platform::reap_adopted_orphans(platform::read_process_table()); });
  return G_SOURCE_CONTINUE;
}

// Starts `program` in this process with the program's own arguments; returns only on failure.
// Every descriptor above 2 closes at the exec, the data folder's lock with it.
void exec_release(const std::filesystem::path& program, int argc, char** argv) {
#if ZUVO_UPDATE_TEST_SEAMS
  const char* refuse = std::getenv("ZUVO_UPDATE_TEST_REFUSE_EXEC");
  if (refuse && program.string().find(refuse) != std::string::npos) {
    errno = ENOEXEC;
    return;
  }
#endif
  ::syscall(SYS_close_range, 3u, ~0u, CLOSE_RANGE_CLOEXEC);
  std::vector<char*> args{const_cast<char*>(program.c_str())};
  for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
  args.push_back(nullptr);
  ::execv(program.c_str(), args.data());
}

// After the orderly exit: `current` goes to the prepared release and it starts in this process.
// When it cannot start, `current` goes back and the running release starts again the same way;
// the exit status 1 when that fails too.
int restart_into(const update::PreparedRelease& prepared, int argc, char** argv) {
  const auto& layout = prepared.layout;
  if (auto switched = update::point_current_at(layout, prepared.version); !switched) {
    std::cerr << "ZUVOFORGE could not switch to " << prepared.version << ": " << switched.error().message() << '\n';
  } else {
    exec_release(layout.release_dir(prepared.version) / "bin" / "zuvoforge", argc, argv);
    std::cerr << "ZUVOFORGE could not start " << prepared.version << ": " << std::strerror(errno)
              << "; starting " << layout.version << " again\n";
    if (auto back = update::point_current_at(layout, layout.version); !back) {
      std::cerr << "ZUVOFORGE could not point current back at " << layout.version << ": " << back.error().message() << '\n';
    }
  }
  exec_release(layout.release_dir(layout.version) / "bin" / "zuvoforge", argc, argv);
  std::cerr << "ZUVOFORGE could not start " << layout.version << " again: " << std::strerror(errno) << '\n';
  return 1;
}

}  // namespace

int run(int argc, char** argv) {
  // Answered before anything starts: an update checks a new release with it before switching.
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--version") {
      std::cout << "zuvoforge " ZUVO_VERSION "\n";
      return 0;
    }
  }

  StartArgs start;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--headless") start.headless = true;
    start.args.push_back(std::move(arg));
  }

  std::signal(SIGPIPE, SIG_IGN);
  // Orphaned descendants of terminals re-parent to us, so they stay findable and get reaped here
  // (when killed with their terminal, or by the periodic sweep when they end on their own).
  ::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0);

  // The window needs a display; without one the program runs everything but the window.
  const bool windowed = !start.headless && window::open_display();
  start.headless = !windowed;
  auto app = App::create(AppOptions{.headless = start.headless});
  if (windowed) window::use_gtk_dialogs(app);
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) g_unix_signal_add(sig, on_stop_signal, app.get());
  g_timeout_add_seconds(kOrphanSweepSeconds, on_orphan_sweep, app.get());

  // The bridge stands where the web-view framework stands: it serves before setup runs, so events of
  // setup have a hub; commands that come before AppState is registered fail as the framework's do.
  const char* test_ops = std::getenv("ZUVO_BRIDGE_TEST");
  auto dispatcher = std::make_shared<commands::Dispatcher>(app, commands::all_bindings());
  auto bridge = bridge::Bridge::start(
      app, dispatcher,
      {.assets = assets::embedded_asset_source(),
       .test_operations = start.headless && test_ops && std::string_view(test_ops) == "1"});
  if (!bridge) {
    std::cerr << "ZUVOFORGE cannot start: " << bridge.error().message() << '\n';
    return 1;
  }

  start.page_origin = (*bridge)->origin();
  auto outcome = setup(app, start);
  if (!outcome) return outcome.error().code;
  if (windowed) {
    auto hub = (*bridge)->hub();
    auto state = app->state();
    auto folder = choose_data_folder();
    (*bridge)->set_framework_host(window::open_main_window(
        app, state_slice(state, &AppState::window), state->db, (*bridge)->origin(),
        folder ? folder->webview_dir : std::nullopt, [hub](std::string_view event) { return hub->listening(event); }));
  }

  std::optional<std::filesystem::path> bridge_file_dir;
  if (start.headless) {
    auto state = app->state();
    if (auto written = bridge::write_bridge_file(state->data_dir, (*bridge)->origin(), app->invoke_key())) {
      bridge_file_dir = state->data_dir;
    } else {
      std::cerr << "ZUVOFORGE could not write " << bridge::kBridgeFileName << ": " << written.error().message() << '\n';
    }
  }

  while (!app->exiting()) g_main_context_iteration(nullptr, TRUE);
  on_exit(app);
  if (bridge_file_dir) bridge::remove_bridge_file(*bridge_file_dir);
  (*bridge)->stop();
  if (auto prepared = app->state() ? app->state()->updates.prepared() : std::nullopt) {
    return restart_into(*prepared, argc, argv);
  }
  return app->exit_code();
}

}  // namespace zuvo
