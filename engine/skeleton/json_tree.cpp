#include "engine/skeleton/json_tree.h"

#include <unordered_map>
#include <vector>

namespace sk {
namespace {

using Json = JsonTree;

// The tree is built from the parser's events rather than by nlohmann's own builder: that one
// keeps an object's file order by scanning for a duplicate key on every insert, which is
// quadratic in the object's size (50,000 keys took over a minute). Here each open object of more
// than a few keys has a key index.
class TreeBuilder : public nlohmann::json_sax<Json> {
public:
    explicit TreeBuilder(const SkeletonLimits& bounds) : limits(bounds) {}
    Json root;
    std::string error;
    bool invalid = false;

    bool null() override { return put(Json(nullptr)); }
    bool boolean(bool v) override { return put(Json(v)); }
    bool number_integer(number_integer_t v) override { return put(Json(v)); }
    bool number_unsigned(number_unsigned_t v) override { return put(Json(v)); }
    bool number_float(number_float_t v, const string_t&) override { return put(Json(v)); }
    bool string(string_t& v) override { return put(Json(std::move(v))); }
    bool binary(binary_t&) override { return put(Json(nullptr)); }  // not produced by JSON text
    bool start_object(std::size_t) override { return open(Json::object()); }
    bool start_array(std::size_t) override { return open(Json::array()); }
    bool end_object() override { return close(); }
    bool end_array() override { return close(); }
    bool key(string_t& k) override {
        Open& o = open_.back();
        if (open_.size() == 1) top_ = k;
        else if (open_.size() == 2 && !countMember()) return false;
        // The object as the list of members it is (its own [] looks keys up).
        auto& members = static_cast<Json::object_t::Container&>(o.value->get_ref<Json::object_t&>());
        if (members.size() == kIndexFrom && o.keys.empty())
            for (size_t i = 0; i < members.size(); ++i) o.keys.emplace(members[i].first, i);
        size_t at = members.size();
        if (members.size() < kIndexFrom) {
            for (size_t i = 0; i < members.size(); ++i)
                if (members[i].first == k) at = i;
        } else if (auto it = o.keys.find(k); it != o.keys.end()) {
            at = it->second;
        } else {
            o.keys.emplace(k, at);
        }
        if (at == members.size()) members.emplace_back(std::move(k), Json());
        slot_ = &members[at].second;
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        invalid = true;
        return false;
    }

private:
    static constexpr size_t kIndexFrom = 8;
    const SkeletonLimits& limits;
    struct Open {
        Json* value;
        std::unordered_map<std::string, size_t> keys;  // members' places, once there are kIndexFrom
    };
    // Open lists and objects, outermost first. A pointer stays valid: only the innermost one
    // grows while it is open.
    std::vector<Open> open_;
    Json* slot_ = nullptr;  // where an object's next value goes (set by key())
    std::string top_;  // the top-level key being read
    size_t values_ = 0;
    size_t bones_ = 0, slots_ = 0, constraints_ = 0, skins_ = 0, animations_ = 0, events_ = 0;

    bool refuse(const std::string& what, size_t bound) {
        error = "asks for more than " + withCommas(bound) + " " + what + " (far beyond any real export)";
        return false;
    }
    // One element (list) or key (object) of a top-level member.
    bool countMember() {
        auto bump = [&](size_t& n, int bound, const char* what) { return ++n <= (size_t)bound || refuse(what, bound); };
        if (top_ == "bones") return bump(bones_, limits.bones, "bones");
        if (top_ == "slots") return bump(slots_, limits.slots, "slots");
        if (top_ == "ik" || top_ == "transform" || top_ == "path")
            return bump(constraints_, limits.constraints, "constraints");
        if (top_ == "skins") return bump(skins_, limits.skins, "skins");
        if (top_ == "animations") return bump(animations_, limits.animations, "animations");
        if (top_ == "events") return bump(events_, limits.events, "events");
        return true;
    }
    // Places a value; returns where it went.
    Json* place(Json&& v) {
        if (open_.empty()) return &(root = std::move(v));
        Json& parent = *open_.back().value;
        if (parent.is_object()) return &(*slot_ = std::move(v));
        auto& elements = parent.get_ref<Json::array_t&>();
        elements.push_back(std::move(v));
        return &elements.back();
    }
    bool put(Json&& v) {
        if (++values_ > limits.jsonValues) return refuse("values", limits.jsonValues);
        if (open_.size() == 2 && open_[1].value->is_array() && !countMember()) return false;
        place(std::move(v));
        return true;
    }
    bool open(Json&& container) {
        if (open_.size() >= (size_t)limits.depth)
            return error = "lists and objects nest more than " + std::to_string(limits.depth) + " deep", false;
        if (++values_ > limits.jsonValues) return refuse("values", limits.jsonValues);
        if (open_.size() == 2 && open_[1].value->is_array() && !countMember()) return false;
        open_.push_back({place(std::move(container)), {}});
        return true;
    }
    bool close() {
        open_.pop_back();
        return true;
    }
};

}  // namespace

std::string withCommas(size_t n) {
    std::string s = std::to_string(n);
    for (int i = (int)s.size() - 3; i > 0; i -= 3) s.insert((size_t)i, ",");
    return s;
}

bool readJsonTree(const std::string& text, const SkeletonLimits& limits, JsonTree& out, std::string& error) {
    if (text.size() > limits.bytes) {
        error = withCommas(text.size()) + " bytes is far more than a skeleton export (at most " + withCommas(limits.bytes) + ")";
        return false;
    }
    TreeBuilder tree(limits);
    if (!Json::sax_parse(text, &tree)) {
        error = !tree.invalid ? tree.error : text.empty() ? "empty file" : "not valid JSON (truncated or not a skeleton file)";
        return false;
    }
    out = std::move(tree.root);
    return true;
}

}  // namespace sk
