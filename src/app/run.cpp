#include <glib-unix.h>
#include <glib.h>
#include <sys/prctl.h>

#include <csignal>
#include <cstring>
#include <iostream>

#include "app/startup.hpp"

namespace zuvo {

namespace {

gboolean on_stop_signal(gpointer data) {
  static_cast<App*>(data)->request_exit(0);
  return G_SOURCE_CONTINUE;
}

}  // namespace

int run(int argc, char** argv) {
  StartArgs start;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--headless") start.headless = true;
    start.args.push_back(std::move(arg));
  }

  std::signal(SIGPIPE, SIG_IGN);
  // Orphaned descendants of terminals re-parent to us, so they stay findable and get reaped here.
  ::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0);

  auto app = App::create(AppOptions{.headless = start.headless});
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) g_unix_signal_add(sig, on_stop_signal, app.get());

  auto outcome = setup(app, start);
  if (!outcome) return outcome.error().code;

  while (!app->exiting()) g_main_context_iteration(nullptr, TRUE);
  on_exit(app);
  return app->exit_code();
}

}  // namespace zuvo
