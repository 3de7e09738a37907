#include "window/gtk_dialogs.hpp"

#include <gtk/gtk.h>

#include <future>
#include <thread>

#include "window/main_window.hpp"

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

// The dialog owns its callback until it answers; then both go.
template <typename Done>
void run_chooser(GtkFileChooserNative* chooser, Done done,
                 std::function<void(GtkFileChooser*, bool accepted, Done&)> answer) {
  struct Pending {
    Done done;
    std::function<void(GtkFileChooser*, bool, Done&)> answer;
  };
  // The chooser owns the pending answer and frees it when the chooser itself goes.
  auto* pending = std::make_unique<Pending>(std::move(done), std::move(answer)).release();
  g_object_set_data_full(G_OBJECT(chooser), "zuvo-pending", pending,
                         [](gpointer data) { std::unique_ptr<Pending>(static_cast<Pending*>(data)); });
  g_signal_connect(chooser, "response", G_CALLBACK(+[](GtkNativeDialog* dialog, int response, gpointer data) {
                     auto* waiting = static_cast<Pending*>(data);
                     waiting->answer(GTK_FILE_CHOOSER(dialog), response == GTK_RESPONSE_ACCEPT, waiting->done);
                     g_object_unref(dialog);
                   }),
                   pending);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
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
  auto action = options.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN;
  GtkFileChooserNative* chooser =
      gtk_file_chooser_native_new(options.title ? options.title->c_str() : nullptr, parent, action, nullptr, nullptr);
  gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(chooser), options.multiple);
  if (options.default_path) {
    // A folder opens the picker inside it; a file is preselected in its folder.
    if (g_file_test(options.default_path->c_str(), G_FILE_TEST_IS_DIR)) {
      gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(chooser), options.default_path->c_str());
    } else {
      gtk_file_chooser_set_filename(GTK_FILE_CHOOSER(chooser), options.default_path->c_str());
    }
  }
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
  if (options.default_path) {
    // A folder opens the picker there; anything else is the proposed file.
    if (g_file_test(options.default_path->c_str(), G_FILE_TEST_IS_DIR)) {
      gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(chooser), options.default_path->c_str());
    } else {
      gtk_file_chooser_set_filename(GTK_FILE_CHOOSER(chooser), options.default_path->c_str());
      std::unique_ptr<char, decltype(&g_free)> name(g_path_get_basename(options.default_path->c_str()), g_free);
      gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(chooser), name.get());
    }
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
