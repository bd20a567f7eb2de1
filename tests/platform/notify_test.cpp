// The notification registry on one thread: registration rules and delivery.
#include "platform/notify.h"

#include <gtest/gtest.h>

#include <vector>

namespace taktor::platform {
namespace {

// Registers handles, posts to them and compares what arrived. An Inbox is the target: its address
// goes in as the user pointer, and its static function appends a Received to a vector that several
// inboxes share, so one list shows both the order and the recipient. The registry is not an object
// of the test, so a handle left behind would reach into the next test with a dead inbox; the tests
// therefore unregister their handles at the end.
struct Received {
  int target;
  uint32_t message, wParam, lParam;
  bool operator==(const Received&) const = default;
};

struct Inbox {
  int target = 0;
  // Not owned; it must be set before the first post arrives, as Receive uses it unchecked.
  std::vector<Received>* all = nullptr;
  static void Receive(void* user, uint32_t message, uint32_t wParam, uint32_t lParam) {
    auto* self = static_cast<Inbox*>(user);
    self->all->push_back({self->target, message, wParam, lParam});
  }
};

TEST(NotifyTest, PostsReachTheirOwnTargetOnly) {
  std::vector<Received> all;
  Inbox a{1, &all};
  Inbox b{2, &all};
  ASSERT_TRUE(RegisterNotifyTarget(0x100, &Inbox::Receive, &a));
  ASSERT_TRUE(RegisterNotifyTarget(0x200, &Inbox::Receive, &b));
  // Posted in the opposite order of registration, so the expected list starts with target 2.
  EXPECT_TRUE(PostNotify(0x200, WM_COMMAND, 0x7F01, 0xDEADBEEF));
  EXPECT_TRUE(PostNotify(0x100, WM_COMMAND, 0x7F00, 0));
  EXPECT_FALSE(PostNotify(0x300, WM_COMMAND, 0x7F00, 0)) << "unknown handle";
  EXPECT_FALSE(PostNotify(0, WM_COMMAND, 0x7F00, 0));
  EXPECT_EQ(all, (std::vector<Received>{{2, WM_COMMAND, 0x7F01, 0xDEADBEEF},
                                        {1, WM_COMMAND, 0x7F00, 0}}));

  UnregisterNotifyTarget(0x100);
  EXPECT_FALSE(PostNotify(0x100, WM_COMMAND, 0x7F00, 0));
  EXPECT_TRUE(PostNotify(0x200, WM_COMMAND, 0x7F00, 1));
  // Two posts at the start and the one just made; the refused posts added nothing.
  EXPECT_EQ(all.size(), 3u);
  UnregisterNotifyTarget(0x200);
  UnregisterNotifyTarget(0x200);  // twice does no harm
  EXPECT_FALSE(PostNotify(0x200, WM_COMMAND, 0x7F00, 1));
}

TEST(NotifyTest, RegistrationRules) {
  std::vector<Received> all;
  Inbox first{1, &all};
  Inbox second{2, &all};
  EXPECT_FALSE(RegisterNotifyTarget(0, &Inbox::Receive, &first)) << "handle 0";
  EXPECT_FALSE(RegisterNotifyTarget(0x10, nullptr, &first)) << "no function";
  ASSERT_TRUE(RegisterNotifyTarget(0x10, &Inbox::Receive, &first));
  EXPECT_FALSE(RegisterNotifyTarget(0x10, &Inbox::Receive, &second)) << "handle taken";
  // Must still reach the first inbox: the refused registration may not replace its owner.
  PostNotify(0x10, WM_COMMAND, 5, 6);
  UnregisterNotifyTarget(0x10);
  ASSERT_TRUE(RegisterNotifyTarget(0x10, &Inbox::Receive, &second)) << "free again";
  PostNotify(0x10, WM_COMMAND, 7, 8);
  UnregisterNotifyTarget(0x10);
  EXPECT_EQ(all, (std::vector<Received>{{1, WM_COMMAND, 5, 6}, {2, WM_COMMAND, 7, 8}}));
}

TEST(NotifyTest, TheTableFillsUpAndFreesAgain) {
  std::vector<Received> all;
  Inbox inbox{1, &all};
  std::vector<uint16_t> registered;
  // Tries handles 0x1000 to 0x13E7. 0x7000 lies outside, so its refusal below comes from the full
  // table and not from a handle already taken.
  for (uint16_t window = 0x1000; window < 0x1000 + 1000; ++window) {
    if (!RegisterNotifyTarget(window, &Inbox::Receive, &inbox)) {
      break;
    }
    registered.push_back(window);
  }
  ASSERT_GE(registered.size(), 8u) << "room for a few targets at least";
  ASSERT_LT(registered.size(), 1000u) << "the table is fixed";
  EXPECT_FALSE(RegisterNotifyTarget(0x7000, &Inbox::Receive, &inbox));
  UnregisterNotifyTarget(registered.back());
  EXPECT_TRUE(RegisterNotifyTarget(0x7000, &Inbox::Receive, &inbox));
  for (uint16_t window : registered) {
    PostNotify(window, WM_COMMAND, window, 0);
  }
  // The last handle was unregistered but is still in the vector, so its post is the one that does
  // not arrive.
  EXPECT_EQ(all.size(), registered.size() - 1);
  UnregisterNotifyTarget(0x7000);
  for (uint16_t window : registered) {
    UnregisterNotifyTarget(window);
  }
}

}  // namespace
}  // namespace taktor::platform
