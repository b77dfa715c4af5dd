// A stand-in for an instance in the core's tests: an object of the instance
// kind that answers its id, as an instance of the world does.
#pragma once

#include <cstdint>

#include "runtime/core/objects/ObjectBase.h"

class CInstance;

class FakeInstance : public ZVObjectBase {
public:
    explicit FakeInstance(int32_t id) : ZVObjectBase(0, KIND_UNSET), m_id(id) { m_kind = OBJECT_KIND_INSTANCE; }
    bool AsInstanceId(int32_t* id) const override {
        *id = m_id;
        return true;
    }
    // How compiled code passes it: typed as an instance.
    CInstance* AsSelf() { return reinterpret_cast<CInstance*>(this); }

private:
    int32_t m_id;
};
