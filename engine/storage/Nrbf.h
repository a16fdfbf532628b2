#pragma once
// Record, member and primitive codes of the .NET binary object stream (MS-NRBF). Only the codes
// matter here; the reader and writer beside this header build on them.
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

enum class NrbfRecordType : uint8_t {
    SerializedStreamHeader = 0,
    ClassWithId = 1,
    SystemClassWithMembers = 2,
    ClassWithMembers = 3,
    SystemClassWithMembersAndTypes = 4,
    ClassWithMembersAndTypes = 5,
    BinaryObjectString = 6,
    BinaryArray = 7,
    MemberPrimitiveTyped = 8,
    MemberReference = 9,
    ObjectNull = 10,
    MessageEnd = 11,
    BinaryLibrary = 12,
    ObjectNullMultiple256 = 13,
    ObjectNullMultiple = 14,
    ArraySinglePrimitive = 15,
    ArraySingleObject = 16,
    ArraySingleString = 17,
    MethodCall = 21,
    MethodReturn = 22,
};

enum class NrbfBinaryType : uint8_t {
    Primitive = 0,
    String = 1,
    Object = 2,
    SystemClass = 3,
    Class = 4,
    ObjectArray = 5,
    StringArray = 6,
    PrimitiveArray = 7,
};

enum class NrbfPrimitiveType : uint8_t {
    None = 0,  // not a code of the format: "no primitive type" for members that are not primitives
    Boolean = 1,
    Byte = 2,
    Char = 3,
    Decimal = 5,
    Double = 6,
    Int16 = 7,
    Int32 = 8,
    Int64 = 9,
    SByte = 10,
    Single = 11,
    TimeSpan = 12,
    DateTime = 13,
    UInt16 = 14,
    UInt32 = 15,
    UInt64 = 16,
    Null = 17,
    String = 18,
};

// One member of a class record, with the extra type information its binary type carries.
struct NrbfMember {
    std::string name;
    NrbfBinaryType binaryType = NrbfBinaryType::Primitive;
    NrbfPrimitiveType primitiveType = NrbfPrimitiveType::None;  // Primitive and PrimitiveArray
    std::string typeName;                                        // SystemClass and Class
    int32_t typeLibraryId = 0;                                   // Class
};

// A ClassWithMembersAndTypes record without its member values.
struct NrbfClass {
    int32_t objectId = 0;
    std::string name;
    std::vector<NrbfMember> members;
    int32_t libraryId = 0;
};

}  // namespace engine
