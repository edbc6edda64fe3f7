// Easing curves, one table: each kind maps progress t in [0, 1] to eased progress, with an
// optional parameter (rate for the polynomial forms, period for elastic). EaseAction wraps an
// interval action and feeds its update the eased progress.
#pragma once
#include "engine/actions/action.h"

namespace sk {

enum class Ease {
    Linear,
    In, Out, InOut,  // polynomial with a rate
    SineIn, SineOut, SineInOut,
    ExpoIn, ExpoOut, ExpoInOut,
    CircIn, CircOut, CircInOut,
    ElasticIn, ElasticOut, ElasticInOut,  // parameter: period (0.3 by default)
    BounceIn, BounceOut, BounceInOut,
    BackIn, BackOut, BackInOut,
    QuadIn, QuadOut, QuadInOut,
    CubicIn, CubicOut, CubicInOut,
};

/// Eased progress; `param` is the rate or the elastic period (<= 0 picks the default).
float easeValue(Ease kind, float t, float param = 0);
/// The curve that plays the same motion backwards (ElasticOut -> ElasticIn, ...).
Ease easeReversed(Ease kind);

class EaseAction : public ActionInterval {
public:
    static RefPtr<EaseAction> create(Ease kind, RefPtr<ActionInterval> inner, float param = 0);
    void startWithTarget(Node* t) override;
    void update(float t) override;
    void stop() override;
    RefPtr<Action> clone() const override;
    RefPtr<Action> reverse() const override;
    ActionInterval* getInnerAction() const { return inner_.get(); }

private:
    explicit EaseAction(float d) : ActionInterval(d) {}
    Ease kind_ = Ease::Linear;
    float param_ = 0;
    RefPtr<ActionInterval> inner_;
};

}  // namespace sk
