#include "file_lookup.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <vector>

namespace d3dx_file {
namespace {

bool Exists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

bool SameNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The entry of `directory` that matches `name` ignoring case, or "".
std::string FindEntry(const std::string& directory, const std::string& name) {
    DIR* dir = opendir(directory.empty() ? "." : directory.c_str());
    if (!dir) return std::string();
    std::vector<std::string> matches;
    while (dirent* entry = readdir(dir)) {
        std::string candidate = entry->d_name;
        if (SameNoCase(candidate, name)) matches.push_back(candidate);
    }
    closedir(dir);
    if (matches.empty()) return std::string();
    return *std::min_element(matches.begin(), matches.end());
}

}  // namespace

std::string FindFile(const char* utf8Path) {
    if (!utf8Path || !*utf8Path) return std::string();
    std::string path = utf8Path;
    if (Exists(path)) return path;
    std::replace(path.begin(), path.end(), '\\', '/');
    if (Exists(path)) return path;

    // Component by component; repeated separators count as one.
    std::string found = path[0] == '/' ? "/" : "";
    size_t at = 0;
    while (at < path.size()) {
        size_t end = path.find('/', at);
        if (end == std::string::npos) end = path.size();
        std::string part = path.substr(at, end - at);
        at = end + 1;
        if (part.empty()) continue;
        std::string next = found + part;
        if (part == "." || part == ".." || Exists(next)) {
            found = next;
        } else {
            std::string entry = FindEntry(found, part);
            if (entry.empty()) return std::string();
            found += entry;
        }
        if (at <= path.size()) found += '/';
    }
    if (!found.empty() && found.back() == '/' && path.back() != '/') found.pop_back();
    return Exists(found) ? found : std::string();
}

}  // namespace d3dx_file
