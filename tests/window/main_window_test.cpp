#include "window/main_window.hpp"

#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <span>

#include "bridge/bridge.hpp"
#include "runtime/framework_host.hpp"
#include "support/temp_folder.hpp"
#include "window/display_child.hpp"
#include "window/gtk_framework_host.hpp"

namespace zuvo::window {
namespace {

using namespace std::chrono_literals;
using testing::pump_for;
using testing::pump_until;

class RecordingHub : public EventHub {
 public:
  void emit(std::string_view event, const nlohmann::json&) override {
    std::lock_guard lock(mutex_);
    events_.emplace_back(event);
  }
  void channel_send(std::uint32_t, const nlohmann::json&) override {}
  void channel_send_bytes(std::uint32_t, std::string_view) override {}
  // How often the page was asked to close (the window also reports its sizes).
  std::size_t close_requests() {
    std::lock_guard lock(mutex_);
    return std::count(events_.begin(), events_.end(), kWindowCloseRequestedEvent);
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> events_;
};

// One small page, served for every path as the front end's shell is.
class OnePage final : public bridge::AssetSource {
 public:
  std::optional<bridge::Asset> find(std::string_view path) const override {
    if (path != "/index.html") return std::nullopt;
    return bridge::Asset{.bytes = kPage, .expanded_size = kPage.size(), .content_type = "text/html; charset=utf-8",
                         .brotli = false, .digest = ""};
  }
  std::span<const std::string_view> script_digests() const override { return {}; }

 private:
  static constexpr std::string_view kPage = "<!doctype html><title>own page</title><p>workbench</p>";
};

// The result of a script in the page, as text; "<failed>" when it did not run.
std::string evaluate(WebKitWebView* view, const std::string& script) {
  struct Outcome {
    bool done = false;
    std::string text = "<failed>";
  } outcome;
  webkit_web_view_evaluate_javascript(
      view, script.c_str(), -1, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        auto* out = static_cast<Outcome*>(data);
        if (JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, nullptr)) {
          char* text = jsc_value_to_string(value);
          out->text = text;
          g_free(text);
          g_object_unref(value);
        }
        out->done = true;
      },
      &outcome);
  pump_until([&] { return outcome.done; });
  return outcome.text;
}

class MainWindowOnDisplay : public ::testing::Test {
 protected:
  void SetUp() override {
    xvfb_ = testing::Xvfb::start();
    if (!xvfb_) GTEST_SKIP() << "Xvfb is not available";
  }
  std::unique_ptr<testing::Xvfb> xvfb_;
  zuvo::testing::TempFolder web_data_;
};

// A close (the window manager's, or the page's own close button) goes to a page that listens for
// it; with no page listening (still loading, an error screen) the window must go at once, or it
// could never be closed.
TEST_F(MainWindowOnDisplay, CloseGoesToThePageOnlyWhileItListens) {
  int code = testing::run_on_display(xvfb_->display(), [&] {
    auto app = App::create({.main_thread_inline = true, .runtime_threads = 1});
    auto hub = std::make_shared<RecordingHub>();
    app->set_event_hub(hub);
    bool listening = true;
    MainWindowOptions options;
    options.page.origin = "http://127.0.0.1:9";
    options.page.invoke_key = app->invoke_key();
    options.page.data_dir = web_data_.path();
    options.page_listens = [&](std::string_view event) {
      return listening && event == kWindowCloseRequestedEvent;
    };
    auto window = MainWindow::create(app, std::make_shared<WindowState>(), options);
    CHILD_CHECK(pump_until([&] { return gtk_widget_get_mapped(GTK_WIDGET(window->gtk())); }), "the window shows");

    gtk_window_close(window->gtk());
    CHILD_CHECK(pump_until([&] { return hub->close_requests() > 0; }), "the listening page is asked");
    pump_for(200ms);
    CHILD_CHECK(window->alive(), "the window waits for the page's decision");
    CHILD_CHECK(hub->close_requests() == 1, "one close request");
    CHILD_CHECK(!app->exiting(), "the program runs on");

    listening = false;
    gtk_window_close(window->gtk());
    CHILD_CHECK(pump_until([&] { return !window->alive(); }), "without a listener the window goes");
    CHILD_CHECK(app->exiting(), "the program ends with its window");
    CHILD_CHECK(hub->close_requests() == 1, "nobody is asked in vain");
    return 0;
  });
  EXPECT_EQ(code, 0);
}

// A title the page sets carries file names; their control characters never reach the window manager.
TEST_F(MainWindowOnDisplay, TitleLeavesOutControlCharacters) {
  int code = testing::run_on_display(xvfb_->display(), [&] {
    auto app = App::create({.main_thread_inline = true, .runtime_threads = 1});
    MainWindowOptions options;
    options.page.origin = "http://127.0.0.1:9";
    options.page.invoke_key = app->invoke_key();
    options.page.data_dir = web_data_.path();
    auto window = MainWindow::create(app, std::make_shared<WindowState>(), options);
    auto host = make_framework_host(window);
    host->set_title("evil\x1b]0;x\x07\x1b[2J\xC2\x9B.txt \xE2\x80\x94 ZUVOFORGE");
    CHILD_CHECK(host->title() == "evil]0;x[2J.txt \xE2\x80\x94 ZUVOFORGE", "no control character in the title");
    return 0;
  });
  EXPECT_EQ(code, 0);
}

// The page's top frame stays on the bridge's origin whatever tries to take it elsewhere (a script
// setting location, a file dropped on the window loads file://), and the key reaches that frame.
TEST_F(MainWindowOnDisplay, PageKeepsItsOriginAndGetsTheKey) {
  int code = testing::run_on_display(xvfb_->display(), [&] {
    auto app = App::create({.main_thread_inline = false, .runtime_threads = 1});
    auto dispatcher = std::make_shared<commands::Dispatcher>(app, std::span<const commands::Binding>());
    auto bridge = bridge::Bridge::start(app, dispatcher, {.assets = std::make_shared<OnePage>()});
    CHILD_CHECK(bridge, "the bridge starts");
    const std::string origin = (*bridge)->origin();
    MainWindowOptions options;
    options.page.origin = origin;
    options.page.invoke_key = app->invoke_key();
    options.page.data_dir = web_data_.path();
    auto window = MainWindow::create(app, std::make_shared<WindowState>(), options);
    WebKitWebView* view = window->view();
    auto shows_own_page = [&] {
      return !webkit_web_view_is_loading(view) && evaluate(view, "document.title + ' ' + location.origin") ==
                                                       "own page " + origin;
    };
    CHILD_CHECK(pump_until(shows_own_page), "the page loads");
    CHILD_CHECK(evaluate(view, "window.__ZUVO_INVOKE_KEY__") == app->invoke_key(), "the top frame has the key");

    zuvo::testing::TempFolder files;
    std::string dropped = (files.path() / "dropped.txt").string();
    std::FILE* file = std::fopen(dropped.c_str(), "w");
    std::fputs("not the workbench", file);
    std::fclose(file);
    const std::string port = origin.substr(origin.rfind(':') + 1);
    const std::string elsewhere[] = {"file://" + dropped, "http://localhost:" + port + "/"};
    for (const auto& uri : elsewhere) {
      webkit_web_view_load_uri(view, uri.c_str());
      pump_until([&] { return !webkit_web_view_is_loading(view); });
      pump_for(300ms);
      CHILD_CHECK(shows_own_page(), uri.c_str());
    }
    evaluate(view, "location.href = 'http://localhost:" + port + "/away'; 'sent'");
    pump_for(1000ms);
    pump_until([&] { return !webkit_web_view_is_loading(view); });
    CHILD_CHECK(shows_own_page(), "a script cannot lead the page away");

    // A reload is the page's own and stays allowed.
    webkit_web_view_reload(view);
    CHILD_CHECK(pump_until(shows_own_page), "a reload comes back");
    window.reset();
    (*bridge)->stop();
    return 0;
  });
  EXPECT_EQ(code, 0);
}

}  // namespace
}  // namespace zuvo::window
