#include "net/session/session.h"

namespace net {

bool PackVersion(const std::string& version, std::array<char, kVersionChars>& out) {
    out.fill(0);
    if (version.empty() || version.size() > kVersionChars) return false;
    for (std::size_t i = 0; i < version.size(); ++i) {
        if (version[i] < 0x21 || version[i] > 0x7E) return false;
        out[i] = version[i];
    }
    return true;
}

}  // namespace net
