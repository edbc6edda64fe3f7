// The root of what is on screen: the director runs exactly one scene at a time. A scene fills
// the design size and is usually a wrapper around one layer (the screen).
#pragma once
#include "engine/scene/node.h"

namespace sk {

class Scene : public Node {
public:
    static RefPtr<Scene> create();
    Scene();
    const char* className() const override;
    /// Name reported for scene changes: the class of its first child when the scene is a plain
    /// wrapper around a screen layer, else its own class name.
    virtual std::string screenName() const;
};

}  // namespace sk
