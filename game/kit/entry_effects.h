// One-call entrances, exits and flourishes for a node that its owner has already placed where it
// belongs: fly in from a screen edge, leave by one, pulse, flip, hop, jitter or wobble. The effect
// is added to the node's running actions (only Jitter stops what the node was doing). It works on
// any node, so sprites, menu items and menus take the same calls.
#pragma once
#include "engine/scene/node.h"

enum ActionEffects {
    FromTop = 0,
    FromBottom = 1,
    FromLeft = 2,
    FromRight = 3,
    ExitTop = 4,
    ExitBottom = 5,
    ExitLeft = 6,
    ExitRight = 7,
    PulseSmall = 8,
    PulseLarge = 9,
    FlipHorizontal = 10,
    FlipVertical = 11,
    Hop = 12,
    Jitter = 13,
    Wobble = 14,
};

class EntryEffects {
public:
    /// d: duration of one movement step; t: wait before the effect starts. Values outside the
    /// enum leave the node untouched.
    static void EntryAction(sk::Node* node, float d, float t, ActionEffects e);
    static void EntryAction(sk::Node* node, float d, ActionEffects e) { EntryAction(node, d, 0, e); }
    /// d = 0 and t = 0: the effect completes on the next step.
    static void EntryAction(sk::Node* node, ActionEffects e) { EntryAction(node, 0, 0, e); }
};
