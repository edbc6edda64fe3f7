// Squash-and-stretch, shake, hop and pulse feedback for tapped things. Each operation builds one
// composite action from the engine's standard actions and starts it on the node at once; none
// stops what the node was already doing. Scale targets are relative to the design scale, so a
// node at its design scale ends at (or close to) it. Stateless: every member is static.
#pragma once
#include "engine/scene/node.h"

class NodeEffects {
public:
    static void BouncingJelly(sk::Node* sprite, float d, float t);
    static void BouncingJelly_Inner(sk::Node* sprite, float d, float t);
    static void BouncingJelly_Square(sk::Node* sprite, float d, float t);
    static void BouncingJelly_Circle(sk::Node* sprite, float d, float t);
    static void SmartJelly(sk::Node* sprite, float a, float b);
    static void SmartJelly_Square(sk::Node* sprite, float a, float b);
    static void SmartJelly_Circle(sk::Node* sprite, float a, float b);
    static void SimpleJelly(sk::Node* sprite, float d, float ignored);
    static void ShakingJelly(sk::Node* sprite, float d, float ignored);
    static void ShakingJelly_menu(sk::Node* item, float d, float ignored);
    static void ShakingJelly_Circle(sk::Node* sprite, float d, float ignored);
    static void ShakingJelly_Circle_Inner(sk::Node* item, float d, float ignored);
    static void ShakingJelly_Square(sk::Node* sprite, float d, float ignored);
    static void ShakingJelly_Square_inner(sk::Node* item, float a, float b);
    static void ShakingJelly_Square_menu(sk::Node* item, float a, float b);
    /// Repeats until the node's actions stop; the wait t is part of every cycle.
    static void Jumping_Circle(sk::Node* sprite, float d, float t);
    static void Indication_Square(sk::Node* sprite, float d, float t);
    static void Indication_Square1(sk::Node* sprite, float d, float t);
    static void Indication_Circle(sk::Node* sprite, float d, float t);
    static void Visible_Effect(sk::Node* sprite, float ignored, float t);
    /// Grid shake over d seconds: 10 x 10 tiles, range 2, no depth.
    static void Shaky(sk::Node* sprite, float d, float ignored);
};

/// Fills out[0..n-1] with a random permutation of 1..n (Fisher-Yates); writes nothing for n <= 0.
void GenerateRandomUniqueNSValue(int n, int* out);
