/*
 * Builds and owns the model of the script-made panels: a table of references, a list of views that
 * own sections that own controls, and a queue of fonts. The Debug_Add functions for controls check
 * the references they need, fill in a control and pass it to AddControl, which attaches it to the
 * current section of the current view. g_currentView and each view's currentSection are plain
 * pointers into the owned objects, so the delete functions move them before erasing anything.
 * References are named by table index, and controls store those indices rather than pointers.
 */
#include "runtime/debug/DebugViews.h"

#include <algorithm>
#include <cstdio>

#include "runtime/core/gc/GCArrayThing.h"
#include "runtime/core/gc/GCObjectContainer.h"
#include "runtime/core/objects/WeakRef.h"
#include "runtime/core/values/Array.h"
#include "runtime/debug/GraphicsPerf.h"

// Debug_ResetViews does not rewind this counter, so an id is not handed out again after a reset.
int32_t DBGControl::ms_globalID = 0;

namespace {

constexpr size_t kEditBufferSize = 1024;
// With the growth rule in SetDbgRefSlot, 10 + 10 / 2 makes the first table 15 slots.
constexpr int32_t kMinimumGrowthBase = 10;

// Reference slots: null for a free slot. The count is the slots in use from
// the start of the table (a slot below it may be free).
std::vector<DBGRef*> g_refs;
int32_t g_numRefs = 0;
int32_t g_capacityRefs = 0;

// Never destroyed at exit: drop-down values are script values, which must
// not be released after the memory manager has shut down. Debug_ResetViews
// frees the views while the runtime still runs.
std::vector<std::unique_ptr<DBGView>>& g_views = *new std::vector<std::unique_ptr<DBGView>>();
// Null, or a view owned by g_views. Whatever removes a view has to update this first, or it would
// dangle.
DBGView* g_currentView = nullptr;

std::vector<DebugFontRequest> g_fonts;

// Only sets the bits, so adding a view, section or control brings a switched-off overlay back,
// while the other display flags stay as they were.
void Shown() { GraphicsPerf::ms_DisplayFlags |= kDbgViewDisplayFlags; }

// The bounds tests come before the table read, so -1, the "no reference" value, is refused without
// touching the table.
bool RefInUse(int index) { return index >= 0 && index < g_numRefs && g_refs[size_t(index)] != nullptr; }

std::string RefName(int index) { return RefInUse(index) ? g_refs[size_t(index)]->name : std::string(); }

// "name@index" when the index is an element, else the name alone.
std::string WithIndex(const std::string& name, int index) {
    // Name "hp" with index 3 gives "hp@3"; both -1 and kDbgNoIndex are negative and leave "hp".
    return index >= 0 ? name + "@" + std::to_string(index) : name;
}

// Appends the name of the index reference, not the value it leads to: "items" indexed through a
// reference named "sel" becomes "items@sel". The text is fixed at creation and does not follow the
// index as it changes.
std::string WithIndexRef(const std::string& name, int indexRef) {
    return RefInUse(indexRef) ? name + "@" + RefName(indexRef) : name;
}

// A null object gives a null target. Debug_ResetViews undoes the rooting done here, so both ends
// must change together.
CWeakRef* TargetOf(ZVObjectBase* object) {
    if (!object) return nullptr;
    CWeakRef* weak = CreateWeakRef(object);
    // The table holds the weak reference for the rest of the run.
    if (weak) AddGlobalObject(weak);
    return weak;
}

DBGView* NewDefaultView() {
    auto view = std::make_unique<DBGView>();
    view->name = "Default";
    DBGView* raw = view.get();
    g_views.push_back(std::move(view));
    g_currentView = raw;
    return raw;
}

// The raw pointer is read before the move, since the unique_ptr is null afterwards. The section
// itself stays at the same address, which is what scripts hold as its handle.
void AddSectionToCurrent(std::unique_ptr<DBGSection> section) {
    if (!g_currentView) NewDefaultView();
    section->view = g_currentView;
    g_currentView->currentSection = section.get();
    g_currentView->sections.push_back(std::move(section));
}

// Fills the gaps from the top down, as a section needs a view and a control needs a section. The
// first control of a run with no view yet creates a "Default" view holding a "Default" section; a
// view whose last section was deleted gets a new "Default" section the same way.
DBGControl* AddControl(std::unique_ptr<DBGControl> control) {
    if (!g_currentView) NewDefaultView();
    if (!g_currentView->currentSection) {
        auto section = std::make_unique<DBGSection>();
        section->name = "Default";
        AddSectionToCurrent(std::move(section));
    }
    DBGSection* section = g_currentView->currentSection;
    control->section = section;
    DBGControl* raw = control.get();
    section->controls.push_back(std::move(control));
    Shown();
    return raw;
}

// Only a null label falls back to the reference's name; an empty string stays as the label. The
// name is copied, so the control does not depend on the reference for it later.
std::unique_ptr<DBGControl> Labelled(DBGControlKind kind, bool fullWidth, const char* label, int ref) {
    auto control = std::make_unique<DBGControl>(kind, fullWidth);
    control->label = label ? std::string(label) : RefName(ref);
    control->ref = ref;
    return control;
}

DBGControl* Simple(DBGControlKind kind, const char* label, int ref) {
    if (!RefInUse(ref)) return nullptr;
    return AddControl(Labelled(kind, false, label, ref));
}

// The section's position in its view, and the control's in its section
// (both found by address among the live objects).
struct SectionPlace {
    DBGView* view = nullptr;
    size_t index = 0;
};
// The handle is only compared, never dereferenced, so a stale address simply finds nothing. On
// false, place keeps its previous contents.
bool FindSection(const void* handle, SectionPlace* place) {
    if (!handle) return false;
    for (const auto& view : g_views)
        for (size_t i = 0; i < view->sections.size(); ++i)
            if (view->sections[i].get() == handle) {
                *place = {view.get(), i};
                return true;
            }
    return false;
}

bool FindControl(const void* handle, DBGSection** section, size_t* index) {
    if (!handle) return false;
    for (const auto& view : g_views)
        for (const auto& s : view->sections)
            for (size_t i = 0; i < s->controls.size(); ++i)
                if (s->controls[i].get() == handle) {
                    *section = s.get();
                    *index = i;
                    return true;
                }
    return false;
}

// Returns g_views.size() for "not found", so callers must compare with the size before indexing. A
// null handle matches nothing.
size_t FindView(const void* handle) {
    for (size_t i = 0; i < g_views.size(); ++i)
        if (handle && g_views[i].get() == handle) return i;
    return g_views.size();
}

}  // namespace

// Runs for each control made, so ids count up from 0 in order of creation, across all views.
DBGControl::DBGControl(DBGControlKind k, bool full) : kind(k), id(ms_globalID++), fullWidth(full) {}

// Unroots only what this control rooted itself, then releases the values copied by
// Debug_AddDropDown. Copying is deleted on the class because two controls would otherwise both
// release them.
DBGControl::~DBGControl() {
    for (ZVObjectBase* obj : rooted) RemoveGlobalObject(obj);
    for (RValue& v : values) FREE_RValue(&v);
}

// Returns an index that stays valid as the table grows, because growth moves only the pointers and
// the DBGRef objects stay where they are. Reusing a free slot leaves g_numRefs unchanged;
// appending raises it by one.
int SetDbgRefSlot(DBGRef* ref) {
    for (int32_t i = 0; i < g_numRefs; ++i)
        if (!g_refs[size_t(i)]) {
            g_refs[size_t(i)] = ref;
            return i;
        }
    if (g_numRefs >= g_capacityRefs) {
        // Capacity runs 0, 15, 22, 33: at 15 slots in use the new size is 15 + 7. New slots are
        // filled with null, which marks them free.
        const int32_t base = std::max(g_numRefs, kMinimumGrowthBase);
        g_capacityRefs = base + base / 2;
        g_refs.resize(size_t(g_capacityRefs), nullptr);
    }
    g_refs[size_t(g_numRefs)] = ref;
    return g_numRefs++;
}

int Debug_CreateRef(const char* name, ZVObjectBase* object, int slot, int index) {
    auto* ref = new DBGRef();
    ref->name = WithIndex(name ? name : "", index);
    ref->target = TargetOf(object);
    ref->slot = slot;
    ref->index = index;
    return SetDbgRefSlot(ref);
}

// The fixed index is kDbgNoIndex because the element is chosen through indexRef.
int Debug_CreateRefDBIndex(const char* name, ZVObjectBase* object, int slot, int indexRef) {
    auto* ref = new DBGRef();
    ref->name = WithIndexRef(name ? name : "", indexRef);
    ref->target = TargetOf(object);
    ref->slot = slot;
    ref->index = kDbgNoIndex;
    ref->indexRef = indexRef;
    return SetDbgRefSlot(ref);
}

// Slot -1 means no variable of its own: the reference is the parent's value, or one element of it.
int Debug_CreateRef(int parent, int index) { return Debug_CreateRef(parent, -1, index); }

// A reference through a parent has no target, so the object is found by following the parent.
// Names build up along the chain: parent "grid@1" with index 2 gives "grid@1@2". An unused parent
// index gives an empty base name, but the reference is still created.
int Debug_CreateRef(int parent, int slot, int index) {
    auto* ref = new DBGRef();
    ref->name = WithIndex(RefName(parent), index);
    ref->parent = parent;
    ref->slot = slot;
    ref->index = index;
    return SetDbgRefSlot(ref);
}

int Debug_CreateRef2(int parent, int indexRef) {
    auto* ref = new DBGRef();
    ref->name = WithIndexRef(RefName(parent), indexRef);
    ref->parent = parent;
    ref->indexRef = indexRef;
    return SetDbgRefSlot(ref);
}

const DBGRef* Debug_GetRef(int index) { return RefInUse(index) ? g_refs[size_t(index)] : nullptr; }
// Counts the slots up to the last one handed out, so it can include free slots; test each index
// with Debug_GetRef.
int Debug_RefCount() { return g_numRefs; }
int Debug_RefCapacity() { return g_capacityRefs; }

// The new view has no section, so a control added straight after it goes into a "Default" section
// made by AddControl.
DBGView* Debug_AddView(const char* name, bool shown, int x, int y, int width, int height) {
    auto view = std::make_unique<DBGView>();
    view->name = name ? name : "";
    view->shown = shown;
    view->x = x;
    view->y = y;
    view->width = width;
    view->height = height;
    DBGView* raw = view.get();
    g_views.push_back(std::move(view));
    g_currentView = raw;
    Shown();
    return raw;
}

DBGSection* Debug_AddSection(const char* name, bool open) {
    auto section = std::make_unique<DBGSection>();
    section->name = name ? name : "";
    section->open = open;
    DBGSection* raw = section.get();
    AddSectionToCurrent(std::move(section));
    Shown();
    return raw;
}

bool Debug_ViewExists(const void* handle) { return FindView(handle) < g_views.size(); }

// The view keeps its own currentSection, so new controls continue in the section that was last
// current there.
bool Debug_SetView(const void* handle) {
    const size_t i = FindView(handle);
    if (i >= g_views.size()) return false;
    g_currentView = g_views[i].get();
    return true;
}

bool Debug_DeleteView(const void* handle) {
    const size_t i = FindView(handle);
    if (i >= g_views.size()) return false;
    // The replacement is picked while the old neighbours still exist: the next view, else the
    // previous one, else null. With views A, B and C, deleting the current B selects C, and
    // deleting the current C selects B. Deleting a view that is not current changes no selection.
    if (g_currentView == g_views[i].get()) {
        if (i + 1 < g_views.size())
            g_currentView = g_views[i + 1].get();
        else
            g_currentView = i > 0 ? g_views[i - 1].get() : nullptr;
    }
    // Destroys the view with its sections and controls, so their handles stop being found from
    // here on.
    g_views.erase(g_views.begin() + std::ptrdiff_t(i));
    return true;
}

bool Debug_SectionExists(const void* handle) {
    SectionPlace place;
    return FindSection(handle, &place);
}

bool Debug_SetSection(const void* handle) {
    SectionPlace place;
    if (!FindSection(handle, &place)) return false;
    // Selecting a section also selects its view; otherwise new controls would still go to the view
    // that was current before.
    g_currentView = place.view;
    place.view->currentSection = place.view->sections[place.index].get();
    return true;
}

bool Debug_DeleteSection(const void* handle) {
    SectionPlace place;
    if (!FindSection(handle, &place)) return false;
    auto& sections = place.view->sections;
    // Same choice as in Debug_DeleteView, but within one view: the next section, else the
    // previous, else null, after which AddControl makes a "Default" one. The current view does not
    // change.
    if (place.view->currentSection == sections[place.index].get()) {
        if (place.index + 1 < sections.size())
            place.view->currentSection = sections[place.index + 1].get();
        else
            place.view->currentSection = place.index > 0 ? sections[place.index - 1].get() : nullptr;
    }
    sections.erase(sections.begin() + std::ptrdiff_t(place.index));
    return true;
}

bool Debug_ControlExists(const void* handle) {
    DBGSection* section = nullptr;
    size_t index = 0;
    return FindControl(handle, &section, &index);
}

bool Debug_DeleteControl(const void* handle) {
    DBGSection* section = nullptr;
    size_t index = 0;
    if (!FindControl(handle, &section, &index)) return false;
    // No "current control" is kept, so erasing it is enough; its destructor drops the roots and
    // values it held.
    section->controls.erase(section->controls.begin() + std::ptrdiff_t(index));
    return true;
}

const std::vector<std::unique_ptr<DBGView>>& Debug_Views() { return g_views; }
DBGView* Debug_CurrentView() { return g_currentView; }

DBGControl* Debug_AddSlider(const char* label, int ref, double minimum, double maximum, double step) {
    if (!RefInUse(ref)) return nullptr;
    auto control = Labelled(DBGControlKind::Slider, false, label, ref);
    control->minimum = minimum;
    control->maximum = maximum;
    control->step = step;
    return AddControl(std::move(control));
}

DBGControl* Debug_AddSliderInt(const char* label, int ref, int minimum, int maximum, int step) {
    DBGControl* control = Debug_AddSlider(label, ref, minimum, maximum, step);
    // The bounds were widened from int to double, which is exact for a 32-bit int, so only this
    // flag tells the two slider kinds apart.
    if (control) control->integer = true;
    return control;
}

DBGControl* Debug_AddDropDown(const char* label, int ref, const char* elements) {
    if (!RefInUse(ref)) return nullptr;
    auto control = Labelled(DBGControlKind::DropDown, false, label, ref);
    control->elements = elements ? elements : "";
    return AddControl(std::move(control));
}

DBGControl* Debug_AddDropDown(const char* label, int ref, int count, const char** names, const RValue* values) {
    if (!RefInUse(ref)) return nullptr;
    auto control = Labelled(DBGControlKind::DropDown, false, label, ref);
    // Each pass adds one name and one value, so both lists keep equal length and index i pairs
    // them. A missing name becomes the empty string and a null values array leaves each value
    // undefined. A count of zero or less makes an empty drop-down.
    for (int i = 0; i < count; ++i) {
        control->names.emplace_back(names && names[i] ? names[i] : "");
        RValue copy{};
        copy.kind = KIND_UNDEFINED;
        if (values) COPY_RValue(&copy, &values[i]);
        control->values.push_back(copy);
        // The collector cannot see into the overlay: an array or struct kept
        // here is rooted until the control goes (unless something roots it already).
        ZVObjectBase* collected = nullptr;
        if (KIND_OF(&copy) == KIND_STRUCT) collected = copy.pObj;
        if (KIND_OF(&copy) == KIND_ARRAY && copy.pRefArray) collected = copy.pRefArray->m_holder;
        if (collected && g_pGCObjectContainer && !g_pGCObjectContainer->Contains(collected)) {
            AddGlobalObject(collected);
            // Recorded only when rooted here, so the destructor leaves alone a root that was
            // already present.
            control->rooted.push_back(collected);
        }
    }
    return AddControl(std::move(control));
}

DBGControl* Debug_AddWatch(const char* label, int ref) { return Simple(DBGControlKind::Watch, label, ref); }
DBGControl* Debug_AddCheckBox(const char* label, int ref) { return Simple(DBGControlKind::CheckBox, label, ref); }
DBGControl* Debug_AddColour(const char* label, int ref) { return Simple(DBGControlKind::Colour, label, ref); }

// Needs no reference, so it succeeds even with an empty table, creating the default view and
// section if there are none.
DBGControl* Debug_AddSameLine() { return AddControl(std::make_unique<DBGControl>(DBGControlKind::SameLine, true)); }

DBGControl* Debug_AddButton(const char* label, int ref, int width, int height) {
    if (!RefInUse(ref)) return nullptr;
    auto control = Labelled(DBGControlKind::Button, true, label, ref);
    control->width = width;
    control->height = height;
    return AddControl(std::move(control));
}

DBGControl* Debug_AddSpriteButton(const char*, int actionRef, int spriteRef, int imageRef, int width, int height, int a,
                                  int b, int c, int d, uint32_t background, uint32_t tint) {
    // All three references are required. The label argument is ignored and replaced by one made
    // from the control's address, which stays the same when the unique_ptr is moved.
    if (!RefInUse(actionRef) || !RefInUse(spriteRef) || !RefInUse(imageRef)) return nullptr;
    auto control = std::make_unique<DBGControl>(DBGControlKind::SpriteButton, false);
    // The drawing library tells widgets apart by their label: one unique to
    // the control keeps two sprite buttons of the same sprite apart.
    char unique[32];
    std::snprintf(unique, sizeof unique, "#%p", static_cast<void*>(control.get()));
    control->label = unique;
    control->ref = actionRef;
    control->spriteRef = spriteRef;
    control->imageRef = imageRef;
    control->width = width;
    control->height = height;
    control->extra[0] = a;
    control->extra[1] = b;
    control->extra[2] = c;
    control->extra[3] = d;
    control->background = background;
    control->tint = tint;
    return AddControl(std::move(control));
}

DBGControl* Debug_AddTextInput(const char* label, int ref, const char* kind) {
    if (!RefInUse(ref)) return nullptr;
    auto control = Labelled(DBGControlKind::TextInput, false, label, ref);
    // Only the first letter counts, and case matters: "int" gives an integer, "real" a real, while
    // "string", "Int", an empty string and null keep the text default.
    const char first = kind ? kind[0] : '\0';
    if (first == 'd' || first == 'i')
        control->inputKind = DBG_TEXT_INPUT_INTEGER;
    else if (first == 'f' || first == 'g' || first == 'r')
        control->inputKind = DBG_TEXT_INPUT_REAL;
    // Sized in full at once and filled with NULs, so the buffer starts as empty text.
    control->editBuffer.assign(kEditBufferSize, '\0');
    return AddControl(std::move(control));
}

DBGControl* Debug_AddText(const char* label, int ref) {
    if (!label && !RefInUse(ref)) return nullptr;
    // An index that is not in use is stored as -1, so the control does not pick up a reference
    // that takes that slot later.
    return AddControl(Labelled(DBGControlKind::Text, true, label, RefInUse(ref) ? ref : -1));
}

DBGControl* Debug_AddTextSeparator(const char* label, int ref, int alignment) {
    if (!label && !RefInUse(ref)) return nullptr;
    auto control = Labelled(DBGControlKind::TextSeparator, true, label, RefInUse(ref) ? ref : -1);
    control->alignment = alignment == 1 ? 0.5f : alignment == 2 ? 1.0f : 0.0f;
    return AddControl(std::move(control));
}

DBGControl* Debug_AddSprite(const char* label, int spriteRef, int imageRef, int width, int height) {
    if (!RefInUse(spriteRef) || !RefInUse(imageRef)) return nullptr;
    // The sprite's reference goes into ref; the spriteRef field is used by sprite buttons and
    // stays -1 here.
    auto control = Labelled(DBGControlKind::Sprite, false, label, spriteRef);
    control->imageRef = imageRef;
    control->width = width;
    control->height = height;
    return AddControl(std::move(control));
}

void Debug_AddFont(const uint8_t* data, int length, int size, int range) {
    if (!data || length <= 0) return;
    DebugFontRequest font;
    font.data.assign(data, data + length);
    font.size = size;
    font.range = range;
    g_fonts.push_back(std::move(font));
}

const std::vector<DebugFontRequest>& Debug_FontRequests() { return g_fonts; }

std::vector<DebugFontRequest> Debug_TakeFontRequests() {
    std::vector<DebugFontRequest> taken;
    // Swapping with an empty vector hands over the font bytes without copying them and leaves the
    // queue empty. Debug_FontRequests, by contrast, only looks.
    taken.swap(g_fonts);
    return taken;
}

void Debug_ResetViews() {
    // Destroys the controls first, which releases their script values and roots; this must happen
    // while the runtime still runs.
    g_views.clear();
    g_currentView = nullptr;
    for (DBGRef*& ref : g_refs) {
        // Ends the rooting begun in TargetOf; it has to precede the delete, which discards the
        // only pointer to the weak reference kept here.
        if (ref && ref->target) RemoveGlobalObject(ref->target);
        delete ref;
        ref = nullptr;
    }
    // Indices start again from 0 after this, so an index kept from before the reset may later name
    // a different reference.
    g_refs.clear();
    g_numRefs = 0;
    g_capacityRefs = 0;
    g_fonts.clear();
}
