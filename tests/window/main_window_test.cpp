#include "window/main_window.hpp"

#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <span>

#include "bridge/bridge.hpp"
#include "platform/proc.hpp"
#include "runtime/framework_host.hpp"
#include "support/temp_folder.hpp"
#include "window/display_child.hpp"
#include "window/gtk_framework_host.hpp"
#include "window/handed_keys.hpp"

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

// One small page, served for every path as the front end's shell is, with its script as /page.js.
class OnePage final : public bridge::AssetSource {
 public:
  explicit OnePage(std::string_view page = "<!doctype html><title>own page</title><p>workbench</p>",
                   std::string_view script = "")
      : page_(page), script_(script) {}
  std::optional<bridge::Asset> find(std::string_view path) const override {
    if (path == "/page.js" && !script_.empty()) {
      return bridge::Asset{.bytes = script_, .expanded_size = script_.size(), .content_type = "text/javascript",
                           .brotli = false, .digest = ""};
    }
    if (path != "/index.html") return std::nullopt;
    return bridge::Asset{.bytes = page_, .expanded_size = page_.size(), .content_type = "text/html; charset=utf-8",
                         .brotli = false, .digest = ""};
  }
  std::span<const std::string_view> script_digests() const override { return {}; }

 private:
  std::string_view page_;
  std::string_view script_;
};

// A field, and in the title the keydowns and presses the page took from the window and the field's
// text. Escape leaves the field, so the keys after it are ones the page leaves unhandled. (The title
// is read, not a script's result: releasing many results trips a sanitizer report inside JavaScriptCore.)
constexpr std::string_view kKeysPage =
    "<!doctype html><title>keys</title><input id=field autofocus><script src=/page.js></script>";
constexpr std::string_view kKeysScript =
    "let keys=0,presses=0;const show=()=>document.title=keys+'/'+presses+'/'+field.value;show();"
    "addEventListener('keydown',e=>{if(!e.isTrusted)return;keys++;if(e.key==='Escape')field.blur();"
    "setTimeout(show)},true);"
    "addEventListener('mousedown',e=>{if(e.isTrusted){presses++;setTimeout(show)}},true);";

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

// Events go through the display's queue as the X server's do; no window manager gives the window
// the keyboard, so they are put there rather than typed.
class DisplayInput {
 public:
  explicit DisplayInput(const MainWindow& window)
      : window_(window), display_(gdk_display_get_default()), seat_(gdk_display_get_default_seat(display_)) {}

  // As a window manager would, the window gets the keyboard's focus.
  void focus() {
    GdkEvent* event = gdk_event_new(GDK_FOCUS_CHANGE);
    event->focus_change.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(GTK_WIDGET(window_.gtk()))));
    event->focus_change.in = TRUE;
    gdk_event_set_device(event, gdk_seat_get_keyboard(seat_));
    put(event);
  }
  void key(GdkEventType kind, guint keyval, guint state = 0) {
    GdkEvent* event = gdk_event_new(kind);
    event->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(GTK_WIDGET(window_.gtk()))));
    event->key.time = time_;
    event->key.keyval = keyval;
    event->key.state = state;
    GdkKeymapKey* keys = nullptr;
    gint found = 0;
    if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(display_), keyval, &keys, &found) && found > 0) {
      event->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
      event->key.group = static_cast<guint8>(keys[0].group);
    }
    g_free(keys);
    gdk_event_set_device(event, gdk_seat_get_keyboard(seat_));
    put(event);
  }
  void type(std::initializer_list<guint> keyvals) {
    for (guint keyval : keyvals) {
      key(GDK_KEY_PRESS, keyval);
      key(GDK_KEY_RELEASE, keyval);
    }
  }
  void click() {
    for (GdkEventType kind : {GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE}) {
      GdkEvent* event = gdk_event_new(kind);
      event->button.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(GTK_WIDGET(window_.view()))));
      event->button.time = time_;
      event->button.x = 400;
      event->button.y = 300;
      event->button.button = 1;
      gdk_event_set_device(event, gdk_seat_get_pointer(seat_));
      put(event);
    }
  }

 private:
  void put(GdkEvent* event) {
    gdk_event_put(event);
    gdk_event_free(event);
    time_ += 7;
  }
  const MainWindow& window_;
  GdkDisplay* display_;
  GdkSeat* seat_;
  guint32 time_ = 1000;
};

class MainWindowOnDisplay : public ::testing::Test {
 protected:
  void SetUp() override {
    xvfb_ = testing::Xvfb::start();
    if (!xvfb_) GTEST_SKIP() << "Xvfb is not available";
  }
  // The window's options for a page from `origin`, with the program's key and a data folder of its own.
  MainWindowOptions options_for(std::string origin, const App& app) {
    MainWindowOptions options;
    options.page.origin = std::move(origin);
    options.page.invoke_key = app.invoke_key();
    options.page.data_dir = web_data_.path();
    return options;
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
    MainWindowOptions options = options_for("http://127.0.0.1:9", *app);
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
    MainWindowOptions options = options_for("http://127.0.0.1:9", *app);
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
    MainWindowOptions options = options_for(origin, *app);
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

// The window counts each key press it hands its page as the page's keydown: keys a field takes, keys
// the page leaves unhandled (which the view hands back to GTK), a held key's repeats, not a key the
// window takes as its accelerator; at a pointer press it notes the keys that went before; a new page
// counts from 0.
TEST_F(MainWindowOnDisplay, CountsTheKeysItHandsThePage) {
  int code = testing::run_on_display(xvfb_->display(), [&] {
    auto app = App::create({.main_thread_inline = false, .runtime_threads = 1});
    auto dispatcher = std::make_shared<commands::Dispatcher>(app, std::span<const commands::Binding>());
    auto bridge = bridge::Bridge::start(app, dispatcher, {.assets = std::make_shared<OnePage>(kKeysPage, kKeysScript)});
    CHILD_CHECK(bridge, "the bridge starts");
    MainWindowOptions options = options_for((*bridge)->origin(), *app);
    auto window = MainWindow::create(app, std::make_shared<WindowState>(), options);
    WebKitWebView* view = window->view();
    GtkAccelGroup* accelerators = gtk_accel_group_new();
    gtk_accel_group_connect(accelerators, GDK_KEY_k, GDK_CONTROL_MASK, GTK_ACCEL_VISIBLE,
                            g_cclosure_new(G_CALLBACK(+[](GtkAccelGroup*, GObject*, guint, GdkModifierType, gpointer) -> gboolean {
                              return TRUE;
                            }),
                                           nullptr, nullptr));
    gtk_window_add_accel_group(window->gtk(), accelerators);
    g_object_unref(accelerators);

    const HandedKeys& counted = window->handed_keys();
    auto page_shows = [&](std::string_view want, std::uint64_t handed) {
      auto title = [&] { return std::string(webkit_web_view_get_title(view) ? webkit_web_view_get_title(view) : ""); };
      if (pump_until([&] { return title() == want && counted.handed() == handed; })) return true;
      std::fprintf(stderr, "the title is \"%s\", the window counted %llu\n", title().c_str(),
                   static_cast<unsigned long long>(counted.handed()));
      return false;
    };
    CHILD_CHECK(pump_until([&] { return gtk_widget_get_mapped(GTK_WIDGET(window->gtk())); }), "the window shows");
    DisplayInput input(*window);
    input.focus();
    CHILD_CHECK(page_shows("0/0/", 0), "a new page starts at 0");
    pump_for(200ms);
    CHILD_CHECK(!counted.before_press(), "and has had no press");
    input.type({GDK_KEY_h, GDK_KEY_i});
    CHILD_CHECK(page_shows("2/0/hi", 2), "the field's keys, counted");
    for (int repeat = 0; repeat < 3; ++repeat) input.key(GDK_KEY_PRESS, GDK_KEY_o);
    input.key(GDK_KEY_RELEASE, GDK_KEY_o);
    CHILD_CHECK(page_shows("5/0/hiooo", 5), "a held key's repeats, each counted");
    input.type({GDK_KEY_Escape, GDK_KEY_x, GDK_KEY_y, GDK_KEY_z});
    CHILD_CHECK(page_shows("9/0/hiooo", 9), "keys the page leaves unhandled, counted once though they come back");
    input.key(GDK_KEY_PRESS, GDK_KEY_k, GDK_CONTROL_MASK);
    input.key(GDK_KEY_RELEASE, GDK_KEY_k, GDK_CONTROL_MASK);
    pump_for(300ms);
    CHILD_CHECK(page_shows("9/0/hiooo", 9), "the window's own accelerator reaches neither the page nor the count");
    input.click();
    CHILD_CHECK(page_shows("9/1/hiooo", 9), "the press reaches the page");
    CHILD_CHECK(counted.before_press() == 9u, "nine keys went before the press");
    input.type({GDK_KEY_a});
    CHILD_CHECK(page_shows("10/1/hiooo", 10), "a key after the press");
    CHILD_CHECK(counted.before_press() == 9u, "does not count before it");

    webkit_web_view_reload(view);
    CHILD_CHECK(page_shows("0/0/", 0), "the page loads again and counts from 0");
    CHILD_CHECK(!counted.before_press(), "with no press");
    input.type({GDK_KEY_q});
    CHILD_CHECK(page_shows("1/0/q", 1), "the new page's key, counted");
    window.reset();
    (*bridge)->stop();
    return 0;
  });
  EXPECT_EQ(code, 0);
}

// How often the page's web processes (the children of this one) woke over `span`: each display
// refresh WebKit sends them wakes them.
std::uint64_t web_process_wakes(std::chrono::milliseconds span) {
  auto count = [] {
    std::uint64_t wakes = 0;
    for (const auto& [pid, process] : platform::read_process_table()) {
      if (process.parent != getpid() || !process.name.starts_with("WebKitWebProces")) continue;
      std::error_code gone;
      for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", gone)) {
        std::ifstream status(task.path() / "status");
        for (std::string line; std::getline(status, line);) {
          if (line.starts_with("voluntary_ctxt_switches:")) wakes += std::stoull(line.substr(24));
        }
      }
    }
    return wakes;
  };
  const std::uint64_t before = count();
  pump_for(span);
  return count() - before;
}

// The page asks the window to hold a caret no one sees; the user's next key or press gives the
// desktop's blink back before the page gets that event, which still reaches it.
TEST_F(MainWindowOnDisplay, HeldCaretBlinksAgainAtTheUsersNextInput) {
  int code = testing::run_on_display(xvfb_->display(), [&] {
    GtkSettings* settings = gtk_settings_get_default();
    g_object_set(settings, "gtk-cursor-blink", TRUE, "gtk-cursor-blink-time", 1200, nullptr);
    auto blink_time = [&] {
      gint time = 0;
      g_object_get(settings, "gtk-cursor-blink-time", &time, nullptr);
      return time;
    };
    auto app = App::create({.main_thread_inline = false, .runtime_threads = 1});
    auto dispatcher = std::make_shared<commands::Dispatcher>(app, std::span<const commands::Binding>());
    auto bridge = bridge::Bridge::start(app, dispatcher, {.assets = std::make_shared<OnePage>(kKeysPage, kKeysScript)});
    CHILD_CHECK(bridge, "the bridge starts");
    auto window = MainWindow::create(app, std::make_shared<WindowState>(), options_for((*bridge)->origin(), *app));
    WebKitWebView* view = window->view();
    auto page_shows = [&](std::string_view want) {
      auto title = [&] { return std::string(webkit_web_view_get_title(view) ? webkit_web_view_get_title(view) : ""); };
      if (pump_until([&] { return title() == want; })) return true;
      std::fprintf(stderr, "the title is \"%s\"\n", title().c_str());
      return false;
    };
    CHILD_CHECK(pump_until([&] { return gtk_widget_get_mapped(GTK_WIDGET(window->gtk())); }), "the window shows");
    DisplayInput input(*window);
    input.focus();
    CHILD_CHECK(page_shows("0/0/"), "the page is in");

    const std::uint64_t blinking = web_process_wakes(2000ms);
    window->hold_caret();
    window->hold_caret();
    CHILD_CHECK(window->caret_held() && blink_time() == G_MAXINT, "held at the slowest blink, however often asked");
    // The blink under way ends, and no other comes: the page rests.
    pump_for(1500ms);
    const std::uint64_t held = web_process_wakes(2000ms);
    std::fprintf(stderr, "the web process woke %llu times in 2 s while the caret blinked, %llu while held\n",
                 static_cast<unsigned long long>(blinking), static_cast<unsigned long long>(held));
    CHILD_CHECK(held * 2 < blinking, "a held caret no longer draws the page");
    input.type({GDK_KEY_h});
    CHILD_CHECK(page_shows("1/0/h"), "the key reaches the field");
    CHILD_CHECK(!window->caret_held() && blink_time() == 1200, "and the desktop's blink is back");

    window->hold_caret();
    window->release_caret();
    CHILD_CHECK(blink_time() == 1200, "the page takes its hold back");

    window->hold_caret();
    g_object_set(settings, "gtk-cursor-blink-time", 800, nullptr);
    input.type({GDK_KEY_i});
    CHILD_CHECK(page_shows("2/0/hi"), "the next key reaches the field");
    CHILD_CHECK(blink_time() == 800, "a blink time the desktop set during the hold stays");

    window->hold_caret();
    input.click();
    CHILD_CHECK(page_shows("2/1/hi"), "the press reaches the page");
    CHILD_CHECK(!window->caret_held() && blink_time() == 800, "a press ends the hold too");

    window->hold_caret();
    window.reset();
    CHILD_CHECK(blink_time() == 800, "a window that goes gives the blink back");

    // Where the desktop does not blink, the caret already rests steady: there is nothing to hold.
    g_object_set(settings, "gtk-cursor-blink", FALSE, nullptr);
    CaretHold steady(settings);
    steady.hold();
    CHILD_CHECK(!steady.held(), "a caret the desktop does not blink is not held");
    (*bridge)->stop();
    return 0;
  });
  EXPECT_EQ(code, 0);
}

// A field with the keyboard does not have the page drawn on every display refresh, whether the
// desktop blinks the caret or not, or stops blinking it while the field has the keyboard. WebKit
// draws every refresh to keep a caret that may not blink visible, from the first time the page is
// drawn again after the caret shows.
constexpr std::string_view kFieldPage =
    "<!doctype html><title>field</title><input id=field autofocus><p id=note></p>";

TEST_F(MainWindowOnDisplay, FocusedFieldLeavesThePageAtRestWhetherTheCaretBlinksOrNot) {
  struct Desktop {
    bool blinks_at_start;
    bool blinks_later;
  };
  for (const Desktop desktop : {Desktop{true, true}, Desktop{false, false}, Desktop{true, false}}) {
    // A display of its own for each desktop, as each other test has one: no window or web process of
    // the case before is left on it.
    auto xvfb = testing::Xvfb::start();
    ASSERT_TRUE(xvfb) << "Xvfb starts";
    int code = testing::run_on_display(xvfb->display(), [&] {
      GtkSettings* settings = gtk_settings_get_default();
      g_object_set(settings, "gtk-cursor-blink", desktop.blinks_at_start ? TRUE : FALSE, nullptr);
      auto app = App::create({.main_thread_inline = false, .runtime_threads = 1});
      auto dispatcher = std::make_shared<commands::Dispatcher>(app, std::span<const commands::Binding>());
      auto bridge = bridge::Bridge::start(app, dispatcher, {.assets = std::make_shared<OnePage>(kFieldPage)});
      CHILD_CHECK(bridge, "the bridge starts");
      MainWindowOptions options = options_for((*bridge)->origin(), *app);
      auto window = MainWindow::create(app, std::make_shared<WindowState>(), options);
      WebKitWebView* view = window->view();
      CHILD_CHECK(pump_until([&] {
                    return !webkit_web_view_is_loading(view) &&
                           evaluate(view, "document.activeElement.id + ' ' + document.hasFocus()") == "field true";
                  }),
                  "the field has the keyboard");
      pump_for(500ms);
      if (desktop.blinks_later != desktop.blinks_at_start) {
        g_object_set(settings, "gtk-cursor-blink", desktop.blinks_later ? TRUE : FALSE, nullptr);
        pump_for(300ms);
      }
      evaluate(view, "note.textContent = 'drawn again'");
      pump_for(500ms);
      // A refresh wakes it twice: drawn on every refresh, it woke about 270 times in these two
      // seconds; a blinking caret wakes it 60 to 80 times, a steady one a few.
      const std::uint64_t wakes = web_process_wakes(2000ms);
      std::fprintf(stderr, "desktop blinks %d then %d: the web process woke %llu times in 2 s\n",
                   desktop.blinks_at_start, desktop.blinks_later, static_cast<unsigned long long>(wakes));
      CHILD_CHECK(wakes < 160, "the page rests");
      window.reset();
      (*bridge)->stop();
      return 0;
    });
    EXPECT_EQ(code, 0) << "desktop blinks " << desktop.blinks_at_start << " then " << desktop.blinks_later;
  }
}

}  // namespace
}  // namespace zuvo::window
