// Code page 932 (Shift-JIS) to UTF-8, through glibc's iconv.
#include <fcntl.h>
#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "ansi_file.h"
#include "win32_host.h"

namespace {

iconv_t Converter() {
    static iconv_t converter = iconv_open("UTF-8", "CP932");
    return converter;
}

}  // namespace

namespace host {

void Cp932ToUtf8(const char* cp932, char* out, size_t outSize) {
    if (!out || outSize == 0) return;
    out[0] = 0;
    if (!cp932) return;
    iconv_t converter = Converter();
    if (converter == reinterpret_cast<iconv_t>(-1)) return;
    iconv(converter, nullptr, nullptr, nullptr, nullptr);

    char* in = const_cast<char*>(cp932);
    size_t inLeft = std::strlen(cp932);
    char* dst = out;
    size_t dstLeft = outSize - 1;  // room for the terminating 0
    while (inLeft > 0) {
        if (iconv(converter, &in, &inLeft, &dst, &dstLeft) != static_cast<size_t>(-1)) break;
        if (errno == E2BIG) break;  // cut: only whole characters were written
        // An invalid or incomplete sequence: one byte becomes U+FFFD.
        static const char replacement[] = "\xEF\xBF\xBD";
        if (dstLeft < 3) break;
        std::memcpy(dst, replacement, 3);
        dst += 3;
        dstLeft -= 3;
        ++in;
        --inLeft;
    }
    *dst = 0;
}

}  // namespace host

std::FILE* OpenFileAnsi(const char* fileName, const char* mode) {
    if (!fileName || !mode) return nullptr;
    // A name that does not fit is not cut to another file's name: refused.
    char path[4096];
    host::Cp932ToUtf8(fileName, path, sizeof(path));
    if (std::strlen(path) + 4 >= sizeof(path)) return nullptr;
    const bool readOnly = mode[0] == 'r' && !std::strchr(mode, '+');
    if (!readOnly) return std::fopen(path, mode);
    // Reading takes regular files only: a FIFO or a device named by a file would make the
    // reader wait or read without end. Opened without waiting, checked, then read as usual.
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || fcntl(fd, F_SETFL, 0) != 0) {
        close(fd);
        return nullptr;
    }
    std::FILE* file = fdopen(fd, mode);
    if (!file) close(fd);
    return file;
}
