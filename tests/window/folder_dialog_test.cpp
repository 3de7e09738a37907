/*
 * Checks how typed text becomes a folder path, first as plain string cases, then through a real
 * GTK folder picker on a private display. The picker test forks a child that opens the dialog,
 * finds it among GTK's toplevel windows, enters a location and pumps the main loop so the dialog's
 * callback can fill an Answer. The child's exit code carries the verdict back to the parent.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/temp_folder.hpp"
#include "window/display_child.hpp"
#include "window/gtk_dialogs.hpp"
#include "window/typed_location.hpp"

namespace zuvo::window {
namespace {

using namespace std::chrono_literals;
using testing::pump_for;
using testing::pump_until;

TEST(TypedLocation, ResolvesWhatTheUserTyped) {
  struct Case {
    const char* typed;
    const char* expected;
  };
  // Trailing slashes go, except that "/" stays whole. ".." is kept as typed, so "../up" gives
  // "/work/here/../up".
  const Case cases[] = {
      {"", ""},
      {"/srv/repo", "/srv/repo"},
      {"/srv/repo/", "/srv/repo"},
      {"/srv/repo//", "/srv/repo"},
      {"/", "/"},
      {"repo", "/work/here/repo"},
      {"repo/sub/", "/work/here/repo/sub"},
      {"../up", "/work/here/../up"},
      {"~", "/home/ann"},
      {"~/", "/home/ann"},
      {"~/code/x", "/home/ann/code/x"},
      {"~ann", "/work/here/~ann"},  // another user's home is not looked up: a name like any other
      {"name with spaces", "/work/here/name with spaces"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(resolve_typed_location(c.typed, "/work/here", "/home/ann"), c.expected) << c.typed;
  }
  // The root already ends in a slash, so joining must not give "//x".
  EXPECT_EQ(resolve_typed_location("x", "/", "/home/ann"), "/x");
}

// Depth first, starting with root itself; null when nothing matches. The list is freed but its
// widgets are borrowed, so the caller must not unref the result.
GtkWidget* find_widget(GtkWidget* root, GType type) {
  if (G_TYPE_CHECK_INSTANCE_TYPE(root, type)) return root;
  if (!GTK_IS_CONTAINER(root)) return nullptr;
  GList* children = gtk_container_get_children(GTK_CONTAINER(root));
  GtkWidget* found = nullptr;
  for (GList* it = children; it && !found; it = it->next) found = find_widget(GTK_WIDGET(it->data), type);
  g_list_free(children);
  return found;
}

// Null until a chooser is mapped, so callers can poll it while the dialog comes up.
GtkWidget* open_chooser() {
  GList* windows = gtk_window_list_toplevels();
  GtkWidget* found = nullptr;
  for (GList* it = windows; it && !found; it = it->next) {
    if (GTK_IS_FILE_CHOOSER_DIALOG(it->data) && gtk_widget_get_mapped(GTK_WIDGET(it->data))) found = GTK_WIDGET(it->data);
  }
  g_list_free(windows);
  return found;
}

// Types `text` into the location field (what Ctrl+L opens) and presses Enter, as a user would.
void type_location_and_enter(GtkWidget* dialog, const std::string& text) {
  GtkWidget* widget = find_widget(dialog, GTK_TYPE_FILE_CHOOSER_WIDGET);
  // The signal belongs to the chooser widget inside the dialog, hence the search for it.
  g_signal_emit_by_name(widget, "location-popup", text.c_str());
  pump_for(300ms);
  GdkEvent* event = gdk_event_new(GDK_KEY_PRESS);
  // gdk_event_free drops a reference to the window, so the event needs one of its own.
  event->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(dialog)));
  event->key.keyval = GDK_KEY_Return;
  event->key.send_event = TRUE;
  event->key.time = GDK_CURRENT_TIME;
  gdk_event_set_device(event, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
  // Dispatches at once, past the event queue, so the event can be freed right after.
  gtk_main_do_event(event);
  gdk_event_free(event);
}

class FolderDialogOnDisplay : public ::testing::Test {
 protected:
  void SetUp() override {
    xvfb_ = testing::Xvfb::start();
    // A skip here keeps the test body from running, so the body may use xvfb_ unchecked.
    if (!xvfb_) GTEST_SKIP() << "Xvfb is not available";
  }
  std::unique_ptr<testing::Xvfb> xvfb_;
  zuvo::testing::TempFolder files_;
};

// A folder's path typed after Ctrl+L and Enter opens that folder, wherever the picker stood; a path
// that names no folder leaves the picker open for GTK to handle.
TEST_F(FolderDialogOnDisplay, EnterOnATypedFolderOpensIt) {
  std::filesystem::create_directories(files_ / "start");
  std::filesystem::create_directories(files_ / "target" / "inner");
  std::filesystem::create_directories(files_ / "target" / "other");
  int code = testing::run_on_display(xvfb_->display(), [&] {
    struct Answer {
      bool given = false;
      // Empty with given set means cancelled; given alone tells that from no answer yet.
      std::optional<std::vector<std::string>> paths;
    };
    // The callback writes through a reference, so each Answer must outlive its dialog. Once
    // answered, the returned pointer may be stale: test it for null, no more.
    auto ask = [&](const std::string& typed, Answer& answer) {
      OpenDialogOptions options;
      options.directory = true;
      options.default_path = (files_ / "start").string();
      show_open_dialog(nullptr, options, [&answer](std::optional<std::vector<std::string>> paths) {
        answer.given = true;
        answer.paths = std::move(paths);
      });
      GtkWidget* dialog = nullptr;
      if (!pump_until([&] { return (dialog = open_chooser()) != nullptr; })) return static_cast<GtkWidget*>(nullptr);
      type_location_and_enter(dialog, typed);
      pump_for(300ms);
      return dialog;
    };

    Answer absolute;
    CHILD_CHECK(ask((files_ / "target").string() + "/", absolute), "the folder picker shows");
    CHILD_CHECK(absolute.given && absolute.paths, "Enter on a typed folder answers");
    // Typed with a trailing slash, answered without one.
    CHILD_CHECK(*absolute.paths == std::vector<std::string>{(files_ / "target").string()}, "with the typed folder");

    Answer relative;
    CHILD_CHECK(ask("../target", relative), "the folder picker shows again");
    CHILD_CHECK(relative.given && relative.paths, "a path relative to the shown folder answers");
    // Compares the folders, not the text: the answer may still read "start/../target".
    CHILD_CHECK(std::filesystem::equivalent(relative.paths->at(0), files_ / "target"), "with the folder it names");

    Answer missing;
    GtkWidget* dialog = ask((files_ / "nowhere").string(), missing);
    CHILD_CHECK(dialog, "the folder picker shows a third time");
    CHILD_CHECK(!missing.given, "a path that names no folder does not answer");
    // With no answer given the dialog is still open, so its pointer can be used here.
    gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
    CHILD_CHECK(pump_until([&] { return missing.given; }), "cancel answers");
    CHILD_CHECK(!missing.paths, "with nothing chosen");
    return 0;
  });
  EXPECT_EQ(code, 0);
}

}  // namespace
}  // namespace zuvo::window
