// The small presentation components on their own: press feedback, popping in, the per-frame
// light, the shine sweep, the star pinned over a world point, particles into the UI and the
// level's sound player.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/anim/Animator.h"
#include "engine/assets/RenderTexture.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Camera.h"
#include "engine/core/Engine.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/ui/UI.h"
#include "game/levelflow/ButtonPressed.h"
#include "game/levelflow/PoppingElement.h"
#include "game/levelflow/RenderParticlesEffect.h"
#include "game/levelflow/RotatingLight.h"
#include "game/levelflow/ShineMovement.h"
#include "game/levelflow/SoundManagerGP.h"
#include "game/levelplay/WorldSpaceToUI.h"

using namespace engine;
using namespace VornBase;

namespace {

// Gives the UI tests a canvas on a 1080 by 1920 screen, with the raycaster that lets pointer
// events reach UI elements. The screen size is set before the canvas exists, and the tests' fixed
// screen points depend on it. Callers create the Engine first.
GameObject* MakeCanvas() {
    Screen::Set(1080, 1920);
    GameObject* go = GameObject::Create("Canvas");
    go->AddComponent<RectTransform>();
    go->AddComponent<Canvas>();
    InstallUIRaycaster();
    return go;
}

// Maps a turn above 180 degrees to its negative equal, so 340 reads as -20 and small backward
// turns can be compared directly. Exactly 180 stays positive.
float ZTurn(const Transform* t) {
    float z = t->localRotation.EulerAngles().z;
    return z > 180 ? z - 360 : z;
}

// The length comes from the sample count: 0.5 s at 8000 samples a second is 4000 samples. The
// tests that wait for a clip to end rely on this.
AudioClipPtr Clip(float seconds) { return AudioClip::Make("beep", std::vector<float>(size_t(seconds * 8000), 0.1f), 8000); }

}  // namespace

TEST(ButtonPressedTest, SwellsWhileDownAndHandsTheScaleBackToItsAnimation) {
    Engine eng;
    GameObject* canvas = MakeCanvas();
    GameObject* go = CreateUIObject("Button", canvas->transform());
    go->GetComponent<RectTransform>()->sizeDelta = {200, 200};
    go->AddComponent<Image>();
    int clicks = 0;
    go->AddComponent<Button>()->AddListener([&] { ++clicks; });
    auto* animator = go->AddComponent<Animator>();
    go->AddComponent<ButtonPressed>();
    eng.Step();

    // The middle of the 1080 by 1920 screen, where the new button lies with its 200 by 200 area
    // around it.
    const Vector2 centre{540, 960};
    eng.input().QueuePointer(PointerPhase::Down, centre);
    eng.Step();
    EXPECT_FLOAT_EQ(go->transform()->localScale.x, 1.15f);
    EXPECT_FLOAT_EQ(go->transform()->localScale.y, 1.15f);
    // The animator is switched off while the button is held, so that an animation cannot write its
    // own scale over the 1.15. On release the scale has to be back at 1 and the animator running
    // again.
    EXPECT_FALSE(animator->enabled());
    eng.input().QueuePointer(PointerPhase::Up, centre);
    eng.Step();
    EXPECT_FLOAT_EQ(go->transform()->localScale.x, 1.0f);
    EXPECT_TRUE(animator->enabled());
    EXPECT_EQ(clicks, 1) << "the feedback leaves the button's own click alone";
}

TEST(PoppingElementTest, GrowsFromNothingToItsOwnSizeInOneSecond) {
    Engine eng;
    GameObject* canvas = MakeCanvas();
    GameObject* go = CreateUIObject("Badge", canvas->transform());
    // Width and height differ on purpose, so growing both axes to one common size would be
    // noticed.
    go->transform()->localScale = {0.8f, 0.6f, 1};
    PoppingElement* pop = nullptr;
    {
        // The scale is already 0 when the scope closes, before any frame has run, so the element
        // is not seen at full size first. Its own size has to be remembered before it is zeroed.
        BuildScope scope;
        pop = go->AddComponent<PoppingElement>();
    }
    EXPECT_EQ(pop->myRect.get(), go->GetComponent<RectTransform>());
    EXPECT_FLOAT_EQ(go->transform()->localScale.x, 0.0f);
    eng.StepSeconds(0.5);
    EXPECT_GT(go->transform()->localScale.x, 0.0f);
    EXPECT_LT(go->transform()->localScale.x, 0.8f);
    // Brings the total to 1.05 s, just past the one second of growth, so the scale must have
    // landed on its target.
    eng.StepSeconds(0.55);
    const Vector3 s = go->transform()->localScale;
    EXPECT_NEAR(s.x, 0.8f, 1e-4);
    EXPECT_NEAR(s.y, 0.6f, 1e-4);
    // Only x and y return to their starting size; z began at 1 and ends at 0.
    EXPECT_FLOAT_EQ(s.z, 0.0f);
}

TEST(RotatingLightTest, TurnsBackwardsByItsSpeedEveryFrameWhateverTheFrameLength) {
    Engine eng;
    auto* light = GameObject::Create("Rays")->AddComponent<RotatingLight>();
    light->speed = 2;
    eng.StepFrames(10, 1.0f / 60);
    EXPECT_NEAR(ZTurn(light->transform()), -20, 1e-3);
    // Ten frames at speed 2 turn it 20 degrees, and ten frames of half the length add the same 20.
    // If the turn were scaled by frame time, this second batch would add only 10.
    eng.StepFrames(10, 1.0f / 120);
    EXPECT_NEAR(ZTurn(light->transform()), -40, 1e-3);
}

TEST(ShineMovementTest, SweepsInRealTimeAndComesBackAfterThePause) {
    Engine eng;
    GameObject* from = GameObject::Create("Start");
    from->transform()->localPosition = {-2, 1, 0};
    GameObject* to = GameObject::Create("End");
    to->transform()->localPosition = {2, 1, 0};
    GameObject* go = GameObject::Create("Shine");
    go->transform()->localPosition = {-2, 1, 0};
    auto* shine = go->AddComponent<ShineMovement>();
    shine->startPos = from;
    shine->endPos = to;
    shine->speed = 4;
    shine->timeBetweenEachShine = 1;

    eng.Step(0.0f, 0.25f);  // real time moves it, game time does not matter
    // A quarter second of real time at speed 4 is 1 unit, from -2 to -1, although the game time
    // passed in is 0.
    EXPECT_NEAR(go->transform()->position().x, -1, 1e-4);
    // The remaining 3 units from -1 to 2 take 0.75 s at speed 4, so 0.875 s leaves some margin
    // beyond the end.
    eng.StepFrames(70, 0.0125f);  // 0.875 s more: past the end at 2
    EXPECT_GT(go->transform()->position().x, 2);
    eng.StepSeconds(0.5);
    EXPECT_GT(go->transform()->position().x, 2) << "still waiting";
    // Together with the 0.5 s before, 1.1 s have now passed since the end was crossed, longer than
    // the pause of 1. The bound of -1.5 leaves room for a new sweep that has just begun.
    eng.StepSeconds(0.6);
    EXPECT_LT(go->transform()->position().x, -1.5f) << "back at the start";
}

TEST(WorldSpaceToUITest, PinsTheStarToTheViewportPointOfItsObject) {
    Engine eng;
    GameObject* camObj = GameObject::Create("Main Camera");
    camObj->tag = "MainCamera";
    camObj->transform()->localPosition = {0, 0, -10};
    auto* cam = camObj->AddComponent<Camera>();
    cam->orthographic = true;
    cam->orthographicSize = 5;
    GameObject* canvas = MakeCanvas();
    auto* star = CreateUIObject("Star", canvas->transform())->AddComponent<Image>();
    // Starts switched off, so the last expectation shows that the component itself turns the star
    // on.
    star->SetEnabled(false);
    GameObject* point = GameObject::Create("StarPoint");
    point->transform()->localPosition = {1.4f, 2.5f, 7};  // z is taken as 0
    point->AddComponent<WorldSpaceToUI>()->starPic = star;
    eng.Step();
    const Vector3 v = cam->WorldToViewportPoint({1.4f, 2.5f, 0});
    auto* rt = star->rectTransform();
    EXPECT_NEAR(rt->anchorMin.x, v.x, 1e-5);
    // The camera sits at y 0 and sees 5 units up and down, so a height of 2.5 gives (2.5 + 5) / 10
    // = 0.75. Both anchors get the same point, which pins the star there without stretching it.
    EXPECT_NEAR(rt->anchorMin.y, 0.75f, 1e-5);
    EXPECT_NEAR(rt->anchorMax.x, v.x, 1e-5);
    EXPECT_NEAR(rt->anchorMax.y, 0.75f, 1e-5);
    EXPECT_TRUE(star->enabled());
}

TEST(RenderParticlesEffectTest, ItsOwnCameraDrawsIntoATextureTheRawImageShows) {
    Engine eng;
    GameObject* canvas = MakeCanvas();
    auto* image = CreateUIObject("Particles", canvas->transform())->AddComponent<RawImage>();
    GameObject* go = GameObject::Create("ParticlesCamera");
    auto* cam = go->AddComponent<Camera>();
    RenderParticlesEffect* fx = nullptr;
    {
        BuildScope scope;
        fx = go->AddComponent<RenderParticlesEffect>();
        fx->targetImage = image;
    }
    ASSERT_TRUE(fx->renderTexture);
    // Nobody assigned this camera; the effect picked up the one on its own object, so the camera
    // has to be added first.
    EXPECT_EQ(fx->particlesCamera.get(), cam);
    EXPECT_EQ(fx->renderTexture->width, 256);
    EXPECT_EQ(fx->renderTexture->height, 256);
    EXPECT_EQ(fx->renderTexture->depthBits, 32);
    EXPECT_EQ(cam->targetTexture, fx->renderTexture);
    // The image refers to the texture by name while the camera holds the texture itself. Names
    // must therefore differ between effects, or two images could show the same picture.
    EXPECT_EQ(image->texture, fx->renderTexture->name());

    // Another effect gets a texture of its own.
    GameObject* other = GameObject::Create("Other");
    other->AddComponent<Camera>();
    RenderParticlesEffect* second = nullptr;
    {
        BuildScope scope;
        second = other->AddComponent<RenderParticlesEffect>();
        // Set after AddComponent but before the scope closes, and still the texture comes out 128
        // wide. The setup therefore runs at the scope's end, and fields it reads must be filled in
        // before then.
        second->imageResolution = {128, 64};
    }
    EXPECT_NE(second->renderTexture->name(), fx->renderTexture->name());
    EXPECT_EQ(second->renderTexture->width, 128);
}

TEST(SoundManagerGPTest, VolumesAndClipsByNumberThatOverlap) {
    Engine eng;
    GameObject* go = GameObject::Create("SoundManagerGP");
    auto* music = GameObject::Create("Music")->AddComponent<AudioSource>();
    auto* sound = GameObject::Create("Sound")->AddComponent<AudioSource>();
    SoundManagerGP* gp = nullptr;
    {
        BuildScope scope;
        gp = go->AddComponent<SoundManagerGP>();
        gp->music = music;
        gp->sound = sound;
        // Clips are played by their index here: 0 lasts 0.5 s and 1 lasts 0.2 s. The different
        // lengths let the counts below tell which one has ended.
        gp->audioClip = {Clip(0.5f), Clip(0.2f)};
    }
    EXPECT_EQ(SoundManagerGP::instance.get(), gp);
    gp->OnOffMusic(0);
    gp->OnOffSound(0.4f);
    EXPECT_FLOAT_EQ(music->volume, 0);
    EXPECT_FLOAT_EQ(sound->volume, 0.4f);

    gp->PlaySound(0);
    gp->PlaySound(1);
    EXPECT_EQ(gp->PlayingCount(), 2) << "a second sound does not cut the first";
    // After 0.3 s the 0.2 s clip is over and the 0.5 s one still plays; another 0.3 s makes 0.6 s,
    // and both are done.
    eng.StepSeconds(0.3);
    EXPECT_EQ(gp->PlayingCount(), 1);
    eng.StepSeconds(0.3);
    EXPECT_EQ(gp->PlayingCount(), 0);

    std::vector<std::string> warnings;
    // The listener writes into a local vector by reference, so it is removed by its token before
    // that vector goes out of scope.
    auto token = Log::AddListener([&](LogLevel level, const std::string& m) {
        if (level == LogLevel::Warning) warnings.push_back(m);
    });
    // With two clips the valid numbers are 0 and 1, so this tries one past the end and then one
    // below the start. Each must give one warning and start no sound.
    gp->PlaySound(2);
    gp->PlaySound(-1);
    Log::RemoveListener(token);
    EXPECT_EQ(warnings.size(), 2u);
    EXPECT_EQ(gp->PlayingCount(), 0);
    gp->OpenKindButton();
    gp->CloseKindButton();
}
