/*
 * Builds input for tests that compare stored bytes: a player record in a known starting state, and
 * helpers that turn readable text into byte vectors. Hex and Ascii each make one piece, and Cat
 * joins such pieces in the given order into a longer sequence. The functions are inline, so
 * several test sources can include the header without clashing definitions.
 */
#pragma once
// Records and byte helpers shared by the stored-form tests.
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "game/shared/DataToSave.h"

namespace recordtest {

inline VornBase::DataToSave NewPlayer(int64_t createdAt) {
    VornBase::DataToSave r;
    r.actualLevel = 1;
    r.goldCoins = 200;
    r.totalHammers = 5;
    r.lastDailyReward = createdAt;
    r.roomNumber = 1;
    // Each call allocates its own list, so changing the rooms of one record does not touch another
    // made here.
    r.roomObjectsUnlocked = std::make_shared<std::vector<int32_t>>(5, 0);
    r.boosterIman = r.boosterBorrador = r.boosterRemoli = r.boosterGel = 3;
    return r;
}

// "0c 02 00" -> bytes; spaces and line breaks are ignored.
inline std::vector<uint8_t> Hex(std::string_view text) {
    std::vector<uint8_t> out;
    // Holds the first digit of a pair, or -1 while none is waiting. For "0c" it becomes 0, then c
    // pushes 0 * 16 + 12 = 12 and resets it. Other characters are skipped even between the two
    // digits, and a digit left without a partner adds no byte.
    int high = -1;
    for (char c : text) {
        int v = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10
              : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (v < 0) continue;
        if (high < 0) {
            high = v;
        } else {
            out.push_back(static_cast<uint8_t>(high * 16 + v));
            high = -1;
        }
    }
    return out;
}

inline std::vector<uint8_t> Ascii(std::string_view text) { return {text.begin(), text.end()}; }

inline std::vector<uint8_t> Cat(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

}  // namespace recordtest
