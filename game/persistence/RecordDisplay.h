#pragma once
// A screen that shows values of the player record and must refresh them when the record is
// replaced under it (a cloud copy merged in at start-up). The main menu is one.
namespace VornBase {

class RecordDisplay {
public:
    virtual ~RecordDisplay() = default;
    virtual void SetTopBarInfo() = 0;
    // The rooms follow the record's room number and built decorations.
    virtual void SetRooms() = 0;
};

}  // namespace VornBase
