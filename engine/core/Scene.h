#pragma once
// Scenes are builder functions registered by name. Loading one takes effect at the start of the
// next frame: every object of the current scene is destroyed (objects kept with DontDestroyOnLoad
// survive), then the builder creates the new scene's objects and their Awake/OnEnable run.
#include <functional>
#include <string>
#include <vector>

namespace engine {

class GameObject;

class Scene {
public:
    std::string name;
    int handle = 0;
    bool isLoaded = false;
    std::vector<GameObject*> GetRootGameObjects() const;
};

class SceneManager {
public:
    using Builder = std::function<void(Scene&)>;
    static void RegisterScene(const std::string& name, Builder builder);
    static bool HasScene(const std::string& name);
    static void LoadScene(const std::string& name);
    static Scene* GetActiveScene();
    static std::string ActiveSceneName();
    static bool IsLoadPending();
    static std::string PendingSceneName();
};

}  // namespace engine
