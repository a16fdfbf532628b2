#pragma once

namespace Observer {

enum class EventID {
    OnJumpingIcon = 1,
};

}  // namespace Observer
