/*
 * Splits an address into scheme, host, port and path and decides whether the game may fetch it.
 * Parse does the splitting and rejects malformed input with a reason; Check adds the rule on plain
 * http, using IsLoopbackHost. When Parse fails the output may be partly filled, so callers must
 * look at the result first.
 */
#include "engine/services/WebAddress.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>

namespace engine {

namespace {
std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}
}  // namespace

bool WebAddress::Parse(const std::string& url, WebAddress& out, std::string* why) {
    auto fail = [&](const char* reason) {
        if (why) *why = reason;
        return false;
    };
    const size_t sep = url.find("://");
    if (url.empty()) return fail("no address");
    if (sep == std::string::npos) return fail("the address has no http:// or https:// in front");
    out.scheme = Lower(url.substr(0, sep));
    if (out.scheme != "http" && out.scheme != "https") return fail("only http and https addresses are fetched");
    for (unsigned char c : url)
        if (c <= ' ' || c >= 0x7f) return fail("the address holds blanks or characters an address cannot have");
    const size_t hostStart = sep + 3;
    size_t hostEnd = url.find_first_of("/?#", hostStart);
    if (hostEnd == std::string::npos) hostEnd = url.size();
    std::string authority = url.substr(hostStart, hostEnd - hostStart);
    out.path = hostEnd < url.size() ? url.substr(hostEnd) : "/";
    if (authority.find('@') != std::string::npos) return fail("the address holds a user name or password");
    std::string portText;
    // "[::1]:8080" gives host "::1" and port text "8080"; the brackets keep an IPv6 address's
    // colons apart from the port's.
    if (!authority.empty() && authority.front() == '[') {
        const size_t close = authority.find(']');
        if (close == std::string::npos) return fail("unclosed [ in the address");
        out.host = authority.substr(1, close - 1);
        if (close + 1 < authority.size()) {
            if (authority[close + 1] != ':') return fail("text after the host");
            portText = authority.substr(close + 2);
        }
    } else {
        const size_t colon = authority.find(':');
        out.host = authority.substr(0, colon);
        if (colon != std::string::npos) portText = authority.substr(colon + 1);
    }
    out.host = Lower(out.host);
    if (out.host.empty()) return fail("the address has no host");
    out.port = 0;
    // A bare trailing colon, as in "host:", leaves this empty and counts as no port. At most five
    // digits reach stoi, so it cannot overflow; 70000 gets that far and fails the range test.
    if (!portText.empty()) {
        if (portText.size() > 5 || !std::all_of(portText.begin(), portText.end(), [](unsigned char c) { return std::isdigit(c); }))
            return fail("bad port in the address");
        out.port = std::stoi(portText);
        if (out.port < 1 || out.port > 65535) return fail("bad port in the address");
    }
    return true;
}

bool WebAddress::IsLoopbackHost(const std::string& host) {
    const std::string h = Lower(host);
    if (h == "localhost" || h == "::1") return true;
    in_addr v4{};
    // The top byte decides, so the whole 127.x.x.x block counts: 0x7f000001 shifted right by 24
    // leaves 127. Names other than localhost are not resolved.
    if (inet_pton(AF_INET, h.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    return false;
}

std::string WebAddress::Check(const std::string& url) {
    WebAddress a;
    std::string why;
    if (!Parse(url, a, &why)) return why;
    if (a.scheme == "http" && !IsLoopbackHost(a.host))
        return "plain http is only used on this machine (localhost); use an https:// address";
    return {};
}

std::string WebAddress::Base(std::string url) {
    while (!url.empty() && url.back() == '/') url.pop_back();
    return url;
}

}  // namespace engine
