// The queue the interpreter keeps its note-offs and tracks in: always the earliest entry first,
// the smaller id first among equal steps, through every mix of queuing, moving and removing.
#include "engine/due_queue.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <set>
#include <utility>
#include <vector>

namespace taktor::engine {
namespace {

// Tests DueQueue in two ways: short scripts whose full output order is written out, and long
// random runs mirrored in a std::set. Both finish by draining the queue, so the order of
// everything left in it is checked, not just the top. An Entry compares by due step and then by
// id, while the queue's Set takes the id first.
constexpr int kCapacity = 64;
using Entry = std::pair<uint64_t, int>;  // due, id: the order the queue must keep

// Pops everything, in the queue's order.
template <int N>
std::vector<Entry> Drain(DueQueue<N>& queue) {
  std::vector<Entry> out;
  while (!queue.Empty()) {
    out.emplace_back(queue.TopDue(), queue.TopId());
    // Removing the top is the only way the loop advances, so a drained queue is left empty.
    queue.Remove(queue.TopId());
  }
  return out;
}

struct OrderCase {
  const char* what;
  std::vector<Entry> sets;  // applied in this order; a later Set of an id moves it
  std::vector<int> removed;
  std::vector<Entry> expected;
};

TEST(DueQueueTest, KeepsStepThenIdOrder) {
  // The far steps need more than 32 bits: cut to 32, 2^47 would read as 0 and 2^47 - 1 as
  // 4294967295, which would swap the two.
  const OrderCase cases[] = {
      {"equal steps come out by id",
       {{5, 9}, {5, 2}, {5, 7}, {5, 0}},
       {},
       {{5, 0}, {5, 2}, {5, 7}, {5, 9}}},
      {"earlier step first whatever the id",
       {{9, 1}, {3, 8}, {6, 4}},
       {},
       {{3, 8}, {6, 4}, {9, 1}}},
      {"moved later", {{1, 1}, {2, 2}, {3, 3}, {10, 1}}, {}, {{2, 2}, {3, 3}, {10, 1}}},
      {"moved earlier", {{4, 1}, {5, 2}, {6, 3}, {0, 3}}, {}, {{0, 3}, {4, 1}, {5, 2}}},
      {"removed from the middle",
       {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}},
       {3, 1},
       {{2, 2}, {4, 4}, {5, 5}}},
      {"removing an id not queued changes nothing", {{2, 6}}, {5, 6, 6}, {}},
      {"the last entry removed", {{1, 1}, {2, 2}}, {2}, {{1, 1}}},
      {"far steps",
       {{uint64_t{1} << 47, 3}, {(uint64_t{1} << 47) - 1, 63}},
       {},
       {{(uint64_t{1} << 47) - 1, 63}, {uint64_t{1} << 47, 3}}},
  };
  for (const OrderCase& c : cases) {
    SCOPED_TRACE(c.what);
    DueQueue<kCapacity> queue;
    for (const Entry& e : c.sets) {
      queue.Set(e.second, e.first);
    }
    for (int id : c.removed) {
      queue.Remove(id);
    }
    // Read before Drain empties the queue. Moved ids count once: "moved later" makes four Set
    // calls on three ids and expects 3.
    EXPECT_EQ(queue.Size(), static_cast<int>(c.expected.size()));
    EXPECT_EQ(Drain(queue), c.expected);
  }
}

// Random queuing, moving and removing, checked against an ordered set after every change.
TEST(DueQueueTest, MatchesAnOrderedSetThroughRandomChanges) {
  for (uint32_t seed = 1; seed <= 20; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    auto between = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    DueQueue<kCapacity> queue;
    std::set<Entry> model;
    // The due step of each id, or -1 when it is not queued; signed, because 0 is a valid step.
    std::vector<int64_t> dueOf(kCapacity, -1);
    for (int op = 0; op < 3000; ++op) {
      const int id = between(0, kCapacity - 1);
      const int kind = between(0, 9);
      if (kind < 6) {
        // Even seeds draw from steps 0 to 8 for 64 ids, so ties are frequent and the id decides;
        // odd seeds spread out to 100000.
        const auto due = static_cast<uint64_t>(between(0, seed % 2 == 0 ? 8 : 100000));
        // The set is keyed by due and id together, so a move must erase the old pair or the id
        // would be in the model twice.
        if (dueOf[id] >= 0) {
          model.erase({static_cast<uint64_t>(dueOf[id]), id});
        }
        model.insert({due, id});
        dueOf[id] = static_cast<int64_t>(due);
        queue.Set(id, due);
      } else if (kind < 8) {
        if (dueOf[id] >= 0) {
          model.erase({static_cast<uint64_t>(dueOf[id]), id});
        }
        dueOf[id] = -1;
        // Called even when the id is not queued, which must change nothing.
        queue.Remove(id);
      } else if (!model.empty()) {
        // A copy, since its id is still needed after the erase.
        const Entry top = *model.begin();
        ASSERT_EQ(queue.TopDue(), top.first);
        ASSERT_EQ(queue.TopId(), top.second);
        model.erase(model.begin());
        dueOf[top.second] = -1;
        queue.Remove(queue.TopId());
      }
      ASSERT_EQ(queue.Size(), static_cast<int>(model.size()));
      ASSERT_EQ(queue.Holds(id), dueOf[id] >= 0);
      if (dueOf[id] >= 0) {
        ASSERT_EQ(queue.DueOf(id), static_cast<uint64_t>(dueOf[id]));
      }
      if (!model.empty()) {
        ASSERT_EQ(queue.TopDue(), model.begin()->first);
        ASSERT_EQ(queue.TopId(), model.begin()->second);
      }
    }
    EXPECT_EQ(Drain(queue), std::vector<Entry>(model.begin(), model.end()));
    // The drain left the queue empty, so Clear needs a new entry to drop.
    queue.Set(3, 1);
    queue.Clear();
    EXPECT_TRUE(queue.Empty());
    EXPECT_FALSE(queue.Holds(3));
  }
}

}  // namespace
}  // namespace taktor::engine
