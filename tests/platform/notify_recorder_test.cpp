// The notification recorder and the registry it sits in.
#include "platform/testing/notify_recorder.h"

#include <gtest/gtest.h>

#include "platform/notify.h"

namespace taktor::platform::testing {
namespace {

// The recorder is registered for its window as long as it lives. Posts succeed during that time
// and fail after the inner block, which is why the handle is kept in a variable outside.
TEST(NotifyRecorderTest, RecordsPostsToItsWindowUntilDestroyed) {
  uint16_t window = 0;
  {
    NotifyRecorder recorder(0x4321);
    window = recorder.Window();
    EXPECT_EQ(window, 0x4321);
    EXPECT_TRUE(PostNotify(window, WM_COMMAND, 0x7F01, 10416));
    EXPECT_TRUE(PostNotify(window, WM_COMMAND, 0x7F00, 0));
    EXPECT_TRUE(PostNotify(window, 0x0400, 0x7F00, 0));
    EXPECT_FALSE(PostNotify(window + 1, WM_COMMAND, 0x7F00, 0));

    const auto posts = recorder.Posts();
    ASSERT_EQ(posts.size(), 3u);
    EXPECT_EQ(posts[0].message, WM_COMMAND);
    EXPECT_EQ(posts[0].wParam, 0x7F01u);
    EXPECT_EQ(posts[0].lParam, 10416u);
    // Two posts carry 0x7F00, but one of them has the message 0x0400. It is recorded like the
    // others and still left out of the count.
    EXPECT_EQ(recorder.Count(0x7F00), 1u) << "only WM_COMMAND posts count";
    EXPECT_EQ(recorder.Count(0x7F01), 1u);
    recorder.Clear();
    EXPECT_TRUE(recorder.Posts().empty());
  }
  EXPECT_FALSE(PostNotify(window, WM_COMMAND, 0x7F00, 0));
}

TEST(NotifyRecorderTest, ARecorderWhoseWindowIsTakenLeavesTheOwnerAlone) {
  NotifyRecorder owner(0x4322);
  EXPECT_TRUE(owner.Registered());
  {
    // The second recorder fails to register and is then destroyed while the first lives on. Its
    // destructor must not unregister a handle that it never got, or the owner would lose its posts
    // without notice.
    NotifyRecorder latecomer(0x4322);
    EXPECT_FALSE(latecomer.Registered());
  }
  EXPECT_TRUE(PostNotify(0x4322, WM_COMMAND, 0x7F00, 0)) << "still registered";
  EXPECT_EQ(owner.Count(0x7F00), 1u);
}

}  // namespace
}  // namespace taktor::platform::testing
