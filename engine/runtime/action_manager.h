// Steps the actions of running nodes once per frame. A node holds its own actions; the manager
// lists the running nodes that have any (and keeps them alive while it steps them), in the
// order they got their first action, each with its one running action where it has only one
// (Node::soloAction), so a frame reads the node and that action side by side from one array.
#pragma once
#include "engine/core/ref.h"
#include <cstddef>
#include <vector>

namespace sk {

class Action;
class Node;

class ActionManager {
public:
    void add(Node* node);     ///< node is running and has actions
    void remove(Node* node);  ///< node stopped running or has no actions left
    void soloChanged(Node* node);  ///< node's soloAction() is another now
    void update(float dt);
    size_t targetCount() const { return count_; }
    void clear();
    /// Lets go of the nodes removed since the last update now (outside any node's own call;
    /// the director does it once a scene it replaced is released, so the scene goes at once).
    void dropReleased() {
        if (!updating_) compact();
    }

private:
    struct Target {
        RefPtr<Node> node;
        Action* solo;  // node->soloAction(), kept by soloChanged()
    };
    void compact();
    std::vector<Target> targets_;
    std::vector<RefPtr<Node>> released_;  // dropped after the frame, never inside a node's own call
    std::vector<RefPtr<Node>> dropping_;  // released_'s nodes while they go (both keep their memory)
    size_t count_ = 0;
    int updating_ = 0;
    bool holes_ = false;
};

}  // namespace sk
