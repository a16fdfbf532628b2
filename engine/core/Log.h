#pragma once
// The engine log: every message goes to standard error and to the listeners (the headless driver
// collects them for its snapshots; tests assert on them).
#include <functional>
#include <string>

namespace engine {

enum class LogLevel { Info, Warning, Error };

class Log {
public:
    using Listener = std::function<void(LogLevel, const std::string&)>;

    static void Info(const std::string& message);
    static void Warning(const std::string& message);
    static void Error(const std::string& message);
    static void Write(LogLevel level, const std::string& message);

    // Returns a token for RemoveListener.
    static int AddListener(Listener listener);
    static void RemoveListener(int token);
    // Standard error output can be turned off (tests that expect errors keep their output tidy).
    static void SetEchoToStderr(bool on);
    static const char* LevelName(LogLevel level);
};

// "{0}" style formatting for the game's message texts.
std::string Format(std::string text, std::initializer_list<std::string> args);

}  // namespace engine
