// Paths: control points (x, y, speed in percent) joined by straight segments
// or a smooth curve, open or closed, with a computed point list whose
// cumulative lengths let any position be given as a fraction of the length;
// and the table of path resources loaded from the data file's "PATH" chunk.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct SPathPoint {
    float x = 0, y = 0, speed = 0;
};

struct SPathComputed {
    float x = 0, y = 0, speed = 0, l = 0;
};

class DataFileView;

class CPath {
public:
    CPath() = default;

    void SetKind(int kind);
    void SetClosed(bool closed);
    void SetPrecision(int precision);
    void ComputeInternal();

    void AddPoint(float x, float y, float speed);
    void InsertPoint(int index, float x, float y, float speed);
    void ChangePoint(int index, float x, float y, float speed);
    void DeletePoint(int index);
    void Clear();
    // The control point; a shared (0, 0, speed 1) outside 0..count-1.
    const SPathPoint& GetPoint(int index) const;

    // The point at a fraction of the length (limited to 0..1); (0, 0, 100)
    // when nothing is computed.
    void GetPosition(float t, float* x, float* y, float* speed) const;
    float XPosition(float t) const;
    float YPosition(float t) const;
    float Speed(float t) const;

    void Center(float* cx, float* cy) const;
    void Shift(float dx, float dy);
    void Mirror();
    void Flip();
    void Rotate(float degrees);
    void Scale(float sx, float sy);
    void Reverse();
    void Append(const CPath* other);
    void Assign(const CPath* other);

    // Draws the path as a line strip, its start at (x, y) unless absolute.
    void Draw(float x, float y, bool absolute) const;

    // Fills the path from a record of the "PATH" chunk; throws DataFileError
    // when the record or its points lie outside the file.
    void LoadFromChunk(const DataFileView& file, uint32_t record);

    float GetPathLength() const { return m_length; }
    int GetCount() const { return static_cast<int>(m_points.size()); }
    int GetKind() const { return m_kind; }
    bool GetClosed() const { return m_closed; }
    int GetPrecision() const { return m_precision; }
    int GetComputedCount() const { return static_cast<int>(m_computed.size()); }
    const SPathComputed& GetComputed(int i) const { return m_computed[static_cast<size_t>(i)]; }

    static void Free(CPath* path);

private:
    void ComputeStraight();
    void ComputeSmooth();
    void HandlePiece(int depth, float x1, float y1, float s1, float x2, float y2, float s2, float x3, float y3,
                     float s3);
    void ComputeLength();

    std::vector<SPathPoint> m_points;
    std::vector<SPathComputed> m_computed;
    int m_kind = 0;
    bool m_closed = true;
    int m_precision = 4;
    float m_length = 0;
};

// The path resource table.
void Path_Init();
void Path_Load(uint8_t* data, uint32_t length, uint8_t* base);
void Path_Quit();
void INITIALIZE_Path();
int Path_Number();
int CountPaths();
bool Path_Exists(int index);
CPath* Path_Data(int index);
const char* Path_Name(int index);
int Path_Find(const char* name);
void Path_List(std::vector<int>& list);
int Path_Add();
bool Path_Delete(int index);
int Path_Duplicate(int index);
bool Path_Assign(int destination, int source);
