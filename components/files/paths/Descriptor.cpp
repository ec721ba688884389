/*
 * Giving up a descriptor leaves -1 behind, so the destructor does not close it again.
 */
#include "components/files/paths/Descriptor.h"

#include <cerrno>

#include <unistd.h>

Fd& Fd::operator=(Fd&& other) noexcept {
    if (this != &other) {
        reset();
        m_fd = other.release();
    }
    return *this;
}

void Fd::reset() {
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

int Fd::release() {
    const int fd = m_fd;
    m_fd = -1;
    return fd;
}

int Fd::close() {
    const int result = ::close(m_fd);
    // Cleared on failure too: the number may already be reused.
    m_fd = -1;
    return result == 0 ? 0 : errno;
}
