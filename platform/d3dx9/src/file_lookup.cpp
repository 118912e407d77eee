/*
 * Turns code page 932 names into UTF-8, resolves paths that use '\' or differ in case against the
 * real file system, and reads regular files whole. FindFile first tries the path as written, then
 * with '\' turned into '/', then walks it component by component, asking FindEntry for a
 * case-insensitive directory match wherever a component is missing. ReadRegularFile opens without
 * blocking, checks type and size with fstat, and only then allocates and reads.
 */
#include "file_lookup.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <new>
#include <vector>

#include <win32_host.h>

namespace d3dx_file {
namespace {

bool Exists(const std::string& path) {
    struct stat info;
    // Any kind of entry counts, directories included, and stat follows symbolic links.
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
    // An empty directory means the current one; FindFile passes directories that end in '/'.
    DIR* dir = opendir(directory.empty() ? "." : directory.c_str());
    if (!dir) return std::string();
    std::vector<std::string> matches;
    while (dirent* entry = readdir(dir)) {
        std::string candidate = entry->d_name;
        if (SameNoCase(candidate, name)) matches.push_back(candidate);
    }
    closedir(dir);
    if (matches.empty()) return std::string();
    // Several entries can differ only in case. The byte-wise smallest wins, e.g. "Tiger.bmp"
    // before "tiger.bmp", so the order readdir returns does not matter.
    return *std::min_element(matches.begin(), matches.end());
}

}  // namespace

bool Utf8Name(const char* cp932, std::string* utf8) {
    utf8->clear();
    if (!cp932) return false;
    // Each code page 932 byte becomes at most three UTF-8 bytes (U+FFFD for a
    // stray byte): a buffer this long never cuts the name.
    const size_t length = std::strlen(cp932);
    // Checked before allocating, which keeps the 3 × length buffer bounded.
    if (length > kMaxPathBytes) return false;
    std::vector<char> out(3 * length + 1);
    host::Cp932ToUtf8(cp932, out.data(), out.size());
    size_t converted = std::strlen(out.data());
    // The converted form is checked again, since it can be longer than the input.
    if (converted > kMaxPathBytes) return false;
    utf8->assign(out.data(), converted);
    return true;
}

std::string FindFile(const char* utf8Path) {
    if (!utf8Path || !*utf8Path) return std::string();
    std::string path = utf8Path;
    if (Exists(path)) return path;
    // The try as written comes first, for names that really contain '\'.
    std::replace(path.begin(), path.end(), '\\', '/');
    if (Exists(path)) return path;

    // Component by component; repeated separators count as one.
    std::string found = path[0] == '/' ? "/" : "";
    size_t at = 0;
    // Trace for "data\Tiger.BMP" when only data/tiger.bmp exists: the path becomes
    // "data/Tiger.BMP", "data" exists and gives "data/", "Tiger.BMP" does not exist, so
    // FindEntry("data/", "Tiger.BMP") returns "tiger.bmp", and found is "data/tiger.bmp".
    while (at < path.size()) {
        size_t end = path.find('/', at);
        if (end == std::string::npos) end = path.size();
        std::string part = path.substr(at, end - at);
        at = end + 1;
        if (part.empty()) continue;
        std::string next = found + part;
        // "." and ".." are kept without a directory lookup.
        if (part == "." || part == ".." || Exists(next)) {
            found = next;
        } else {
            std::string entry = FindEntry(found, part);
            if (entry.empty()) return std::string();
            found += entry;
        }
        // After the last component, at is size + 1. A '/' is therefore added only between
        // components, or after the last one when the path ends in '/'.
        if (at <= path.size()) found += '/';
    }
    if (!found.empty() && found.back() == '/' && path.back() != '/') found.pop_back();
    return Exists(found) ? found : std::string();
}

ReadResult ReadRegularFile(const std::string& path, size_t maxBytes, std::vector<uint8_t>* bytes) {
    bytes->clear();
    if (path.empty()) return ReadResult::NotFound;
    // Without O_NONBLOCK, opening a FIFO waits for a writer that may never come.
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    // Only a missing file or a missing directory in the path counts as NotFound; other errors,
    // such as a refused permission, are Failed.
    if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? ReadResult::NotFound : ReadResult::Failed;
    struct stat info;
    ReadResult result = ReadResult::Read;
    if (fstat(fd, &info) != 0) {
        result = ReadResult::Failed;
    } else if (!S_ISREG(info.st_mode)) {
        result = ReadResult::NotRegular;
    } else if (info.st_size < 0 || static_cast<uint64_t>(info.st_size) > maxBytes) {
        result = ReadResult::TooLarge;
    } else {
        try {
            bytes->resize(static_cast<size_t>(info.st_size));
        } catch (const std::bad_alloc&) {
            result = ReadResult::Failed;
        }
        size_t done = 0;
        // Reads only st_size bytes even if the file has grown since. Short reads keep looping, and
        // EINTR retries.
        while (result == ReadResult::Read && done < bytes->size()) {
            ssize_t n = read(fd, bytes->data() + done, bytes->size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) result = ReadResult::Failed;  // an error, or a file cut while read
            else done += static_cast<size_t>(n);
        }
    }
    close(fd);
    // The bytes are cleared on every failure, so no partial content is returned.
    if (result != ReadResult::Read) bytes->clear();
    return result;
}

}  // namespace d3dx_file
