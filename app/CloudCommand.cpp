// `trinket cloud register|login|logout`: the player's account on the cloud save service from the
// command line. The password is read from the terminal without echo, or as one line of standard
// input; it is never an argument, never printed and never stored. Only the session token is
// kept, in the data folder, readable by its owner only.
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>

#include "app/Commands.h"
#include "engine/services/CloudAccount.h"
#include "engine/services/WebAddress.h"
#include "engine/storage/Paths.h"

namespace app {

namespace {

// Sorts the arguments into an action, a data folder and positional values, then either signs out
// or signs in. Signing out loads the stored session, forgets it locally and then tells the
// service. Register and login share one path: check the address and user name, read the password,
// call SignIn and save the session it yields. Wrong usage returns 2 through BadArguments, while a
// refusal or failure at run time returns 1 through Fail.
constexpr const char* USAGE =
    "usage: trinket cloud register URL USER [--data-dir DIR]   create an account and sign in\n"
    "       trinket cloud login URL USER [--data-dir DIR]      sign in\n"
    "       trinket cloud logout [--data-dir DIR]              sign out and forget the sign-in\n"
    "The password is asked on the terminal (or read as one line of standard input).\n";

int BadArguments(const std::string& why) {
    std::fprintf(stderr, "trinket cloud: %s\n%s", why.c_str(), USAGE);
    return 2;
}

int Fail(const std::string& why) {
    std::fprintf(stderr, "trinket cloud: %s\n", why.c_str());
    return 1;
}

// One line from standard input; on a terminal with the echo off. False at end of input.
bool ReadSecret(const char* prompt, std::string& out) {
    // Decides whether to prompt at all: piped input gets no prompt. The prompt goes to standard
    // error, so standard output holds just the result.
    const bool terminal = ::isatty(STDIN_FILENO);
    termios saved{};
    if (terminal) {
        std::fprintf(stderr, "%s", prompt);
        std::fflush(stderr);
        if (::tcgetattr(STDIN_FILENO, &saved) == 0) {
            termios quiet = saved;
            // Only the echo bit is cleared. Line editing stays on, so backspace still works and
            // Enter ends the input.
            quiet.c_lflag &= ~tcflag_t(ECHO);
            ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
        }
    }
    // A last line without a newline still counts as read, and an empty line gives true with an
    // empty string. False means that the input ended before a character came.
    const bool got = static_cast<bool>(std::getline(std::cin, out));
    if (terminal) {
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        // The user's Enter was not echoed, so the cursor is still on the prompt's line.
        std::fprintf(stderr, "\n");
    }
    // Input piped with Windows line ends arrives as "abc\r", and the extra character would become
    // part of the password.
    if (!out.empty() && out.back() == '\r') out.pop_back();
    return got;
}

void Wipe(std::string& s) { s.assign(s.size(), '\0'); }

}  // namespace

int RunCloud(const Args& args) {
    std::string action, dataDir;
    std::vector<std::string> positional;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--data-dir") {
            if (i + 1 >= args.size() || args[i + 1].empty()) return BadArguments("--data-dir needs a folder");
            dataDir = args[++i];
        } else if (args[i] == "--password" || args[i].rfind("--password=", 0) == 0) {
            // Tested ahead of the general "--" case, whose message repeats the argument and would
            // print the password given in "--password=...".
            return BadArguments("the password is never an argument (it would show in the process list); it is asked for");
        } else if (args[i].rfind("--", 0) == 0) {
            return BadArguments("unknown option '" + args[i] + "'");
        } else if (action.empty()) {
            // The first word that is not an option is the action and later ones are positional, so
            // --data-dir may stand before, between or after them.
            action = args[i];
        } else {
            positional.push_back(args[i]);
        }
    }
    // The session is kept in the data folder, so this has to come before the first session call.
    if (!dataDir.empty()) engine::Paths::SetPersistentDataPath(dataDir);

    if (action == "logout") {
        if (!positional.empty()) return BadArguments("logout takes no other arguments");
        std::string why;
        // Loaded before it is forgotten, because SignOut needs its address and token. The local
        // copy goes first, so this machine is signed out even when the service cannot be reached.
        auto session = engine::CloudAccount::LoadSession(&why);
        const bool had = engine::CloudAccount::ForgetSession();
        // Nothing could be loaded, yet ForgetSession may still have found something to remove;
        // that combination is reported as a damaged sign-in. Neither case counts as a failure.
        if (!session) {
            std::printf(had ? "signed out (the stored sign-in was damaged)\n" : "not signed in\n");
            return 0;
        }
        const engine::AccountResult r = engine::CloudAccount::SignOut(session->url, session->token);
        if (!r.ok()) return Fail("signed out here, but the service could not be told: " + r.message);
        std::printf("signed out of %s\n", session->url.c_str());
        return 0;
    }
    if (action != "register" && action != "login") return BadArguments(action.empty() ? "say register, login or logout" : "unknown action '" + action + "'");
    if (positional.size() != 2) return BadArguments(action + " needs the service's address and a user name");
    // The result of Base, not the text as typed, is what gets checked, contacted and saved.
    const std::string url = engine::WebAddress::Base(positional[0]), user = positional[1];
    if (std::string why = engine::WebAddress::Check(url); !why.empty()) return Fail("the address is not usable: " + why);
    // Both checks come before the prompt, so nobody types a password for a request that cannot be
    // sent.
    if (std::string why = engine::CloudAccount::CheckUserName(user); !why.empty()) return Fail(why);

    std::string password;
    if (!ReadSecret("Password: ", password)) return Fail("no password given");
    // A typing slip goes unseen with the echo off, so a new account asks twice. Piped input
    // supplies a single line and is not asked again.
    if (action == "register" && ::isatty(STDIN_FILENO)) {
        std::string again;
        // Input that ends before the second entry counts as a mismatch too.
        const bool same = ReadSecret("Password again: ", again) && again == password;
        Wipe(again);
        if (!same) {
            Wipe(password);
            return Fail("the two passwords differ; nothing was created");
        }
    }
    engine::AccountResult r = engine::CloudAccount::SignIn(url, user, password, action == "register");
    Wipe(password);
    if (!r.ok()) return Fail(r.message);
    // Reached after the service has said yes, so the failure below does not mean that a
    // registration was refused.
    if (std::string err = engine::CloudAccount::SaveSession({url, user, r.token}); !err.empty()) {
        Wipe(r.token);
        return Fail("the service accepted, but the sign-in cannot be kept: " + err);
    }
    Wipe(r.token);
    std::printf("%s %s as %s\n", action == "register" ? "account created on" : "signed in to", url.c_str(), user.c_str());
    return 0;
}

}  // namespace app
