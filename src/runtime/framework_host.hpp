// What the bridge needs of the main window to serve the framework operations a page may call
// ("plugin:window|...", "plugin:dialog|..."). The window implements it with GTK; headless mode has
// none, and those operations then answer that no window exists.
//
// Every method is called on the main thread (the bridge posts there). Dialogs answer through a
// callback so the window may run them without nesting the main loop; the callback must be called
// exactly once, on any thread.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zuvo {

// Broadcast events the window emits through App::emit for the page's title bar and close flow.
inline constexpr const char* kWindowResizedEvent = "window-resized";          // payload {"width","height"}
inline constexpr const char* kWindowCloseRequestedEvent = "window-close-requested";  // payload null

struct DialogFilter {
  std::string name;
  std::vector<std::string> extensions;  // without the dot, "*" for any
};

struct OpenDialogOptions {
  std::optional<std::string> title;
  std::optional<std::string> default_path;
  std::vector<DialogFilter> filters;
  bool directory = false;
  bool multiple = false;
};

struct SaveDialogOptions {
  std::optional<std::string> title;
  std::optional<std::string> default_path;
  std::vector<DialogFilter> filters;
};

// Which edge or corner a resize drag takes.
enum class ResizeEdge { North, South, East, West, NorthEast, NorthWest, SouthEast, SouthWest };

class FrameworkHost {
 public:
  virtual ~FrameworkHost() = default;

  virtual void minimize() = 0;
  virtual void maximize() = 0;
  virtual void unmaximize() = 0;
  virtual void toggle_maximize() = 0;
  virtual bool is_maximized() = 0;
  virtual bool is_minimized() = 0;
  virtual bool is_focused() = 0;
  virtual bool is_visible() = 0;
  // As if the user clicked the close button: the window emits kWindowCloseRequestedEvent when a
  // page listens for it (the page then decides and calls destroy), else it closes.
  virtual void close() = 0;
  // Closes the window for good; the program then exits as after a quit.
  virtual void destroy() = 0;
  // Begins a move or resize drag with the pointer button that is down now.
  virtual void start_dragging() = 0;
  virtual void start_resize_dragging(ResizeEdge edge) = 0;
  virtual void set_title(const std::string& title) = 0;
  virtual std::string title() = 0;
  virtual void show() = 0;
  virtual void hide() = 0;
  virtual void set_focus() = 0;

  // Chosen paths, or nullopt when the user cancelled.
  using OpenDone = std::function<void(std::optional<std::vector<std::string>>)>;
  using SaveDone = std::function<void(std::optional<std::string>)>;
  virtual void open_dialog(const OpenDialogOptions& options, OpenDone done) = 0;
  virtual void save_dialog(const SaveDialogOptions& options, SaveDone done) = 0;
};

}  // namespace zuvo
