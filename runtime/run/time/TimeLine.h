// Time lines: moments (a step with code or a script) run on the instances
// that follow a time line as their position passes the moments' steps.
#pragma once

#include <cstdint>
#include <vector>

class CEvent;
class CInstance;

class CTimeLine {
public:
    CTimeLine() = default;
    virtual ~CTimeLine();
    CTimeLine(const CTimeLine&) = delete;
    CTimeLine& operator=(const CTimeLine&) = delete;

    int GetCount() const { return int(m_steps.size()); }
    // The step of a moment (0 out of range).
    int GetStep(int position) const;
    // The entry of a moment: a CEvent, or (script << 1) | 1; none out of range.
    intptr_t GetEvent(int position) const;
    int Find(int step) const;
    // The first moment whose step is >= x, or the number of moments.
    int FindLarger(double x) const;
    // The last moment whose step is <= x, or -1.
    int FindSmaller(double x) const;
    // Inserts an empty moment in step order; nothing when the step exists.
    void AddMoment(int step);
    // Inserts a moment running script `scriptId` in step order; nothing when the step exists.
    void AddMomentScript(int step, int scriptId);
    // The moment at `step` runs script `scriptId` in place of what it ran
    // (nothing when there is no moment at `step`).
    void MakeMomentScript(int step, int scriptId);
    void DeleteMoment(int step);
    void Clear();
    // Fills the time line from its record in the game data: the moments'
    // steps and event records; false when the record lies outside the data.
    bool LoadFromChunk(const uint8_t* record, const uint8_t* base, uint64_t size);
    // Compiles every moment's code; false at the first failure.
    bool Compile();

    CTimeLine* m_pSelf = this;

private:
    void Insert(int step, intptr_t entry);
    std::vector<intptr_t> m_events;
    std::vector<int32_t> m_steps;
};

void TimeLine_Init();
// The "TMLN" chunk: a count of slots and the offsets of their records (0: empty).
void TimeLine_Load(uint8_t* data, uint32_t length, uint8_t* base);
// Compiles every time line's moments; false on the first failure.
bool TimeLine_Prepare();
int TimeLine_Number();
bool TimeLine_Exists(int index);
const char* TimeLine_Name(int index);
int TimeLine_Find(const char* name);
void TimeLine_List(std::vector<int>& out);
CTimeLine* TimeLine_Data(int index);
// A new empty time line named "__newtimeline<slots before>"; its index.
int TimeLine_Add();
bool TimeLine_Delete(int index);
int CountTimelines();
void TimeLine_Quit();
void FINALIZE_Timeline_Main();

// Advances one instance along its time line and runs the moments passed.
void TimeLine_StepInstance(CInstance* inst);
// Runs the moment at `position` of time line `index` on self, with the
// current-event globals naming the moment and restored on every way out
// (exceptions pass to the caller). Nothing runs while a room change is pending.
void Perform_Event_TimeLine(CInstance* self, CInstance* other, int index, int position);
