/*
 * Drives one room card: its locked or unlocked look, its hammer buttons, and its move to the large
 * view and back. BlockRoom, UnlockPartialRoom and UnlockFullRoom set the look and the roomUnlocked
 * flag, without which ButtonPressed does nothing. Opening moves the card under RoomScroll, and
 * BackButtonPressed returns it to Content at the position TakeRect recorded. The controller, if
 * there is one, is told of both.
 */
#include "game/meta/Room.h"

#include "engine/core/GameObject.h"
#include "game/meta/RoomsController.h"
#include "game/persistence/LocalSaveManager.h"

namespace VornBase {

namespace {
void SetActive(const engine::Ref<engine::GameObject>& go, bool on) {
    if (go) go->SetActive(on);
}
}  // namespace

void Room::Start() { TakeRect(); }

void Room::TakeRect() {
    // The home position is taken once, by Start or the first press, whichever comes first. Reading
    // it again while the card is open would make the large view its home.
    if (rectTaken_) return;
    if (!myRectT) myRectT = GetComponent<engine::RectTransform>();
    if (myRectT) myPosition = myRectT->anchoredPosition;
    rectTaken_ = true;
}

void Room::BlockRoom() {
    roomUnlocked = false;
    for (const auto& o : roomObjects) {
        if (!o) continue;
        // Walls are only tinted. Other objects are also switched on, since unlocking hides the
        // locks, and a lock keeps its own colour.
        if (o->isWall) {
            o->SetTint(lockedWallColor);
            continue;
        }
        o->gameObject()->SetActive(true);
        if (!o->isLock) o->SetTint(lockedObjectColor);
    }
    for (const auto& b : roomButtons) {
        if (!b) continue;
        b->myRoomParent = myController;
        b->ButtonStatus(false);
    }
}

void Room::ShowUnlockedPictures() {
    for (const auto& o : roomObjects) {
        if (!o) continue;
        if (!o->isWall && o->isLock) {
            o->gameObject()->SetActive(false);
            continue;
        }
        o->SetTint(engine::Color::white());
    }
}

void Room::UnlockPartialRoom() {
    roomUnlocked = true;
    ShowUnlockedPictures();
    auto* save = LocalSaveManager::Instance();
    if (!save) return;
    const auto& flags = RoomsController::Flags(save->dadesLocals);
    // Buttons and flags are paired by index; a button beyond the end of the flags counts as not
    // bought.
    for (size_t i = 0; i < roomButtons.size(); ++i)
        if (roomButtons[i]) roomButtons[i]->ButtonStatus(i < flags.size() && flags[i] == 1);
}

void Room::UnlockFullRoom() {
    roomUnlocked = true;
    ShowUnlockedPictures();
    for (const auto& b : roomButtons)
        if (b) b->ButtonStatus(true);
}

void Room::LockHammerButtons() {
    auto* save = LocalSaveManager::Instance();
    // Without a save the player counts as having no hammers.
    const int hammers = save ? save->dadesLocals.totalHammers : 0;
    for (const auto& b : roomButtons)
        if (b)
            if (auto* button = b->GetComponent<engine::Button>()) button->interactable = hammers >= b->cost;
}

void Room::MoveCard(engine::Transform* parent, float scale, engine::Vector2 position) {
    auto* rt = myRectT.get();
    if (!rt) return;
    if (parent) {
        // Same place on screen under the new parent: the pivot keeps its canvas point.
        const engine::Rect before = rt->WorldRect();
        const engine::Vector2 pivotBefore{before.x + before.width * rt->pivot.x, before.y + before.height * rt->pivot.y};
        // With false the local values are kept, so the card jumps on screen; the rectangles
        // measured before and after tell how far.
        transform()->SetParent(parent, false);
        const engine::Rect after = rt->WorldRect();
        const engine::Vector2 pivotAfter{after.x + after.width * rt->pivot.x, after.y + after.height * rt->pivot.y};
        float px = 1, py = 1;
        // The jump is in canvas units but anchoredPosition is in the parent's, so it is divided by
        // the scales up to the canvas: 100 units under a parent scaled 0.5 need 200.
        for (const engine::Transform* q = parent; q && !q->gameObject()->GetComponent<engine::Canvas>(); q = q->parent()) {
            px *= q->localScale.x;
            py *= q->localScale.y;
        }
        if (px != 0 && py != 0)
            rt->anchoredPosition += engine::Vector2{(pivotBefore.x - pivotAfter.x) / px, (pivotBefore.y - pivotAfter.y) / py};
    }
    // Ends a move still under way, so that a quick open and close does not leave two tweens
    // pulling at the card.
    engine::Tweens::Kill(gameObject());
    engine::Tweens::Scale(transform(), {scale, scale, 0}, MOVE_TIME)->SetEase(myCurve);
    engine::Tweens::Value(gameObject(), rt->anchoredPosition, position, MOVE_TIME,
                          [ref = engine::Ref<engine::RectTransform>(rt)](engine::Vector2 v) {
                              if (ref) ref->anchoredPosition = v;
                          })
        ->SetEase(myCurve2);
}

void Room::ButtonPressed() {
    if (!roomUnlocked) return;
    TakeRect();
    for (const auto& b : roomButtons) {
        if (!b) continue;
        // Buttons already bought are not switched on.
        if (!b->hasBeenBuyed) b->gameObject()->SetActive(true);
        SetActive(b->myFX, false);
    }
    if (auto* button = GetComponent<engine::Button>()) button->interactable = false;
    LockHammerButtons();
    if (myController) myController->RoomClicked(this);
    MoveCard(RoomScroll ? RoomScroll->transform() : nullptr, OPEN_SCALE, {0, 0});
    touched = true;
    // Called last, when the card has already changed parent and touched is set; BackButtonPressed
    // likewise clears touched before ShowAllRooms.
    if (myController) myController->HideAllRooms();
}

void Room::BackButtonPressed() {
    for (const auto& b : roomButtons) {
        if (!b) continue;
        b->gameObject()->SetActive(false);
        SetActive(b->myFX, false);
    }
    if (auto* button = GetComponent<engine::Button>()) button->interactable = true;
    MoveCard(Content ? Content->transform() : nullptr, 1.0f, myPosition);
    touched = false;
    if (myController) myController->ShowAllRooms();
}

}  // namespace VornBase

