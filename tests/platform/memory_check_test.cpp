// The writability check on stack, heap, read-only data and pages of chosen protection.
#include "platform/memory_check.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <memory>

namespace taktor::platform {
namespace {

// Asks IsWritablePointer about ranges whose protection the tests arrange themselves with mmap,
// mprotect and munmap, and about ordinary stack, heap and constant memory. The rule throughout is
// that a range counts as writable only when all its bytes are, so many ranges differ from a good
// one by a single byte. PagesTest carves one mapping into neighbouring pages for a table of such
// ranges. The other tests build their own memory, and one changes it between questions to see that
// the answers follow.
const char kReadOnlyData[] = "read-only data";

// Three pages: read-write, unmapped, read-only; and a read-write page after them.
class PagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    page_ = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    // One mapping is made first and then carved up, so that the four pages are sure to be
    // neighbours.
    void* base =
        mmap(nullptr, 4 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(base, MAP_FAILED);
    // Stored before the next assertions: TearDown runs even when SetUp fails, and needs the
    // address to release the pages.
    base_ = static_cast<char*>(base);
    ASSERT_EQ(munmap(base_ + page_, page_), 0);
    ASSERT_EQ(mprotect(base_ + 2 * page_, page_, PROT_READ), 0);
  }
  void TearDown() override {
    if (base_ == nullptr) {
      return;
    }
    // The second page is left out. It was given back in SetUp, and something else in the process
    // may have been mapped there since.
    munmap(base_, page_);
    munmap(base_ + 2 * page_, 2 * page_);
  }
  // Page(i) - 1 is therefore the last byte of the page before.
  char* Page(int i) const { return base_ + static_cast<size_t>(i) * page_; }

  size_t page_ = 0;
  char* base_ = nullptr;
};

TEST_F(PagesTest, EveryByteMustLieInWritableMemory) {
  struct Case {
    const char* what;
    const void* p;
    size_t size;
    bool writable;
  };
  // Ranges crossing a border are tried in both directions: from writable into the hole, and from
  // read-only into writable, where a look at the end alone would say yes.
  const Case cases[] = {
      {"whole read-write page", Page(0), page_, true},
      {"last byte of the read-write page", Page(1) - 1, 1, true},
      {"read-write page and one byte beyond", Page(0), page_ + 1, false},
      {"unmapped page", Page(1), 1, false},
      {"read-only page", Page(2), 4, false},
      {"last byte of the read-only page", Page(3) - 1, 1, false},
      {"read-only into read-write", Page(3) - 1, 2, false},
      {"read-write page after them", Page(3), page_, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsWritablePointer(c.p, c.size), c.writable) << c.what;
  }
}

TEST(MemoryCheckTest, RangeOverTwoAdjacentWritableMappings) {
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  void* base = mmap(nullptr, 3 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(base, MAP_FAILED);
  char* first = static_cast<char*>(base);
  // Closing the third page makes sure that the byte after the second one is not writable, whatever
  // the system has mapped behind this block.
  ASSERT_EQ(mprotect(first + 2 * page, page, PROT_NONE), 0);
  // A shared mapping in place of the second page: a mapping of its own, right after the first.
  ASSERT_NE(mmap(first + page, page, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS | MAP_FIXED,
                 -1, 0),
            MAP_FAILED);
  EXPECT_TRUE(IsWritablePointer(first, 2 * page));
  // The smallest range over the border: the last byte of the first mapping and the first byte of
  // the second.
  EXPECT_TRUE(IsWritablePointer(first + page - 1, 2));
  EXPECT_FALSE(IsWritablePointer(first + page, page + 1)) << "one byte beyond the second";
  // One call releases all three pages, since munmap works on an address range and not on single
  // mappings.
  munmap(first, 3 * page);
}

// Ranges seen before are answered from what the last reading of the table found; memory that
// has gone since must still be refused, and memory mapped later found.
TEST(MemoryCheckTest, AnswersFollowMappingsThatComeAndGo) {
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  void* base = mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(base, MAP_FAILED);
  char* first = static_cast<char*>(base);
  ASSERT_TRUE(IsWritablePointer(first, 2 * page));
  ASSERT_EQ(munmap(first + page, page), 0);
  EXPECT_TRUE(IsWritablePointer(first, page)) << "the page that stayed";
  EXPECT_FALSE(IsWritablePointer(first, 2 * page)) << "a range into the page that went";
  EXPECT_FALSE(IsWritablePointer(first + page, 1));
  // MAP_FIXED puts the new page at the very address that was just refused, so an outdated refusal
  // would show.
  ASSERT_NE(mmap(first + page, page, PROT_READ | PROT_WRITE,
                 MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0),
            MAP_FAILED);
  EXPECT_TRUE(IsWritablePointer(first + page, page)) << "mapped again";
  ASSERT_EQ(munmap(first, 2 * page), 0);
  EXPECT_FALSE(IsWritablePointer(first, 1)) << "both gone";
}

// The guard page below a thread's stack is mapped, but not writable.
TEST(MemoryCheckTest, GuardPageOfAThreadStack) {
  // The defaults are the opposite of what the test expects, so a value the thread never wrote
  // fails the test.
  struct Result {
    bool stack = false, lastGuardByte = true, acrossTheGuard = true, wholeGuard = true;
    bool read = false;
  } result;
  pthread_attr_t attr;
  ASSERT_EQ(pthread_attr_init(&attr), 0);
  ASSERT_EQ(pthread_attr_setguardsize(&attr, static_cast<size_t>(sysconf(_SC_PAGESIZE))), 0);
  pthread_t thread;
  // Without captures the lambda converts to the plain function pointer that pthread_create takes;
  // the results travel through the user pointer.
  auto body = [](void* user) -> void* {
    auto* r = static_cast<Result*>(user);
    pthread_attr_t own;
    if (pthread_getattr_np(pthread_self(), &own) != 0) {
      return nullptr;
    }
    void* low = nullptr;
    size_t size = 0;
    size_t guard = 0;
    // The lowest stack address comes back here, and the guard is taken to lie directly below it,
    // from stack - guard to stack - 1.
    if (pthread_attr_getstack(&own, &low, &size) == 0 &&
        pthread_attr_getguardsize(&own, &guard) == 0 && guard > 0) {
      char* stack = static_cast<char*>(low);
      r->stack = IsWritablePointer(stack, 64);
      r->lastGuardByte = IsWritablePointer(stack - 1, 1);
      r->acrossTheGuard = IsWritablePointer(stack - 1, 2);
      r->wholeGuard = IsWritablePointer(stack - guard, guard);
      r->read = true;
    }
    pthread_attr_destroy(&own);
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attr, body, &result), 0);
  // The join must come before the results are read: it ends the thread's access to them and makes
  // its writes visible here.
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
  ASSERT_TRUE(result.read);
  EXPECT_TRUE(result.stack);
  EXPECT_FALSE(result.lastGuardByte);
  EXPECT_FALSE(result.acrossTheGuard);
  EXPECT_FALSE(result.wholeGuard);
}

TEST(MemoryCheckTest, OrdinaryMemory) {
  char stack[64];
  auto heap = std::make_unique<uint32_t[]>(1000);
  EXPECT_TRUE(IsWritablePointer(stack, sizeof stack));
  EXPECT_TRUE(IsWritablePointer(heap.get(), 1000 * sizeof(uint32_t)));
  EXPECT_FALSE(IsWritablePointer("a string literal", 4));
  EXPECT_FALSE(IsWritablePointer(kReadOnlyData, sizeof kReadOnlyData));
  // Null is refused for any size, even 0, while a valid address with size 0 is accepted below.
  EXPECT_FALSE(IsWritablePointer(nullptr, 4));
  EXPECT_FALSE(IsWritablePointer(nullptr, 0));
  EXPECT_TRUE(IsWritablePointer(stack, 0)) << "nothing to write";
  // With 64-bit addresses, start plus 64 wraps around to 55, so an end computed by plain addition
  // would lie below the start.
  EXPECT_FALSE(IsWritablePointer(reinterpret_cast<const void*>(UINTPTR_MAX - 8), 64))
      << "a range that wraps around";
  EXPECT_FALSE(IsWritablePointer(stack, SIZE_MAX)) << "a size that wraps the address around";
  // Here start plus size wraps to exactly the address of stack, one below the start.
  EXPECT_FALSE(IsWritablePointer(stack + 1, SIZE_MAX));
}

}  // namespace
}  // namespace taktor::platform
