// A growable array of owned records, addressed by index. Identifiers stay
// stable: slots are emptied, never removed, and the lowest empty slot is reused.
#pragma once

#include <vector>

#include "CResourceID.h"

template <class T>
class CResourceArray {
public:
    CResourceArray() = default;
    CResourceArray(const CResourceArray&) = delete;
    CResourceArray& operator=(const CResourceArray&) = delete;
    ~CResourceArray() { Clear(); }

    // Releases what `id` holds, then puts a new default record into the lowest
    // empty slot (or a new one at the end) and writes its index into `id`.
    T* Add(CResourceID* id) {
        Release(id);
        int index = FindEmpty();
        T* record = new T();
        if (index < 0) {
            index = static_cast<int>(m_Records.size());
            m_Records.push_back(record);
        } else {
            m_Records[index] = record;
        }
        id->Set(index);
        return record;
    }

    bool IsValid(int id) const {
        return id >= 0 && id < GetCount() && m_Records[id] != nullptr;
    }

    // The record, or null for an invalid identifier.
    T* Get(int id) const { return IsValid(id) ? m_Records[id] : nullptr; }

    // Destroys the record and sets the holder to -1; false (holder untouched)
    // for an invalid identifier.
    bool Release(CResourceID* id) {
        if (!IsValid(id->Get())) return false;
        T* record = m_Records[id->Get()];
        m_Records[id->Get()] = nullptr;
        id->Set(-1);
        delete record;
        return true;
    }

    // Number of slots, empty ones included.
    int GetCount() const { return static_cast<int>(m_Records.size()); }

    // Destroys every record; the slots go too.
    void Clear() {
        for (T*& record : m_Records) {
            delete record;
            record = nullptr;
        }
        m_Records.clear();
    }

private:
    int FindEmpty() const {
        for (int i = 0; i < GetCount(); ++i)
            if (m_Records[i] == nullptr) return i;
        return -1;
    }

    std::vector<T*> m_Records;
};
