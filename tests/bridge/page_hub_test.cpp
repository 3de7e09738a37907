#include "bridge/page_hub.hpp"

#include <gtest/gtest.h>

#include "runtime/channel.hpp"

namespace zuvo::bridge {
namespace {

class RecordingSink final : public PageSink {
 public:
  std::vector<nlohmann::json> frames;
  void deliver(OutFrame frame) override { frames.push_back(nlohmann::json::parse(*frame.data)); }
};

TEST(PageHub, UnclaimedBacklogIsBoundedAndDroppedChannelsStayDropped) {
  auto hub = std::make_shared<PageHub>(/*unclaimed_limit=*/4096);
  auto sink = std::make_shared<RecordingSink>();
  PageId page = hub->add_page(sink);
  const std::string text(1000, 't');

  Channel old_channel(hub, 1);
  Channel young_channel(hub, 2);
  for (int i = 0; i < 3; ++i) old_channel.send(text);
  young_channel.send(text);
  young_channel.send(text);  // the limit is crossed: the oldest backlog goes, whole
  hub->claim(page, 1);
  hub->claim(page, 2);
  ASSERT_EQ(sink->frames.size(), 2u);
  EXPECT_EQ(sink->frames[0]["channel"], 2);
  EXPECT_EQ(sink->frames[1]["index"], 1);

  // Channel 1 lost messages: it never comes back, not even its end marker.
  old_channel.send("later");
  old_channel = Channel();
  EXPECT_EQ(sink->frames.size(), 2u);

  // A released channel goes quiet; its end marker too.
  hub->release(page, 2);
  young_channel.send("after release");
  young_channel = Channel();
  EXPECT_EQ(sink->frames.size(), 2u);

  // A page that goes away takes its channels with it; sending into them stays harmless.
  Channel third(hub, 3);
  hub->claim(page, 3);
  hub->remove_page(page);
  third.send("nobody");
  EXPECT_EQ(sink->frames.size(), 2u);
}

}  // namespace
}  // namespace zuvo::bridge
