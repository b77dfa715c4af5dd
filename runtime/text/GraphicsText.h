// The text module: the current font and alignment, splitting text into lines
// (simple and wrapped), measuring blocks of text and drawing them line by
// line with alignment, separation, transforms, gradients and drop shadows.
#pragma once

#include <cstdint>

class CFontKT;

namespace Graphics_Text {
extern int fontid;        // -1: the built-in default font
extern CFontKT* thefont;  // the font of the running operation
extern CFontKT* deffont;  // the built-in default font, made on first need
extern int halign;        // 0 left, 1 centre, 2 right
extern int valign;        // 0 top, 1 middle, 2 bottom
}  // namespace Graphics_Text

// A text split into lines over one buffer of code points; each line ends
// where a 0 was written into the buffer.
struct TStringList {
    struct Line {
        Line* next = nullptr;
        uint32_t* text = nullptr;
        float x = 0, y = 0;
        float justify = 0;
        float width = 0;
        bool lastOfParagraph = false;
        int words = 0;
    };
    TStringList() = default;
    ~TStringList();
    TStringList(const TStringList&) = delete;
    TStringList& operator=(const TStringList&) = delete;
    void Clear();
    Line* Add(uint32_t* text);
    // The buffer holds `codes` code points plus the terminating zero.
    uint32_t* Reserve(int codes);

    Line* head = nullptr;
    Line* tail = nullptr;
    int count = 0;
    uint32_t* buffer = nullptr;
    int capacity = 0;       // code points the buffer can hold
    Line* spare = nullptr;  // nodes of earlier splits, reused
};

void GR_Text_Set_Font(int font);
int GR_Text_Get_Font();
void GR_Text_Set_HAlign(int h);
void GR_Text_Set_VAlign(int v);
int GR_Text_Get_HAlign();
int GR_Text_Get_VAlign();
// The current font (or the built-in default font) made the active font.
CFontKT* SetFont();
void GR_Text_ResetToDefault();
void FINALIZE_Graphics_Text();

bool IsBreakableCharacter(uint32_t code);
// Splits UTF-8 `text` at CR and LF and, for a width of 0 or more, wraps it at
// that width in the current font (made the active font). A null text leaves
// the list untouched.
void Split_TextBlock(const char* text, int width, TStringList& list);
int MaxCharsToFitWidth(const uint32_t* codes, int count, float width, CFontKT* font, int spacing, float* outWidth);

int GR_Text_Width(const char* text, int separation, int width, int spacing);
int GR_Text_Height(const char* text, int separation, int width);
// GR_Text_Draw (x, y, text, separation, width) is the graphics layer's entry,
// which the text module serves once linked.
void GR_Text_Draw_Transformed(float x, float y, const char* text, int separation, int width, float xscale, float yscale,
                              float angle);
void GR_Text_Draw_Color(float x, float y, const char* text, int separation, int width, uint32_t c1, uint32_t c2,
                        uint32_t c3, uint32_t c4, float alpha);
void GR_Text_Draw_Transformed_Color(float x, float y, const char* text, int separation, int width, float xscale,
                                    float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                                    float alpha);

// The IDE-style layout (text items of layers, sequences and UI layers): wrap
// width, character, line and paragraph spacing, alignment in a box (low byte:
// 1 centre, 2 right, 3 justify; bits 8 and up: 1 middle, 2 bottom) and, in
// break mode 1, words wider than the wrap width cut into pieces.
void Split_TextBlock_IDEstyle(const char* text, TStringList& list, int wrapWidth, int boxHeight, int alignment,
                              bool wrap, int charSpacing, int lineSpacing, int paragraphSpacing, int breakMode,
                              float* outWidth, float* outHeight);
void GR_Text_Measure_IDEStyle(const char* text, int font, int charSpacing, int lineSpacing, int paragraphSpacing,
                              float* outWidth, float* outHeight);
void GR_Text_Measure_IDEStyleW(const char* text, int font, int wrapWidth, bool wrap, int breakMode, float* outWidth,
                               int charSpacing, int lineSpacing, int paragraphSpacing, float* outHeight);
// Draws every non-empty line of a list split by Split_TextBlock_IDEstyle in
// the active font, the draw colour and alpha.
struct FontEffectParams;
void GR_StringList_Draw_IDEstyle(float x, float y, TStringList& list, int charSpacing, float unused1, float unused2,
                                 const FontEffectParams* params, bool baseline);

// Installs the text module's drawing and measuring in the graphics layer.
void GraphicsText_Link();
