#pragma once
// The player's account on the trinket-cloud service: register, log in and log out, and the
// session that a log-in leaves behind. Only the session token is kept, never the password: in
// "cloud-session.json" in the data folder, readable by its owner only, tied to the service
// address it was issued by so that it is never sent anywhere else. The calls block: the game
// makes them from the cloud store's worker, the command line directly.
#include <atomic>
#include <optional>
#include <string>

namespace engine {

struct CloudSession {
    std::string url;   // the service the token belongs to
    std::string user;
    std::string token;  // secret
};

enum class AccountOutcome { Accepted, WrongPassword, NameTaken, BadInput, TooManyTries, Unreachable, Refused };

struct AccountResult {
    AccountOutcome outcome = AccountOutcome::Unreachable;
    std::string message;  // for a person; never holds the password or the token
    std::string token;    // set when accepted
    long status = 0;
    bool ok() const { return outcome == AccountOutcome::Accepted; }
};

class CloudAccount {
public:
    static constexpr const char* SESSION_FILE = "cloud-session.json";
    static std::string SessionPath();

    // The stored session, or none (with the reason when a file is there but unusable).
    static std::optional<CloudSession> LoadSession(std::string* why = nullptr);
    // Written beside the old one and renamed over it, mode 0600. "" or why it failed.
    static std::string SaveSession(const CloudSession& session);
    // True when a stored session was removed.
    static bool ForgetSession();

    // "" when the service would take the name (3 to 32 of a-z, 0-9, _ and -), else why not.
    static std::string CheckUserName(const std::string& user);

    // POST /v1/register (createAccount) or /v1/login.
    static AccountResult SignIn(const std::string& url, const std::string& user, const std::string& password,
                                bool createAccount, const std::atomic<bool>* cancel = nullptr);
    // POST /v1/logout: the service forgets the token.
    static AccountResult SignOut(const std::string& url, const std::string& token, const std::atomic<bool>* cancel = nullptr);

    // The locale key of an outcome's message ("signin_wrong_password", ...).
    static const char* OutcomeKey(AccountOutcome outcome);
};

}  // namespace engine
