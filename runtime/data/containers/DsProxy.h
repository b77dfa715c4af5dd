// The collectable stand-in of a container that holds arrays, structs or
// accessors: the collector reaches the container's values through it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/core/objects/ObjectBase.h"

// Container kinds of a proxy (the same numbers as the ds type numbers).
enum eDsProxyKind : int32_t {
    DS_PROXY_DETACHED = -1,
    DS_PROXY_MAP = 1,
    DS_PROXY_LIST = 2,
    DS_PROXY_STACK = 3,
    DS_PROXY_QUEUE = 4,
    DS_PROXY_GRID = 5,
    DS_PROXY_PRIORITY = 6,
};

class DS_GCProxy : public ZVObjectBase {
public:
    // Takes a collector slot and joins the global object container, which
    // keeps it alive until it is detached.
    DS_GCProxy(int kind, void* dataStructure);
    // Proxies are allocated through their own operator so leak checks can
    // tell them apart: detached ones are the collector's to free.
    static void* operator new(size_t size);
    static void operator delete(void* p);
    // Marks the proxy and, when newly marked, queues every value the container holds.
    bool Mark4GC(uint32_t* map, int32_t numBits) override;
    void Free(bool flag) override;
    void ThreadFree(bool flag, GCContext* context) override;
    // The container no longer needs the proxy: it stops reaching the
    // container and leaves the global object container, so the collector
    // may free it.
    void Detach();

    int32_t m_dsKind;
    void* m_pDataStructure;
};
