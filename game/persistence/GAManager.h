#pragma once
// Starts the analytics service before the first frame, and again on any answer to the tracking
// consent question.
#include "engine/core/Component.h"

namespace VornBase {

enum class TrackingConsent { NotDetermined, Restricted, Denied, Authorized };

class GAManager : public engine::Component {
public:
    void Start() override;
    void OnConsent(TrackingConsent outcome);
    std::string TypeName() const override { return "VornBase.GAManager"; }
};

}  // namespace VornBase
