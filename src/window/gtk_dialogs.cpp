#include "window/gtk_dialogs.hpp"

#include <gtk/gtk.h>

#include <future>
#include <string_view>
#include <thread>

#include "window/main_window.hpp"
#include "window/typed_location.hpp"

namespace zuvo::window {

namespace {

bool ask_now(const std::string& text, bool ask) {
  GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, ask ? GTK_MESSAGE_QUESTION : GTK_MESSAGE_INFO,
                                             ask ? GTK_BUTTONS_YES_NO : GTK_BUTTONS_OK, "%s", text.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), kProductTitle);
  if (ask) gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_NO);
  int response = gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
  return ask && response == GTK_RESPONSE_YES;
}

void add_filters(GtkFileChooser* chooser, const std::vector<DialogFilter>& filters) {
  for (const auto& filter : filters) {
    GtkFileFilter* gtk_filter = gtk_file_filter_new();
    gtk_file_filter_set_name(gtk_filter, filter.name.c_str());
    for (const auto& extension : filter.extensions) {
      gtk_file_filter_add_pattern(gtk_filter, extension == "*" ? "*" : ("*." + extension).c_str());
    }
    gtk_file_chooser_add_filter(chooser, gtk_filter);  // takes the floating reference
  }
}

std::vector<std::string> chosen_paths(GtkFileChooser* chooser) {
  std::vector<std::string> paths;
  GSList* files = gtk_file_chooser_get_filenames(chooser);
  for (GSList* it = files; it; it = it->next) {
    paths.emplace_back(static_cast<char*>(it->data));
    g_free(it->data);
  }
  g_slist_free(files);
  return paths;
}

enum class StartedAt { Nowhere, Folder, File };

// A folder opens the picker inside it; a file is preselected in its folder.
StartedAt start_at(GtkFileChooser* chooser, const std::optional<std::string>& path) {
  if (!path) return StartedAt::Nowhere;
  if (g_file_test(path->c_str(), G_FILE_TEST_IS_DIR)) {
    gtk_file_chooser_set_current_folder(chooser, path->c_str());
    return StartedAt::Folder;
  }
  gtk_file_chooser_set_filename(chooser, path->c_str());
  return StartedAt::File;
}

// The chooser owns its callback until it answers; then both go. GtkNativeDialog and GtkDialog both
// answer with (chooser, response, data); `release` ends the chooser after its answer.
template <typename Done>
void on_answer(GObject* chooser, Done done, std::function<void(GtkFileChooser*, bool accepted, Done&)> answer,
               void (*release)(GObject*)) {
  struct Pending {
    Done done;
    std::function<void(GtkFileChooser*, bool, Done&)> answer;
    void (*release)(GObject*);
  };
  // The chooser owns the pending answer and frees it when the chooser itself goes.
  auto* pending = std::make_unique<Pending>(std::move(done), std::move(answer), release).release();
  g_object_set_data_full(chooser, "zuvo-pending", pending,
                         [](gpointer data) { std::unique_ptr<Pending>(static_cast<Pending*>(data)); });
  g_signal_connect(chooser, "response", G_CALLBACK(+[](GObject* dialog, int response, gpointer data) {
                     auto* waiting = static_cast<Pending*>(data);
                     waiting->answer(GTK_FILE_CHOOSER(dialog), response == GTK_RESPONSE_ACCEPT, waiting->done);
                     waiting->release(dialog);
                   }),
                   pending);
}

template <typename Done>
void run_chooser(GtkFileChooserNative* chooser, Done done,
                 std::function<void(GtkFileChooser*, bool accepted, Done&)> answer) {
  on_answer<Done>(G_OBJECT(chooser), std::move(done), std::move(answer), [](GObject* dialog) { g_object_unref(dialog); });
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

constexpr const char* kTypedFolder = "zuvo-typed-folder";

// In GTK's folder picker, Enter in the location field (Ctrl+L) only takes the inline completion or
// walks into the folder; a user who typed a folder's path means that folder. Enter there answers
// with it when it names a folder, and otherwise does what GTK does.
gboolean typed_folder_on_enter(GtkWidget* dialog, GdkEventKey* event, gpointer) {
  bool enter = event->keyval == GDK_KEY_Return || event->keyval == GDK_KEY_KP_Enter || event->keyval == GDK_KEY_ISO_Enter;
  if (!enter || (event->state & gtk_accelerator_get_default_mod_mask()) != 0) return FALSE;
  GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(dialog));
  // The location field is GTK's own entry type; the search field and a new folder's name are not.
  if (!focus || !GTK_IS_ENTRY(focus) || std::string_view(G_OBJECT_TYPE_NAME(focus)) != "GtkFileChooserEntry") {
    return FALSE;
  }
  std::unique_ptr<char, decltype(&g_free)> current(gtk_file_chooser_get_current_folder(GTK_FILE_CHOOSER(dialog)), g_free);
  std::string folder = resolve_typed_location(gtk_entry_get_text(GTK_ENTRY(focus)), current ? current.get() : "",
                                              g_get_home_dir());
  if (folder.empty() || !g_file_test(folder.c_str(), G_FILE_TEST_IS_DIR)) return FALSE;
  g_object_set_data_full(G_OBJECT(dialog), kTypedFolder, g_strdup(folder.c_str()), g_free);
  gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
  return TRUE;
}

// The folder picker is GTK's own dialog (not the portal's), so that Enter on a typed path is ours.
void show_folder_dialog(GtkWindow* parent, const OpenDialogOptions& options, FrameworkHost::OpenDone done) {
  GtkWidget* dialog = gtk_file_chooser_dialog_new(options.title ? options.title->c_str() : nullptr, parent,
                                                  GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, "_Cancel",
                                                  GTK_RESPONSE_CANCEL, "_Open", GTK_RESPONSE_ACCEPT, nullptr);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  gtk_window_set_destroy_with_parent(GTK_WINDOW(dialog), TRUE);
  gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(dialog), options.multiple);
  start_at(GTK_FILE_CHOOSER(dialog), options.default_path);
  g_signal_connect(dialog, "key-press-event", G_CALLBACK(typed_folder_on_enter), nullptr);
  on_answer<FrameworkHost::OpenDone>(
      G_OBJECT(dialog), std::move(done),
      [](GtkFileChooser* chooser, bool accepted, FrameworkHost::OpenDone& answer) {
        if (!accepted) return answer(std::nullopt);
        if (auto* typed = static_cast<const char*>(g_object_get_data(G_OBJECT(chooser), kTypedFolder))) {
          return answer(std::vector<std::string>{typed});
        }
        answer(chosen_paths(chooser));
      },
      [](GObject* chooser) { gtk_widget_destroy(GTK_WIDGET(chooser)); });
  gtk_widget_show(dialog);
}

}  // namespace

bool GtkDialogs::message_box(const std::string& text, bool ask) {
  auto app = app_.lock();
  if (!app || std::this_thread::get_id() == main_thread_) return ask_now(text, ask);
  // GTK belongs to the main thread; the user answers there, however long it takes.
  auto answer = std::make_shared<std::promise<bool>>();
  auto future = answer->get_future();
  app->post_main([answer, text, ask] { answer->set_value(ask_now(text, ask)); });
  return future.get();
}

void show_open_dialog(GtkWindow* parent, const OpenDialogOptions& options, FrameworkHost::OpenDone done) {
  if (options.directory) return show_folder_dialog(parent, options, std::move(done));
  GtkFileChooserNative* chooser = gtk_file_chooser_native_new(options.title ? options.title->c_str() : nullptr, parent,
                                                              GTK_FILE_CHOOSER_ACTION_OPEN, nullptr, nullptr);
  gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(chooser), options.multiple);
  start_at(GTK_FILE_CHOOSER(chooser), options.default_path);
  add_filters(GTK_FILE_CHOOSER(chooser), options.filters);
  run_chooser<FrameworkHost::OpenDone>(
      chooser, std::move(done), [](GtkFileChooser* dialog, bool accepted, FrameworkHost::OpenDone& answer) {
        if (!accepted) return answer(std::nullopt);
        answer(chosen_paths(dialog));
      });
}

void show_save_dialog(GtkWindow* parent, const SaveDialogOptions& options, FrameworkHost::SaveDone done) {
  GtkFileChooserNative* chooser = gtk_file_chooser_native_new(
      options.title ? options.title->c_str() : nullptr, parent, GTK_FILE_CHOOSER_ACTION_SAVE, nullptr, nullptr);
  gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(chooser), TRUE);
  // A file path is the proposed file: its name stands in the name field.
  if (start_at(GTK_FILE_CHOOSER(chooser), options.default_path) == StartedAt::File) {
    std::unique_ptr<char, decltype(&g_free)> name(g_path_get_basename(options.default_path->c_str()), g_free);
    gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(chooser), name.get());
  }
  add_filters(GTK_FILE_CHOOSER(chooser), options.filters);
  run_chooser<FrameworkHost::SaveDone>(
      chooser, std::move(done), [](GtkFileChooser* dialog, bool accepted, FrameworkHost::SaveDone& answer) {
        auto paths = chosen_paths(dialog);
        if (!accepted || paths.empty()) return answer(std::nullopt);
        answer(paths.front());
      });
}

}  // namespace zuvo::window
