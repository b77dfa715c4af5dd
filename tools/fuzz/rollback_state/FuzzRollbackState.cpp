/*
 * Gives arbitrary bytes to one of four readers of saved instance state, chosen by the first byte,
 * and reports whether the reader accepted them. FuzzRollbackStateSetUp has to run first, as it
 * prepares the variable and object tables and the first room. Each run then works between two
 * replacements of the global Run_Room.
 */
#include "tools/fuzz/rollback_state/FuzzRollbackState.h"

#include <cstring>
#include <vector>

#include "runtime/core/code/Exception.h"
#include "runtime/core/code/VariableRegistry.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/support/MainThread.h"
#include "runtime/core/support/ProcessFlags.h"
#include "runtime/data/Buffer.h"
#include "runtime/rollback/InstanceDeserializing.h"
#include "runtime/rollback/ManagedInstances.h"
#include "runtime/world/Instance.h"
#include "runtime/world/Object.h"
#include "runtime/world/Room.h"

namespace {

// kReaders is the count used as the modulus in FuzzRollbackStateOnce, so a new reader goes before
// it and needs a case in Read, where the default branch handles kValue.
enum Reader : uint8_t { kFromPeer = 0, kWithIds = 1, kCopies = 2, kValue = 3, kReaders = 4 };

// An id list naming `n` instances that the fresh room does not hold, so
// that each record re-creates one.
std::vector<uint8_t> IdList(int n) {
    // A 4-byte count followed by 4-byte ids: n = 2 gives 12 bytes holding 2, 900000 and 900001.
    std::vector<uint8_t> list(size_t(4 + 4 * n));
    int32_t count = n;
    std::memcpy(list.data(), &count, 4);
    for (int32_t i = 0; i < n; ++i) {
        const int32_t id = 900000 + i;
        std::memcpy(list.data() + 4 + 4 * i, &id, 4);
    }
    return list;
}

bool Read(Reader reader, const uint8_t* data, int size) {
    IBuffer view(data, size);
    switch (reader) {
        case kFromPeer:
            return Rollback::LoadManagedInstances(&view, nullptr, 0);
        case kWithIds: {
            // The first byte sets an id count of 0 to 3 and is then skipped, so the records start
            // at offset 1.
            const int n = size > 0 ? data[0] % 4 : 0;
            view.Seek(size > 0 ? 1 : 0);
            const std::vector<uint8_t> ids = IdList(n);
            return Rollback::LoadManagedInstances(&view, ids.data(), int(ids.size()));
        }
        case kCopies: {
            // The copies are the caller's, also when a damaged record raises an error.
            struct Copies {
                std::vector<CInstance*> list;
                ~Copies() {
                    for (CInstance* c : list) delete c;
                }
            } copies;
            return Rollback::DeserializeInstances(&view, copies.list);
        }
        default: {
            Rollback::InstanceDeserializingContext context({});
            // The destructor releases whatever was read into the value, also when reading throws.
            struct Value {
                RValue v{};
                ~Value() { FREE_RValue(&v); }
            } value;
            value.v.kind = KIND_UNDEFINED;
            const bool ok = context.DeserializeRValue(&view, nullptr, nullptr, &value.v);
            return ok && !context.Damaged();
        }
    }
}

}  // namespace

void FuzzRollbackStateSetUp() {
    SetMainThread();
    Code_Variable_Init(0, 4, 0);
    g_fNoErrorWindow = true;
    g_fInhibitDefaultOutput = true;
    Object_Init();
    CreateDummyObject();
    const int managed = Object_Add();
    if (CObjectKT* obj = Object_Data(managed)) {
        obj->m_Flags |= OBJECT_MANAGED;
        obj->m_Managed = true;
    }
    Run_Room = new CRoom();
}

int FuzzRollbackStateOnce(const uint8_t* data, size_t size) {
    // The cap of 1048576 bytes also keeps the later conversion of the size to int in range.
    if (size == 0 || size > 1 << 20) return 0;
    const Reader reader = Reader(data[0] % kReaders);
    delete Run_Room;
    Run_Room = new CRoom();
    bool ok = false;
    try {
        ok = Read(reader, data + 1, int(size - 1));
    } catch (const ZVKTLException&) {
        // An error raised by the runtime counts as refused input; exceptions of other types still
        // leave the function.
        ok = false;
    }
    // Replaced again so that no run leaves its room as the current one.
    delete Run_Room;
    Run_Room = new CRoom();
    return ok ? 1 : 0;
}
