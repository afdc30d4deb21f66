/* A host written in C that drives Quorbel.dll the way an engine built with
   MSVC does: it loads the DLL, reads g_pAKPluginList, and calls the parameter
   object and the effect only through their virtual tables, by slot numbers
   counted by MSVC's rules (one slot for a virtual destructor). Its allocator
   and effect context are C objects with tables of the same shape.

   Every golden case is rendered at every block size and hashed; the hashes
   must be those recorded for the Linux library. Around the render it checks
   each other slot's result, so a table one slot off fails here.

     quorbel_msvc_slot_host PATH-TO-Quorbel.dll

   Prints one line per failure and a last line "N passed, N failed"; exits 0
   only when nothing failed. */

#include <windows.h>

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "tests/linking/GoldenCaseTable.h"

typedef int32_t AKRESULT;
enum { AK_NotImplemented = 0, AK_Success = 1, AK_InvalidParameter = 31, AK_DataReady = 45 };

/* The records that cross the boundary, as MSVC lays them out. */
typedef struct {
    uint8_t uNumChannels;
} AkChannelConfig;

typedef struct {
    void* pData;
    AkChannelConfig channelConfig;
    uint16_t uMaxFrames;
    uint16_t uValidFrames;
    AKRESULT eState;
} AkAudioBuffer;

typedef struct {
    uint32_t uSampleRate;
    AkChannelConfig channelConfig;
} AkAudioFormat;

typedef struct {
    int32_t eType;
    uint32_t uBuildVersion;
    bool bIsInPlace;
    bool bCanProcessObjects;
    uint32_t uHostFlags;
} AkPluginInfo;

_Static_assert(offsetof(AkAudioBuffer, uMaxFrames) == 10 && offsetof(AkAudioBuffer, uValidFrames) == 12 &&
                   offsetof(AkAudioBuffer, eState) == 16 && sizeof(AkAudioBuffer) == 24,
               "AkAudioBuffer as MSVC lays it out");
_Static_assert(offsetof(AkPluginInfo, bIsInPlace) == 8 && offsetof(AkPluginInfo, uHostFlags) == 12,
               "AkPluginInfo as MSVC lays it out");

/* Any C++ object with virtual functions: its table comes first. */
typedef void (*Slot)(void);
typedef struct {
    const Slot* table;
} Object;

typedef struct PluginRegistration {
    struct PluginRegistration* pNext;
    int32_t eType;
    uint32_t uCompanyID;
    uint32_t uPluginID;
    Object* (*pCreateFunc)(Object* allocator);
    Object* (*pCreateParamFunc)(Object* allocator);
    void* pBankCallback;
    void* pDeviceCallback;
} PluginRegistration;

_Static_assert(offsetof(PluginRegistration, pCreateFunc) == 24 && sizeof(PluginRegistration) == 56,
               "PluginRegistration as MSVC lays it out");

/* Slot numbers by MSVC's rules: the destructor takes one slot, then the
   functions follow in declaration order, the base class's first. */
enum EffectSlot {
    EffectDestructor,
    EffectTerm,
    EffectReset,
    EffectGetPluginInfo,
    EffectSupportMediaRelocation,
    EffectRelocateMedia,
    EffectInit,
    EffectExecute,
    EffectTimeSkip,
};
enum ParamSlot { ParamDestructor, ParamSetParam, ParamClone, ParamInit, ParamTerm, ParamSetParamsBlock };

/* On x64 a member function is called as a plain function with the object as
   its first argument, under MSVC and MinGW alike. */
#define CALL(object, slot, type) ((type)((object)->table[slot]))

typedef AKRESULT (*TermFn)(Object*, Object* allocator);
typedef AKRESULT (*ResetFn)(Object*);
typedef AKRESULT (*GetPluginInfoFn)(Object*, AkPluginInfo* info);
typedef bool (*SupportMediaRelocationFn)(Object*);
typedef AKRESULT (*RelocateMediaFn)(Object*, uint8_t* newLocation, uint8_t* oldLocation);
typedef AKRESULT (*EffectInitFn)(Object*, Object* allocator, Object* context, Object* params, AkAudioFormat* format);
typedef void (*ExecuteFn)(Object*, AkAudioBuffer* buffer);
typedef AKRESULT (*TimeSkipFn)(Object*, uint32_t frames);
typedef AKRESULT (*SetParamFn)(Object*, uint16_t id, const void* value, uint32_t size);
typedef Object* (*CloneFn)(Object*, Object* allocator);
typedef AKRESULT (*ParamInitFn)(Object*, Object* allocator, const void* block, uint32_t blockSize);
typedef AKRESULT (*SetParamsBlockFn)(Object*, const void* block, uint32_t blockSize);

static unsigned passed;
static unsigned failed;

static void check(bool good, const char* what, const char* where)
{
    if (good) {
        ++passed;
    } else {
        ++failed;
        printf("FAILED: %s (%s)\n", what, where);
    }
}

/* The host's allocator: Malloc and Free in slots 0 and 1, no destructor. */
typedef struct {
    Object base;
    long live;
} Allocator;

static void* allocatorMalloc(Object* self, size_t size, const char* file, uint32_t line)
{
    (void)file;
    (void)line;
    void* storage = malloc(size);
    if (storage != NULL) ((Allocator*)self)->live += 1;
    return storage;
}

static void allocatorFree(Object* self, void* pointer)
{
    if (pointer != NULL) ((Allocator*)self)->live -= 1;
    free(pointer);
}

static const Slot allocatorTable[] = {(Slot)allocatorMalloc, (Slot)allocatorFree};

/* The effect context: a destructor slot and nothing the plug-in may call. */
static void* contextDestructor(Object* self, unsigned flags)
{
    (void)flags;
    printf("FAILED: the plug-in called the effect context's destructor\n");
    exit(1);
    return self;
}

static const Slot contextTable[] = {(Slot)contextDestructor};

static const PluginRegistration* findQuorbel(const char* path)
{
    HMODULE module = LoadLibraryA(path);
    if (module == NULL) {
        printf("FAILED: cannot load %s (error %lu)\n", path, (unsigned long)GetLastError());
        return NULL;
    }
    FARPROC symbol = GetProcAddress(module, "g_pAKPluginList");
    if (symbol == NULL) {
        printf("FAILED: %s exports no g_pAKPluginList\n", path);
        return NULL;
    }
    PluginRegistration** head;
    memcpy(&head, &symbol, sizeof head);
    for (const PluginRegistration* r = *head; r != NULL; r = r->pNext) {
        if (r->eType == 3 && r->uCompanyID == 64 && r->uPluginID == 25568) return r;
    }
    printf("FAILED: no Quorbel record in %s\n", path);
    return NULL;
}

static uint64_t hashSample(uint64_t hash, float sample)
{
    uint32_t bits;
    memcpy(&bits, &sample, sizeof bits);
    for (int b = 0; b < 4; ++b) {
        hash ^= (bits >> (8 * b)) & 0xFFu;
        hash *= 0x100000001b3ull;
    }
    return hash;
}

/* One case at one block size through the slots; the output's hash. */
static uint64_t render(const PluginRegistration* record, unsigned index, uint16_t blockSize, const float* signal,
                       size_t frames)
{
    char where[160];
    snprintf(where, sizeof where, "%s, blocks of %u frames", goldenCaseName(index), (unsigned)blockSize);
    Allocator allocator = {{allocatorTable}, 0};
    Object context = {contextTable};

    Object* params = record->pCreateParamFunc(&allocator.base);
    check(params != NULL, "the parameter factory gives an object", where);
    if (params == NULL) return 0;
    check(CALL(params, ParamInit, ParamInitFn)(params, &allocator.base, NULL, 0) == AK_Success, "params Init", where);
    for (unsigned c = 0; c < goldenCaseChangeCount(index); ++c) {
        uint16_t id;
        float value;
        goldenCaseChange(index, c, &id, &value);
        check(CALL(params, ParamSetParam, SetParamFn)(params, id, &value, sizeof value) == AK_Success, "SetParam",
              where);
    }

    Object* effect = record->pCreateFunc(&allocator.base);
    check(effect != NULL, "the effect factory gives an object", where);
    if (effect == NULL) return 0;
    AkPluginInfo info = {0, 0, false, true, 0xABCD1234u};
    check(CALL(effect, EffectGetPluginInfo, GetPluginInfoFn)(effect, &info) == AK_Success, "GetPluginInfo", where);
    check(info.eType == 3 && info.uBuildVersion == 517889u && info.bIsInPlace && !info.bCanProcessObjects &&
              info.uHostFlags == 0xABCD1234u,
          "GetPluginInfo fills an in-place effect of build 517889", where);
    AkAudioFormat format = {goldenCaseSampleRate(index), {2}};
    check(CALL(effect, EffectInit, EffectInitFn)(effect, &allocator.base, &context, params, &format) == AK_Success,
          "effect Init", where);

    float* planes = calloc(2 * (size_t)blockSize, sizeof *planes);
    AkAudioBuffer buffer = {planes, {2}, blockSize, 0, AK_Success};
    uint64_t hash = 0xcbf29ce484222325ull;
    for (size_t start = 0; start < frames; start += blockSize) {
        const size_t count = frames - start < blockSize ? frames - start : blockSize;
        for (size_t i = 0; i < count; ++i) {
            planes[i] = signal[2 * (start + i)];
            planes[blockSize + i] = signal[2 * (start + i) + 1];
        }
        buffer.uValidFrames = (uint16_t)count;
        CALL(effect, EffectExecute, ExecuteFn)(effect, &buffer);
        for (size_t i = 0; i < count; ++i) {
            hash = hashSample(hash, planes[i]);
            hash = hashSample(hash, planes[blockSize + i]);
        }
    }
    free(planes);
    check(buffer.eState == AK_Success, "Execute leaves the buffer's state alone", where);

    check(CALL(effect, EffectTimeSkip, TimeSkipFn)(effect, 64) == AK_DataReady, "TimeSkip gives AK_DataReady", where);
    check(CALL(effect, EffectReset, ResetFn)(effect) == AK_Success, "Reset", where);
    check(!CALL(effect, EffectSupportMediaRelocation, SupportMediaRelocationFn)(effect),
          "SupportMediaRelocation is false", where);
    uint8_t from = 0, to = 0;
    check(CALL(effect, EffectRelocateMedia, RelocateMediaFn)(effect, &to, &from) == AK_NotImplemented,
          "RelocateMedia gives AK_NotImplemented", where);
    check(CALL(effect, EffectTerm, TermFn)(effect, &allocator.base) == AK_Success, "effect Term", where);
    check(CALL(params, ParamTerm, TermFn)(params, &allocator.base) == AK_Success, "params Term", where);
    check(allocator.live == 0, "everything obtained is freed", where);
    return hash;
}

/* The parameter object's other slots: Clone, SetParamsBlock, refused calls. */
static void checkParameterSlots(const PluginRegistration* record)
{
    const char* where = "parameter object";
    Allocator allocator = {{allocatorTable}, 0};
    Object* params = record->pCreateParamFunc(&allocator.base);
    check(params != NULL, "the parameter factory gives an object", where);
    if (params == NULL) return;
    check(CALL(params, ParamInit, ParamInitFn)(params, &allocator.base, NULL, 0) == AK_Success, "Init", where);
    const float value = 3.0f;
    check(CALL(params, ParamSetParam, SetParamFn)(params, 2, NULL, 4) == AK_InvalidParameter,
          "SetParam without a value is refused", where);
    check(CALL(params, ParamSetParam, SetParamFn)(params, 2, &value, sizeof value) == AK_Success, "SetParam", where);
    uint8_t block[76] = {0};
    check(CALL(params, ParamSetParamsBlock, SetParamsBlockFn)(params, block, 75) == AK_InvalidParameter,
          "a 75-byte block is refused", where);
    check(CALL(params, ParamSetParamsBlock, SetParamsBlockFn)(params, block, sizeof block) == AK_Success,
          "a 76-byte block is taken", where);
    Object* clone = CALL(params, ParamClone, CloneFn)(params, &allocator.base);
    check(clone != NULL && clone != params, "Clone gives a second object", where);
    check(allocator.live == 2, "Clone obtains one object", where);
    if (clone != NULL) {
        check(CALL(clone, ParamSetParam, SetParamFn)(clone, 2, &value, sizeof value) == AK_Success,
              "SetParam on the clone", where);
        check(CALL(clone, ParamTerm, TermFn)(clone, &allocator.base) == AK_Success, "Term of the clone", where);
    }
    check(CALL(params, ParamTerm, TermFn)(params, &allocator.base) == AK_Success, "Term", where);
    check(allocator.live == 0, "everything obtained is freed", where);
}

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: %s PATH-TO-Quorbel.dll\n", argv[0]);
        return 2;
    }
    const PluginRegistration* record = findQuorbel(argv[1]);
    if (record == NULL) return 1;

    checkParameterSlots(record);

    const size_t frames = goldenFrameCount();
    float* signal = malloc(2 * frames * sizeof *signal);
    goldenSignalInto(signal, frames);
    for (unsigned index = 0; index < goldenCaseCount(); ++index) {
        for (unsigned b = 0; b < goldenBlockSizeCount(); ++b) {
            const uint16_t blockSize = goldenBlockSize(b);
            const uint64_t hash = render(record, index, blockSize, signal, frames);
            if (hash == goldenCaseHash(index)) {
                ++passed;
            } else {
                ++failed;
                printf("FAILED: %s, blocks of %u frames: hash 0x%016llx, recorded 0x%016llx\n", goldenCaseName(index),
                       (unsigned)blockSize, (unsigned long long)hash, (unsigned long long)goldenCaseHash(index));
            }
        }
    }
    free(signal);
    printf("%u passed, %u failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}
