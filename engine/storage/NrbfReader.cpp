/*
 * Decodes records with a few primitive reads that all advance one shared position, pos. Each
 * whole-record method starts with Expect and then takes its fields in stream order, so the calls
 * must follow the order of the records. When a value turns out bad, pos is moved back to where
 * that value starts before Fail is called, because Fail reports pos as the offset. The input is
 * held as a span, so its bytes must outlive the reader.
 */
#include "engine/storage/NrbfReader.h"

namespace engine {

NrbfError::NrbfError(const std::string& what, size_t at)
    : std::runtime_error(what + " (at byte " + std::to_string(at) + ")"), offset(at) {}

const char* NrbfRecordTypeName(NrbfRecordType type) {
    switch (type) {
    case NrbfRecordType::SerializedStreamHeader: return "SerializedStreamHeader";
    case NrbfRecordType::ClassWithId: return "ClassWithId";
    case NrbfRecordType::SystemClassWithMembers: return "SystemClassWithMembers";
    case NrbfRecordType::ClassWithMembers: return "ClassWithMembers";
    case NrbfRecordType::SystemClassWithMembersAndTypes: return "SystemClassWithMembersAndTypes";
    case NrbfRecordType::ClassWithMembersAndTypes: return "ClassWithMembersAndTypes";
    case NrbfRecordType::BinaryObjectString: return "BinaryObjectString";
    case NrbfRecordType::BinaryArray: return "BinaryArray";
    case NrbfRecordType::MemberPrimitiveTyped: return "MemberPrimitiveTyped";
    case NrbfRecordType::MemberReference: return "MemberReference";
    case NrbfRecordType::ObjectNull: return "ObjectNull";
    case NrbfRecordType::MessageEnd: return "MessageEnd";
    case NrbfRecordType::BinaryLibrary: return "BinaryLibrary";
    case NrbfRecordType::ObjectNullMultiple256: return "ObjectNullMultiple256";
    case NrbfRecordType::ObjectNullMultiple: return "ObjectNullMultiple";
    case NrbfRecordType::ArraySinglePrimitive: return "ArraySinglePrimitive";
    case NrbfRecordType::ArraySingleObject: return "ArraySingleObject";
    case NrbfRecordType::ArraySingleString: return "ArraySingleString";
    case NrbfRecordType::MethodCall: return "MethodCall";
    case NrbfRecordType::MethodReturn: return "MethodReturn";
    }
    // Reached for a value without an enumerator, such as 18. With no default case above, compilers
    // can warn when a new enumerator has no name here.
    return "unknown";
}

// Compares n with what is left instead of adding it to pos, a sum that could wrap for a huge n. It
// fails before pos moves, so the offset is where the short read began.
void NrbfReader::Need(size_t n) const {
    if (Remaining() < n)
        Fail("stream ends early: " + std::to_string(n) + " more bytes needed, " +
             std::to_string(Remaining()) + " left");
}

uint8_t NrbfReader::Byte() {
    Need(1);
    return data[pos++];
}

bool NrbfReader::Boolean() {
    uint8_t b = Byte();
    if (b > 1) {
        --pos;
        Fail("boolean value " + std::to_string(b) + " is neither 0 nor 1");
    }
    return b == 1;
}

// Puts the bytes together lowest first, so the result does not depend on the byte order of the
// machine: 2C 01 00 00 gives 0x2C + 0x100 = 300. The sign appears only in the final cast, where FF
// FF FF FF becomes -1.
int32_t NrbfReader::Int32() {
    Need(4);
    uint32_t u = 0;
    for (int i = 0; i < 4; ++i) u |= static_cast<uint32_t>(data[pos + i]) << (8 * i);
    pos += 4;
    return static_cast<int32_t>(u);
}

int64_t NrbfReader::Int64() {
    Need(8);
    uint64_t u = 0;
    for (int i = 0; i < 8; ++i) u |= static_cast<uint64_t>(data[pos + i]) << (8 * i);
    pos += 8;
    return static_cast<int64_t>(u);
}

// The length comes first, 7 bits per byte with the low bits first, and a set high bit means
// another byte follows. AC 02 gives 0x2C + (2 << 7) = 44 + 256 = 300. The text is copied byte for
// byte, with no check of its encoding.
std::string NrbfReader::String() {
    size_t start = pos;
    uint32_t length = 0;
    for (int i = 0;; ++i) {
        uint8_t b = Byte();
        // The fifth byte lands at bit 28, where only three bits fit below 2^31. The test also
        // catches a set high bit, so the loop cannot go past five bytes.
        if (i == 4 && b > 0x07) {
            pos = start;
            Fail("string length prefix exceeds 2^31-1");
        }
        length |= static_cast<uint32_t>(b & 0x7F) << (7 * i);
        if (!(b & 0x80)) break;
    }
    if (length > Remaining()) {
        // Taken before pos goes back, or the message would count the prefix bytes as well.
        size_t left = Remaining();
        pos = start;
        Fail("string of " + std::to_string(length) + " bytes but only " + std::to_string(left) +
             " left");
    }
    std::string text(reinterpret_cast<const char*>(data.data() + pos), length);
    pos += length;
    return text;
}

NrbfRecordType NrbfReader::RecordType() {
    uint8_t code = Byte();
    // Codes 18 to 20 have no enumerator, so they are refused along with those above 22.
    bool known = code <= 17 || code == 21 || code == 22;
    if (!known) {
        --pos;
        Fail("unknown record type " + std::to_string(code));
    }
    return static_cast<NrbfRecordType>(code);
}

// A code that is not known at all fails inside RecordType with its own message; the one below is
// for a known record in the wrong place.
void NrbfReader::Expect(NrbfRecordType type) {
    size_t at = pos;
    NrbfRecordType got = RecordType();
    if (got != type) {
        pos = at;
        Fail(std::string("expected record ") + NrbfRecordTypeName(type) + ", found " +
             NrbfRecordTypeName(got));
    }
}

int32_t NrbfReader::ObjectId(const char* what) {
    int32_t id = Int32();
    if (id <= 0) {
        pos -= 4;
        Fail(std::string(what) + " " + std::to_string(id) + " is not positive");
    }
    return id;
}

NrbfPrimitiveType NrbfReader::PrimitiveType() {
    uint8_t code = Byte();
    // Refuses 0 as well, so a primitive type read from a stream is never None.
    if (code < 1 || code > 18 || code == 4) {
        --pos;
        Fail("unknown primitive type " + std::to_string(code));
    }
    return static_cast<NrbfPrimitiveType>(code);
}

NrbfHeader NrbfReader::Header() {
    Expect(NrbfRecordType::SerializedStreamHeader);
    NrbfHeader h;
    h.rootId = ObjectId("root id");
    // Not read through ObjectId, because this id may be negative: NrbfWriter writes -1 here.
    h.headerId = Int32();
    size_t at = pos;
    int32_t major = Int32();
    int32_t minor = Int32();
    if (major != 1 || minor != 0) {
        pos = at;
        Fail("unsupported stream version " + std::to_string(major) + "." + std::to_string(minor));
    }
    return h;
}

NrbfLibrary NrbfReader::Library() {
    Expect(NrbfRecordType::BinaryLibrary);
    NrbfLibrary lib;
    lib.libraryId = ObjectId("library id");
    lib.name = String();
    return lib;
}

// Member information is stored column by column, hence three loops over the same members. For an
// Int32 member a and a string member b the stream holds both names, then the type codes 0 and 1,
// then one byte 8 for a and nothing for b. The member values after the record are left for the
// caller to read.
NrbfClass NrbfReader::ClassWithMembersAndTypes() {
    Expect(NrbfRecordType::ClassWithMembersAndTypes);
    NrbfClass cls;
    cls.objectId = ObjectId("object id");
    cls.name = String();
    // Checked before the resize, so a damaged count can ask for at most half as many members as
    // there are bytes left. The product is formed in 64 bits and cannot overflow.
    int32_t count = Int32();
    // Every member needs at least a name length byte and a type byte.
    if (count < 0 || static_cast<uint64_t>(count) * 2 > Remaining()) {
        pos -= 4;
        Fail("member count " + std::to_string(count) + " does not fit the stream");
    }
    cls.members.resize(static_cast<size_t>(count));
    for (NrbfMember& m : cls.members) m.name = String();
    for (NrbfMember& m : cls.members) {
        uint8_t code = Byte();
        if (code > 7) {
            --pos;
            Fail("unknown binary type " + std::to_string(code) + " for member " + m.name);
        }
        m.binaryType = static_cast<NrbfBinaryType>(code);
    }
    for (NrbfMember& m : cls.members) {
        switch (m.binaryType) {
        case NrbfBinaryType::Primitive:
        case NrbfBinaryType::PrimitiveArray:
            m.primitiveType = PrimitiveType();
            break;
        case NrbfBinaryType::SystemClass:
            m.typeName = String();
            break;
        case NrbfBinaryType::Class:
            m.typeName = String();
            m.typeLibraryId = ObjectId("library id");
            break;
        default:
            break;
        }
    }
    cls.libraryId = ObjectId("library id");
    return cls;
}

// The element type stands after the length but is checked first, because the length check counts 4
// bytes per element. A length of 3 needs 12 bytes; with 10 left it fails and the offset points at
// the length field. A length of 0 gives an empty array.
NrbfInt32Array NrbfReader::ArraySingleInt32() {
    Expect(NrbfRecordType::ArraySinglePrimitive);
    NrbfInt32Array arr;
    arr.objectId = ObjectId("array id");
    size_t lengthAt = pos;
    int32_t length = Int32();
    NrbfPrimitiveType type = PrimitiveType();
    if (type != NrbfPrimitiveType::Int32) {
        --pos;
        Fail("array element type " + std::to_string(static_cast<int>(type)) + " is not Int32");
    }
    if (length < 0 || static_cast<uint64_t>(length) * 4 > Remaining()) {
        size_t left = Remaining();
        pos = lengthAt;
        Fail("array length " + std::to_string(length) + " does not fit the " +
             std::to_string(left) + " bytes left");
    }
    arr.values.resize(static_cast<size_t>(length));
    for (int32_t& v : arr.values) v = Int32();
    return arr;
}

void NrbfReader::MessageEnd() { Expect(NrbfRecordType::MessageEnd); }

// Belongs after MessageEnd, which does not itself look at what follows.
void NrbfReader::ExpectEnd() const {
    if (Remaining() != 0) Fail(std::to_string(Remaining()) + " unexpected bytes after the message end");
}

}  // namespace engine
