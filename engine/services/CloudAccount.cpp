/*
 * Signs a player in to and out of a cloud service and keeps the resulting session in a file.
 * SignIn checks its input, sends the request and hands back the token without storing it; the
 * caller passes it to SaveSession, and LoadSession reads it back on a later run. SignOut tells the
 * service only, while ForgetSession removes only the local file, so a full sign-out needs both.
 * Replies that are not a success go through Classify, which turns the HTTP status into an outcome
 * and a message.
 */
#include "engine/services/CloudAccount.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/services/CurlRequest.h"
#include "engine/services/WebAddress.h"
#include "engine/storage/Paths.h"

namespace engine {

namespace fs = std::filesystem;
using nlohmann::json;

std::string CloudAccount::SessionPath() { return Paths::PersistentDataPath() + "/" + SESSION_FILE; }

// A file that cannot be opened gives nullopt with why untouched; a damaged one also fills why.
// That lets a caller tell "not signed in" from "sign in again".
std::optional<CloudSession> CloudAccount::LoadSession(std::string* why) {
    std::ifstream in(SessionPath(), std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream ss;
    ss << in.rdbuf();
    // The file is never quoted: it holds the token.
    const json j = json::parse(ss.str(), nullptr, false);
    // A missing key, a value that is not a string, or text that did not parse as an object all
    // give "", so the one emptiness check below covers every kind of damage.
    auto text = [&](const char* k) {
        auto it = j.is_object() ? j.find(k) : j.end();
        return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    CloudSession s{text("url"), text("user"), text("token")};
    if (s.url.empty() || s.user.empty() || s.token.empty()) {
        if (why) *why = "the stored cloud sign-in " + SessionPath() + " is damaged; sign in again";
        return std::nullopt;
    }
    return s;
}

// Returns "" on success, otherwise the reason. The text goes to a temporary file that is renamed
// over the real one, so a failure midway leaves the earlier session as it was.
std::string CloudAccount::SaveSession(const CloudSession& session) {
    const std::string path = SessionPath();
    std::error_code ec;
    // An error here is not reported by itself; if the folder is missing, the open below fails and
    // gives the reason.
    fs::create_directories(fs::path(path).parent_path(), ec);
    const std::string tmp = path + ".tmp";
    ::unlink(tmp.c_str());
    // Created 0600 from the start: the token is never readable by others, not even briefly.
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return "cannot write " + tmp + ": " + std::strerror(errno);
    const std::string text = json{{"url", session.url}, {"user", session.user}, {"token", session.token}}.dump() + "\n";
    // The umask can take bits away from the mode given to open; this sets exactly 0600.
    bool good = ::fchmod(fd, 0600) == 0;
    // write may accept only part of the text, so the loop carries on from what is done.
    for (size_t done = 0; good && done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0) good = false;
        else done += size_t(n);
    }
    // The data must reach the disk before the rename, or a crash could leave the real name on an
    // incomplete file.
    good = good && ::fsync(fd) == 0;
    // Kept now, because close may overwrite errno.
    const int err = errno;
    ::close(fd);
    if (!good || ::rename(tmp.c_str(), path.c_str()) != 0) {
        // If good still holds, the rename failed and errno is fresh; otherwise the saved value
        // applies. The text is built before unlink can change errno.
        const std::string why = std::strerror(good ? errno : err);
        ::unlink(tmp.c_str());
        return "cannot write " + path + ": " + why;
    }
    return {};
}

// False both when there was no file and when removing it failed; with ec given, a failure does not
// throw.
bool CloudAccount::ForgetSession() {
    std::error_code ec;
    return fs::remove(SessionPath(), ec);
}

// Returns "" for a usable name, otherwise the reason. "ab" fails on length and "Ab1" on its
// capital letter, while "ab_1" passes.
std::string CloudAccount::CheckUserName(const std::string& user) {
    if (user.size() < 3 || user.size() > 32) return "a user name has 3 to 32 characters";
    for (unsigned char c : user)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-'))
            return "a user name holds only a-z, 0-9, _ and -";
    return {};
}

namespace {
// The service's own explanation, short, or "".
std::string ServiceError(const HttpResponse& r) {
    // A body that is not JSON parses to a discarded value instead of throwing, so it ends as "".
    const json j = json::parse(r.body, nullptr, false);
    if (j.is_object())
        if (auto it = j.find("error"); it != j.end() && it->is_string()) return it->get<std::string>().substr(0, 200);
    return {};
}

// The order matters: status 0 means no HTTP answer came, so r.error is the only explanation. A 409
// counts as a taken name only when registering; at sign-in it falls through to the last branch.
AccountResult Classify(const HttpResponse& r, bool createAccount) {
    AccountResult a;
    a.status = r.status;
    const std::string said = ServiceError(r);
    if (r.status == 0) {
        a.outcome = AccountOutcome::Unreachable;
        a.message = "the cloud service cannot be reached (" + r.error + ")";
    } else if (r.status == 401 || r.status == 403) {
        a.outcome = AccountOutcome::WrongPassword;
        a.message = "wrong user name or password";
    } else if (r.status == 409 && createAccount) {
        a.outcome = AccountOutcome::NameTaken;
        a.message = "that user name is taken";
    } else if (r.status == 429) {
        a.outcome = AccountOutcome::TooManyTries;
        a.message = "too many tries; wait a little and try again";
    } else if (r.status == 400 || r.status == 413 || r.status == 422) {
        a.outcome = AccountOutcome::BadInput;
        a.message = said.empty() ? "the service did not accept that user name or password" : said;
    } else {
        // A 503 becomes Unreachable, a problem on the service's side, while a 404 becomes Refused.
        a.outcome = r.status >= 500 ? AccountOutcome::Unreachable : AccountOutcome::Refused;
        a.message = "the cloud service answered " + std::to_string(r.status) + (said.empty() ? "" : " (" + said + ")");
    }
    return a;
}
}  // namespace

// Returns only when the request has finished, so it holds up the calling thread. The address, user
// name and password are checked in that order, and the first problem is returned with nothing
// sent.
AccountResult CloudAccount::SignIn(const std::string& url, const std::string& user, const std::string& password,
                                   bool createAccount, const std::atomic<bool>* cancel) {
    AccountResult bad;
    bad.outcome = AccountOutcome::BadInput;
    if (std::string why = WebAddress::Check(url); !why.empty()) {
        // Not BadInput: the address is at fault, not what the player typed.
        bad.outcome = AccountOutcome::Unreachable;
        bad.message = "the cloud service address is not usable: " + why;
        return bad;
    }
    if (std::string why = CheckUserName(user); !why.empty()) {
        bad.message = why;
        return bad;
    }
    if (password.empty()) {
        bad.message = "the password is empty";
        return bad;
    }
    HttpRequest r;
    r.method = "POST";
    r.url = WebAddress::Base(url) + (createAccount ? "/v1/register" : "/v1/login");
    r.body = json{{"user", user}, {"password", password}}.dump();
    r.headers = {{"Content-Type", "application/json"}};
    HttpResponse resp = CurlRequest::Perform(std::move(r), cancel);
    // Either code is accepted for both paths, but success also needs a non-empty token; without
    // one the result is Refused, since there would be nothing to sign later requests with.
    if (resp.status == 200 || resp.status == 201) {
        const json j = json::parse(resp.body, nullptr, false);
        auto it = j.is_object() ? j.find("token") : j.end();
        if (it != j.end() && it->is_string() && !it->get<std::string>().empty()) {
            AccountResult a;
            a.outcome = AccountOutcome::Accepted;
            a.status = resp.status;
            a.token = it->get<std::string>();
            a.message = createAccount ? "account created" : "signed in";
            return a;
        }
        AccountResult a;
        a.outcome = AccountOutcome::Refused;
        a.status = resp.status;
        a.message = "the cloud service's answer holds no token";
        return a;
    }
    return Classify(resp, createAccount);
}

AccountResult CloudAccount::SignOut(const std::string& url, const std::string& token, const std::atomic<bool>* cancel) {
    HttpRequest r;
    r.method = "POST";
    r.url = WebAddress::Base(url) + "/v1/logout";
    r.headers = {{"Authorization", "Bearer " + token}, {"Content-Type", "application/json"}};
    r.body = "{}";
    HttpResponse resp = CurlRequest::Perform(std::move(r), cancel);
    if (resp.ok || resp.status == 401) {  // a token the service no longer knows is signed out too
        AccountResult a;
        a.outcome = AccountOutcome::Accepted;
        a.status = resp.status;
        a.message = "signed out";
        return a;
    }
    return Classify(resp, false);
}

const char* CloudAccount::OutcomeKey(AccountOutcome outcome) {
    switch (outcome) {
        case AccountOutcome::Accepted: return "signin_done";
        case AccountOutcome::WrongPassword: return "signin_wrong_password";
        case AccountOutcome::NameTaken: return "signin_name_taken";
        case AccountOutcome::BadInput: return "signin_bad_input";
        case AccountOutcome::TooManyTries: return "signin_too_many";
        case AccountOutcome::Unreachable: return "signin_unreachable";
        case AccountOutcome::Refused: return "signin_refused";
    }
    // Reached only by a value outside the enum; it gets the general refusal key.
    return "signin_refused";
}

}  // namespace engine
