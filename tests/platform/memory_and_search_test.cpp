/*
 * Checks the DOS-like memory limit, the wildcard rules, the directory search and the packed file
 * time. The memory test counts allocations against a capacity set for it and lifts that again at
 * its end. The search tests collect the names that FindFirst and FindNext deliver from a scratch
 * directory and compare them as sets, because the order of directory entries is not fixed.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <set>

#include "platform/directory_search.h"
#include "platform/headless_backend.h"
#include "platform/memory_blocks.h"
#include "support/test_support.h"

using namespace platform;

// DosAllocate counts in units of 16 bytes: 50 take 800 of the 1000 bytes, leaving 200. Then 13
// units (208 bytes) are refused and 12 (192 bytes) fit.
TEST(MemoryBlocks, CapacityLimitsAllocation) {
  StartHeadless();
  SetMemoryCapacity(1000);
  EXPECT_EQ(LargestFreeBlockBytes(), 1000u);
  void* a = DosAllocate(50);  // 800 bytes
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(LargestFreeBlockBytes(), 200u);
  EXPECT_EQ(DosAllocate(13), nullptr);  // 208 bytes do not fit
  void* b = DosAllocate(12);
  EXPECT_NE(b, nullptr);
  DosFree(a);
  DosFree(b);
  EXPECT_EQ(LargestFreeBlockBytes(), 1000u);
  SetMemoryCapacity(0);
  EXPECT_EQ(DosAllocate(1), nullptr);
  // The capacity is shared by the whole process, so a limit left behind would reach later tests.
  ResetMemoryCapacity();
  EXPECT_GT(LargestFreeBlockBytes(), 1u << 30);
}

TEST(Wildcards, DosMeaning) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"*.*", "README", true},     {"*.*", ".hidden", true},   {"*.*", "a.b.c", true},
      {"*.txt", "notes.TXT", true}, {"*.txt", "notes.txt.bak", false}, {"?.c", "a.c", true},
      {"?.c", "ab.c", false},      {"a?c", "abc", true},       {"data.*", "data", true},
      {"data.*", "data.log", true}, {"DEBU_ZEP.LOG", "debu_zep.log", true}, {"x*", "y", false},
  };
  // "*.*" matches names without a dot as well, and "data.*" matches plain "data"; a Unix-style
  // match would refuse both.
  for (const Case& c : cases) EXPECT_EQ(WildcardMatch(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

TEST(DirectorySearch, AttributeMaskAndEntries) {
  StartHeadless();
  testsupport::ScopedTempDir dir;
  mkdir("sub", 0755);
  testsupport::WriteFileBytes("a.txt", "12345");
  testsupport::WriteFileBytes(".secret", "x");
  auto names = [](std::string_view mask, std::uint8_t attr) {
    std::set<std::string> found;
    SearchRec rec;
    // A result of 0 means that rec holds an entry; anything else ends the search.
    for (int r = FindFirst(mask, attr, rec); r == 0; r = FindNext(rec)) found.insert(rec.name);
    return found;
  };
  EXPECT_EQ(names("*.*", 0), (std::set<std::string>{"a.txt"}));
  EXPECT_EQ(names("*.*", AttrHidden), (std::set<std::string>{"a.txt", ".secret"}));
  // The attributes add to the plain files and do not filter them: "a.txt" stays in, while
  // ".secret" is left out because AttrHidden is not asked for.
  EXPECT_EQ(names("*.*", AttrDirectory), (std::set<std::string>{".", "..", "sub", "a.txt"}));
  EXPECT_EQ(names("sub\\*.*", AttrDirectory), (std::set<std::string>{".", ".."}));
  // Names that hold a backslash are found as they stand, inside such a directory too.
  mkdir("back\\slash", 0755);
  testsupport::WriteFileBytes("back\\slash/in.txt", "1");
  EXPECT_EQ(names("back\\slash", AttrDirectory), (std::set<std::string>{"back\\slash"}));
  EXPECT_EQ(names(dir.path + "/back\\slash/*.*", 0), (std::set<std::string>{"in.txt"}));

  SearchRec rec;
  ASSERT_EQ(FindFirst("A.TXT", 0x2F, rec), 0);
  EXPECT_EQ(rec.name, "a.txt");
  EXPECT_EQ(rec.size, 5);
  EXPECT_EQ(rec.attr & AttrDirectory, 0);
  EXPECT_NE(FindFirst("nothing*.zz", 0x2F, rec), 0);
  // A missing folder has its own code, 3, unlike a pattern that matches nothing.
  EXPECT_EQ(FindFirst("nodir/*.*", 0x2F, rec), 3);
}

TEST(DirectorySearch, PackedTimeRoundTrips) {
  DateTime dt{1996, 12, 7, 14, 5, 8};
  DateTime back = UnpackTime(PackTime(dt));
  EXPECT_EQ(back.year, 1996);
  EXPECT_EQ(back.month, 12);
  EXPECT_EQ(back.day, 7);
  EXPECT_EQ(back.hour, 14);
  EXPECT_EQ(back.min, 5);
  EXPECT_EQ(back.sec, 8);
}
