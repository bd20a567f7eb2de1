/*
 * Turns the system's mount table into the list of places a user can start browsing from. Each line
 * is split and decoded, then filtered by file system type and mount point; what remains gets a
 * kind from its type or its disk's entry in sysfs, and a label from the by-label links. The root
 * is kept apart from the other volumes during the pass, because it always comes first and lends
 * its kind to a home folder that no other volume holds. Nothing is cached, so each call reads the
 * system anew.
 */
#include "player/core/browser/places.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>

#include "player/core/browser/folder_paths.h"

namespace taktor::player {
namespace {

namespace fs = std::filesystem;

// Compared as whole names: "fuse.portal" leaves other "fuse." types alone. The array size must
// equal the number of names, since spare elements would be empty and match an empty type.
constexpr std::array<std::string_view, 24> kPseudoTypes = {
    "proc",       "sysfs",  "devtmpfs",  "devpts",  "cgroup",      "cgroup2",
    "securityfs", "pstore", "bpf",       "debugfs", "tracefs",     "configfs",
    "fusectl",    "mqueue", "hugetlbfs", "autofs",  "binfmt_misc", "efivarfs",
    "rpc_pipefs", "nsfs",   "selinuxfs", "nfsd",    "squashfs",    "fuse.portal"};

constexpr std::array<std::string_view, 20> kNetworkTypes = {"nfs",
                                                            "nfs4",
                                                            "cifs",
                                                            "smb3",
                                                            "smbfs",
                                                            "ncpfs",
                                                            "afs",
                                                            "9p",
                                                            "ceph",
                                                            "glusterfs",
                                                            "davfs",
                                                            "sshfs",
                                                            "fuse.sshfs",
                                                            "fuse.rclone",
                                                            "fuse.s3fs",
                                                            "fuse.curlftpfs",
                                                            "fuse.glusterfs",
                                                            "fuse.davfs2",
                                                            "fuse.gvfsd-fuse",
                                                            "fuse.afpfs"};

// Folders whose mounts belong to the system, not to the user; removable media mounted by the
// desktop under /run/media stay.
bool IsSystemMountPoint(const std::string& point) {
  for (std::string_view top : {"/proc", "/sys", "/dev", "/run", "/snap"}) {
    // The added '/' keeps the match to whole path components: "/dev/shm" belongs to the system,
    // "/devices" does not.
    if (point == top || point.starts_with(std::string(top) + "/")) {
      return !point.starts_with("/run/media/");
    }
  }
  return false;
}

bool IsOctal(char c) {
  return c >= '0' && c <= '7';
}

std::string DecodeOctalEscapes(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // All three digits must be present, otherwise the backslash is copied as it is. "\040" becomes
    // character 32, a blank. Decoded characters are not scanned again, so "\134040" yields the
    // text "\040" and not a blank.
    if (text[i] == '\\' && i + 3 < text.size() && IsOctal(text[i + 1]) && IsOctal(text[i + 2]) &&
        IsOctal(text[i + 3])) {
      out += static_cast<char>(std::stoi(text.substr(i + 1, 3), nullptr, 8));
      i += 3;
    } else {
      out += text[i];
    }
  }
  return out;
}

// udev writes the unsafe bytes of a label as \xNN.
std::string DecodeHexEscapes(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // For "\x20" the two digits give 32, a blank. The casts matter because isxdigit is undefined
    // for negative char values.
    if (text.compare(i, 2, "\\x") == 0 && i + 3 < text.size() &&
        std::isxdigit(static_cast<unsigned char>(text[i + 2])) &&
        std::isxdigit(static_cast<unsigned char>(text[i + 3]))) {
      out += static_cast<char>(std::stoi(text.substr(i + 2, 2), nullptr, 16));
      i += 3;
    } else {
      out += text[i];
    }
  }
  return out;
}

// The line comes back without its newline, so callers can compare it with "1" directly; a file
// that cannot be opened gives an empty string.
std::string ReadFirstLine(const fs::path& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

// The device's name in /dev ("sdb1"), through the links of /dev/disk/by-uuid and the like.
std::string DeviceName(const std::string& device) {
  std::error_code error;
  fs::path path(device);
  // Resolving the link gives the kernel's name, the one sysfs uses: a link in /dev/mapper
  // typically leads to a name such as "dm-0". If resolving fails, the link's own name is kept.
  if (fs::is_symlink(path, error)) {
    const fs::path resolved = fs::canonical(path, error);
    if (!error) {
      path = resolved;
    }
  }
  return path.filename().string();
}

// The disk in `sysRoot`/block that `name` is, or holds `name` as a partition; empty when none.
std::string DiskOf(const std::string& name, const std::string& sysRoot) {
  std::error_code error;
  const fs::path block = fs::path(sysRoot) / "block";
  if (name.empty()) {
    return {};
  }
  // A whole disk has its own folder in block. A partition's folder lies inside its disk's, so
  // "sdb1" is found as block/sdb/sdb1 and gives "sdb".
  if (fs::is_directory(block / name, error)) {
    return name;
  }
  for (const fs::directory_entry& disk : fs::directory_iterator(block, error)) {
    if (fs::is_directory(disk.path() / name, error)) {
      return disk.path().filename().string();
    }
  }
  return {};
}

// The fallback for sources that have no entry in sysfs's block folder, such as a zfs dataset or an
// overlay. It is asked only after the disk lookup has failed, so a vfat stick with a known disk is
// still judged by its "removable" flag.
bool IsLocalDiskType(const std::string& type) {
  for (std::string_view t :
       {"ext2", "ext3", "ext4", "xfs", "btrfs", "zfs", "f2fs", "jfs", "reiserfs", "overlay", "vfat",
        "exfat", "ntfs", "ntfs3", "fuseblk", "hfsplus", "nilfs2", "bcachefs"}) {
    if (type == t) {
      return true;
    }
  }
  return false;
}

std::string LastName(const std::string& path) {
  if (path == "/") {
    return "/";
  }
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string LabelOf(const MountEntry& mount, const std::string& byLabel) {
  const std::string name = DeviceName(mount.device);
  std::error_code error;
  if (!mount.device.starts_with("/dev/")) {
    return {};
  }
  // The links are named after the labels and point to the devices, so the search runs backwards:
  // the link whose target ends in the device's name supplies the label. A missing by-label folder
  // makes the loop empty, and the caller falls back to the path's last name.
  for (const fs::directory_entry& link : fs::directory_iterator(byLabel, error)) {
    std::error_code linkError;
    const fs::path target = fs::read_symlink(link.path(), linkError);
    if (!linkError && target.filename().string() == name) {
      return DecodeHexEscapes(link.path().filename().string());
    }
  }
  return {};
}

}  // namespace

std::vector<MountEntry> ReadMountTable(const std::string& path) {
  std::vector<MountEntry> entries;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    MountEntry entry;
    // Fields are split before decoding, because a decoded mount point may itself contain blanks. A
    // line with fewer than three fields is dropped.
    if (fields >> entry.device >> entry.mountPoint >> entry.type) {
      entry.device = DecodeOctalEscapes(entry.device);
      entry.mountPoint = WithoutTrailingSlash(DecodeOctalEscapes(entry.mountPoint));
      entries.push_back(entry);
    }
  }
  return entries;
}

bool IsPseudoFileSystem(const std::string& type) {
  return std::find(kPseudoTypes.begin(), kPseudoTypes.end(), type) != kPseudoTypes.end();
}

// The order of the tests matters: types that settle the kind alone come first, then the disk, and
// the list of local types last. A FUSE source such as "nas:/music" counts as network, while one
// starting with '/' goes on to the disk lookup, since a local path may also contain a colon. A
// volume that nothing identifies ends up removable.
PlaceKind KindOfMount(const MountEntry& mount, const std::string& sysRoot) {
  const std::string& type = mount.type;
  if (type == "iso9660" || type == "udf") {
    return kOpticalPlace;
  }
  if (type == "tmpfs" || type == "ramfs") {
    return kRamPlace;
  }
  if (std::find(kNetworkTypes.begin(), kNetworkTypes.end(), type) != kNetworkTypes.end()) {
    return kNetworkPlace;
  }
  // Another FUSE file system reached over the network names its source "host:folder".
  if (type.starts_with("fuse.") && mount.device.find(':') != std::string::npos &&
      !mount.device.starts_with("/")) {
    return kNetworkPlace;
  }
  const std::string disk = DiskOf(DeviceName(mount.device), sysRoot);
  if (!disk.empty()) {
    const fs::path at = fs::path(sysRoot) / "block" / disk;
    if (disk.starts_with("sr")) {
      return kOpticalPlace;
    }
    if (disk.starts_with("fd")) {
      return kRemovablePlace;
    }
    if (ReadFirstLine(at / "removable") == "1") {
      return kRemovablePlace;
    }
    // An SD card is told from soldered eMMC storage, which shares the "mmcblk" names, by its
    // device type.
    if (disk.starts_with("mmcblk") && ReadFirstLine(at / "device" / "type") == "SD") {
      return kRemovablePlace;
    }
    return kFixedPlace;
  }
  return IsLocalDiskType(type) ? kFixedPlace : kRemovablePlace;
}

int PlaceOf(const std::vector<Place>& places, const std::string& folder) {
  int best = -1;
  size_t bestLength = 0;
  for (size_t i = 0; i < places.size(); ++i) {
    const std::string& p = places[i].path;
    // The character after the prefix must be '/', so "/mnt/ab" is not held by "/mnt/a". The root
    // needs its own test because its path already ends in that '/'.
    const bool holds =
        folder == p || p == "/" ||
        (folder.starts_with(p) && folder.size() > p.size() && folder[p.size()] == '/');
    if (holds && (best < 0 || p.size() > bestLength)) {
      best = static_cast<int>(i);
      bestLength = p.size();
    }
  }
  return best;
}

std::vector<Place> ListPlaces(const PlaceSources& sources) {
  std::vector<Place> volumes;
  PlaceKind rootKind = kFixedPlace;
  std::string rootLabel = "/";
  for (const MountEntry& mount : ReadMountTable(sources.mountTable)) {
    if (IsPseudoFileSystem(mount.type)) {
      continue;
    }
    if (mount.mountPoint == "/") {
      rootKind = KindOfMount(mount, sources.sysRoot);
      const std::string label = LabelOf(mount, sources.byLabel);
      rootLabel = label.empty() ? "/" : label;
      // The root never enters volumes. A later "/" line overwrites the kind and label of an
      // earlier one, so the last one counts here too.
      continue;
    }
    if (IsSystemMountPoint(mount.mountPoint)) {
      continue;
    }
    // A later mount hides the earlier one at the same point, so the old entry goes and the new one
    // takes its position at the end.
    std::erase_if(volumes, [&](const Place& p) { return p.path == mount.mountPoint; });
    Place place{mount.mountPoint, LabelOf(mount, sources.byLabel),
                KindOfMount(mount, sources.sysRoot)};
    if (place.label.empty()) {
      place.label = LastName(place.path);
    }
    volumes.push_back(place);
  }
  std::vector<Place> places;
  places.push_back({"/", rootLabel, rootKind});
  const std::string home = WithoutTrailingSlash(sources.home);
  // A home folder that is itself a mount point is already among the volumes and must not be listed
  // twice.
  if (!home.empty() && home != "/" &&
      std::none_of(volumes.begin(), volumes.end(),
                   [&](const Place& p) { return p.path == home; })) {
    // volumes lacks the root, so -1 means that the home folder lies on the root's file system.
    const int holder = PlaceOf(volumes, home);
    places.push_back({home, LastName(home), holder >= 0 ? volumes[holder].kind : rootKind});
  }
  places.insert(places.end(), volumes.begin(), volumes.end());
  return places;
}

}  // namespace taktor::player
