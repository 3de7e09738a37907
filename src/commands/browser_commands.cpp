/*
 * Carries the front end's requests to the Browser panes and words their failures. A handler that
 * needs the panes reads its arguments first, then gets the panes from panes(), then turns the
 * result into a reply, so a bad argument is reported even when no browser is running. outcome()
 * and internal() put the command's own sentence before the error text, while reset and go pass the
 * text on with just a kind. Saving a preview shot stands apart: it stores a picture sent by the
 * front end and needs no pane.
 */
#include "state/app_state.hpp"
#include "browser/chromium_process.hpp"
#include "browser/preview_shots.hpp"
#include "common/base64.hpp"
#include "commands/areas.hpp"

namespace zuvo::commands {

namespace {

using browser::GoAction;

// The panes of a build or a start without a browser; the text is the one the page has always had.
Result<browser::BrowserPanes*> panes(CommandContext& ctx) {
  auto& state = ctx.state();
  if (!state.browser) return fail(CommandError::internal("background task failed: the Browser panes are not running"));
  // The pointer is borrowed from the app state. Handlers use it within their own call and must not
  // keep it or delete it.
  return &*state.browser;
}

// A failure of a step: the command's sentence, ": " and the text, kind Internal.
Reply internal(std::string_view sentence, const std::string& text) {
  // The sentence "the key did not reach the page" with the text "no such pane" reads "the key did
  // not reach the page: no such pane".
  return Reply::error(CommandError::internal(std::string(sentence) + ": " + text));
}

// For steps that have no value to give back: success is a reply without data.
Reply outcome(const browser::Outcome& result, std::string_view sentence) {
  return result ? Reply::success() : internal(sentence, result.error());
}

// Takes the action as a string, "back", or as an object with one null member, {"back": null}; both
// name the same action. An object with two members, or with a member that is not null, is answered
// as an invalid type. The function returns only with a known action, since fail_arg does not come
// back.
GoAction go_action(CommandContext& ctx) {
  auto value = ctx.arg<nlohmann::json>("action");
  std::string name;
  if (value.is_string()) {
    name = value.get<std::string>();
  } else if (value.is_object() && value.size() == 1 && value.begin().value().is_null()) {
    name = value.begin().key();
  } else {
    ctx.fail_arg("action", "invalid type: " + detail::describe_json(value) + ", expected enum GoAction");
  }
  static const std::pair<std::string_view, GoAction> kActions[] = {{"navigate", GoAction::Navigate},
                                                                   {"back", GoAction::Back},
                                                                   {"forward", GoAction::Forward},
                                                                   {"reload", GoAction::Reload},
                                                                   {"stop", GoAction::Stop}};
  for (const auto& [text, action] : kActions) {
    // The comparison is exact, so "Back" runs through the whole table and ends as an unknown
    // variant.
    if (text == name) return action;
  }
  ctx.fail_arg("action", "unknown variant `" + name + "`, expected one of `navigate`, `back`, `forward`, `reload`, `stop`");
}

Reply browser_open_command(CommandContext& ctx) {
  auto pane = ctx.arg<std::string>("pane");
  auto profile_text = ctx.optional_arg<std::string>("profile").value_or("");
  // An absent profile and an empty one both mean Default, and "agents" is the only name accepted
  // besides. Other names are refused before the panes are looked up, so nothing is opened for
  // them.
  if (!profile_text.empty() && profile_text != "agents") {
    return Reply::error(CommandError::invalid_input("no browser profile " + profile_text));
  }
  auto profile = profile_text.empty() ? browser::Profile::Default : browser::Profile::Agents;
  auto* browser_panes = TRY(panes(ctx));
  auto opened = browser_panes->open(pane, profile);
  if (opened) return Reply::success();
  // Chromium missing is no failure of an opening the front end could word: plain.
  if (opened.error() == browser::kNoChromiumText) return Reply::error(CommandError::internal(opened.error()));
  return internal("the browser could not start", opened.error());
}

Reply browser_close_command(CommandContext& ctx) {
  auto pane = ctx.arg<std::string>("pane");
  auto* browser_panes = TRY(panes(ctx));
  return outcome(browser_panes->close(pane), "the page could not close");
}

Reply browser_reset_command(CommandContext& ctx) {
  auto keys = ctx.arg<std::vector<std::string>>("keys");
  auto* browser_panes = TRY(panes(ctx));
  // The error text goes out as it is, with the kind Internal and no sentence of the command before
  // it.
  return reply(with_kind(browser_panes->reset(std::move(keys)), CommandError::internal));
}

Reply browser_app_keys_command(CommandContext& ctx) {
  auto keys = ctx.arg<std::vector<std::string>>("keys");
  auto* browser_panes = TRY(panes(ctx));
  return outcome(browser_panes->app_keys(std::move(keys)), "the Browser panes could not take the shortcuts");
}

Reply browser_place_command(CommandContext& ctx) {
  auto pane = ctx.arg<std::string>("pane");
  auto at_json = ctx.arg<nlohmann::json>("at");
  auto at = browser::decode_placement(at_json);
  if (!at) {
    // Two failures are kept apart here: a placement that was understood but is out of range is
    // invalid input, and any other decoding failure is an argument error on "at". Neither reaches
    // the panes.
    if (at.error().out_of_range) return Reply::error(CommandError::invalid_input(at.error().text));
    ctx.fail_arg("at", at.error().text);
  }
  auto* browser_panes = TRY(panes(ctx));
  auto placed = browser_panes->place(pane, *at);
  if (!placed) return internal("the page could not be placed", placed.error());
  // The reply carries what the panes returned for the placement, so the front end gets more than a
  // bare success.
  return Reply::success(*placed);
}

Reply browser_go_command(CommandContext& ctx) {
  auto pane = ctx.arg<std::string>("pane");
  auto action = go_action(ctx);
  auto url = ctx.optional_arg<std::string>("url");
  auto* browser_panes = TRY(panes(ctx));
  // `url` is passed on for every action, present or not; this wrapper does not tie it to
  // "navigate". A failure counts as invalid input, unlike most pane steps here, which answer
  // Internal.
  return reply(with_kind(browser_panes->go(pane, action, url), CommandError::invalid_input));
}

Reply browser_focus_command(CommandContext& ctx) {
  // The pane may be absent here, and the empty value is handed to focus() instead of being
  // refused.
  auto pane = ctx.optional_arg<std::string>("pane");
  auto* browser_panes = TRY(panes(ctx));
  return outcome(browser_panes->focus(pane), "the keyboard could not move");
}

Reply browser_screenshot_command(CommandContext& ctx) {
  auto pane = ctx.arg<std::string>("pane");
  auto* browser_panes = TRY(panes(ctx));
  auto picture = browser_panes->screenshot(pane);
  return picture ? Reply::success(*picture) : internal("the screenshot failed", picture.error());
}

Reply browser_still_command(CommandContext& ctx) {
  auto pane = ctx.arg<std::string>("pane");
  auto* browser_panes = TRY(panes(ctx));
  // The same call as in browser_screenshot with two more arguments; the reply has the same form,
  // so a change to that form belongs in both handlers.
  auto picture = browser_panes->screenshot(pane, true, std::chrono::seconds(5));
  return picture ? Reply::success(*picture) : internal("the page could not be pictured", picture.error());
}

Reply browser_insert_text_command(CommandContext& ctx) {
  auto pane = ctx.arg<std::string>("pane");
  auto text = ctx.arg<std::string>("text");
  auto* browser_panes = TRY(panes(ctx));
  return outcome(browser_panes->insert_text(pane, text), "the text did not reach the page");
}

Reply browser_press_key_command(CommandContext& ctx) {
  auto pane = ctx.arg<std::string>("pane");
  auto key = ctx.arg<std::string>("key");
  auto* browser_panes = TRY(panes(ctx));
  return outcome(browser_panes->press_key(pane, key), "the key did not reach the page");
}

// The pane's screencast frames, as binary channel messages: a 4-byte big-endian header length,
// the JSON header ({frame, width, height, scale}) and the JPEG.
Reply browser_frames_command(CommandContext& ctx) {
  auto pane = ctx.arg<std::string>("pane");
  auto channel = ctx.channel_arg();
  auto* browser_panes = TRY(panes(ctx));
  // The channel moves into the panes and goes on serving frames after this reply, which tells only
  // whether attaching worked.
  return outcome(browser_panes->attach_frames(pane, std::move(channel)), "the page could not be shown");
}

// Input from the pane's canvas, in order; input for a closed pane is dropped.
Reply browser_input_command(CommandContext& ctx) {
  auto pane = ctx.arg<std::string>("pane");
  auto events = ctx.arg<nlohmann::json>("events");
  // Only the outer array is checked; the events inside it are handed on as they came.
  if (!events.is_array()) ctx.fail_arg("events", "invalid type: " + detail::describe_json(events) + ", expected a sequence");
  auto* browser_panes = TRY(panes(ctx));
  // Nothing is read back from this call, so the success below means that the events were handed
  // over, not that the page reacted to them.
  browser_panes->input(pane, std::move(events));
  return Reply::success();
}

Reply browser_inspect_command(CommandContext& ctx) {
  auto pane = ctx.arg<std::string>("pane");
  auto* browser_panes = TRY(panes(ctx));
  auto inspection = browser_panes->inspect(pane);
  return inspection ? Reply::success(*inspection) : internal("the page could not be read", inspection.error());
}

Reply preview_save_shot_command(CommandContext& ctx) {
  auto data = ctx.arg<std::string>("data");
  auto png = base64_decode_strict(data);
  // Decoding comes before the folder is worked out, so data that is not base64 leaves nothing on
  // disk.
  if (!png) return Reply::error(CommandError::invalid_input("the screenshot is not base64"));
  auto folder = browser::previews_folder(ctx.state().workspace.roots(), ctx.state().data_dir);
  // A picture that cannot be stored is answered as invalid input, and the reply on success is the
  // path of the saved file as text.
  auto saved = TRY(with_kind(browser::store_preview_shot(folder, *png, now_ms()), CommandError::invalid_input));
  return Reply::success(saved.string());
}

// A handler can be reached only through its row here, and the dispatcher gets the name in the row,
// not that of the function. Renaming a row therefore changes what the front end has to call.
constexpr Binding kBrowserBindings[] = {
    {"browser_open", browser_open_command},
    {"browser_close", browser_close_command},
    {"browser_reset", browser_reset_command},
    {"browser_app_keys", browser_app_keys_command},
    {"browser_place", browser_place_command},
    {"browser_go", browser_go_command},
    {"browser_focus", browser_focus_command},
    {"browser_screenshot", browser_screenshot_command},
    {"browser_still", browser_still_command},
    {"browser_insert_text", browser_insert_text_command},
    {"browser_press_key", browser_press_key_command},
    {"browser_frames", browser_frames_command},
    {"browser_input", browser_input_command},
    {"browser_inspect", browser_inspect_command},
    {"preview_save_shot", preview_save_shot_command},
};

}  // namespace

std::span<const Binding> browser_commands() { return kBrowserBindings; }

}  // namespace zuvo::commands
