// Time lines, their table and the stepping of instances along them.
#include "runtime/run/time/TimeLine.h"
#include "runtime/core/code/EventContext.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "runtime/core/values/RValue.h"
#include "runtime/run/startup/GameData.h"
#include "runtime/run/startup/Script.h"
#include "runtime/world/Event.h"
#include "runtime/world/Instance.h"
#include "runtime/world/RoomChangeCode.h"

namespace {

struct Slot {
    CTimeLine* timeline = nullptr;
    std::string name;
};

std::vector<Slot>& Table() {
    static auto* table = new std::vector<Slot>();
    return *table;
}

bool IsScript(intptr_t entry) { return (entry & 1) != 0; }

intptr_t ScriptEntry(int scriptId) { return (intptr_t(scriptId) << 1) | 1; }

// While moment code runs, events it removes (its own included) are kept
// until the outermost moment has finished, so no running code is freed.
int s_runningMoments = 0;
std::vector<CEvent*>& PendingFree() {
    static auto* pending = new std::vector<CEvent*>();
    return *pending;
}

void FreeEntry(intptr_t entry) {
    if (!entry || IsScript(entry)) return;
    auto* event = reinterpret_cast<CEvent*>(entry);
    if (s_runningMoments > 0)
        PendingFree().push_back(event);
    else
        delete event;
}

void FreePending() {
    std::vector<CEvent*> pending;
    pending.swap(PendingFree());
    for (CEvent* e : pending) delete e;
}

void PerformMomentScript(int id, CInstance* self, CInstance* other) {
    if (id < 100000) id += 100000;
    RValue result{};
    result.kind = KIND_UNDEFINED;
    struct Release {
        RValue* v;
        ~Release() { FREE_RValue(v); }
    } release{&result};
    Script_Perform(id, self, other, 0, &result, nullptr);
}

}  // namespace

void Perform_Event_TimeLine(CInstance* self, CInstance* other, int index, int position) {
    // A pending room change stops every moment, so one that requests it ends
    // the moments of its step and of the instances after it.
    if (New_Room != -1) return;
    CTimeLine* tl = TimeLine_Data(index);
    if (!tl) return;
    const intptr_t entry = tl->GetEvent(position);
    if (!entry) return;
    ++s_runningMoments;
    struct LeaveMoment {
        ~LeaveMoment() {
            if (--s_runningMoments == 0) FreePending();
        }
    } leave;
    // Ends before `leave`: the running event is put back first.
    const CurrentEventScope event(index, EVENT_TIMELINE_MOMENT, tl->GetStep(position));
    if (IsScript(entry))
        PerformMomentScript(int(uint32_t(uintptr_t(entry) >> 1)), self, other);
    else
        reinterpret_cast<CEvent*>(entry)->Execute(self, other);
}

CTimeLine::~CTimeLine() { Clear(); }

int CTimeLine::GetStep(int position) const {
    return position < 0 || position >= GetCount() ? 0 : m_steps[size_t(position)];
}

intptr_t CTimeLine::GetEvent(int position) const {
    return position < 0 || position >= GetCount() ? 0 : m_events[size_t(position)];
}

int CTimeLine::Find(int step) const {
    for (int i = 0; i < GetCount(); ++i)
        if (m_steps[size_t(i)] == step) return i;
    return -1;
}

int CTimeLine::FindLarger(double x) const {
    const int n = GetCount();
    if (n == 0 || x > m_steps[size_t(n - 1)]) return n;
    for (int i = 0; i < n; ++i)
        if (m_steps[size_t(i)] >= x) return i;
    return n;
}

int CTimeLine::FindSmaller(double x) const {
    for (int i = GetCount() - 1; i >= 0; --i)
        if (m_steps[size_t(i)] <= x) return i;
    return -1;
}

void CTimeLine::Insert(int step, intptr_t entry) {
    int at = GetCount();
    while (at > 0 && m_steps[size_t(at - 1)] >= step) --at;
    if (at < GetCount() && m_steps[size_t(at)] == step) {
        FreeEntry(entry);
        return;
    }
    m_steps.insert(m_steps.begin() + at, step);
    m_events.insert(m_events.begin() + at, entry);
}

void CTimeLine::AddMoment(int step) { Insert(step, reinterpret_cast<intptr_t>(new CEvent())); }

void CTimeLine::AddMomentScript(int step, int scriptId) { Insert(step, ScriptEntry(scriptId)); }

void CTimeLine::MakeMomentScript(int step, int scriptId) {
    const int i = Find(step);
    if (i < 0) return;
    intptr_t& entry = m_events[size_t(i)];
    // The moment's own code goes (kept until a running moment has finished).
    FreeEntry(entry);
    entry = ScriptEntry(scriptId);
}

void CTimeLine::DeleteMoment(int step) {
    const int i = FindLarger(step);
    if (i >= GetCount() || m_steps[size_t(i)] != step) return;
    FreeEntry(m_events[size_t(i)]);
    m_events.erase(m_events.begin() + i);
    m_steps.erase(m_steps.begin() + i);
}

void CTimeLine::Clear() {
    for (intptr_t e : m_events) FreeEntry(e);
    m_events.clear();
    m_steps.clear();
}

void TimeLine_Init() { TimeLine_Quit(); }

int TimeLine_Number() { return int(Table().size()); }

CTimeLine* TimeLine_Data(int index) {
    return index < 0 || index >= TimeLine_Number() ? nullptr : Table()[size_t(index)].timeline;
}

bool TimeLine_Exists(int index) { return TimeLine_Data(index) != nullptr; }

const char* TimeLine_Name(int index) {
    return TimeLine_Exists(index) ? Table()[size_t(index)].name.c_str() : "<undefined>";
}

int TimeLine_Find(const char* name) {
    if (!name) return -1;
    for (int i = 0; i < TimeLine_Number(); ++i)
        if (Table()[size_t(i)].timeline && Table()[size_t(i)].name == name) return i;
    return -1;
}

void TimeLine_List(std::vector<int>& out) {
    for (int i = 0; i < TimeLine_Number(); ++i)
        if (Table()[size_t(i)].timeline) out.push_back(i);
}

int TimeLine_Add() {
    char name[48];
    std::snprintf(name, sizeof name, "__newtimeline%d", TimeLine_Number());
    Table().push_back(Slot{new CTimeLine(), name});
    return TimeLine_Number() - 1;
}

bool TimeLine_Delete(int index) {
    CTimeLine* tl = TimeLine_Data(index);
    if (!tl) return false;
    delete tl;
    Table()[size_t(index)] = Slot{};
    return true;
}

int CountTimelines() {
    int n = 0;
    for (const Slot& s : Table()) n += s.timeline != nullptr;
    return n;
}

void TimeLine_Quit() {
    for (Slot& s : Table()) delete s.timeline;
    Table().clear();
}

void FINALIZE_Timeline_Main() { TimeLine_Quit(); }

void TimeLine_StepInstance(CInstance* inst) {
    SPathAndTimeline* d = inst->i_pathdata;
    if (!d || d->timeline_index < 0) return;
    const int index = d->timeline_index;
    CTimeLine* tl = TimeLine_Data(index);
    if (!tl || tl->GetCount() == 0) return;
    const float p = d->timeline_position, s = d->timeline_speed, q = d->timeline_prevposition;
    // The moments passed end where the stored position will start next
    // frame; a wider sum could pass a step that the float rounds back onto,
    // running that moment in two frames.
    const float next = p + s;
    // The steps to run are fixed first; each is looked up again before it
    // runs, so moment code that deletes the time line or its moments makes
    // the loop skip them rather than read what was freed or shifted.
    // A speed that is not a number takes none of the three ways, so it runs
    // nothing rather than every moment below the position.
    std::vector<int32_t> steps;
    if (s >= 0) {
        const int from = s == 0 ? tl->FindLarger(q) : tl->FindLarger(p);
        const int to = s == 0 ? tl->FindLarger(p) : tl->FindLarger(next);
        for (int i = from; i < to; ++i) steps.push_back(tl->GetStep(i));
    } else if (s < 0) {
        const int from = tl->FindSmaller(p);
        const int to = tl->FindSmaller(next);
        for (int i = from; i > to; --i) steps.push_back(tl->GetStep(i));
    }
    for (int32_t step : steps) {
        tl = TimeLine_Data(index);
        if (!tl) break;
        const int position = tl->Find(step);
        if (position >= 0) Perform_Event_TimeLine(inst, inst, index, position);
    }
    d = inst->i_pathdata;
    if (!d) return;
    if (d->timeline_position == p) d->timeline_position = next;
    d->timeline_prevposition = p;
    tl = TimeLine_Data(index);
    if ((inst->m_InstFlags & INSTANCE_TIMELINE_LOOP) && tl && tl->GetCount() > 0) {
        const float last = float(tl->GetStep(tl->GetCount() - 1));
        if (s >= 0 && d->timeline_position > last) d->timeline_position = 0;
        if (s < 0 && d->timeline_position < 0) d->timeline_position = last;
    }
}

bool CTimeLine::LoadFromChunk(const uint8_t* record, const uint8_t* base, uint64_t size) {
    Clear();
    auto word = [&](uint64_t offset, uint32_t& out) {
        if (offset > size || size - offset < 4) return false;
        std::memcpy(&out, base + offset, 4);
        return true;
    };
    const uint64_t at = uint64_t(record - base);
    uint32_t count = 0;
    if (!word(at + 4, count)) return false;
    // Each moment takes two words: a count beyond the data is damage.
    if (uint64_t(count) * 8 > size - at) return false;
    for (uint32_t k = 0; k < count; ++k) {
        uint32_t step = 0, actions = 0;
        if (!word(at + 8 + uint64_t(k) * 8, step) || !word(at + 12 + uint64_t(k) * 8, actions)) return false;
        auto* event = new CEvent();
        if (actions != 0 && (actions >= size || !event->LoadFromChunk(base + actions, base, size))) {
            delete event;
            return false;
        }
        m_steps.push_back(int32_t(step));
        m_events.push_back(reinterpret_cast<intptr_t>(event));
    }
    return true;
}

bool CTimeLine::Compile() {
    Current_Event_Type = EVENT_TIMELINE_MOMENT;
    for (int i = 0; i < GetCount(); ++i) {
        Current_Event_Number = m_steps[size_t(i)];
        const intptr_t e = m_events[size_t(i)];
        if (e && !IsScript(e) && !reinterpret_cast<CEvent*>(e)->Compile()) return false;
    }
    return true;
}

void TimeLine_Load(uint8_t* data, uint32_t length, uint8_t* base) {
    TimeLine_Quit();
    if (!data || length < 4) return;
    // Names lie in the string chunk, after this one: bound them by the file.
    uint64_t size = uint64_t(data - base) + length;
    if (g_pWADBaseAddress == base && g_pWADEndAddress > data) size = uint64_t(g_pWADEndAddress - base);
    uint32_t n = 0;
    std::memcpy(&n, data, 4);
    if (uint64_t(n) * 4 > length - 4) n = (length - 4) / 4;
    Table().resize(n);
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t offset = 0;
        std::memcpy(&offset, data + 4 + i * 4, 4);
        if (offset == 0 || uint64_t(offset) + 8 > size) continue;
        uint32_t nameOffset = 0;
        std::memcpy(&nameOffset, base + offset, 4);
        auto* tl = new CTimeLine();
        if (!tl->LoadFromChunk(base + offset, base, size)) {
            // A damaged record leaves its slot empty rather than half a time line.
            delete tl;
            continue;
        }
        Slot& slot = Table()[i];
        slot.timeline = tl;
        if (nameOffset != 0 && nameOffset < size) {
            const char* name = reinterpret_cast<const char*>(base + nameOffset);
            slot.name.assign(name, strnlen(name, size_t(size - nameOffset)));
        }
    }
}

bool TimeLine_Prepare() {
    const int savedObject = Current_Object, savedType = Current_Event_Type, savedNumber = Current_Event_Number;
    bool ok = true;
    for (int i = 0; ok && i < TimeLine_Number(); ++i) {
        CTimeLine* tl = TimeLine_Data(i);
        if (!tl) continue;
        Current_Object = i;
        ok = tl->Compile();
    }
    Current_Object = savedObject;
    Current_Event_Type = savedType;
    Current_Event_Number = savedNumber;
    return ok;
}
