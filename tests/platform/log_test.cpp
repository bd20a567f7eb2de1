// The log sink, its levels, and the real-time records drained in order on another thread.
#include "platform/log.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace taktor::platform {
namespace {

// Puts a capturing sink under the log and checks which lines reach it, and when. Ordinary lines
// arrive during the call, while real-time records wait in a fixed number of slots until a drain or
// the next ordinary line delivers them. The sink and the level are shared by the whole process, so
// the fixture sets them before each test and resets them afterwards.
struct Captured {
  std::vector<std::pair<LogLevel, std::string>> lines;
};

void Capture(void* user, LogLevel level, const char* line) {
  static_cast<Captured*>(user)->lines.emplace_back(level, line);
}

class LogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Empties the slots before the capturing sink is set, so records left by an earlier test do
    // not show up in this one's lines.
    DrainRealtimeLog();
    SetLogSink(Capture, &captured_);
    SetLogLevel(LogLevel::kWarning);
  }
  void TearDown() override {
    // The sink holds a pointer to `captured_`, which goes away with the fixture.
    SetLogSink(nullptr, nullptr);
    SetLogLevel(LogLevel::kWarning);
  }
  Captured captured_;
};

TEST_F(LogTest, LevelsBelowTheSetOneAreDropped) {
  Log(LogLevel::kDebug, "debug %d", 1);
  Log(LogLevel::kInfo, "info");
  Log(LogLevel::kWarning, "port %s gone", "A");
  Log(LogLevel::kError, "error %d", 7);
  ASSERT_EQ(captured_.lines.size(), 2u);
  EXPECT_EQ(captured_.lines[0].second, "port A gone");
  EXPECT_EQ(captured_.lines[1].first, LogLevel::kError);
  SetLogLevel(LogLevel::kDebug);
  Log(LogLevel::kDebug, "now");
  EXPECT_EQ(captured_.lines.back().second, "now");
}

TEST_F(LogTest, RealtimeRecordsWaitForADrainAndKeepTheirOrder) {
  std::thread producer([] {
    LogFromRealtime(LogLevel::kWarning, "device send failed", 3, -1);
    LogFromRealtime(LogLevel::kError, "timer callback threw", 0, 0);
  });
  // Joining first means both records are stored, so the empty capture shows that they are waiting,
  // not late.
  producer.join();
  EXPECT_TRUE(captured_.lines.empty());
  Log(LogLevel::kWarning, "after");  // an ordinary line drains the records before itself
  ASSERT_EQ(captured_.lines.size(), 3u);
  EXPECT_EQ(captured_.lines[0].second, "device send failed (3, -1)");
  EXPECT_EQ(captured_.lines[1].second, "timer callback threw (0, 0)");
  EXPECT_EQ(captured_.lines[2].second, "after");
}

TEST_F(LogTest, FullSlotsAreCountedNotOverwritten) {
  for (int i = 0; i < 300; ++i) {
    LogFromRealtime(LogLevel::kWarning, "record", i);
  }
  // The slots hold 256 records, and the other 44 of the 300 are dropped. The line reporting the
  // loss is counted too: 256 + 1 = 257.
  EXPECT_EQ(DrainRealtimeLog(), 257);
  EXPECT_EQ(captured_.lines.front().second, "record (0, 0)");
  EXPECT_EQ(captured_.lines[255].second, "record (255, 0)");
  EXPECT_NE(captured_.lines.back().second.find("44 real-time log records were lost"),
            std::string::npos);
  // The slots are free again.
  LogFromRealtime(LogLevel::kWarning, "again");
  // Just 1, so the earlier loss is not reported a second time.
  EXPECT_EQ(DrainRealtimeLog(), 1);
}

TEST_F(LogTest, ManyRealtimeProducersLoseNothingThatFits) {
  std::vector<std::thread> producers;
  for (int t = 0; t < 4; ++t) {
    producers.emplace_back([t] {
      for (int i = 0; i < 50; ++i) {
        LogFromRealtime(LogLevel::kWarning, "p", t, i);
      }
    });
  }
  int drained = 0;
  for (auto& p : producers) {
    p.join();
  }
  drained += DrainRealtimeLog();
  // 4 threads with 50 records each stay below the 256 slots, so nothing may be lost although the
  // drain comes only after all have ended.
  EXPECT_EQ(drained, 200);
}

}  // namespace
}  // namespace taktor::platform
