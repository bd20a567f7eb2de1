// Paths as the directory browser builds and takes them apart: '/' between folder and name, the
// root keeping its '/'.
#pragma once

#include <string>

namespace taktor::player {

// "/a" + "b" = "/a/b"; "/" + "b" = "/b"; "/a/" + "b" = "/a/b".
std::string JoinPath(const std::string& folder, const std::string& name);
// `folder` without trailing '/' ("/" stays "/").
std::string WithoutTrailingSlash(std::string folder);
// The text before the last '/' ("/" for a file in the root; "" when there is no '/').
std::string FolderOf(const std::string& path);
// The text after the last '/'.
std::string NameOf(const std::string& path);
// A song path of a queue file in `queueFolder`: a relative one that names a file beside the
// queue file becomes that file's path; any other stays as written.
std::string SongBesideQueueFile(const std::string& queueFolder, const std::string& song);

}  // namespace taktor::player
