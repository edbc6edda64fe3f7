/*
 * Sets up a scene at window size and works out the screen name it reports, looking through a plain
 * wrapper scene to its content.
 */
#include "engine/scene/scene.h"
#include "engine/runtime/director.h"

namespace sk {

RefPtr<Scene> Scene::create() { return make<Scene>(); }

Scene::Scene() {
    setIgnoreAnchorPointForPosition(true);
    setAnchorPoint({0.5f, 0.5f});
    setContentSize(Director::get().getWinSize());
}

const char* Scene::className() const { return "Scene"; }

std::string Scene::screenName() const {
    const auto& kids = getChildren();
    if (std::string(className()) == "Scene" && !kids.empty()) {
        // The screen is the wrapper's first child added (lowest arrival among them).
        const Node* first = kids.front().get();
        // Children are in z order, so a background added second with z -1 would be at the front;
        // arrival finds the real first.
        for (auto& k : kids)
            if (k->arrival_ < first->arrival_) first = k.get();
        return first->className();
    }
    return className();
}

}  // namespace sk
