#pragma once
// The rules every address the game fetches must pass: http or https only; plain http only to
// this machine (loopback), since anything on the way could read or change it; no user name or
// password inside the address.
#include <string>

namespace engine {

struct WebAddress {
    std::string scheme;  // "http" or "https", lower case
    std::string host;    // without brackets for IPv6
    int port = 0;        // 0 when the address names none
    std::string path;    // "/" when the address names none

    // The address taken apart, or none with the reason in `why`.
    static bool Parse(const std::string& url, WebAddress& out, std::string* why = nullptr);
    // "" when the address may be fetched, else why not (a sentence for the player's log).
    static std::string Check(const std::string& url);
    static bool IsLoopbackHost(const std::string& host);
    // The address without a trailing slash, for joining "/v1/..." paths.
    static std::string Base(std::string url);
};

}  // namespace engine
