#pragma once
// Writes a .NET binary object stream (MS-NRBF) record by record. The caller decides the object
// graph; this class only knows the byte layout (little-endian, 7-bit length-prefixed strings).
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "engine/storage/Nrbf.h"

namespace engine {

class NrbfWriter {
public:
    // Stream header: the root object id and header id -1 (no remoting headers), version 1.0.
    void Header(int32_t rootId);
    void Library(int32_t libraryId, std::string_view name);
    // Record header, class info and member type info. The member values follow, written by the
    // caller in member order with the primitive writers below.
    void ClassWithMembersAndTypes(const NrbfClass& cls);
    void MemberReference(int32_t idRef);
    void ObjectNull();
    void ArraySingleInt32(int32_t objectId, std::span<const int32_t> values);
    void MessageEnd();

    void Byte(uint8_t value);
    void Boolean(bool value);
    void Int32(int32_t value);
    void Int64(int64_t value);
    void String(std::string_view text);
    // Bytes written elsewhere (a part of the stream that never changes, made once).
    void Raw(std::span<const uint8_t> part) { bytes.insert(bytes.end(), part.begin(), part.end()); }
    void Reserve(size_t n) { bytes.reserve(n); }

    const std::vector<uint8_t>& Bytes() const { return bytes; }
    std::vector<uint8_t> Take() { return std::move(bytes); }

private:
    void Record(NrbfRecordType type) { Byte(static_cast<uint8_t>(type)); }
    std::vector<uint8_t> bytes;
};

}  // namespace engine
