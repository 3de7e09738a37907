/*
 * Opens and closes Browser panes, starting one browser process per profile when a pane first needs
 * it. An opening runs as a chain of callbacks on the owner thread: wait for the browser, create a
 * target, pair it with its attached session, enable the protocol domains, then answer the waiting
 * callers. Until that answer the pane has an entry in the pending table, and from the attachment
 * on it is also in the panes table. Generations and session ids let late answers be recognised and
 * ignored. The BrowserPanes methods at the end carry calls from other threads to the owner thread
 * and wait for the reply.
 */
#include "browser/browser_panes.hpp"

#include <thread>

#include "browser/browser_core.hpp"
#include "browser/web_address.hpp"

namespace zuvo::browser {

namespace {

constexpr std::string_view kOtherProfileText = "this Browser pane is open in the other profile";
constexpr std::string_view kPaneClosedText = "the Browser pane closed";

std::string profile_folder(Profile profile) { return profile == Profile::Agents ? "agents" : "default"; }

}  // namespace

// The pointer refers into the map, so it is valid only until that pane is erased. Callbacks that
// run later look the pane up again by id.
Pane* Core::find(const std::string& pane) {
  auto it = panes.find(pane);
  return it == panes.end() ? nullptr : &it->second;
}

void Core::emit_browser(const std::string& pane, const std::string& kind, nlohmann::json fields) {
  // Written after the caller's fields, so "pane" and "kind" in them are overwritten.
  fields["pane"] = pane;
  fields["kind"] = kind;
  if (config.emit) config.emit("browser-event", fields);
}

void Core::post(std::function<void(Core&)> work) {
  // The queued work holds only a weak pointer: it does not keep the core alive, and it is skipped
  // once the core is gone.
  owner.post([weak = weak_from_this(), work = std::move(work)] {
    if (auto core = weak.lock()) work(*core);
  });
}

void Core::call(Profile profile, const std::string& session, std::string_view method, const nlohmann::json& params,
                DevToolsCompletion done) {
  auto& browser = slot(profile);
  if (!browser.process) {
    // Without a process the completion runs at once, before call returns, so a caller must have
    // its own state in order first.
    if (done) done({false, std::string(kPipeClosedText)});
    return;
  }
  browser.process->pipe().call(method, params, session, [weak = weak_from_this(), done = std::move(done)](DevToolsAnswer answer) {
    if (!done) return;
    auto core = weak.lock();
    if (!core) return;
    // The pipe's answer is not handled where it arrives but posted, so that completions may use
    // the core's tables without a lock.
    core->post([done, answer = std::move(answer)](Core&) { done(answer); });
  });
}

void Core::call_pane(const Pane& pane, std::string_view method, const nlohmann::json& params, DevToolsCompletion done) {
  call(pane.profile, pane.session, method, params, std::move(done));
}

// ---- Opening -------------------------------------------------------------------------------

void Core::open(const std::string& pane, Profile profile, OneShot<bool> reply) {
  // Opening an open pane again succeeds without doing anything, provided the profile is the same.
  if (auto* open_pane = find(pane)) {
    if (open_pane->profile == profile) {
      reply.send(true);
    } else {
      reply.send(std::unexpected(std::string(kOtherProfileText)));
    }
    return;
  }
  if (auto it = pending.find(pane); it != pending.end()) {
    if (it->second.profile != profile) {
      reply.send(std::unexpected(std::string(kOtherProfileText)));
      return;
    }
    // A pane closed while still opening is revived by a new open. The creation already under way
    // then serves every waiter, so no second target is made.
    it->second.dropped = false;
    it->second.waiters.push_back(std::move(reply));
    return;
  }
  // The entry must exist before with_browser, which may run the continuation immediately; both
  // outcomes find the waiters through this table.
  pending[pane] = PendingOpen{{std::move(reply)}, false, profile};
  with_browser(profile, [this, pane, profile](std::optional<std::string> failure) {
    if (failure) {
      waiters_finish(pane, std::move(failure));
      return;
    }
    create_target(pane, profile);
  });
}

void Core::with_browser(Profile profile, Settle continuation) {
  auto& browser = slot(profile);
  if (browser.ready) {
    continuation(std::nullopt);
    return;
  }
  // Queued before the launch, because a launch that fails at once settles the queue before it
  // returns. While a process is starting, later callers only join the queue.
  browser.waiting.push_back(std::move(continuation));
  if (!browser.process) launch(profile);
}

void Core::launch(Profile profile) {
  auto& browser = slot(profile);
  // The number is fixed before any callback is built, so each one carries the launch it belongs
  // to. The counter is shared by both profiles, so no two launches have the same number.
  const std::uint64_t generation = ++generations;
  browser.generation = generation;
  browser.attached.clear();
  browser.opening.clear();
  ChromiumLaunch request{config.chromium, config.data_dir / "browser" / profile_folder(profile), config.no_sandbox};
  DevToolsSinks sinks;
  sinks.event = [weak = weak_from_this(), profile, generation](DevToolsEvent event) {
    if (auto core = weak.lock()) {
      core->post([profile, generation, event = std::move(event)](Core& c) mutable {
        c.browser_event(profile, generation, std::move(event));
      });
    }
  };
  sinks.closed = [weak = weak_from_this(), profile, generation] {
    if (auto core = weak.lock()) core->post([profile, generation](Core& c) { c.browser_ended(profile, generation); });
  };
  auto process = ChromiumProcess::launch(request, std::move(sinks));
  if (!process) {
    settle_browser(profile, generation, process.error());
    return;
  }
  browser.process = std::move(*process);

  // A browser that never answers is given up after the wait; the check finds a later generation
  // untouched.
  std::thread([weak = weak_from_this(), profile, generation, wait = config.start_wait] {
    // The thread sleeps the full wait even if the browser is ready sooner, and holds only a weak
    // pointer meanwhile. The state is judged later, on the owner thread.
    std::this_thread::sleep_for(wait);
    if (auto core = weak.lock()) {
      core->post([profile, generation](Core& c) {
        auto& slot = c.slot(profile);
        if (slot.generation == generation && !slot.ready && slot.process) {
          c.settle_browser(profile, generation, std::string("the browser did not answer in time"));
        }
      });
    }
  }).detach();

  // The handshake: the version answers once the browser listens; then every new page target is
  // attached paused (pop-ups included), and downloads go to the one folder.
  auto step = [this, profile, generation](std::string_view method, nlohmann::json params, auto next) {
    call(profile, "", method, params, [this, profile, generation, next](DevToolsAnswer answer) {
      // An answer from a replaced launch must neither continue the handshake nor fail the new one.
      if (slot(profile).generation != generation) return;
      if (!answer.ok) {
        settle_browser(profile, generation, answer.text);
        return;
      }
      next();
    });
  };
  // Each stage captures its own copy of step, since the answers are posted and launch has returned
  // by the time they are handled. The browser becomes ready only after the last stage.
  step("Browser.getVersion", nlohmann::json::object(), [this, step, profile, generation] {
    step("Target.setDiscoverTargets", {{"discover", true}}, [this, step, profile, generation] {
      nlohmann::json attach = {{"autoAttach", true},
                               {"waitForDebuggerOnStart", true},
                               {"flatten", true},
                               {"filter", nlohmann::json::array({{{"type", "page"}}})}};
      step("Target.setAutoAttach", attach, [this, step, profile, generation] {
        nlohmann::json downloads = {{"behavior", "allow"}, {"downloadPath", config.downloads.string()}};
        step("Browser.setDownloadBehavior", downloads, [this, profile, generation] {
          settle_browser(profile, generation, std::nullopt);
        });
      });
    });
  });
}

void Core::settle_browser(Profile profile, std::uint64_t generation, std::optional<std::string> failure) {
  auto& browser = slot(profile);
  if (browser.generation != generation) return;
  // The queue is emptied before any continuation runs, so one that queues again does not change
  // the vector being walked. The ready flag and process are also updated first, so that
  // continuations see the settled state.
  auto waiting = std::move(browser.waiting);
  browser.waiting.clear();
  if (failure) {
    browser.ready = false;
    browser.process.reset();
  } else {
    browser.ready = true;
  }
  for (auto& continuation : waiting) continuation(failure);
}

void Core::create_target(const std::string& pane, Profile profile) {
  // Remembered so that a target id from an ended browser is not entered in its successor's tables.
  const std::uint64_t generation = slot(profile).generation;
  // Each pane is a window of its own, shown: a background one would throttle its animations.
  nlohmann::json params = {{"url", "about:blank"}, {"newWindow", true}};
  call(profile, "", "Target.createTarget", params, [this, pane, profile, generation](DevToolsAnswer answer) {
    if (!answer.ok) {
      waiters_finish(pane, answer.text);
      return;
    }
    // Parsing without exceptions yields a discarded value for bad JSON; it is not an object, so
    // the target stays empty and the opening fails below.
    auto result = nlohmann::json::parse(answer.text, nullptr, false);
    std::string target = result.is_object() && result.value("targetId", nlohmann::json()).is_string()
                             ? result["targetId"].get<std::string>()
                             : std::string();
    auto& browser = slot(profile);
    if (target.empty() || browser.generation != generation) {
      waiters_finish(pane, std::string("the browser gave no page"));
      return;
    }
    // The creation's answer and the attachment can come in either order. If the session is already
    // recorded, the pairing happens here; otherwise target_attached finds this entry when the
    // session comes.
    browser.opening[target] = pane;
    if (auto it = browser.attached.find(target); it != browser.attached.end()) target_attached(profile, target, it->second);
  });
}

// By value: the caller may hand in entries of the tables this changes.
void Core::target_attached(Profile profile, std::string target, std::string session) {
  auto& browser = slot(profile);
  auto opening = browser.opening.find(target);
  if (opening == browser.opening.end()) return;  // not ours yet: the creation's answer follows
  // The pane id is copied out because the next line destroys the entry it came from.
  std::string pane = opening->second;
  browser.opening.erase(opening);
  browser.attached.erase(target);
  auto entry = pending.find(pane);
  if (entry == pending.end() || entry->second.dropped) {
    // The pane was closed while opening. Only now are both the target and its session known, so
    // the page is closed here and the waiters are told.
    call(profile, "", "Target.closeTarget", {{"targetId", target}}, nullptr);
    waiters_finish(pane, std::string(kPaneClosedText));
    return;
  }
  Pane record;
  record.id = pane;
  record.profile = profile;
  record.generation = browser.generation;
  record.target = target;
  record.session = session;
  record.load = std::make_shared<PaneLoadState>();
  loads.put(pane, record.load);
  by_session[session] = pane;
  // The record must be in the table before enable_pane, whose steps look it up by id and compare
  // its session.
  panes[pane] = std::move(record);
  enable_pane(pane, session);
}

void Core::enable_pane(const std::string& pane, const std::string& session) {
  // Each call goes after the answer to the one before; failures do not stop the sequence, and a
  // pane closed or replaced meanwhile ends it silently.
  struct Step {
    std::string method;
    nlohmann::json params;
  };
  // The order matters: the frame tree comes before Runtime, Log and Network so that the page log
  // exists when their events start, and the paused page is released last, once everything is
  // enabled.
  auto steps = std::make_shared<std::vector<Step>>(std::vector<Step>{
      {"Page.enable", nlohmann::json::object()},
      {"Page.getFrameTree", nlohmann::json::object()},
      {"Runtime.enable", nlohmann::json::object()},
      {"Log.enable", nlohmann::json::object()},
      {"Network.enable", {{"maxPostDataSize", 0}, {"maxResourceBufferSize", 0}, {"maxTotalBufferSize", 0}}},
      {"Page.setInterceptFileChooserDialog", {{"enabled", true}}},
      // HTTP authentication of documents is asked in the pane; Chromium refuses the auth hook
      // without a pattern, and documents alone keep every other request unpaused.
      {"Fetch.enable",
       {{"handleAuthRequests", true}, {"patterns", nlohmann::json::array({{{"urlPattern", "*"}, {"resourceType", "Document"}}})}}},
      {"Runtime.runIfWaitingForDebugger", nlohmann::json::object()},
  });
  // The function holds itself only weakly, and the callback of the call in flight holds the strong
  // reference. A strong self-capture would be a cycle and never be freed.
  auto run = std::make_shared<std::function<void(std::size_t)>>();
  *run = [this, pane, session, steps, weak_run = std::weak_ptr(run)](std::size_t index) {
    auto* record = find(pane);
    // The same pane id may have been closed and opened again; the session tells the new pane from
    // the one this sequence serves.
    if (!record || record->session != session) return;
    if (index == steps->size()) {
      waiters_finish(pane, std::nullopt);
      return;
    }
    const auto& step = (*steps)[index];
    call_pane(*record, step.method, step.params, [this, pane, session, run = weak_run.lock(), index, method = step.method](DevToolsAnswer answer) {
      if (method == "Page.getFrameTree") start_log(pane, session, answer);
      if (run) (*run)(index + 1);
    });
  };
  (*run)(0);
}

// The pane's page log starts fresh, with the main frame the frame tree names, before the domains
// that feed it are switched on.
void Core::start_log(const std::string& pane, const std::string& session, const DevToolsAnswer& tree) {
  auto* record = find(pane);
  if (!record || record->session != session) return;
  std::string main_frame;
  if (tree.ok) {
    auto parsed = nlohmann::json::parse(tree.text, nullptr, false);
    const auto& frame = parsed.is_object() ? parsed.value("frameTree", nlohmann::json::object()).value("frame", nlohmann::json::object())
                                           : nlohmann::json::object();
    if (frame.is_object() && frame.value("id", nlohmann::json()).is_string()) main_frame = frame["id"].get<std::string>();
  }
  // Runs even when the frame tree could not be read; the main frame is then an empty string.
  log->attach(pane, main_frame);
  // Made once, with the first pane that gets this far, and shared by the later ones.
  if (!dropped) {
    dropped = std::make_unique<DroppedReporter>(log, [emit = config.emit](const PreviewEvent& event) {
      if (emit) emit("preview-event", event.to_json());
    });
  }
  emit_preview(PreviewEvent{pane, "zuvo.attached", nullptr});
}

void Core::emit_preview(const PreviewEvent& event) {
  if (config.emit) config.emit("preview-event", event.to_json());
}

void Core::waiters_finish(const std::string& pane, std::optional<std::string> failure) {
  auto it = pending.find(pane);
  if (it == pending.end()) return;
  // The waiters are taken out and the entry erased before anyone is answered. A second call for
  // the same pane therefore finds nothing and returns, which lets callers finish a pane without
  // checking whether it was still opening.
  auto waiters = std::move(it->second.waiters);
  pending.erase(it);
  for (auto& waiter : waiters) {
    if (failure) {
      waiter.send(std::unexpected(*failure));
    } else {
      waiter.send(true);
    }
  }
}

void Core::remove_pane(const std::string& pane, bool close_target) {
  auto it = panes.find(pane);
  if (it == panes.end()) return;
  // The record is moved out because its session, load and target are needed after the erase. The
  // pane argument must not refer into the erased entry, as it is still read below.
  Pane record = std::move(it->second);
  panes.erase(it);
  by_session.erase(record.session);
  loads.forget(pane, record.load);
  log->remove(pane);
  if (close_target) call(record.profile, "", "Target.closeTarget", {{"targetId", record.target}}, nullptr);
}

void Core::close(const std::string& pane) {
  // A pending entry is marked rather than erased: its target may not be known yet, and
  // target_attached closes it when it comes. A pane already attached but still being enabled is in
  // both tables, so the block below removes it and fails its waiters now.
  if (auto it = pending.find(pane); it != pending.end()) it->second.dropped = true;
  if (find(pane)) {
    remove_pane(pane, true);
    waiters_finish(pane, std::string(kPaneClosedText));
  }
}

void Core::browser_ended(Profile profile, std::uint64_t generation) {
  auto& browser = slot(profile);
  if (browser.generation != generation) return;  // an older process: its panes went with it
  // Fails the openings still queued for this browser; the panes that already exist are handled
  // below.
  settle_browser(profile, generation, std::string(kPipeClosedText));
  browser.process.reset();
  browser.ready = false;
  // The ids are collected first, because remove_pane erases from the map this loop walks.
  std::vector<std::string> gone;
  for (const auto& [id, record] : panes) {
    if (record.profile == profile && record.generation == generation) gone.push_back(id);
  }
  for (const auto& id : gone) {
    // No close request is sent, as the browser that held the target has ended.
    remove_pane(id, false);
    waiters_finish(id, std::string(kPipeClosedText));
    emit_browser(id, "gone");
  }
}

// ---- The callers' side ---------------------------------------------------------------------

BrowserPanes::BrowserPanes(BrowserConfig config) : core_(std::make_shared<Core>(std::move(config))) {}

// The owner thread is stopped before the reporter and the processes are released, because its work
// uses them.
BrowserPanes::~BrowserPanes() {
  core_->owner.stop();
  core_->dropped.reset();
  for (auto& browser : core_->browsers) browser.process.reset();
}

Outcome BrowserPanes::open(const std::string& pane, Profile profile, std::chrono::milliseconds wait) {
  OneShot<bool> reply;
  if (!core_->owner.post([weak = std::weak_ptr(core_), pane, profile, reply] {
        if (auto core = weak.lock()) core->open(pane, profile, reply);
      })) {
    return std::unexpected(std::string("the browser did not start in time"));
  }
  // Running out of time ends only this caller's wait. The opening itself goes on, and a later open
  // of the same pane joins it or finds it done.
  auto answer = reply.wait(wait, "the browser did not start in time");
  if (!answer) return std::unexpected(answer.error());
  return {};
}

Outcome BrowserPanes::close(const std::string& pane) {
  auto answer = on_window_thread<bool>(core_->owner, [core = core_.get(), pane](const OneShot<bool>& reply) {
    // Closing an unknown pane does nothing and still counts as success.
    core->close(pane);
    reply.send(true);
  });
  if (!answer) return std::unexpected(answer.error());
  return {};
}

Outcome BrowserPanes::reset(std::vector<std::string> keys) {
  auto closed = on_window_thread<bool>(
      core_->owner,
      [core = core_.get()](const OneShot<bool>& reply) {
        // Panes still opening are dropped as well as the open ones closed, so none of them appears
        // after the reset. The ids are copied because close erases from the map.
        for (auto& [id, entry] : core->pending) entry.dropped = true;
        std::vector<std::string> ids;
        for (const auto& [id, record] : core->panes) ids.push_back(id);
        for (const auto& id : ids) core->close(id);
        reply.send(true);
      },
      std::chrono::seconds(15));
  if (!closed) return std::unexpected("the Browser panes could not close: " + closed.error());
  // The new shortcuts are taken only if the closing succeeded; otherwise the old set stays.
  auto kept = app_keys(std::move(keys));
  if (!kept) return std::unexpected("the Browser panes could not take the shortcuts: " + kept.error());
  return {};
}

Outcome BrowserPanes::app_keys(std::vector<std::string> keys) {
  auto answer = on_window_thread<bool>(core_->owner, [core = core_.get(), keys = std::move(keys)](const OneShot<bool>& reply) {
    // Replaces the whole set, so an empty list turns handing over off; duplicates collapse.
    core->chords = AppKeyChords(keys.begin(), keys.end());
    reply.send(true);
  });
  if (!answer) return std::unexpected(answer.error());
  return {};
}

std::vector<std::string> BrowserPanes::chords() {
  auto answer = on_window_thread<std::vector<std::string>>(
      core_->owner, [core = core_.get()](const OneShot<std::vector<std::string>>& reply) {
        reply.send(std::vector<std::string>(core->chords.begin(), core->chords.end()));
      });
  // The result is in sorted order, and it is also empty when the owner thread gave no answer.
  return answer ? *answer : std::vector<std::string>{};
}

bool BrowserPanes::exists(const std::string& pane) {
  auto answer = on_window_thread<bool>(core_->owner, [core = core_.get(), pane](const OneShot<bool>& reply) {
    // A pane counts as existing from its attachment on, so one whose target is still being created
    // gives false.
    reply.send(core->find(pane) != nullptr);
  });
  return answer && *answer;
}

std::optional<Profile> BrowserPanes::profile_of(const std::string& pane) {
  auto answer = on_window_thread<std::optional<Profile>>(
      core_->owner, [core = core_.get(), pane](const OneShot<std::optional<Profile>>& reply) {
        const auto* record = core->find(pane);
        reply.send(record ? std::optional(record->profile) : std::nullopt);
      });
  return answer ? *answer : std::nullopt;
}

// Reads the load table directly, without a trip to the owner thread, so it does not wait for work
// queued there.
std::shared_ptr<PaneLoadState> BrowserPanes::lookup(const std::string& pane) const { return core_->loads.lookup(pane); }

std::shared_ptr<PageLogStore> BrowserPanes::page_log() const { return core_->log; }

std::optional<pid_t> BrowserPanes::process_id(Profile profile) {
  auto answer = on_window_thread<pid_t>(core_->owner, [core = core_.get(), profile](const OneShot<pid_t>& reply) {
    auto& browser = core->slot(profile);
    // -1 stands for a profile without a process and becomes an empty result below.
    reply.send(browser.process ? browser.process->pid() : -1);
  });
  if (!answer || *answer <= 0) return std::nullopt;
  return *answer;
}

}  // namespace zuvo::browser
