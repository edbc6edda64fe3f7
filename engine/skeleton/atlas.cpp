/*
 * Turns atlas text into pages and regions by walking it line by line through three states. A line
 * without a colon names a page or a region, a line with one sets a field on whichever was named
 * last, and a blank line closes the page. Texture coordinates and the name index are built only
 * after the whole text has been read, when the fields can no longer change. Setting a page size
 * later runs the same coordinate step again for that page's regions.
 */
#include "engine/skeleton/atlas.h"

#include <charconv>
#include <cstdio>

namespace sk {
namespace {

std::string_view trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
    return s.substr(b, e - b);
}

// Both members are views into the text being parsed, so whatever must outlive the parse is copied
// into a string.
struct Entry {
    std::string_view key;
    std::vector<std::string_view> values;
};

// "key: a, b, c" -> key and trimmed values. The old strict reader caps nothing, the keyed one
// keeps four; four is all any known field needs.
Entry splitEntry(std::string_view line, size_t colon) {
    Entry e;
    e.key = trim(line.substr(0, colon));
    std::string_view rest = line.substr(colon + 1);
    while (e.values.size() < 4) {
        size_t comma = rest.find(',');
        // The fourth value takes the whole remainder, commas included: "1, 2, 3, 4, 5" ends in "4,
        // 5", which then fails as a number.
        if (comma == std::string_view::npos || e.values.size() == 3) {
            e.values.push_back(trim(rest));
            break;
        }
        e.values.push_back(trim(rest.substr(0, comma)));
        rest = rest.substr(comma + 1);
    }
    return e;
}

// Succeeds only if the whole value is a number in int range. "12px" is refused, though `out` may
// already hold 12 by then.
bool toInt(std::string_view s, int& out) {
    if (s.empty()) return false;
    // from_chars accepts a minus sign but not a plus.
    if (s.front() == '+') s.remove_prefix(1);
    auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

void computeUVs(AtlasRegion& r, const AtlasPage& p) {
    // With an unknown page size the coordinates stay as they are until setPageSize supplies one.
    if (p.width <= 0 || p.height <= 0) return;
    float pw = (float)p.width, ph = (float)p.height;
    r.u = r.x / pw;
    r.v = r.y / ph;
    if (r.rotated()) {
        // A rotated region covers its height across the page and its width down it. One of 100 by
        // 40 at (10, 20) on a 200 by 200 page ends at u2 = 50 / 200 = 0.25 and v2 = 120 / 200 =
        // 0.6.
        r.u2 = (r.x + r.height) / pw;
        r.v2 = (r.y + r.width) / ph;
    } else {
        r.u2 = (r.x + r.width) / pw;
        r.v2 = (r.y + r.height) / ph;
    }
}

}  // namespace

// On failure `error` holds the reason and no partial atlas is returned; on success `error` is left
// untouched.
std::optional<Atlas> Atlas::parse(const std::string& text, std::string& error) {
    Atlas atlas;
    enum class State { BeforePage, PageHeader, Region } state = State::BeforePage;
    AtlasRegion* region = nullptr;
    bool regionHasSize = false;
    int lineNo = 0;
    char buf[160];

    auto fail = [&](const char* what, std::string_view detail) {
        std::snprintf(buf, sizeof buf, "line %d: %s", lineNo, what);
        error = buf;
        if (!detail.empty()) {
            error += " '";
            error += std::string(detail.substr(0, 40));
            error += "'";
        }
        return std::nullopt;
    };
    auto ints = [&](const Entry& e, int* out, size_t n) {
        // Asks for at least n values; further ones are ignored.
        if (e.values.size() < n) return false;
        for (size_t i = 0; i < n; ++i)
            if (!toInt(e.values[i], out[i])) return false;
        return true;
    };
    // Closes the open region, if there is one. A size is mandatory, while a missing original size
    // defaults to the packed size, meaning nothing was stripped.
    auto finishRegion = [&]() {
        if (region && !regionHasSize) {
            error = "region '" + region->name + "' has no size";
            return false;
        }
        if (region) {
            if (region->origWidth == 0 && region->origHeight == 0) {
                region->origWidth = region->width;
                region->origHeight = region->height;
            }
        }
        region = nullptr;
        return true;
    };

    std::string_view all(text);
    // A UTF-8 byte order mark would otherwise become part of the first line, often the page name.
    if (all.size() >= 3 && (unsigned char)all[0] == 0xEF && (unsigned char)all[1] == 0xBB &&
        (unsigned char)all[2] == 0xBF)
        all.remove_prefix(3);
    size_t pos = 0;
    while (pos <= all.size()) {
        size_t nl = all.find('\n', pos);
        std::string_view raw = all.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
        // One past the end marks the last line as taken, so text without a final newline still has
        // its last line read, and empty text yields one blank line.
        pos = nl == std::string_view::npos ? all.size() + 1 : nl + 1;
        ++lineNo;
        for (char c : raw)
            if ((unsigned char)c < 0x20 && c != '\t' && c != '\r') return fail("not atlas text (control bytes)", {});
        std::string_view line = trim(raw);
        if (line.empty()) {
            if (state == State::Region && !finishRegion()) return std::nullopt;
            // After a blank line the next line without a colon names a page, so regions of one
            // page must follow each other without gaps.
            if (state != State::BeforePage) state = State::BeforePage;
            continue;
        }
        size_t colon = line.find(':');
        if (colon == std::string_view::npos) {
            if (state == State::BeforePage) {
                AtlasPage page;
                page.name = std::string(line);
                atlas.pages.push_back(std::move(page));
                state = State::PageHeader;
            } else {
                // Must run before the push below, which may move the vector's elements and leave
                // `region` dangling.
                if (!finishRegion()) return std::nullopt;
                AtlasRegion r;
                r.name = std::string(line);
                r.page = (int)atlas.pages.size() - 1;
                atlas.regions.push_back(std::move(r));
                region = &atlas.regions.back();
                regionHasSize = false;
                state = State::Region;
            }
            continue;
        }
        Entry e = splitEntry(line, colon);
        if (state == State::BeforePage) continue;  // header entries before the first page
        if (state == State::PageHeader) {
            AtlasPage& p = atlas.pages.back();
            if (e.key == "size") {
                int v[2];
                if (!ints(e, v, 2) || v[0] < 0 || v[1] < 0) return fail("bad page size", line);
                p.width = v[0];
                p.height = v[1];
            } else if (e.key == "filter") {
                // Only the first of the filter values decides, and every name but "Nearest" counts
                // as linear.
                p.linear = !e.values.empty() && e.values[0] != "Nearest";
            } else if (e.key == "pma") {
                p.pma = !e.values.empty() && e.values[0] == "true";
            }
            // format, repeat, scale and unknown keys change nothing we draw.
            continue;
        }
        // Never null here: the Region state is entered only together with a new region, and
        // closing a region leads to another one or out of the state.
        AtlasRegion& r = *region;
        int v[4];
        if (e.key == "rotate") {
            std::string_view s = e.values.empty() ? std::string_view() : e.values[0];
            if (s == "true") r.degrees = 90;
            else if (s == "false") r.degrees = 0;
            else if (!toInt(s, r.degrees)) return fail("bad rotate value", line);
        } else if (e.key == "xy") {
            if (!ints(e, v, 2)) return fail("bad xy", line);
            r.x = v[0]; r.y = v[1];
        } else if (e.key == "size") {
            if (!ints(e, v, 2) || v[0] < 0 || v[1] < 0) return fail("bad region size", line);
            r.width = v[0]; r.height = v[1];
            regionHasSize = true;
        } else if (e.key == "bounds") {
            // Same effect as "xy" and "size" together, in the order x, y, width, height.
            if (!ints(e, v, 4) || v[2] < 0 || v[3] < 0) return fail("bad bounds", line);
            r.x = v[0]; r.y = v[1]; r.width = v[2]; r.height = v[3];
            regionHasSize = true;
        } else if (e.key == "orig") {
            if (!ints(e, v, 2) || v[0] < 0 || v[1] < 0) return fail("bad orig", line);
            r.origWidth = v[0]; r.origHeight = v[1];
        } else if (e.key == "offset") {
            if (!ints(e, v, 2)) return fail("bad offset", line);
            r.offsetX = v[0]; r.offsetY = v[1];
        } else if (e.key == "offsets") {
            if (!ints(e, v, 4) || v[2] < 0 || v[3] < 0) return fail("bad offsets", line);
            r.offsetX = v[0]; r.offsetY = v[1]; r.origWidth = v[2]; r.origHeight = v[3];
        } else if (e.key == "index") {
            if (!ints(e, v, 1)) return fail("bad index", line);
            r.index = v[0];
        }
        // split, pad and named int lists are nine-patch or user data: not used here.
    }
    // Text that ends without a newline has no closing blank line, so its last region is still open
    // here.
    if (state == State::Region && !finishRegion()) return std::nullopt;
    if (atlas.pages.empty()) {
        error = "no pages";
        return std::nullopt;
    }
    // The page index is valid because a region can only be named after a page has been added.
    for (AtlasRegion& r : atlas.regions) computeUVs(r, atlas.pages[r.page]);
    atlas.byName_.reserve(atlas.regions.size());
    // emplace keeps the existing entry for a repeated name, so the first region wins, as it does
    // in the linear search.
    for (size_t i = 0; i < atlas.regions.size(); ++i) atlas.byName_.emplace(atlas.regions[i].name, (int)i);
    atlas.indexed_ = atlas.regions.size();
    return atlas;
}

// The index answers only while the region count matches the one it was built for; otherwise a
// linear search does. The result points into `regions`, so adding regions may invalidate it.
const AtlasRegion* Atlas::findRegion(const std::string& name) const {
    if (indexed_ == regions.size() && !regions.empty()) {
        auto it = byName_.find(name);
        return it == byName_.end() ? nullptr : &regions[it->second];
    }
    for (const AtlasRegion& r : regions)
        if (r.name == name) return &r;
    return nullptr;
}

// An unknown page index is ignored. For a region at x = 50, going from a page width of 100 to 200
// moves u from 0.5 to 0.25.
void Atlas::setPageSize(int page, int width, int height) {
    if (page < 0 || page >= (int)pages.size()) return;
    pages[page].width = width;
    pages[page].height = height;
    for (AtlasRegion& r : regions)
        if (r.page == page) computeUVs(r, pages[page]);
}

}  // namespace sk
