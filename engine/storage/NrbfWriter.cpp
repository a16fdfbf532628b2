/*
 * Appends records to one growing byte vector. Each record method writes its type code through
 * Record and then its fields through the primitive writers, in the order NrbfReader takes them
 * back. Nothing already written is changed later, so calls must come in stream order. Ids go out
 * unchecked, although the reader refuses object and library ids that are not positive.
 */
#include "engine/storage/NrbfWriter.h"

#include <stdexcept>

namespace engine {

void NrbfWriter::Header(int32_t rootId) {
    Record(NrbfRecordType::SerializedStreamHeader);
    Int32(rootId);
    Int32(-1);
    Int32(1);
    Int32(0);
}

void NrbfWriter::Library(int32_t libraryId, std::string_view name) {
    Record(NrbfRecordType::BinaryLibrary);
    Int32(libraryId);
    String(name);
}

void NrbfWriter::ClassWithMembersAndTypes(const NrbfClass& cls) {
    Record(NrbfRecordType::ClassWithMembersAndTypes);
    Int32(cls.objectId);
    String(cls.name);
    Int32(static_cast<int32_t>(cls.members.size()));
    // Three passes, because the format keeps all names together, then all type codes, then the
    // extra information.
    for (const NrbfMember& m : cls.members) String(m.name);
    for (const NrbfMember& m : cls.members) Byte(static_cast<uint8_t>(m.binaryType));
    for (const NrbfMember& m : cls.members) {
        switch (m.binaryType) {
        case NrbfBinaryType::Primitive:
        case NrbfBinaryType::PrimitiveArray:
            // The caller must have set primitiveType: None would go out as 0, which NrbfReader
            // refuses.
            Byte(static_cast<uint8_t>(m.primitiveType));
            break;
        case NrbfBinaryType::SystemClass:
            String(m.typeName);
            break;
        case NrbfBinaryType::Class:
            String(m.typeName);
            Int32(m.typeLibraryId);
            break;
        default:
            break;  // String, Object and the object/string arrays carry no extra information
        }
    }
    Int32(cls.libraryId);
}

void NrbfWriter::MemberReference(int32_t idRef) {
    Record(NrbfRecordType::MemberReference);
    Int32(idRef);
}

void NrbfWriter::ObjectNull() { Record(NrbfRecordType::ObjectNull); }

void NrbfWriter::ArraySingleInt32(int32_t objectId, std::span<const int32_t> values) {
    Record(NrbfRecordType::ArraySinglePrimitive);
    Int32(objectId);
    Int32(static_cast<int32_t>(values.size()));
    Byte(static_cast<uint8_t>(NrbfPrimitiveType::Int32));
    for (int32_t v : values) Int32(v);
}

void NrbfWriter::MessageEnd() { Record(NrbfRecordType::MessageEnd); }

void NrbfWriter::Byte(uint8_t value) { bytes.push_back(value); }

void NrbfWriter::Boolean(bool value) { Byte(value ? 1 : 0); }

// Lowest byte first on every machine: 300 becomes 2C 01 00 00 and -1 becomes FF FF FF FF.
void NrbfWriter::Int32(int32_t value) {
    auto u = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(u >> (8 * i)));
}

void NrbfWriter::Int64(int64_t value) {
    auto u = static_cast<uint64_t>(value);
    for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<uint8_t>(u >> (8 * i)));
}

void NrbfWriter::String(std::string_view text) {
    // Keeps the prefix within the five bytes the reader accepts. The throw comes before any byte
    // of this string, but fields written earlier stay in the buffer.
    if (text.size() > 0x7FFFFFFFu) throw std::length_error("string too long for a binary stream");
    auto n = static_cast<uint32_t>(text.size());
    // 7 bits per byte, low bits first; the high bit says another byte follows.
    while (n >= 0x80) {
        // The cast keeps the low 8 bits: 300 gives AC, then n is 2 and the last byte is 02. An
        // empty string skips the loop and writes a single 0.
        bytes.push_back(static_cast<uint8_t>(n | 0x80));
        n >>= 7;
    }
    bytes.push_back(static_cast<uint8_t>(n));
    bytes.insert(bytes.end(), text.begin(), text.end());
}

}  // namespace engine
