/*
 * Compares DataToSaveBinary with a byte table of the BinaryFormatter stream that was written by
 * hand, so an encoder and decoder that share a mistake cannot agree their way past the tests.
 * NewPlayerFile supplies the bytes and Layout works out where each part starts. The tests then
 * compare that stream with the writer's output, or cut, patch or splice it and hand it to the
 * reader. Layout's offsets describe the undamaged table, so a test that inserts or removes bytes
 * must allow for the shift, and each damage case starts from a fresh Layout.
 */
#include "game/shared/DataToSaveBinary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>

#include "RecordFixtures.h"

using namespace recordtest;
using VornBase::DataToSave;
using VornBase::DataToSaveBinary;

namespace {

constexpr int64_t CREATED_AT = 1700000000;  // 0x6553F100

// A new player's file, laid out by hand from the stream format: what BinaryFormatter writes for
// the record, not what our encoder happens to do.
std::vector<uint8_t> NewPlayerFile() {
    // Integers are little-endian: 200 coins is c8 00 00 00, and CREATED_AT, 0x6553F100, becomes 00
    // f1 53 65 followed by four zero bytes because it is an Int64. Each string has its length in
    // front of it, one byte here because the lengths stay below 128; changing a name means
    // changing that byte too.
    return Cat({
        // SerializationHeaderRecord: type 0, root id 1, header id -1, version 1.0
        Hex("00  01 00 00 00  ff ff ff ff  01 00 00 00  00 00 00 00"),
        // BinaryLibrary: type 12, library id 2, name of 70 (0x46) bytes
        Hex("0c  02 00 00 00  46"),
        Ascii("Assembly-CSharp, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null"),
        // ClassWithMembersAndTypes: type 5, object id 1, class name, 12 members
        Hex("05  01 00 00 00  13"), Ascii("VornBase.DataToSave"), Hex("0c 00 00 00"),
        Hex("0b"), Ascii("actualLevel"),
        Hex("09"), Ascii("goldCoins"),
        Hex("0a"), Ascii("totalStars"),
        Hex("0c"), Ascii("totalHammers"),
        Hex("0f"), Ascii("lastDailyReward"),
        Hex("0a"), Ascii("roomNumber"),
        Hex("13"), Ascii("roomObjectsUnlocked"),
        Hex("0b"), Ascii("boosterIman"),
        Hex("0f"), Ascii("boosterBorrador"),
        Hex("0d"), Ascii("boosterRemoli"),
        Hex("0a"), Ascii("boosterGel"),
        Hex("10"), Ascii("starterPackBuyed"),
        // binary types: primitive, except the room array (primitive array)
        Hex("00 00 00 00 00 00 07 00 00 00 00 00"),
        // primitive types: Int32 x4, Int64, Int32, Int32 (array elements), Int32 x4, Boolean
        Hex("08 08 08 08 09 08 08 08 08 08 08 01"),
        // library id
        Hex("02 00 00 00"),
        // values: level 1, 200 coins, 0 stars, 5 hammers, created at, room 1
        Hex("01 00 00 00  c8 00 00 00  00 00 00 00  05 00 00 00"),
        Hex("00 f1 53 65 00 00 00 00  01 00 00 00"),
        // MemberReference to object 3
        Hex("09  03 00 00 00"),
        // boosters 3 each, starter pack false
        Hex("03 00 00 00  03 00 00 00  03 00 00 00  03 00 00 00  00"),
        // ArraySinglePrimitive: type 15, object id 3, length 5, Int32, five zeros
        Hex("0f  03 00 00 00  05 00 00 00  08"),
        Hex("00 00 00 00  00 00 00 00  00 00 00 00  00 00 00 00  00 00 00 00"),
        // MessageEnd
        Hex("0b"),
    });
}

// Gives the offset of the first match. A miss fails the test but does not stop it, and the result
// is then bytes.size(), which is not a valid index.
size_t Find(const std::vector<uint8_t>& bytes, std::string_view text) {
    auto it = std::search(bytes.begin(), bytes.end(), text.begin(), text.end());
    EXPECT_NE(it, bytes.end()) << text;
    return static_cast<size_t>(it - bytes.begin());
}

// Overwrites four bytes in place, lowest first, so 11 becomes 0b 00 00 00. The vector does not
// grow, so at + 4 must lie within it. The unsigned parameter lets a case store 0x80000000, which
// reads back as a negative Int32.
void PutInt32(std::vector<uint8_t>& bytes, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Offsets into NewPlayerFile, found from its landmarks.
struct Layout {
    // Members are initialised in the order they are declared, and each offset builds on earlier
    // ones, so b has to stay first and the order of the rest matters.
    std::vector<uint8_t> b = NewPlayerFile();
    size_t libraryName = Find(b, "Assembly-CSharp");
    size_t className = Find(b, "VornBase.DataToSave");
    size_t memberCount = className + 19;
    size_t binaryTypes = Find(b, "starterPackBuyed") + 16;
    size_t primitiveTypes = binaryTypes + 12;
    size_t values = primitiveTypes + 12 + 4;
    // The values before the reference take 28 bytes: four Int32 (16), the Int64 time (8) and the
    // Int32 room number (4).
    size_t memberRef = values + 28;
    size_t starterPack = memberRef + 5 + 16;
    size_t array = starterPack + 1;
    // The array record's head is 10 bytes: type (1), object id (4), length (4) and element type
    // (1). That puts the length at array + 5 and the element type at array + 9, where the damage
    // cases patch them.
    size_t elements = array + 10;
    size_t messageEnd = elements + 20;
};

// For streams that must be refused: checks that there is no record and that a reason is given,
// then returns the reason for the caller to search.
std::string ReadError(const std::vector<uint8_t>& bytes) {
    auto read = DataToSaveBinary::Read(bytes);
    EXPECT_FALSE(read.record.has_value());
    EXPECT_FALSE(read.error.empty());
    return read.error;
}

}  // namespace

TEST(DataToSaveBinary, NewPlayerFileIsWhatBinaryFormatterWrites) {
    Layout l;
    ASSERT_EQ(l.messageEnd, l.b.size() - 1);  // the hand table's own landmarks agree
    EXPECT_EQ(DataToSaveBinary::Write(NewPlayer(CREATED_AT)), l.b);

    auto read = DataToSaveBinary::Read(l.b);
    ASSERT_TRUE(read) << read.error;
    EXPECT_EQ(*read.record, NewPlayer(CREATED_AT));
}

TEST(DataToSaveBinary, AbsentRoomArrayIsObjectNullAndNoArrayRecord) {
    Layout l;
    // A null array changes the stream in two places: the single byte 0a replaces the five-byte
    // reference, and the array record at the end disappears. The boosters and the starter pack
    // flag between them are copied unchanged.
    std::vector<uint8_t> expected(l.b.begin(), l.b.begin() + l.memberRef);
    expected.push_back(0x0a);
    expected.insert(expected.end(), l.b.begin() + l.memberRef + 5, l.b.begin() + l.array);
    expected.push_back(0x0b);

    DataToSave r = NewPlayer(CREATED_AT);
    r.roomObjectsUnlocked.reset();
    EXPECT_EQ(DataToSaveBinary::Write(r), expected);
    auto read = DataToSaveBinary::Read(expected);
    ASSERT_TRUE(read) << read.error;
    EXPECT_EQ(read.record->roomObjectsUnlocked, nullptr);
}

TEST(DataToSaveBinary, RoundTripsEveryField) {
    auto varied = [] {
        DataToSave r;
        r.actualLevel = 1001;  // past MAX_LEVEL: only the menu cares
        r.goldCoins = -7;
        r.totalStars = 2147483647;
        r.totalHammers = -2147483647 - 1;
        // Just past the signed 32-bit range, so a time cut down to an Int32 anywhere on the way
        // would not compare equal.
        r.lastDailyReward = (int64_t{1} << 31) + 5;
        r.roomNumber = 12;
        r.roomObjectsUnlocked = std::make_shared<std::vector<int32_t>>(std::vector<int32_t>{1, 0, 1, 1, 0});
        r.boosterIman = 1;
        r.boosterBorrador = 2;
        r.boosterRemoli = 3;
        r.boosterGel = 4;
        r.starterPackBuyed = true;
        return r;
    };
    DataToSave farFuture = NewPlayer(int64_t{1} << 40);
    DataToSave beforeEpoch = NewPlayer(-1);
    DataToSave emptyRooms = NewPlayer(CREATED_AT);
    emptyRooms.roomObjectsUnlocked = std::make_shared<std::vector<int32_t>>();
    DataToSave manyRooms = NewPlayer(CREATED_AT);
    manyRooms.roomObjectsUnlocked = std::make_shared<std::vector<int32_t>>(300, 1);
    DataToSave allZero;

    for (const DataToSave& r : {varied(), farFuture, beforeEpoch, emptyRooms, manyRooms, allZero}) {
        auto read = DataToSaveBinary::Read(DataToSaveBinary::Write(r));
        ASSERT_TRUE(read) << read.error;
        EXPECT_EQ(*read.record, r) << "level " << r.actualLevel << " created " << r.lastDailyReward;
    }
}

TEST(DataToSaveBinary, AcceptsAnyLibraryName) {
    Layout l;
    std::string name(200, 'x');  // 200 = 0xc8 0x01 as a 7-bit length
    // Stops one byte before the name so that the old length byte 0x46 goes as well; the tail
    // resumes after the 70 characters of the old name.
    std::vector<uint8_t> other(l.b.begin(), l.b.begin() + l.libraryName - 1);
    auto tail = std::vector<uint8_t>(l.b.begin() + l.libraryName + 70, l.b.end());
    other = Cat({other, Hex("c8 01"), Ascii(name), tail});

    auto read = DataToSaveBinary::Read(other);
    ASSERT_TRUE(read) << read.error;
    EXPECT_EQ(*read.record, NewPlayer(CREATED_AT));
}

TEST(DataToSaveBinary, TruncatedAnywhereGivesNoRecord) {
    Layout l;
    // Covers each proper prefix, from no bytes at all to the whole stream without its MessageEnd
    // byte.
    for (size_t n = 0; n < l.b.size(); ++n) {
        std::vector<uint8_t> cut(l.b.begin(), l.b.begin() + n);
        auto read = DataToSaveBinary::Read(cut);
        EXPECT_FALSE(read.record.has_value()) << "cut at " << n;
        EXPECT_FALSE(read.error.empty()) << "cut at " << n;
    }
    EXPECT_NE(ReadError({l.b.begin(), l.b.end() - 1}).find("ends early"), std::string::npos);
}

// Every byte that says something about the layout is checked; only the library name text and the
// member values may take any value.
TEST(DataToSaveBinary, FlippedByteIsCaughtUnlessItIsFreeData) {
    Layout l;
    // The free ranges are the library name, the values before the reference, the four boosters and
    // the array elements. The starter pack byte is left out although it is a value: a boolean may
    // only be 0 or 1, and flipping 0 gives 255. XOR with 0xff changes every bit, so the damaged
    // byte always differs from the original.
    auto isFree = [&](size_t i) {
        return (i >= l.libraryName && i < l.libraryName + 70) || (i >= l.values && i < l.memberRef) ||
               (i >= l.memberRef + 5 && i < l.starterPack) || (i >= l.elements && i < l.messageEnd);
    };
    for (size_t i = 0; i < l.b.size(); ++i) {
        std::vector<uint8_t> damaged = l.b;
        damaged[i] ^= 0xff;
        auto read = DataToSaveBinary::Read(damaged);
        EXPECT_EQ(read.record.has_value(), isFree(i)) << "byte " << i << ": " << read.error;
    }
}

TEST(DataToSaveBinary, DamagedStreamsNameTheFault) {
    struct Case {
        const char* what;
        std::function<void(Layout&)> damage;
        const char* message;
    };
    // Some messages name a later symptom, not the byte that was changed. With a member count of
    // 11, the twelfth name's length byte, 0x10, stands where the first binary type is expected. A
    // library name length of 0xff has its continuation bit set, so the next byte, 'A' (0x41),
    // joins it: 127 + 65 * 128 = 8447, far past the end. The text that is not a stream starts with
    // '{', which is 123. Member numbers in messages count from 1, so boosterGel is member 11.
    const Case cases[] = {
        {"wrong class name", [](Layout& l) { l.b[l.className + 18] = 'X'; }, "class is \"VornBase.DataToSavX\""},
        {"member count 11", [](Layout& l) { PutInt32(l.b, l.memberCount, 11); }, "binary type"},
        {"member count huge", [](Layout& l) { PutInt32(l.b, l.memberCount, 0x7fffffff); }, "member count"},
        {"Int64 member typed Int32", [](Layout& l) { l.b[l.primitiveTypes + 4] = 0x08; }, "member lastDailyReward has binary type 0/8"},
        {"array member typed primitive", [](Layout& l) { l.b[l.binaryTypes + 6] = 0x00; }, "member roomObjectsUnlocked"},
        {"renamed member", [](Layout& l) { l.b[Find(l.b, "boosterGel") + 7] = 'g'; }, "member 11 is \"boostergel\""},
        {"array length 2^31", [](Layout& l) { PutInt32(l.b, l.array + 5, 0x80000000u); }, "array length -2147483648"},
        {"array length past the end", [](Layout& l) { PutInt32(l.b, l.array + 5, 0x7fffffff); }, "does not fit"},
        {"array of Int64", [](Layout& l) { l.b[l.array + 9] = 0x09; }, "not Int32"},
        {"reference to another array", [](Layout& l) { PutInt32(l.b, l.memberRef + 1, 4); }, "not the referenced 4"},
        {"reference to the record itself", [](Layout& l) { PutInt32(l.b, l.memberRef + 1, 1); }, "reuses a taken id"},
        {"string where the reference stands", [](Layout& l) { l.b[l.memberRef] = 0x06; }, "neither a reference nor null"},
        {"class of another library", [](Layout& l) { PutInt32(l.b, l.primitiveTypes + 12, 7); }, "names library 7"},
        {"header id not -1", [](Layout& l) { PutInt32(l.b, 5, 0); }, "header id"},
        {"version 2.0", [](Layout& l) { PutInt32(l.b, 9, 2); }, "version 2.0"},
        {"starter pack byte 2", [](Layout& l) { l.b[l.starterPack] = 2; }, "boolean value 2"},
        {"no message end", [](Layout& l) { l.b.back() = 0x0a; }, "expected record MessageEnd"},
        {"bytes after the end", [](Layout& l) { l.b.push_back(0); }, "1 unexpected bytes"},
        {"library name length past the end", [](Layout& l) { l.b[l.libraryName - 1] = 0xff; }, "string"},
        {"not a binary stream", [](Layout& l) { l.b = Ascii("{\"actualLevel\":1}"); }, "unknown record type 123"},
    };
    for (const Case& c : cases) {
        Layout l;
        c.damage(l);
        std::string error = ReadError(l.b);
        EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
        EXPECT_NE(error.find("at byte"), std::string::npos) << c.what << ": " << error;
    }
}

TEST(DataToSaveBinary, ElevenMemberClassIsRefused) {
    // A genuine eleven-member layout: the record without starterPackBuyed.
    Layout l;
    std::vector<uint8_t> b = l.b;
    // The pieces are erased from the back to the front, so the offsets in l still fit whatever has
    // yet to be removed. The name goes last, as 17 bytes: its length byte and 16 characters. The
    // result is consistent in itself, so the refusal has to come from the member count.
    b.erase(b.begin() + l.starterPack);
    b.erase(b.begin() + l.primitiveTypes + 11);
    b.erase(b.begin() + l.binaryTypes + 11);
    size_t name = Find(b, "starterPackBuyed") - 1;
    b.erase(b.begin() + name, b.begin() + name + 17);
    PutInt32(b, l.memberCount, 11);
    EXPECT_NE(ReadError(b).find("class has 11 members, expected 12"), std::string::npos);
}
