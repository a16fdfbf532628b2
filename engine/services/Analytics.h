#pragma once
// Game analytics: progression and resource events appended as one JSON object per line to
// "analytics.jsonl" in the persistent data folder (flushed per event), and posted to the
// analytics address when one is set. Never blocks the frame; a failed write is logged once.
#include <optional>
#include <string>

namespace engine {

enum class ProgressionStatus { Start, Complete, Fail, Undefined };
enum class ResourceFlow { Source, Sink };

class Analytics {
public:
    // Reads the settings (analytics address). Events sent before this are still recorded.
    static void Initialize();
    static bool IsInitialized();

    static void ProgressionEvent(ProgressionStatus status, const std::string& progression1,
                                 const std::string& progression2 = "", std::optional<int> score = {});
    static void ResourceEvent(ResourceFlow flow, const std::string& currency, float amount, const std::string& itemType,
                              const std::string& itemId);

    static std::string FilePath();
    static const char* StatusName(ProgressionStatus status);
    static const char* FlowName(ResourceFlow flow);
    // Forgets the initialisation (tests, a new data folder).
    static void Reset();
};

}  // namespace engine
