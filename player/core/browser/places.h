// The "drives" of the open dialog's directory browser on this system: the places of the file
// system a user starts from. They are the root, the home folder and each mounted volume of the
// mount table (pseudo file systems and the system's own mounts left out), each with its kind and
// a label. The sources are parameters so that a test can stand a folder in for them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace taktor::player {

// The kinds of the browser's pictures: 3 to 7 are places, 0 and 2 folders.
enum PlaceKind : uint16_t {
  kOpenFolder = 0,
  kClosedFolder = 2,
  kRemovablePlace = 3,  // USB stick, SD card, floppy; also a place whose kind nothing tells
  kFixedPlace = 4,
  kOpticalPlace = 5,  // CD or DVD (iso9660, udf)
  kNetworkPlace = 6,  // nfs, cifs, smb3, sshfs and the other network file systems
  kRamPlace = 7,      // tmpfs, ramfs
};

struct Place {
  std::string path;   // the mount point (or the home folder), without a trailing '/' except "/"
  std::string label;  // the volume label, else the last name of the path ("/" for the root)
  PlaceKind kind = kRemovablePlace;
};

struct PlaceSources {
  std::string mountTable = "/proc/self/mounts";
  std::string sysRoot = "/sys";
  std::string byLabel = "/dev/disk/by-label";
  std::string home;  // the home folder; empty: none is listed
};

// One line of the mount table, its octal escapes (\040 for a blank) decoded.
struct MountEntry {
  std::string device;
  std::string mountPoint;
  std::string type;
};

// The mount table's entries in its order; empty when it cannot be read.
std::vector<MountEntry> ReadMountTable(const std::string& path);

// True for file systems that hold no files of the user's (proc, sysfs, cgroup, devpts, ...).
bool IsPseudoFileSystem(const std::string& type);

// The kind of a mounted volume: from its file system type, else from its block device in
// `sysRoot`/block (the disk's "removable" flag; an SD card or a floppy is removable too).
PlaceKind KindOfMount(const MountEntry& mount, const std::string& sysRoot);

// The places in the order the browser lists them: "/", the home folder, then the mounted
// volumes in the mount table's order (a mount point listed twice counts once, its last entry).
// The root and the home folder take the kind of the volume that holds them.
std::vector<Place> ListPlaces(const PlaceSources& sources);

// The index of the place that holds `folder` (the one with the longest path that is `folder` or
// a folder above it), or -1.
int PlaceOf(const std::vector<Place>& places, const std::string& folder);

}  // namespace taktor::player
