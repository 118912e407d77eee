// A holder of one resource identifier; -1 when it holds nothing.
#pragma once

class CResourceID {
public:
    CResourceID() : m_nID(-1) {}
    explicit CResourceID(int id) : m_nID(id) {}

    // The identifier held, or -1.
    int Get() const { return m_nID; }
    void Set(int id) { m_nID = id; }
    // Whether it holds exactly the identifier `id`.
    bool Is(int id) const { return m_nID == id; }

private:
    int m_nID;
};
