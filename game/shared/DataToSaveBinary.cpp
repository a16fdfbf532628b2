/*
 * Turns a player record into a binary object stream and back. Write puts a cached prologue first,
 * then the twelve values in field order, then the room array as a record of its own that the class
 * refers to by id. Read skips a prologue that matches the cached one and otherwise parses it and
 * checks it against RecordClass; from there both routes read the values with the same code. The
 * values carry no names, so the order of calls in Write and Read must stay in step with
 * FIELD_NAMES. Stream faults travel as NrbfError and become the error text at the end of Read.
 */
#include "game/shared/DataToSaveBinary.h"

#include <cstring>
#include <string>

#include "engine/storage/NrbfReader.h"
#include "engine/storage/NrbfWriter.h"

namespace VornBase {

using engine::NrbfBinaryType;
using engine::NrbfPrimitiveType;

namespace {

// Zero-based position of roomObjectsUnlocked in FIELD_NAMES. Moving a field means changing this,
// the cases in FieldType, and the value order in Write and Read together.
constexpr size_t ROOMS_FIELD = 6;

NrbfPrimitiveType FieldType(size_t i) {
    switch (i) {
    case 4: return NrbfPrimitiveType::Int64;     // lastDailyReward
    case 11: return NrbfPrimitiveType::Boolean;  // starterPackBuyed
    default: return NrbfPrimitiveType::Int32;    // the rest, and the room array's elements
    }
}

// The one description of the class layout: Prologue writes it and CheckClass compares against it,
// so what is written and what is accepted cannot drift apart.
engine::NrbfClass RecordClass() {
    engine::NrbfClass cls;
    cls.objectId = DataToSaveBinary::ROOT_ID;
    cls.name = DataToSave::TYPE_NAME;
    cls.libraryId = DataToSaveBinary::LIBRARY_ID;
    for (size_t i = 0; i < DataToSave::FIELD_COUNT; ++i) {
        engine::NrbfMember m;
        m.name = DataToSave::FIELD_NAMES[i];
        m.binaryType = i == ROOMS_FIELD ? NrbfBinaryType::PrimitiveArray : NrbfBinaryType::Primitive;
        m.primitiveType = FieldType(i);
        cls.members.push_back(std::move(m));
    }
    return cls;
}

// Needed only when the prologue differs from the cached bytes. The ids are compared with those the
// stream itself declared, not with ROOT_ID and LIBRARY_ID, so a stream that numbers its objects
// differently can still pass.
void CheckClass(engine::NrbfReader& in, const engine::NrbfClass& cls, int32_t rootId,
                int32_t libraryId) {
    if (cls.name != DataToSave::TYPE_NAME)
        in.Fail("class is \"" + cls.name + "\", not " + DataToSave::TYPE_NAME);
    if (cls.objectId != rootId)
        in.Fail("class object id " + std::to_string(cls.objectId) + " is not the root id " +
                std::to_string(rootId));
    if (cls.libraryId != libraryId)
        in.Fail("class names library " + std::to_string(cls.libraryId) + ", the stream declares " +
                std::to_string(libraryId));
    // The count has to be settled before the loop below, which indexes cls.members up to
    // FIELD_COUNT.
    if (cls.members.size() != DataToSave::FIELD_COUNT)
        in.Fail("class has " + std::to_string(cls.members.size()) + " members, expected " +
                std::to_string(DataToSave::FIELD_COUNT));
    // Members are compared position by position, because Read takes the values by position: two
    // swapped Int32 members would otherwise load into each other's fields without any sign of it.
    const engine::NrbfClass want = RecordClass();
    for (size_t i = 0; i < DataToSave::FIELD_COUNT; ++i) {
        const engine::NrbfMember& got = cls.members[i];
        const engine::NrbfMember& exp = want.members[i];
        if (got.name != exp.name)
            in.Fail("member " + std::to_string(i + 1) + " is \"" + got.name + "\", expected " +
                    exp.name);
        if (got.binaryType != exp.binaryType || got.primitiveType != exp.primitiveType)
            in.Fail("member " + exp.name + " has binary type " +
                    std::to_string(static_cast<int>(got.binaryType)) + "/" +
                    std::to_string(static_cast<int>(got.primitiveType)) + ", expected " +
                    std::to_string(static_cast<int>(exp.binaryType)) + "/" +
                    std::to_string(static_cast<int>(exp.primitiveType)));
    }
}

// Header, library and class records: the same bytes in every record this game writes, and in
// every one .NET writes for it.
const std::vector<uint8_t>& Prologue() {
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid and later writes only copy the bytes.
    static const std::vector<uint8_t> bytes = [] {
        engine::NrbfWriter out;
        out.Header(DataToSaveBinary::ROOT_ID);
        out.Library(DataToSaveBinary::LIBRARY_ID, DataToSaveBinary::LIBRARY_NAME);
        out.ClassWithMembersAndTypes(RecordClass());
        return out.Take();
    }();
    return bytes;
}

}  // namespace

std::vector<uint8_t> DataToSaveBinary::Write(const DataToSave& r) {
    engine::NrbfWriter out;
    const auto& prologue = Prologue();
    const size_t rooms = r.roomObjectsUnlocked ? r.roomObjectsUnlocked->size() : 0;
    // The 64 covers what follows the prologue apart from the array elements: nine Int32 (36), one
    // Int64 (8), one Boolean (1), a member reference (5), the array record's head (10) and the end
    // marker (1) make 61 bytes. Each room then adds 4.
    out.Reserve(prologue.size() + 64 + 4 * rooms);
    out.Raw(prologue);
    out.Int32(r.actualLevel);
    out.Int32(r.goldCoins);
    out.Int32(r.totalStars);
    out.Int32(r.totalHammers);
    out.Int64(r.lastDailyReward);
    out.Int32(r.roomNumber);
    // Only the array's id goes here among the members. An empty array still gets a reference and a
    // record of length zero, so reading back can tell it from an absent one.
    if (r.roomObjectsUnlocked)
        out.MemberReference(ARRAY_ID);
    else
        out.ObjectNull();
    out.Int32(r.boosterIman);
    out.Int32(r.boosterBorrador);
    out.Int32(r.boosterRemoli);
    out.Int32(r.boosterGel);
    out.Boolean(r.starterPackBuyed);
    // The array record comes after the last member value, since the class's values run on without
    // a break and Read looks for the array only once it has them all.
    if (r.roomObjectsUnlocked) out.ArraySingleInt32(ARRAY_ID, *r.roomObjectsUnlocked);
    out.MessageEnd();
    return out.Take();
}

// Fills a local record and hands it over only after the last check, so a failure halfway leaves
// the result without a record and with a reason.
DataToSaveReadResult DataToSaveBinary::Read(std::span<const uint8_t> bytes) {
    DataToSaveReadResult result;
    try {
        engine::NrbfReader in(bytes);
        engine::NrbfHeader header;
        engine::NrbfLibrary library;
        const auto& prologue = Prologue();
        // The size is tested first so that memcmp never reads past the end of a short input.
        if (bytes.size() >= prologue.size() && std::memcmp(bytes.data(), prologue.data(), prologue.size()) == 0) {
            // Byte for byte what Write puts first: nothing in it to check.
            in.Skip(prologue.size());
            // The skipped records are not parsed, so their ids are filled in by hand; the array
            // reference check below needs them.
            header.rootId = ROOT_ID;
            library.libraryId = LIBRARY_ID;
        } else {
            header = in.Header();
            if (header.headerId != -1) in.Fail("header id " + std::to_string(header.headerId) + " is not -1");
            library = in.Library();
            if (library.libraryId == header.rootId)
                in.Fail("library id " + std::to_string(library.libraryId) + " is also the root id");
            CheckClass(in, in.ClassWithMembersAndTypes(), header.rootId, library.libraryId);
        }

        DataToSave r;
        r.actualLevel = in.Int32();
        r.goldCoins = in.Int32();
        r.totalStars = in.Int32();
        r.totalHammers = in.Int32();
        r.lastDailyReward = in.Int64();
        r.roomNumber = in.Int32();
        // Stays 0 when the member is null, and that decides below whether an array record is
        // expected at all.
        int32_t arrayId = 0;
        switch (in.RecordType()) {
        case engine::NrbfRecordType::ObjectNull:
            break;
        case engine::NrbfRecordType::MemberReference:
            arrayId = in.ObjectId("array reference");
            // An object id stands for one thing in a stream, so the array may not share the number
            // of the record or the library.
            if (arrayId == header.rootId || arrayId == library.libraryId)
                in.Fail("array reference " + std::to_string(arrayId) + " reuses a taken id");
            break;
        default:
            in.Fail("roomObjectsUnlocked is neither a reference nor null");
        }
        r.boosterIman = in.Int32();
        r.boosterBorrador = in.Int32();
        r.boosterRemoli = in.Int32();
        r.boosterGel = in.Int32();
        r.starterPackBuyed = in.Boolean();
        if (arrayId != 0) {
            // Taken before the array is read, so a mismatch can be reported at the id itself, one
            // byte past the record type: an array record starting at offset 700 gives 701.
            size_t at = in.Offset();
            engine::NrbfInt32Array rooms = in.ArraySingleInt32();
            if (rooms.objectId != arrayId)
                throw engine::NrbfError("array id " + std::to_string(rooms.objectId) +
                                            " is not the referenced " + std::to_string(arrayId),
                                        at + 1);
            r.roomObjectsUnlocked = std::make_shared<std::vector<int32_t>>(std::move(rooms.values));
        }
        // The end marker and the end of the input are checked before the record is released, which
        // keeps a stream with a good start and a bad tail from counting as read.
        in.MessageEnd();
        in.ExpectEnd();
        result.record = std::move(r);
    } catch (const engine::NrbfError& e) {
        result.error = e.what();
    } catch (const std::bad_alloc&) {
        result.error = "out of memory while reading the player record";
    }
    return result;
}

}  // namespace VornBase
