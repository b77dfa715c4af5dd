// The packer: JSON description to data file.
#include "tools/packer/Packer.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "tools/gamedata/GameDataWriter.h"
#include "tools/gamedata/Gen8.h"
#include "tools/gamedata/ShaderChunk.h"
#include "tools/gamedata/SoundChunks.h"
#include "tools/gamedata/SpriteChunk.h"
#include "tools/gamedata/StartupChunks.h"
#include "tools/gamedata/WorldChunks.h"
#include "tools/packer/PackerFonts.h"

namespace packer {

namespace {

using nlohmann::json;

// Exclusive upper bounds for IndexOf, so 99999 is the last index accepted. An index sets the size
// its table grows to, so the bound also caps how many empty slots one high index can create.
constexpr int kMaxObjects = 100000;
constexpr int kMaxRooms = 100000;

// Event names and the numbers put in the event records. 11 has no name here, but a description may
// still give it as a number, since Objects checks numbers against the range 0 to 14 and not
// against this table.
const std::map<std::string, int> kEventTypes = {
    {"Create", 0},      {"Destroy", 1},  {"Alarm", 2},    {"Step", 3},       {"Collision", 4},
    {"Keyboard", 5},    {"Mouse", 6},    {"Other", 7},    {"Draw", 8},       {"KeyPress", 9},
    {"KeyRelease", 10}, {"CleanUp", 12}, {"Gesture", 13}, {"PreCreate", 14},
};

// A record that leaves its index empty.
template <typename T>
T Absent() {
    // Serves as the fill value when a table is resized past its end. With indices 0 and 3
    // described, slots 1 and 2 stay as fillers with present false, so a record's position in the
    // vector is its index.
    T r;
    r.present = false;
    return r;
}

// The names that later parts of the description may refer to. PackGameData fills code before
// anything looks a name up, Objects fills objects, and Rooms fills rooms. A lookup made before its
// map is filled would refuse a valid name.
struct Context {
    std::map<std::string, int32_t> code;     // code entry name -> index
    std::map<std::string, int32_t> objects;  // object name -> index
    std::map<std::string, int32_t> rooms;    // room name -> index
};

// Reads an optional value. A missing key and an explicit null both give the fallback, while a
// value that cannot be converted, such as text where a number is due, becomes a PackError naming
// the place and the key.
template <typename T>
T Get(const json& j, const char* key, T fallback, const std::string& where) {
    // The contains test must come first, because operator[] on a const json requires the key to
    // exist. contains is also false when j is not an object, so such an entry simply reads as
    // having no keys.
    if (!j.contains(key) || j[key].is_null()) return fallback;
    try {
        return j[key].get<T>();
    } catch (const json::exception&) {
        throw PackError(where + ": \"" + key + "\" has the wrong type");
    }
}

// Turns a code entry's name into its position in the "code" list. A missing key or null gives -1,
// meaning no code; a name that is not listed is an error, so a typing mistake cannot silently drop
// an event's code.
int32_t CodeIndex(const Context& c, const json& j, const char* key, const std::string& where) {
    if (!j.contains(key) || j[key].is_null()) return -1;
    if (!j[key].is_string()) throw PackError(where + ": \"" + key + "\" must name a code entry");
    const std::string name = j[key].get<std::string>();
    auto it = c.code.find(name);
    if (it == c.code.end()) throw PackError(where + ": unknown code entry \"" + name + "\"");
    return it->second;
}

// An index given as a number or as the name of an object or room.
int32_t Ref(const std::map<std::string, int32_t>& names, const json& v, const char* kind, const std::string& where) {
    // A number is passed through without checking that such a record exists; a caller that needs
    // that must test it, as the room order does. Names do need the map to be filled already.
    if (v.is_number_integer()) return v.get<int32_t>();
    if (v.is_string()) {
        auto it = names.find(v.get<std::string>());
        if (it == names.end()) throw PackError(where + ": unknown " + kind + " \"" + v.get<std::string>() + "\"");
        return it->second;
    }
    throw PackError(where + ": a " + std::string(kind) + " must be an index or a name");
}

// Gives a record its slot: the explicit "index" if the key is there, else its position in the
// list. The third entry without an index gets 2, whatever indices the entries before it chose.
// Clashes are left to the caller's set of used indices.
int32_t IndexOf(const json& j, size_t position, int limit, const std::string& where) {
    // Read as 64 bits so that the range test sees the real number: 4294967296 is refused, where a
    // 32-bit read would wrap it to 0. An explicit null gives -1 and is refused as well.
    const int64_t index = j.contains("index") ? Get<int64_t>(j, "index", -1, where) : int64_t(position);
    if (index < 0 || index >= limit) throw PackError(where + ": index " + std::to_string(index) + " is out of range");
    return int32_t(index);
}

// An object's physics properties: {"shape": "circle" | "box" | "polygon"
// (or 0 to 2), "points": [[x, y], ...], "density", "restitution",
// "friction", "group", "linearDamping", "angularDamping", "sensor", "awake",
// "kinematic"}.
void ObjectPhysics(const json& p, gamedata::ObjectRecord& r, const std::string& where) {
    const std::string pw = where + " physics";
    if (!p.is_object()) throw PackError(pw + ": must be an object");
    static const std::map<std::string, int32_t> kShapes = {{"circle", 0}, {"box", 1}, {"polygon", 2}};
    // The presence of the block turns physics on, so an empty object {} means physics with the
    // defaults. A null is refused above as not being an object.
    r.usesPhysics = true;
    if (p.contains("shape") && p["shape"].is_string()) {
        auto it = kShapes.find(p["shape"].get<std::string>());
        if (it == kShapes.end()) throw PackError(pw + ": unknown shape \"" + p["shape"].get<std::string>() + "\"");
        r.shape = it->second;
    } else {
        // A missing or null shape means 1, the box of the table above.
        r.shape = Get<int32_t>(p, "shape", 1, pw);
    }
    // The record's own defaults serve as fallbacks from here on, so they are kept in one place,
    // the record type, and a key left out leaves its field unchanged.
    r.density = Get<float>(p, "density", r.density, pw);
    r.restitution = Get<float>(p, "restitution", r.restitution, pw);
    r.friction = Get<float>(p, "friction", r.friction, pw);
    r.group = Get<int32_t>(p, "group", r.group, pw);
    r.linearDamping = Get<float>(p, "linearDamping", r.linearDamping, pw);
    r.angularDamping = Get<float>(p, "angularDamping", r.angularDamping, pw);
    r.sensor = Get<bool>(p, "sensor", r.sensor, pw);
    r.awake = Get<bool>(p, "awake", r.awake, pw);
    r.kinematic = Get<bool>(p, "kinematic", r.kinematic, pw);
    // Points are optional. When given they are added in the listed order, and one malformed pair
    // refuses the whole description.
    if (!p.contains("points")) return;
    if (!p["points"].is_array()) throw PackError(pw + ": \"points\" must be an array of [x, y]");
    for (const json& pt : p["points"]) {
        if (!pt.is_array() || pt.size() != 2 || !pt[0].is_number() || !pt[1].is_number())
            throw PackError(pw + ": a point must be [x, y]");
        r.points.emplace_back(pt[0].get<float>(), pt[1].get<float>());
    }
}

// Builds the object table in two passes. The first gives each object its index and enters its name
// in the context; the second reads the rest. A parent or a collision event can therefore name an
// object that comes later in the list, or the object itself.
std::vector<gamedata::ObjectRecord> Objects(const json& list, Context& c) {
    std::vector<gamedata::ObjectRecord> out;
    if (!list.is_array()) throw PackError("\"objects\" must be an array");
    std::vector<int32_t> indices;
    for (size_t i = 0; i < list.size(); ++i) {
        const json& o = list[i];
        const std::string where = "object " + std::to_string(i);
        const int32_t index = IndexOf(o, i, kMaxObjects, where);
        const std::string name = Get<std::string>(o, "name", "", where);
        if (name.empty()) throw PackError(where + ": an object needs a name");
        // emplace leaves an existing entry alone and reports false, which is how a repeated name
        // is found.
        if (!c.objects.emplace(name, index).second)
            throw PackError(where + ": the name \"" + name + "\" is used twice");
        indices.push_back(index);
    }
    std::set<int32_t> used;
    for (size_t i = 0; i < list.size(); ++i) {
        const json& o = list[i];
        // Reading the name directly is fine here, because the first pass has refused objects whose
        // name is missing, empty or not a string.
        const std::string name = o["name"].get<std::string>();
        const std::string where = "object " + name;
        const int32_t index = indices[i];
        if (!used.insert(index).second) throw PackError(where + ": index " + std::to_string(index) + " is used twice");
        // The table only grows. If index 5 comes first, six slots exist with 0 to 4 absent, and a
        // later object with index 2 fills its slot without another resize.
        if (out.size() <= size_t(index)) out.resize(size_t(index) + 1, Absent<gamedata::ObjectRecord>());
        gamedata::ObjectRecord r;
        r.name = name;
        r.sprite = Get<int32_t>(o, "sprite", -1, where);
        r.visible = Get<bool>(o, "visible", true, where);
        r.solid = Get<bool>(o, "solid", false, where);
        r.persistent = Get<bool>(o, "persistent", false, where);
        r.managed = Get<bool>(o, "managed", false, where);
        r.depth = Get<int32_t>(o, "depth", 0, where);
        r.mask = Get<int32_t>(o, "mask", -1, where);
        // -1 stands for no parent. The explicit null test is needed because Ref refuses null as
        // neither an index nor a name.
        r.parent = o.contains("parent") && !o["parent"].is_null() ? Ref(c.objects, o["parent"], "object", where) : -1;
        if (o.contains("physics")) ObjectPhysics(o["physics"], r, where);
        if (o.contains("events")) {
            if (!o["events"].is_array()) throw PackError(where + ": \"events\" must be an array");
            for (const json& e : o["events"]) {
                gamedata::ObjectEvent ev;
                const std::string ew = where + " event";
                if (!e.contains("type")) throw PackError(ew + ": an event needs a type");
                if (e["type"].is_string()) {
                    auto it = kEventTypes.find(e["type"].get<std::string>());
                    if (it == kEventTypes.end())
                        throw PackError(ew + ": unknown event type \"" + e["type"].get<std::string>() + "\"");
                    ev.type = it->second;
                } else {
                    // The fallback -1 makes a null type fail the range test below instead of
                    // passing as type 0, which is Create.
                    ev.type = Get<int32_t>(e, "type", -1, ew);
                }
                if (ev.type < 0 || ev.type > 14)
                    throw PackError(ew + ": event type " + std::to_string(ev.type) + " is out of range");
                // The number's meaning depends on the type. For type 4, Collision, it is the other
                // object, given by name or index; for the rest it is a plain number. {"type":
                // "Alarm", "number": 2} gives type 2 and number 2. Missing or null means 0.
                ev.number =
                    e.contains("number") && !e["number"].is_null()
                        ? (ev.type == 4 ? Ref(c.objects, e["number"], "object", ew) : Get<int32_t>(e, "number", 0, ew))
                        : 0;
                // An event without code is kept with index -1 and is not dropped.
                ev.codeIndex = CodeIndex(c, e, "code", ew);
                r.events.push_back(ev);
            }
        }
        out[size_t(index)] = r;
    }
    return out;
}

// Names for a layer's "type". The values come from the constants in gamedata, so the numbers are
// not repeated here.
const std::map<std::string, int32_t> kLayerTypes = {
    {"background", gamedata::kLayerBackground},
    {"instances", gamedata::kLayerInstances},
    {"assets", gamedata::kLayerAssets},
    {"tilemap", gamedata::kLayerTilemap},
    {"path", gamedata::kLayerPath},
    {"effect", gamedata::kLayerEffect},
};

// Names for an effect parameter's "type"; a parameter that gives none is taken as 0, "real".
const std::map<std::string, int32_t> kEffectParamTypes = {{"real", 0}, {"colour", 1}, {"sprite", 2}};

// A colour (0xBBGGRR) and an alpha (0 to 1) as one word with the alpha on top.
uint32_t ColourWord(const json& j, const std::string& where) {
    // The mask clears bits 24 to 31, so a colour given with extra high bits cannot disturb the
    // alpha that is put there below.
    const uint32_t colour = Get<uint32_t>(j, "colour", 0xFFFFFF, where) & 0xFFFFFF;
    const double alpha = Get<double>(j, "alpha", 1.0, where);
    // Values outside 0 to 1 are clamped before the conversion, which keeps the result within one
    // byte. Adding 0.5 rounds to the nearest step: alpha 0.5 gives 127.5 + 0.5 = 128, so colour
    // 0x0000FF becomes 0x800000FF.
    const uint32_t a = alpha <= 0 ? 0 : alpha >= 1 ? 255 : uint32_t(alpha * 255.0 + 0.5);
    return colour | (a << 24);
}

// Accepts a type either by name or by number. A name must be in the table, but a number is
// returned as it stands, so values without a name can be written too.
int32_t NamedType(const std::map<std::string, int32_t>& names, const json& j, const char* key, int32_t fallback,
                  const std::string& where) {
    if (!j.contains(key) || j[key].is_null()) return fallback;
    if (j[key].is_string()) {
        auto it = names.find(j[key].get<std::string>());
        if (it == names.end()) throw PackError(where + ": unknown " + key + " \"" + j[key].get<std::string>() + "\"");
        return it->second;
    }
    return Get<int32_t>(j, key, fallback, where);
}

// Lets callers loop over an optional list without testing for it: missing or null gives an empty
// array, and anything else that is not an array is an error.
const json& ArrayOf(const json& j, const char* key, const std::string& where) {
    // Static because the function returns a reference; a local array would be gone before the
    // caller's loop began.
    static const json kEmpty = json::array();
    if (!j.contains(key) || j[key].is_null()) return kEmpty;
    if (!j[key].is_array()) throw PackError(where + ": \"" + key + "\" must be an array");
    return j[key];
}

// A room's "layers"; layers without an "id" take `nextLayerId`, which runs
// over the whole file so that layer ids stay unique.
std::vector<gamedata::RoomLayer> Layers(const json& r, int32_t& nextLayerId, const std::string& where) {
    std::vector<gamedata::RoomLayer> out;
    for (const json& j : ArrayOf(r, "layers", where)) {
        gamedata::RoomLayer l;
        l.name = Get<std::string>(j, "name", "", where);
        // Messages name the layer, or give its position in the room when it has no name.
        const std::string lw = where + " layer " + (l.name.empty() ? std::to_string(out.size()) : l.name);
        l.id = j.contains("id") ? Get<int32_t>(j, "id", 0, lw) : nextLayerId;
        if (l.id < 0) throw PackError(lw + ": layer id " + std::to_string(l.id) + " is negative");
        // Moves the counter past an explicit id. Starting at 1, layers with no id, id 10 and no id
        // get 1, 10 and 11, and the next room goes on from 12. A lower explicit id leaves the
        // counter where it is.
        if (l.id >= nextLayerId) nextLayerId = l.id + 1;
        // The type does not limit what is read below: background, sprites, tilemap and effect
        // blocks are taken whenever they are present. Only instance placement in Rooms looks at
        // the type.
        l.type = NamedType(kLayerTypes, j, "type", gamedata::kLayerInstances, lw);
        l.depth = Get<int32_t>(j, "depth", 0, lw);
        l.x = Get<float>(j, "x", 0.0f, lw);
        l.y = Get<float>(j, "y", 0.0f, lw);
        l.hspeed = Get<float>(j, "hspeed", 0.0f, lw);
        l.vspeed = Get<float>(j, "vspeed", 0.0f, lw);
        l.visible = Get<bool>(j, "visible", true, lw);
        if (j.contains("effect") && !j["effect"].is_null()) {
            const json& e = j["effect"];
            l.effectType = Get<std::string>(e, "type", "", lw);
            if (l.effectType.empty()) throw PackError(lw + ": an effect needs a type");
            l.effectEnabled = Get<bool>(e, "enabled", true, lw);
            for (const json& p : ArrayOf(e, "params", lw)) {
                gamedata::RoomLayerEffectParam param;
                param.type = NamedType(kEffectParamTypes, p, "type", 0, lw);
                param.name = Get<std::string>(p, "name", "", lw);
                if (param.name.empty()) throw PackError(lw + ": an effect parameter needs a name");
                // The record holds the value as text. A JSON number is written out by dump, so 0.5
                // becomes "0.5"; a string is kept as given, a missing value becomes an empty
                // string, and other kinds such as true or a list are refused by Get.
                param.value = p.contains("value") && p["value"].is_number() ? p["value"].dump()
                                                                            : Get<std::string>(p, "value", "", lw);
                l.effectParams.push_back(param);
            }
        }
        // Without this block the layer keeps the record's own background defaults; with it, keys
        // left out take the fallbacks given here.
        if (j.contains("background") && !j["background"].is_null()) {
            const json& b = j["background"];
            l.background.sprite = Get<int32_t>(b, "sprite", -1, lw);
            l.background.visible = Get<bool>(b, "visible", true, lw);
            l.background.foreground = Get<bool>(b, "foreground", false, lw);
            l.background.htiled = Get<bool>(b, "htiled", false, lw);
            l.background.vtiled = Get<bool>(b, "vtiled", false, lw);
            l.background.stretch = Get<bool>(b, "stretch", false, lw);
            l.background.colour = ColourWord(b, lw);
            l.background.imageIndex = Get<float>(b, "imageIndex", 0.0f, lw);
            l.background.imageSpeed = Get<float>(b, "imageSpeed", 1.0f, lw);
            l.background.speedType = Get<int32_t>(b, "speedType", 0, lw);
        }
        for (const json& s : ArrayOf(j, "sprites", lw)) {
            gamedata::RoomLayerSprite e;
            e.name = Get<std::string>(s, "name", "", lw);
            e.sprite = Get<int32_t>(s, "sprite", -1, lw);
            e.x = Get<int32_t>(s, "x", 0, lw);
            e.y = Get<int32_t>(s, "y", 0, lw);
            e.xscale = Get<float>(s, "xscale", 1.0f, lw);
            e.yscale = Get<float>(s, "yscale", 1.0f, lw);
            e.colour = ColourWord(s, lw);
            e.imageSpeed = Get<float>(s, "imageSpeed", 1.0f, lw);
            e.speedType = Get<int32_t>(s, "speedType", 0, lw);
            e.imageIndex = Get<float>(s, "imageIndex", 0.0f, lw);
            e.angle = Get<float>(s, "angle", 0.0f, lw);
            l.sprites.push_back(e);
        }
        if (j.contains("tilemap") && !j["tilemap"].is_null()) {
            const json& t = j["tilemap"];
            l.tileset = Get<int32_t>(t, "tileset", -1, lw);
            l.mapWidth = Get<int32_t>(t, "width", 0, lw);
            l.mapHeight = Get<int32_t>(t, "height", 0, lw);
            // The product is taken in 64 bits so that large sides cannot overflow. The limit is
            // 16777216 cells, so 4096 x 4096 just passes. The sign tests come first because two
            // negative sides would give a positive product.
            if (l.mapWidth < 0 || l.mapHeight < 0 || int64_t(l.mapWidth) * l.mapHeight > (int64_t(1) << 24))
                throw PackError(lw + ": the tilemap size is out of range");
            for (const json& c : ArrayOf(t, "cells", lw)) {
                // The parser stores whole numbers of 0 or more as unsigned, so this one test turns
                // away negative numbers, fractions and text.
                if (!c.is_number_unsigned()) throw PackError(lw + ": tilemap cells must be whole numbers of 0 or more");
                l.cells.push_back(c.get<uint32_t>());
            }
            // The cell count must match exactly, and a 0 x 0 map needs an empty list. The casts to
            // size_t rely on the negative sizes having been refused above.
            if (l.cells.size() != size_t(l.mapWidth) * size_t(l.mapHeight))
                throw PackError(lw + ": the tilemap needs width x height cells");
        }
        out.push_back(l);
    }
    return out;
}

// One pass is enough, unlike for objects, because nothing inside a room refers to another room.
// Objects must have run before, since instances name objects through the context. maxId comes in
// as the highest instance id so far and goes out as the value for the header.
std::vector<gamedata::RoomRecord> Rooms(const json& list, Context& c, uint32_t& maxId) {
    std::vector<gamedata::RoomRecord> out;
    if (!list.is_array()) throw PackError("\"rooms\" must be an array");
    // used guards the room indices and ids the instance ids. Both live outside the loop, so an
    // instance id has to be unique across the rooms and not just within its own.
    std::set<int32_t> used;
    std::set<int32_t> ids;
    int32_t nextLayerId = 1;
    for (size_t i = 0; i < list.size(); ++i) {
        const json& r = list[i];
        std::string where = "room " + std::to_string(i);
        const int32_t index = IndexOf(r, i, kMaxRooms, where);
        gamedata::RoomRecord rec;
        rec.name = Get<std::string>(r, "name", "", where);
        if (rec.name.empty()) throw PackError(where + ": a room needs a name");
        where = "room " + rec.name;
        if (!c.rooms.emplace(rec.name, index).second) throw PackError(where + ": the name is used twice");
        if (!used.insert(index).second) throw PackError(where + ": index " + std::to_string(index) + " is used twice");
        rec.caption = Get<std::string>(r, "caption", "", where);
        rec.width = Get<int32_t>(r, "width", 640, where);
        rec.height = Get<int32_t>(r, "height", 480, where);
        rec.speed = Get<int32_t>(r, "speed", 30, where);
        rec.persistent = Get<bool>(r, "persistent", false, where);
        rec.creationCode = CodeIndex(c, r, "creationCode", where);
        // Layers are read before the instances, because an instance may name the layer it stands
        // on. The counter is shared by the rooms, which is why it is declared outside the loop.
        rec.layers = Layers(r, nextLayerId, where);
        if (r.contains("physics")) {
            const json& p = r["physics"];
            if (!p.is_object()) throw PackError(where + ": \"physics\" must be an object");
            rec.physics = true;
            if (p.contains("gravity")) {
                const json& g = p["gravity"];
                if (!g.is_array() || g.size() != 2 || !g[0].is_number() || !g[1].is_number())
                    throw PackError(where + ": the physics gravity must be [x, y]");
                rec.gravityX = g[0].get<float>();
                rec.gravityY = g[1].get<float>();
            }
            // Gravity and scale keep the record's defaults when they are left out; giving the
            // block is what turns physics on.
            rec.pixelsToMetres = Get<float>(p, "pixelsToMetres", rec.pixelsToMetres, where);
        }
        if (r.contains("views")) {
            if (!r["views"].is_array() || r["views"].size() > 8)
                throw PackError(where + ": \"views\" must be an array of at most 8");
            // Giving the key switches views on, even with an empty list.
            rec.viewsEnabled = true;
            for (const json& v : r["views"]) {
                gamedata::RoomView view;
                view.visible = Get<bool>(v, "visible", true, where);
                view.xview = Get<int32_t>(v, "x", 0, where);
                view.yview = Get<int32_t>(v, "y", 0, where);
                // The size falls back in a chain: the view takes the room's size, and the port
                // below takes the view's. In a 640 x 480 room, a view with only "width": 320
                // becomes 320 x 480 with a port of 320 x 480.
                view.wview = Get<int32_t>(v, "width", rec.width, where);
                view.hview = Get<int32_t>(v, "height", rec.height, where);
                view.xport = Get<int32_t>(v, "portX", 0, where);
                view.yport = Get<int32_t>(v, "portY", 0, where);
                view.wport = Get<int32_t>(v, "portWidth", view.wview, where);
                view.hport = Get<int32_t>(v, "portHeight", view.hview, where);
                rec.views.push_back(view);
            }
        }
        if (r.contains("instances")) {
            if (!r["instances"].is_array()) throw PackError(where + ": \"instances\" must be an array");
            for (const json& n : r["instances"]) {
                gamedata::RoomInstance inst;
                if (!n.contains("object")) throw PackError(where + ": an instance needs an object");
                inst.objectIndex = Ref(c.objects, n["object"], "object", where);
                inst.x = Get<int32_t>(n, "x", 0, where);
                inst.y = Get<int32_t>(n, "y", 0, where);
                if (n.contains("id")) {
                    const int64_t id = Get<int64_t>(n, "id", 0, where);
                    // Ids must lie above 100000, the value maxId starts from in PackGameData, and
                    // must fit a signed 32-bit field. Reading 64 bits lets the test see a number
                    // that is too large before it is narrowed.
                    if (id <= 100000 || id > INT32_MAX)
                        throw PackError(where + ": instance id " + std::to_string(id) + " is out of range");
                    inst.id = int32_t(id);
                } else {
                    // Takes the next number above the highest id so far. With no ids given, the
                    // first instance gets 100001; after an explicit 100500, the next one gets
                    // 100501.
                    inst.id = int32_t(++maxId);
                }
                // An automatic id can also clash with an explicit one further down: if the first
                // instance was given 100001, a later "id": 100001 is refused. Explicit ids are
                // best listed first or set well above the automatic ones.
                if (!ids.insert(inst.id).second)
                    throw PackError(where + ": instance id " + std::to_string(inst.id) + " is used twice");
                // Keeps later automatic ids, and the header's highest id, above explicit ones. A
                // lower explicit id does not pull the counter back.
                if (uint32_t(inst.id) > maxId) maxId = uint32_t(inst.id);
                inst.creationCode = CodeIndex(c, n, "creationCode", where);
                inst.preCreateCode = CodeIndex(c, n, "preCreationCode", where);
                inst.scaleX = Get<float>(n, "scaleX", 1.0f, where);
                inst.scaleY = Get<float>(n, "scaleY", 1.0f, where);
                inst.angle = Get<float>(n, "angle", 0.0f, where);
                const uint32_t colour = Get<uint32_t>(n, "colour", 0xFFFFFF, where) & 0xFFFFFF;
                const double alpha = Get<double>(n, "alpha", 1.0, where);
                // The same packing as in ColourWord: alpha clamped, rounded to 0 to 255 and placed
                // in the top byte. A change to one belongs in the other.
                const uint32_t a = alpha <= 0 ? 0 : alpha >= 1 ? 255 : uint32_t(alpha * 255.0 + 0.5);
                inst.colour = colour | (a << 24);
                if (n.contains("layer") && !n["layer"].is_null()) {
                    // The instance stands on a named instance layer of the room.
                    const std::string layer = Get<std::string>(n, "layer", "", where);
                    // Points into rec.layers, which does not change size while the instances are
                    // read, so the pointer stays valid. If two instance layers share a name, the
                    // first one gets the instance.
                    gamedata::RoomLayer* on = nullptr;
                    for (gamedata::RoomLayer& l : rec.layers)
                        if (l.name == layer && l.type == gamedata::kLayerInstances) {
                            on = &l;
                            break;
                        }
                    if (!on) throw PackError(where + ": no instance layer \"" + layer + "\"");
                    // The layer holds just the id; the full record goes in the room's own list. An
                    // instance that names no layer appears in the room's list alone.
                    on->instances.push_back(inst.id);
                }
                rec.instances.push_back(inst);
                // The creation order is the order of the list in the description, whatever the ids
                // are.
                rec.creationOrder.push_back(inst.id);
            }
        }
        // Gaps between room indices become absent rooms, which PackGameData leaves out of the
        // default order and refuses in an explicit one.
        if (out.size() <= size_t(index)) out.resize(size_t(index) + 1, Absent<gamedata::RoomRecord>());
        out[size_t(index)] = rec;
    }
    return out;
}

}  // namespace

namespace {

// Exclusive bound on a sprite's index, used through IndexOf as for objects and rooms.
constexpr int kMaxSprites = 100000;

// A PNG's size from its header, or a refusal naming the file.
std::pair<int32_t, int32_t> PngSize(const std::vector<uint8_t>& bytes, const std::string& where) {
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // 24 bytes reach exactly to the end of the height: 8 of signature, 4 of chunk length, 4 of
    // chunk type, then width at 16 and height at 20. The size test stands first so that the
    // comparisons after it stay within the data.
    if (bytes.size() < 24 || !std::equal(kSignature, kSignature + 8, bytes.begin()) ||
        std::memcmp(bytes.data() + 12, "IHDR", 4) != 0)
        throw PackError(where + ": not a PNG file");
    // PNG numbers are big-endian: the bytes 00 00 02 80 give 2 x 256 + 128 = 640. Widening to 64
    // bits before the shift keeps a set top bit from making the number negative, so the range test
    // sees it as too large.
    auto be = [&](size_t at) {
        return int64_t(bytes[at]) << 24 | int64_t(bytes[at + 1]) << 16 | int64_t(bytes[at + 2]) << 8 | bytes[at + 3];
    };
    const int64_t w = be(16), h = be(20);
    // Page entries hold 16-bit sizes.
    if (w < 1 || h < 1 || w > 32767 || h > 32767) throw PackError(where + ": the image size is out of range");
    return {int32_t(w), int32_t(h)};
}

// A file beside the description (a sprite's frame, a sound); a path may not climb out of it.
std::vector<uint8_t> ReadBeside(const std::string& base, const std::string& relative, const std::string& where,
                                const char* what) {
    const std::filesystem::path rel(relative);
    const std::string outside =
        where + ": " + what + " \"" + relative + "\" must be a path inside the description's folder";
    // An absolute path must be refused before the join, because operator/ on paths drops the left
    // side when the right side is absolute.
    if (relative.empty() || rel.is_absolute()) throw PackError(outside);
    // Compares whole path parts, so "a/../b.png" is refused even though it stays inside the
    // folder, while a file called "a..b.png" is accepted.
    for (const auto& part : rel)
        if (part == "..") throw PackError(outside);
    const std::string path = (std::filesystem::path(base) / rel).string();
    // Binary mode keeps the bytes as they are on platforms where text mode translates line ends.
    std::ifstream in(path, std::ios::binary);
    if (!in) throw PackError(where + ": cannot read " + what + " \"" + relative + "\"");
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<uint8_t> ReadImage(const std::string& base, const std::string& relative, const std::string& where) {
    return ReadBeside(base, relative, where, "frame");
}

// The sounds: WAV files kept in memory, all in the one default audio group.
void WriteSounds(gamedata::GameDataWriter& w, const json& list, const std::string& base) {
    if (!list.is_array()) throw PackError("\"sounds\" must be an array");
    // An empty list writes none of the three sound chunks, the same as leaving "sounds" out.
    if (list.empty()) return;
    std::vector<gamedata::SoundAsset> sounds;
    std::vector<gamedata::AudioData> data;
    for (const json& s : list) {
        const std::string where = "sound " + std::to_string(sounds.size());
        if (!s.is_object()) throw PackError(where + ": must be an object");
        gamedata::SoundAsset asset;
        asset.name = Get<std::string>(s, "name", "", where);
        if (asset.name.empty()) throw PackError(where + ": needs a \"name\"");
        asset.gain = Get<float>(s, "gain", 1.0f, where);
        // Taken before the push, so it is the position the data is about to get. Sounds have no
        // "index" key: one asset and one data entry are added per turn, so the two lists stay in
        // step and list order sets the sound's index.
        asset.dataIndex = int32_t(data.size());
        data.push_back(ReadBeside(base, Get<std::string>(s, "file", "", where), where, "sound file"));
        sounds.push_back(asset);
    }
    gamedata::writeSoundChunk(w, sounds);
    gamedata::writeAudioGroupChunk(w, {{false, "audiogroup_default", ""}});
    gamedata::writeAudioDataChunk(w, data);
}

// What Sprites produces and Fonts then extends. records is ordered by sprite index and may have
// gaps. textures and pages grow together, one of each per frame or font, so page entry n covers
// texture n.
struct PackedSprites {
    std::vector<gamedata::SpriteRecord> records;
    std::vector<gamedata::TextureRecord> textures;
    std::vector<gamedata::TexturePageEntry> pages;
};

// Each frame is a PNG of its own, one texture and one page entry covering it.
PackedSprites Sprites(const json& list, const std::string& base) {
    PackedSprites out;
    if (!list.is_array()) throw PackError("\"sprites\" must be an array");
    std::set<int32_t> used;
    std::set<std::string> names;
    for (size_t i = 0; i < list.size(); ++i) {
        const json& s = list[i];
        const int32_t index = IndexOf(s, i, kMaxSprites, "sprite " + std::to_string(i));
        const std::string name = Get<std::string>(s, "name", "", "sprite " + std::to_string(i));
        if (name.empty()) throw PackError("sprite " + std::to_string(i) + ": a sprite needs a name");
        const std::string where = "sprite " + name;
        if (!names.insert(name).second) throw PackError(where + ": the name is used twice");
        if (!used.insert(index).second) throw PackError(where + ": index " + std::to_string(index) + " is used twice");
        // At least one frame is required because the sprite's size is taken from it. This also
        // means a described sprite adds a texture, which the chunk writing in PackGameData relies
        // on.
        if (!s.contains("frames") || !s["frames"].is_array() || s["frames"].empty())
            throw PackError(where + ": \"frames\" must list at least one PNG file");
        gamedata::SpriteRecord r;
        r.name = name;
        for (const json& f : s["frames"]) {
            if (!f.is_string()) throw PackError(where + ": frames are file names");
            std::vector<uint8_t> bytes = ReadImage(base, f.get<std::string>(), where);
            const auto [w, h] = PngSize(bytes, where + " frame \"" + f.get<std::string>() + "\"");
            // An empty frame list marks the first frame, which sets the sprite's size; the later
            // ones are compared with it.
            if (r.frames.empty()) {
                r.width = w;
                r.height = h;
            } else if (w != r.width || h != r.height) {
                throw PackError(where + ": every frame must have the first frame's size");
            }
            gamedata::TextureRecord t;
            t.width = uint32_t(w);
            t.height = uint32_t(h);
            t.data = std::move(bytes);
            gamedata::TexturePageEntry p;
            // PngSize has limited both sides to 32767, so they fit the signed 16-bit fields.
            // Stored, cropped and original sizes are equal because a frame is kept whole.
            p.w = p.cropWidth = p.originalWidth = int16_t(w);
            p.h = p.cropHeight = p.originalHeight = int16_t(h);
            p.texture = int16_t(out.textures.size());
            // Frames refer to page entries by position, taken before the push. If the first sprite
            // has three frames, they are 0, 1 and 2, and the next sprite starts at 3.
            r.frames.push_back(int(out.pages.size()));
            out.textures.push_back(std::move(t));
            out.pages.push_back(p);
        }
        // The edges are inclusive: an image 32 pixels wide has its right edge at 31.
        r.right = r.width - 1;
        r.bottom = r.height - 1;
        r.bboxMode = 1;  // the whole image
        r.collisionKind = 1;
        r.xorigin = Get<int32_t>(s, "xorigin", 0, where);
        r.yorigin = Get<int32_t>(s, "yorigin", 0, where);
        r.smooth = Get<bool>(s, "smooth", true, where);
        if (out.records.size() <= size_t(index))
            out.records.resize(size_t(index) + 1, Absent<gamedata::SpriteRecord>());
        out.records[size_t(index)] = std::move(r);
    }
    return out;
}

constexpr int kMaxFonts = 100000;

// A face is a file inside the description's folder or one of the system's fonts.
std::string FacePath(const std::string& base, const std::string& face, const std::string& where) {
    const std::filesystem::path p(face);
    bool climbs = false;
    // Looks for ".." as a whole part and applies to absolute paths too, so
    // "/usr/share/fonts/../x.ttf" is refused although it begins with the permitted folder.
    for (const auto& part : p)
        if (part == "..") climbs = true;
    // rfind with position 0 matches only at the start of the text, which makes it a prefix test.
    // An absolute path must have that prefix; a relative one is joined to the description's folder
    // below.
    if (face.empty() || climbs || (p.is_absolute() && face.rfind("/usr/share/fonts/", 0) != 0))
        throw PackError(where + ": the face \"" + face +
                        "\" must be a path inside the description's folder or under /usr/share/fonts/");
    return p.is_absolute() ? face : (std::filesystem::path(base) / p).string();
}

// Fonts rendered at build time; their pages join the sprites' textures.
std::vector<gamedata::FontRecord> Fonts(const json& list, const std::string& base, PackedSprites& pages) {
    std::vector<gamedata::FontRecord> out;
    if (!list.is_array()) throw PackError("\"fonts\" must be an array");
    std::set<int32_t> used;
    std::set<std::string> names;
    for (size_t i = 0; i < list.size(); ++i) {
        const json& f = list[i];
        const int32_t index = IndexOf(f, i, kMaxFonts, "font " + std::to_string(i));
        const std::string name = Get<std::string>(f, "name", "", "font " + std::to_string(i));
        if (name.empty()) throw PackError("font " + std::to_string(i) + ": a font needs a name");
        const std::string where = "font " + name;
        if (!names.insert(name).second) throw PackError(where + ": the name is used twice");
        if (!used.insert(index).second) throw PackError(where + ": index " + std::to_string(index) + " is used twice");
        // Size defaults to 12 and bold to false. The face has no default: a missing one reads as
        // empty text, which FacePath refuses.
        RenderedFont r = RenderFont(FacePath(base, Get<std::string>(f, "face", "", where), where), name,
                                    Get<float>(f, "size", 12.0f, where), Get<bool>(f, "bold", false, where), where);
        // A chosen line height is what text measures and lines step by,
        // whatever the face renders (test files with fixed layout metrics).
        if (f.contains("lineHeight")) {
            // A null counts as 0 here and is refused, so the key has to be left out to keep the
            // rendered height.
            const int32_t lineHeight = Get<int32_t>(f, "lineHeight", 0, where);
            if (lineHeight < 1 || lineHeight > 1000) throw PackError(where + ": the line height must be 1 to 1000");
            r.record.lineHeight = lineHeight;
        }
        // Both positions are taken before the pushes below. After sprites with three frames in
        // all, the first font gets texture 3 and page entry 3. Changing the order would point the
        // font one place too far.
        r.page.texture = int16_t(pages.textures.size());
        r.record.pageEntry = int(pages.pages.size());
        pages.textures.push_back(std::move(r.texture));
        pages.pages.push_back(r.page);
        if (out.size() <= size_t(index)) out.resize(size_t(index) + 1, Absent<gamedata::FontRecord>());
        out[size_t(index)] = std::move(r.record);
    }
    return out;
}

// The window the game starts in: its content size and the start-up flags
// the runtime reads from the header (a window nobody may resize keeps its
// size pinned by the window manager).
constexpr uint32_t kFlagVerticalSync = 1u << 1, kFlagInterpolate = 1u << 3, kFlagShowCursor = 1u << 5,
                   kFlagSizeable = 1u << 6;
// Largest width or height accepted, inclusive, in pixels.
constexpr int32_t kLargestWindow = 16384;

// Changes just what the block mentions: a size or flag left out keeps the value already in the
// header.
void Window(const json& w, gamedata::Gen8Header& h) {
    const std::string where = "window";
    if (!w.is_object()) throw PackError("\"window\" must be an object");
    const int32_t width = Get<int32_t>(w, "width", int32_t(h.windowWidth), where);
    // The old header value is the fallback, so giving a width alone leaves the height as it was,
    // though the result is still checked against the limits.
    const int32_t height = Get<int32_t>(w, "height", int32_t(h.windowHeight), where);
    if (width < 1 || height < 1 || width > kLargestWindow || height > kLargestWindow)
        throw PackError(where + ": the size must be 1 to " + std::to_string(kLargestWindow) + " pixels each way");
    h.windowWidth = uint32_t(width);
    h.windowHeight = uint32_t(height);
    const struct {
        const char* key;
        uint32_t bit;
    } flags[] = {{"sizeable", kFlagSizeable},
                 {"showCursor", kFlagShowCursor},
                 {"verticalSync", kFlagVerticalSync},
                 {"interpolate", kFlagInterpolate}};
    for (const auto& f : flags) {
        // The bit's present state is the fallback, so a missing key changes nothing, while an
        // explicit false clears it. On flags of 0, "sizeable" and "showCursor" set to true give
        // 0x40 + 0x20 = 0x60. Other bits are not touched.
        if (Get<bool>(w, f.key, (h.flags & f.bit) != 0, where))
            h.flags |= f.bit;
        else
            h.flags &= ~f.bit;
    }
}

}  // namespace

// The help text for the description. It is a string literal, so the caller has nothing to free. It
// is not derived from the readers in this namespace, so a key, default or limit changed there has
// to be changed here by hand.
const char* DescriptionFormat() {
    return "{ \"name\": text, \"version\": 17, \"gameSpeed\": 60, \"debug\": true (false: a release file),\n"
           "  \"window\": {\"width\": 1024, \"height\": 768, \"sizeable\", \"showCursor\", \"verticalSync\",\n"
           "             \"interpolate\" (start-up flags, false by default)},\n"
           "  \"code\": [code entry names, in the compiled application's table order],\n"
           "  \"globalScripts\": [code entry names run once before the first room],\n"
           "  \"objects\": [{\"index\", \"name\", \"parent\" (index or name), \"sprite\", \"mask\", \"depth\",\n"
           "               \"visible\", \"solid\", \"persistent\", \"managed\",\n"
           "               \"physics\": {\"shape\" (circle, box, polygon), \"points\": [[x, y]], \"density\",\n"
           "                           \"restitution\", \"friction\", \"group\", \"linearDamping\",\n"
           "                           \"angularDamping\", \"sensor\", \"awake\", \"kinematic\"},\n"
           "               \"events\": [{\"type\" (name such as \"Create\" or number), \"number\" (collision: "
           "object),\n"
           "                           \"code\" (code entry name, or null for none)}]}],\n"
           "  \"rooms\": [{\"index\", \"name\", \"caption\", \"width\", \"height\", \"speed\", \"persistent\",\n"
           "             \"creationCode\", \"views\": [{\"x\", \"y\", \"width\", \"height\", \"portX\", ...}],\n"
           "             \"physics\": {\"gravity\": [x, y], \"pixelsToMetres\"},\n"
           "             \"instances\": [{\"object\", \"x\", \"y\", \"id\", \"creationCode\", \"preCreationCode\",\n"
           "                            \"scaleX\", \"scaleY\", \"angle\", \"colour\", \"alpha\", \"layer\"}],\n"
           "             \"layers\": [{\"name\", \"id\", \"type\" (background, instances, assets, tilemap, path,\n"
           "                         effect), \"depth\", \"x\", \"y\", \"hspeed\", \"vspeed\", \"visible\",\n"
           "                         \"effect\": {\"type\", \"enabled\", \"params\": [{\"type\", \"name\", "
           "\"value\"}]},\n"
           "                         \"background\": {\"sprite\", \"htiled\", \"vtiled\", \"stretch\", \"colour\",\n"
           "                                        \"alpha\", \"imageIndex\", \"imageSpeed\", \"speedType\"},\n"
           "                         \"sprites\": [{\"name\", \"sprite\", \"x\", \"y\", ...}],\n"
           "                         \"tilemap\": {\"tileset\", \"width\", \"height\", \"cells\"}}]}],\n"
           "  \"sprites\": [{\"index\", \"name\", \"frames\": [PNG files beside the description], \"xorigin\",\n"
           "               \"yorigin\", \"smooth\"}],\n"
           "  \"fonts\": [{\"index\", \"name\", \"face\" (a TrueType file beside the description or under\n"
           "             /usr/share/fonts/), \"size\" (points), \"bold\",\n"
           "             \"lineHeight\" (pixels; default: the face's own)}],\n"
           "  \"sounds\": [{\"name\", \"file\" (a WAV file beside the description), \"gain\"}],\n"
           "  \"shaders\": [{\"index\", \"name\", \"vertex\", \"fragment\" (GLSL 1.20 source texts; attributes\n"
           "               in_Position, in_Colour, in_TextureCoord)}] (the SDF text shaders follow them),\n"
           "  \"roomOrder\": [room indices or names; default: every room by index] }\n";
}

namespace {

// The described shaders at their indices (slots between them empty), then the
// SDF text shaders every data file carries.
std::vector<gamedata::ShaderRecord> Shaders(const json& list) {
    if (!list.is_array()) throw PackError("\"shaders\" must be an array");
    constexpr int32_t kMaxShaders = 4096;
    std::vector<gamedata::ShaderRecord> shaders;
    std::set<std::string> names;
    for (const json& s : list) {
        if (!s.is_object()) throw PackError("shaders: each entry must be an object");
        // Unlike objects, rooms, sprites and fonts, a shader must state its index: the fallback -1
        // fails the range test below.
        const int32_t index = Get<int32_t>(s, "index", -1, "shader");
        const std::string name = Get<std::string>(s, "name", "", "shader");
        if (index < 0 || index >= kMaxShaders) throw PackError("shader \"" + name + "\": index out of range");
        // Names may not be empty, and the gap marking below depends on it: a slot without a name
        // is one that no shader has filled yet.
        if (name.empty() || !names.insert(name).second) throw PackError("shaders: names must be given and unique");
        const std::string vertex = Get<std::string>(s, "vertex", "", "shader " + name);
        const std::string fragment = Get<std::string>(s, "fragment", "", "shader " + name);
        if (vertex.empty() || fragment.empty()) throw PackError("shader \"" + name + "\": vertex and fragment texts");
        // Growing adds blank slots, and the loop marks those without a name as absent. If index 2
        // comes first, three slots are marked absent and slot 2 is then filled.
        if (size_t(index) >= shaders.size()) {
            shaders.resize(size_t(index) + 1);
            for (auto& r : shaders)
                if (r.name.empty()) r.present = false;
        }
        // Works because unfilled slots were marked absent above; a slot that is present here
        // already holds a shader.
        if (shaders[size_t(index)].present) throw PackError("shaders: index " + std::to_string(index) + " twice");
        shaders[size_t(index)] =
            gamedata::GlslShader(name, vertex, fragment, {"in_Position", "in_Colour", "in_TextureCoord"});
    }
    // Added after the last described slot, so their indices depend on the highest index used: with
    // shaders at 0 and 2 the table has three slots and the first SDF shader gets 3.
    for (gamedata::ShaderRecord& r : gamedata::SdfShaderRecords()) shaders.push_back(std::move(r));
    return shaders;
}

}  // namespace

// Reads the whole description into records first and writes chunks only after that, so an error in
// the description is thrown before any chunk is written. The order of reading matters: code names
// come before whatever refers to them, sprites before fonts, and objects before rooms.
std::vector<uint8_t> PackGameData(const std::string& jsonText, const std::string& baseFolder) {
    json d;
    try {
        d = json::parse(jsonText);
    } catch (const json::exception& e) {
        throw PackError(std::string("the description is not valid JSON: ") + e.what());
    }
    if (!d.is_object()) throw PackError("the description must be a JSON object");
    Context c;
    std::vector<gamedata::CodeEntry> code;
    if (d.contains("code")) {
        if (!d["code"].is_array()) throw PackError("\"code\" must be an array of names");
        for (const json& n : d["code"]) {
            // Empty names are refused, so an empty text in a "code" reference cannot match an
            // entry.
            if (!n.is_string() || n.get<std::string>().empty()) throw PackError("\"code\" entries must be names");
            const std::string name = n.get<std::string>();
            // The index is the number of entries so far, so it equals the position in the list.
            // That is why the list has to follow the compiled application's table order.
            if (!c.code.emplace(name, int32_t(code.size())).second)
                throw PackError("code entry \"" + name + "\" is listed twice");
            code.push_back({name, {}});
        }
    }
    // Code entries run once, in order, before the first room starts.
    std::vector<int32_t> globalScripts;
    if (d.contains("globalScripts")) {
        if (!d["globalScripts"].is_array()) throw PackError("\"globalScripts\" must be an array of code entry names");
        for (const json& n : d["globalScripts"]) {
            if (!n.is_string()) throw PackError("\"globalScripts\" entries must be code entry names");
            // Wraps the name in a one-key object, {"code": name}, so that CodeIndex can do the
            // lookup and the error message. The string test above keeps null out, which would
            // otherwise come back as -1.
            globalScripts.push_back(CodeIndex(c, json{{"code", n}}, "code", "global scripts"));
        }
    }
    gamedata::Gen8Header h;
    // The version is also passed to the font and object writers below, so it affects more than the
    // header.
    h.version = uint8_t(Get<int32_t>(d, "version", 17, "header"));
    if (h.version < 6) throw PackError("header: format version " + std::to_string(h.version) + " is below 6");
    h.gameName = Get<std::string>(d, "name", "Game", "header");
    h.displayName = h.gameName;
    h.gameSpeed = Get<float>(d, "gameSpeed", 60.0f, "header");
    // A release file sets the header's no-debug bit, so `debug_mode` reads false.
    h.noDebug = Get<bool>(d, "debug", true, "header") ? 0 : 1;
    // Runs on a header that still has its default window, which gives Window its fallbacks.
    if (d.contains("window")) Window(d["window"], h);
    PackedSprites sprites = Sprites(d.contains("sprites") ? d["sprites"] : json::array(), baseFolder);
    // Takes the sprites' tables and adds the font pages to them, so it must run after Sprites and
    // before the textures are written.
    const auto fonts = Fonts(d.contains("fonts") ? d["fonts"] : json::array(), baseFolder, sprites);
    const auto objects = Objects(d.contains("objects") ? d["objects"] : json::array(), c);
    // The base for automatic instance ids: the first gets 100001. With no instances at all, the
    // header's highest id stays at 100000.
    uint32_t maxId = 100000;
    const auto rooms = Rooms(d.contains("rooms") ? d["rooms"] : json::array(), c, maxId);
    h.maxInstanceId = maxId;
    if (d.contains("roomOrder")) {
        if (!d["roomOrder"].is_array()) throw PackError("\"roomOrder\" must be an array");
        for (const json& r : d["roomOrder"]) {
            const int32_t index = Ref(c.rooms, r, "room", "room order");
            // Ref lets numbers through unchecked, so the room is tested here. The order of the
            // tests matters: the index must be known to lie in the table before the slot is read.
            // A gap between rooms is refused like an index past the end.
            if (index < 0 || size_t(index) >= rooms.size() || !rooms[size_t(index)].present)
                throw PackError("room order: no room " + std::to_string(index));
            h.roomOrder.push_back(uint32_t(index));
        }
    } else {
        // Used when the key is missing. An explicit empty list is different: it leaves the order
        // empty.
        for (size_t i = 0; i < rooms.size(); ++i)
            if (rooms[i].present) h.roomOrder.push_back(uint32_t(i));
    }
    gamedata::GameDataWriter w;
    gamedata::WriteGen8(w, h);
    gamedata::WriteOptn(w, gamedata::OptionsChunk{});
    gamedata::WriteScriptList(w, "GLOB", globalScripts);
    gamedata::WriteScriptList(w, "GMEN", {});
    gamedata::WriteCode(w, code);
    gamedata::WriteVari(w, 0, 0, 0, {});
    gamedata::WriteFunc(w, {});
    // A described sprite has at least one frame and a font adds one page, so no textures means no
    // sprites and no fonts, and the four chunks can be left out together.
    if (!sprites.textures.empty()) {
        // The page entries come first: loading the textures turns each
        // entry's page position into its texture id, and it can only do that
        // to entries it has already met.
        std::vector<gamedata::Label> entries;
        // Fills entries with a label per page entry, which the sprite and font writers below need
        // to refer to their pages. This is a second reason for the page entries to come before
        // them.
        gamedata::WriteTpag(w, sprites.pages, &entries);
        gamedata::WriteTxtr(w, sprites.textures);
        if (!sprites.records.empty()) gamedata::WriteSprt(w, sprites.records, entries);
        if (!fonts.empty()) gamedata::WriteFont(w, fonts, entries, h.version);
    }
    // Without the key the chunk is left out, SDF shaders included. An empty list still writes the
    // chunk, with the SDF shaders starting at index 0.
    if (d.contains("shaders")) gamedata::WriteShdr(w, Shaders(d["shaders"]));
    gamedata::WriteObjt(w, objects, h.version);
    gamedata::WriteRoom(w, rooms);
    if (d.contains("sounds")) WriteSounds(w, d["sounds"], baseFolder);
    // Comes after the other chunk writers, and finish follows it to hand back the completed bytes.
    // A new chunk belongs above this line.
    w.stringChunk();
    return w.finish();
}

}  // namespace packer
