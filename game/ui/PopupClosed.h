#pragma once
// What a popup hands back when it closes: whether it was cancelled and, optionally, values.
#include <any>
#include <functional>
#include <optional>
#include <vector>

namespace VornBase {

using PopupData = std::optional<std::vector<std::any>>;
using PopupClosed = std::function<void(bool cancelled, const PopupData& outData)>;

}  // namespace VornBase
