// The directory browser's places: the mount table and /sys of a test folder give one place of
// each kind, the system's own mounts stay out, and the machine's real table gives a sound list.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "player/core/browser/places.h"
#include "tests/platform/temp_folder.h"

namespace taktor::player {
namespace {

namespace fs = std::filesystem;
using test::TempFolder;
using test::WriteText;

// A /sys/block with a fixed disk sda, a USB stick sdb, an SD card, a floppy and a CD drive, and
// a /dev/disk/by-label naming the stick.
struct FakeSystem {
  FakeSystem() {
    const fs::path block = fs::path(root.Path()) / "sys/block";
    for (const char* part : {"sda/sda1", "sda/sda2", "sdb/sdb1", "mmcblk0/mmcblk0p1",
                             "mmcblk1/mmcblk1p1", "fd0", "sr0"}) {
      fs::create_directories(block / part);
    }
    fs::create_directories(block / "mmcblk0/device");
    fs::create_directories(block / "mmcblk1/device");
    WriteText((block / "sda/removable").string(), "0\n");
    WriteText((block / "sdb/removable").string(), "1\n");
    WriteText((block / "mmcblk0/removable").string(), "0\n");
    WriteText((block / "mmcblk0/device/type").string(), "SD\n");
    WriteText((block / "mmcblk1/removable").string(), "0\n");
    WriteText((block / "mmcblk1/device/type").string(), "MMC\n");
    fs::create_directories(root.File("by-label"));
    fs::create_symlink("../../sdb1", root.File("by-label/MY\\x20STICK"));
    fs::create_symlink("../../sda1", root.File("by-label/system"));
    sources.mountTable = root.File("mounts");
    sources.sysRoot = root.File("sys");
    sources.byLabel = root.File("by-label");
  }
  void Mounts(const std::string& table) const { WriteText(sources.mountTable, table); }

  TempFolder root;
  PlaceSources sources;
};

TEST(Places, EachKindFromTheMountTableAndSys) {
  struct Case {
    const char* line;
    const char* path;
    const char* label;
    PlaceKind kind;
  };
  const Case cases[] = {
      {"/dev/sdb1 /media/u/STICK vfat rw 0 0", "/media/u/STICK", "MY STICK", kRemovablePlace},
      {"/dev/sda2 /data ext4 rw 0 0", "/data", "data", kFixedPlace},
      {"/dev/mmcblk0p1 /media/sd exfat rw 0 0", "/media/sd", "sd", kRemovablePlace},
      {"/dev/mmcblk1p1 /emmc ext4 rw 0 0", "/emmc", "emmc", kFixedPlace},
      {"/dev/fd0 /mnt/floppy vfat rw 0 0", "/mnt/floppy", "floppy", kRemovablePlace},
      {"/dev/sr0 /media/cd iso9660 ro 0 0", "/media/cd", "cd", kOpticalPlace},
      {"/dev/sr0 /media/dvd udf ro 0 0", "/media/dvd", "dvd", kOpticalPlace},
      {"server:/export /mnt/nfs nfs4 rw 0 0", "/mnt/nfs", "nfs", kNetworkPlace},
      {"//srv/share /mnt/smb cifs rw 0 0", "/mnt/smb", "smb", kNetworkPlace},
      {"//srv/share /mnt/smb3 smb3 rw 0 0", "/mnt/smb3", "smb3", kNetworkPlace},
      {"u@host:/x /mnt/ssh fuse.sshfs rw 0 0", "/mnt/ssh", "ssh", kNetworkPlace},
      {"remote:bucket /mnt/cloud fuse.mycloudfs rw 0 0", "/mnt/cloud", "cloud", kNetworkPlace},
      {"tmpfs /tmp tmpfs rw 0 0", "/tmp", "tmp", kRamPlace},
      {"none /mnt/ram ramfs rw 0 0", "/mnt/ram", "ram", kRamPlace},
      {"/dev/sda2 /mnt/my\\040disk ext4 rw 0 0", "/mnt/my disk", "my disk", kFixedPlace},
      {"weird /mnt/what unknownfs rw 0 0", "/mnt/what", "what", kRemovablePlace},
  };
  FakeSystem system;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    system.Mounts(std::string("/dev/sda1 / ext4 rw 0 0\n") + c.line + "\n");
    const std::vector<Place> places = ListPlaces(system.sources);
    ASSERT_EQ(places.size(), 2u);
    EXPECT_EQ(places[0].path, "/");
    EXPECT_EQ(places[0].label, "system") << "the root's volume label";
    EXPECT_EQ(places[0].kind, kFixedPlace);
    EXPECT_EQ(places[1].path, c.path);
    EXPECT_EQ(places[1].label, c.label);
    EXPECT_EQ(places[1].kind, c.kind);
  }
}

TEST(Places, RootHomeThenVolumesWithoutTheSystemsOwnMounts) {
  FakeSystem system;
  system.Mounts(
      "/dev/sda1 / ext4 rw 0 0\n"
      "proc /proc proc rw 0 0\n"
      "sysfs /sys sysfs rw 0 0\n"
      "cgroup2 /sys/fs/cgroup cgroup2 rw 0 0\n"
      "devpts /dev/pts devpts rw 0 0\n"
      "tmpfs /run tmpfs rw 0 0\n"
      "tmpfs /run/user/1000 tmpfs rw 0 0\n"
      "/dev/loop0 /snap/core/1 squashfs ro 0 0\n"
      "/dev/sdb1 /run/media/u/STICK vfat rw 0 0\n"
      "/dev/sda2 /home ext4 rw 0 0\n"
      "server:/old /mnt/nfs nfs rw 0 0\n"
      "server:/new /mnt/nfs nfs4 rw 0 0\n");
  system.sources.home = "/home/u/";
  const std::vector<Place> places = ListPlaces(system.sources);
  std::vector<std::string> paths;
  for (const Place& p : places) {
    paths.push_back(p.path);
  }
  EXPECT_EQ(paths,
            (std::vector<std::string>{"/", "/home/u", "/run/media/u/STICK", "/home", "/mnt/nfs"}));
  EXPECT_EQ(places[1].label, "u");
  EXPECT_EQ(places[1].kind, kFixedPlace) << "the kind of /home's volume";
  EXPECT_EQ(places[2].kind, kRemovablePlace) << "media the desktop mounted under /run/media";
  EXPECT_EQ(places[4].kind, kNetworkPlace) << "a mount point listed twice counts once";

  system.Mounts("tmpfs / tmpfs rw 0 0\n");
  system.sources.home = "/";
  const std::vector<Place> live = ListPlaces(system.sources);
  ASSERT_EQ(live.size(), 1u) << "a home folder that is the root is not listed twice";
  EXPECT_EQ(live[0].kind, kRamPlace);
  EXPECT_EQ(live[0].label, "/");
}

TEST(Places, AFolderBelongsToThePlaceWithTheLongestPathAboveIt) {
  const std::vector<Place> places = {
      {"/", "/", kFixedPlace}, {"/home/u", "u", kFixedPlace}, {"/media", "media", kFixedPlace}};
  struct Case {
    const char* folder;
    int place;
  };
  for (const Case& c : {Case{"/home/u/songs", 1}, Case{"/home/u", 1}, Case{"/home/user2", 0},
                        Case{"/media/x", 2}, Case{"/mediax", 0}, Case{"/", 0}}) {
    EXPECT_EQ(PlaceOf(places, c.folder), c.place) << c.folder;
  }
  EXPECT_EQ(PlaceOf({}, "/x"), -1);
}

// The machine's own mount table: the root first, the home folder next, no pseudo file system
// and no mount of the system's own folders, every place an existing folder.
TEST(Places, TheMachinesRealTable) {
  PlaceSources sources;
  sources.home = "/root-of-no-one";
  const std::vector<MountEntry> table = ReadMountTable(sources.mountTable);
  ASSERT_FALSE(table.empty()) << "the process's mount table is readable";
  const std::vector<Place> places = ListPlaces(sources);
  ASSERT_GE(places.size(), 2u);
  EXPECT_EQ(places[0].path, "/");
  EXPECT_EQ(places[1].path, "/root-of-no-one") << "the home folder, whatever it is";
  for (size_t i = 2; i < places.size(); ++i) {
    const Place& p = places[i];
    SCOPED_TRACE(p.path);
    EXPECT_FALSE(p.path.starts_with("/proc") || p.path.starts_with("/sys") ||
                 p.path.starts_with("/dev"));
    EXPECT_GE(p.kind, kRemovablePlace);
    EXPECT_LE(p.kind, kRamPlace);
    EXPECT_FALSE(p.label.empty());
    bool inTable = false;
    for (const MountEntry& m : table) {
      inTable = inTable || (m.mountPoint == p.path && !IsPseudoFileSystem(m.type));
    }
    EXPECT_TRUE(inTable);
  }
}

}  // namespace
}  // namespace taktor::player
