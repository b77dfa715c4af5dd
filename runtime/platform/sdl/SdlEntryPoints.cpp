// The program's definitions of the SDL functions it calls: each is one
// indirect jump through a slot that SdlLibrary.cpp fills once libSDL2 is
// open. The runtime's calls and those of Dear ImGui's SDL back end (linked
// from a static archive) bind to these at link time, so no program needs
// libSDL2 before `main` (see SdlLibrary.h for why).
//
// For each name N of SdlEntryPointList.h this file assembles (x86-64):
//   N:                  jmp *kestova_sdl_slot_N(%rip)
//   .Lkestova_sdl_wait_N:   leaq kestova_sdl_slot_N(%rip), %r11
//                       jmp kestova_sdl_resolve
//   kestova_sdl_slot_N: .quad .Lkestova_sdl_wait_N
// A call made before the library is loaded thus reaches the common resolver
// with its slot's address in %r11 (a scratch register no argument uses),
// and the caller's stack and argument registers untouched. The resolver
// saves every register an argument can arrive in -- rdi, rsi, rdx, rcx, r8,
// r9, rax (a variadic call's count of vector registers) and xmm0-7 -- and
// r11, calls KestovaSdl_Resolve() (which returns only once every slot holds
// the library's function), restores them and jumps through the slot: the
// library's function sees the call exactly as the caller made it. Nothing
// here knows a signature, so variadic functions need no care.
//
// The definitions are hidden: global for the link, absent from the dynamic
// symbol table, so libSDL2 and what it loads keep binding to their own
// functions, never to these.
#include "runtime/platform/sdl/SdlEntryPointList.h"

// clang-format off
#define KESTOVA_SDL_ENTRY_POINT(name)                                   \
    asm(".pushsection .text\n"                                          \
        ".globl " #name "\n"                                            \
        ".hidden " #name "\n"                                           \
        ".type " #name ", @function\n"                                  \
        ".p2align 4\n"                                                  \
        #name ":\n"                                                     \
        "    .cfi_startproc\n"                                          \
        "    jmp *kestova_sdl_slot_" #name "(%rip)\n"                   \
        "    .cfi_endproc\n"                                            \
        ".size " #name ", .-" #name "\n"                                \
        ".Lkestova_sdl_wait_" #name ":\n"                               \
        "    .cfi_startproc\n"                                          \
        "    leaq kestova_sdl_slot_" #name "(%rip), %r11\n"             \
        "    jmp kestova_sdl_resolve\n"                                 \
        "    .cfi_endproc\n"                                            \
        ".popsection\n"                                                 \
        ".pushsection .data\n"                                          \
        ".balign 8\n"                                                   \
        ".globl kestova_sdl_slot_" #name "\n"                           \
        ".hidden kestova_sdl_slot_" #name "\n"                          \
        ".type kestova_sdl_slot_" #name ", @object\n"                   \
        ".size kestova_sdl_slot_" #name ", 8\n"                         \
        "kestova_sdl_slot_" #name ":\n"                                 \
        "    .quad .Lkestova_sdl_wait_" #name "\n"                      \
        ".popsection\n");

KESTOVA_SDL_ENTRY_POINTS(KESTOVA_SDL_ENTRY_POINT)

// The common resolver. On entry the stack is as the caller's call left it
// (rsp = 8 mod 16): the frame pointer and eight saved registers keep it at
// 0 mod 16, and 128 bytes hold the eight vector registers, so the call
// below is aligned as the ABI asks.
asm(".pushsection .text\n"
    ".type kestova_sdl_resolve, @function\n"
    ".p2align 4\n"
    "kestova_sdl_resolve:\n"
    "    .cfi_startproc\n"
    "    pushq %rbp\n"
    "    .cfi_def_cfa_offset 16\n"
    "    .cfi_offset %rbp, -16\n"
    "    movq %rsp, %rbp\n"
    "    .cfi_def_cfa_register %rbp\n"
    "    pushq %rdi\n"
    "    pushq %rsi\n"
    "    pushq %rdx\n"
    "    pushq %rcx\n"
    "    pushq %r8\n"
    "    pushq %r9\n"
    "    pushq %rax\n"
    "    pushq %r11\n"
    "    subq $128, %rsp\n"
    "    movdqu %xmm0, 0(%rsp)\n"
    "    movdqu %xmm1, 16(%rsp)\n"
    "    movdqu %xmm2, 32(%rsp)\n"
    "    movdqu %xmm3, 48(%rsp)\n"
    "    movdqu %xmm4, 64(%rsp)\n"
    "    movdqu %xmm5, 80(%rsp)\n"
    "    movdqu %xmm6, 96(%rsp)\n"
    "    movdqu %xmm7, 112(%rsp)\n"
    "    call KestovaSdl_Resolve\n"
    "    movdqu 0(%rsp), %xmm0\n"
    "    movdqu 16(%rsp), %xmm1\n"
    "    movdqu 32(%rsp), %xmm2\n"
    "    movdqu 48(%rsp), %xmm3\n"
    "    movdqu 64(%rsp), %xmm4\n"
    "    movdqu 80(%rsp), %xmm5\n"
    "    movdqu 96(%rsp), %xmm6\n"
    "    movdqu 112(%rsp), %xmm7\n"
    "    addq $128, %rsp\n"
    "    popq %r11\n"
    "    popq %rax\n"
    "    popq %r9\n"
    "    popq %r8\n"
    "    popq %rcx\n"
    "    popq %rdx\n"
    "    popq %rsi\n"
    "    popq %rdi\n"
    "    popq %rbp\n"
    "    .cfi_def_cfa %rsp, 8\n"
    "    jmp *(%r11)\n"
    "    .cfi_endproc\n"
    ".size kestova_sdl_resolve, .-kestova_sdl_resolve\n"
    ".popsection\n");
// clang-format on
