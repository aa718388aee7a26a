#pragma once

#include <QtGlobal>

namespace Platform {

// A growable block of memory for reading whole files into, one file after
// another, by one thread. Its memory comes from the system in steps of 2 MiB,
// asked for as huge pages where the system gives them: filling it then costs a
// page fault per step instead of one per 4 KiB page, which was most of the
// system time of reading thousands of files. Everything is given back when the
// buffer is destroyed, so a thread that lives on keeps nothing.
class ReadBuffer {
public:
    ReadBuffer() = default;
    ~ReadBuffer();
    ReadBuffer(const ReadBuffer&) = delete;
    ReadBuffer& operator=(const ReadBuffer&) = delete;

    // Room for at least `capacity` bytes, keeping the first `keep` bytes held so
    // far; false when the system has no memory to give (nothing then changes).
    bool reserve(qsizetype capacity, qsizetype keep = 0);

    char* data() { return m_data; }
    const char* data() const { return m_data; }
    qsizetype capacity() const { return m_capacity; }

private:
    char* m_data = nullptr;
    qsizetype m_capacity = 0;
};

} // namespace Platform
