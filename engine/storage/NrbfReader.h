#pragma once
// Reads a .NET binary object stream (MS-NRBF) record by record, checking every length against
// what is left of the input. Any fault throws NrbfError with the byte offset where it was found;
// nothing is read past the end and no allocation is larger than the input.
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/storage/Nrbf.h"

namespace engine {

class NrbfError : public std::runtime_error {
public:
    NrbfError(const std::string& what, size_t offset);
    size_t Offset() const { return offset; }

private:
    size_t offset;
};

struct NrbfHeader {
    int32_t rootId = 0;
    int32_t headerId = 0;
};

struct NrbfLibrary {
    int32_t libraryId = 0;
    std::string name;
};

struct NrbfInt32Array {
    int32_t objectId = 0;
    std::vector<int32_t> values;
};

class NrbfReader {
public:
    explicit NrbfReader(std::span<const uint8_t> input) : data(input) {}

    // Whole records; each checks its record type first. Ids must be positive.
    NrbfHeader Header();  // also checks version 1.0
    NrbfLibrary Library();
    NrbfClass ClassWithMembersAndTypes();
    NrbfInt32Array ArraySingleInt32();
    void MessageEnd();

    NrbfRecordType RecordType();  // the next record's type code, which must be a known one
    void Expect(NrbfRecordType type);
    // A member reference's id, after its record type has been read.
    int32_t ObjectId(const char* what);

    uint8_t Byte();
    bool Boolean();  // 0 or 1; anything else is damage
    int32_t Int32();
    int64_t Int64();
    std::string String();

    size_t Offset() const { return pos; }
    // Steps over bytes the caller has checked itself.
    void Skip(size_t n) {
        Need(n);
        pos += n;
    }
    size_t Remaining() const { return data.size() - pos; }
    void ExpectEnd() const;
    [[noreturn]] void Fail(const std::string& what) const { throw NrbfError(what, pos); }

private:
    void Need(size_t n) const;
    NrbfPrimitiveType PrimitiveType();

    std::span<const uint8_t> data;
    size_t pos = 0;
};

const char* NrbfRecordTypeName(NrbfRecordType type);

}  // namespace engine
