/*
 * Writes each message to standard error, if echo is on, and then passes it to the listeners in the
 * order they were added. All calls share one state object that holds the listeners, the next token
 * and the echo flag.
 */
#include "engine/core/Log.h"

#include <cstdio>
#include <map>

namespace engine {
namespace {
struct LogState {
    std::map<int, Log::Listener> listeners;
    int next = 1;
    bool echo = true;
};
// Built on first use, so logging also works during static initialisation elsewhere.
LogState& State() {
    static LogState s;
    return s;
}
}  // namespace

const char* Log::LevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Info: return "info";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
    }
    return "info";
}

void Log::Write(LogLevel level, const std::string& message) {
    auto& s = State();
    if (s.echo) std::fprintf(stderr, "[%s] %s\n", LevelName(level), message.c_str());
    // Copy: a listener may remove itself.
    auto listeners = s.listeners;
    for (auto& [token, fn] : listeners) fn(level, message);
}
void Log::Info(const std::string& m) { Write(LogLevel::Info, m); }
void Log::Warning(const std::string& m) { Write(LogLevel::Warning, m); }
void Log::Error(const std::string& m) { Write(LogLevel::Error, m); }

int Log::AddListener(Listener listener) {
    auto& s = State();
    // Tokens count up from 1 and are not reused after removal.
    int token = s.next++;
    s.listeners[token] = std::move(listener);
    return token;
}
void Log::RemoveListener(int token) { State().listeners.erase(token); }
void Log::SetEchoToStderr(bool on) { State().echo = on; }

std::string Format(std::string text, std::initializer_list<std::string> args) {
    int i = 0;
    for (const auto& a : args) {
        std::string key = "{" + std::to_string(i++) + "}";
        // The search resumes after the inserted text; otherwise an argument containing its own
        // placeholder would be replaced forever. Format("{0} of {1}", {"3", "10"}) gives "3 of
        // 10".
        for (size_t pos = text.find(key); pos != std::string::npos; pos = text.find(key, pos + a.size())) {
            text.replace(pos, key.size(), a);
        }
    }
    return text;
}

}  // namespace engine
