// The page strip and its tab bar, a finger's drags on it, and the menu's layout on the screen
// shapes of phones and tablets.
#include "MenuFixture.h"
#include "engine/core/Camera.h"
#include "engine/core/Input.h"

using namespace engine;
using namespace VornBase;
using namespace menutest;

namespace {

class PagesTest : public MenuTest {
protected:
    // A finger drag across the middle of the screen over a share of its width (positive: to the
    // left, towards the next page), one small move a frame.
    void Drag(float share) {
        auto& in = eng->input();
        if (!in.uiRaycaster) InstallUIRaycaster();
        const float w = float(Screen::width), y = float(Screen::height) * 0.55f;
        const float x0 = share > 0 ? w * 0.9f : w * 0.1f;
        const float x1 = x0 - share * w;
        in.QueuePointer(PointerPhase::Down, {x0, y});
        eng->Step();
        for (int i = 1; i <= 12; ++i) {
            in.QueuePointer(PointerPhase::Move, {x0 + (x1 - x0) * float(i) / 12, y});
            eng->Step();
        }
        in.QueuePointer(PointerPhase::Up, {x1, y});
        eng->Step();
    }
    void Settle() { RunUntil([&] { return !swiper->isMoving; }, 2); }
    float StripX() { return swiper->GetComponent<RectTransform>()->anchoredPosition.x; }
};

TEST_F(PagesTest, DragsTurnAPageFromAFifthOfTheWidth) {
    Screen::Set(1080, 1920);
    Open({});
    const float w = swiper->PageWidth();
    struct Case {
        float share;
        int page;
    };
    // From page 3: 19 % snaps back, 20 % turns; the same the other way.
    for (const Case& c : {Case{0.19f, 3}, Case{0.21f, 4}, Case{-0.21f, 3}, Case{-0.19f, 3}, Case{-0.5f, 2}}) {
        Drag(c.share);
        Settle();
        EXPECT_EQ(swiper->currentPage, c.page) << c.share;
        EXPECT_NEAR(StripX(), w * float(3 - c.page), 0.5f) << c.share;
    }
}

TEST_F(PagesTest, TheEndsSnapBack) {
    Open({});
    swiper->SwipeWithButton(5);
    Settle();
    Drag(0.4f);
    Settle();
    EXPECT_EQ(swiper->currentPage, 5);
    EXPECT_NEAR(StripX(), -2 * swiper->PageWidth(), 0.5f);
    swiper->SwipeWithButton(1);
    Settle();
    Drag(-0.4f);
    Settle();
    EXPECT_EQ(swiper->currentPage, 1);
    EXPECT_NEAR(StripX(), 2 * swiper->PageWidth(), 0.5f);
}

TEST_F(PagesTest, TabsMoveTheStripWithItsEasingAndIgnorePressesWhileMoving) {
    Open({});
    const float w = swiper->PageWidth();
    auto* highlight = swiper->backButton->GetComponent<RectTransform>();
    ButtonNamed("ShopTab")->Click();
    EXPECT_TRUE(swiper->isMoving);
    eng->StepSeconds(0.25);
    // Half-way through the half-second move (two pages) the smooth step is near a half.
    EXPECT_NEAR(StripX(), w, 0.12f * w);
    ButtonNamed("SettingsTab")->Click();
    EXPECT_EQ(swiper->currentPage, 1) << "ignored while moving";
    Settle();
    EXPECT_NEAR(StripX(), 2 * w, 0.5f);
    EXPECT_FLOAT_EQ(highlight->anchoredPosition.x, ButtonNamed("ShopTab")->GetComponent<RectTransform>()->anchoredPosition.x);
    ButtonNamed("SettingsTab")->Click();
    Settle();
    EXPECT_EQ(swiper->currentPage, 5);
    EXPECT_NEAR(StripX(), -2 * w, 0.5f);
    EXPECT_FLOAT_EQ(highlight->anchoredPosition.x,
                    ButtonNamed("SettingsTab")->GetComponent<RectTransform>()->anchoredPosition.x);
    EXPECT_FLOAT_EQ(PageSwiper::SmoothStep(0.5f), 0.5f);
    EXPECT_FLOAT_EQ(PageSwiper::SmoothStep(1.7f), 1.0f);
}

TEST_F(PagesTest, TheShopSellsBoostersAtTheLevelsPrices) {
    Open({.coins = 300, .lives = 5});
    const int magnets = save->dadesLocals.boosterIman;
    ButtonNamed("BuyMagnetButton")->Click();
    EXPECT_EQ(Coins(), 10);
    EXPECT_EQ(save->dadesLocals.boosterIman, magnets + 3);
    EXPECT_EQ(menu->coinsCounterText->text, "10");
    ButtonNamed("BuyEraserButton")->Click();
    EXPECT_TRUE(IsOpen("shoppopup"));
    EXPECT_EQ(Coins(), 10);
    eng->Step();
    EXPECT_FALSE(ButtonNamed("BuyLivesButton")->IsInteractable()) << "no lives sold while full";
}

// Every control of the home page and the bars lies on the screen and clear of the others, on a
// 9:16 and a 9:21 phone and a 3:4 tablet.
TEST_F(PagesTest, TheLayoutFitsPhonesAndTablets) {
    const char* names[] = {"Lives", "Coins", "HammersGroup", "LevelSphere", "StarsChestButton", "LevelChestButton",
                           "DailyGiftButton", "SettingsButton", "PlayButton", "DownBar"};
    struct Shape {
        int w, h;
    };
    for (const Shape& s : {Shape{1080, 1920}, Shape{1080, 2520}, Shape{1536, 2048}}) {
        SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
        Restart();
        MakeSurvivors();
        Screen::Set(s.w, s.h);
        Open({.level = 25});
        eng->Step();
        const Vector2 size = menu->playButton->GetComponent<RectTransform>()->canvas()->CanvasSize();
        std::vector<std::pair<std::string, Rect>> rects;
        for (const char* n : names) {
            GameObject* go = Named(n);
            ASSERT_TRUE(go) << n;
            ASSERT_TRUE(go->activeInHierarchy()) << n;
            const Rect r = go->GetComponent<RectTransform>()->WorldRect();
            EXPECT_GE(r.x, -0.5f) << n;
            EXPECT_GE(r.y, -0.5f) << n;
            EXPECT_LE(r.x + r.width, size.x + 0.5f) << n;
            EXPECT_LE(r.y + r.height, size.y + 0.5f) << n;
            rects.push_back({n, r});
        }
        for (size_t i = 0; i < rects.size(); ++i)
            for (size_t j = i + 1; j < rects.size(); ++j) {
                const Rect& a = rects[i].second;
                const Rect& b = rects[j].second;
                const bool overlap = a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
                EXPECT_FALSE(overlap) << rects[i].first << " and " << rects[j].first;
            }
    }
    Screen::Set(1080, 1920);
}

}  // namespace
