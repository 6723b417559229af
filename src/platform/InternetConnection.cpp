/*
 * Looks for a default route in the kernel's IPv4 table and, failing that, in the IPv6 one, without
 * sending anything over the network. A route counts when its destination is all zeros, its up flag
 * is set and its interface is not lo. A table that cannot be read counts as having no such route.
 */
#include "platform/InternetConnection.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/FileSystem.h"

namespace korva {

namespace {

// One of the kernel's route tables; empty when it cannot be read.
std::string routeTable(const char* path) {
    std::string text;
    if (!platform::fileSystem().readFile(platform::NativePath(path), uint64_t(1) << 20, text))
        return {};
    return text;
}

} // namespace

bool IsInternetConnected() {
    // A connection to the outside world needs a default route on an interface other than the
    // loopback one; the kernel lists its routes in these two tables.
    auto hasDefaultRoute = [] {
        const std::string v4 = routeTable("/proc/net/route");
        // The first line holds column titles; lineStart marks the line break before the next line
        // to read.
        size_t lineStart = v4.find('\n');
        while (lineStart != std::string::npos && lineStart + 1 < v4.size()) {
            size_t lineEnd = v4.find('\n', lineStart + 1);
            std::string line =
                v4.substr(lineStart + 1, lineEnd == std::string::npos ? std::string::npos
                                                                      : lineEnd - lineStart - 1);
            lineStart = lineEnd;
            char iface[64] = {}, destination[16] = {};
            unsigned gateway = 0, flags = 0;
            // gateway is read only to reach the flags column. The widths leave room for the
            // terminating zero, and a line with fewer than four fields is skipped.
            if (std::sscanf(line.c_str(), "%63s %15s %x %x", iface, destination, &gateway,
                            &flags) == 4 &&
                std::strcmp(destination, "00000000") == 0 && (flags & 1U) &&
                std::strcmp(iface, "lo") != 0)
                return true;
        }
        const std::string v6 = routeTable("/proc/net/ipv6_route");
        // This table has no title line, so reading starts at the first character.
        lineStart = 0;
        while (lineStart < v6.size()) {
            size_t lineEnd = v6.find('\n', lineStart);
            if (lineEnd == std::string::npos) lineEnd = v6.size();
            std::string line = v6.substr(lineStart, lineEnd - lineStart);
            lineStart = lineEnd + 1;
            char destination[40] = {}, prefix[4] = {}, iface[64] = {};
            unsigned flags = 0;
            // The six skipped columns do not count towards the 4 conversions.
            if (std::sscanf(line.c_str(), "%39s %3s %*s %*s %*s %*s %*s %*s %x %63s", destination,
                            prefix, &flags, iface) == 4 &&
                std::string_view(destination) == std::string(32, '0') &&
                std::strcmp(prefix, "00") == 0 && (flags & 1U) && std::strcmp(iface, "lo") != 0)
                return true;
        }
        return false;
    };
    // Each attempt reads the tables afresh, with no pause in between.
    for (int attempt = 0; attempt < 3; ++attempt)
        if (hasDefaultRoute()) return true;
    return false;
}

} // namespace korva
