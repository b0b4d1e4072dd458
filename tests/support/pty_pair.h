// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

namespace quarvel {

// A pseudo-terminal whose slave side stands in for /dev/ttyUSB0. The master
// side is the device: it never waits, and what the kernel's queue cannot take
// is lost, as on a serial line without flow control.
class PtyPair {
public:
    PtyPair()
    {
        master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (master_ >= 0 && grantpt(master_) == 0 && unlockpt(master_) == 0)
            slaveName_ = QString::fromLocal8Bit(ptsname(master_));
        else
            unplug();
    }
    ~PtyPair() { unplug(); }
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    bool ok() const { return master_ >= 0; }
    int master() const { return master_; }
    QString slaveName() const { return slaveName_; }

    // Returns how many of the bytes the line took.
    qsizetype offer(const char* data, qsizetype size)
    {
        qsizetype taken = 0;
        while (master_ >= 0 && taken < size) {
            const ssize_t n = ::write(master_, data + taken, static_cast<size_t>(size - taken));
            if (n <= 0)
                break;
            taken += n;
        }
        return taken;
    }
    qsizetype offer(const QByteArray& bytes) { return offer(bytes.constData(), bytes.size()); }

    void unplug()
    {
        if (master_ >= 0)
            ::close(master_);
        master_ = -1;
    }

private:
    int master_ = -1;
    QString slaveName_;
};

} // namespace quarvel
