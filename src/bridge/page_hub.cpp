/*
 * Keeps the pages and the channel routes under one mutex and turns events and channel messages
 * into frames for the pages' sinks. A broadcast goes to the pages whose event set holds its name.
 * A channel message takes the route's next index, then goes to the owner or, while there is none,
 * into the route's backlog, which a claim later hands over in order. A dropped route stays in the
 * table as a mark, so that later sends are discarded instead of opening a new route at index 0.
 */
#include "bridge/page_hub.hpp"

#include <iostream>

#include "bridge/wire.hpp"

namespace zuvo::bridge {

namespace {
std::shared_ptr<const std::string> shared_text(std::string text) {
  return std::make_shared<const std::string>(std::move(text));
}
}  // namespace

PageId PageHub::add_page(std::weak_ptr<PageSink> sink) {
  std::lock_guard lock(mutex_);
  // Ids start at 1, which leaves 0 free for PageSocket to mean that it has no page.
  PageId id = ++last_page_;
  pages_.emplace(id, Page{std::move(sink), {}});
  return id;
}

void PageHub::remove_page(PageId page) {
  std::lock_guard lock(mutex_);
  pages_.erase(page);
  for (auto it = channels_.begin(); it != channels_.end();) {
    if (it->second.owner == page) {
      if (it->second.ended) {
        it = channels_.erase(it);
        continue;
      }
      // The route is marked, not erased, because its sender may still be running; channel_end
      // removes the mark.
      it->second.owner.reset();
      it->second.dropped = true;
    }
    ++it;
  }
}

void PageHub::listen(PageId page, const std::string& event) {
  std::lock_guard lock(mutex_);
  if (auto it = pages_.find(page); it != pages_.end()) it->second.events.insert(event);
}

void PageHub::unlisten(PageId page, const std::string& event) {
  std::lock_guard lock(mutex_);
  if (auto it = pages_.find(page); it != pages_.end()) it->second.events.erase(event);
}

void PageHub::claim(PageId page, std::uint32_t channel) {
  std::lock_guard lock(mutex_);
  if (!pages_.contains(page)) return;
  // A claim may come before the first message; the route made here then sends that message
  // straight to the page.
  auto [it, fresh] = channels_.try_emplace(channel);
  auto& route = it->second;
  if (fresh) route.created = ++channels_created_;
  // A dropped channel lost messages; handing it out again would leave a gap the page waits on forever.
  if (route.dropped) return;
  route.owner = page;
  unclaimed_bytes_ -= route.backlog_bytes;
  route.backlog_bytes = 0;
  auto backlog = std::move(route.backlog);
  route.backlog.clear();
  // Delivered with the lock still held, so a message sent meanwhile from another thread cannot
  // overtake the older ones.
  for (auto& frame : backlog) deliver_locked(page, std::move(frame));
  // The end marker was the last frame of the backlog, so the route has nothing more to carry.
  if (route.ended) channels_.erase(it);
}

void PageHub::release(PageId page, std::uint32_t channel) {
  std::lock_guard lock(mutex_);
  auto it = channels_.find(channel);
  // Only the current owner can release; a late release from a page that lost the channel changes
  // nothing.
  if (it == channels_.end() || it->second.owner != page) return;
  it->second.owner.reset();
  it->second.dropped = true;
}

bool PageHub::listening(std::string_view event) {
  std::lock_guard lock(mutex_);
  for (const auto& [id, page] : pages_)
    if (page.events.contains(event)) return true;
  return false;
}

void PageHub::emit(std::string_view event, const nlohmann::json& payload) {
  // Most events have no listener; they cost a look-up, not a serialisation. The frame is written
  // once, outside the lock, and shared by every page that listens.
  if (!listening(event)) return;
  std::string frame = pool_->take();
  append_event_frame(frame, event, payload);
  deliver_event(event, pool_->share(std::move(frame)));
}

void PageHub::emit_text(std::string_view event, std::string_view payload_json) {
  if (!listening(event)) return;
  deliver_event(event, shared_text(event_frame(event, payload_json)));
}

void PageHub::deliver_event(std::string_view event, const std::shared_ptr<const std::string>& frame) {
  // The lock was free while the frame was built, so the listeners are looked up again: a page that
  // left is skipped and one that has just started listening is served.
  std::lock_guard lock(mutex_);
  for (auto& [id, page] : pages_) {
    if (!page.events.contains(event)) continue;
    if (auto sink = page.sink.lock()) sink->deliver({frame, false});
  }
}

void PageHub::channel_send(std::uint32_t channel, const nlohmann::json& message) {
  // Serialise before taking the lock; only the index is added under it.
  std::string body = json_text(message);
  // The frame is made by a callback because its index is known only once the lock is held.
  send_locked(
      channel, [&](std::uint64_t index) { return channel_message_frame(channel, index, body); }, false);
}

void PageHub::channel_send_bytes(std::uint32_t channel, std::string_view bytes) {
  send_locked(
      channel,
      [&](std::uint64_t index) { return binary_channel_frame(channel, static_cast<std::uint32_t>(index), bytes); },
      true);
}

void PageHub::channel_end(std::uint32_t channel) {
  std::lock_guard lock(mutex_);
  auto it = channels_.find(channel);
  if (it == channels_.end()) {
    // Ended before any message: the page still needs the marker to unregister.
    it = channels_.try_emplace(channel).first;
    it->second.created = ++channels_created_;
  }
  auto& route = it->second;
  // The sender is done, so the mark that swallowed its messages is no longer needed.
  if (route.dropped) {
    channels_.erase(it);
    return;
  }
  route.ended = true;
  // The marker carries the index after the last message: with messages 0, 1 and 2 sent it carries
  // 3, which tells the page how many to expect.
  OutFrame frame{shared_text(channel_end_frame(channel, route.next_index)), false};
  if (route.owner) {
    deliver_locked(*route.owner, std::move(frame));
    channels_.erase(it);
    return;
  }
  route_locked(channel, route, std::move(frame));
}

template <typename MakeFrame>
void PageHub::send_locked(std::uint32_t channel, MakeFrame make, bool binary) {
  std::lock_guard lock(mutex_);
  auto [it, fresh] = channels_.try_emplace(channel);
  auto& route = it->second;
  if (fresh) route.created = ++channels_created_;
  // Returning before the index is taken keeps the numbering free of gaps.
  if (route.dropped || route.ended) return;
  // Numbering and hand-over happen under the same lock, so frames reach the sink in index order
  // even with several sending threads.
  OutFrame frame{shared_text(make(route.next_index++)), binary};
  if (route.owner) {
    deliver_locked(*route.owner, std::move(frame));
  } else {
    route_locked(channel, route, std::move(frame));
  }
}

void PageHub::route_locked(std::uint32_t, ChannelRoute& route, OutFrame frame) {
  route.backlog_bytes += frame.data->size();
  unclaimed_bytes_ += frame.data->size();
  route.backlog.push_back(std::move(frame));
  // Eviction can pick this very route and, if it has ended, erase it, so neither this method nor
  // its callers may use `route` afterwards. A total equal to the limit is still kept.
  if (unclaimed_bytes_ > unclaimed_limit_) evict_backlogs_locked();
}

void PageHub::deliver_locked(PageId page, OutFrame frame) {
  auto it = pages_.find(page);
  if (it == pages_.end()) return;
  // The hub holds sinks weakly; if the page's socket is already gone, the frame is discarded.
  if (auto sink = it->second.sink.lock()) sink->deliver(std::move(frame));
}

void PageHub::evict_backlogs_locked() {
  // With a limit of 16 MiB, an older backlog of 10 MiB and a newer one of 7 MiB, the total of 17
  // evicts the older and leaves 7.
  while (unclaimed_bytes_ > unclaimed_limit_) {
    auto oldest = channels_.end();
    for (auto it = channels_.begin(); it != channels_.end(); ++it) {
      // Evicting an empty route would free nothing, and the loop would not advance.
      if (it->second.backlog_bytes == 0) continue;
      if (oldest == channels_.end() || it->second.created < oldest->second.created) oldest = it;
    }
    if (oldest == channels_.end()) return;
    std::cerr << "bridge: channel " << oldest->first
              << " was never claimed by a page; its kept messages are dropped\n";
    unclaimed_bytes_ -= oldest->second.backlog_bytes;
    // An ended route gets no more sends and can go; a live one must stay as dropped, or its next
    // message would start a new route.
    if (oldest->second.ended) {
      channels_.erase(oldest);
    } else {
      oldest->second.backlog.clear();
      oldest->second.backlog_bytes = 0;
      oldest->second.dropped = true;
    }
  }
}

}  // namespace zuvo::bridge
